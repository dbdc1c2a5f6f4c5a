// MMC2 and MMC4: two CHR halves that switch between two banks each by
// themselves when the picture unit fetches tile rows $xFD8-$xFDF (bank FD)
// or $xFE8-$xFEF (bank FE) of their half. The chips differ only in PRG
// banking (MMC2: 8 KB at $8000 and the last three 8 KB banks fixed; MMC4:
// 16 KB at $8000 and bank 15 at $C000) and in the battery RAM of the MMC4's
// board. Both run on one register record, saved as "MMC2" or "MMC4".
#pragma once

#include <cstdint>

#include "frame/state.h"

struct TMMC2Regs {
  uint8_t FD0;     // $B000: CHR bank of $0000-$0FFF in state FD
  uint8_t FE0;     // $C000: same in state FE
  uint8_t FD1;     // $D000: CHR bank of $1000-$1FFF in state FD
  uint8_t FE1;     // $E000: same in state FE
  uint8_t PRG;     // $A000
  uint8_t Mirror;  // $F000: bit 0 1 horizontal, 0 vertical
  // Which register each half follows (0 FD, 1 FE), saved as "MC2X", and
  // the bank value last mapped into each half.
  uint8_t Latch0, Latch1;
  uint8_t Mapped0, Mapped1;
};

extern TMMC2Regs MMC2Regs;
extern TStateBlock MMC2Block;  // "MMC2", 6 bytes
extern TStateBlock MMC4Block;  // "MMC4", 6 bytes

// The picture unit's memory read while an MMC2 or MMC4 is attached: the
// read with the current mapping, then the latch switch of the fetched tile.
uint8_t MMC2_LatchWatch(uint32_t address);
void MMC2_ApplyAll();
// The MMC4 chip's attach (FKROM adds its battery RAM).
void MMC2_AttachMMC4();
