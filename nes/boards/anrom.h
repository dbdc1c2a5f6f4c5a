// ANROM: 32 KB PRG banks (bits 1-0) and single-screen nametables (bit 4).
#pragma once

#include "frame/chip.h"

extern TChipRecord ANROMChip;  // "ANROM" (NINA images only)
