#include "sega/sms/sms.h"

#include "cpu/processor.h"
#include "frame/bus.h"
#include "frame/common.h"
#include "frame/machine.h"
#include "frame/sched.h"
#include "frame/sram.h"
#include "sega/sms/sms_cart.h"
#include "sega/sms/sms_cpu.h"
#include "sega/sms/sms_gate.h"
#include "sega/sms/sms_psg.h"
#include "sega/sms/sms_vdp.h"

constinit TChipRecord SMSMachine = Chip_Record("SMS-EMU", SMS_AttachMachine);
bool SMSSingleEvents = false;

namespace {

constexpr uint32_t kWRAMSize = 0x2000;
constexpr uint32_t kVRAMSize = 0x4000;
uint8_t vdpExtra[kSMSVDPExtraSize];
uint8_t eventData[kSMSEventBlockSize];

void VDPExtraBeforeSave() {
  SMS_VDP_Sync();
  State_RunPack(vdpExtra, kSMSVDPExtraSize, false, SMS_VDP_PackExtra);
}
void VDPExtraAfterLoad() {
  State_RunPack(vdpExtra, kSMSVDPExtraSize, true, SMS_VDP_PackExtra);
  SMS_VDP_ExtraLoaded();
}

// The values of "SMSE", gathered before a save and applied after a load.
struct TSMSEvents {
  uint8_t IntSampled, NMIRequest, PauseLine;
  uint32_t CPUTicks, DotTicks;
};
TSMSEvents events;

void PackEvents(TStatePack& p, TSMSEvents& e) {
  p.Field(e.IntSampled);
  p.Field(e.NMIRequest);
  p.Field(e.PauseLine);
  p.Zeros(1);
  p.Field(e.CPUTicks);
  p.Field(e.DotTicks);
}
void PackEvents(TStatePack& p) { PackEvents(p, events); }

void EventBeforeSave() {
  events.IntSampled = SMSCPU.IntSampled;
  events.NMIRequest = SMSCPU.NMIRequest;
  events.PauseLine = SMSPauseLine;
  events.CPUTicks = Sched_IsPending(CPUEvent) ? CPUEvent.Due - SchedTime : 0;
  events.DotTicks = SMS_VDP_TicksToNextDot();
  State_RunPack(eventData, kSMSEventBlockSize, false, PackEvents);
}

// The processor's event is due within a T-state, the next dot within a dot.
const char* CheckEvents(const uint8_t* data, uint32_t size) {
  TSMSEvents e{};
  TStatePack p(const_cast<uint8_t*>(data), size, true);  // an unpacking pack only reads
  PackEvents(p, e);
  if (e.IntSampled > 1 || e.NMIRequest > 1 || e.PauseLine > 1) return "interrupt, NMI or pause line out of range";
  if (e.CPUTicks < 1 || e.CPUTicks > 15 || e.DotTicks > 10) return "event times out of range";
  return nullptr;
}

// Both events again: the processor's goes in first, so at equal times it
// runs before the dot, as it does while running.
void ScheduleEvents(uint32_t cpuTicks, uint32_t dotTicks) {
  Sched_RequeueIn(CPUEvent, cpuTicks);
  SMS_VDP_ScheduleNextDot(dotTicks);
}

void EventAfterLoad() {
  State_RunPack(eventData, kSMSEventBlockSize, true, PackEvents);
  SMSCPU.IntSampled = events.IntSampled;
  SMSCPU.NMIRequest = events.NMIRequest;
  SMSPauseLine = events.PauseLine;
  ScheduleEvents(events.CPUTicks, events.DotTicks);
}

// "SMSB": the byte on the data bus (what a read of a page nothing answers
// gives), the interrupt line (its rise waits for dot 0x1EA after the frame
// request is set) and the pads as the gate last read them.
uint8_t busData[kSMSBusBlockSize];

void PackBus(TStatePack& p) {
  p.Field(DataBus);
  p.Field(SMSInterruptLine);
  p.Field(SMSGate.Pad[0]);
  p.Field(SMSGate.Pad[1]);
}

void BusBeforeSave() { State_RunPack(busData, kSMSBusBlockSize, false, PackBus); }
void BusAfterLoad() { State_RunPack(busData, kSMSBusBlockSize, true, PackBus); }

const char* CheckBus(const uint8_t* data, uint32_t) {
  if (data[1] > 1) return "interrupt line out of range";
  if ((data[2] | data[3]) & 0xC0) return "pad bits out of range";
  return nullptr;
}

// Applied after the chips' blocks and before the machine's own: what those
// bring, as a file without them gives it. The interrupt line is the one the
// loaded video chip drives, sampled so; the data bus holds the processor's
// bus byte; no NMI waits, the pause button is up and the pads are released
// (as at power-on); the processor's event is a T-state away and the next
// dot a dot away.
void MachineValuesAfterLoad() {
  SMSCPU.IntSampled = SMSInterruptLine;
  SMSCPU.NMIRequest = 0;
  SMSPauseLine = 0;
  DataBus = SMSCPU.BusData;
  SMSGate.Pad[0] = SMSGate.Pad[1] = 0;
  ScheduleEvents(15, 10);
}

constinit TStateBlock wramBlock = State_Block("WRAM", WorkRAM, kWRAMSize);
constinit TStateBlock vramBlock = State_Block("VRAM", VideoRAM, kVRAMSize, MachineValuesAfterLoad);
constinit TStateBlock vdpExtraBlock = State_Checked(
    State_ExtraBlock("VDPX", vdpExtra, kSMSVDPExtraSize, VDPExtraAfterLoad, VDPExtraBeforeSave), SMS_VDP_CheckExtra);
constinit TStateBlock eventBlock =
    State_Checked(State_ExtraBlock("SMSE", eventData, kSMSEventBlockSize, EventAfterLoad, EventBeforeSave), CheckEvents);
constinit TStateBlock busBlock =
    State_Checked(State_ExtraBlock("SMSB", busData, kSMSBusBlockSize, BusAfterLoad, BusBeforeSave), CheckBus);

}  // namespace

