// SKEPROM: the generic MMC1 board. Generic PRG and CHR banking, 8 KB of
// battery RAM at $6000-$7FFF. Three records named "Nintendo MMC1": the plain
// board (iNES mapper 1), a variant whose RAM is switched off by PRG bit 4,
// and a copy of the plain record for the NINA loader.
#pragma once

#include "frame/chip.h"

extern TChipRecord MMC1Chip;            // "Nintendo MMC1" (iNES mapper 1)
extern TChipRecord MMC1RAMEnableChip;   // "Nintendo MMC1" with RAM enable
extern TChipRecord MMC1NINAChip;        // "Nintendo MMC1", a copy of MMC1Chip
