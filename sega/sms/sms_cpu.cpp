#include "sega/sms/sms_cpu.h"

#include "frame/bus.h"
#include "frame/common.h"
#include "frame/sched.h"
#include "frame/trace.h"
#include "sega/sms/sms_cart.h"
#include "sega/sms/sms_psg.h"

TZ80State SMSCPU;
constinit TTraceHook SMS_TraceHook = Dbg_NoTrace;
uint8_t SMSInterruptLine = 0;
uint8_t SMSPauseLine = 0;
bool SMSCPUBatched = false;
uint8_t SMSCPUStateData[kZ80BlockSize];
TStateBlock SMSCPUStateBlock;

constinit TChipRecord SMSCPUChip = Chip_Record("SMS-CPU", SMS_CPU_PowerOn, nullptr, SMS_CPU_Reset);

// ---- memory and ports ----

void SMS_MemRead(uint32_t address) {
  address &= 0xFFFF;
  AddressBus = address;
  ReadHandlers[address >> 8](address);
}

void SMS_MemWrite(uint32_t address, uint8_t value) {
  address &= 0xFFFF;
  AddressBus = address;
  DataBus = value;
  WriteHandlers[address >> 8](address);
}

void SMS_PortRead(uint32_t port) {
  port &= 0xFFFF;
  AddressBus = port;
  ReadHandlers[256 + (port & 0xC1)](port);
}

void SMS_PortWrite(uint32_t port, uint8_t value) {
  port &= 0xFFFF;
  AddressBus = port;
  DataBus = value;
  WriteHandlers[256 + (port & 0xC1)](port);
}

namespace {

// The core's bus routines: the access kind goes to BusCycle first.
// A filled ROM page is read here without the handler call, with what
// SMS_PageRead leaves on the bus.
uint8_t CoreRead(uint16_t address) {
  BusCycle = SMSCPU.Kind;
  AddressBus = address;
  const TBusHandler read = ReadHandlers[address >> 8];
  if (read == SMS_PageRead) {
    AccessClass = 1;
    return DataBus = PageWindow[address];
  }
  read(address);
  return DataBus;
}
void CoreWrite(uint16_t address, uint8_t value) {
  BusCycle = SMSCPU.Kind;
  SMS_MemWrite(address, value);
}
uint8_t CoreIn(uint16_t port) {
  BusCycle = SMSCPU.Kind;
  SMS_PortRead(port);
  return DataBus;
}
void CoreOut(uint16_t port, uint8_t value) {
  BusCycle = SMSCPU.Kind;
  SMS_PortWrite(port, value);
}

constexpr uint32_t kCPUDelay = 15;  // scheduler ticks per T-state

}  // namespace

// ---- module ----

namespace {

// The loop watch of the batched runs (cpu/cpu_z80.h): kept from one run to
// the next within a frame, where only the processor changes its memory.
TZ80LoopWatch loopWatch;

// The T-states at time, time + 15 ... that come before the next event of
// another unit (all of them when there is none).
inline uint32_t TStatesBefore(uint32_t time) {
  if (!EventList) return ~0u;
  const int32_t gap = static_cast<int32_t>(EventList->Due - time);
  return gap > 0 ? (static_cast<uint32_t>(gap) - 1) / kCPUDelay + 1 : 0;
}

// One T-state on its own at SchedTime, its sound clock owed.
inline void SingleTState() {
  SMS_PSG_Owe(1);
  CPU_Z80_Step(SMSCPU);
}

}  // namespace

