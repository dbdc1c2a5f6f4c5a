// The Namcot boards: the Namcot 163 (CHR and nametable slots that can show
// CHR ROM or the console's nametables, a 15-bit CPU-cycle counter, 128 bytes
// of internal RAM behind an address port), the Namcot 108 boards and the
// Namcot 175 / 340.
#pragma once

#include <cstdint>

struct TN163Regs {
  uint8_t CHR[8];
  uint8_t NT[4];
  uint8_t PRG[3];  // PRG 1 bits 6-7: nametable RAM not selectable in slots 0-3 / 4-7
  uint8_t Port;    // bits 6-0 RAM address, bit 7 auto-increment
  uint8_t Counter[2];  // little-endian; bit 15 counting
  uint8_t RAM[128];
};
static_assert(sizeof(TN163Regs) == 146);
extern TN163Regs N163Regs;  // "N163"

struct TN108Regs {
  uint8_t R[8];
  uint8_t Select;
};
static_assert(sizeof(TN108Regs) == 9);
extern TN108Regs N108Regs;  // "N108"

struct TN175Regs {
  uint8_t CHR[8];
  uint8_t PRG[3];
  uint8_t RAMEnable;  // bit 0
};
static_assert(sizeof(TN175Regs) == 12);
extern TN175Regs N175Regs;  // "N175"
