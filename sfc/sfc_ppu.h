// The Super Famicom picture unit's counter latch, the part of the unit the
// light gun needs. The rest of the unit (registers, drawing) joins here.
#pragma once

#include <cstdint>

extern uint8_t STAT78;   // bit 6: counters latched
extern uint16_t OPHCT;   // latched horizontal position, 9 bits
extern uint16_t OPVCT;   // latched line, 9 bits
// Bit 7 of the last value written to the programmable I/O port ($4201): the
// latch line that lets an external device latch the counters.
extern uint8_t SFCWRIOLatch;

// Latches the counters at (h, v) for the light gun, when the I/O port's latch
// line allows it.
void SFC_PPU_LatchCounters(uint16_t h, uint16_t v);
