// UOROM: 16 KB PRG bank at $8000 (bits 3-0), $C000 fixed to bank 15; bus
// conflicts.
#pragma once

#include "frame/chip.h"

extern TChipRecord UOROMChip;  // "UOROM" (iNES mapper 2)
