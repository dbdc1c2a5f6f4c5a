// SUROM: MMC1 with 512 KB of PRG ROM; CHR0 bit 4 selects the 256 KB half in
// every PRG mode. 1-bit CHR banks, battery RAM switched off by PRG bit 4.
#pragma once

#include "frame/chip.h"

extern TChipRecord SUROMChip;  // "SUROM"
