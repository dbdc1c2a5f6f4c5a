#include "frame/trace.h"

void Dbg_NoTrace() {}

TTraceHook SFC_TraceHook = Dbg_NoTrace;
TTraceHook SMP_TraceHook = Dbg_NoTrace;
TTraceHook SA1_TraceHook = Dbg_NoTrace;
TTraceHook NES_TraceHook = Dbg_NoTrace;
TTraceHook DMG_TraceHook = Dbg_NoTrace;
TTraceHook SMS_TraceHook = Dbg_NoTrace;
TTraceHook SMD_TraceHook = Dbg_NoTrace;
TTraceHook PCE_TraceHook = Dbg_NoTrace;
TTraceHook VCS_TraceHook = Dbg_NoTrace;
TTraceHook APL_TraceHook = Dbg_NoTrace;
TTraceHook IBM_TraceHook = Dbg_NoTrace;
TTraceHook C64_TraceHook = Dbg_NoTrace;
