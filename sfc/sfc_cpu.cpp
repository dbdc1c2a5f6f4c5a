#include "sfc/sfc_cpu.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "frame/trace.h"
#include "frame/bus.h"
#include "frame/common.h"
#include "frame/sched.h"
#include "frame/state.h"
#include "sfc/sfc_bus.h"
#include "sfc/sfc_apu.h"
#include "sfc/sfc_dma.h"
#include "sfc/sfc_loop_watch.h"
#include "sfc/sfc_machine.h"
#include "sfc/sfc_ppu.h"
#include "sfc/sfc_smp.h"
#include "sfc/sfc_state.h"
#include "sfc/sfc_wram.h"
#include "sfc/chips/sa1.h"
#include "sfc/chips/sdd1.h"
#include "frame/ports.h"

namespace {
// Untimed read for memory views: the registers whose reads have side effects
// ($4210, $4211, the work-RAM port $2180) are peeked without them.
void SFC_CPU_DebugRead(uint32_t address24);
uint8_t SFC_CPU_PeekRegister(uint8_t low42);
}  // namespace

T65816 SFCCPU;
constinit TTraceHook SFC_TraceHook = Dbg_NoTrace;
constinit TChipRecord SFCCPUChip = Chip_Record("SFC-CPU", SFC_CPU_Start, nullptr, SFC_CPU_Reset);

TSFCHook SFCHookSlots[4] = {SFC_CPU_Idle, SFC_CPU_Execute, SFC_CPU_Idle, SFC_CPU_Idle};
bool SFCClocksPlain = true;

bool SFCSingleClocks = false;
uint32_t SFCPolledPasses = 0;
TSchedEvent* SFCTurnEvent = nullptr;
uint32_t SFCCPURunStart = 0, SFCCPUDoneRunStart = 0;
constinit TSFCCPUState SFCCPUState{};

uint8_t SFCCPUStateData[kSFCCPUStateSize];

namespace {

uint8_t& timerCondition = SFCCPUState.TimerCondition;
uint8_t& nmiCondition = SFCCPUState.NMICondition;
uint8_t& dotPhase = SFCCPUState.DotPhase;

// The idle-cycle length the queued run was chosen with (see NextRun).
uint8_t runIdleCycle = 0;

const char* CheckBlock(const uint8_t* data, uint32_t size);
const char* CheckTiming(const uint8_t* data, uint32_t size);
void PackExtra();
void ExtraAfterLoad();
void PackTiming();
void TimingAfterLoad();

constinit TStateBlock cpuBlock = State_Checked(
    State_Block("CPU1", SFCCPUStateData, kSFCCPUStateSize, SFC_CPU_AfterLoad, SFC_CPU_PackState), CheckBlock);
// Values the block "CPU1" lacks: the work-RAM port address and the DMA unit
// index. A file without this block loads as before.
constexpr uint32_t kExtraSize = 8;
uint8_t extraData[kExtraSize];
constinit TStateBlock extraBlock =
    State_ExtraBlock("CPUX", extraData, kExtraSize, ExtraAfterLoad, PackExtra);
// The S-CPU's timing, which neither holds (SFC_CPU_PackTimingBlock).
uint8_t timingData[kSFCCPUTimingSize];
constinit TStateBlock timingBlock = State_Checked(
    State_ExtraBlock("CPUT", timingData, kSFCCPUTimingSize, TimingAfterLoad, PackTiming), CheckTiming);

}  // namespace

void SFC_CPU_Idle() {}

void SFC_CPU_Execute() {
  SFCAccessCountdown = 3;
  CPU_65816_Step(SFCCPU);
}

// ---- multiplier and divider ----

