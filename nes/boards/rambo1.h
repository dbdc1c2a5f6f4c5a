// Tengen Rambo-1: an MMC3-like command/data pair with three 8 KB PRG banks,
// 2 KB or 1 KB CHR banks with inversion, mirroring, and an 8-bit IRQ counter
// clocked by A12 rises or by the CPU clock divided by four. Writes that
// touch the IRQ take effect a cycle or two late through a one-slot deferred
// action run by the cycle hook.
#pragma once

#include <cstdint>

struct TRambo1Regs {
  uint8_t CHR[8];   // commands 0, 8, 1, 9, 2, 3, 4, 5
  uint8_t PRG[3];   // commands 6, 7, 15
  uint8_t Select;   // bits 3-0 command, bit 5 1 KB CHR, bit 6 PRG mode, bit 7 CHR inversion
  uint8_t Mirror;
  uint8_t OddA001;  // stored only
  uint8_t Counter;
  uint8_t Enabled;
  uint8_t Latch;
  uint8_t Mode;     // bit 0 CPU-cycle mode
};
static_assert(sizeof(TRambo1Regs) == 18);
extern TRambo1Regs Rambo1Regs;  // "RMB1"

// The counter's working values, saved as "RMBX".
struct TRambo1Internal {
  void (*Deferred)();
  uint8_t Holding;
  uint8_t Prescaler;
  uint16_t A12History;
  uint8_t AssertValue;
  bool ClockPending, A12Edge, Reload;
};
extern TRambo1Internal Rambo1Internal;
