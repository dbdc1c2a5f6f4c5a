// The Super Famicom bus: dispatch, access lengths, open bus, ROM bank maps,
// memory-map strings and battery-RAM windows.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "frame/bus.h"
#include "loader/gamepak.h"
#include "frame/rom.h"
#include "frame/sram.h"
#include "sfc/sfc_bus.h"

namespace {

// A cartridge image in the arena whose bytes hold their 32 KB page number.
void SetImage(uint32_t size) {
  for (uint32_t i = 0; i < size; i++) RomArena[i] = static_cast<uint8_t>(i >> 15);
  CartImage.Data = RomArena;
  CartImage.Size = Rom_NextPow2(size);
  CartImage.Mask = CartImage.Size - 1;
}

uint32_t LastAddress;
void PageRead(uint32_t address) {
  LastAddress = address;
  DataBus = 0x77;
  AccessClass = 2;
}
void BBusRead(uint32_t low) {
  LastAddress = low;
  DataBus = 0x21;
}
void DMARead(uint32_t low) {
  LastAddress = low;
  DataBus = 0x43;
}

class SFCBus : public ::testing::Test {
 protected:
  void SetUp() override {
    Bus_ResetHandlers();
    SFC_ClearIOTables();
    SFC_InitBusTables();
    SRAM_Reset();
  }
  void TearDown() override { SFC_InitBusTables(); }
};

TEST_F(SFCBus, DispatchAndAccessLengths) {
  SetImage(0x100000);
  SFC_MapROM32K();
  Bus_SetHandlers(kSFCBankHalfBase, kSFCBankHalfBase + 511, SFC_ROMRead, nullptr);
  ReadHandlers[0x00] = PageRead;
  ReadHandlers[0x21] = PageRead;
  SFCBBusReadTable[0x34] = BBusRead;
  SFCDMARegRead[0x05] = DMARead;

  struct Case {
    uint8_t Bank;
    uint16_t Address;
    uint8_t Value;
    uint8_t Length;
  } cases[] = {
      {0x00, 0x8000, 0, 4},     // ROM page 0
      {0x80, 0x8000, 0, 4},     // the same byte
      {0x00, 0x0012, 0x77, 4},  // page entry 0
      {0x80, 0x0012, 0x77, 4},
      {0x00, 0x2134, 0x21, 3},  // B bus
      {0xBF, 0x2134, 0x21, 3},
      {0x00, 0x4305, 0x43, 3},  // DMA registers
      {0x00, 0x4016, 0xEE, 6},  // $40xx: slow, nobody answers
      {0x00, 0x4100, 0xEE, 6},
      {0x00, 0x4200, 0xEE, 3},
      {0x00, 0x5FFF, 0xEE, 3},
      {0x00, 0x6000, 0xEE, 4},
      {0x40, 0x0000, 0x00, 4},  // bank $40 always uses the bank halves (page 64 -> 0)
      {0xC0, 0x8000, 0x00, 4},
      {0x20, 0x8000, 0x00, 4},  // page 32 wraps onto page 0 of a 1 MB image
      {0x1F, 0xFFFF, 31, 4},
  };
  for (const Case& c : cases) {
    uint8_t v = SFC_BusRead(c.Bank, c.Address, 0xEE);
    EXPECT_EQ(v, c.Value) << std::hex << int(c.Bank) << ":" << c.Address;
    EXPECT_EQ(SFCAccessCountdown, c.Length) << std::hex << int(c.Bank) << ":" << c.Address;
  }

  // With MEMSEL's fast setting the bank halves of $80-$FF take 3 clocks.
  for (int i = 256; i < 512; i++) SFCBankHalfSpeed[i] = 3;
  SFC_BusRead(0x80, 0x8000, 0);
  EXPECT_EQ(SFCAccessCountdown, 3);
  SFC_BusRead(0xC0, 0x0000, 0);
  EXPECT_EQ(SFCAccessCountdown, 3);
  SFC_BusRead(0x00, 0x8000, 0);
  EXPECT_EQ(SFCAccessCountdown, 4);

  // The untimed path has no shortcut for $21 and $43: the page entries answer.
  EXPECT_EQ(SFC_BusReadUntimed(0x00, 0x2134, 0xEE), 0x77);
  EXPECT_EQ(LastAddress, 0x002134u);
  EXPECT_EQ(SFC_BusReadUntimed(0x00, 0x4305, 0xEE), 0xEE);
  // The B bus directly, as the DMA machine uses it.
  EXPECT_EQ(SFC_BBusRead(0x34, 0), 0x21);
  EXPECT_EQ(LastAddress, 0x34u);
}

TEST_F(SFCBus, AccessClassAndDebugRead) {
  SetImage(0x8000);
  SFC_MapROM32K();
  SFC_SetBankHalfReads(SFC_ROMRead, 1, 1);
  SFC_BusRead(0x00, 0x8000, 0);
  EXPECT_EQ(AccessClass, SFC_CLASS_ROM);
  SFCDMARegRead[0x00] = DMARead;
  SFC_BusRead(0x00, 0x4300, 0);
  EXPECT_EQ(AccessClass, SFC_CLASS_CPUREG);
  SFC_BusRead(0x00, 0x0100, 0);
  EXPECT_EQ(AccessClass, SFC_CLASS_NONE);

  DebugReadHook = SFC_DebugRead;
  RomArena[0x1234] = 0x5A;
  DataBus = 0x99;
  EXPECT_EQ(Bus_DebugRead(0x009234), 0x5A);
  EXPECT_EQ(Bus_DebugRead(0x000000), 0x00);  // nobody answers: the preset 0
  EXPECT_EQ(DataBus, 0x99);
  DebugReadHook = Bus_OpenBusRead;

  // DMA's classification of an A-bus destination runs no handler.
  SFC_DMAClassify(0x7E, 0x1000);
  EXPECT_EQ(AccessClass, SFC_CLASS_WRAM);
  SFC_DMAClassify(0x00, 0x1FFF);
  EXPECT_EQ(AccessClass, SFC_CLASS_WRAM);
  SFC_DMAClassify(0x00, 0x2000);
  EXPECT_EQ(AccessClass, SFC_CLASS_NONE);
  SFC_DMAClassify(0x7F, 0xFFFF);
  EXPECT_EQ(AccessClass, SFC_CLASS_WRAM);
  SFC_DMAClassify(0x7D, 0x0000);
  EXPECT_EQ(AccessClass, SFC_CLASS_NONE);
}

TEST_F(SFCBus, ROMBankMaps) {
  SetImage(0x800000);
  struct Case {
    void (*Build)();
    uint32_t Address;
    uint8_t Page;
  } cases[] = {
      {SFC_MapROM32K, 0x008000, 0},    {SFC_MapROM32K, 0x000000, 0},
      {SFC_MapROM32K, 0x7F8000, 127},  {SFC_MapROM32K, 0x808000, 0},
      {SFC_MapROM32K, 0xFF0000, 127},  {SFC_MapROM64K, 0x000000, 0},
      {SFC_MapROM64K, 0x008000, 1},    {SFC_MapROM64K, 0x3F8000, 127},
      {SFC_MapROM64K, 0x400000, 0},    {SFC_MapROM64K, 0xFF8000, 127},
      {SFC_MapROM64KExt, 0x000000, 128}, {SFC_MapROM64KExt, 0x7F8000, 255},
      {SFC_MapROM64KExt, 0x800000, 0}, {SFC_MapROM64KExt, 0xC08000, 1},
      {SFC_MapROM32KAlt, 0x408000, 0}, {SFC_MapROM32KAlt, 0x808000, 64},
      {SFC_MapROM32KAlt, 0xA08000, 32}, {SFC_MapROM32KAlt, 0x908000, 80},
  };
  for (const Case& c : cases) {
    c.Build();
    EXPECT_EQ(*SFC_HostAddress(c.Address), c.Page) << std::hex << c.Address;
  }
  EXPECT_EQ(SFC_HostAddressBank(0x8000, 0x01), SFC_HostAddress(0x018000));
}

TEST_F(SFCBus, MemoryMapStrings) {
  SetImage(0x100000);
  SFC_MapROM32K();
  SRAM_SetSize(5);
  uint8_t map[24] = {};
  map[0] = '/';   // upper halves of $00-$0F: ROM
  map[1] = 0;     // $10 only: nothing
  map[7] = 'O';   // upper halves of $70-$7F: battery RAM (32 KB windows)
  map[16] = 0x81; // lower halves of $40 and $41: battery RAM (64 KB banks)
  map[23] = 'o';  // lower halves of $F0-$FF: nothing
  ReadHandlers[kSFCBankHalfBase + 0x21] = SFC_ROMRead;  // reset by the string
  SFC_ApplyMemoryMap(map);
  EXPECT_EQ(ReadHandlers[kSFCBankHalfBase + 1], SFC_ROMRead);
  EXPECT_EQ(ReadHandlers[kSFCBankHalfBase + 0x1F], SFC_ROMRead);  // bank $0F
  EXPECT_EQ(ReadHandlers[kSFCBankHalfBase + 0x21], Bus_OpenBusRead);  // bank $10
  EXPECT_EQ(ReadHandlers[kSFCBankHalfBase + 0x23], Bus_DefaultRead);  // bank $11
  EXPECT_EQ(ReadHandlers[kSFCBankHalfBase + 0xE1], SFC_SRAMRead32K);
  EXPECT_EQ(WriteHandlers[kSFCBankHalfBase + 0xFF], SFC_SRAMWrite32K);
  EXPECT_EQ(ReadHandlers[kSFCBankHalfBase + 0x80], SFC_SRAMRead64K);
  EXPECT_EQ(ReadHandlers[kSFCBankHalfBase + 0x82], SFC_SRAMRead64K);
  EXPECT_EQ(ReadHandlers[kSFCBankHalfBase + 0x84], Bus_DefaultRead);
  EXPECT_EQ(ReadHandlers[kSFCBankHalfBase + 0x1E0], Bus_OpenBusRead);
  EXPECT_EQ(WriteHandlers[kSFCBankHalfBase + 0x1FE], Bus_NoWrite);
  EXPECT_EQ(ReadHandlers[kSFCBankHalfBase + 0x1E1], Bus_OpenBusRead);  // region 15: one bank
  EXPECT_EQ(ReadHandlers[kSFCBankHalfBase + 0x1E3], Bus_DefaultRead);

  // 64 KB banks: bank x 64 KB + address, masked into the 32 KB store.
  SFC_BusWrite(0x41, 0x1001, 0x64);
  EXPECT_EQ(SRAMBuffer[0x1001], 0x64);
}

TEST_F(SFCBus, BatteryRAMWindowsRepeatTheRAM) {
  SRAM_SetSize(3);  // 8 KB
  SFC_MapSRAMBanks70();
  SFC_BusWrite(0x70, 0x0000, 0xA1);
  EXPECT_EQ(SFC_BusRead(0x70, 0x2000, 0), 0xA1);
  EXPECT_EQ(SFC_BusRead(0x71, 0x0000, 0), 0xA1);
  EXPECT_EQ(SFC_BusRead(0xF0, 0x0000, 0), 0xA1);
  EXPECT_EQ(AccessClass, SFC_CLASS_SRAM);
  EXPECT_EQ(SFC_BusRead(0x70, 0x8000, 0xEE), 0xEE);  // upper halves untouched

  // The forwarded $6000-$7FFF pages reach the lower-half bank entries.
  SFC_ForwardPages6000();
  SFC_SetBankHalfReads(SFC_SRAMRead8K, 0x20 * 2, 32);
  SFC_SetBankHalfWrites(SFC_SRAMWrite8K, 0x20 * 2, 32);
  SFC_BusWrite(0x30, 0x6003, 0xB2);
  EXPECT_EQ(SRAMBuffer[3], 0xB2);
  EXPECT_EQ(SFC_BusRead(0x21, 0x6003, 0), 0xB2);
  EXPECT_EQ(SFC_BusRead(0x21, 0x5003, 0xEE), 0xEE);
  EXPECT_EQ(SFC_BusRead(0x10, 0x6003, 0xEE), 0xEE);

  // No battery RAM: the mask keeps every access at byte 0 of the store.
  SRAM_Reset();
  SFC_BusWrite(0x70, 0x1234, 0xC3);
  EXPECT_EQ(SRAMBuffer[0], 0xC3);
}

TEST_F(SFCBus, ClearIOTables) {
  SFCBBusReadTable[0x40] = BBusRead;
  SFCRegRead40[0x16] = BBusRead;
  SFCRegWrite42[0x00] = Bus_NoWrite;
  SFC_ClearIOTables();
  EXPECT_EQ(SFCBBusReadTable[0x40], Bus_DefaultRead);
  EXPECT_EQ(SFCRegRead40[0x16], Bus_DefaultRead);
  EXPECT_EQ(SFCRegWrite42[0x00], Bus_DefaultWrite);
}

}  // namespace
