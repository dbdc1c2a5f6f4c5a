// Trace hook slots. Each processor core calls its own slot (a variable of
// the machine that runs it, named in the machine's row) at every opcode
// fetch. A slot holds Dbg_NoTrace unless the debugger installs a trace
// writer or a breakpoint stop (debugger/trace.h); the cores compare the slot
// with Dbg_NoTrace before the call, so an empty slot costs one predictable
// branch.
#pragma once

using TTraceHook = void (*)();

void Dbg_NoTrace();
