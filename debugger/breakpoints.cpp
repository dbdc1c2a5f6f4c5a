#include "debugger/breakpoints.h"

int32_t BreakpointCount = 0;

void Brk_Clear() { BreakpointCount = 0; }
