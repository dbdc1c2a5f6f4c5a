// MMC1: the serial-port mapper chip shared by the SxROM boards. Writes to
// $8000-$FFFF feed a five-bit shift register one bit at a time; the fifth
// write delivers the value to the register chosen by address bits 14-13. A
// write in the cycle right after another write is ignored (the chip sees
// consecutive write cycles as one), which the cycle watch tracks.
//
// The boards differ only in how PRG, CHR and $6000-$7FFF are banked: each
// board unit passes its routines in a TMMC1Board.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/state.h"
#include "nes/nes_mapper.h"

struct TMMC1Regs {
  uint8_t History;  // one bit per CPU cycle, newest in bit 7 (1 = not a write); saved as "MC1X"
  uint8_t Control;  // $8000: bits 1-0 mirroring, bit 2 fixed slot, bit 3 16 KB mode, bit 4 CHR 4 KB mode
  uint8_t CHR0;     // $A000
  uint8_t CHR1;     // $C000
  uint8_t PRG;      // $E000: bits 3-0 bank, bit 4 RAM disable
  uint8_t Shift;    // serial shift register; $10 when empty (bit 4 is the end marker)
};
static_assert(offsetof(TMMC1Regs, Shift) == offsetof(TMMC1Regs, Control) + 4,
              "the save block is Control..Shift");

struct TMMC1Board {
  TNESHook ApplyPRG;
  TNESHook ApplyCHR;
  bool CHRWritesApplyPRG;  // CHR0 / CHR1 writes re-apply PRG too (SUROM, SXROM)
};

extern TMMC1Regs MMC1Regs;
// "MMC1", 5 bytes: Control, CHR0, CHR1, PRG, Shift; a file whose shift
// register holds no end marker where the chip can have one is refused.
extern TStateBlock MMC1Block;

// Chip part of every board's attach: power-on registers, mirroring hook,
// cycle watch and the "MMC1" block (without after-load action).
void MMC1_Attach();
// The whole attach of a board: MMC1_Attach, the four register handlers on
// $8000-$FFFF and the board's apply-all as the block's after-load action.
// The board installs its own $6000-$7FFF handlers afterwards.
void MMC1_AttachBoard(const TMMC1Board& board);
// PRG, CHR, then NESMirrorHook: the boards' Reset hook and after-load action.
void MMC1_ApplyAll();
void MMC1_CycleWatch();
void MMC1_Mirror();

// Generic banking. PRG: 16 KB banks (bank number AND $F) plus outer, a
// multiple of 16 that selects a 256 KB half. CHR: 4 KB banks ANDed with mask.
void MMC1_GenericPRG(uint32_t outer);
void MMC1_GenericCHR(uint8_t mask);
// $6000-$7FFF of the boards with 16 KB of RAM, one half battery-backed:
// CHR0 bit `select` (SOROM bit 3, SZROM bit 4) picks the battery half when
// set and the plain cartridge RAM when clear; PRG bit 4 switches both off.
void MMC1_SplitRAMRead(uint32_t address, uint8_t select);
void MMC1_SplitRAMWrite(uint32_t address, uint8_t select);
// True while PRG bit 4 switches the $6000-$7FFF RAM off.
inline bool MMC1_PRGRAMOff() { return (MMC1Regs.PRG & 0x10) != 0; }
