// MMC3: eight bank registers with PRG and CHR inversion, and a scanline
// counter clocked by rises of the picture unit's address line A12. The
// boards differ in how a 1 KB CHR window is mapped (TQROM mixes ROM and RAM),
// in who owns the nametables (TVROM four-screen, TxSROM by CHR bank bit 7)
// and in the RAM at $6000-$7FFF; each board unit passes a TMMC3Board.
//
// The MMC6 runs on this chip's register record and routines too; only its
// power-on values, its save tag and its RAM differ.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/state.h"
#include "nes/nes_mapper.h"

struct TMMC3Regs {
  uint8_t R[8];        // R0-R1 2 KB CHR, R2-R5 1 KB CHR, R6-R7 8 KB PRG
  uint8_t Select;      // $8000: bits 2-0 target register, bit 6 PRG inversion, bit 7 CHR inversion
  uint8_t Mirror;      // $A000: bit 0 = 1 horizontal
  uint8_t RAMProtect;  // $A001: bit 7 RAM enable, bit 6 write protect (MMC6: RAM control)
  uint8_t Counter;     // scanline counter
  uint8_t IRQEnable;   // 0 or 1
  uint8_t Latch;       // counter reload value ($C000)
  uint16_t A12History; // one bit per dot, newest in bit 0; saved as "MC3X"
};
static_assert(offsetof(TMMC3Regs, Latch) == 13, "the save block is the first 14 bytes");

struct TMMC3Board {
  // Maps 1 KB CHR bank into PPU window 0-7; nullptr maps CHR ROM / RAM
  // through NES_MapCHR.
  void (*MapCHRWindow)(uint32_t bank, uint32_t window);
  bool OwnNametables;     // $A000 only stores Mirror; the board's hook stays
  bool BankWritesMirror;  // NESMirrorHook after every $8000-$9FFF write
};

extern TMMC3Regs MMC3Regs;
extern TStateBlock MMC3Block;  // "MMC3", 14 bytes

// Power-on register values of the MMC3.
void MMC3_PowerOn();
// Chip part of every MMC3 board's attach: power-on values, the chip's
// mirroring routine, the A12 watch, the "MMC3" block.
void MMC3_Attach();
// Board wiring shared with the MMC6: register handlers on $8000-$FFFF, the
// board's CHR rule and nametable ownership.
void MMC3_InstallBoard(const TMMC3Board& board);
// MMC3_Attach, MMC3_InstallBoard and apply-all as the block's after-load.
void MMC3_AttachBoard(const TMMC3Board& board);

void MMC3_ApplyAll();  // PRG, CHR, NESMirrorHook
// The after-load of the chip's block ("MMC3", or "MMC6"): the A12 history
// at its power-on value, which "MC3X" then brings when the file holds it,
// and everything applied.
void MMC3_AfterLoad();
// Registers "MC3X"; after the chip's block.
void MMC3_RegisterHistoryBlock();
void MMC3_ApplyPRG();
void MMC3_ApplyCHR();
void MMC3_Mirror();
void MMC3_A12Watch();

void MMC3_InstallRAM();
