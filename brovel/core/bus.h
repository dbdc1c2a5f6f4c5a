// BUS: Super Brovel's A bus. Every access of the S-CPU, of general DMA's
// A-bus side and of the debugger goes through BUS_ReadByte / BUS_WriteByte,
// which pick one handler out of the tables below by bank and address; the
// handler answers (memory, a register or nothing) and adds its access time
// to LineClock. The tables are the only wiring between the processor and
// the rest of the machine: a unit claims addresses by storing its handlers
// into entries, and a later store simply replaces an earlier one.
//
// Selection (S-CPU): address bit 15 set -> BankHiRead[bank]; else bank bit
// 6 set -> BankLoRead[bank]; else SysPageRead[address bits 8-14]. The SA-1
// instance of the core reads the cartridge view instead (SA1_ReadByte):
// address bit 15 or bank bit 6 set -> CartBankRead[bank] (entries 0-255
// for both halves), else CartPageRead[page]; its writes do not touch
// OpenBusValue.
//
// Composition, in this order (later stores win):
//   1. BUS_Init at program start: BankAccessTime $00-$7F := 1.
//   2. Cart_Init at program start: every live table entry := open bus.
//   3. Cart_ResetView at each cartridge load, then the board map and the
//      chip units fill the cartridge view.
//   4. Cart_InstallView copies the cartridge view into the live tables.
//   5. The system units install their pages over the copy: work RAM, the
//      picture unit (page $21 -> BusB_Read/BusB_Write), IO_Reset (pages
//      $40 and $42, brovel/core/io.h), DMA (page $43).
// Work RAM, the picture unit, DMA and the cartridge chips are later units;
// until they land, their entries hold the open-bus handlers.
#pragma once

#include <cstdint>

