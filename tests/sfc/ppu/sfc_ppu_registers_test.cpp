// Register ports of the picture unit: power-on values, OAM and CGRAM ports
// with their latches and toggles, counters, open bus, scroll and Mode 7
// latches, the product, the VRAM ports, window masks and their dirty flags.
#include "frame/common.h"
#include "sfc_ppu_harness.h"
#include "tests/support/test_support.h"

namespace sfc_ppu_test {
namespace {

using Registers = PPUHarness;

TEST_F(Registers, PowerOnAndReset) {
  SFC_PPU_UpdateRegisterImage(1);
  EXPECT_EQ(SFCPPURegisterImage[0x00], 0x8F);
  EXPECT_EQ(SFCPPURegisterImage[0x02], 0xFB);
  EXPECT_EQ(SFCPPURegisterImage[0x03], 0x01);
  EXPECT_EQ(SFCPPURegisterImage[0x15], 0x80);
  EXPECT_EQ(SFCPPURegisterImage[0x3E], 0x01);
  EXPECT_EQ(SFCPPURegisterImage[0x3F], 0x03);
  // The OAM address is 0 until the first reload: reads start at byte 0.
  EXPECT_EQ(R(0x38), 0x01);
  EXPECT_EQ(R(0x38), 0x21);
  EXPECT_EQ(SFC_PPU_PeekCGRAM(1), 0xDFFF);
  EXPECT_EQ(SFC_PPU_PeekOAM(512), 0xFF);
  EXPECT_EQ(FrameWidth, 512);
  EXPECT_EQ(FrameHeight, 480);
}

TEST_F(Registers, DebugImageFillsVideoMemoryAsFarAsItGoes) {
  testing_support::TempFolders temp;
  std::vector<uint8_t> image(32768 + 2, 0x5A);  // low plane and two high bytes
  std::string folder = ProgramFolder + "sfc";
  testing_support::WriteFile(folder + "/vram.bin", image);
  SFCVRAM[32768 + 2] = 0x11;
  SFC_VRAM_LoadDebugImage();
  EXPECT_EQ(SFC_PPU_PeekVRAM(0), 0x5A5A);
  EXPECT_EQ(SFC_PPU_PeekVRAM(1), 0x5A5A);
  EXPECT_EQ(SFC_PPU_PeekVRAM(2), 0x005A);  // the rest cleared: nothing of a machine before is left
}

TEST_F(Registers, OAMWritesPairBytesThroughTheLatch) {
  W(0x02, 0x10);
  W(0x03, 0x00);  // byte address $20
  const uint8_t before = SFC_PPU_PeekOAM(0x20);
  W(0x04, 0xAA);
  EXPECT_EQ(SFC_PPU_PeekOAM(0x20), before);
  W(0x04, 0xBB);
  EXPECT_EQ(SFC_PPU_PeekOAM(0x20), 0xAA);
  EXPECT_EQ(SFC_PPU_PeekOAM(0x21), 0xBB);
  // An even write followed by an address write loses the latched byte.
  W(0x04, 0xCC);
  W(0x02, 0x11);
  W(0x04, 0xDD);
  W(0x04, 0xEE);
  EXPECT_EQ(SFC_PPU_PeekOAM(0x22), 0xDD);
  EXPECT_EQ(SFC_PPU_PeekOAM(0x23), 0xEE);
  // A high-table write at an even address loads the latch too.
  W(0x02, 0x00);
  W(0x03, 0x01);  // $200
  W(0x04, 0x5A);
  EXPECT_EQ(SFC_PPU_PeekOAM(512), 0x5A);
  EXPECT_EQ(SFCPPU1Block.OAMLatch, 0x5A);
  // Reads advance the address; the high table repeats every 32 bytes.
  W(0x02, 0x10);
  W(0x03, 0x01);  // $220 -> high byte 0
  EXPECT_EQ(R(0x38), 0x5A);
  EXPECT_EQ(SFCPPU1Block.PPU1OpenBus, 0x5A);
}

TEST_F(Registers, PeeksHaveNoSideEffects) {
  W(0x02, 0x05);
  W(0x21, 0x07);
  uint16_t oamAddress = static_cast<uint16_t>(SFCPPU1Block.OAMAddress[0] | SFCPPU1Block.OAMAddress[1] << 8);
  for (uint32_t n = 0; n < 544; n++) EXPECT_EQ(SFC_PPU_PeekOAM(n), SFCPPU1Block.OAM[n]);
  EXPECT_EQ(SFC_PPU_PeekOAM(544), 0);
  EXPECT_EQ(SFC_PPU_PeekOAM(0xFFFFFFFF), 0);
  EXPECT_EQ(SFC_PPU_PeekCGRAM(0x107), SFCPPU2Block.CGRAM[7]);
  EXPECT_EQ(SFC_PPU_PeekVRAM(0x8000), SFC_PPU_PeekVRAM(0));
  EXPECT_EQ(SFCPPU1Block.OAMAddress[0] | SFCPPU1Block.OAMAddress[1] << 8, oamAddress);
  EXPECT_EQ(SFCPPU2Block.CGADD, 7);
  EXPECT_EQ(SFCPPU2Block.Toggles[0], 0);
}

TEST_F(Registers, CGRAMToggleIsSharedByReadsAndWrites) {
  W(0x21, 0x10);
  W16(0x22, 0x7C9F);
  EXPECT_EQ(SFC_PPU_PeekCGRAM(0x10), 0x7C9F);
  EXPECT_EQ(SFCPalette[0x10], 0x1F0000u | (4u << 8) | 0x1Fu);
  EXPECT_EQ(SFCPPU2Block.CGADD, 0x11);
  W(0x21, 0x10);
  // The high byte takes bit 7 from the open bus, here the low byte just read.
  EXPECT_EQ(R(0x3B), 0x9F);
  EXPECT_EQ(R(0x3B), 0x80 | 0x7C);
  EXPECT_EQ(SFCPPU2Block.CGADD, 0x11);
  // A write in between flips the same toggle.
  W(0x21, 0x20);
  W(0x22, 0x34);
  const int high = (SFCPPU2Block.PPU2OpenBus & 0x80) | (SFCPPU2Block.CGRAM[0x20] >> 8 & 0x7F);  // before the read
  EXPECT_EQ(R(0x3B), high);
  EXPECT_EQ(SFCPPU2Block.CGADD, 0x21);
  // 255 wraps to 0.
  W(0x21, 0xFF);
  W16(0x22, 0x1234);
  EXPECT_EQ(SFCPPU2Block.CGADD, 0);
}

TEST_F(Registers, CountersLatchAndReadInTwoBytes) {
  SFCHCounter = 0x1F3;
  SFCVCounter = 0x105;
  R(0x37);
  EXPECT_EQ(OPHCT, 0xF9);
  EXPECT_EQ(OPVCT, 0x105);
  EXPECT_TRUE(STAT78 & 0x40);
  SFCPPU2Block.PPU2OpenBus = 0xA4;
  EXPECT_EQ(R(0x3D), 0x05);
  EXPECT_EQ(R(0x3D), (0x05 & 0xFE) | 1);
  EXPECT_EQ(R(0x3C), 0xF9);
  // STAT78 resets both counter toggles, not the CGRAM toggle, and clears the
  // latch flag while the latch line is high.
  W(0x22, 0x00);
  EXPECT_EQ(R(0x3F) & 0x40, 0x40);
  EXPECT_FALSE(STAT78 & 0x40);
  EXPECT_EQ(R(0x3C), 0xF9);
  EXPECT_EQ(SFCPPU2Block.Toggles[0] & 1, 1);
  SFCWRIOLatch = 0;
  R(0x37);
  STAT78 |= 0x40;
  R(0x3F);
  EXPECT_TRUE(STAT78 & 0x40);
  // The I/O port's latch line falling latches too.
  SFCWRIOLatch = 0xFF;
  SFCHCounter = 20;
  SFCWRIOHook(0x00, 0x80);
  EXPECT_EQ(OPHCT, 10);
  // The light gun's latch still obeys the latch line.
  SFCWRIOLatch = 0;
  SFC_PPU_LatchCounters(100, 50);
  EXPECT_EQ(OPHCT, 10);
  SFCWRIOLatch = 0x80;
  SFC_PPU_LatchCounters(0x3FF, 50);
  EXPECT_EQ(OPHCT, 0x1FF);
}

TEST_F(Registers, OpenBus) {
  // Write-only registers leave the S-CPU's bus value.
  for (int low : {0x00, 0x01, 0x02, 0x03, 0x07, 0x0B, 0x13, 0x17, 0x1B, 0x20, 0x21, 0x2C, 0x33})
    EXPECT_EQ(R(static_cast<uint8_t>(low), 0x5C), 0x5C) << low;
  SFCPPU1Block.PPU1OpenBus = 0x96;
  for (int low : {0x04, 0x05, 0x06, 0x08, 0x0A, 0x14, 0x15, 0x16, 0x18, 0x19, 0x1A})
    EXPECT_EQ(R(static_cast<uint8_t>(low), 0x5C), 0x96) << low;
  // STAT77: bit 4 from PPU1 open bus, bit 5 never.
  SFCPPU1Block.PPU1OpenBus = 0x30;
  STAT77 = 0xC1;
  EXPECT_EQ(R(0x3E), 0xD1);
  // STAT78 bit 5 from PPU2 open bus.
  SFCPPU2Block.PPU2OpenBus = 0x20;
  EXPECT_EQ(R(0x3F) & 0x20, 0x20);
}

TEST_F(Registers, ScrollAndMode7Latches) {
  W(0x0D, 0x12);
  W(0x0D, 0x34);
  EXPECT_EQ(SFCPPU1Block.BGOFS[0], 0x412);
  EXPECT_EQ(SFCPPU1Block.ScrollLatch, 0x34);
  W(0x0D, 0x56);
  EXPECT_EQ(SFCPPU1Block.BGOFS[0], 0x634);
  EXPECT_EQ(SFCPPU1Block.M7[6], 0x5634);
  W(0x12, 0x07);  // BG3VOFS takes bits 8-10 of its own old word
  EXPECT_EQ(SFCPPU1Block.BGOFS[5], (7 << 8) | (0x56 & 0xF8));
  // Product: M7A = -1, then $211C gets $FF and $80.
  W16(0x1B, 0xFFFF);
  W(0x1C, 0xFF);
  W(0x1C, 0x80);
  EXPECT_EQ(R(0x34), 0x80);
  EXPECT_EQ(R(0x35), 0x00);
  EXPECT_EQ(R(0x36), 0x00);
  W16(0x1B, 0x1234);
  W(0x1C, 0x10);
  const int32_t p = 0x1234 * 0x10;
  EXPECT_EQ(R(0x36), (p >> 16) & 0xFF);
  EXPECT_EQ(SFCPPU.M7Matrix[0], 0x1234);
}

TEST_F(Registers, DirectColourTable) {
  EXPECT_EQ(SFCDirectColourTable[0xFF], 28u | (28u << 8) | (24u << 16));
  EXPECT_EQ(SFCDirectColourTable[0x41], 4u | (0u << 8) | (8u << 16));
}

TEST_F(Registers, FixedColourChannels) {
  W(0x32, 0xE0 + 31);
  EXPECT_EQ(SFCPPU2Block.FixedColourWord, 0x7FFF);
  W(0x32, 0x1F & 3);
  EXPECT_EQ(SFCPPU2Block.FixedColourWord, 0x7FFF);
  W(0x32, 0x40 + 2);
  EXPECT_EQ(SFCPPU2Block.FixedColourWord, 0x7C5F);
  EXPECT_EQ(SFCPPU.FixedColour, 31u | (2u << 8) | (31u << 16));
}

// ---- VRAM ports ----

TEST_F(Registers, VRAMRemapping) {
  struct Case {
    uint8_t code;
    uint16_t in, out;
  };
  const Case cases[] = {
      {0, 0x1234, 0x1234}, {1, 0x0021, 0x0009}, {1, 0x00FF, 0x00FF}, {2, 0x0041, 0x0009}, {2, 0x01C0, 0x0007},
      {3, 0x0081, 0x0009}, {3, 0x0380, 0x0007}, {3, 0x7FFF, 0x7FFF}, {1, 0x1F20, 0x1F01},
  };
  for (const Case& c : cases) EXPECT_EQ(SFC_PPU_RemapVRAMAddress(c.code, c.in), c.out) << c.code << " " << c.in;
}

TEST_F(Registers, VRAMWritesLandInBlankingAndStepTheAddress) {
  // Vertical blanking after attach (flag $80), forced blank on.
  W(0x15, 0x80);
  VMADD(0x0100);
  W(0x18, 0x34);
  W(0x19, 0x12);
  EXPECT_EQ(VRAMWord(0x100), 0x1234);
  EXPECT_EQ(SFCPPU1Block.VRAMAddress, 0x101);
  // Active display: nothing lands, the address still steps.
  W(0x00, 0x0F);
  SFCVBlankFlag = 0;
  W(0x18, 0x78);
  W(0x19, 0x56);
  EXPECT_EQ(VRAMWord(0x101), 0);
  EXPECT_EQ(SFCPPU1Block.VRAMAddress, 0x102);
  // Remapped writes land at any time.
  W(0x15, 0x04);
  W(0x18, 0x99);
  EXPECT_EQ(SFCVRAM[SFC_PPU_RemapVRAMAddress(1, 0x102)], 0x99);
  EXPECT_EQ(SFCPPU1Block.VRAMAddress, 0x103);
  // Timing 0 with step 32; the high byte does not step.
  W(0x00, 0x80);
  W(0x15, 0x01);
  W(0x19, 0x11);
  EXPECT_EQ(SFCPPU1Block.VRAMAddress, 0x103);
  W(0x18, 0x22);
  EXPECT_EQ(SFCPPU1Block.VRAMAddress, 0x123);
  // Step codes 2 and 3 are both 128; $FFFF wraps to 0, $8000 is word 0.
  for (uint8_t inc : {0x82, 0x83}) {
    W(0x15, inc);
    VMADD(0x1000);
    W(0x19, 0);
    EXPECT_EQ(SFCPPU1Block.VRAMAddress, 0x1080) << int(inc);
  }
  W(0x15, 0x80);
  VMADD(0xFFFF);
  W(0x19, 0x44);
  EXPECT_EQ(SFCPPU1Block.VRAMAddress, 0);
  EXPECT_EQ(SFCVRAM[32768 + 0x7FFF], 0x44);
  VMADD(0x8000);
  W(0x18, 0x66);
  EXPECT_EQ(SFCVRAM[0], 0x66);
}

TEST_F(Registers, VRAMReadsGoThroughThePrefetch) {
  SetVRAMWord(0x200, 0xBEEF);
  SetVRAMWord(0x201, 0xCAFE);
  SetVRAMWord(0x300, 0x1111);
  W(0x15, 0x00);  // timing 0, step 1
  VMADD(0x0200);
  // VMADDL alone leaves the prefetch: the first read returns the old latch.
  W(0x16, 0x01);
  EXPECT_EQ(R(0x39), 0xEF);
  EXPECT_EQ(R(0x3A), 0xCA);  // refilled from $201, address now $202
  EXPECT_EQ(R(0x3A), 0xCA);  // timing 0: $213A never steps
  EXPECT_EQ(SFCPPU1Block.VRAMAddress, 0x202);
  // Timing 1: $2139 only delivers; $213A refills and steps by 128.
  W(0x15, 0x82);
  VMADD(0x0300);
  EXPECT_EQ(R(0x39), 0x11);
  EXPECT_EQ(SFCPPU1Block.VRAMAddress, 0x300);
  EXPECT_EQ(R(0x3A), 0x11);
  EXPECT_EQ(SFCPPU1Block.VRAMAddress, 0x380);
  EXPECT_EQ(SFCPPU1Block.PPU1OpenBus, 0x11);
}

TEST_F(Registers, VRAMWriteClearsOnlyItsTileTag) {
  // A 4bpp tile at word $1000 owns tags $200 and $201; a high-plane write to
  // $1009 clears only $201.
  SFCPPU.TileCacheTags[0x200] = 2;
  SFCPPU.TileCacheTags[0x201] = 2;
  W(0x15, 0x80);
  VMADD(0x1009);
  W(0x19, 0xFF);
  EXPECT_EQ(SFCPPU.TileCacheTags[0x200], 2);
  EXPECT_EQ(SFCPPU.TileCacheTags[0x201], 0);
}

// ---- windows ----

TEST_F(Registers, WindowMasks) {
  struct Case {
    const char* name;
    uint8_t w12sel, wh0, wh1, wh2, wh3, wbglog, tm, tmw;
    int in[4];   // x values that must be masked (-1: unused)
    int out[4];  // x values that must show
  };
  const Case cases[] = {
      {"inside l=r=100", 0x02, 100, 100, 0, 0, 0, 1, 1, {100, -1, -1, -1}, {99, 101, 0, 255}},
      {"inside l=r=5 empty", 0x02, 5, 5, 0, 0, 0, 1, 1, {-1, -1, -1, -1}, {5, 4, 6, 0}},
      {"outside l=r=100 all", 0x03, 100, 100, 0, 0, 0, 1, 1, {0, 100, 255, -1}, {-1, -1, -1, -1}},
      {"outside 0..255 none", 0x03, 0, 255, 0, 0, 0, 1, 1, {-1, -1, -1, -1}, {0, 128, 255, -1}},
      {"TMW clear shows", 0x02, 10, 200, 0, 0, 0, 1, 0, {-1, -1, -1, -1}, {10, 100, 200, -1}},
      {"TM clear hides", 0x00, 0, 0, 0, 0, 0, 0, 0, {0, 128, 255, -1}, {-1, -1, -1, -1}},
      {"window 2 alone", 0x08, 0, 0, 50, 60, 0, 1, 1, {50, 60, -1, -1}, {49, 61, -1, -1}},
      {"OR", 0x0A, 10, 20, 15, 30, 0, 1, 1, {10, 25, 30, -1}, {9, 31, -1, -1}},
      {"AND", 0x0A, 10, 20, 15, 30, 1, 1, 1, {15, 20, -1, -1}, {10, 14, 21, 30}},
      {"XOR", 0x0A, 10, 20, 15, 30, 2, 1, 1, {10, 14, 21, 30}, {15, 20, 9, 31}},
      {"XNOR both empty", 0x0A, 5, 5, 5, 5, 3, 1, 1, {0, 5, 255, -1}, {-1, -1, -1, -1}},
      {"outside w1 AND w2", 0x0B, 10, 20, 15, 30, 1, 1, 1, {21, 30, -1, -1}, {15, 20, 31, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    W(0x23, c.w12sel);
    W(0x26, c.wh0);
    W(0x27, c.wh1);
    W(0x28, c.wh2);
    W(0x29, c.wh3);
    W(0x2A, c.wbglog);
    W(0x2C, c.tm);
    W(0x2E, c.tmw);
    SFC_PPU_BuildLayerMask(SFCPPU, 0, 0);
    for (int x : c.in) {
      if (x < 0) continue;
      EXPECT_NE(SFCPPU.WindowMask[0][x], 0) << x;
    }
    for (int x : c.out) {
      if (x < 0) continue;
      EXPECT_EQ(SFCPPU.WindowMask[0][x], 0) << x;
    }
  }
  // No colour window enabled: every x is outside it.
  W(0x25, 0x00);
  SFC_PPU_BuildColourWindow(SFCPPU);
  for (int x = 0; x < 256; x++) ASSERT_EQ(SFCPPU.ColourWindowMask[x], 0);
}

TEST_F(Registers, MaskFlagsFollowTheirRegisters) {
  W(0x2E, 0x1F);
  W(0x2F, 0x04);
  std::memset(SFCPPU.MaskDirty, 0, 11);
  W(0x24, 0x00);  // unchanged W34SEL
  W(0x2B, 0x00);  // unchanged WOBJLOG
  W(0x2E, 0xFF);  // TMW bits 5-7 only
  for (int i = 0; i < 11; i++) EXPECT_EQ(SFCPPU.MaskDirty[i], 0) << i;
  W(0x24, 0x20);
  EXPECT_EQ(SFCPPU.MaskDirty[2], 1);
  EXPECT_EQ(SFCPPU.MaskDirty[3], 1);
  EXPECT_EQ(SFCPPU.MaskDirty[7], 1);  // sub BG3 by TSW bit 2
  EXPECT_EQ(SFCPPU.MaskDirty[8], 0);
  EXPECT_EQ(SFCPPU.MaskDirty[0], 0);
  std::memset(SFCPPU.MaskDirty, 0, 11);
  W(0x26, 9);
  for (int i = 0; i < 5; i++) EXPECT_EQ(SFCPPU.MaskDirty[i], 1);
  EXPECT_EQ(SFCPPU.MaskDirty[7], 1);
  EXPECT_EQ(SFCPPU.MaskDirty[6], 0);
  EXPECT_EQ(SFCPPU.MaskDirty[10], 1);
}

TEST_F(Registers, BGMODEResetsMapRowsOnlyOnChange) {
  W(0x05, 0x01);
  SFCPPU.MapRowKey[0] = 3;
  W(0x05, 0x01);
  EXPECT_EQ(SFCPPU.MapRowKey[0], 3);
  W(0x05, 0x09);
  EXPECT_EQ(SFCPPU.MapRowKey[0], 0x8000);
  EXPECT_EQ(SFCPPU.ModeLineProc, SFCModeLineTable[9]);
  EXPECT_NE(SFCModeLineTable[9], SFCModeLineTable[1]);
  EXPECT_EQ(SFCModeLineTable[8], SFCModeLineTable[0]);
}

TEST_F(Registers, SETINIOverscanMovesVerticalBlanking) {
  W(0x00, 0x0F);
  SFCVCounter = 230;
  SFC_PPU_LineStart();
  EXPECT_EQ(SFCVBlankFlag, 0x80);
  uint8_t told = 0xAA;
  static uint8_t* toldPtr;
  toldPtr = &told;
  SFCVBlankHook = [](uint8_t f) { *toldPtr = f; };
  W(0x33, 0x04);
  EXPECT_EQ(SFCVBlankFlag, 0);
  EXPECT_EQ(told, 0);
  // Blanking begins again at 240, with the OAM address reload.
  W(0x02, 0x20);
  W(0x04, 0);  // moves the address
  SFCVCounter = 240;
  SFC_PPU_LineStart();
  EXPECT_EQ(SFCVBlankFlag, 0x80);
  EXPECT_EQ(SFCVBlankStart, 0x80);
  EXPECT_EQ(told, 0x80);
  EXPECT_EQ(SFCPPU1Block.OAMAddress[0] | SFCPPU1Block.OAMAddress[1] << 8, 0x240);
  SFCVBlankHook = [](uint8_t) {};
}

TEST_F(Registers, Mode7StartCoordinates) {
  // M7HOFS - M7X = $1005 reduces to -1019, $0FFF to 1023; identity matrix.
  W16(0x1B, 0x0100);
  W16(0x1E, 0x0100);
  W16(0x1F, 0x0000);
  W16(0x0D, 0x1005);
  SFC_PPU_M7BuildLineTables(SFCPPU);
  EXPECT_EQ(SFCPPU.M7StartX[0], -1019 * 256);
  W16(0x0D, 0x0FFF);
  SFC_PPU_M7BuildLineTables(SFCPPU);
  EXPECT_EQ(SFCPPU.M7StartX[0], 1023 * 256);
  EXPECT_EQ(SFCPPU.M7StartY[5], 5 * 256);
}

}  // namespace
}  // namespace sfc_ppu_test
