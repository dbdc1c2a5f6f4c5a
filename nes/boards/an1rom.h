// AN1ROM: 32 KB PRG banks (bit 0) and single-screen nametables (bit 4).
#pragma once

#include "frame/chip.h"

extern TChipRecord AN1ROMChip;  // "AN1ROM" (NINA images only)