namespace {

void MultiplyStep() {
  if (RDDIV & 1) RDMPY = static_cast<uint16_t>(RDMPY + MulDivOperand);
  RDDIV >>= 1;
  if (--MulDivStepsLeft == 0) SFC_SetHook(kSFCMulDivHook, SFC_CPU_Idle);
  else MulDivOperand <<= 1;
}

void DivideStep() {
  uint16_t bit = 0;
  if (RDMPY >= MulDivOperand) {
    RDMPY = static_cast<uint16_t>(RDMPY - MulDivOperand);
    bit = 1;
  }
  RDDIV = static_cast<uint16_t>((RDDIV << 1) | bit);
  if (--MulDivStepsLeft == 0) SFC_SetHook(kSFCMulDivHook, SFC_CPU_Idle);
  else MulDivOperand >>= 1;
}

void MultiplyStart() {
  MulDivOperand = WRMPYB;
  MulDivKind = 0;
  MulDivStepsLeft = 8;
  RDDIV = static_cast<uint16_t>(WRMPYA + 256 * WRMPYB);
  RDMPY = 0;
  SFC_SetHook(kSFCMulDivHook, MultiplyStep);
}

void DivideStart() {
  MulDivOperand = static_cast<uint32_t>(WRDIVB) << 15;
  MulDivKind = 1;
  MulDivStepsLeft = 16;
  RDMPY = WRDIV;
  SFC_SetHook(kSFCMulDivHook, DivideStep);
}

// ---- H/V timer ----

inline void DotTick() {
  dotPhase = static_cast<uint8_t>(dotPhase + 0x80);
  if (dotPhase) return;  // no carry: every second clock goes on
  uint8_t t = SFCVMatch;
  if (NMITIMEN & 0x10) t = t && ((HTIME & 0x1FF) == (SFCDotCounter & 0x1FF));
  if (t && !timerCondition) {
    TIMEUP |= 0x80;
    SFC_CPU_UpdateTimerIRQLine();
  }
  timerCondition = t;
  SFCDotCounter++;
}

void ClearTimerIRQ() {
  TIMEUP &= 0x7F;
  SFCIRQLines &= 0x0F;
}

// ---- registers ----

inline uint8_t Low(uint32_t address) { return static_cast<uint8_t>(address); }

void Dispatch40Read(uint32_t address) {
  AccessClass = SFC_CLASS_CPUREG;
  SFCRegRead40[Low(address)](Low(address));
}
void Dispatch40Write(uint32_t address) {
  AccessClass = SFC_CLASS_CPUREG;
  SFCRegWrite40[Low(address)](Low(address));
}
void Dispatch42Read(uint32_t address) {
  AccessClass = SFC_CLASS_CPUREG;
  SFCRegRead42[Low(address)](Low(address));
}
void Dispatch42Write(uint32_t address) {
  AccessClass = SFC_CLASS_CPUREG;
  SFCRegWrite42[Low(address)](Low(address));
}

// Unlisted registers: the byte the reader brought stays.
void KeepOpen(uint32_t) {}

inline uint8_t PortBit(uint32_t v) { return static_cast<uint8_t>((v >> 8) & 1); }

void Write4016(uint32_t) {
  uint8_t before = PortLatch & 1;
  PortLatch = DataBus & 1;
  if (!before && PortLatch) {
    Port1Strobe();
    Port2Strobe();
    Port1Strobe2();
    Port2Strobe2();
  }
}
void Read4016(uint32_t) {
  uint8_t second = PortBit(Port1Read2(0));
  uint8_t first = PortBit(Port1Read(0));
  DataBus = static_cast<uint8_t>((DataBus & 0xFC) | first | (second << 1));
}
void Read4017(uint32_t) {
  uint8_t second = PortBit(Port2Read2(0));
  uint8_t first = PortBit(Port2Read(0));
  DataBus = static_cast<uint8_t>((DataBus & 0xE0) | 0x1C | first | (second << 1));
}

void WriteNMITIMEN(uint32_t) {
  NMITIMEN = DataBus;
  if (!(NMITIMEN & 0x30)) ClearTimerIRQ();
  SFC_CPU_UpdateVMatch();
  SFC_CPU_UpdateNMI();
}
void WriteWRIO(uint32_t) {
  uint8_t previous = WRIO;
  WRIO = DataBus;
  SFCWRIOLatch = WRIO & RDIO;
  SFCWRIOHook(SFCWRIOLatch, previous);
}
void WriteWRMPYA(uint32_t) { WRMPYA = DataBus; }
void WriteWRMPYB(uint32_t) {
  if (MulDivStepsLeft) return;
  WRMPYB = DataBus;
  SFC_SetHook(kSFCMulDivHook, MultiplyStart);
}
void WriteWRDIVL(uint32_t) { WRDIV = static_cast<uint16_t>((WRDIV & 0xFF00) | DataBus); }
void WriteWRDIVH(uint32_t) { WRDIV = static_cast<uint16_t>((WRDIV & 0x00FF) | (DataBus << 8)); }
void WriteWRDIVB(uint32_t) {
  if (MulDivStepsLeft) return;
  WRDIVB = DataBus;
  SFC_SetHook(kSFCMulDivHook, DivideStart);
}
void WriteHTIMEL(uint32_t) { HTIME = static_cast<uint16_t>((HTIME & 0xFF00) | DataBus); }
void WriteHTIMEH(uint32_t) { HTIME = static_cast<uint16_t>((HTIME & 0x00FF) | (DataBus << 8)); }
void WriteVTIMEL(uint32_t) {
  VTIME = static_cast<uint16_t>((VTIME & 0xFF00) | DataBus);
  SFC_CPU_UpdateVMatch();
}
void WriteVTIMEH(uint32_t) {
  VTIME = static_cast<uint16_t>((VTIME & 0x00FF) | (DataBus << 8));
  SFC_CPU_UpdateVMatch();
}
void WriteMDMAEN(uint32_t) {
  if (SFCDMAActive || DataBus == 0) return;
  MDMAEN = DataBus;
  SFC_SetHook(kSFCStepProc, SFC_DMA_Request);
}
void WriteHDMAEN(uint32_t) { HDMAEN = DataBus; }
void WriteMEMSEL(uint32_t) {
  MEMSEL = DataBus;
  SFC_CPU_UpdateMEMSEL();
}

void ReadRDNMI(uint32_t) {
  DataBus = static_cast<uint8_t>((RDNMI & 0x8F) | (DataBus & 0x70));
  RDNMI &= 0x7F;
  nmiCondition = 0;
}
void ReadTIMEUP(uint32_t) {
  DataBus = static_cast<uint8_t>((TIMEUP & 0x80) | (DataBus & 0x7F));
  ClearTimerIRQ();
}
// A read of HVBJOY may be part of a polling loop (PlainCycles looks).
bool pollHint = false;
void ReadHVBJOY(uint32_t) {
  DataBus = static_cast<uint8_t>((HVBJOY & 0xC1) | (DataBus & 0x3E));
  pollHint = true;
}
void ReadRDIO(uint32_t) { DataBus = WRIO & RDIO; }
void ReadResult(uint32_t low) { DataBus = SFC_CPU_PeekRegister(static_cast<uint8_t>(low)); }

}  // namespace

void SFC_CPU_InstallHandlers() {
  ReadHandlers[0x40] = Dispatch40Read;
  WriteHandlers[0x40] = Dispatch40Write;
  ReadHandlers[0x42] = Dispatch42Read;
  WriteHandlers[0x42] = Dispatch42Write;
  Common_FillPointers<TBusHandler>(SFCRegWrite40, Bus_NoWrite, 256);
  Common_FillPointers<TBusHandler>(SFCRegRead40, KeepOpen, 256);
  Common_FillPointers<TBusHandler>(SFCRegWrite42, Bus_NoWrite, 256);
  Common_FillPointers<TBusHandler>(SFCRegRead42, KeepOpen, 256);
  SFCRegWrite40[0x16] = Write4016;
  SFCRegRead40[0x16] = Read4016;
  SFCRegRead40[0x17] = Read4017;
  const TBusHandler writes[14] = {WriteNMITIMEN, WriteWRIO,   WriteWRMPYA, WriteWRMPYB, WriteWRDIVL,
                                  WriteWRDIVH,   WriteWRDIVB, WriteHTIMEL, WriteHTIMEH, WriteVTIMEL,
                                  WriteVTIMEH,   WriteMDMAEN, WriteHDMAEN, WriteMEMSEL};
  for (int i = 0; i < 14; i++) SFCRegWrite42[i] = writes[i];
  SFCRegRead42[0x10] = ReadRDNMI;
  SFCRegRead42[0x11] = ReadTIMEUP;
  SFCRegRead42[0x12] = ReadHVBJOY;
  SFCRegRead42[0x13] = ReadRDIO;
  for (int i = 0x14; i < 0x20; i++) SFCRegRead42[i] = ReadResult;
  SFC_DMA_InstallHandlers();
}

// ---- the blocks "CPU1", "CPUX" and "CPUT" ----

