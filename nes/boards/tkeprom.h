// TKEPROM: the generic MMC3 board with 8 KB of battery RAM at $6000-$7FFF
// (iNES mappers 4 and, with a "74161" outer bank, 47).
#pragma once

#include "frame/chip.h"

extern TChipRecord MMC3Chip;  // "Nintendo MMC3"
