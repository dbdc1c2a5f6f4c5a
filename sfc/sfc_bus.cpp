/*
 * Routes every S-CPU access by the 9-bit bank-half index (bank x 2 + A15). Halves whose index has
 * bit 0 or bit 7 set use the bank-half entries; the rest use page entries by address bits 14-8,
 * with page $21 sent to the B-bus table and page $43 to the DMA register table. Each timed access
 * sets SFCAccessCountdown before its handler runs. The map builders fill SFCBankMap and the
 * handler tables once a board's map is known; SFC_InitBusTables must run first so every half
 * points into the arena.
 */
#include "sfc/sfc_bus.h"

#include "frame/common.h"
#include "frame/image.h"
#include "frame/rom.h"
#include "frame/sram.h"
#include "sfc/chips/sdd1.h"

TBusHandler SFCBBusWriteTable[256];
TBusHandler SFCBBusReadTable[256];
TBusHandler SFCRegWrite40[256];
TBusHandler SFCRegRead40[256];
TBusHandler SFCRegWrite42[256];
TBusHandler SFCRegRead42[256];
TBusHandler SFCDMARegWrite[256];
TBusHandler SFCDMARegRead[256];

uint8_t SFCPageSpeed[256];
uint8_t SFCBankHalfSpeed[512];
uint8_t SFCPageClass[256];
uint8_t SFCBankHalfClass[512];

// Each entry points at the first byte of the 32 KB ROM page that the half shows; SFC_InitBusTables
// points every entry at RomArena until a map builder runs.
uint8_t* SFCBankMap[512];
uint8_t SFCAccessCountdown = 0;

// Bank-half index of each region's first half. The first 16 are odd indices, the A15 = 1 halves of
// banks $00, $10, ... $F0. The last 8 are the lower halves of banks $40-$70 and $C0-$F0.
const uint16_t MapRegionStart[24] = {
    1,   33,  65,  97,  129, 161, 193, 225, 257, 289, 321, 353,
    385, 417, 449, 481, 128, 160, 192, 224, 384, 416, 448, 480,
};

// Chosen by bits 7-5 of a memory-map character. Entry 1 is ROM, 2 the 32 KB battery-RAM window and
// 4 the 64 KB window; the rest answer as open bus.
const TBusHandler MapRegionReadHandlers[8] = {
    Bus_OpenBusRead, SFC_ROMRead,     SFC_SRAMRead32K, Bus_OpenBusRead,
    SFC_SRAMRead64K, Bus_OpenBusRead, Bus_OpenBusRead, Bus_OpenBusRead,
};
const TBusHandler MapRegionWriteHandlers[8] = {
    Bus_NoWrite,      Bus_NoWrite, SFC_SRAMWrite32K, Bus_NoWrite,
    SFC_SRAMWrite64K, Bus_NoWrite, Bus_NoWrite,      Bus_NoWrite,
};

namespace {

inline uint32_t BankHalfIndex(uint32_t address24) { return (address24 >> 15) & 0x1FF; }

// The battery-RAM byte of an access through a window: the bank-half index
// shifted by Shift, or'ed with the address bits Inner. The offset is masked
// twice, by the board's mask and by the store. Answers as battery RAM.
template <int Shift, uint32_t Inner>
inline uint8_t& SRAMWindowByte(uint32_t address) {
  // Example for the 32 KB window at bank $71, address $1234: the index is $E2, and $E2 << 14 =
  // $388000. Or'ed with $1234 that gives $389234, before both masks.
  AccessClass = SFC_CLASS_SRAM;
  uint32_t offset = (BankHalfIndex(address) << Shift) | (address & Inner);
  return SRAMBuffer[offset & SRAMMask & (kSRAMBufferSize - 1)];
}

// Pages $60-$7F of banks that use page entries are passed on to the bank-half entry of the same
// address. Those entries are never reached directly, since i & 0x81 is zero there. Example:
// $30:6000 goes to entry 256 + $60.
void ForwardRead6000(uint32_t address) {
  ReadHandlers[kSFCBankHalfBase + BankHalfIndex(address)](address);
}
void ForwardWrite6000(uint32_t address) {
  WriteHandlers[kSFCBankHalfBase + BankHalfIndex(address)](address);
}
}  // namespace

