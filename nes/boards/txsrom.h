// TLSROM / TKSROM: MMC3 boards whose nametable pages follow bit 7 of the CHR
// bank registers (each 1 KB of $2000-$3FFF takes the register of the CHR
// window with the same address bits 12-10). TKSROM (iNES mapper 118) adds
// the $6000-$7FFF battery RAM.
#pragma once

#include "frame/chip.h"

extern TChipRecord TLSROMChip;  // "TLSROM"
extern TChipRecord TKSROMChip;  // "TKSROM" (iNES mapper 118)

void TxSROM_Mirror();
