/*
 * Emulates the OBC1 register window over the first 8 KB of BatteryRAM. Every register write is
 * first stored at $1F00 + the low byte. Writes to $F0-$F4 also edit the selected entry of the
 * current table, and $F5/$F6 set the table base and entry index that Entry and HighByte use. A
 * table reaches $1E1F at most, below that register copy.
 */
#include "brovel/core/obc1.h"

#include "brovel/core/bus.h"
#include "brovel/core/gamepak.h"

namespace brovel {

TObc1State OBC1{};

namespace {

constexpr uint32_t kRegisterPage = 0x1F00;

// Entry bytes lie 4 apart from the table base, and the high table sits $200 above it, four entries
// a byte: base $1C00 and index 5 give bytes $1C14-$1C17 and high byte $1E01, bits 2-3.
uint8_t& Entry(uint32_t byte) { return BatteryRAM[(OBC1.ObcBase + 4u * OBC1.ObcIndex + byte) & 0x1FFF]; }
uint8_t& HighByte() { return BatteryRAM[(OBC1.ObcBase + 0x200 + OBC1.ObcIndex / 4u) & 0x1FFF]; }

}  // namespace

uint8_t OBC1_ReadSram(uint8_t, uint16_t address) { return Bus.OpenBusValue = BatteryRAM[address & 0x1FFF]; }
void OBC1_WriteSram(uint8_t, uint16_t address, uint8_t value) { BatteryRAM[address & 0x1FFF] = value; }

uint8_t OBC1_ReadBank(uint8_t bank, uint16_t address) { return Bus.CartPageRead[address >> 8](bank, address); }
void OBC1_WriteBank(uint8_t bank, uint16_t address, uint8_t value) {
  Bus.CartPageWrite[address >> 8](bank, address, value);
}

uint8_t OBC1_ReadRegister(uint8_t, uint16_t address) {
  const uint32_t n = address & 0xFF;
  uint8_t value = BatteryRAM[kRegisterPage + n];
  if (n <= 0xF3) {
    if (n >= 0xF0) value = Entry(n - 0xF0);
  } else if (n == 0xF4) {
    value = HighByte();
  }
  return Bus.OpenBusValue = value;
}

void OBC1_WriteRegister(uint8_t, uint16_t address, uint8_t value) {
  const uint32_t n = address & 0xFF;
  BatteryRAM[kRegisterPage + n] = value;
  switch (n) {
    case 0xF0:
    case 0xF1:
    case 0xF2:
    case 0xF3:
      Entry(n - 0xF0) = value;
      break;
    case 0xF4: {
      uint8_t& high = HighByte();
      // Only the entry's two-bit field changes: ObcShift 2 and value 3 set bits 2-3 and keep the
      // other six.
      high = static_cast<uint8_t>((high & ~(3u << OBC1.ObcShift)) | ((value & 3u) << OBC1.ObcShift));
      break;
    }
    case 0xF5:
      OBC1.ObcBase = (value & 1) ? 0x1800 : 0x1C00;
      // $6000-$77FF of the system banks open onto the battery RAM, in the
      // running machine and in the cartridge view alike.
      for (uint32_t page = 0x60; page <= 0x77; page++) {
        Bus.SysPageRead[page] = Bus.CartPageRead[page] = OBC1_ReadSram;
        Bus.SysPageWrite[page] = Bus.CartPageWrite[page] = OBC1_WriteSram;
      }
      break;
    case 0xF6:
      OBC1.ObcIndex = value & 0x7F;
      OBC1.ObcShift = static_cast<uint8_t>((value & 3) * 2);
      break;
    default:
      break;
  }
}

void OBC1_Wire() {
  Cart_SetPages(0x78, 0x7F, OBC1_ReadSram, OBC1_WriteSram);
  // This call comes after the one before, which also set page $7F, and replaces that page with the
  // registers.
  Cart_SetPages(0x7F, 0x7F, OBC1_ReadRegister, OBC1_WriteRegister);
  for (uint8_t bank : {0x70, 0x71, 0xF0, 0xF1}) Cart_SetBanks(bank, bank, true, false, OBC1_ReadBank, OBC1_WriteBank);
}

void OBC1_Reset() {
  OBC1 = TObc1State{};
  OBC1.ObcBase = 0x1C00;
}

}  // namespace brovel
