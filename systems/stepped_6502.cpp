#include "systems/stepped_6502.h"

#include "frame/sched.h"
#include "frame/state.h"

void Stepped6502_PowerOn(T6502State& core, TTraceHook& slot, TBusHandler debugRead,
                         const char* eventName, void (*busCycle)()) {
  slot = Dbg_NoTrace;
  DebugReadHook = debugRead;
  CPU_6502_Init(core, nullptr, nullptr, &slot, true);
  CPU_6502_PowerOn(core);
  Sched_SetupEvent(CPUEvent, eventName, 1, busCycle);
  Sched_AddEvent(CPUEvent);
}

void Stepped6502_SyncInstruction() {
  for (int i = 0; i < 4096 && BusCycle != BUS_CYCLE_OPCODE && EventList; i++) Sched_RunNext();
}

void Stepped6502_StepInstruction() {
  Stepped6502_SyncInstruction();
  // Events of other chips may come first: run until the processor has left
  // the fetch, then on to the next one.
  for (int i = 0; i < 4096 && BusCycle == BUS_CYCLE_OPCODE && EventList; i++) Sched_RunNext();
  Stepped6502_SyncInstruction();
}

void Stepped6502_SaveRegisters(const T6502State& core, uint8_t* out) {
  Stepped6502_SyncInstruction();
  T6502Registers r;
  CPU_6502_GetRegisters(core, r);
  TStatePack p(out, kStepped6502RegisterBytes, false);
  CPU_6502_PackRegisters(p, r);
}

void Stepped6502_LoadRegisters(T6502State& core, uint8_t* in) {
  T6502Registers r{};
  TStatePack p(in, kStepped6502RegisterBytes, true);
  CPU_6502_PackRegisters(p, r);
  CPU_6502_SetRegisters(core, r);
  CPU_6502_ResumeFetch(core);
  // The cycle the saved machine stood in (its opcode fetch) is not in the
  // file: the bus is idle until the resumed fetch.
  BusCycle = BUS_CYCLE_IDLE;
}
