#include "sfc/sfc_apu.h"

#include <cstring>

#include "frame/bus.h"
#include "frame/common.h"
#include "frame/log.h"
#include "frame/state.h"
#include "sfc/sfc_dsp.h"
#include "sfc/sfc_smp.h"

uint8_t APURAM[kAPURAMSize];
TSchedEvent SFCAPUEvent;

constinit TChipRecord SFCAPUChip = Chip_Record("SFC-APU", SFC_APU_Start);
constinit TChipRecord SPCPlayerChip =
    Chip_Record("SPC-PLAYER", SPC_Player_Start, nullptr, SPC_Player_Load);

namespace {
constinit TStateBlock APUStateBlock = State_Block("SAPU", APURAM, kAPURAMSize);
const uint8_t* SPCFile = nullptr;
uint32_t SPCFileSize = 0;

// Offsets in an SPC file.
constexpr uint32_t kSPCRegisters = 0x25;
constexpr uint32_t kSPCRAM = 0x100;
constexpr uint32_t kSPCDSP = 0x10100;
constexpr uint32_t kSPCHighRAM = 0x101C0;
}  // namespace

void SFC_APU_Start() {
  Chip_Attach(SFCDSPChip);
  Chip_Attach(SFCSMPChip);
  Common_LoadFile(Common_DataFile("sfc/apuram.bin"), kAPURAMSize, APURAM);
  Sched_SetupEvent(SFCAPUEvent, "SFC-APU", kSFCAPUDelay, SFC_APU_Tick);
  Sched_AddEvent(SFCAPUEvent);
  State_RegisterBlock(APUStateBlock);
}

void SFC_APU_Tick() {
  Sched_InsertEvent(&SFCAPUEvent);
  SFC_DSP_Step();
  SFC_SMP_Step();
}

bool SFCAPUBlocks = false;

namespace {
// Scheduler time of the next step while the event is out of the scheduler.
uint32_t nextStep = 0;
}  // namespace

void SFC_APU_BeginBlocks() {
  if (SFCAPUBlocks || !Sched_IsPending(SFCAPUEvent)) return;
  nextStep = SFCAPUEvent.Due;
  Sched_CancelEvent(SFCAPUEvent);
  SFCAPUBlocks = true;
}

[[gnu::hot]] void SFC_APU_CatchUp(uint32_t now, uint32_t runStart) {
  uint32_t next = nextStep;
  for (;;) {
    const int32_t ahead = static_cast<int32_t>(next - now);
    if (ahead > 0) break;
    if (ahead == 0 && static_cast<int32_t>(runStart - (next - kSFCAPUDelay)) <= 0) break;
    SFC_DSP_Step();
    SFC_SMP_Step();
    next += kSFCAPUDelay;
  }
  nextStep = next;
}

void SFC_APU_EndBlocks(uint32_t runStart, uint32_t pendingRunStart) {
  if (!SFCAPUBlocks) return;
  SFC_APU_CatchUp(SchedTime, runStart);
  SFCAPUBlocks = false;
  // Queued where its own event would stand: after the events due earlier,
  // and before the S-CPU's event at an equal time when that run was queued
  // after this step's event would have been.
  SFCAPUEvent.Due = nextStep;
  TSchedEvent** link = &EventList;
  for (TSchedEvent* e = *link; e; link = &e->Next, e = *link) {
    if (e->Due > nextStep) break;
    if (e->Due == nextStep && e == &CPUEvent &&
        static_cast<int32_t>(pendingRunStart - (nextStep - kSFCAPUDelay)) > 0)
      break;
  }
  SFCAPUEvent.Next = *link;
  *link = &SFCAPUEvent;
}


bool SPC_Player_SetFile(const uint8_t* data, uint32_t size) {
  if (size < kSPCMinimumSize) {
    TShortStr line("SPC file refused: it holds ");
    Common_PStrAppendDecimal(line, size);
    Common_PStrAppendPChar(line, " bytes, fewer than the 65920 that RAM and S-DSP registers need.");
    Log_ColourLine(12, line);
    SPCFile = nullptr;
    SPCFileSize = 0;
    return false;
  }
  SPCFile = data;
  SPCFileSize = size;
  return true;
}

void SPC_Player_Start() {
  Chip_Attach(SFCAPUChip);
  SMPResetFollowUp = SPC_Player_Load;
  DebugReadHook = SFC_SMP_DebugRead;
}

void SPC_Player_Load() {
  if (!SPCFile) return;
  const uint8_t* f = SPCFile;
  std::memcpy(APURAM, f + kSPCRAM, kAPURAMSize);
  if (SPCFileSize >= kSPCFullSize) std::memcpy(APURAM + 0xFFC0, f + kSPCHighRAM, 64);

  const uint8_t* r = f + kSPCRegisters;
  TSPC700Registers regs;
  regs.PC = static_cast<uint16_t>(r[0] | (r[1] << 8));
  regs.A = r[2];
  regs.X = r[3];
  regs.Y = r[4];
  regs.PSW = r[5];
  regs.SP = r[6];
  SFC_SMP_SetRegisters(regs);

  for (uint16_t a : {0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xFA, 0xFB, 0xFC})
    SFC_SMP_WriteByte(a, APURAM[a]);
  std::memcpy(SFC_DSP_Registers(), f + kSPCDSP, 128);
  SFC_DSP_ClearEcho();
}
