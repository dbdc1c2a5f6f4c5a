// The Commodore 64's VIC-II: the raster interrupt, the registers' read
// values, the border picture drawn from $D020 as the beam passes, and the
// viewers' accessors.
#include <gtest/gtest.h>

#include "frame/bus.h"
#include "frame/sched.h"
#include "frame/video.h"
#include "systems/c64/c64_cpu.h"
#include "systems/c64/c64_vic.h"
#include "tests/systems/c64/c64_fixture.h"

namespace {

using c64test::Read;
using c64test::RunCycles;
using c64test::StartCode;
using c64test::Write;

class C64VICTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(c64test::LoadMachine(temp));
    // The processor idles in a loop of its own.
    StartCode(0x0200, {0x4C, 0x00, 0x02});
  }
  // Runs until the raster line is line (at its first cycle).
  static void RunToLine(uint32_t line) {
    for (int i = 0; i < 400 * 65 && C64VIC.RasterLine != line; i++) RunCycles(1);
    ASSERT_EQ(C64VIC.RasterLine, line);
  }
  testing_support::TempFolders temp;
};

TEST_F(C64VICTest, RasterInterruptAtTheCompareLine) {
  Write(0xD012, 0x30);
  Write(0xD01A, 0x01);
  RunToLine(47);
  EXPECT_EQ(Read(0xD019), 0x70);
  EXPECT_EQ(C64CPU.IRQLines, 0);
  RunToLine(48);
  EXPECT_EQ(Read(0xD019), 0xF1);
  EXPECT_EQ(C64CPU.IRQLines & C64_IRQ_VIC, C64_IRQ_VIC);
  Write(0xD019, 0x01);
  EXPECT_EQ(Read(0xD019), 0x70);
  EXPECT_EQ(C64CPU.IRQLines, 0);
  // Without the mask bit the flag rises but IRQ does not.
  Write(0xD01A, 0x00);
  EXPECT_EQ(Read(0xD01A), 0xF0);
  RunToLine(47);
  RunToLine(48);
  EXPECT_EQ(Read(0xD019), 0xF1);
  EXPECT_EQ(C64CPU.IRQLines, 0);
}

TEST_F(C64VICTest, CompareWrittenEqualToTheLineRaisesTheFlagAtOnce) {
  RunToLine(100);
  Write(0xD01A, 0x01);
  Write(0xD012, 100);
  EXPECT_EQ(Read(0xD019), 0xF1);
  EXPECT_EQ(C64CPU.IRQLines & C64_IRQ_VIC, C64_IRQ_VIC);
  // Bit 8 of the compare comes from $D011 bit 7: line 300.
  Write(0xD019, 0x01);
  Write(0xD012, 300 & 0xFF);
  EXPECT_EQ(Read(0xD019), 0x70);
  Write(0xD011, 0x9B);
  RunToLine(300);
  EXPECT_EQ(Read(0xD019), 0xF1);
}

TEST_F(C64VICTest, RasterLineReadsWithBit8InD011) {
  Write(0xD011, 0x1B);
  RunToLine(255);
  EXPECT_EQ(Read(0xD011), 0x1B);
  EXPECT_EQ(Read(0xD012), 255);
  RunToLine(256);
  EXPECT_EQ(Read(0xD011), 0x9B);
  EXPECT_EQ(Read(0xD012), 0);
  RunToLine(311);
  EXPECT_EQ(Read(0xD011), 0x9B);
  RunToLine(0);
  EXPECT_EQ(Read(0xD011), 0x1B);
}

