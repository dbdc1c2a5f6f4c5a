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

bool TraceFirstCPU = false;
bool TraceSecondCPU = false;

void Dbg_InstallTraceHooks() {
  TTraceHook* slots[] = {&SFC_TraceHook, &SMP_TraceHook, &SA1_TraceHook, &NES_TraceHook,
                         &DMG_TraceHook, &SMS_TraceHook, &SMD_TraceHook, &PCE_TraceHook,
                         &VCS_TraceHook, &APL_TraceHook, &IBM_TraceHook, &C64_TraceHook};
  for (TTraceHook* s : slots) *s = Dbg_NoTrace;
}