// One T-state, or while a frame runs batched, the T-states up to the next
// event of another unit, as one event each would run them: a port access
// inside the run comes at its own T-state's time (SchedTime moves to it), so
// it sees the time it would have seen with one event each, and the sound
// chip's clocks are owed until then. The other T-states run as whole
// instructions (CPU_Z80_Run) while the trace slot is empty; with a routine
// in it they run one at a time, and a breakpoint's stop (the budget set to
// 0) ends the run after its T-state. The run ends with the budget and
// before a T-state that another event precedes; a port access may bring
// the video chip's event closer, so the count is taken again after each.
[[gnu::hot]] void SMS_CPU_Event() {
  if (!SMSCPUBatched) {
    SMS_PSG_Clock();
    CPU_Z80_Step(SMSCPU);
    Sched_InsertEvent(&CPUEvent);
    return;
  }
  uint32_t time = SchedTime;
  if (SMS_TraceHook != Dbg_NoTrace) {
    loopWatch.Forget();
    SingleTState();
    while (CycleBudget > 0 && TStatesBefore(time + kCPUDelay) > 0) {
      time += kCPUDelay;
      SchedTime = time;
      SingleTState();
    }
  } else {
    const uint32_t budget = CycleBudget > 1 ? static_cast<uint32_t>(CycleBudget - 1) : 0;
    const uint32_t more = TStatesBefore(time + kCPUDelay);
    uint32_t left = 1 + (more < budget ? more : budget);
    for (;;) {
      const uint32_t n = CPU_Z80_Run(SMSCPU, loopWatch, left);
      SMS_PSG_Owe(n);
      time += kCPUDelay * n;
      left -= n;
      if (!left) break;
      SchedTime = time;
      SingleTState();
      loopWatch.Clock++;
      time += kCPUDelay;
      const uint32_t fit = TStatesBefore(time);
      left = left - 1 < fit ? left - 1 : fit;
      if (!left) break;
    }
    SchedTime = time - kCPUDelay;
  }
  Sched_InsertEvent(&CPUEvent);
}

void SMS_CPU_PowerOn() {
  SMS_TraceHook = Dbg_NoTrace;
  Common_ZeroBytes(SMSCPUStateData, sizeof(SMSCPUStateData));
  DebugReadHook = SMS_MemRead;
  CPU_Z80_Init(SMSCPU, TZ80Links{CoreRead, CoreWrite, CoreIn, CoreOut, &SMSInterruptLine, &SMS_TraceHook});
  SMSInterruptLine = 0;
  SMSPauseLine = 0;
  SMSCPUBatched = false;
  Sched_SetupEvent(CPUEvent, "SMS-CPU", kCPUDelay, SMS_CPU_Event);
  Sched_AddEvent(CPUEvent);
  State_InitBlock(SMSCPUStateBlock, "CPU1", SMSCPUStateData, kZ80BlockSize, SMS_CPU_AfterLoad, SMS_CPU_BeforeSave);
  SMSCPUStateBlock.Check = SMS_CPU_CheckState;
  State_RegisterBlock(SMSCPUStateBlock);
}

void SMS_CPU_Reset() { CPU_Z80_Reset(SMSCPU); }

void SMS_CPU_BeforeSave() { CPU_Z80_SaveBlock(SMSCPU, SMSCPUStateData); }

// A step index that names no routine (another machine's "CPU1" uses the same
// tag) refuses the file.
const char* SMS_CPU_CheckState(const uint8_t* data, uint32_t) {
  return CPU_Z80_StepValid(Common_GetLE32(data)) ? nullptr : "step index out of range";
}

void SMS_CPU_AfterLoad() {
  loopWatch.Forget();
  CPU_Z80_LoadBlock(SMSCPU, SMSCPUStateData);
}

void SMS_CPU_SetBatched(bool batched) {
  SMSCPUBatched = batched;
  loopWatch.Forget();
  SMS_PSG_CatchUp();
}

void SMS_CPU_SetPauseLine(uint8_t line) {
  line &= 1;
  if (line && !SMSPauseLine) SMSCPU.NMIRequest = 1;
  SMSPauseLine = line;
}

void SMS_CPU_GetRegisters(TZ80Registers& out) { CPU_Z80_GetRegisters(SMSCPU, out); }
void SMS_CPU_SetRegisters(const TZ80Registers& in) { CPU_Z80_SetRegisters(SMSCPU, in); }

void SMS_CPU_StepInstruction() {
  int budget = 4096;
  if (SMSCPU.Step == 1)
    while (budget-- > 0 && SMSCPU.Step != 2 && EventList) Sched_RunNext();
  budget = 4096;
  while (budget-- > 0 && SMSCPU.Step != 1 && EventList) Sched_RunNext();
}