void SFC_InitBusTables() {
  // Access lengths go to SFCAccessCountdown. Pages default to 4, pages $20-$5F to 3, and pages $40
  // and $41 to 6. Every bank half is 4.
  Common_FillBytes(SFCPageSpeed, 4, sizeof(SFCPageSpeed));
  Common_FillBytes(SFCPageSpeed + 0x20, 3, 0x40);
  SFCPageSpeed[0x40] = 6;
  SFCPageSpeed[0x41] = 6;
  Common_FillBytes(SFCBankHalfSpeed, 4, sizeof(SFCBankHalfSpeed));
  Common_ZeroBytes(SFCPageClass, sizeof(SFCPageClass));
  Common_FillBytes(SFCPageClass, SFC_CLASS_WRAM, 0x20);
  Common_ZeroBytes(SFCBankHalfClass, sizeof(SFCBankHalfClass));
  // Both halves of banks $7E and $7F.
  Common_FillBytes(SFCBankHalfClass + 0x7E * 2, SFC_CLASS_WRAM, 4);
  Common_FillPointers<TBusHandler>(SFCDMARegWrite, Bus_DefaultWrite, 256);
  Common_FillPointers<TBusHandler>(SFCDMARegRead, Bus_DefaultRead, 256);
  SFC_ClearIOTables();
  // Every half starts on the arena's first 32 KB, so SFC_HostAddress never sees a null page before
  // a map is built.
  Common_FillPointers<uint8_t*>(SFCBankMap, RomArena, 512);
}

// ---- accesses ----

uint8_t SFC_BusRead(uint8_t bank, uint16_t address, uint8_t data) {
  uint32_t full = (static_cast<uint32_t>(bank) << 16) | address;
  uint32_t i = BankHalfIndex(full);
  if (i & 0x81) {
    SFCAccessCountdown = SFCBankHalfSpeed[i];
    const TBusHandler read = ReadHandlers[kSFCBankHalfBase + i];
    // Most of the S-CPU's reads are of ROM: its byte without the handler
    // call.
    if (SFC_SDD1_GivesROMByte(read)) {
      // Sets the same class and byte that SFC_ROMRead would, without the indirect call.
      AccessClass = SFC_CLASS_ROM;
      DataBus = SFC_ROMByte(full);
      return DataBus;
    }
    // Cleared first, so the handler's own class survives and a handler that does not answer leaves
    // class 0 with the caller's byte.
    AccessClass = 0;
    DataBus = data;
    read(full);
    return DataBus;
  }
  AccessClass = 0;
  DataBus = data;
  uint32_t page = (address >> 8) & 0x7F;
  SFCAccessCountdown = SFCPageSpeed[page];
  if (page == 0x21) {
    SFCBBusReadTable[address & 0xFF](address & 0xFF);
  } else if (page == 0x43) {
    // Set before the handler, which may still override it.
    AccessClass = SFC_CLASS_CPUREG;
    SFCDMARegRead[address & 0xFF](address & 0xFF);
  } else {
    ReadHandlers[page](full);
  }
  return DataBus;
}

void SFC_BusWrite(uint8_t bank, uint16_t address, uint8_t data) {
  uint32_t full = (static_cast<uint32_t>(bank) << 16) | address;
  uint32_t i = BankHalfIndex(full);
  AccessClass = 0;
  DataBus = data;
  if (i & 0x81) {
    SFCAccessCountdown = SFCBankHalfSpeed[i];
    WriteHandlers[kSFCBankHalfBase + i](full);
    return;
  }
  uint32_t page = (address >> 8) & 0x7F;
  SFCAccessCountdown = SFCPageSpeed[page];
  if (page == 0x21) {
    SFCBBusWriteTable[address & 0xFF](address & 0xFF);
  } else if (page == 0x43) {
    AccessClass = SFC_CLASS_CPUREG;
    SFCDMARegWrite[address & 0xFF](address & 0xFF);
  } else {
    WriteHandlers[page](full);
  }
}

uint8_t SFC_BusReadUntimed(uint8_t bank, uint16_t address, uint8_t data) {
  // Leaves SFCAccessCountdown untouched and has no ROM shortcut. Pages $21 and $43 reach their
  // ordinary page entries, not SFCBBusReadTable or SFCDMARegRead.
  const uint32_t full = (static_cast<uint32_t>(bank) << 16) | address;
  AccessClass = 0;
  DataBus = data;
  SFC_ReadHandlerAt(full)(full);
  return DataBus;
}

