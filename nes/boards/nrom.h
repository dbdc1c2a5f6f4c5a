// NROM: the board without registers (NINA class 0). Its $6000-$7FFF is the
// battery RAM, open bus until the loader gives the image a size.
#pragma once

#include "frame/chip.h"

extern TChipRecord NROMChip;  // "NROM"
