// The CPU's view of the picture unit: $2000-$2007, the address registers
// t, v, fine X and the write toggle, sprite and palette memory, the save
// block and the routines the debugger reads.
#include "nes/nes_palette.h"
#include "ppu_harness.h"

namespace ppu_test {
namespace {

using PPURegisters = PPUHarness;

TEST_F(PPURegisters, ScrollAndAddressRegisters) {
  // Each step: register, value, then t, fine X and the toggle afterwards.
  struct Step {
    int reg;
    uint8_t value;
    uint16_t t;
    uint8_t fineX;
    bool toggle;
  };
  const Step steps[] = {
      {0, 0x00, 0x0000, 0, false}, {2, 0x00, 0x0000, 0, false},
      {5, 0x7D, 0x000F, 5, true},  {5, 0x5E, 0x616F, 5, false},
      {6, 0x3D, 0x3D6F, 5, true},  {6, 0xF0, 0x3DF0, 5, false},
      {0, 0x00, 0x31F0, 5, false},  // nametable bits 10-11 from $2000
      {0, 0x02, 0x39F0, 5, false},
      {6, 0xFF, 0x3FF0, 5, true},            // bit 14 is cleared, bits 8-13 taken
  };
  RunTo(245, 0);
  for (const Step& s : steps) {
    if (s.reg == 2)
      Read(2);
    else
      Write(s.reg, s.value);
    Dots(3);
    SCOPED_TRACE(testing::Message() << "$200" << s.reg << " " << int(s.value));
    EXPECT_EQ(NESPPUTemp, s.t);
    EXPECT_EQ(NESPPUScrollX & 7, s.fineX);
    EXPECT_EQ((NESPPUStatus & 0x100) != 0, s.toggle);
  }
}

TEST_F(PPURegisters, SecondAddressWriteReachesVTwoDotsLater) {
  RunTo(245, 0);
  NESPPUAddr = 0x1234;
  Write(6, 0x21);
  Write(6, 0x08);
  EXPECT_EQ(NESPPUAddr, 0x1234);
  Dots(1);
  EXPECT_EQ(NESPPUAddr, 0x1234);
  Dots(1);
  EXPECT_EQ(NESPPUAddr, 0x2108);
  // A register access in between cancels the delayed copy.
  Write(6, 0x22);
  Write(6, 0x00);
  Dots(1);
  Write(3, 0x00);
  Dots(3);
  EXPECT_EQ(NESPPUAddr, 0x2108);
}

TEST_F(PPURegisters, DataReadsGoThroughTheBuffer) {
  RunTo(245, 0);
  Memory[0x2108] = 0x5A;
  Memory[0x2109] = 0x6B;
  NESPPUReadBuffer = 0x11;
  SetAddress(0x2108);
  EXPECT_EQ(Read(7), 0x11);  // the old buffer
  EXPECT_EQ(NESPPUBusAddress, 0x2108);
  Dots(3);
  EXPECT_EQ(Read(7), 0x5A);
  Dots(3);
  EXPECT_EQ(Read(7), 0x6B);
  EXPECT_EQ(NESPPUAddr, 0x210B);
  // With $2000 bit 2 the address moves by 32.
  Write(0, 0x04);
  SetAddress(0x2000);
  Read(7);
  Dots(3);
  Read(7);
  EXPECT_EQ(NESPPUAddr, 0x2040);
}

TEST_F(PPURegisters, DataWritesAndIncrements) {
  RunTo(245, 0);
  SetAddress(0x23FF);
  Write(7, 0xA1);
  Dots(3);
  Write(7, 0xA2);
  EXPECT_EQ(Memory[0x23FF], 0xA1);
  EXPECT_EQ(Memory[0x2400], 0xA2);
  Write(0, 0x04);
  SetAddress(0x0010);
  Write(7, 0xB1);
  Dots(3);
  Write(7, 0xB2);
  EXPECT_EQ(Memory[0x0010], 0xB1);
  EXPECT_EQ(Memory[0x0030], 0xB2);
  EXPECT_EQ(NESPPUAddr, 0x0050);
}

TEST_F(PPURegisters, PaletteMirrorsAndGreyscale) {
  RunTo(245, 0);
  SetAddress(0x3F10);
  Write(7, 0x2A);
  EXPECT_EQ(NESPaletteRAM[0], 0x2A);  // $3F10 is the backdrop
  SetAddress(0x3F1C);
  Write(7, 0x15);
  EXPECT_EQ(NESPaletteRAM[12], 0x15);
  SetAddress(0x3F05);
  Write(7, 0x16);
  EXPECT_EQ(NESPaletteRAM[5], 0x16);
  // Palette reads answer at once; the buffer takes the nametable byte below.
  Memory[0x2F04] = 0x77;
  SetAddress(0x3F04);
  NESPaletteRAM[4] = 0x3C;
  EXPECT_EQ(Read(7), 0x3C);
  EXPECT_EQ(NESPPUReadBuffer, 0x77);
  Write(1, 0x01);  // greyscale
  SetAddress(0x3F04);
  EXPECT_EQ(Read(7), 0x30);
  // Mirrors above $3F1F.
  Write(1, 0x00);
  SetAddress(0x3FE5);
  EXPECT_EQ(Read(7), 0x16);
}

TEST_F(PPURegisters, SpriteMemoryPort) {
  RunTo(245, 0);
  Write(3, 0xFE);
  Write(4, 0x11);
  Write(4, 0x22);
  Write(4, 0x33);  // OAMADDR wrapped to 0
  EXPECT_EQ(NESOAM[0xFE], 0x11);
  EXPECT_EQ(NESOAM[0xFF], 0x22);
  EXPECT_EQ(NESOAM[0x00], 0x33);
  EXPECT_EQ(NESOAMAddr, 1);
  Write(3, 0x02);
  EXPECT_EQ(Read(4), 0xE3);  // attribute bits 2-4 read 0
  EXPECT_EQ(Read(4), 0xE3);  // reads do not move OAMADDR
  Write(3, 0x01);
  EXPECT_EQ(Read(4), 0xFF);
}

TEST_F(PPURegisters, WriteOnlyRegistersReadTheLastPortValue) {
  RunTo(245, 0);
  Write(3, 0x5C);
  EXPECT_EQ(Read(0), 0x5C);
  EXPECT_EQ(Read(5), 0x5C);
  // The low five bits of $2002 come from the port latch too.
  Write(6, 0x1B);
  EXPECT_EQ(Read(2), 0x80 | 0x1B);
  EXPECT_EQ(Read(6), 0x9B);  // the value just read
  // Mirrors: every register repeats every 8 bytes up to $3FFF.
  DataBus = 0x42;
  WriteHandlers[0x3F](0x3FFB);
  EXPECT_EQ(NESOAMAddr, 0x42);
}

TEST_F(PPURegisters, DataAccessWhileRenderingMovesVOnly) {
  Write(1, 0x08);
  RunTo(100, 100);
  uint16_t v = NESPPUAddr;
  uint8_t before[0x4000];
  std::memcpy(before, Memory, sizeof(before));
  Write(7, 0xEE);
  EXPECT_EQ(std::memcmp(before, Memory, sizeof(before)), 0);
  // Coarse X and Y both advance.
  uint16_t expected = static_cast<uint16_t>(((v & 0x1F) == 31) ? ((v & ~0x1F) ^ 0x400) : v + 1);
  if ((expected & 0x7000) != 0x7000) expected = static_cast<uint16_t>(expected + 0x1000);
  EXPECT_EQ(NESPPUAddr & 0x7FFF, expected & 0x7FFF);
}

TEST_F(PPURegisters, SaveBlockRoundTripKeepsT) {
  RunTo(245, 0);
  Write(0, 0xAB);  // nametable bits 3, sprite table $1000, 8x16, NMI on
  Write(6, 0x21);  // then t is rewritten without those bits
  Write(6, 0x45);
  Write(5, 0x1F);  // toggle set, fine X 7
  Write(1, 0x1E);
  Write(3, 0x07);
  NESOAM[0x40] = 0x99;
  NESPaletteRAM[3] = 0x27;
  NESPPUReadBuffer = 0x6D;
  uint16_t savedT = NESPPUTemp;
  ASSERT_EQ(savedT & 0x0C00, 0);
  NES_PPU_BeforeSave();
  EXPECT_EQ(NESPPUStateData[0], 0xAB);
  EXPECT_EQ(NESPPUStateData[5] | (NESPPUStateData[6] << 8), savedT);
  EXPECT_EQ(NESPPUStateData[297 + 3], 0x27);

  // Disturb everything, then load.
  Write(0, 0x00);
  Write(1, 0x00);
  Read(2);
  Dots(3);
  NESPPUTemp = 0x7FFF;
  NESOAM[0x40] = 0;
  NESPaletteRAM[3] = 0;
  NESPPUReadBuffer = 0;
  NES_PPU_AfterLoad();
  EXPECT_EQ(NESPPUTemp, savedT);  // not overwritten by $2000's nametable bits
  EXPECT_EQ(NESPPUCtrl, 0xAB);
  EXPECT_EQ(NESPPUSpriteHeight, 16);
  EXPECT_EQ(NESPPUSpriteTable, 0x1000);
  EXPECT_EQ(NESPPUMask, 0x1E);
  EXPECT_EQ(NESPPUBGEnableMask, 3);
  EXPECT_EQ(NESPPUStatus & 0x100, 0x100);
  EXPECT_EQ(NESPPUScrollX, 0x1F);
  EXPECT_EQ(NESOAMAddr, 7);
  EXPECT_EQ(NESOAM[0x40], 0x99);
  EXPECT_EQ(NESPaletteRAM[3], 0x27);
  EXPECT_EQ(NESPPUReadBuffer, 0x6D);

  // Values from a damaged file are kept within what the registers hold.
  NESPPUStateData[2] = 0xFF;
  NESPPUStateData[3] = 0xFF;
  NESPPUStateData[5] = 0xFF;
  NESPPUStateData[6] = 0xFF;
  NES_PPU_AfterLoad();
  EXPECT_EQ(NESPPUStatus, 0x1E0);
  EXPECT_EQ(NESPPUTemp, 0x7FFF);
}

TEST_F(PPURegisters, LoadDuringVerticalBlankRaisesNoExtraNMI) {
  Write(0, 0x80);
  RunTo(241, 30);
  ASSERT_EQ(NESNMILine, 1);
  NES_PPU_BeforeSave();
  NESNMILine = 0;
  Write(0, 0x00);
  Dots(3);
  NES_PPU_AfterLoad();
  Dots(3);
  EXPECT_EQ(NESNMILine, 0);
}

TEST_F(PPURegisters, AttributeAddressAndQuadrant) {
  struct Case {
    uint16_t v;
    uint16_t address;
    uint8_t quadrant;
  };
  const Case cases[] = {
      {0x2000, 0x23C0, 0}, {0x2002, 0x23C0, 1}, {0x2040, 0x23C0, 2}, {0x2042, 0x23C0, 3},
      {0x2C1F, 0x2FC7, 1}, {0x23BF, 0x23FF, 1}, {0x7555, 0x27D5, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(NES_PPU_AttributeAddress(c.v), c.address);
    EXPECT_EQ(NESPPUAttributeQuadrant, c.quadrant);
  }
}

TEST_F(PPURegisters, ViewerReadsHaveNoSideEffects) {
  // Through the real page tables: 8 KB of pattern memory in the slots.
  static uint8_t chr[8192];
  for (int i = 0; i < 8192; i++) chr[i] = static_cast<uint8_t>(i * 7);
  NES_ResetMapper();
  NESCHRBase = chr;
  NESCHRSize = 8192;
  NESCHRMask = 8191;
  NES_SetPPUPageKinds(0x00FF);
  NES_MapCHR(0, 0, 8);
  NES_MirrorVertical();
  MemReads = 0;
  NESPPUMemRead = FlatRead;  // stands for a board's fetch watcher
  EXPECT_EQ(NES_PPU_ReadHook(0x1234), chr[0x1234]);
  EXPECT_EQ(NES_PPU_ReadHook(0x0FD8), chr[0x0FD8]);
  EXPECT_EQ(MemReads, 0u);
  NES_ResetMapper();
}

TEST_F(PPURegisters, ReadPaletteForViewers) {
  NESPaletteRAM[0] = 0x30;
  NESPaletteRAM[16] = 0x16;  // read as stored: no mirroring
  NESPaletteRAM[5] = 0xF0;   // only the colour bits select the colour
  EXPECT_EQ(NES_PPU_ReadPalette(0), NESColourTable[0x30]);
  EXPECT_EQ(NES_PPU_ReadPalette(16), NESColourTable[0x16]);
  EXPECT_EQ(NES_PPU_ReadPalette(32 + 16), NESColourTable[0x16]);
  EXPECT_EQ(NES_PPU_ReadPalette(5), NESColourTable[0x30]);
}

TEST_F(PPURegisters, PowerOnState) {
  EXPECT_EQ(NESPaletteRAM[0], 0x09);
  EXPECT_EQ(NESPaletteRAM[31], 0x08);
  EXPECT_EQ(NESOAM[0], 0xFF);
  EXPECT_EQ(NESOAM[255], 0xFF);
  EXPECT_EQ(NESPPUStatus, 0);
  EXPECT_EQ(NESPPULine, 0);
  EXPECT_EQ(NESPPUDot, 0u);
  EXPECT_EQ(NESPPUStateBlock.Size, 329u);
  EXPECT_EQ(std::string(NESPPUStateBlock.Tag, 4), "2C02");
  EXPECT_EQ(std::string(NESPPUChipNTSC.Name), "NES-PPU");
  EXPECT_EQ(std::string(NESPPUChipPAL.Name), "NES-PPU");
  PowerUp(true);
  EXPECT_EQ(std::string(NESPPUStateBlock.Tag, 4), "2C07");
  EXPECT_EQ(NESPPUEvent.Delay, 5u);
  EXPECT_EQ(NESNMIEvent.Delay, 10u);
  EXPECT_EQ(NESFrameEvent.Delay, 1685u);
}

}  // namespace
}  // namespace ppu_test