void SFC_BusWriteUntimed(uint8_t bank, uint16_t address, uint8_t data) {
  uint32_t full = (static_cast<uint32_t>(bank) << 16) | address;
  uint32_t i = BankHalfIndex(full);
  AccessClass = 0;
  DataBus = data;
  if (i & 0x81)
    WriteHandlers[kSFCBankHalfBase + i](full);
  else
    WriteHandlers[(address >> 8) & 0x7F](full);
}

bool SFCPeeking = false;

void SFC_DebugRead(uint32_t address24) {
  // The earlier value is restored rather than cleared, so a peek made while another peek runs
  // keeps the outer one in force.
  const bool before = SFCPeeking;
  SFCPeeking = true;
  DataBus = SFC_BusReadUntimed(static_cast<uint8_t>(address24 >> 16),
                               static_cast<uint16_t>(address24), DataBus);
  SFCPeeking = before;
}

uint8_t SFC_BBusRead(uint8_t low, uint8_t data) {
  DataBus = data;
  SFCBBusReadTable[low](low);
  return DataBus;
}

void SFC_DMAClassify(uint8_t bank, uint16_t address) {
  uint32_t i = BankHalfIndex((static_cast<uint32_t>(bank) << 16) | address);
  // The same split as the dispatch. The page index here keeps 8 bits, but only addresses below
  // $8000 reach it.
  AccessClass = (i & 0x81) ? SFCBankHalfClass[i] : SFCPageClass[(address >> 8) & 0xFF];
}

uint8_t* SFC_HostAddress(uint32_t address24) {
  return SFCBankMap[BankHalfIndex(address24)] + (address24 & 0x7FFF);
}

uint8_t* SFC_HostAddressBank(uint16_t address, uint8_t bank) {
  return SFC_HostAddress((static_cast<uint32_t>(bank) << 16) | address);
}

// ---- handlers ----

void SFC_ROMRead(uint32_t address) {
  DataBus = SFC_ROMByte(address);
  AccessClass = SFC_CLASS_ROM;
}

// The three battery-RAM window shapes differ only in how many bits the
// bank-half index is shifted by and which address bits lie inside the window.
void SFC_SRAMRead32K(uint32_t address) { DataBus = SRAMWindowByte<14, 0x7FFF>(address); }
void SFC_SRAMWrite32K(uint32_t address) { SRAMWindowByte<14, 0x7FFF>(address) = DataBus; }
void SFC_SRAMRead8K(uint32_t address) { DataBus = SRAMWindowByte<12, 0x1FFF>(address); }
void SFC_SRAMWrite8K(uint32_t address) { SRAMWindowByte<12, 0x1FFF>(address) = DataBus; }
void SFC_SRAMRead64K(uint32_t address) { DataBus = SRAMWindowByte<15, 0x7FFF>(address); }
void SFC_SRAMWrite64K(uint32_t address) { SRAMWindowByte<15, 0x7FFF>(address) = DataBus; }

// ---- map builders ----

uint8_t* SFC_ArenaPage(uint8_t* page) {
  // The span of an image whose file header was skipped can end up to 512
  // bytes past the arena; a page there would be read outside it.
  return Rom_BytesFrom(page) < 0x8000 ? RomArena + kRomArenaSize - 0x8000 : page;
}

uint8_t* SFC_ROMPage(uint32_t page) {
  // Example: page $25 is offset $128000. With a mask of $FFFFF it wraps to $28000.
  return SFC_ArenaPage(CartImage.Data + ((page << 15) & CartImage.Mask));
}

