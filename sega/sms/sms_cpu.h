// Master System Z80 side: the pause button line.
#pragma once

#include "frame/trace.h"

#include <cstdint>

// Bit 0: pause button pressed. A change from 0 to 1 requests the Z80's NMI.
void SMS_CPU_SetPauseLine(uint8_t line);
extern uint8_t SMSPauseLine;
extern bool SMSNMIRequest;
// The Z80's trace slot (frame/trace.h); no core calls it yet.
extern TTraceHook SMS_TraceHook;
