// CNROM: 8 KB CHR banks (written bits 1-0); bus conflicts. Written bits 5-4 are
// kept in register bits 3-2 although they select nothing.
#pragma once

#include "frame/chip.h"

extern TChipRecord CNROMChip;  // "CNROM" (iNES mapper 3)
