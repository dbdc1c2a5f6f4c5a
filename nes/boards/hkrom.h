// HKROM: the MMC6 board (NINA images only).
#pragma once

#include "frame/chip.h"

extern TChipRecord MMC6Chip;  // "Nintendo MMC6"
