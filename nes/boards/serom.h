// SEROM / SHROM: MMC1 boards with 32 KB of PRG ROM seen whole; no RAM.
#pragma once

#include "frame/chip.h"

extern TChipRecord SEROMChip;  // "SEROM"
extern TChipRecord SHROMChip;  // "SHROM", the same board
