// The Irem boards: the latch boards TAM-S1, IF-09 and IF-12, the G-101 and
// the H-3001 with its one-shot CPU-cycle IRQ counter.
#pragma once

#include <cstdint>

extern uint8_t IremLatch;  // "TAM1", "IF09", "IF12": the bank register

struct TG101Regs {
  uint8_t CHR[8];
  uint8_t PRG0;
  uint8_t PRG1;
  uint8_t Control;  // bit 0 mirroring, bit 1 PRG mode
};
static_assert(sizeof(TG101Regs) == 11);
extern TG101Regs G101Regs;  // "G101"

struct TH3001Regs {
  uint8_t CHR[8];
  uint8_t PRG[3];
  uint8_t Mirror;
  uint8_t Reload[2];   // little-endian
  uint8_t Control;     // bit 7 enable
  uint8_t Counter[2];  // little-endian
};
static_assert(sizeof(TH3001Regs) == 17);
extern TH3001Regs H3001Regs;  // "H301"

// The IF-09's 6 KB of CHR RAM ($0800-$1FFF) and 2 KB for the nametable
// quarters 2 and 3: the board's own memory, saved as "IF9R".
constexpr uint32_t kIF09RAMSize = 8192;
extern uint8_t IF09RAM[kIF09RAMSize];
