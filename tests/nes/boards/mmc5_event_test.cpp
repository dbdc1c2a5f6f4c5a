// MMC5 (PRG modes with RAM slots, CHR sets per fetch kind, extended RAM,
// fill mode, multiplier, scanline IRQ, its save block) and NES-EVENT.
#include <gtest/gtest.h>

#include "nes/boards/boards.h"
#include "nes/boards/mmc1.h"
#include "nes/boards/mmc5.h"
#include "nes/nes_ppu.h"
#include "nes/nes_cpu.h"
#include "tests/nes/boards/board_test_util.h"
#include "tests/support/test_support.h"

using namespace nes_test;

namespace {

// The debugger's read of a register.
uint8_t Look(uint16_t address) {
  DataBus = 0;
  NES_DebugRead(address);
  return DataBus;
}

// NINA class 11 (E): 256 KB PRG and CHR, 32 KB battery RAM, 32 KB cartridge RAM.
bool LoadMMC5() { return LoadNINA(11 << 4, 0x05, 0, 0x88, 0x80, 0x55); }

TEST(MMC5, PRGSlotsROMAndRAM) {
  ASSERT_TRUE(LoadMMC5());
  for (uint16_t a : {0x8000, 0xA000, 0xC000, 0xE000}) EXPECT_EQ(Prg8(a), 31u) << "$FF banks";
  struct Case {
    uint8_t value;
    int where;  // 0 ROM, 1 battery RAM, 2 cartridge RAM
    uint32_t bank;
  };
  for (Case c : {Case{0x04, 2, 0}, Case{0x01, 1, 1}, Case{0x81, 0, 1}, Case{0x06, 2, 2}}) {
    SCOPED_TRACE(c.value);
    Poke(0x5114, c.value);
    Poke(0x8010, 0x5E);
    if (c.where == 0) {
      EXPECT_EQ(Prg8(0x8000), c.bank);
    } else if (c.where == 1) {
      EXPECT_EQ(SRAMBuffer[c.bank * 0x2000 + 0x10], 0x5E);
      EXPECT_EQ(Peek(0x8010), 0x5E);
    } else {
      EXPECT_EQ(NESCartRAM[c.bank * 0x2000 + 0x10], 0x5E);
    }
    std::memset(SRAMBuffer, 0, 0x8000);
    std::memset(NESCartRAM, 0, sizeof(NESCartRAM));
  }
  Poke(0x5117, 0x05);  // always ROM
  EXPECT_EQ(Prg8(0xE000), 5u);
  Poke(0x5100, 0);  // 32 KB from $5117 AND $7C
  EXPECT_EQ(Prg8(0x8000), 4u);
  EXPECT_EQ(Prg8(0xE000), 7u);
  Poke(0x5113, 0x02);
  Poke(0x6001, 0x33);
  EXPECT_EQ(SRAMBuffer[0x4001], 0x33);
}

TEST(MMC5, CHRSetsFollowTheFetchKind) {
  ASSERT_TRUE(LoadMMC5());
  Poke(0x5130, 1);
  Poke(0x5120, 0x05);
  Poke(0x5130, 0);
  EXPECT_EQ(MMC5Regs.CHRBank[0], 0x105);
  for (int i = 1; i < 12; i++) Poke(static_cast<uint16_t>(0x5120 + i), static_cast<uint8_t>(0x10 + i));
  Poke(0x5101, 3);
  MMC5_FetchWatch(0x2000);  // tile fetch: set A
  MMC5_FetchWatch(0x0000);
  EXPECT_EQ(ChrPage(0x0000), 0x105u & 0xFF) << "page $105 wraps at 256 KB";
  EXPECT_EQ(ChrPage(0x1C00), 0x17u);
  MMC5_FetchWatch(0x23C0);  // attribute fetch: set B
  MMC5_FetchWatch(0x1000);
  EXPECT_EQ(ChrPage(0x0000), 0x18u);
  EXPECT_EQ(ChrPage(0x1C00), 0x1Bu);
  Poke(0x5101, 1);  // 4 KB: entry 11 in both halves
  MMC5_FetchWatch(0x1000);
  EXPECT_EQ(ChrPage(0x0000), 0x1Bu * 4);
  EXPECT_EQ(ChrPage(0x1000), 0x1Bu * 4);
  // A viewer's peek changes neither the fetch kind nor the banks.
  NES_PPUPeek(0x2000);
  NES_PPUPeek(0x0000);
  EXPECT_EQ(MMC5Regs.FetchKind, 1);
  EXPECT_EQ(ChrPage(0x0000), 0x1Bu * 4);
}

TEST(MMC5, ExtendedRAMAttributesAndNametables) {
  ASSERT_TRUE(LoadMMC5());
  Poke(0x5104, 2);
  Poke(0x5C05, 0xC7);
  EXPECT_EQ(Peek(0x5C05), 0xC7);
  Poke(0x5104, 1);
  DataBus = 0x44;
  EXPECT_EQ(Peek(0x5C05), 0x44) << "mode 1: open bus";
  MMC5_FetchWatch(0x2005);
  EXPECT_EQ(MMC5_FetchWatch(0x23C1), 0xFF) << "attribute from the top bits";
  MMC5_FetchWatch(0x1000);
  EXPECT_EQ(ChrPage(0x0000), 7u * 4);
  EXPECT_EQ(ChrPage(0x1000), 7u * 4);
  Poke(0x5104, 3);
  Poke(0x5C06, 0x11);
  EXPECT_EQ(MMC5Regs.ExRAM[6], 0) << "mode 3: read-only";
  // Nametable quarters: A, B, extended RAM, fill.
  Poke(0x5106, 0x2A);
  Poke(0x5107, 0x02);
  Poke(0x5105, 0xE4);
  NESNametableA[0x155] = 'A';
  NESNametableB[0x155] = 'B';
  EXPECT_EQ(NES_PPURead(0x2155), 'A');
  EXPECT_EQ(NES_PPURead(0x2555), 'B');
  EXPECT_EQ(NES_PPURead(0x2805), 0xC7);
  EXPECT_EQ(NES_PPURead(0x2C05), 0x2A);
  EXPECT_EQ(NES_PPURead(0x2FC0), 0xAA);
  NESPPUWriteValue = 0;
  NES_PPUWrite(0x2C05);
  EXPECT_EQ(NES_PPURead(0x2C05), 0x2A) << "fill mode ignores writes";
}

TEST(MMC5, MultiplierAndScanlineIRQ) {
  ASSERT_TRUE(LoadMMC5());
  Poke(0x5205, 200);
  Poke(0x5206, 200);
  EXPECT_EQ(Peek(0x5205), 0x40);
  EXPECT_EQ(Peek(0x5206), 0x9C);
  Poke(0x5203, 2);
  Poke(0x5204, 0x80);
  NESPPURendering = 1;
  auto line = [] {
    for (int i = 0; i < 4; i++) FetchDot(0x2000);
    FetchDot(0x1000);
  };
  line();  // first line of the frame: counter 0, in frame
  EXPECT_EQ(MMC5Regs.InFrame, 1);
  EXPECT_EQ(MMC5Regs.LineCounter, 0);
  line();
  EXPECT_EQ(NESIRQLine & 1, 0);
  line();
  EXPECT_EQ(NESIRQLine & 1, 1);
  EXPECT_EQ(Look(0x5204) & 0xC0, 0xC0) << "the debugger's look";
  EXPECT_EQ(NESIRQLine & 1, 1) << "looking acknowledges nothing";
  DataBus = 0;
  EXPECT_EQ(Peek(0x5204) & 0xC0, 0xC0);
  EXPECT_EQ(Peek(0x5204) & 0x80, 0) << "the read acknowledged";
  NESPPURendering = 0;
  FetchDot(0x2000);
  EXPECT_EQ(MMC5Regs.InFrame, 0);
  NESPPURendering = 1;
  line();
  EXPECT_EQ(MMC5Regs.LineCounter, 0);
  EXPECT_EQ(NESIRQLine & 1, 0);
  NESPPURendering = 0;
}

TEST(MMC5, StateBlockKeepsRegistersAndExtendedRAM) {
  testing_support::TempFolders temp;
  ImageName = temp.Path("mmc5.nes");
  ASSERT_TRUE(LoadMMC5());
  Poke(0x5104, 2);
  Poke(0x5C00, 0x99);
  Poke(0x5114, 0x83);
  Poke(0x5106, 0x12);
  ASSERT_TRUE(State_SaveFile(ImageName));
  Poke(0x5C00, 0x11);
  Poke(0x5114, 0x84);
  Poke(0x5106, 0x13);
  ASSERT_TRUE(State_LoadFile(ImageName));
  EXPECT_EQ(MMC5Regs.ExRAM[0], 0x99);
  EXPECT_EQ(Prg8(0x8000), 3u);
  EXPECT_EQ(MMC5Regs.FillTable[0], 0x12);
  // The machine's block, after every load, keeps what the file brought.
  NESBoardAfterLoad();
  EXPECT_EQ(MMC5Regs.ExRAM[0], 0x99);
  // A file written before the MMC5 had a block finds the chip as after
  // power-on once the machine's block has run.
  {
    WithoutBlock without("MMC5");
    ASSERT_TRUE(State_SaveFile(ImageName));
  }
  Poke(0x5C00, 0x55);
  ASSERT_TRUE(State_LoadFile(ImageName));
  NESBoardAfterLoad();
  EXPECT_EQ(MMC5Regs.ExRAM[0], 0);
  EXPECT_EQ(MMC5Regs.FillTable[0], 0xFF);
  EXPECT_EQ(Prg8(0x8000), 31u) << "$FF banks";
}

void Serial(uint16_t address, uint8_t value) {
  for (int i = 0; i < 5; i++) CpuWrite(address, static_cast<uint8_t>((value >> i) & 1));
}

TEST(NESEvent, ChipsAndCounter) {
  testing_support::TempFolders temp;
  ImageName = temp.Path("event.nes");
  ASSERT_TRUE(LoadMapper(105, 16, 0));  // 256 KB PRG, CHR RAM
  EXPECT_EQ(Prg16(0x8000), 0u);
  const uint32_t before = EventCounter;
  Cycles(10);
  EXPECT_EQ(EventCounter, before + 10) << "counting from power-on";
  Serial(0xA000, 0x06);
  EXPECT_EQ(Prg16(0x8000), 6u);
  EXPECT_EQ(Prg16(0xC000), 7u);
  Serial(0xA000, 0x08);
  Serial(0xE000, 0x03);
  EXPECT_EQ(Prg16(0x8000), 8u + 3);
  EXPECT_EQ(Prg16(0xC000), 8u + 7);
  // Reset and hold; an IRQ already raised stays until the counter runs again.
  EventCounter = 0x28000000 - 2;
  Cycles(2);
  EXPECT_EQ(NESIRQLine & 1, 1);
  Serial(0xA000, 0x18);
  EXPECT_EQ(EventCounter, 0u);
  Cycles(5);
  EXPECT_EQ(EventCounter, 0u);
  EXPECT_EQ(NESIRQLine & 1, 1);
  Serial(0xA000, 0x08);
  Cycles(1);
  EXPECT_EQ(NESIRQLine & 1, 0);
  // A state at 600,000,000 raises the IRQ 71,088,640 cycles after the load.
  EventCounter = 600000000;
  ASSERT_TRUE(State_SaveFile(ImageName));
  EventCounter = 0;
  ASSERT_TRUE(State_LoadFile(ImageName));
  Cycles(71088639);
  EXPECT_EQ(NESIRQLine & 1, 0);
  Cycles(1);
  EXPECT_EQ(NESIRQLine & 1, 1);
}

}  // namespace
