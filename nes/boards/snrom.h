// SNROM: MMC1 with 8 KB of CHR RAM (4 KB banks of one bit) and battery RAM
// that CHR0 bit 4 switches off.
#pragma once

#include "frame/chip.h"

extern TChipRecord SNROMChip;  // "SNROM"
