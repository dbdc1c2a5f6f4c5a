// Per-processor trace hook slots. A core calls its slot at every opcode
// fetch; the slot holds Dbg_NoTrace unless the debugger installs a trace
// writer or a breakpoint stop hook (debugger/trace.h), so the hot path pays
// nothing more than the core's call through the slot.
#pragma once

using TTraceHook = void (*)();

void Dbg_NoTrace();
extern TTraceHook SFC_TraceHook;
extern TTraceHook SMP_TraceHook;
extern TTraceHook SA1_TraceHook;
extern TTraceHook NES_TraceHook;
extern TTraceHook DMG_TraceHook;
extern TTraceHook SMS_TraceHook;
extern TTraceHook SMD_TraceHook;
extern TTraceHook PCE_TraceHook;
extern TTraceHook VCS_TraceHook;
extern TTraceHook APL_TraceHook;
extern TTraceHook IBM_TraceHook;
extern TTraceHook C64_TraceHook;