void SMS_AttachCartridge() {
  Chip_Attach(SMSBootChip);
  SMSCartMapHook = SMS_Plain_Install;
  SRAMSize = 0x2000;
  SRAMMask = 0x1FFF;
  SRAMData = SRAMBuffer;
  Chip_Attach(SMSBatteryChip);
  if (SMS_IsCodeMasters(CartImage))
    Chip_Attach(SMSCodeMastersChip);
  else if (CartImage.Size > 0x8000)
    Chip_Attach(SMSSegaMapperChip);
}

// The state list of a Master System holds, in order: "BIOS", "CART" (with a
// mapper), "CPU1", "WRAM", "VDP1", "VRAM", "PSG1", "GATE", then the
// machine's own blocks: the battery RAM "SRAM", the video chip's working
// values "VDPX", the events and lines "SMSE", the sound buffer "PSGX", the
// frame bitmap "VDPF" and the bus byte, interrupt line and pads "SMSB".
// Files without the machine's own blocks still load.
void SMS_AttachMachine() {
  Chip_Attach(SMSCPUChip);
  // The memories start cleared (or from the optional files), never with
  // what a machine run before in the same process left there.
  Common_ZeroBytes(WorkRAM, kWRAMSize);
  Common_LoadFile(Common_DataFile("sms/wram.bin"), kWRAMSize, WorkRAM);
  State_RegisterBlock(wramBlock);
  Chip_Attach(SMSVDPChip);
  Common_ZeroBytes(VideoRAM, kVRAMSize);
  Common_LoadFile(Common_DataFile("sms/vram.bin"), kVRAMSize, VideoRAM);
  State_RegisterBlock(vramBlock);
  Chip_Attach(SMSPSGChip);
  Chip_Attach(SMSGateChip);
  SRAM_RegisterState();
  State_RegisterBlock(vdpExtraBlock);
  State_RegisterBlock(eventBlock);
  State_RegisterBlock(SMSPSGBufferBlock);
  State_RegisterBlock(SMSPictureBlock);
  State_RegisterBlock(busBlock);
}

void SMS_SetPAL() {
  SMS_VDP_SetPAL();
  SMS_PSG_SetPAL();
}

void SMS_SetBatched(bool batched) {
  SMS_CPU_SetBatched(batched);
  SMS_VDP_SetBatched(batched);
}

namespace {

bool LoadSMS() {
  CurrentSystem = sysSMS;
  GamePak_SetPowerOfTwoSpan();
  GamePak_SetBatteryFile(".sav");
  SMS_AttachCartridge();
  return true;
}

void AttachSMS() {
  Chip_Attach(SMSMachine);
  if (PALMode) SMS_SetPAL();
}

int32_t RunSMSFrame(int16_t* samples, int32_t count) {
  // The console's pause button is player 1's Start.
  const uint8_t pad1 = SMS_PollPads();
  SMS_CPU_SetPauseLine(static_cast<uint8_t>((pad1 >> 3) & 1));
  Sched_SetSoundFrameBudget(SMS_PSG_ClocksForSamples(count));
  SMS_SetBatched(!SMSSingleEvents);
  Sched_Run();
  SMS_SetBatched(false);
  // A frame a stop ended early reads no sound out: its samples stay in the
  // buffer, and the call that ends the frame (its budget the clocks still
  // missing) reads the frame's samples whole.
  if (SMS_PSG_ClocksForSamples(count) > 0) return 0;
  return SMS_PSG_ReadSamples(samples, count);
}

// ---- the processor as the debugger sees it ----

void Registers(TCPURegisters& out) { SMS_CPU_GetRegisters(out.RZ80); }

// The picture unit's line (and dot) as the debugger's stop at a line reads it.
// While a frame runs the video chip's dots run behind the processor: they are
// brought up to its time first, as a port access does.
void Beam(int32_t& line, int32_t& dot) {
  SMS_VDP_Sync();
  line = SMSVDP.V;
  dot = SMSVDP.H;
}

// Called at T2 of the opcode fetch, PC still on the opcode.
uint32_t OpcodeAddress() { return SMSCPU.PC; }

// The event has taken this T-state's clock, so the scheduler stops after it.
void EndRun() { CycleBudget = 0; }

}  // namespace

constinit const TMachineRecord SMSMachineRecord = {
    .System = sysSMS,
    .Name = "Master System",
    .Init = SMS_PSG_Init,
    .Names = {{"*.sms", SELECT_SMS}, {"*.sc", SELECT_SMS}, {"*.sg", SELECT_SMS}},
    .Load = LoadSMS,
    .Attach = AttachSMS,
    .RunFrame = RunSMSFrame,
    .FrameWidth = 512,
    .FrameHeight = 480,
    .Pads = PADS_SMS,
    .Format = "SMS",
    .Processors = {{
        .Kind = PROCESSOR_Z80,
        .Slot = &SMS_TraceHook,
        .Registers = Registers,
        .Beam = Beam,
        .BeamHasLine = SMS_VDP_HasLine,
        .OpcodeAddress = OpcodeAddress,
        .EndRun = EndRun,
        .Step = SMS_CPU_StepInstruction,
    }},
    .DebugPages = DEBUG_PAGE_CPU | DEBUG_PAGE_BUS,
};
