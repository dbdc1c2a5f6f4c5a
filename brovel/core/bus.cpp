/*
 * Implements the shared bus handlers and the steps that compose the tables. BUS_Init and Cart_Init
 * run at program start. Each load calls Cart_ResetView, lets the board and chips fill the
 * cartridge view, and then calls Cart_InstallView to copy that view into the live tables. ROM
 * reads add their bank's access time and latch the byte as OpenBusValue. Unclaimed addresses cost
 * one unit and return that latched byte.
 */
#include "brovel/core/bus.h"

#include "brovel/core/cpu.h"
#include "brovel/core/gamepak.h"
#include "brovel/core/wram.h"
#include "frame/common.h"

namespace brovel {

TBusState Bus{};

namespace {

// What RomBankBase points at before a cartridge fills it.
uint8_t NoRom[0x10000];

}  // namespace

uint8_t BUS_PeekByte(uint8_t bank, uint16_t address) {
  uint8_t mapped;
  return BUS_PeekByteMapped(bank, address, mapped);
}

uint8_t BUS_PeekByteMapped(uint8_t bank, uint16_t address, uint8_t& mapped) {
  const uint8_t openBus = Bus.OpenBusValue;
  const uint8_t wasMapped = Bus.BusMapped;
  const uint16_t clock = LineClock;
  const uint8_t guard = WRAM.WramDmaGuard;
  TBusReadHandler peek = nullptr;
  // Peek routines exist only for the system pages, which are the reads with address bit 15 and
  // bank bit 6 both clear.
  if (!(address & 0x8000) && !(bank & 0x40)) peek = Bus.SysPagePeek[address >> 8];
  // BusMapped is set first, so an open-bus read clearing it is what reports an unmapped byte.
  Bus.BusMapped = 1;
  const uint8_t value = peek ? peek(bank, address) : BUS_ReadByte(bank, address);
  mapped = Bus.BusMapped;
  // Restoring these cells, including work RAM's DMA guard, keeps the peek invisible to the running
  // machine.
  Bus.OpenBusValue = openBus;
  Bus.BusMapped = wasMapped;
  LineClock = clock;
  WRAM.WramDmaGuard = guard;
  return value;
}

uint8_t OpenBusRead(uint8_t, uint16_t) {
  LineClock += 1;
  Bus.BusMapped = 0;
  return Bus.OpenBusValue;
}
void OpenBusWrite(uint8_t, uint16_t, uint8_t) { LineClock += 1; }

uint8_t BusB_Read(uint8_t bank, uint16_t address) { return Bus.BBusRead[address & 0xFF](bank, address); }
void BusB_Write(uint8_t bank, uint16_t address, uint8_t value) {
  Bus.BBusWrite[address & 0xFF](bank, address, value);
}

uint8_t Cart_ReadROM(uint8_t bank, uint16_t address) {
  const uint8_t value = *reinterpret_cast<const uint8_t*>(Bus.RomBankBase[bank] + address);
  LineClock += Bus.BankAccessTime[bank];
  Bus.OpenBusValue = value;
  return value;
}
uint8_t Cart_ReadROMHi(uint8_t bank, uint16_t address) {
  const uint8_t value = *reinterpret_cast<const uint8_t*>(Bus.RomBankBase[256 + bank] + address);
  // The access time is indexed by the plain bank, not 256 + bank, so both halves of a bank share
  // one speed.
  LineClock += Bus.BankAccessTime[bank];
  Bus.OpenBusValue = value;
  return value;
}

// Bank bits 4-7 pick the entry: bank $3F uses entry 3 and bank $B2 uses entry 11.
uint8_t Cart_ChipWindowRead(uint8_t bank, uint16_t address) { return Bus.ChipWindowRead[bank >> 4](bank, address); }
void Cart_ChipWindowWrite(uint8_t bank, uint16_t address, uint8_t value) {
  Bus.ChipWindowWrite[bank >> 4](bank, address, value);
}

void BUS_Init() {
  for (int bank = 0; bank < 0x80; bank++) Bus.BankAccessTime[bank] = 1;
  // All 512 bases point at the 64 KB NoRom buffer, so base + address stays inside it before any
  // load.
  Common_FillPointers(Bus.RomBankBase, reinterpret_cast<uintptr_t>(NoRom), 512);
  Bus.VCounter = 0;
  Bus.OpenBusValue = 0;
  Bus.BusMapped = 0;
}

void Cart_Init() {
  // No cartridge at program start: nothing of one loaded before (its
  // battery flags above all, which make the next load write its files)
  // reaches the next load.
  Cart = TCartState{};
  Common_FillPointers(Bus.BankRead, &OpenBusRead, 512);
  Common_FillPointers(Bus.BankWrite, &OpenBusWrite, 512);
  Common_FillPointers(Bus.SysPageRead, &OpenBusRead, 128);
  Common_FillPointers(Bus.SysPageWrite, &OpenBusWrite, 256);
  Common_FillPointers(Bus.SysPagePeek, static_cast<TBusReadHandler>(nullptr), 128);
  Common_FillPointers(Bus.BBusRead, &OpenBusRead, 256);
  Common_FillPointers(Bus.BBusWrite, &OpenBusWrite, 256);
}

void Cart_ResetView() {
  Common_FillPointers(Bus.CartBankRead, &Cart_ReadROM, 512);
  Common_FillPointers(Bus.CartBankWrite, &OpenBusWrite, 512);
  Common_FillPointers(Bus.CartPageRead, &OpenBusRead, 128);
  Common_FillPointers(Bus.CartPageWrite, &OpenBusWrite, 256);
  Common_FillPointers(Bus.CartPageRead + 0x60, &Cart_ChipWindowRead, 0x20);
  Common_FillPointers(Bus.CartPageWrite + 0x60, &Cart_ChipWindowWrite, 0x20);
  Common_FillPointers(Bus.ChipWindowRead, &OpenBusRead, 16);
  Common_FillPointers(Bus.ChipWindowWrite, &OpenBusWrite, 16);
  // Clearing B-bus entries $84-$FF, where cartridge units such as the Satellaview registers sit,
  // keeps one cartridge's handlers out of the next load.
  Common_FillPointers(Bus.BBusRead + 0x84, &OpenBusRead, 0x100 - 0x84);
  Common_FillPointers(Bus.BBusWrite + 0x84, &OpenBusWrite, 0x100 - 0x84);
}

void Cart_InstallView() {
  Common_MoveLongs(Bus.BankRead, Bus.CartBankRead, 512);
  Common_MoveLongs(Bus.BankWrite, Bus.CartBankWrite, 512);
  Common_MoveLongs(Bus.SysPageRead, Bus.CartPageRead, 128);
  Common_MoveLongs(Bus.SysPageWrite, Bus.CartPageWrite, 256);
  // The copied pages carry new handlers, so old peek routines are dropped. The system units
  // install theirs afterwards.
  Common_FillPointers(Bus.SysPagePeek, static_cast<TBusReadHandler>(nullptr), 128);
}

}  // namespace brovel
