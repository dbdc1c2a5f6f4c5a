#include "systems/stepped_6502.h"

#include "frame/sched.h"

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

void Stepped6502_SaveRegisters(const T6502State& core, uint8_t* out) {
  Stepped6502_SyncInstruction();
  T6502Registers r;
  CPU_6502_GetRegisters(core, r);
  out[0] = r.A;
  out[1] = r.X;
  out[2] = r.Y;
  out[3] = r.S;
  out[4] = static_cast<uint8_t>(r.PC);
  out[5] = static_cast<uint8_t>(r.PC >> 8);
  out[6] = r.P;
}

void Stepped6502_LoadRegisters(T6502State& core, const uint8_t* in) {
  T6502Registers r;
  r.A = in[0];
  r.X = in[1];
  r.Y = in[2];
  r.S = in[3];
  r.PC = static_cast<uint16_t>(in[4] | (in[5] << 8));
  r.P = in[6];
  CPU_6502_SetRegisters(core, r);
  CPU_6502_ResumeFetch(core);
  // The cycle the saved machine stood in (its opcode fetch) is not in the
  // file: the bus is idle until the resumed fetch.
  BusCycle = BUS_CYCLE_IDLE;
}
