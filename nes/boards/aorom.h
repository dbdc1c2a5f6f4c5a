// AOROM: 32 KB PRG banks (bits 2-0) and single-screen nametables (bit 4).
#pragma once

#include "frame/chip.h"

extern TChipRecord AOROMChip;  // "AOROM" (iNES mapper 7)