void SFC_CPU_PackBlock(TStatePack& p) {
  T65816& c = SFCCPU;
  const bool unpacking = p.Unpacking();
  if (!unpacking) CPU_65816_PackP(c);
  // The operand-size selector follows from P and E, the channel bit and the
  // unit index from the channel and "CPUX": saved, not taken back.
  uint8_t selector = c.Selector, unitIndex = DMAUnitIndex, channelBit = DMAChannelBit;
  p.Field(c.Step);
  p.Field(c.EA);
  for (uint16_t* r : {&c.R.A, &c.R.X, &c.R.Y, &c.R.D, &c.R.S, &c.R.PC}) p.Field(*r);
  for (uint8_t* r : {&c.R.PB, &c.R.DB, &c.R.P, &c.R.E}) p.Field(*r);
  p.Field(c.AA);
  p.Field(c.Data);
  for (uint8_t* r : {&c.Opcode, &selector, &c.Op, &c.Latch, &c.Pending}) p.Field(*r);
  p.Zeros(15);
  p.Field(DMAState);
  for (uint8_t* r : {&DMAChannel, &unitIndex, &HDMADoTransfer, &channelBit}) p.Field(*r);
  p.Zeros(2);
  for (uint8_t* r : {&SFCClockCounter, &SFCAccessCountdown, &SFCDMACountdown, &SFCDMAActive,
                     &HDMAEnabledMask, &HDMAActiveMask})
    p.Field(*r);
  p.Bytes(DMARegs, sizeof(DMARegs));
  for (uint8_t* r : {&NMITIMEN, &WRIO, &WRMPYA, &WRMPYB}) p.Field(*r);
  p.Field(WRDIV);
  p.Field(WRDIVB);
  p.Field(HTIME);
  p.Field(VTIME);
  for (uint8_t* r : {&MDMAEN, &HDMAEN, &MEMSEL, &RDNMI, &TIMEUP, &HVBJOY, &RDIO}) p.Field(*r);
  p.Field(RDDIV);
  p.Field(RDMPY);
  for (uint16_t& joy : SFCJoy) p.Field(joy);
  p.Field(SFCDotCounter);
  p.Field(SFCVCounterCPU);
  p.Field(MulDivOperand);
  p.Field(MulDivKind);
  p.Field(MulDivStepsLeft);
  if (!unpacking) return;
  c.R.E = c.R.E ? 1 : 0;
  SFCDMAActive = SFCDMAActive ? 1 : 0;
  CPU_65816_UnpackP(c);
}

void SFC_CPU_PackExtraBlock(TStatePack& p) {
  p.Field(WRAMPortAddress);
  p.Field(DMAUnitIndex);
  p.Zeros(3);
}

namespace {

// Every routine each hook slot can hold, so that a slot travels in a state
// file as its routine's index.
constexpr TSFCHook kClockHooks[] = {SFC_CPU_Idle, SFC_DMA_Align, SFC_DMA_Clock};
constexpr TSFCHook kStepProcs[] = {SFC_CPU_Execute, SFC_DMA_Request, SFC_DMA_Begin, SFC_DMA_Stall};
constexpr TSFCHook kHDMAHooks[] = {SFC_CPU_Idle, SFC_HDMA_HBlank, SFC_HDMA_Check};
constexpr TSFCHook kMulDivHooks[] = {SFC_CPU_Idle, MultiplyStart, DivideStart, MultiplyStep, DivideStep};
struct TSlotRoutines {
  const TSFCHook* Routines;
  uint8_t Count;
};
constexpr TSlotRoutines kSlotRoutines[4] = {
    {kClockHooks, std::size(kClockHooks)},
    {kStepProcs, std::size(kStepProcs)},
    {kHDMAHooks, std::size(kHDMAHooks)},
    {kMulDivHooks, std::size(kMulDivHooks)},
};

// A routine missing from its slot's list gives the list's length, which the
// block's check refuses, rather than another routine.
uint8_t SlotIndex(int slot) {
  const TSlotRoutines& r = kSlotRoutines[slot];
  return Common_NumberIn(r.Routines, r.Count, SFCHookSlots[slot]);
}

// "CPUT" as it is unpacked: the slots' indices and the DMA control byte,
// taken in by the after-load hook.
uint8_t timingSlots[4] = {};
uint8_t timingControl = 0;
uint16_t runClocks = 1;
uint32_t runStartAgo = 0, doneRunStartAgo = 0;

}  // namespace

void SFC_CPU_PackTimingBlock(TStatePack& p) {
  if (!p.Unpacking()) {
    for (int slot = 0; slot < 4; slot++) timingSlots[slot] = SlotIndex(slot);
    timingControl = SFC_DMA_SelectedControl();
    runClocks = static_cast<uint16_t>(CPUEvent.Delay / kSFCClockTicks);
    runStartAgo = SchedTime - SFCCPURunStart;
    doneRunStartAgo = SchedTime - SFCCPUDoneRunStart;
  }
  p.Bytes(timingSlots, sizeof(timingSlots));
  for (uint8_t* r : {&dotPhase, &timerCondition, &SFCNMILine, &runIdleCycle, &timingControl}) p.Field(*r);
  p.Field(runClocks);
  p.Field(runStartAgo);
  p.Field(doneRunStartAgo);
}

namespace {

// What the S-CPU cannot take in a "CPU1" record, looked at in the unit's
// records it unpacks into (put back afterwards).
const char* CheckBlock(const uint8_t* data, uint32_t size) {
  return SFC_CheckUnpacked(
      data, size, SFC_CPU_PackBlock,
      []() -> const char* {
        if (!CPU_65816_StateValid(SFCCPU)) return "65816 step or operation out of range";
        if (!SFC_DMA_StateValid()) return "DMA state or channel out of range";
        if (MulDivKind > 1 || MulDivStepsLeft > 16) return "multiply/divide step out of range";
        if (SFCAccessCountdown == 0 || SFCDMACountdown == 0) return "clock countdown 0";
        return nullptr;
      },
      SFCCPU, SFCCPUState, SFCDMAState, SFCAccessCountdown);
}

const char* CheckTiming(const uint8_t* data, uint32_t size) {
  uint8_t slots[4], phase = 0, condition = 0, nmi = 0, idle = 0, control = 0;
  uint16_t clocks = 0;
  TStatePack p(const_cast<uint8_t*>(data), size, true);
  p.Bytes(slots, sizeof(slots));
  for (uint8_t* r : {&phase, &condition, &nmi, &idle, &control}) p.Field(*r);
  p.Field(clocks);
  for (int slot = 0; slot < 4; slot++)
    if (slots[slot] >= kSlotRoutines[slot].Count) return "hook routine out of range";
  if ((phase & 0x7F) || condition > 1 || nmi > 1) return "timer or NMI value out of range";
  if (idle != 0 && idle != 3 && idle != 4) return "idle cycle length out of range";
  if (clocks == 0 || clocks > 682) return "clock run out of range";
  return nullptr;
}

void PackExtra() {
  State_RunPack(extraData, kExtraSize, false, SFC_CPU_PackExtraBlock);
}
void ExtraAfterLoad() {
  State_RunPack(extraData, kExtraSize, true, SFC_CPU_PackExtraBlock);
}

void PackTiming() { State_RunPack(timingData, kSFCCPUTimingSize, false, SFC_CPU_PackTimingBlock); }
void TimingAfterLoad() {
  State_RunPack(timingData, kSFCCPUTimingSize, true, SFC_CPU_PackTimingBlock);
  for (int slot = 0; slot < 4; slot++)
    SFC_SetHook(static_cast<TSFCHookSlot>(slot), kSlotRoutines[slot].Routines[timingSlots[slot]]);
  SFC_DMA_RestoreControl(timingControl);
  CPUEvent.Delay = runClocks * kSFCClockTicks;
  SFCCPURunStart = SchedTime - runStartAgo;
  SFCCPUDoneRunStart = SchedTime - doneRunStartAgo;
}

}  // namespace

