// The discrete boards: NROM without a register, and the one-latch boards
// whose single register is written anywhere in $8000-$FFFF. The latch boards
// are rows of one table (how the written byte becomes the register, the PRG
// and CHR bank windows it selects, bus conflicts, single-screen mirroring);
// the register byte, its "CART" save block and the write handler live here,
// since only one board is attached at a time.
#pragma once

#include <cstdint>

#include "frame/state.h"
#include "nes/nes_mapper.h"

// PRG windows of a latch board.
enum : uint8_t {
  kLatchPRGFixed = 0,  // no PRG banking
  kLatchPRG16 = 1,     // 16 KB bank at $8000, the last bank PRGLast fixed at $C000
  kLatchPRG32 = 2,     // 32 KB bank at $8000
};

// CHR windows of a latch board.
enum : uint8_t {
  kLatchCHRFixed = 0,  // no CHR banking
  kLatchCHR8 = 1,      // 8 KB CHR bank at $0000
  kLatchCHRCPROM = 2,  // CPROM's 16 KB of CHR RAM: first 4 KB fixed, 4 KB bank at $1000
};

struct TLatchBoard {
  bool BusConflict;  // the written byte is ANDed with the ROM byte
  // Register = (byte AND LowMask) OR ((byte SHR 2) AND HighMask).
  uint8_t LowMask;
  uint8_t HighMask;
  uint8_t PRGKind;
  uint8_t PRGShift;  // bank = (register SHR PRGShift) AND PRGMask
  uint8_t PRGMask;
  uint8_t PRGLast;   // the fixed 16 KB bank of kLatchPRG16
  uint8_t CHRKind;
  uint8_t CHRMask;   // bank = register AND CHRMask
  bool SingleScreen; // register bit 4 picks nametable page A (0) or B (1)
};

// Rows of the board table (LatchBoards[]).
enum : uint8_t {
  kLatchUNROM,
  kLatchUOROM,
  kLatchUN1ROM,
  kLatchCNROM,
  kLatchCPROM,
  kLatchBNROM,
  kLatchGNROM,
  kLatchAOROM,
  kLatchAMROM,
  kLatchANROM,
  kLatchAN1ROM,
  kLatchBoardCount
};

extern const TLatchBoard LatchBoards[kLatchBoardCount];

constexpr uint32_t kCPROMRAMSize = 16384;
extern uint8_t CPROMRAM[kCPROMRAMSize];  // CPROM's CHR RAM, saved as "CPRM"

extern uint8_t LatchRegister;
extern TStateBlock LatchBlock;  // "CART", 1 byte

// The written byte (DataBus) ANDed with the ROM byte at the same address, read
// through the page's read handler. DataBus keeps the written byte.
uint8_t Latch_ConflictValue(uint32_t address);
