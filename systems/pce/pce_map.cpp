/*
 * Maps the PC Engine's 64 KB as eight 8 KB slots whose read and write handlers are picked per bank
 * number from a table built at compile time. PCE_MapMemory resets every slot to open bus.
 * PCE_ApplyMPRs then walks the processor's eight MPRs, and each bank's routine installs handlers
 * and, for ROM banks, the slot's base that ROMRead adds to the address.
 */
#include "systems/pce/pce_map.h"

#include "frame/bus.h"
#include "frame/image.h"
#include "systems/pce/pce_cpu.h"

TPCEMapState PCEMap;

namespace {

void ROMRead(uint32_t address) {
  const uint32_t slot = (address >> 13) & 7;
  // Example: bank 3 in slot 2, address $5010: base $6000 + $1010 = $7010, then masked by the
  // image.
  DataBus = CartImage.Data[(PCEMap.SlotBase[slot] + (address & 0x1FFF)) & CartImage.Mask];
}

void WorkRAMRead(uint32_t address) { DataBus = WorkRAM[address & (kPCEWorkRAMSize - 1)]; }
void WorkRAMWrite(uint32_t address) { WorkRAM[address & (kPCEWorkRAMSize - 1)] = DataBus; }

void MapROM(int slot, uint8_t bank) {
  // Example: bank $7F gives base $FE000.
  PCEMap.SlotBase[slot] = static_cast<uint32_t>(bank) << 13;
  ReadHandlers[slot] = ROMRead;
  WriteHandlers[slot] = Bus_NoWrite;
}
void MapWorkRAM(int slot, uint8_t) {
  ReadHandlers[slot] = WorkRAMRead;
  WriteHandlers[slot] = WorkRAMWrite;
}
void MapOpenBus(int slot, uint8_t) {
  ReadHandlers[slot] = Bus_OpenBusRead;
  WriteHandlers[slot] = Bus_NoWrite;
}
// Bank $FF leaves the slot's earlier handlers and SlotBase as they were.
void MapNothing(int, uint8_t) {}

// One routine per bank number.
constexpr auto kBankTable = [] {
  struct T {
    TPCEBankRoutine v[256];
  } t{};
  for (int bank = 0; bank < 256; bank++) {
    // Banks $00-$7F are ROM, $F8-$FB work RAM, $FF no change, everything else open bus.
    if (bank < 0x80)
      t.v[bank] = MapROM;
    else if (bank >= 0xF8 && bank <= 0xFB)
      t.v[bank] = MapWorkRAM;
    else if (bank == 0xFF)
      t.v[bank] = MapNothing;
    else
      t.v[bank] = MapOpenBus;
  }
  return t;
}();

}  // namespace

void PCE_MapMemory() {
  PCEMap = TPCEMapState{};
  for (int slot = 0; slot < 8; slot++) MapOpenBus(slot, 0);
}

void PCE_ApplyMPRs() {
  for (int slot = 0; slot < 8; slot++) {
    const uint8_t bank = PCECPU.Block.MPR[slot];
    kBankTable.v[bank](slot, bank);
  }
}
