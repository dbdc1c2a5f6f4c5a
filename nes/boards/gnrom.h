// GNROM: 32 KB PRG banks (written bits 5-4) and 8 KB CHR banks (bits 1-0).
#pragma once

#include "frame/chip.h"

extern TChipRecord GNROMChip;  // "GNROM" (iNES mapper 66)
