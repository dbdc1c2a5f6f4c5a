// SMPBootROM: the sound unit's 64-byte boot program, our own, which both
// emulators map at $FFC0-$FFFF while the sound CPU's CONTROL bit 7 is set.
// A library of its own (sfc_smp_boot) so that Super Brovel's sound unit
// uses the same bytes without the rest of Morvane's machine.
#pragma once

#include <cstdint>

extern const uint8_t SMPBootROM[64];
