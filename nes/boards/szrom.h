// SZROM: MMC1 with 4-bit CHR banks and two 8 KB RAMs at $6000-$7FFF chosen
// by CHR0 bit 4: the battery RAM (1) or the cartridge RAM window (0); PRG
// bit 4 switches both off.
#pragma once

#include "frame/chip.h"

extern TChipRecord SZROMChip;  // "SZROM"
