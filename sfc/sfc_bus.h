// Super Famicom A bus and B bus: dispatch of the 24-bit address through the
// shared handler tables, access speeds, the ROM bank map, the battery-RAM
// window handlers and the memory-map strings that boards and copiers use.
//
// Handler convention on this machine: bank-half and page entries receive the
// full 24-bit address; the bank-half index is bits 23-15 (bank x 2 + A15) and
// the offset within the 32 KB half is bits 14-0. B-bus and register-table
// handlers receive the low address byte. Every handler exchanges its byte
// through DataBus, and a handler that answers sets AccessClass.
#pragma once

#include <cstdint>

#include "frame/bus.h"

// Values of AccessClass on the Super Famicom.
enum : uint8_t {
  SFC_CLASS_NONE = 0,
  SFC_CLASS_ROM = 1,
  SFC_CLASS_WRAM = 2,
  SFC_CLASS_CPUREG = 4,
  SFC_CLASS_SRAM = 6,
  SFC_CLASS_PORT = 7,
  SFC_CLASS_PSRAM = 0xFE,
};

// Table entries: 0-255 page entries (address bits 15-8, banks whose bit 6
// is clear with A15 = 0), 256-767 bank-half entries (256 + bank x 2 + A15).
constexpr int kSFCBankHalfBase = 256;

extern TBusHandler SFCBBusWriteTable[256];
extern TBusHandler SFCBBusReadTable[256];
extern TBusHandler SFCRegWrite40[256];
extern TBusHandler SFCRegRead40[256];
extern TBusHandler SFCRegWrite42[256];
extern TBusHandler SFCRegRead42[256];
extern TBusHandler SFCDMARegWrite[256];
extern TBusHandler SFCDMARegRead[256];

extern uint8_t SFCPageSpeed[256];
extern uint8_t SFCBankHalfSpeed[512];
extern uint8_t SFCPageClass[256];
extern uint8_t SFCBankHalfClass[512];

// Host copy of the 32 KB ROM page shown in each bank half.
extern uint8_t* SFCBankMap[512];
// S-CPU clocks left in the current bus cycle; the timed accesses set it to
// the access length before the handler runs.
extern uint8_t SFCAccessCountdown;

extern const uint16_t MapRegionStart[24];
extern const TBusHandler MapRegionReadHandlers[8];
extern const TBusHandler MapRegionWriteHandlers[8];

// ---- accesses ----
// A read takes the caller's data-bus byte and returns the byte read (the same
// byte when nothing answers).
uint8_t SFC_BusRead(uint8_t bank, uint16_t address, uint8_t data);
void SFC_BusWrite(uint8_t bank, uint16_t address, uint8_t data);
uint8_t SFC_BusReadUntimed(uint8_t bank, uint16_t address, uint8_t data);
void SFC_BusWriteUntimed(uint8_t bank, uint16_t address, uint8_t data);
// The debugger's read hook form of SFC_BusReadUntimed. While it runs,
// SFCPeeking is set: handlers whose reads change something (data ports that
// advance, flags cleared by reading) then give the byte and change nothing.
void SFC_DebugRead(uint32_t address24);
extern bool SFCPeeking;
uint8_t SFC_BBusRead(uint8_t low, uint8_t data);
// Inline: the DMA writes every byte of a transfer through it.
inline void SFC_BBusWrite(uint8_t low, uint8_t data) {
  DataBus = data;
  SFCBBusWriteTable[low](low);
}
void SFC_DMAClassify(uint8_t bank, uint16_t address);
uint8_t* SFC_HostAddress(uint32_t address24);
uint8_t* SFC_HostAddressBank(uint16_t address, uint8_t bank);

// ---- handlers ----
// The read handler of a full 24-bit address: by bank half in the halves
// that have one (bit 0 or bit 8 of the half's index set), else by page.
inline TBusHandler SFC_ReadHandlerAt(uint32_t address) {
  const uint32_t half = (address >> 15) & 0x1FF;
  return (half & 0x81) ? ReadHandlers[kSFCBankHalfBase + half] : ReadHandlers[(address >> 8) & 0x7F];
}
// The ROM byte behind SFC_ROMRead (full 24-bit address).
inline const uint8_t& SFC_ROMByte(uint32_t address) {
  return SFCBankMap[(address >> 15) & 0x1FF][address & 0x7FFF];
}
void SFC_ROMRead(uint32_t address);
void SFC_SRAMRead32K(uint32_t address);
void SFC_SRAMWrite32K(uint32_t address);
void SFC_SRAMRead8K(uint32_t address);
void SFC_SRAMWrite8K(uint32_t address);
void SFC_SRAMRead64K(uint32_t address);
void SFC_SRAMWrite64K(uint32_t address);

// ---- map builders ----
// A pointer to a 32 KB ROM page, moved to the arena's last 32 KB when the
// page would reach past the end of the ROM arena.
uint8_t* SFC_ArenaPage(uint8_t* page);
// Host address of ROM page n (32 KB) of the loaded image, wrapped by
// CartImage.Mask; never a page that reaches past the ROM arena.
uint8_t* SFC_ROMPage(uint32_t page);
void SFC_MapROM32K();
void SFC_MapROM64K();
void SFC_MapROM64KExt();
void SFC_MapROM32KAlt();
// 24 raw characters, one per region (no length byte).
void SFC_ApplyMemoryMap(const uint8_t* map);
void SFC_MapSRAMBanks70();
void SFC_ForwardPages6000();
void SFC_ClearIOTables();
void SFC_SetBankHalfReads(TBusHandler handler, int first, int count);
void SFC_SetBankHalfWrites(TBusHandler handler, int first, int count);
// The speed and class tables as at program start.
void SFC_InitBusTables();
