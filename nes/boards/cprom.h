// CPROM: 16 KB of CHR RAM; $0000-$0FFF always shows its first 4 KB,
// $1000-$1FFF the 4 KB bank of register bits 1-0; bus conflicts. The CHR RAM
// is the board's own memory with its own save block "CPRM".
#pragma once

#include <cstdint>

#include "frame/chip.h"

constexpr uint32_t kCPROMRAMSize = 16384;

extern TChipRecord CPROMChip;  // "CPROM" (iNES mapper 13)
extern uint8_t CPROMRAM[kCPROMRAMSize];
