// Pieces the dispatch routines (cpu.cpp) and the instruction handlers
// (cpu_opcodes.cpp) share: time, stack, flag packing and the interrupt push.
// Not for other units.
#pragma once

#include "brovel/core/cpu.h"

namespace brovel::cpu_detail {

constexpr uint8_t kFlagI = 0x04;
constexpr uint8_t kFlagD = 0x08;
constexpr uint8_t kFlagX = 0x10;
constexpr uint8_t kFlagM = 0x20;

// n datasheet cycles on the instance's clock.
[[gnu::always_inline]] inline void Spend(TCPUCore& c, uint32_t cycles) {
  c.Clock = static_cast<uint16_t>(c.Clock + cycles * c.CycleUnits);
}

[[gnu::always_inline]] inline uint8_t Rd(TCPUCore& c, uint8_t bank, uint16_t address) {
  return BUS_Select(c.BankRead, c.PageRead, c.HighHalf, bank, address);
}
[[gnu::always_inline]] inline void Wr(TCPUCore& c, uint8_t bank, uint16_t address, uint8_t value) {
  *c.WriteLatch = value;
  BUS_SelectWrite(c.BankWrite, c.PageWrite, c.HighHalf, bank, address, value);
}
[[gnu::always_inline]] inline uint16_t RdWord0(TCPUCore& c, uint16_t address) {
  const uint8_t lo = Rd(c, 0, address);
  return static_cast<uint16_t>(lo | (Rd(c, 0, static_cast<uint16_t>(address + 1)) << 8));
}

// Stack: pushes write bank 0 at S, then S goes down; pulls go up, then read.
// The emulation family moves only the low byte (the stack stays in its page).
template <bool Emu>
[[gnu::always_inline]] inline void Push(TCPUCore& c, uint8_t value) {
  Wr(c, 0, c.S, value);
  if constexpr (Emu) c.S = static_cast<uint16_t>((c.S & 0xFF00) | ((c.S - 1) & 0xFF));
  else c.S = static_cast<uint16_t>(c.S - 1);
}
template <bool Emu>
[[gnu::always_inline]] inline uint8_t Pull(TCPUCore& c) {
  if constexpr (Emu) c.S = static_cast<uint16_t>((c.S & 0xFF00) | ((c.S + 1) & 0xFF));
  else c.S = static_cast<uint16_t>(c.S + 1);
  return Rd(c, 0, c.S);
}

inline uint8_t PackP(const TCPUCore& c) {
  return static_cast<uint8_t>((c.P & 0x3C) | c.FlagC | (c.FlagZ << 1) | (c.FlagV << 6) | (c.FlagN << 7));
}

// The interrupt push of a family (BRK and COP pay their whole constant
// through it): 7 or 8 cycles, PB (native), PC high, PC low, the packed
// status byte; then I set, D clear.
template <bool Emu>
inline void InterruptPush(TCPUCore& c) {
  Spend(c, Emu ? 7 : 8);
  if constexpr (!Emu) Push<false>(c, c.PB);
  Push<Emu>(c, static_cast<uint8_t>(c.PC >> 8));
  Push<Emu>(c, static_cast<uint8_t>(c.PC));
  Push<Emu>(c, PackP(c));
  c.IrqEnableMask = 0;
  c.P = static_cast<uint8_t>((c.P & ~kFlagD) | kFlagI);
}
// PC := the word at $00:vector, PB := 0.
inline void TakeVector(TCPUCore& c, uint16_t vector) {
  c.PC = RdWord0(c, vector);
  c.PB = 0;
}

}  // namespace brovel::cpu_detail