void SFC_CPU_PackState() {
  State_RunPack(SFCCPUStateData, kSFCCPUStateSize, false, SFC_CPU_PackBlock);
  PackExtra();
}

void SFC_CPU_AfterLoad() {
  State_RunPack(SFCCPUStateData, kSFCCPUStateSize, true, SFC_CPU_PackBlock);
  SFC_CPU_UpdateVMatch();
  SFC_CPU_UpdateTimerIRQLine();
  SFC_CPU_UpdateMEMSEL();
  SFCWRIOLatch = WRIO & RDIO;
  // The NMI condition is the one the registers give.
  nmiCondition = (RDNMI & NMITIMEN & 0x80) ? 1 : 0;
  // What "CPUX" restores, at its power-on value for a file without it (the
  // DMA unit index restarts below).
  WRAMPortAddress = 0;
  // What "CPUT" restores, as a file without it left it: between frames,
  // where such files were written, the slots hold only what a transfer
  // running holds, the timer's dots stand at a line's start, no NMI is
  // pending, and the clock's next run is one clock ahead.
  SFC_DMA_AfterLoad();
  SFC_SetHook(kSFCHDMAHook, SFC_CPU_Idle);
  SFC_MulDiv_Restore();
  dotPhase = 0x80;
  timerCondition = 0;
  SFCNMILine = 0;
  runIdleCycle = 0;
  SFCCPURunStart = SFCCPUDoneRunStart = SchedTime;
  CPUEvent.Delay = kSFCClockTicks;
  Sched_RequeueIn(CPUEvent, kSFCClockTicks);
  SFC_ConsoleRecordsLoading();
}

// ---- power-on, reset, attach ----

void SFC_CPU_PowerOn() {
  std::memset(SFCCPUStateData, 0, kSFCCPUStateSize);
  SFCCPUState = TSFCCPUState{};
  SFC_CPU_UpdatePlain();
  SFC_DMA_PowerOn();
  SFCAccessCountdown = 1;
  DebugReadHook = SFC_CPU_DebugRead;
  SFCCPU = T65816{};
  CPU_65816_Init(SFCCPU, SFC_BusRead, SFC_BusWrite, &SFCNMILine, &SFCIRQLines, &SFC_TraceHook);
  CPU_65816_PowerOn(SFCCPU);
  runIdleCycle = 0;
  SFCCPURunStart = SFCCPUDoneRunStart = SchedTime;
  Sched_SetupEvent(CPUEvent, "SFC-CPU", kSFCClockTicks, SFC_CPU_Clock);
  Sched_AddEvent(CPUEvent);
}

void SFC_CPU_Start() {
  SFC_CPU_PowerOn();
  SFC_CPU_InstallHandlers();
  State_RegisterBlock(cpuBlock);
  State_RegisterBlock(extraBlock);
  State_RegisterBlock(timingBlock);
}

void SFC_CPU_Reset() {
  HVBJOY = 0x80;
  MDMAEN = 0;
  HDMAEN = 0;
  MEMSEL = 0;
  RDNMI = 0x02;
  NMITIMEN = 0;
  TIMEUP = 0;
  SFCDotCounter = 0xFFFE;
  SFCVCounterCPU = 0;
  SFCClockCounter = 0;
  SFCAccessCountdown = 67;
  CPU_65816_Reset(SFCCPU);
  dotPhase = 0;
  timerCondition = 0;
  nmiCondition = 0;
  SFCIRQLines &= 0x0F;
  SFC_CPU_UpdateTimerIRQLine();
  SFC_CPU_UpdateMEMSEL();
  SFC_MulDiv_Restore();
  SFCWRIOLatch = WRIO & RDIO;
  SFC_DMA_End();
  SFC_SetHook(kSFCHDMAHook, SFC_CPU_Idle);
}

// ---- the clock ----
//
// One event of the clock stands for a run of S-CPU clocks, its length kept
// in the event's delay. All clocks of a run but the last are quiet: the DMA
// machine only counts towards its next slot, every bus cycle that ends is
// an idle one (WAI waiting, or the core stalled by a transfer) with no HDMA
// or multiply/divide step after it, and no line step of the machine falls
// due; only the counters move, and they move in one go. The last clock runs
// as a single one. The run is chosen when the event is queued, and nothing
// that could change the choice happens before it is due: only the S-CPU's
// own bus cycles and DMA slots (each the last clock of a run) and the line
// steps (at a run's end) touch the S-CPU or the picture unit.

