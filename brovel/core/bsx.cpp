#include "brovel/core/bsx.h"

#include "brovel/core/bus.h"
#include "brovel/core/gamepak.h"

namespace brovel {

TBsxState BSX{};

namespace {

// $0000-$7FFF of the 16 banks from first: ROM when the register's bit 7 is
// set, else the PSRAM.
void MapLowHalves(uint32_t first, uint8_t reg) {
  const bool rom = BSX.BsxMmc[reg] & 0x80;
  for (uint32_t bank = first; bank < first + 16; bank++) {
    BankLoRead[bank] = rom ? Cart_ReadROM : BSX_ReadPsram;
    BankLoWrite[bank] = rom ? OpenBusWrite : BSX_WritePsram;
  }
}

// $8000-$FFFF of the 32 banks from first: the base unit's ROM 32 KB a bank
// when the register's bit 7 is set, else the memory pack's 64 KB slots.
void MapRomBanks(uint32_t first, uint8_t reg) {
  const bool baseUnit = BSX.BsxMmc[reg] & 0x80;
  const uintptr_t image = reinterpret_cast<uintptr_t>(RomImage);
  for (uint32_t b = 0; b < 32; b++)
    Bus.RomBankBase[first + b] = baseUnit ? image + kBsxRomOffset + b * 0x8000u - 0x8000u : image + b * kSlotSize;
}

void ApplyMapping() {
  MapLowHalves(0x60, 3);
  MapLowHalves(0x40, 5);
  MapLowHalves(0x50, 6);
  MapRomBanks(0x00, 7);
  MapRomBanks(0x80, 8);
}

}  // namespace

uint8_t BSX_ReadRegister(uint8_t, uint16_t address) { return BSX.BsxRegisters[address & 0x1F]; }
void BSX_WriteRegister(uint8_t, uint16_t address, uint8_t value) { BSX.BsxRegisters[address & 0x1F] = value; }

uint8_t BSX_ReadPsram(uint8_t bank, uint16_t address) { return BSX.BsxPsram[(bank & 7u) * 0x10000u + address]; }
void BSX_WritePsram(uint8_t bank, uint16_t address, uint8_t value) {
  BSX.BsxPsram[(bank & 7u) * 0x10000u + address] = value;
}

uint8_t BSX_MapperRead(uint8_t bank, uint16_t address) {
  const uint32_t b = bank & 0x3F;
  if (b < 0x10) return BSX.BsxMmc[b];
  if (b < 0x20) return BatteryRAM[(b & 7u) * 0x1000u + (address & 0xFFF)];
  return OpenBusRead(bank, address);
}

void BSX_MapperWrite(uint8_t bank, uint16_t address, uint8_t value) {
  const uint32_t b = bank & 0x3F;
  if (b < 0x10) {
    BSX.BsxMmc[b] = value;
    if (b == 0x0E) ApplyMapping();
  } else if (b < 0x20) {
    BatteryRAM[(b & 7u) * 0x1000u + (address & 0xFFF)] = value;
  } else {
    OpenBusWrite(bank, address, value);
  }
}

void BSX_Reset() {
  uint8_t* mmc = BSX.BsxMmc;
  mmc[2] = Cart.CartHiRom ? 0x80 : 0;
  mmc[3] = mmc[4] = mmc[5] = mmc[6] = 0x80;
  mmc[7] = mmc[8] = 0;
}

}  // namespace brovel
