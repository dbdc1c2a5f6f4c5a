// BNROM: 32 KB PRG banks (bits 2-0); bus conflicts.
#pragma once

#include "frame/chip.h"

extern TChipRecord BNROMChip;  // "BNROM" (iNES mapper 34)
