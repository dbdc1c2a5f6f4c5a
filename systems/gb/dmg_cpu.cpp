#include "systems/gb/dmg_cpu.h"

#include <algorithm>
#include <cstring>

#include "frame/trace.h"
#include "frame/bus.h"
#include "frame/common.h"
#include "frame/log.h"
#include "frame/ports.h"
#include "systems/gb/dmg.h"
#include "systems/gb/dmg_apu.h"
#include "systems/gb/dmg_cart.h"
#include "systems/gb/dmg_ppu.h"

namespace {
// The post-boot state (registers, boot page off, I/O registers of every
// unit); the reset hook of "DMG-BOOT" runs it when no boot image was found.
void DMG_ApplyPostBootState();
// The event block: saves and restores the pending Game Boy events.
void DMG_Events_BeforeSave();
void DMG_Events_AfterLoad();
}  // namespace

TSM83State DMGCPU;
constinit TTraceHook DMG_TraceHook = Dbg_NoTrace;
uint8_t DMG_InterruptPending = 0;
bool DMGBootFound = false;
bool DMGOneEventAStep = false;
TDMGIO DMGIO;
uint8_t DMGCPUStateData[kDMGCPUStateSize];
namespace {
const char* CheckState(const uint8_t* data, uint32_t size);
}  // namespace
constinit TStateBlock DMGCPUStateBlock = State_Checked(
    State_Block("CPU1", DMGCPUStateData, kDMGCPUStateSize, DMG_CPU_AfterLoad, DMG_CPU_BeforeSave), CheckState);
uint8_t DMGPadKeys = 0;
TSchedEvent DMGSerialEvent;

constinit TChipRecord DMGCPUChip = Chip_Record("DMG-CPU", DMG_CPU_PowerOn, nullptr, DMG_CPU_Reset);

