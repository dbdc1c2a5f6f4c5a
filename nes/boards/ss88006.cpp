// Jaleco SS88006: three 8 KB PRG banks ($E000 fixed to bank 63), eight 1 KB
// CHR banks, all written a nibble at a time, mirroring, and a CPU-cycle IRQ
// down-counter 4, 8, 12 or 16 bits wide. Battery RAM at $6000-$7FFF as the
// loader set it up. Saved as "SS06" (17 bytes).
#include <cstring>

#include "frame/bus.h"
#include "frame/state.h"
#include "nes/boards/boards.h"
#include "nes/boards/jaleco.h"
#include "nes/nes_mapper.h"

TSS88006Regs SS88006Regs;

namespace {

// Only Arm sets this. ApplyAll and control writes install Arm rather than Tick, so the mask is
// rebuilt from a loaded or new control byte before the next count.
uint16_t CounterMask = 0xFFFF;  // derived from the control byte, not saved
void ApplyAll();

constinit TStateBlock Block = State_Block("SS06", &SS88006Regs, sizeof(SS88006Regs), ApplyAll);

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void Set16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void MapPRG(uint32_t i) { NES_MapPRG((SS88006Regs.PRG[i] & 0x3Fu) * 0x2000u, 0x80 + 0x20 * i, 0x20); }
void MapCHR(uint32_t n) { NES_MapCHR(SS88006Regs.CHR[n] * 1024u, n, 1); }

// Only the bits under CounterMask count; the rest are kept. With mask 0x000F, counter 0x1230
// raises the IRQ and becomes 0x123F, while 0x1235 becomes 0x1234.
void Tick() {
  if ((SS88006Regs.Control & 1) == 0) return;
  const uint16_t counter = Get16(SS88006Regs.Counter);
  uint16_t low = counter & CounterMask;
  if (low == 0) {
    NESIRQLine |= 1;
    low = CounterMask;
  } else {
    low--;
  }
  Set16(SS88006Regs.Counter, (counter & ~CounterMask) | low);
}

void Arm() {
  const uint8_t c = SS88006Regs.Control;
  // The lowest width wins: control 0x0C has bits 3 and 2 set and gives a 4-bit counter. With bits
  // 3-1 clear, all 16 bits count.
  CounterMask = (c & 8) ? 0x000F : (c & 4) ? 0x00FF : (c & 2) ? 0x0FFF : 0xFFFF;
  NESCPUCycleHook = Tick;
  // Counts in the cycle that armed it, so that cycle is not lost.
  Tick();
}

void ApplyAll() {
  NESCPUCycleHook = Arm;
  for (uint32_t i = 0; i < 3; i++) MapPRG(i);
  NES_MapPRG(63u * 0x2000u, 0xE0, 0x20);
  for (uint32_t n = 0; n < 8; n++) MapCHR(n);
  NESMirrorHook();
}

void Mirror() {
  switch (SS88006Regs.Mirror & 3) {
    case 0: NES_MirrorHorizontal(); break;
    case 1: NES_MirrorVertical(); break;
    case 2: NES_MirrorSingleA(); break;
    default: NES_MirrorSingleB(); break;
  }
}

void SetNibble(uint8_t& reg, uint32_t high) {
  if (high)
    reg = static_cast<uint8_t>(((DataBus & 0x0F) << 4) | (reg & 0x0F));
  else
    reg = static_cast<uint8_t>((reg & 0xF0) | (DataBus & 0x0F));
}

// range is A14-A12 (0 for $8000, 7 for $F000), and r is A1-A0, with bit 0 picking the high nibble.
// For $B003: range 3, r 3, CHR n = 1*2 + 1 = 3, high nibble. At $E000, r picks which nibble of
// Reload: r 2 replaces bits 11-8.
void Write(uint32_t address) {
  const uint32_t range = (address >> 12) & 7;
  const uint32_t r = address & 3;
  switch (range) {
    case 0:
      SetNibble(SS88006Regs.PRG[r >> 1], r & 1);
      MapPRG(r >> 1);
      break;
    case 1:
      if (r < 2) {
        SetNibble(SS88006Regs.PRG[2], r);
        MapPRG(2);
      }
      break;
    case 6: {
      uint32_t reload = Get16(SS88006Regs.Reload);
      reload = (reload & ~(0xFu << (4 * r))) | ((DataBus & 0x0Fu) << (4 * r));
      Set16(SS88006Regs.Reload, reload);
      break;
    }
    case 7:
      // r 0 copies Reload into Counter, r 1 sets control, r 2 sets mirroring; r 3 is ignored. The
      // first two also clear the IRQ line.
      if (r == 0) {
        std::memcpy(SS88006Regs.Counter, SS88006Regs.Reload, 2);
        NESIRQLine &= 0xFE;
      } else if (r == 1) {
        SS88006Regs.Control = DataBus;
        NESIRQLine &= 0xFE;
        NESCPUCycleHook = Arm;
      } else if (r == 2) {
        SS88006Regs.Mirror = DataBus;
        NESMirrorHook();
      }
      break;
    default: {  // $A000-$DFFF: CHR
      const uint32_t n = (range - 2) * 2 + (r >> 1);
      SetNibble(SS88006Regs.CHR[n], r & 1);
      MapCHR(n);
      break;
    }
  }
}

void Attach() {
  std::memset(&SS88006Regs, 0, sizeof(SS88006Regs));
  Bus_SetHandlers(0x60, 0x7F, NES_SRAMRead8K, NES_SRAMWrite8K);
  Bus_SetHandlers(0x80, 0xFF, nullptr, Write);
  NESMirrorHook = Mirror;
  State_RegisterBlock(Block);
}

}  // namespace

constinit TChipRecord SS88006Chip = Chip_Record("Jaleco SS88006", Attach, nullptr, ApplyAll);
