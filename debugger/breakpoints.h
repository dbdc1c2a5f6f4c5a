// Breakpoint list entry points used by the loader.
#pragma once

#include <cstdint>

extern int32_t BreakpointCount;

void Brk_Clear();