namespace brovel {

// A read handler gets the bank and the 16-bit address, adds its access
// time to LineClock and returns the byte; a handler that drives the bus
// stores that byte into Bus.OpenBusValue. A write handler gets the same and
// the value. Neither keeps per-call state or fails.
using TBusReadHandler = uint8_t (*)(uint8_t bank, uint16_t address);
using TBusWriteHandler = void (*)(uint8_t bank, uint16_t address, uint8_t value);

struct TBusState {
  // Pages $00-$7F of the banks whose bit 6 is clear; entries $80-$FF of
  // the write table are never selected.
  TBusReadHandler SysPageRead[128];
  TBusWriteHandler SysPageWrite[256];
  // Side-effect-free reads of the system pages for the debugger's peek:
  // nullptr means the page's read handler has no effect beyond the bus
  // cells (OpenBusValue, BusMapped, LineClock), which the peek restores. A
  // unit whose registers change state when read (a flag cleared, a port
  // shifted, an address stepped) installs a peek routine beside its read
  // handler; brovel/core/io.cpp does so for pages $40 and $42.
  TBusReadHandler SysPagePeek[128];
  // BankLoRead (entries 0-255, $0000-$7FFF of banks with bit 6 set) and
  // BankHiRead (entries 256-511, $8000-$FFFF of every bank) as one array,
  // so a cartridge view is copied in one block; the write twin likewise.
  TBusReadHandler BankRead[512];
  TBusWriteHandler BankWrite[512];
  // B-bus registers $2100-$21FF by the address's low byte (page $21 and
  // DMA's B-bus side). The picture, sound-port, work-RAM-port and
  // Satellaview units fill their entries; the rest stay open bus.
  TBusReadHandler BBusRead[256];
  TBusWriteHandler BBusWrite[256];
  // The cartridge view, composed by the loader and the board maps; the
  // SA-1 instance reads through it directly. Same layouts as the live
  // tables; entries 0-255 of banks $00-$3F and $80-$BF of CartBankRead /
  // CartBankWrite hold the SA-1's view of $8000-$FFFF of those banks.
  TBusReadHandler CartBankRead[512];
  TBusWriteHandler CartBankWrite[512];
  TBusReadHandler CartPageRead[128];
  TBusWriteHandler CartPageWrite[256];
  // Second-level handlers by bank bits 4-7: the chip-window forwarders,
  // put into page or bank entries, jump to entry (bank >> 4).
  TBusReadHandler ChipWindowRead[16];
  TBusWriteHandler ChipWindowWrite[16];
  // Host address of ROM byte (bank, address) = RomBankBase[i] + address,
  // i = bank (Cart_ReadROM) or 256 + bank (Cart_ReadROMHi). Kept as
  // integers: a base may lie below its image when the bank's handler only
  // ever receives high addresses. The loader keeps every base + address
  // that a handler can receive inside the ROM image.
  uintptr_t RomBankBase[512];
  // Line units of a ROM read by bank: $00-$7F always 1; $80-$FF 0 while
  // MEMSEL bit 0 is set, else 1 (IO_UpdateRomSpeed).
  uint16_t BankAccessTime[256];
  // The current line, advanced by the line runner (the H/V timer compares
  // VTIME with it).
  uint16_t VCounter;
  // The last byte on the A bus.
  uint8_t OpenBusValue;
  // 1 when the last read reached a device: the debugger's read sets it to 1
  // before reading, every open-bus read sets it to 0.
  uint8_t BusMapped;
};
extern TBusState Bus;

// The two halves of the 512-entry bank arrays under their own names.
inline constexpr TBusReadHandler* BankLoRead = Bus.BankRead;
inline constexpr TBusReadHandler* BankHiRead = Bus.BankRead + 256;
inline constexpr TBusWriteHandler* BankLoWrite = Bus.BankWrite;
inline constexpr TBusWriteHandler* BankHiWrite = Bus.BankWrite + 256;

// ---- the entries ----

// A view of the bus: bank tables for $8000-$FFFF and for banks with bit 6
// set, page tables for the rest. The S-CPU's view takes $8000-$FFFF from
// the second half of its bank tables (highHalf 256); the SA-1's uses one
// table for both (highHalf 0).
[[gnu::always_inline]] inline uint8_t BUS_Select(TBusReadHandler* bankTable, TBusReadHandler* pageTable, uint32_t highHalf, uint8_t bank,
                          uint16_t address) {
  if (address & 0x8000) return bankTable[highHalf + bank](bank, address);
  if (bank & 0x40) return bankTable[bank](bank, address);
  return pageTable[address >> 8](bank, address);
}
[[gnu::always_inline]] inline void BUS_SelectWrite(TBusWriteHandler* bankTable, TBusWriteHandler* pageTable, uint32_t highHalf, uint8_t bank,
                            uint16_t address, uint8_t value) {
  if (address & 0x8000) return bankTable[highHalf + bank](bank, address, value);
  if (bank & 0x40) return bankTable[bank](bank, address, value);
  pageTable[address >> 8](bank, address, value);
}

inline uint8_t BUS_ReadByte(uint8_t bank, uint16_t address) {
  return BUS_Select(Bus.BankRead, Bus.SysPageRead, 256, bank, address);
}
inline void BUS_WriteByte(uint8_t bank, uint16_t address, uint8_t value) {
  Bus.OpenBusValue = value;
  BUS_SelectWrite(Bus.BankWrite, Bus.SysPageWrite, 256, bank, address, value);
}
// The SA-1 instance's pair over the cartridge view.
inline uint8_t SA1_ReadByte(uint8_t bank, uint16_t address) {
  return BUS_Select(Bus.CartBankRead, Bus.CartPageRead, 0, bank, address);
}
inline void SA1_WriteByte(uint8_t bank, uint16_t address, uint8_t value) {
  BUS_SelectWrite(Bus.CartBankWrite, Bus.CartPageWrite, 0, bank, address, value);
}

// The debugger's side-effect-free read of the S-CPU's bus: what
// BUS_ReadByte would return, through the page's peek routine where one is
// installed; OpenBusValue, BusMapped, LineClock and the work-RAM port's DMA
// guard (brovel/core/wram.h) are left as they were.
uint8_t BUS_PeekByte(uint8_t bank, uint16_t address);
// The same read; mapped receives 1 when a device answered and 0 when the
// byte came from open bus (the memory view shows such bytes empty).
uint8_t BUS_PeekByteMapped(uint8_t bank, uint16_t address, uint8_t& mapped);

// ---- handlers every unit uses ----

// Unclaimed addresses: 1 line unit; the read returns OpenBusValue and
// clears BusMapped.
uint8_t OpenBusRead(uint8_t bank, uint16_t address);
void OpenBusWrite(uint8_t bank, uint16_t address, uint8_t value);
// Page $21: the B-bus register of the address's low byte (no time of its
// own; the entry reached adds what it adds).
uint8_t BusB_Read(uint8_t bank, uint16_t address);
void BusB_Write(uint8_t bank, uint16_t address, uint8_t value);
// ROM through RomBankBase: entry bank / entry 256 + bank; BankAccessTime of
// the bank; the byte becomes OpenBusValue.
uint8_t Cart_ReadROM(uint8_t bank, uint16_t address);
uint8_t Cart_ReadROMHi(uint8_t bank, uint16_t address);
// The chip-window forwarders: entry (bank >> 4) of ChipWindowRead/Write.
uint8_t Cart_ChipWindowRead(uint8_t bank, uint16_t address);
void Cart_ChipWindowWrite(uint8_t bank, uint16_t address, uint8_t value);

// ---- composition ----

// Program start: BankAccessTime $00-$7F := 1 (the rest follows MEMSEL),
// RomBankBase := an empty 64 KB page, VCounter, OpenBusValue := 0.
void BUS_Init();
// Program start: no cartridge (Cart := its start values, GameLoaded 0);
// every live table entry (SysPageRead/Write, the 512 bank entries of both
// directions) and the peek table := open bus / none; BBusRead/BBusWrite :=
// open bus.
void Cart_Init();
// Start of each cartridge load: all CartBankRead := Cart_ReadROM, all
// CartBankWrite := open bus, CartPageRead/Write := open bus except pages
// $60-$7F (the chip-window forwarders), ChipWindowRead/Write := open bus,
// BBusRead/BBusWrite $84-$FF := open bus.
void Cart_ResetView();
// End of each cartridge load: CartBankRead/Write (512 each) over the bank
// arrays, CartPageRead (128) and CartPageWrite (256) over the system pages.
// The peek table is cleared with it; the system units' installs follow.
void Cart_InstallView();

}  // namespace brovel
