// Master System Z80 side: the pause button line.
#pragma once

#include <cstdint>

// Bit 0: pause button pressed. A change from 0 to 1 requests the Z80's NMI.
void SMS_CPU_SetPauseLine(uint8_t line);
extern uint8_t SMSPauseLine;
extern bool SMSNMIRequest;
