// MMC5: four PRG banking modes with ROM or RAM per slot, four CHR modes with
// separate sprite and background bank sets chosen per fetch, 1 KB of
// extended RAM (nametable, or per-tile attributes and CHR banks), a fill-mode
// nametable, nametable mapping per quarter, an 8 x 8 multiplier and a
// scanline IRQ found by watching the picture unit's fetches. Sound registers
// ($5000-$50FF) are ignored; the split registers are stored only.
#pragma once

#include <cstdint>

#include "frame/state.h"

struct TMMC5Regs {
  uint8_t FillTable[1024];  // 960 tile bytes, 64 attribute bytes
  uint8_t ExRAM[1024];
  uint16_t CHRBank[12];     // value OR (CHRUpper shl 8)
  uint16_t A13History;      // 4 bits used
  uint8_t FetchKind;        // 0 after a tile fetch, 1 after an attribute fetch
  uint8_t LastExRAM;
  uint8_t InFrame;
  uint8_t Armed;
  uint8_t PRGRAMBank;       // $5113
  uint8_t PRGBank[4];       // $5114-$5117
  uint8_t CHRUpper;         // $5130
  uint8_t PRGMode;          // $5100
  uint8_t CHRMode;          // $5101
  uint8_t RAMProtect1, RAMProtect2;
  uint8_t ExRAMMode;        // $5104
  uint8_t NTMapping;        // $5105
  uint8_t FillTile, FillColour;
  uint8_t SplitMode, SplitScroll, SplitBank;
  uint8_t LineCounter, IRQCompare, IRQEnable;
  uint8_t Multiplicand, Multiplier;
  uint8_t Pad;
  uint16_t MulProduct;
};
extern TMMC5Regs MMC5Regs;
// "MMC5" (2104 bytes): the whole register record with the extended RAM, the
// fill table and the IRQ state, in the record's order, 16-bit fields
// little-endian, one zero byte before MulProduct. A state file without it
// finds the chip as after power-on; one whose modes, fetch watch or flags
// the chip cannot take is refused.
constexpr uint32_t kMMC5BlockSize = 2104;
extern TStateBlock MMC5Block;
void MMC5_PackState(TStatePack& p);

// The picture unit's memory read while the MMC5 is attached.
uint8_t MMC5_FetchWatch(uint32_t address);
