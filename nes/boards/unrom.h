// UNROM: 16 KB PRG bank at $8000 (bits 2-0), $C000 fixed to bank 7; bus conflicts.
#pragma once

#include "frame/chip.h"

extern TChipRecord UNROMChip;  // "UNROM" (NINA images only)