namespace {

TSchedEvent cpuEvent;

// Where "CPU1" keeps the registers, high RAM and the values its check
// reads: a reset takes the registers back from the block (the snapshot of
// the last save or load).
enum : uint32_t {
  kRegisters = 4,
  kHighRAM = 20,
  kTIMA = 153,
  kBootOff = 159,
  kTimerLevel = 160,
};

// The step counter a micro-step slot, TIMA at most its pending overflow,
// the flags 0 or 1.
const char* CheckState(const uint8_t* data, uint32_t) {
  if (!CPU_SM83_StepValid(static_cast<int32_t>(Common_GetLE32(data)))) return "step index out of range";
  if (Common_GetLE16(data + kTIMA) > 0x100) return "TIMA out of range";
  if (data[kBootOff] > 1 || data[kTimerLevel] > 1) return "flag neither 0 nor 1";
  return nullptr;
}

// High RAM at power-on: a fixed pseudo-random pattern whose first and last
// sixteen bytes are fixed.
constexpr uint8_t kHighRAMHead[16] = {0x28, 0x7C, 0x0F, 0xFE, 0x9A, 0x6F, 0x35, 0x99,
                                      0x44, 0x5E, 0x48, 0xD7, 0xC9, 0xDD, 0x10, 0xBE};
constexpr uint8_t kHighRAMTail[16] = {0x06, 0xFF, 0x34, 0xFB, 0x12, 0x6F, 0x80, 0xBE,
                                      0x10, 0xAF, 0x39, 0x01, 0x2E, 0x00, 0x03, 0x00};
constexpr auto kHighRAMPattern = [] {
  struct P {
    uint8_t v[128];
  } p{};
  uint32_t x = 0x2F6B1D35;
  for (int i = 0; i < 128; i++) {
    x = x * 1103515245u + 12345u;
    p.v[i] = static_cast<uint8_t>(x >> 16);
  }
  for (int i = 0; i < 16; i++) {
    p.v[i] = kHighRAMHead[i];
    p.v[112 + i] = kHighRAMTail[i];
  }
  return p;
}();

// Bit 7 rotated left by 2 x (TAC and 3): 4,096, 262,144, 65,536, 16,384 Hz.
constexpr uint8_t kTimerMasks[4] = {0x80, 0x02, 0x08, 0x20};
void UpdateTimerMask() { DMGIO.TimerMask = kTimerMasks[DMGIO.TAC & 3]; }
inline void UpdateTimerIdle() {
  DMGIO.TimerIdle = !(DMGIO.TAC & 4) && DMGIO.TimerLevel && DMGIO.TIMA <= 0xFF;
}

// Edge test of the timer input (enable and selected counter bit): TIMA counts
// its falling edges.
inline void TimerEdge() {
  const uint8_t level = ((DMGIO.TAC & 4) && (DMGIO.Counter & DMGIO.TimerMask)) ? 0 : 1;
  if (!DMGIO.TimerLevel && level) DMGIO.TIMA++;
  DMGIO.TimerLevel = level;
}

// ---- I/O handlers ----

void ReadP1(uint32_t) { DataBus = DMG_ReadPad() | 0xC0; }
void WriteP1(uint32_t) { DMGIO.P1 = DataBus; }
void ReadSB(uint32_t) { DataBus = DMGIO.SB; }
void WriteSB(uint32_t) { DMGIO.SB = DataBus; }
void ReadSC(uint32_t) { DataBus = DMGIO.SC | 0x7E; }
void WriteSC(uint32_t) {
  Sched_CancelEvent(DMGSerialEvent);
  DMGIO.SC = DataBus;
  if ((DMGIO.SC & 0x81) == 0x81) Sched_AddEvent(DMGSerialEvent);
}
void ReadDIV(uint32_t) { DataBus = static_cast<uint8_t>(DMGIO.Counter >> 6); }
void WriteDIV(uint32_t) { DMGIO.Counter = 0; }
void ReadTIMA(uint32_t) { DataBus = static_cast<uint8_t>(DMGIO.TIMA); }
void WriteTIMA(uint32_t) {
  DMGIO.TIMA = DataBus;
  UpdateTimerIdle();
}
void ReadTMA(uint32_t) { DataBus = DMGIO.TMA; }
void WriteTMA(uint32_t) { DMGIO.TMA = DataBus; }
void ReadTAC(uint32_t) { DataBus = DMGIO.TAC | 0xF8; }
void WriteTAC(uint32_t) {
  DMGIO.TAC = DataBus;
  UpdateTimerMask();
  TimerEdge();
  UpdateTimerIdle();
}
void ReadIF(uint32_t) { DataBus = DMGIO.IF | 0xE0; }
void WriteIF(uint32_t) {
  DMGIO.IF = DataBus;
  DMG_UpdatePending();
}
void ReadIE(uint32_t) { DataBus = DMGIO.IE; }
void WriteIE(uint32_t) {
  DMGIO.IE = DataBus;
  DMG_UpdatePending();
}
void WriteBootOff(uint32_t) {
  DMGIO.BootOff = 1;
  ReadHandlers[0] = DMG_ROMPageFill;
  DMGReadPages[0] = nullptr;
}
void ReadHighRAM(uint32_t address) { DataBus = DMGIO.HighRAM[address & 0x7F]; }
void WriteHighRAM(uint32_t address) { DMGIO.HighRAM[address & 0x7F] = DataBus; }

void InstallIO() {
  auto set = [](uint32_t address, TBusHandler read, TBusHandler write) {
    if (read) DMGHighReadHandlers[address & 0x1FF] = read;
    if (write) DMGHighWriteHandlers[address & 0x1FF] = write;
  };
  set(0xFF00, ReadP1, WriteP1);
  set(0xFF01, ReadSB, WriteSB);
  set(0xFF02, ReadSC, WriteSC);
  set(0xFF04, ReadDIV, WriteDIV);
  set(0xFF05, ReadTIMA, WriteTIMA);
  set(0xFF06, ReadTMA, WriteTMA);
  set(0xFF07, ReadTAC, WriteTAC);
  set(0xFF0F, ReadIF, WriteIF);
  set(0xFF50, nullptr, WriteBootOff);
  for (uint32_t a = 0xFF80; a <= 0xFFFE; a++) set(a, ReadHighRAM, WriteHighRAM);
  set(0xFFFF, ReadIE, WriteIE);
}

// The steps that reset and state load share after the registers are in.
void Reattach() {
  ReadHandlers[0] = DMGIO.BootOff ? DMG_ROMPageFill : DMG_BootPageRead;
  DMGReadPages[0] = nullptr;
  DMG_RequestInterrupt(0);
  UpdateTimerMask();
  UpdateTimerIdle();
  DMG_SetDMABus(TDMGDMABus{0, 0});
}

void LoadSnapshot() {
  TSM83Registers r;
  CPU_SM83_LoadRegisters(r, DMGCPUStateData + kRegisters);
  DMG_CPU_SetRegisters(r);
}

}  // namespace

