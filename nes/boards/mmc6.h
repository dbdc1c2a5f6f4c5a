// MMC6: the MMC3 design with 1 KB of battery RAM inside the chip at
// $7000-$7FFF, enabled by Select bit 5 and guarded per 512-byte half by the
// RAM control byte ($A001). It runs on the MMC3 register record (RAMProtect
// holds the RAM control byte) and is saved under its own tag "MMC6".
#pragma once

#include "frame/state.h"
#include "nes/boards/mmc3.h"

extern TStateBlock MMC6Block;  // "MMC6", 14 bytes