namespace {

// The sound unit's event comes every kSFCAPUDelay ticks. A run queued less
// than that ahead lands behind the sound event due at the same tick, as a
// single clock does, so the two units meet in the same order. A run in
// which the core only waits in WAI touches nothing the sound unit sees and
// may be as long as the line allows.
constexpr uint32_t kMaxClockRun = 10;
static_assert(kMaxClockRun * kSFCClockTicks < kSFCAPUDelay, "a run must not overtake the sound unit's event");

// The H/V timer's dot steps of n clocks in which the timer cannot fire.
inline void QuietDots(uint32_t n) {
  const uint32_t dots = (n + (dotPhase >> 7)) >> 1;
  dotPhase = static_cast<uint8_t>(dotPhase ^ ((n & 1) << 7));
  if (!dots) return;
  SFCDotCounter = static_cast<uint16_t>(SFCDotCounter + dots);
  timerCondition = 0;
}

// The timer's dot steps of n clocks, one by one while the timer may fire on
// this line.
inline void Dots(uint32_t n) {
  if (SFCVMatch) {
    for (uint32_t i = 0; i < n; i++) DotTick();
  } else {
    QuietDots(n);
  }
}

// The same for n plain clocks (the timer cannot fire before the last),
// after a bus cycle that may just have let it fire at the last one.
inline void PlainDots(uint32_t n) {
  if (!SFCVMatch) {
    QuietDots(n);
  } else {
    QuietDots(n - 1);
    DotTick();
  }
}

// Length of the idle bus cycles that may end inside a run (0: none may).
// WAI's cycles (3 clocks) need nothing that could wake the core before the
// run's end: no interrupt line up, and the timer unable to fire on this line
// (SFCVMatch 0); a transfer's stall (4 clocks) looks at nothing.
inline uint8_t IdleCycleLength() {
  if (SFCHDMAHook != SFC_CPU_Idle || SFCMulDivHook != SFC_CPU_Idle) return 0;
  if (SFCStepProc == SFC_DMA_Stall) return 4;
  if (SFCStepProc == SFC_CPU_Execute && CPU_65816_Waiting(SFCCPU) && !SFCNMILine && !SFCIRQLines &&
      !SFCVMatch)
    return 3;
  return 0;
}

// The clocks before the last of a run.
void QuietClocks(uint32_t n) {
  SFCClockCounter = static_cast<uint8_t>(SFCClockCounter + n);
  if (SFCClockHook == SFC_DMA_Clock) SFCDMACountdown = static_cast<uint8_t>(SFCDMACountdown - n);
  if (n < SFCAccessCountdown) {
    SFCAccessCountdown = static_cast<uint8_t>(SFCAccessCountdown - n);
  } else {
    // The idle cycles of the run's choice, never 0 here (a cartridge chip's
    // interrupt may have ended the run early, see SFC_CPU_WakeFromWait).
    const uint8_t cycle = runIdleCycle;
    if (cycle) SFCAccessCountdown = static_cast<uint8_t>(cycle - (n - SFCAccessCountdown) % cycle);
  }
  Dots(n);
  SFC_PPU_Ticks(n);
}

// Length of the next run: up to the end of the current bus cycle (or
// through idle ones) and the DMA machine's next slot, never past the H
// position the line routine runs to.
inline uint32_t NextRun() {
  if (SFCHCounter >= SFCRunTarget || SFCSingleClocks) return 1;
  uint32_t run = static_cast<uint32_t>(SFCRunTarget - SFCHCounter);
  const uint8_t idleCycle = IdleCycleLength();
  runIdleCycle = idleCycle;
  if (idleCycle == 3 && SFCClockHook == SFC_CPU_Idle) return run;
  if (run > kMaxClockRun) run = kMaxClockRun;
  if (SFCClockHook == SFC_DMA_Clock) {
    if (run > SFCDMACountdown) run = SFCDMACountdown;
  } else if (SFCClockHook != SFC_CPU_Idle) {
    return 1;
  }
  if (run > SFCAccessCountdown && !idleCycle) run = SFCAccessCountdown;
  return run;
}

// Nothing but the core's own bus cycles (SFCClocksPlain).
inline bool PlainClocks() { return SFCClocksPlain; }

// A run of n clocks that ends at or before the end of the current bus cycle
// while the clocks are plain: QuietClocks and the last clock in one, with
// the dot steps of the quiet clocks taken after the core's step (nothing
// the step does reads them; it may let the timer fire at the last clock).
inline void PlainRun(uint32_t n) {
  SFCClockCounter = static_cast<uint8_t>(SFCClockCounter + n);
  SFCAccessCountdown = static_cast<uint8_t>(SFCAccessCountdown - n);
  SFC_PPU_Ticks(n - 1);
  if (SFCAccessCountdown == 0) {
    SFC_CPU_Execute();
    if (SFCHDMAHook != SFC_CPU_Idle) SFCHDMAHook();
    if (SFCMulDivHook != SFC_CPU_Idle) SFCMulDivHook();
  }
  PlainDots(n);
  SFC_PPU_Tick();
}

// ---- polling loops ----
//
// A program that waits for a blanking period typically polls HVBJOY in a
// loop of two instructions: LDA or BIT $4212 (8-bit), then BPL, BMI, BVC
// or BVS back to it, in ROM. Nothing such a pass reads can change between
// two steps of the line routine or events: the ROM, HVBJOY (set only by
// line steps), and the open-bus bits, which the pass's own reads leave.
// So once a pass has brought the core back to the state it started in
// (registers, latches, the data bus and its class, the bus cycle running),
// every further pass repeats it exactly, bus cycle for bus cycle, until
// the next line step or event. PlainCycles moves the counters over as many
// whole passes as end before both, by arithmetic; the passes' bus cycles
// would all have passed its checks, which look at nothing else.

// The state at the end of a pass's last instruction: the core's record,
// and beside it the H count and SchedTime there, the bus cycle running,
// the data bus and its class.
struct TPollWatch {
  TLoopWatch<T65816> Loop;  // PC: the loop's LDA or BIT (bank and address)
  uint32_t H = 0, Time = 0;
  uint8_t Countdown = 0, Bus = 0, Class = 0;
};

// Whether such a loop starts at pc (bank and address) for the core.
bool AtPollingLoop(uint32_t pc) {
  // The five bytes in one bank half (the bank map's page is there whatever
  // the half's handler; that it is plain ROM is checked after the bytes).
  if (!((pc >> 15) & 0x81) || (pc & 0x7FFF) > 0x7FFB) return false;
  const uint8_t* b = &SFCBankMap[(pc >> 15) & 0x1FF][pc & 0x7FFF];
  if ((b[0] != 0xAD && b[0] != 0x2C) || b[1] != 0x12 || b[2] != 0x42) return false;
  if ((b[3] & 0x1F) != 0x10 || b[3] > 0x70 || b[4] != 0xFB) return false;  // BPL BMI BVC BVS, -5
  if (SFCCPU.Selector < 2) return false;  // a 16-bit read would take $4213 as well
  if (!SFC_SDD1_GivesROMByte(SFC_ReadHandlerAt(pc))) return false;
  const uint32_t operand = (static_cast<uint32_t>(SFCCPU.R.DB) << 16) | 0x4212;
  return SFC_ReadHandlerAt(operand) == Dispatch42Read && SFCRegRead42[0x12] == ReadHVBJOY;
}

// At the end of an instruction while a polling loop may run (h, clocks
// and done as PlainCycles keeps them, SchedTime at the start of the bus
// cycle now running): records the pass's end, or, when a whole pass came
// back to the recorded state, moves over the passes that end at or before
// the line's target and before the next event.
void WatchPolls(TPollWatch& w, uint32_t& h, uint32_t& clocks, uint32_t& done) {
  const uint32_t pc = (static_cast<uint32_t>(SFCCPU.R.PB) << 16) | SFCCPU.R.PC;
  // A recorded loop is still one: nothing but its own passes ran since
  // (anything else would have left it or ended PlainCycles).
  if (!w.Loop.AtStart(pc, (pc & 0xFF0000) | ((pc - 3) & 0xFFFF), AtPollingLoop, pollHint)) return;
  if (w.Loop.Repeats(SFCCPU) && w.Countdown == SFCAccessCountdown && w.Bus == DataBus &&
      w.Class == AccessClass) {
    const uint32_t period = h - w.H, ticks = SchedTime - w.Time;
    uint32_t passes = h < SFCRunTarget ? (SFCRunTarget - h) / period : 0;
    if (EventList) {
      const int32_t room = static_cast<int32_t>(EventList->Due - SchedTime);
      passes = room > 0 ? std::min(passes, static_cast<uint32_t>(room - 1) / ticks) : 0;
    }
    if (passes) {
      h += passes * period;
      clocks += passes * period;
      SchedTime += passes * ticks;
      done += passes * ticks;
      SFCCPURunStart += passes * ticks;
      SFCPPU.P2.HCounter = static_cast<uint16_t>(h - 1);
      SFCPolledPasses += passes;
    }
  }
  w.Loop.Record(pc, SFCCPU);
  w.H = h;
  w.Time = SchedTime;
  w.Countdown = SFCAccessCountdown;
  w.Bus = DataBus;
  w.Class = AccessClass;
}

// How PlainCycles ended: after a run that the loop below is to book and
// follow with its own choice; with the S-CPU's event queued (the clock's
// event is over); or with the next run chosen after the turn-taking chip's
// event, for the loop to take.
enum TPlainEnd : uint8_t { kPlainRunTaken, kPlainQueued, kPlainRunChosen };

// The clock counter and the timer's dots of `clocks` plain clocks; the
// timer's dot of the last one as a single clock when a bus cycle has just
// let the timer fire on this line.
inline void PlainCounters(uint32_t clocks) {
  SFCClockCounter = static_cast<uint8_t>(SFCClockCounter + clocks);
  PlainDots(clocks);
}

// Plain runs one after another, each a whole bus cycle of the core: the
// first run is PlainRun's (`run` clocks, at most the rest of the current
// bus cycle); while it ends the bus cycle, the clocks stay plain, the core
// is not in WAI and the next bus cycle fits in one run (inside the line's
// target, at most kMaxClockRun clocks), that cycle is the next run, booked
// and chosen as the loop below would, queued when an event is due inside
// it (the turn-taking chip's event run from here, as the loop does).
// Anything else ends after a run, before that run's bookkeeping, `run`
// holding its length.
//
// The clock counter and the timer's dots move once for all runs taken in
// a row, before any other event and on the way out: no bus cycle of the
// core reads them, and the timer cannot fire while the clocks are plain
// (QuietDots over the sum gives what it gives run by run). The H counter,
// SchedTime and the run starts stand at every bus cycle as before. Only
// while no trace slot is installed (a trace routine may look at anything).
TPlainEnd PlainCycles(uint32_t& run) {
  // The H counter stays in h and is stored where it is read: for each bus
  // cycle, before any other event and on the way out. The start of the run
  // before the last (read only at a line's end) waits in done the same way.
  uint32_t clocks = 0;
  uint32_t h = SFCPPU.P2.HCounter;  // a line is far shorter than 65536
  runIdleCycle = 0;  // the choice of every run booked here; the loop's own otherwise
  uint32_t done = SFCCPUDoneRunStart;
  TPollWatch watch;
  for (;;) {
    clocks += run;
    h += run;
    const uint8_t left = static_cast<uint8_t>(SFCAccessCountdown - run);
    SFCAccessCountdown = left;
    if (left) break;
    SFCPPU.P2.HCounter = static_cast<uint16_t>(h - 1);
    SFC_CPU_Execute();
    if (!PlainClocks()) {
      if (SFCHDMAHook != SFC_CPU_Idle) SFCHDMAHook();
      if (SFCMulDivHook != SFC_CPU_Idle) SFCMulDivHook();
      break;
    }
    if (CPU_65816_Waiting(SFCCPU)) break;
    if (pollHint && CPU_65816_AtOpcodeFetch(SFCCPU)) [[unlikely]]
      WatchPolls(watch, h, clocks, done);
    // 1 to kMaxClockRun clocks, ending inside the target (so h stands
    // below it).
    const uint32_t next = SFCAccessCountdown;
    if (next - 1 >= kMaxClockRun || h + next > SFCRunTarget) break;
    const uint32_t due = SchedTime + next * kSFCClockTicks;
    done = SFCCPURunStart;
    SFCCPURunStart = SchedTime;
    run = next;
    const TSchedEvent* head = EventList;
    if (head && head->Due <= due) {
      SFCCPUDoneRunStart = done;
      SFCPPU.P2.HCounter = static_cast<uint16_t>(h);
      PlainCounters(clocks);
      clocks = 0;
      CPUEvent.Delay = next * kSFCClockTicks;
      Sched_InsertEvent(&CPUEvent);
      if (head != SFCTurnEvent) return kPlainQueued;
      Sched_RunNext();
      if (EventList != &CPUEvent || SFCHCounter >= SFCRunTarget) return kPlainQueued;
      EventList = CPUEvent.Next;
      SchedTime = CPUEvent.Due;
      run = CPUEvent.Delay / kSFCClockTicks;
      if (run > SFCAccessCountdown) return kPlainRunChosen;
      h = SFCPPU.P2.HCounter;
      done = SFCCPUDoneRunStart;
      watch.Loop.Armed = false;  // the chip's event may have changed what a pass reads
      continue;
    }
    SchedTime = due;
  }
  SFCCPUDoneRunStart = done;
  PlainCounters(clocks);
  SFCPPU.P2.HCounter = static_cast<uint16_t>(h);
  return kPlainRunTaken;
}

// The last clock of a run after its clock hook: the end of a bus cycle
// with the steps after it, the timer's dot and the picture unit's clock.
inline void LastClockAfterHook() {
  SFCClockCounter++;
  if (--SFCAccessCountdown == 0) {
    if (SFCStepProc == SFC_CPU_Execute) SFC_CPU_Execute();
    else SFCStepProc();
    if (SFCHDMAHook != SFC_CPU_Idle) SFCHDMAHook();
    if (SFCMulDivHook != SFC_CPU_Idle) SFCMulDivHook();
  }
  DotTick();
  SFC_PPU_Tick();
}

// Hook slots while a transfer holds the bus and nothing else steps: the DMA
// machine counting to its slots, the core stalled, no HDMA or
// multiply/divide step.
inline bool StallOnly() {
  return SFCClockHook == SFC_DMA_Clock && SFCStepProc == SFC_DMA_Stall && SFCHDMAHook == SFC_CPU_Idle &&
         SFCMulDivHook == SFC_CPU_Idle;
}

// QuietClocks while StallOnly holds and the run was chosen with the stall's
// idle cycles of 4 clocks.
inline void StallClocks(uint32_t n) {
  SFCClockCounter = static_cast<uint8_t>(SFCClockCounter + n);
  SFCDMACountdown = static_cast<uint8_t>(SFCDMACountdown - n);
  if (n < SFCAccessCountdown) SFCAccessCountdown = static_cast<uint8_t>(SFCAccessCountdown - n);
  else SFCAccessCountdown = static_cast<uint8_t>(4 - ((n - SFCAccessCountdown) & 3));
  Dots(n);
  SFC_PPU_Ticks(n);
}

// Whether the debugger watches a processor (a trace or a breakpoint stop in
// one of the trace slots): the slots are then taken one by one.
inline bool TraceSlotsSet() {
  return SFC_TraceHook != Dbg_NoTrace || SMP_TraceHook != Dbg_NoTrace || SA1_TraceHook != Dbg_NoTrace;
}

// Runs that each end at a slot of the DMA machine, taken one after another
// while StallOnly holds (the first one ends at a slot and was chosen with
// the stall's idle cycles): each run the same clocks, slot and bus cycle as
// the loop below, and the next run chosen as the loop would choose it (4
// clocks, to the next slot) when the line's target and every pending event
// lie beyond it. Anything else returns to the loop, with SchedTime at the
// end of the run just taken, whose length is returned; the loop then does
// that run's bookkeeping and makes its own choice. A transfer's bus
// accesses see the H counter, SchedTime and SFCCPURunStart as they stand
// at its slot, as before.
//
// Where the DMA machine can take a row of such runs' slots at once (its
// bytes read and write nothing that looks at a clock, SFC_DMA_ClockFreeSlots)
// the runs' counters move by arithmetic afterwards: the loop's checks
// between them are known beforehand to pass (the line's target and the
// next event lie beyond the row), the H/V timer cannot fire (SFCVMatch
// clear: every run moves the dot counter by 2 and clears the timer's
// condition), the stall's bus cycles keep their phase (the countdown at 4
// or below comes back to the same value after each run) and no trace slot
// is set.
uint32_t DMASlots(uint32_t run) {
  for (;;) {
    StallClocks(run - 1);
    SFCDMACountdown = 4;
    SFC_DMA_Slot();
    LastClockAfterHook();
    for (;;) {
      if (!StallOnly() || SFCSingleClocks) return run;
      const uint16_t h = SFCPPU.P2.HCounter, target = SFCRunTarget;
      if (h >= target || target - h < 4) return run;
      constexpr uint32_t kSlot = 4 * kSFCClockTicks;
      const uint32_t due = SchedTime + kSlot;
      if (EventList && EventList->Due <= due) return run;
      SFCCPUDoneRunStart = SFCCPURunStart;
      SFCCPURunStart = SchedTime;
      runIdleCycle = 4;
      SchedTime = due;
      run = 4;
      if (SFCVMatch || SFCAccessCountdown > 4 || TraceSlotsSet()) break;
      // The row's length: the checks after each of its runs but the last
      // pass (the H counter then at least 4 short of the target, the next
      // event after the following run's end).
      uint32_t most = (target - h - 4u) / 4 + 1;
      if (EventList) {
        const uint32_t byEvent = (EventList->Due - due - 1) / kSlot + 1;
        if (byEvent < most) most = byEvent;
      }
      const uint32_t k = SFC_DMA_ClockFreeSlots(most);
      if (!k) break;
      SFCClockCounter = static_cast<uint8_t>(SFCClockCounter + 4 * k);
      SFCDMACountdown = 4;
      SFCDotCounter = static_cast<uint16_t>(SFCDotCounter + 2 * k);
      timerCondition = 0;
      SFC_PPU_Ticks(4 * k);
      if (k >= 2) {
        SFCCPUDoneRunStart = k >= 3 ? due + (k - 3) * kSlot : SFCCPURunStart;
        SFCCPURunStart = due + (k - 2) * kSlot;
        SchedTime = due + (k - 1) * kSlot;
      }
    }
  }
}

}  // namespace

