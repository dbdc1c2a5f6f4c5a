#include "sega/smd/smd.h"

#include <cstring>

#include "frame/bus.h"
#include "frame/common.h"
#include "frame/image.h"
#include "frame/log.h"
#include "cpu/processor.h"
#include "frame/machine.h"
#include "frame/sched.h"
#include "sega/smd/smd_apu.h"
#include "sega/smd/smd_cpu.h"
#include "sega/smd/smd_io.h"
#include "sega/smd/smd_vdp.h"

constinit TChipRecord SMDMachine = Chip_Record("SMD", SMD_AttachMachine);
uint16_t SMDWriteValue = 0;
uint8_t SMDMachineStateData[kSMDMachineStateSize];

namespace {

TStateBlock wramBlock, vramBlock, machineBlock;

void ZeroRead(uint32_t) { DataBus = 0; }

// ---- "SMDM" ----

constexpr uint8_t kMachineBlockVersion = 1;
enum : uint32_t {
  kIOBytes = 1,
  kOrder = 5,
  kCPUDelay = 6,
  kVDPDelay = 10,
  kReadBuffer = 14,
  kSoundRAM = 16,
};

}  // namespace

uint8_t SMD_ReadByte(uint32_t address, uint8_t page) {
  AddressBus = address;
  ReadHandlers[page](address);
  return DataBus;
}

void SMD_DebugRead(uint32_t address) {
  address &= 0xFFFFFF;
  const uint8_t page = static_cast<uint8_t>(address >> 16);
  AddressBus = address;
  if (page >= 0xC0 && page <= 0xDF)
    SMD_VDP_PeekPort(address);
  else
    ReadHandlers[page](address);
}

void SMD_WriteByte(uint32_t address, uint8_t page, uint16_t value) {
  AddressBus = address;
  SMDWriteValue = value;
  DataBus = static_cast<uint8_t>(value);
  WriteHandlers[page](address);
}

void SMD_ROMRead(uint32_t address) { DataBus = CartImage.Data[address & CartImage.Mask]; }

void SMD_MapMemory() {
  Bus_SetHandlers(0x00, 0x3F, SMD_ROMRead, nullptr);
  Bus_SetHandlers(0x40, 0x9F, ZeroRead, nullptr);
  Bus_SetHandlers(0xA2, 0xBF, ZeroRead, nullptr);
}

void SMD_WRAMRead(uint32_t address) { DataBus = WorkRAM[address & 0xFFFF]; }

void SMD_WRAMWrite(uint32_t address) {
  const uint32_t a = address & 0xFFFE;
  if (!(BusCycle & 1)) WorkRAM[a] = static_cast<uint8_t>(SMDWriteValue >> 8);
  if (!(BusCycle & 2)) WorkRAM[a + 1] = static_cast<uint8_t>(SMDWriteValue);
}

void SMD_AttachMachine() {
  SMD_IO_PowerOn();
  Chip_Attach(SMDCPUChip);
  Common_LoadFile(Common_DataFile("smd/wram.bin"), kSMDWorkRAMSize, WorkRAM);
  Bus_SetHandlers(0xE0, 0xFF, SMD_WRAMRead, SMD_WRAMWrite);
  State_InitBlock(wramBlock, "WRAM", WorkRAM, kSMDWorkRAMSize);
  State_RegisterBlock(wramBlock);
  Chip_Attach(SMDVDPChip);
  Common_LoadFile(Common_DataFile("smd/vram.bin"), kSMDVRAMSize, VideoRAM);
  State_InitBlock(vramBlock, "VRAM", VideoRAM, kSMDVRAMSize);
  State_RegisterBlock(vramBlock);
  Chip_Attach(SMDAPUChip);
  State_InitExtraBlock(machineBlock, "SMDM", SMDMachineStateData, kSMDMachineStateSize, SMD_Machine_AfterLoad,
                  SMD_Machine_BeforeSave);
  machineBlock.Check = SMD_Machine_CheckState;
  State_RegisterBlock(machineBlock);
}

void SMD_Machine_BeforeSave() {
  uint8_t* d = SMDMachineStateData;
  std::memset(d, 0, kSMDMachineStateSize);
  d[0] = kMachineBlockVersion;
  d[kIOBytes + 0] = SMDIO.Version;
  d[kIOBytes + 1] = SMDIO.DataPort1;
  d[kIOBytes + 2] = SMDIO.BusRequest;
  d[kIOBytes + 3] = SMDIO.Reset;
  for (TSchedEvent* e = EventList; e; e = e->Next) {
    if (e == &CPUEvent) break;
    if (e == &SMDVDPEvent) {
      d[kOrder] = 1;
      break;
    }
  }
  Common_PutLE32(d + kCPUDelay, Sched_IsPending(CPUEvent) ? CPUEvent.Due - SchedTime : 0);
  Common_PutLE32(d + kVDPDelay, SMD_VDP_EventDelay());
  Common_PutLE16(d + kReadBuffer, SMDVDP.ReadBuffer);
  std::memcpy(d + kSoundRAM, SMDSoundRAM, kSMDSoundRAMSize);
}

