// The Jaleco boards: the SS88006 mapper chip and the latch boards JF-11,
// JF-13, JF-16, JF-17 and JF-19. Each record's registers are its save block.
#pragma once

#include <cstdint>

struct TSS88006Regs {
  uint8_t CHR[8];
  uint8_t Mirror;
  uint8_t PRG[3];
  uint8_t Reload[2];   // little-endian
  uint8_t Control;     // bit 0 enable, bit 1 12-bit, bit 2 8-bit, bit 3 4-bit
  uint8_t Counter[2];  // little-endian
};
static_assert(sizeof(TSS88006Regs) == 17);
extern TSS88006Regs SS88006Regs;  // "SS06"

// JF-11 "JF11" (1 byte), JF-13 "JF13" (2), JF-16 "JF16" (1), JF-17 "JF17"
// and JF-19 "JF19" (3: PRG, CHR, strobe history).
extern uint8_t JalecoJFRegs[3];