// One event goes on from run to run while the next run ends before every
// other pending event and inside the line routine's target: the runs are
// the ones the scheduler would have dispatched one by one, in the same
// order, with SchedTime at each run's end as it would have stood.
//
// The turn-taking chip's event (SFCTurnEvent) due inside the next run is
// run from here, as the line routine's loop would run it next (the H
// counter stands below the target): this run queued first, the chip's
// event run, and this run taken back when it is the next event. The hook
// slots and the timer's condition stay as they were: the chip changes
// none of them. Anything else goes back to the loop.
[[gnu::hot]] void SFC_CPU_Clock() {
  uint32_t run = CPUEvent.Delay / kSFCClockTicks;
  // Nothing changes it between two runs. (Single clocks return after one;
  // they look at the slots themselves, so the tests that compare runs with
  // single clocks also check the flag.)
  bool plain = SFCSingleClocks ? SFC_CPU_SlotsPlain() : PlainClocks();
  for (;;) {
    if (plain && run <= SFCAccessCountdown) [[likely]] {
      if (SFC_TraceHook == Dbg_NoTrace && !SFCSingleClocks) {
        const TPlainEnd end = PlainCycles(run);
        if (end == kPlainQueued) return;
        if (end == kPlainRunChosen) continue;
      } else {
        PlainRun(run);
      }
    } else if (run == SFCDMACountdown && runIdleCycle == 4 && StallOnly()) {
      run = DMASlots(run);
    } else {
      if (run > 1) QuietClocks(run - 1);
      if (SFCClockHook != SFC_CPU_Idle) SFCClockHook();
      LastClockAfterHook();
    }
    SFCCPUDoneRunStart = SFCCPURunStart;
    SFCCPURunStart = SchedTime;
    const uint16_t target = SFCRunTarget;
    const uint16_t h = SFCPPU.P2.HCounter;
    if (h >= target || SFCSingleClocks) {
      run = 1;
      break;
    }
    plain = PlainClocks();
    if (plain && !CPU_65816_Waiting(SFCCPU)) {
      // NextRun's choice for plain clocks outside WAI.
      runIdleCycle = 0;
      run = static_cast<uint32_t>(target - h);
      if (run > kMaxClockRun) run = kMaxClockRun;
      if (run > SFCAccessCountdown) run = SFCAccessCountdown;
    } else {
      run = NextRun();
    }
    const uint32_t due = SchedTime + run * kSFCClockTicks;
    const TSchedEvent* head = EventList;
    if (head && head->Due <= due) {
      if (head != SFCTurnEvent) break;
      CPUEvent.Delay = run * kSFCClockTicks;
      Sched_InsertEvent(&CPUEvent);
      Sched_RunNext();
      if (EventList != &CPUEvent || SFCHCounter >= SFCRunTarget) return;
      EventList = CPUEvent.Next;
      SchedTime = CPUEvent.Due;
      run = CPUEvent.Delay / kSFCClockTicks;  // a wake-up may have cut it short
      continue;
    }
    SchedTime = due;
  }
  CPUEvent.Delay = run * kSFCClockTicks;
  Sched_InsertEvent(&CPUEvent);
}

