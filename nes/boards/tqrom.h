// TQROM: MMC3 with CHR ROM and 8 KB of CHR RAM side by side; bank bit 6
// selects the RAM (the loader's CHR-RAM block "CRAM"). No $6000-$7FFF RAM.
#pragma once

#include "frame/chip.h"

extern TChipRecord TQROMChip;  // "TQROM"