// ---- processor event ----

[[gnu::hot]] void DMG_TimerTick() {
  if (DMGIO.TIMA > 0xFF) {
    DMGIO.TIMA = DMGIO.TMA;
    DMG_RequestInterrupt(0x04);
  }
  TimerEdge();
  DMGIO.Counter++;
  UpdateTimerIdle();
}

namespace {
// The timer's cycle in the processor's loop: while it is idle only the
// counter moves.
[[gnu::always_inline]] inline void TimerCycle() {
  if (DMGIO.TimerIdle) DMGIO.Counter++;
  else DMG_TimerTick();
}
}  // namespace

namespace {
// While the processor waits in HALT with nothing pending, its cycles up to
// the next event of another unit are only the timer's and the sound clock's:
// they run here in a row, each at its own time, until an interrupt becomes
// pending (then the cycle's HALT step runs as usual), the frame's budget is
// used up, or another unit's event is due (it runs first at equal times).
void SkipHalted() {
  if (!EventList) return;
  const uint32_t next = EventList->Due;
  while (CycleBudget > 0 && static_cast<int32_t>(next - (SchedTime + kDMGTicksPerCycle)) > 0) {
    // With the timer stopped and settled, a run of cycles changes only the
    // counters: take it in one step, up to the next frame sequencer step.
    if (DMGIO.TimerIdle) {
      int32_t k = static_cast<int32_t>((next - SchedTime - 1) / kDMGTicksPerCycle);
      if (k > CycleBudget) k = CycleBudget;
      const int32_t toStep = DMG_APU_ClocksToSequencer();
      if (k > toStep) k = toStep;
      if (k > 0) {
        SchedTime += kDMGTicksPerCycle * static_cast<uint32_t>(k);
        DMGIO.Counter = static_cast<uint16_t>(DMGIO.Counter + k);
        DMG_APU_Advance(k);
        continue;
      }
    }
    SchedTime += kDMGTicksPerCycle;
    TimerCycle();
    DMG_APU_Clock();
    if (DMG_InterruptPending) {
      CPU_SM83_Step(DMGCPU);
      return;
    }
  }
}
}  // namespace