void SFC_CPU_WakeFromWait() {
  // Only a run through WAI's idle cycles can be longer than one clock and
  // last past the request.
  if (CPUEvent.Delay <= kSFCClockTicks || runIdleCycle != 3 || !Sched_IsPending(CPUEvent)) return;
  const uint32_t start = CPUEvent.Due - CPUEvent.Delay;
  const uint32_t clocks = (SchedTime - start) / kSFCClockTicks + 1;
  if (clocks * kSFCClockTicks >= CPUEvent.Delay) return;
  // The run ends at the first clock after now, as single clocks would see
  // the line.
  Sched_CancelEvent(CPUEvent);
  CPUEvent.Delay = clocks * kSFCClockTicks;
  const uint32_t now = SchedTime;
  SchedTime = start;
  Sched_InsertEvent(&CPUEvent);
  SchedTime = now;
  SFCCPURunStart = now;  // queued behind what is queued now
}

// ---- line events ----

uint16_t SFC_CPU_RefreshPoint() { return static_cast<uint16_t>(269 - ((SFCClockCounter + 1) & 3)); }

void SFC_CPU_Refresh() {
  SFCAccessCountdown = static_cast<uint8_t>(SFCAccessCountdown + 20);
  SFCDMACountdown = static_cast<uint8_t>(SFCDMACountdown + 20);
}

