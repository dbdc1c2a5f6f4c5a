// The 512-colour model and "nes/palette.bin".
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "nes/nes_palette.h"
#include "tests/support/test_support.h"

namespace {

uint32_t RGB(uint32_t r, uint32_t g, uint32_t b) { return (r << 16) | (g << 8) | b; }

TEST(NESPalette, ModelColours) {
  struct Case {
    uint32_t index;
    uint32_t colour;
  };
  const Case cases[] = {
      {0x00, RGB(95, 95, 95)},     {0x30, RGB(248, 248, 248)}, {0x20, RGB(248, 248, 248)},
      {0x2D, RGB(72, 72, 72)},     {0x3D, RGB(176, 176, 176)}, {0x16, RGB(141, 57, 45)},
      {0x2A, RGB(112, 199, 83)},   {0x12, RGB(68, 66, 192)},   {0x21, RGB(118, 166, 246)},
      {0x38, RGB(218, 218, 166)},  {0x01, RGB(0, 34, 93)},     {0x0C, RGB(0, 48, 56)},
      {0x70, RGB(235, 192, 187)},  // $30 with red emphasis
      {0x96, RGB(94, 43, 4)},      // $16 with green emphasis
      {0x1F0, RGB(161, 161, 161)}, // all three emphasis bits dim a flat signal evenly
      // Flat signals below the black level clamp to black.
      {0x0D, 0}, {0x1D, 0}, {0x0E, 0}, {0x0F, 0}, {0x1E, 0}, {0x3F, 0}, {0x1CE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.index);
    EXPECT_EQ(NES_PaletteColor(c.index), c.colour);
  }
  // Levels 2 and 3 share the high level, so hue 0 gives the same colour,
  // with any emphasis too; hue 13 does not.
  for (uint32_t e = 0; e < 8; e++)
    EXPECT_EQ(NES_PaletteColor(0x20 | (e << 6)), NES_PaletteColor(0x30 | (e << 6))) << e;
  EXPECT_NE(NES_PaletteColor(0x2D), NES_PaletteColor(0x3D));
}

class PaletteFile : public ::testing::Test {
 protected:
  void SetUp() override { NES_BuildPalette(); }
  void TearDown() override { NES_BuildPalette(); }
  testing_support::TempFolders folders_;
};

TEST_F(PaletteFile, FullFileReplacesTheUnemphasisedColours) {
  std::vector<uint8_t> bytes(192);
  for (int i = 0; i < 192; i++) bytes[i] = static_cast<uint8_t>(i + 1);
  std::string name = folders_.Path("palette.bin");
  testing_support::WriteFile(name, bytes);
  NES_LoadPalette(name);
  EXPECT_EQ(NESColourTable[0], RGB(1, 2, 3));
  EXPECT_EQ(NESColourTable[63], RGB(190, 191, 192));
  EXPECT_EQ(NESColourTable[64], NES_PaletteColor(64));
  EXPECT_EQ(NESColourTable[0x1FF], NES_PaletteColor(0x1FF));
}

TEST_F(PaletteFile, ShortFileReplacesOnlyCompleteTriples) {
  // 100 bytes: 33 complete triples and one stray byte.
  std::vector<uint8_t> bytes(100, 0xAB);
  std::string name = folders_.Path("short.bin");
  testing_support::WriteFile(name, bytes);
  NES_LoadPalette(name);
  EXPECT_EQ(NESColourTable[0], RGB(0xAB, 0xAB, 0xAB));
  EXPECT_EQ(NESColourTable[32], RGB(0xAB, 0xAB, 0xAB));
  EXPECT_EQ(NESColourTable[33], NES_PaletteColor(33));
  EXPECT_EQ(NESColourTable[63], NES_PaletteColor(63));
}

TEST_F(PaletteFile, MissingOrEmptyFileKeepsTheTable) {
  NESColourTable[5] = 0x010203;
  NES_LoadPalette(folders_.Path("absent.bin"));
  EXPECT_EQ(NESColourTable[5], 0x010203u);
  std::string empty = folders_.Path("empty.bin");
  testing_support::WriteFile(empty, std::vector<uint8_t>());
  NES_LoadPalette(empty);
  EXPECT_EQ(NESColourTable[5], 0x010203u);
  // A longer file is read up to its first 192 bytes.
  std::vector<uint8_t> longer(300, 0x11);
  std::string name = folders_.Path("long.bin");
  testing_support::WriteFile(name, longer);
  NES_LoadPalette(name);
  EXPECT_EQ(NESColourTable[63], RGB(0x11, 0x11, 0x11));
  EXPECT_EQ(NESColourTable[64], NES_PaletteColor(64));
}

}  // namespace
