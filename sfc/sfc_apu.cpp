#include "sfc/sfc_apu.h"

#include <cstring>

#include "frame/bus.h"
#include "frame/common.h"
#include "frame/log.h"
#include "frame/state.h"
#include "sfc/sfc_dsp.h"
#include "sfc/sfc_loop_watch.h"
#include "sfc/sfc_smp.h"

uint8_t APURAM[kAPURAMSize];
TSchedEvent SFCAPUEvent;

constinit TChipRecord SFCAPUChip = Chip_Record("SFC-APU", SFC_APU_Start);
constinit TChipRecord SPCPlayerChip =
    Chip_Record("SPC-PLAYER", SPC_Player_Start, nullptr, SPC_Player_Load);

namespace {
// The time of the unit's next step travels in the machine's block "SFCM"
// (sfc/sfc_machine.cpp); a file without it has the step one period ahead,
// as at power-on.
void AfterLoad() { Sched_RequeueIn(SFCAPUEvent, kSFCAPUDelay); }
constinit TStateBlock APUStateBlock = State_Block("SAPU", APURAM, kAPURAMSize, AfterLoad);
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
  // APU RAM starts cleared, or from the data file when there is one.
  Common_ZeroBytes(APURAM, kAPURAMSize);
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

namespace {

// A port the SPC700 waits on cannot change inside one SFC_APU_CatchUp: the
// S-CPU's port accesses run the steps due before they touch a port. So
// while the SPC700 waits in its boot program (SFC_SMP_AtPortLoop), once a
// pass of the loop has brought it back to the state it began in, every
// further pass in the same call repeats it; the S-DSP's steps, which the
// loop does not see, run on alone for those cycles. The state at the end
// of the last pass's BNE: the SPC700's record and the time of the step
// after it.
struct TSMPWatch {
  TLoopWatch<TSPC700State> Loop;  // PC: the loop's CMP
  uint32_t Next = 0;
};

bool AtPortLoop(uint32_t pc) { return SFC_SMP_AtPortLoop(static_cast<uint16_t>(pc)); }

// Whether the step due at `at` runs before an S-CPU access at now: when
// due earlier, or due at now and queued before the S-CPU's run.
inline bool StepDue(uint32_t at, uint32_t now, uint32_t runStart) {
  const int32_t ahead = static_cast<int32_t>(at - now);
  return ahead < 0 || (ahead == 0 && static_cast<int32_t>(runStart - (at - kSFCAPUDelay)) > 0);
}

// The steps SFC_APU_CatchUp still runs from the one due at next on.
uint32_t StepsLeft(uint32_t next, uint32_t now, uint32_t runStart) {
  const int32_t ahead = static_cast<int32_t>(next - now);
  if (ahead > 0) return 0;
  const uint32_t gap = static_cast<uint32_t>(-ahead);
  const uint32_t before = (gap + kSFCAPUDelay - 1) / kSFCAPUDelay;  // due before now
  return before + (gap % kSFCAPUDelay == 0 && StepDue(now, now, runStart));
}

// At an opcode fetch of the SPC700 while it may wait on a port.
void WatchPortLoop(TSMPWatch& w, uint32_t& next, uint32_t now, uint32_t runStart) {
  const uint16_t pc = SMPCore.PC;
  if (!w.Loop.AtStart(pc, static_cast<uint16_t>(pc - 3), AtPortLoop, SFCSMPPollHint)) return;
  if (w.Loop.Repeats(SMPCore)) {
    const uint32_t period = (next - w.Next) / kSFCAPUDelay;
    const uint32_t steps = StepsLeft(next, now, runStart) / period * period;
    for (uint32_t i = 0; i < steps; i++) SFC_DSP_Step();
    SMPCycleCounter += steps;
    next += steps * kSFCAPUDelay;
    SFCSMPPolledPasses += steps / period;
  }
  w.Loop.Record(pc, SMPCore);
  w.Next = next;
}

}  // namespace

uint32_t SFCSMPPolledPasses = 0;

[[gnu::hot]] void SFC_APU_CatchUp(uint32_t now, uint32_t runStart) {
  uint32_t next = nextStep;
  TSMPWatch watch;
  while (StepDue(next, now, runStart)) {
    SFC_DSP_Step();
    SFC_SMP_Step();
    next += kSFCAPUDelay;
    if (SFCSMPPollHint && CPU_SPC700_AtInstructionStart(SMPCore)) [[unlikely]]
      WatchPortLoop(watch, next, now, runStart);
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


bool SPC_FileFits(uint32_t size) {
  if (size >= kSPCMinimumSize) return true;
  TShortStr line("SPC file refused: it holds ");
  Common_PStrAppendDecimal(line, size);
  Common_PStrAppendPChar(line, " bytes, fewer than the 65920 that RAM and S-DSP registers need.");
  Log_Refusal(line);
  return false;
}

bool SPC_Player_SetFile(const uint8_t* data, uint32_t size) {
  if (!SPC_FileFits(size)) {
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
