/*
 * Reads machine memory for the inspector and the disassemblers without disturbing it: each entry
 * point saves the state a read could change, reads, then puts that state back. Inspector_PeekCpu
 * builds a 24-bit address for Inspector_PeekByte, which uses the bus's mapped peek.
 * Inspector_PeekSa1 restores the bus, latch, clock and WRAM cells itself.
 */
#include "brovel/shell/inspector_peek.h"

#include "brovel/core/bus.h"
#include "brovel/core/cpu.h"
#include "brovel/core/gamepak.h"
#include "brovel/core/pcb.h"
#include "brovel/core/sa1.h"
#include "brovel/core/wram.h"

namespace brovel {

namespace {

// Keeps the SA-1 unit as it stands around a read on a SA-1 cartridge.
struct TSa1Guard {
  // Decided when the guard is built, so the SA-1 state is copied and restored only on SA-1
  // cartridges.
  bool Active = Cart.CartChipType == kChipSa1;
  TSA1State Saved;
  TSa1Guard() {
    if (Active) Saved = SA1;
  }
  ~TSa1Guard() {
    if (Active) SA1 = Saved;
  }
  TSa1Guard(const TSa1Guard&) = delete;
  TSa1Guard& operator=(const TSa1Guard&) = delete;
};

}  // namespace

uint8_t Inspector_PeekByte(uint32_t address, uint8_t& mapped) {
  TSa1Guard guard;
  return BUS_PeekByteMapped(static_cast<uint8_t>(address >> 16), static_cast<uint16_t>(address), mapped);
}

uint8_t Inspector_PeekCpu(uint8_t bank, uint16_t address) {
  uint8_t mapped;
  return Inspector_PeekByte((static_cast<uint32_t>(bank) << 16) | address, mapped);
}

uint8_t Inspector_PeekSa1(uint8_t bank, uint16_t address) {
  TSa1Guard guard;
  const uint8_t openBus = Bus.OpenBusValue, wasMapped = Bus.BusMapped, latch = Sa1WriteLatch;
  const uint16_t lineClock = LineClock, sa1Clock = Sa1Clock;
  const uint8_t wramGuard = WRAM.WramDmaGuard;
  // The register page needs address bit 15 and bank bit 6 clear and high byte $23: 00:2300 goes to
  // SA1_PeekRegister, while 00:8300 and 40:2300 go to SA1_ReadByte.
  const bool registers = !(address & 0x8000) && !(bank & 0x40) && (address >> 8) == 0x23;
  const uint8_t value = registers ? SA1_PeekRegister(bank, address) : SA1_ReadByte(bank, address);
  Bus.OpenBusValue = openBus;
  Bus.BusMapped = wasMapped;
  Sa1WriteLatch = latch;
  LineClock = lineClock;
  Sa1Clock = sa1Clock;
  WRAM.WramDmaGuard = wramGuard;
  return value;
}

}  // namespace brovel
