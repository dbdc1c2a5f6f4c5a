// APL_MAP: the Apple II's memory map and the soft switches of page $C0.
//
// Memory: main RAM is WorkRAM[$00000-$0FFFF], auxiliary RAM
// WorkRAM[$10000-$1FFFF]; a RAM access takes (address xor offset) and
// $1FFFF. The language card's second 4 KB bank of $D000-$DFFF ("bank 1")
// lies at RAM $C000-$CFFF (offset $1000). The 16 KB firmware ROM is
// PageWindow[$C000-$FFFF], read by the full address.
//
// Six offsets, derived from the switch bytes by APL_BuildBankMap and not
// saved, choose the RAM each page reaches:
//
//   zero-page write  writes of $0000-$01FF and language-card $E000-$FFFF
//   zero-page read   reads of $0000-$01FF, $E000-$FFFF and $D000-$DFFF
//   main write/read  $0200-$BFFF ($10000 while RAMWRT / RAMRD is on)
//   bank write/read  $1000 more for $D000-$DFFF while bank 1 is selected
//
// The map is rebuilt after every switch that selects memory (RAMRD,
// RAMWRT, INTCXROM, ALTZP, SLOTC3ROM, the language card) and after a state
// load, so the pages always show what the switch bytes say.
//
// Page $C0 dispatches by its low byte through a 256-entry read and a
// 256-entry write table. A read with nothing to give (open bus, a toggle,
// a switch) leaves DataBus as the read path held it.
//
// State block "MMU1", 34 bytes, one byte per switch ($80 on, 0 off; the
// map tests bit 7), in the order of the APL_SW_ constants.
#pragma once

#include <cstdint>

enum : uint8_t {
  APL_SW_KEYBOARD = 0,   // keyboard data, read at $C000
  APL_SW_LC_READ = 1,    // language card: read RAM
  APL_SW_LC_WRITE = 2,   // language card: write enable
  APL_SW_LC_BANK1 = 3,   // language card: bank 1 at $D000
  APL_SW_RAMRD = 4,
  APL_SW_RAMWRT = 5,
  APL_SW_INTCXROM = 6,
  APL_SW_ALTZP = 7,
  APL_SW_SLOTC3ROM = 8,
  APL_SW_80STORE = 9,
  APL_SW_VBLANK = 10,
  APL_SW_TEXT = 11,
  APL_SW_MIXED = 12,
  APL_SW_PAGE2 = 13,
  APL_SW_HIRES = 14,
  APL_SW_ALTCHARSET = 15,
  APL_SW_80COL = 16,
  APL_SW_ANYKEY = 18,    // returned by $C010
  APL_SW_STROBE = 19,    // cleared by $C010
  APL_SW_CASSETTE_OUT = 20,
  APL_SW_SPEAKER = 21,
  APL_SW_AN0 = 22,       // annunciators 0-3: 22-25
  APL_SW_CASSETTE_IN = 26,
  APL_SW_BUTTON0 = 27,   // push buttons 0-2: 27-29
  APL_SW_PADDLE0 = 30,   // paddles 0-3: 30-33
  APL_SW_COUNT = 34,
};

struct TAPLMapState {
  uint8_t Switch[APL_SW_COUNT];  // the "MMU1" bytes
  uint32_t ZeroPageWrite, ZeroPageRead;
  uint32_t MainWrite, MainRead;
  uint32_t BankWrite, BankRead;
};

extern TAPLMapState APLMap;

// The image loader's step for ".dsk" images: the switch bytes cleared, the
// bank map built, the page-$C0 dispatchers installed, "MMU1" registered.
void APL_MapMemory();
// Recomputes the six offsets and the handler entries of pages $00-$BF and
// $C1-$FF from the switch bytes.
void APL_BuildBankMap();

// The page-$C0 dispatchers.
void APL_SoftSwitchRead(uint32_t address);
void APL_SoftSwitchWrite(uint32_t address);
// The machine's debug read: what a read would give, without its side
// effects (page $C0 switches nothing, clears no strobe).
void APL_DebugRead(uint32_t address);