namespace {
// Each pattern entry serves 16 banks, and bank b shows page pattern[b >> 4] x 16 + (b & 15) in
// both halves. With SFC_MapROM32K, bank $85 shows page 5, the same as bank $05.
void MapROM32K(const uint8_t (&pattern)[16]) {
  for (uint32_t bank = 0; bank < 256; bank++) {
    uint8_t* page = SFC_ROMPage(pattern[bank >> 4] * 16u + (bank & 15));
    SFCBankMap[bank * 2] = page;
    SFCBankMap[bank * 2 + 1] = page;
  }
}

// A bank shows two consecutive pages. Example with SFC_MapROM64K: bank $C3 has pattern[12] = 0, so
// first = 6 and its halves show pages 6 and 7.
void MapROM64K(const uint8_t (&pattern)[16]) {
  for (uint32_t bank = 0; bank < 256; bank++) {
    uint32_t first = pattern[bank >> 4] * 32u + 2 * (bank & 15);
    SFCBankMap[bank * 2] = SFC_ROMPage(first);
    SFCBankMap[bank * 2 + 1] = SFC_ROMPage(first + 1);
  }
}

// Steps by 2 so successive banks get the same A15 half; indices outside 0-511 are skipped.
void SetBankHalves(TBusHandler* table, TBusHandler handler, int first, int count) {
  for (int k = 0; k < count; k++) {
    int i = first + 2 * k;
    if (i >= 0 && i < 512) table[kSFCBankHalfBase + i] = handler;
  }
}
}  // namespace

void SFC_MapROM32K() {
  static const uint8_t pattern[16] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7};
  MapROM32K(pattern);
}

void SFC_MapROM64K() {
  static const uint8_t pattern[16] = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3};
  MapROM64K(pattern);
}

void SFC_MapROM64KExt() {
  // Banks $00-$7F show pages 128-255, and banks $80-$FF show pages 0-127.
  static const uint8_t pattern[16] = {4, 5, 6, 7, 4, 5, 6, 7, 0, 1, 2, 3, 0, 1, 2, 3};
  MapROM64K(pattern);
}

void SFC_MapROM32KAlt() {
  static const uint8_t pattern[16] = {0, 1, 2, 3, 0, 1, 2, 3, 4, 5, 2, 3, 4, 5, 2, 3};
  MapROM32K(pattern);
}

void SFC_ApplyMemoryMap(const uint8_t* map) {
  Bus_ResetHandlers();
  for (int region = 0; region < 24; region++) {
    uint8_t c = map[region];
    // Bits 3-0 give the number of banks less one, so a region covers 1-16 banks. Example:
    // character $2F puts ROM reads into all 16 banks of its region.
    int count = (c & 15) + 1;
    SetBankHalves(ReadHandlers, MapRegionReadHandlers[c >> 5], MapRegionStart[region], count);
    SetBankHalves(WriteHandlers, MapRegionWriteHandlers[c >> 5], MapRegionStart[region], count);
  }
}

void SFC_MapSRAMBanks70() {
  // Lower halves of banks $70-$7F and $F0-$FF.
  SFC_SetBankHalfReads(SFC_SRAMRead32K, 0x70 * 2, 16);
  SFC_SetBankHalfWrites(SFC_SRAMWrite32K, 0x70 * 2, 16);
  SFC_SetBankHalfReads(SFC_SRAMRead32K, 0xF0 * 2, 16);
  SFC_SetBankHalfWrites(SFC_SRAMWrite32K, 0xF0 * 2, 16);
}

void SFC_ForwardPages6000() {
  Bus_SetHandlers(0x60, 0x7F, ForwardRead6000, ForwardWrite6000);
}

// The DMA register tables are left alone; only SFC_InitBusTables fills those.
void SFC_ClearIOTables() {
  Common_FillPointers<TBusHandler>(SFCBBusWriteTable, Bus_DefaultWrite, 256);
  Common_FillPointers<TBusHandler>(SFCBBusReadTable, Bus_DefaultRead, 256);
  Common_FillPointers<TBusHandler>(SFCRegWrite40, Bus_DefaultWrite, 256);
  Common_FillPointers<TBusHandler>(SFCRegRead40, Bus_DefaultRead, 256);
  Common_FillPointers<TBusHandler>(SFCRegWrite42, Bus_DefaultWrite, 256);
  Common_FillPointers<TBusHandler>(SFCRegRead42, Bus_DefaultRead, 256);
}

void SFC_SetBankHalfReads(TBusHandler handler, int first, int count) {
  SetBankHalves(ReadHandlers, handler, first, count);
}

void SFC_SetBankHalfWrites(TBusHandler handler, int first, int count) {
  SetBankHalves(WriteHandlers, handler, first, count);
}
