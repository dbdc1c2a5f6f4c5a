// UN1ROM: 16 KB PRG bank at $8000 (written bits 4-2), $C000 fixed to bank 7;
// bus conflicts.
#pragma once

#include "frame/chip.h"

extern TChipRecord UN1ROMChip;  // "UN1ROM" (iNES mapper 94)
