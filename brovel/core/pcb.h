// PCB: what a cartridge is beyond its ROM. Chip detection decides the chip
// code from the internal header (and a few titles); the chip wiring table
// says, per chip code, how the cartridge view is wired for the chip and
// what it does to the battery RAM; the special titles add their own
// windows; the board table, keyed by the database's board number, rewires
// the view for a known board (after the chip, so the database wins).
//
// The chip wiring is one constant table, kChipRows, one row per chip code.
// A row's routines belong to the chip's unit: until that unit exists its
// Wire and Reset are nullptr and the chip's windows stay as the view had
// them, while the row's battery-RAM effects already apply. The loader
// calls, in this order: Early rows' Wire (S-DD1) before its battery
// windows; the other rows' Wire then Reset after them; AfterCopy (SA-1,
// Super FX) right after the view was copied into the live tables. The Reset command
// of the window calls Reset again without rewiring.
#pragma once

#include <cstdint>

#include "brovel/core/bus.h"
#include "frame/common.h"

namespace brovel {

enum : uint8_t {
  kChipNone = 0,
  kChipBsxPack = 1,  // Satellaview memory-pack image
  kChipCx4 = 2,
  kChipDsp = 3,
  kChipObc1 = 4,
  kChipSa1 = 5,
  kChipSdd1 = 6,
  kChipSuperFx = 7,
  kChipSpc7110 = 8,
  kChipSrtc = 9,     // never set by the loader
  kChipSt010 = 10,
  kChipSt011 = 11,
  kChipSt018 = 12,
  kChipCodeCount = 13,
};

// What a chip row does to SramSize.
enum : uint8_t {
  kSramKeep = 0,
  kSramFixed,          // SramSize := the row's SramBytes
  kSramByHeader,       // SramSize := 1024 << the header's battery-size byte (at most 256 KB)
};

struct TChipRow {
  const char* Text;   // appended to "HIROM" / "LOROM" in the description
  uint8_t SramRule;
  uint32_t SramBytes;
  int8_t Battery;     // CartBattery := 0/1, -1 unchanged
  bool Early;         // wired before the loader's battery windows (S-DD1)
  // The chip unit's routines: its windows in the cartridge view, its reset
  // (load and Reset command), and what it overrides in the live tables
  // after the copy (SA-1: the S-CPU's and the SA-1's views apart; both
  // SA-1 and Super FX: the debugger's peek of their register pages).
  void (*Wire)();
  void (*Reset)();
  void (*AfterCopy)();
  // The chip's port pair that the DSP boards (13-15) place in their banks.
  TBusReadHandler PortRead;
  TBusWriteHandler PortWrite;
};
extern const TChipRow kChipRows[kChipCodeCount];

// The units the special titles and the Satellaview steps wire in
// (brovel/core/bsx.h, extra_ram.h, sgb.h); a nullptr leaves the windows as
// they were.
struct TCartExtraUnits {
  // Satellaview base unit: its PSRAM (banks $70-$7F / $70-$77), the
  // memory-pack mapper (pages $50-$5F), its B-bus registers ($2184-$219F)
  // and its reset.
  TBusReadHandler BsxRamRead;
  TBusWriteHandler BsxRamWrite;
  TBusReadHandler BsxMapperRead;
  TBusWriteHandler BsxMapperWrite;
  TBusReadHandler BsxRegRead;
  TBusWriteHandler BsxRegWrite;
  void (*BsxReset)();
  // The extra 2 KB RAM of a few titles.
  TBusReadHandler ExtraRamRead;
  TBusWriteHandler ExtraRamWrite;
  // Gameboy_InstallHandlers of the Super Game Boy interface.
  void (*GameboyInstallHandlers)();
};
extern const TCartExtraUnits kCartExtraUnits;

// The ROM-type lists (length-prefixed, for Cart_ByteInList).
extern const uint8_t kBatteryList[9];

// ---- detection and wiring (the loader's steps 8 and 13) ----

// Chip code, DspVariant, the memory-pack test and CartBattery from
// CartHeader and CartTitle.
void Cart_DetectChip();
// The chip row's SramSize and CartBattery effects and its Wire, then its
// Reset. Early rows are left for Cart_WireEarlyChip.
void Cart_WireChip();
void Cart_WireEarlyChip();
// The Satellaview steps and the special titles and images.
void Cart_WireSpecialTitles();

// ---- boards ----

constexpr uint8_t kBoardCount = 130;  // numbers 0-129; 130-255 are left alone

// Rewires the cartridge view for the board; may set SramSize and
// CartBattery.
void PCB_InstallBoardMap(uint8_t board);
// The board's name; out is left as it is for a number without one.
void PCB_GetBoardName(uint8_t board, TShortStr& out);
// Adjusts the memory-map bytes of a 512-byte Game Doctor header for the
// board before the copier transfer sends it.
void PCB_GetCopierHeader(uint8_t board, uint8_t* header);

}  // namespace brovel