namespace {
// k quiet cycles at once: the timer's counter (and, while the timer runs,
// its input level at the last of them), the sound clock, the sequencer's
// count and the budget.
void TakeQuietCycles(int32_t k) {
  DMGIO.Counter = static_cast<uint16_t>(DMGIO.Counter + k);
  if (DMGIO.TAC & 4)
    DMGIO.TimerLevel = (static_cast<uint16_t>(DMGIO.Counter - 1) & DMGIO.TimerMask) ? 0 : 1;
  DMG_APU_Advance(k);
}

// The quiet cycles from the current one on: the timer has no edge and no
// reload due, the sequencer does not step, the budget lasts and no other
// event is due before the last of them. 0 while a trace slot is set (it
// may end the frame at any fetch) or the processor is halted.
int32_t QuietCycles() {
  if (DMG_TraceHook != Dbg_NoTrace || DMGCPU.Step == SM83_STEP_HALTED) return 0;
  int32_t n = CycleBudget;
  if (EventList) {
    const int32_t ticks = static_cast<int32_t>(EventList->Due - SchedTime);
    if (ticks <= static_cast<int32_t>(kDMGTicksPerCycle)) return 0;
    n = std::min<int32_t>(n, (ticks + kDMGTicksPerCycle - 1) / kDMGTicksPerCycle);
  }
  n = std::min(n, DMG_APU_ClocksToSequencer());
  if (!DMGIO.TimerIdle) {
    // A running timer: TIMA counts when the selected counter bit falls,
    // at counter values that are multiples of twice the bit.
    if (!(DMGIO.TAC & 4) || DMGIO.TIMA > 0xFF) return 0;
    const uint32_t c = DMGIO.Counter;
    if (!DMGIO.TimerLevel && !(c & DMGIO.TimerMask)) return 0;
    const uint32_t span = 2u * DMGIO.TimerMask;
    n = std::min(n, static_cast<int32_t>(span - (c & (span - 1))));
  }
  return n;
}

// Counts the run's cycles up to and including the one at time current.
void CountRunTo(uint32_t current) {
  const uint32_t end = current + kDMGTicksPerCycle;
  const int32_t k = static_cast<int32_t>((end - DMGIO.Run.Base) / kDMGTicksPerCycle);
  DMGIO.Run.Base = end;
  SchedTime = current;
  if (k > 0) TakeQuietCycles(k);
}

// Runs up to n quiet cycles (n >= 1), each the micro-step alone, and counts
// them afterwards; stops early after a cycle that halts the processor or
// that synchronised the run (DMG_CPU_SyncRun). The processor's cycles left
// (DMGCPU.Left) tell which cycle is the current one.
void RunQuiet(int32_t n) {
  DMGIO.Run.Base = SchedTime;
  DMGIO.Run.End = SchedTime + kDMGTicksPerCycle * static_cast<uint32_t>(n);
  DMGCPU.Left = n;
  DMGIO.Run.Active = 1;
  CPU_SM83_Run(DMGCPU);
  DMGIO.Run.Active = 0;
  const int32_t left = DMGCPU.Left ? DMGCPU.Left : 1;
  CountRunTo(DMGIO.Run.End - kDMGTicksPerCycle * static_cast<uint32_t>(left));
}
}  // namespace

namespace {
// The time of the run's current cycle.
uint32_t RunCycleNow() { return DMGIO.Run.End - kDMGTicksPerCycle * static_cast<uint32_t>(DMGCPU.Left); }
}  // namespace

// Brings the run up to the current cycle, which becomes its last.
void DMG_CPU_FlushRun() {
  const uint32_t current = RunCycleNow();
  CountRunTo(current);
  DMGIO.Run.End = current + kDMGTicksPerCycle;
  DMGCPU.Left = 1;
}

// Brings the run up to the current cycle; the run goes on.
void DMG_CPU_CountRun() { CountRunTo(RunCycleNow()); }

// One event runs the processor's cycles in a row: each cycle is the timer,
// the sound clock and one micro-step, as one event per cycle would run them.
// The next cycle follows inside the same event while the frame's budget
// lasts and no other event is due at or before its time (an event due at
// the same tick runs first, as it would have been queued before the
// processor's). With the budget used up (between frames, the debugger's
// single step) the event runs exactly one cycle. Stretches of quiet cycles
// (QuietCycles) run as the micro-steps alone and are counted after them.
[[gnu::hot]] void DMG_CPU_Event() {
  if (DMGOneEventAStep) {
    TimerCycle();
    DMG_APU_Clock();
    CPU_SM83_Step(DMGCPU);
    Sched_InsertEvent(&cpuEvent);
    return;
  }
  for (;;) {
    const int32_t quiet = QuietCycles();
    if (quiet >= 2) {
      RunQuiet(quiet);
    } else {
      TimerCycle();
      DMG_APU_Clock();
      CPU_SM83_Step(DMGCPU);
    }
    if (DMGCPU.Step == SM83_STEP_HALTED && !DMG_InterruptPending) SkipHalted();
    if (CycleBudget <= 0) break;
    const uint32_t next = SchedTime + kDMGTicksPerCycle;
    if (EventList && static_cast<int32_t>(EventList->Due - next) <= 0) break;
    SchedTime = next;
  }
  Sched_InsertEvent(&cpuEvent);
}