void SFC_CPU_HBlankStart() {
  SFC_SetHook(kSFCHDMAHook, SFC_HDMA_HBlank);
  HVBJOY |= 0x40;
}

void SFC_CPU_LineEnd() {
  dotPhase = 0x80;
  HVBJOY &= ~0x40;
  SFCDotCounter = 0;
  SFCVCounterCPU++;
}

void SFC_CPU_AutoJoypadStart() {
  if (!(NMITIMEN & 1)) return;
  HVBJOY |= 1;
  PortLatch = 1;
  Port1Strobe();
  Port2Strobe();
  Port1Strobe2();
  Port2Strobe2();
  PortLatch = 0;
  TPortRead* reads[4] = {&Port1Read, &Port2Read, &Port1Read2, &Port2Read2};
  for (int p = 0; p < 4; p++) {
    uint16_t v = 0;
    for (int i = 0; i < 16; i++) v = static_cast<uint16_t>((v << 1) | PortBit((*reads[p])(0)));
    SFCJoy[p] = v;
  }
}

void SFC_CPU_AutoJoypadEnd() { HVBJOY &= ~1; }

void SFC_CPU_UpdateVMatch() {
  uint8_t& vMatch = SFCCPUState.VMatch;
  if (NMITIMEN & 0x20) vMatch = (VTIME & 0x1FF) == (SFCVCounterCPU & 0x1FF);
  else vMatch = (NMITIMEN & 0x10) ? 1 : 0;
  SFC_CPU_UpdatePlain();
}

void SFC_CPU_SetVBlank(uint8_t flag) {
  if ((HVBJOY & 0x80) == flag) return;
  RDNMI = static_cast<uint8_t>((RDNMI & 0x7F) | flag);
  HVBJOY = static_cast<uint8_t>((HVBJOY & 0x7F) | flag);
  if (flag) {
    HDMAEnabledMask = 0;
  } else {
    SFCVCounterCPU = 0;
    HDMADoTransfer = 0;
    HDMAEnabledMask = 0xFF;
    if (HDMAEN) SFC_HDMA_InitChannels();
  }
  SFC_CPU_UpdateNMI();
}

void SFC_CPU_UpdateNMI() {
  uint8_t c = (RDNMI & NMITIMEN & 0x80) ? 1 : 0;
  if (c && !nmiCondition) SFCNMILine = 1;
  nmiCondition = c;
}

void SFC_CPU_UpdateTimerIRQLine() {
  SFCIRQLines = static_cast<uint8_t>((SFCIRQLines & 0x0F) | (TIMEUP & 0x80));
}

void SFC_CPU_UpdateMEMSEL() {
  Common_FillBytes(SFCBankHalfSpeed + 0x100, (MEMSEL & 1) ? 3 : 4, 0x100);
}

void SFC_MulDiv_Restore() {
  if (MulDivStepsLeft == 0) SFC_SetHook(kSFCMulDivHook, SFC_CPU_Idle);
  else SFC_SetHook(kSFCMulDivHook, MulDivKind ? DivideStep : MultiplyStep);
}

void SFC_CPU_UpdateRegisterImage(int full) {
  SFC_CPU_PackState();
  std::memcpy(SFCCPURegisterImage, SFCCPUStateData + 192, 14);
  SFCCPURegisterImage[14] = SFCCPURegisterImage[15] = 0;
  if (full) std::memcpy(SFCCPURegisterImage + 16, SFCCPUStateData + 206, 16);
}

// ---- debugger ----

void SFC_CPU_GetRegisters(T65816Registers& out) { CPU_65816_GetRegisters(SFCCPU, out); }
void SFC_CPU_SetRegisters(const T65816Registers& in) { CPU_65816_SetRegisters(SFCCPU, in); }
bool SFC_CPU_StepInstruction() { return CPU_65816_StepInstruction(SFCCPU); }
void SFC_CPU_SyncInstruction() {
  for (uint32_t i = 0; i < 0x100000 && SFCCPU.Step != 0; i++) CPU_65816_Step(SFCCPU);
}

namespace {
uint8_t SFC_CPU_PeekRegister(uint8_t low) {
  switch (low) {
    case 0x10: return RDNMI & 0x8F;
    case 0x11: return TIMEUP & 0x80;
    case 0x12: return HVBJOY & 0xC1;
    case 0x13: return WRIO & RDIO;
    case 0x14: return static_cast<uint8_t>(RDDIV);
    case 0x15: return static_cast<uint8_t>(RDDIV >> 8);
    case 0x16: return static_cast<uint8_t>(RDMPY);
    case 0x17: return static_cast<uint8_t>(RDMPY >> 8);
    default:
      if (low >= 0x18 && low < 0x20) {
        uint16_t j = SFCJoy[(low - 0x18) >> 1];
        return static_cast<uint8_t>((low & 1) ? j >> 8 : j);
      }
      return 0;
  }
}

void SFC_CPU_DebugRead(uint32_t address24) {
  uint8_t bank = static_cast<uint8_t>(address24 >> 16);
  uint16_t address = static_cast<uint16_t>(address24);
  bool system = !(bank & 0x40) && address < 0x8000;
  if (system && (address == 0x4210 || address == 0x4211)) {
    DataBus = static_cast<uint8_t>(SFC_CPU_PeekRegister(static_cast<uint8_t>(address)) |
                                   (DataBus & (address == 0x4210 ? 0x70 : 0x7F)));
    return;
  }
  if (system && address == 0x2180) {
    DataBus = SFC_WRAM_PeekPort();
    return;
  }
  SFC_DebugRead(address24);
}
}  // namespace

void SFC_CPU_Init() {
  CPU_65816_Init(SFCCPU, SFC_BusRead, SFC_BusWrite, &SFCNMILine, &SFCIRQLines, &SFC_TraceHook);
}