const char* SMD_Machine_CheckState(const uint8_t* d, uint32_t) {
  if (d[0] != kMachineBlockVersion) return "not a layout this version writes";
  if (Common_GetLE32(d + kCPUDelay) > kSMDTicksPerStep || d[kOrder] > 1) return "processor event out of range";
  // The video chip's event acts within a line of dots.
  if (Common_GetLE32(d + kVDPDelay) > kSMDTicksPerDot * 512) return "video event out of range";
  return nullptr;
}

// The values were checked before the file was applied, all but one against
// another record: the video event must fall on the next dot that acts after
// the H counter "VDP2" brought. When it does not, the event stays where the
// video chip's load put it from that counter.
void SMD_Machine_AfterLoad() {
  const uint8_t* d = SMDMachineStateData;
  const uint32_t cpuDelay = Common_GetLE32(d + kCPUDelay);
  const uint32_t vdpDelay = Common_GetLE32(d + kVDPDelay);
  SMDIO.Version = d[kIOBytes + 0];
  SMDIO.DataPort1 = d[kIOBytes + 1];
  SMDIO.BusRequest = d[kIOBytes + 2];
  SMDIO.Reset = d[kIOBytes + 3];
  SMDVDP.ReadBuffer = Common_GetLE16(d + kReadBuffer);
  std::memcpy(SMDSoundRAM, d + kSoundRAM, kSMDSoundRAMSize);
  uint16_t hNext = 0;
  Sched_CancelEvent(CPUEvent);
  if (!SMD_VDP_ActingDotFor(SMD_VDP_HCounter(), vdpDelay, hNext)) {
    Log_ColourLine(12, TShortStr("SMD: the SMDM block's video event does not follow the video chip's counter; "
                                 "the event is set from the counter."));
    Sched_RequeueIn(CPUEvent, cpuDelay);
    return;
  }
  // Both events again, in their saved order (which decides equal due times).
  Sched_CancelEvent(SMDVDPEvent);
  SMDVDP.HNext = hNext;
  TSchedEvent* first = d[kOrder] ? &SMDVDPEvent : &CPUEvent;
  TSchedEvent* second = d[kOrder] ? &CPUEvent : &SMDVDPEvent;
  for (TSchedEvent* e : {first, second}) Sched_RequeueIn(*e, e == &CPUEvent ? cpuDelay : vdpDelay);
}

namespace {

bool LoadSMD() {
  CurrentSystem = sysSMD;
  GamePak_SetPowerOfTwoSpan();
  GamePak_SetBatteryFile(".sav");
  SMD_MapMemory();
  return true;
}

void AttachSMD() { Chip_Attach(SMDMachine); }

// No sound: the block stays silent. Nothing is drawn either.
int32_t RunSMDFrame(int16_t*, int32_t) {
  CycleBudget = kSMDStepsPerFrame;
  Sched_Run();
  return 0;
}

// ---- the processor as the debugger sees it ----

void Registers(TCPURegisters& out) { SMD_CPU_GetRegisters(out.R68000); }

// Called at the end of the step before the instruction's first word; the
// processor's PC is two bytes past the opcode.
uint32_t OpcodeAddress() { return (SMDCPU.PC - 2) & 0xFFFFFF; }

// The event has counted its step already: the scheduler stops after it.
void EndRun() { CycleBudget = 0; }

}  // namespace

constinit const TMachineRecord SMDMachineRecord = {
    .System = sysSMD,
    .Name = "Mega Drive",
    .Names = {{"*.md", SELECT_SMD}},
    .Load = LoadSMD,
    .Attach = AttachSMD,
    .RunFrame = RunSMDFrame,
    .FrameWidth = 512,
    .FrameHeight = 480,
    .Pads = PADS_SMD,
    .Format = "SMD",
    .Processors = {{
        .Kind = PROCESSOR_68000,
        .Slot = &SMD_TraceHook,
        .Registers = Registers,
        .OpcodeAddress = OpcodeAddress,
        .EndRun = EndRun,
        .Step = SMD_CPU_StepInstruction,
    }},
    .DebugPages = DEBUG_PAGE_CPU | DEBUG_PAGE_BUS,
};
