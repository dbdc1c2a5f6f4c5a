// SXROM: SUROM's PRG banking plus 32 KB of battery RAM seen in 8 KB banks
// chosen by CHR0 bits 3-2; PRG bit 4 switches the RAM off.
#pragma once

#include "frame/chip.h"

extern TChipRecord SXROMChip;  // "SXROM"