// ---- interrupts ----

void DMG_UpdatePending() { DMG_InterruptPending = (DMGIO.IF & DMGIO.IE & 0x1F) != 0; }

void DMG_RequestInterrupt(uint8_t mask) {
  DMGIO.IF |= mask;
  DMG_UpdatePending();
}

uint8_t DMG_AcknowledgeInterrupt() {
  const uint8_t requests = DMGIO.IF & DMGIO.IE & 0x1F;
  if (!requests) return 8;
  uint8_t n = 0;
  while (!((requests >> n) & 1)) n++;
  DMGIO.IF = static_cast<uint8_t>(DMGIO.IF & ~(1 << n));
  DMG_UpdatePending();
  return n;
}

// ---- serial port and joypad ----

void DMG_SerialDone() {
  DMGIO.SB = 0xFF;  // no partner is ever connected
  DMGIO.SC &= 0x01;
  DMG_RequestInterrupt(0x08);
}

uint8_t DMG_ReadPad() {
  const uint8_t select = DMGIO.P1 & 0x30;
  uint8_t keys = 0;
  if (!(select & 0x10)) keys |= DMGPadKeys & 0x0F;
  if (!(select & 0x20)) keys |= DMGPadKeys >> 4;
  return static_cast<uint8_t>((~keys & 0x0F) | select);
}

// The pad on controller port 1 reports A, B, Select, Start, Up, Down, Left,
// Right, one bit per read after a strobe (the wiring of the NES pad).
void DMG_PollJoypad() {
  const uint8_t report = Port_ReadPadReport(Port1Strobe, Port1Read);
  // A B Select Start -> bits 4-7; Up Down Left Right -> bits 2, 3, 1, 0.
  DMGPadKeys = static_cast<uint8_t>((report & 0x0F) << 4 | ((report >> 4) & 1) << 2 |
                                    ((report >> 5) & 1) << 3 | ((report >> 6) & 1) << 1 |
                                    ((report >> 7) & 1));
  if ((DMG_ReadPad() & 0x0F) != 0x0F) DMG_RequestInterrupt(0x10);
}

// ---- debugger ----

void DMG_CPU_StepInstruction() {
  int budget = 4096;
  DataBus = 0xFF;
  while (budget > 0 && DataBus == 0xFF && EventList) {
    Sched_RunNext();
    budget--;
  }
  while (budget > 0 && DMGCPU.Step > 1 && EventList) {
    Sched_RunNext();
    budget--;
  }
}

void DMG_CPU_GetRegisters(TSM83Registers& out) { CPU_SM83_GetRegisters(DMGCPU, out); }
void DMG_CPU_SetRegisters(const TSM83Registers& in) { CPU_SM83_SetRegisters(DMGCPU, in); }

// ---- module ----

void DMG_CPU_PowerOn() {
  DMG_TraceHook = Dbg_NoTrace;
  std::memset(DMGCPUStateData, 0, sizeof(DMGCPUStateData));
  DMGIO = TDMGIO{};
  DMGPadKeys = 0;  // no key down before the first poll
  std::memcpy(DMGIO.HighRAM, kHighRAMPattern.v, sizeof(DMGIO.HighRAM));
  std::memcpy(DMGCPUStateData + kHighRAM, kHighRAMPattern.v, sizeof(DMGIO.HighRAM));
  DebugReadHook = DMG_DebugRead;
  CPU_SM83_Init(DMGCPU, DMG_BusRead, DMG_BusWrite, &DMG_InterruptPending,
                DMG_AcknowledgeInterrupt, &DMG_TraceHook);
  DMG_SetDMABus(TDMGDMABus{0, 0});
  DataBus = 0;
  const std::string bootName = Common_DataFile("dmg/boot.rom");
  DMGBootFound = Common_LoadFile(bootName, sizeof(DMGBootImage), DMGBootImage);
  Log_FileNotFound(DMGBootFound, bootName);
  Sched_SetupEvent(cpuEvent, "DMG-CPU", kDMGTicksPerCycle, DMG_CPU_Event);
  Sched_AddEvent(cpuEvent);
  Sched_SetupEvent(DMGSerialEvent, "", kDMGSerialTicks, DMG_SerialDone);
  InstallIO();
  State_RegisterBlock(DMGCPUStateBlock);
}