TEST_F(C64VICTest, RegistersReadWithTheirFixedBits) {
  struct Case {
    uint8_t Reg, Written, Read;
  } cases[] = {
      {0x00, 0x12, 0x12}, {0x0F, 0x34, 0x34}, {0x10, 0x81, 0x81}, {0x15, 0x55, 0x55}, {0x16, 0x08, 0xC8},
      {0x18, 0x14, 0x15}, {0x1A, 0x01, 0xF1}, {0x1C, 0x0F, 0x0F}, {0x20, 0x0E, 0xFE}, {0x26, 0x01, 0xF1},
      {0x27, 0x07, 0xF7}, {0x2E, 0x0A, 0xFA}, {0x13, 0x99, 0x00}, {0x2F, 0x00, 0xFF}, {0x3F, 0x12, 0xFF},
  };
  for (const Case& c : cases) {
    Write(static_cast<uint16_t>(0xD000 + c.Reg), c.Written);
    EXPECT_EQ(Read(static_cast<uint16_t>(0xD000 + c.Reg)), c.Read) << std::hex << int(c.Reg);
    EXPECT_EQ(Read(static_cast<uint16_t>(0xD340 + c.Reg)), c.Read) << "repeated every 64 bytes";
  }
  EXPECT_EQ(C64_VIC_GetSpriteEntry(0)[1], 1) << "$D010 bit 0 is sprite 0's X bit 8";
  EXPECT_EQ(C64_VIC_GetSpriteEntry(7)[1], 1);
  EXPECT_EQ(C64_VIC_GetSpriteEntry(7)[2], 0x34) << "$D00F is sprite 7's Y";
  EXPECT_EQ(C64_VIC_GetSpriteEntry(7)[3], 0x0A);
}

TEST_F(C64VICTest, ViewerAccessors) {
  Write(0xD018, 0x14);
  EXPECT_EQ(C64_VIC_ScreenAddress(0x28), 0x0428);
  EXPECT_EQ(C64_VIC_CharAddress(0x10), 0x1010);
  EXPECT_EQ(C64_VIC_BitmapAddress(0x10), 0x0010);
  Write(0xD018, 0x08);
  EXPECT_EQ(C64_VIC_BitmapAddress(0x10), 0x2010);
  Write(0xD011, 0x7B);
  EXPECT_EQ(C64_VIC_GetDisplayEnable(), 1);
  EXPECT_EQ(C64_VIC_GetBitmapMode(), 1);
  EXPECT_EQ(C64_VIC_GetExtendedColour(), 1);
  EXPECT_EQ(C64_VIC_GetYScroll(), 3);
  Write(0xD021, 0xF6);
  EXPECT_EQ(C64_VIC_GetBackground0(), 6);
}

// The frame shows $D020 as the beam passes: 8 pixels a processor cycle from
// each line's start, 368 of them on lines 0-241.
TEST_F(C64VICTest, BorderColourChangesBecomeBandsAndStripes) {
  ColorTable[0] = 0x000000;
  ColorTable[1] = 0xFFFFFF;
  ColorTable[2] = 0xFF0000;
  RunToLine(10);
  Write(0xD020, 1);  // at the line's first cycle
  RunCycles(20);
  Write(0xD020, 2);
  RunToLine(11);
  const uint32_t* row = FrameLines[10];
  // A write in a line's first cycle colours the line from pixel 0; the beam
  // passes 8 pixels a cycle, so one 20 cycles later from pixel 160.
  EXPECT_EQ(FrameLines[9][kC64FrameWidth - 1], 0x000000u);
  EXPECT_EQ(row[0], 0xFFFFFFu);
  EXPECT_EQ(row[159], 0xFFFFFFu);
  EXPECT_EQ(row[160], 0xFF0000u);
  EXPECT_EQ(row[kC64FrameWidth - 1], 0xFF0000u);
  RunToLine(12);
  EXPECT_EQ(FrameLines[11][0], 0xFF0000u) << "a line of one colour: a stripe";
  EXPECT_EQ(FrameLines[11][kC64FrameWidth - 1], 0xFF0000u);
}

TEST_F(C64VICTest, AFrameIs312LinesOf65Cycles) {
  RunToLine(0);
  const uint32_t blits = FramesBlitted;
  RunCycles(312 * 65 - 1);
  EXPECT_EQ(C64VIC.RasterLine, 311);
  EXPECT_EQ(FramesBlitted, blits);
  RunCycles(1);
  EXPECT_EQ(C64VIC.RasterLine, 0);
  EXPECT_EQ(FramesBlitted, blits + 1);
  EXPECT_EQ(FrameWidth, kC64FrameWidth);
  EXPECT_EQ(FrameHeight, kC64FrameHeight);
}

}  // namespace
