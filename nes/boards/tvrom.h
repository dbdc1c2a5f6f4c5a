// TVROM / TR1ROM: MMC3 with four-screen nametables: the console's 2 KB plus
// 2 KB on the board (saved as "4SCR"); $A000 only stores the mirroring byte.
#pragma once

#include "frame/chip.h"

extern TChipRecord TR1ROMChip;  // "TR1ROM"
extern TChipRecord TVROMChip;   // "TVROM"