void DMG_CPU_Reset() {
  Sched_CancelEvent(DMGSerialEvent);
  DMGIO.BootOff = 0;
  LoadSnapshot();
  Reattach();
  CPU_SM83_ResetCore(DMGCPU);
}

void DMG_CPU_PackState(TStatePack& p) {
  uint32_t step = static_cast<uint32_t>(DMGCPU.Step);
  uint8_t registers[16];
  if (!p.Unpacking()) {
    TSM83Registers r;
    DMG_CPU_GetRegisters(r);
    CPU_SM83_StoreRegisters(r, registers);
  }
  p.Field(step);
  p.Bytes(registers, sizeof(registers));
  p.Bytes(DMGIO.HighRAM, sizeof(DMGIO.HighRAM));
  for (uint8_t* r : {&DMGIO.P1, &DMGIO.SB, &DMGIO.SC}) p.Field(*r);
  p.Field(DMGIO.Counter);
  p.Field(DMGIO.TIMA);
  for (uint8_t* r : {&DMGIO.TMA, &DMGIO.TAC, &DMGIO.IF, &DMGIO.IE, &DMGIO.BootOff, &DMGIO.TimerLevel})
    p.Field(*r);
  if (!p.Unpacking()) return;
  TSM83Registers r;
  CPU_SM83_LoadRegisters(r, registers);
  DMG_CPU_SetRegisters(r);
  DMGCPU.Step = static_cast<int32_t>(step);
}

void DMG_CPU_BeforeSave() {
  State_RunPack(DMGCPUStateData, kDMGCPUStateSize, false, DMG_CPU_PackState);
}

// The processor's event comes a cycle after the load, a transfer in
// progress completes a full transfer time after it (the event block, when
// the file has one, puts back the exact times).
void DMG_CPU_AfterLoad() {
  State_RunPack(DMGCPUStateData, kDMGCPUStateSize, true, DMG_CPU_PackState);
  Reattach();
  Sched_CancelEvent(cpuEvent);
  Sched_AddEvent(cpuEvent);
  Sched_CancelEvent(DMGSerialEvent);
  if ((DMGIO.SC & 0x81) == 0x81) Sched_AddEvent(DMGSerialEvent);
}

// ---- post-boot state ----

namespace {
void DMG_ApplyPostBootState() {
  TSM83Registers r{};
  r.AF = 0x01B0;
  r.BC = 0x0013;
  r.DE = 0x00D8;
  r.HL = 0x014D;
  r.SP = 0xFFFE;
  r.PC = 0x0100;
  r.IntDisable = 1;
  DMG_CPU_SetRegisters(r);
  DMGCPU.Step = SM83_STEP_FETCH;
  DMGIO.BootOff = 1;
  DMGIO.P1 = 0x00;  // reads $CF
  DMGIO.SB = 0x00;
  DMGIO.SC = 0x00;  // reads $7E
  DMGIO.Counter = 0x2AF3;  // DIV $AB
  DMGIO.TIMA = 0;
  DMGIO.TMA = 0;
  DMGIO.TAC = 0;     // reads $F8
  DMGIO.IF = 0x01;   // reads $E1
  DMGIO.IE = 0x00;
  DMGIO.TimerLevel = 1;
  Reattach();
  DMG_PPU_PostBoot();
  DMG_APU_PostBoot();
  Log_ColourLine(14, "No boot ROM: the machine starts in the post-boot state at $0100.");
}
}  // namespace

// ---- "DMG-BOOT" and the event block ----

