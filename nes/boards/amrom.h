// AMROM: 32 KB PRG banks (bits 1-0) and single-screen nametables (bit 4); bus conflicts.
#pragma once

#include "frame/chip.h"

extern TChipRecord AMROMChip;  // "AMROM" (NINA images only)