namespace {

constexpr uint32_t kEventBlockSize = 64;
constexpr uint8_t kEventBlockVersion = 1;
uint8_t eventData[kEventBlockSize];

// The machine's events in a fixed order.
TSchedEvent* const kEvents[] = {&cpuEvent,         &DMGSerialEvent,  &DMGDotEvent,
                                &DMGLineStartEvent, &DMGLinePhaseEvent, &DMGMode3Event,
                                &DMGLine153Event,  &DMGBlankFrameEvent, &DMGDMAEvent};
constexpr int kEventCount = sizeof(kEvents) / sizeof(kEvents[0]);
constexpr uint32_t kWorkOffset = 2 + 5 * kEventCount;
static_assert(kWorkOffset + 8 <= kEventBlockSize, "the event block holds every event");
const char* CheckEvents(const uint8_t* data, uint32_t size);
constinit TStateBlock eventBlock = State_Checked(
    State_ExtraBlock("DMGE", eventData, kEventBlockSize, DMG_Events_AfterLoad, DMG_Events_BeforeSave), CheckEvents);

void BootAttach() {
  State_RegisterBlock(eventBlock);
}

void BootReset() {
  if (!DMGBootFound) DMG_ApplyPostBootState();
}

}  // namespace

constinit TChipRecord DMGBootChip = Chip_Record("DMG-BOOT", BootAttach, nullptr, BootReset);

namespace {
void DMG_Events_BeforeSave() {
  std::memset(eventData, 0, sizeof(eventData));
  eventData[0] = kEventBlockVersion;
  eventData[1] = kEventCount;
  int rank = 1;
  for (TSchedEvent* e = EventList; e; e = e->Next) {
    for (int i = 0; i < kEventCount; i++) {
      if (kEvents[i] != e) continue;
      eventData[2 + 5 * i] = static_cast<uint8_t>(rank++);
      Common_PutLE32(eventData + 3 + 5 * i, e->Due - SchedTime);
    }
  }
  DMG_PPU_StoreWork(eventData + kWorkOffset);
}

// The saved events' ranks (1 = first in the queue, 0 = not pending) must
// be distinct and the processor's event pending; the processor's event is
// due within a cycle, a serial transfer within its time, and the picture
// unit's events as the unit queues them (DMG_PPU_EventFault).
const char* CheckEvents(const uint8_t* data, uint32_t) {
  if (data[0] != kEventBlockVersion || data[1] != kEventCount) return "unknown version";
  if (const char* fault = DMG_PPU_WorkFault(data + kWorkOffset)) return fault;
  if (data[2] == 0) return "processor event not pending";
  TDMGEventTime times[kEventCount];
  for (int i = 0; i < kEventCount; i++) {
    const uint8_t rank = data[2 + 5 * i];
    if (rank > kEventCount) return "event order out of range";
    for (int k = 0; k < i; k++)
      if (rank != 0 && data[2 + 5 * k] == rank) return "event order out of range";
    times[i] = {rank != 0, Common_GetLE32(data + 3 + 5 * i)};
  }
  if (times[0].Ticks > kDMGTicksPerCycle || (times[1].Pending && times[1].Ticks > kDMGSerialTicks))
    return "event time out of range";
  return DMG_PPU_EventFault({times[2], times[3], times[4], times[5], times[6], times[7], times[8]},
                            data + kWorkOffset);
}

void DMG_Events_AfterLoad() {
  DMG_PPU_LoadWork(eventData + kWorkOffset);
  int order[kEventCount];
  int pending = 0;
  for (int i = 0; i < kEventCount; i++)
    if (eventData[2 + 5 * i] != 0) order[pending++] = i;
  for (int k = 1; k < pending; k++) {  // by rank: the saved queue order
    const int v = order[k];
    int j = k;
    for (; j > 0 && eventData[2 + 5 * order[j - 1]] > eventData[2 + 5 * v]; j--) order[j] = order[j - 1];
    order[j] = v;
  }
  for (TSchedEvent* e : kEvents) Sched_CancelEvent(*e);
  for (int k = 0; k < pending; k++) Sched_RequeueIn(*kEvents[order[k]], Common_GetLE32(eventData + 3 + 5 * order[k]));
}
}  // namespace
