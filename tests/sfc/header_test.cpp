// The internal header: where it is found, its normalised copy and its texts.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sfc/sfc_header.h"

namespace {

// An image region large enough for the extended place, with chosen evidence
// at each of the three places: bit 0 a valid complement pair, bit 1 a reset
// vector into ROM.
std::vector<uint8_t> ImageWithEvidence(int low, int high, int extended, uint16_t reset = 0x8000) {
  // The size leaves room for the extended place at $40FFB0 and its reset vector at +$4D; every
  // byte not placed stays zero.
  std::vector<uint8_t> image(0x410000 + 0x100, 0);
  auto place = [&](uint32_t base, int e) {
    if (e & 1) {
      // $1234 at +$2C and $EDCB at +$2E are each other's complement: together they make $FFFF.
      image[base + 0x2C] = 0x34, image[base + 0x2D] = 0x12;
      image[base + 0x2E] = 0xCB, image[base + 0x2F] = 0xED;
    }
    // The reset vector sits at base + $4C, low byte first, which is $7FFC for the low place.
    if (e & 2) image[base + 0x4C] = static_cast<uint8_t>(reset), image[base + 0x4D] = reset >> 8;
  };
  place(0x7FB0, low);
  place(0xFFB0, high);
  place(0x40FFB0, extended);
  return image;
}

// A reset vector into ROM outweighs a complement pair: {2,1} stays low and {1,2} goes high. With
// no evidence anywhere the answer is the low place, and evidence at the low place keeps the
// extended one out in {1,0,3} and {2,0,3}.
TEST(SFCHeader, Locate) {
  struct Case {
    int Low, High, Extended;
    uint32_t Offset;
  } cases[] = {
      {0, 0, 0, 0x7FB0},    {1, 3, 0, 0xFFB0},    {3, 3, 0, 0xFFB0},   {3, 2, 0, 0x7FB0},
      {1, 1, 0, 0x7FB0},    {2, 1, 0, 0x7FB0},    {1, 2, 0, 0xFFB0},   {0, 1, 0, 0xFFB0},
      {0, 0, 1, 0x40FFB0},  {0, 2, 1, 0xFFB0},    {0, 2, 3, 0x40FFB0}, {0, 3, 3, 0x40FFB0},
      {0, 3, 2, 0xFFB0},    {1, 0, 3, 0x7FB0},    {2, 0, 3, 0x7FB0},
  };
  for (const Case& c : cases) {
    auto image = ImageWithEvidence(c.Low, c.High, c.Extended);
    EXPECT_EQ(SFCHeader_Locate(image.data()), c.Offset) << c.Low << c.High << c.Extended;
  }
  // A reset vector of $FFF8 and up, or below $8000, is no evidence.
  for (uint16_t reset : {0xFFF8, 0xFFFF, 0x7FFF}) {
    auto image = ImageWithEvidence(0, 2, 0, reset);
    EXPECT_EQ(SFCHeader_Locate(image.data()), 0x7FB0u) << reset;
  }
  // $FFF7 is still taken as evidence, so here the choice moves to the high place.
  auto image = ImageWithEvidence(0, 2, 0, 0xFFF7);
  EXPECT_EQ(SFCHeader_Locate(image.data()), 0xFFB0u);
}

TEST(SFCHeader, OldStyleHeaderIsNormalised) {
  uint8_t h[48];
  std::memset(h, 0x41, sizeof(h));
  // When byte 42 is not $33, the copy takes the maker code as the hex digits of that byte ("01"),
  // zeroes bytes 2-15 and stores $33 as the old maker.
  h[42] = 0x01;
  SFCHeader_Load(h);
  EXPECT_EQ(SFCHeaderCopy.MakerCode[0], '0');
  EXPECT_EQ(SFCHeaderCopy.MakerCode[1], '1');
  for (int i = 2; i < 16; i++) EXPECT_EQ(reinterpret_cast<uint8_t*>(&SFCHeaderCopy)[i], 0) << i;
  EXPECT_EQ(SFCHeaderCopy.OldMaker, 0x33);
  EXPECT_EQ(SFCHeaderCopy.Title[0], 0x41);
  TShortStr text;
  SFCHeader_GetMakerText(text);
  EXPECT_EQ(text.Str(), "Nintendo");

  // With $33 the extended fields are kept: the game code stays $41 and the maker code comes from
  // bytes 0-1, "C3".
  h[42] = 0x33;
  h[0] = 'C', h[1] = '3';
  SFCHeader_Load(h);
  EXPECT_EQ(SFCHeaderCopy.GameCode[0], 0x41);
  SFCHeader_GetMakerText(text);
  EXPECT_EQ(text.Str(), "SQUARE");
}

TEST(SFCHeader, CartridgeTypes) {
  struct Case {
    uint8_t Type;
    const char* Text;
    bool Battery, RAM;
    uint8_t Chip;
  } cases[] = {
      {0x00, "ROM", false, false, 255},
      {0x01, "ROM / RAM", false, true, 255},
      {0x02, "ROM / RAM / Battery", true, true, 255},
      {0x03, "ROM / DSP", false, false, 0},
      {0x13, "ROM / Super FX", false, false, 1},
      {0x14, "ROM / Super FX / RAM", false, true, 1},
      {0x25, "ROM / OBC1 / RAM / Battery", true, true, 2},
      {0x35, "ROM / SA-1 / RAM / Battery", true, true, 3},
      {0x43, "ROM / S-DD1", false, false, 4},
      {0x56, "ROM / S-RTC / Battery", true, true, 5},
      {0x63, "ROM / Unknown", false, false, 6},
      {0xE3, "ROM / Other", false, false, 14},
      {0xF9, "ROM / Custom Chip / RTC-4513 / RAM / Battery", true, true, 15},
      {0xFA, "ROM / Custom Chip / RAM / Battery", true, true, 15},
      {0x07, "ROM", false, true, 0},
      {0x32, "ROM / RAM / Battery", false, true, 255},  // only type 2 itself has the battery flag
  };
  // When the low nibble is 3 or more, the coprocessor number is the high nibble ($E3 gives 14);
  // otherwise it is 255. $07 and $32 show that the text, the RAM flag and the battery flag are
  // worked out apart.
  for (const Case& c : cases) {
    SFCHeaderCopy.CartType = c.Type;
    TShortStr text;
    SFCHeader_GetTypeText(text);
    EXPECT_EQ(text.Str(), c.Text) << std::hex << int(c.Type);
    EXPECT_EQ(SFCHeader_BatteryFlags(), c.Battery) << std::hex << int(c.Type);
    EXPECT_EQ(SFCHeader_HasRAM(), c.RAM) << std::hex << int(c.Type);
    EXPECT_EQ(SFCHeader_Coprocessor(), c.Chip) << std::hex << int(c.Type);
  }
}

TEST(SFCHeader, Texts) {
  TShortStr t;
  SFCHeaderCopy.ROMSize = 10;
  // Size n means 2^n KB: 10 gives 1024 KB, that is 8M bits.
  SFCHeader_GetROMSizeText(t);
  EXPECT_EQ(t.Str(), "8M Bit");
  SFCHeaderCopy.ROMSize = 0x17;  // the high nibble is ignored
  SFCHeader_GetROMSizeText(t);
  EXPECT_EQ(t.Str(), "1M Bit");
  // RAM size 3 means 8 KB, that is 64K bits.
  SFCHeaderCopy.RAMSize = 3;
  SFCHeader_GetRAMSizeText(t);
  EXPECT_EQ(t.Str(), "64K Bit");
  SFCHeaderCopy.RAMSize = 0;
  SFCHeader_GetRAMSizeText(t);
  EXPECT_EQ(t.Str(), "No RAM");
  // 1023 stays in K bits.
  SFCHeader_KBitText(1023, t);
  EXPECT_EQ(t.Str(), "1023K Bit");

  struct {
    uint8_t Destination;
    const char* Text;
  } regions[] = {{0, "SHVC"}, {1, "SNS"}, {2, "SPAL"}, {4, "04"}, {13, "SKOR"},
                 {14, "0E"}, {17, "SAUS"}, {18, "12"}, {255, "FF"}};
  // Destinations with no name come out as two upper-case hex digits: 14 as "0E", 255 as "FF".
  for (auto r : regions) {
    SFCHeaderCopy.Destination = r.Destination;
    SFCHeader_GetRegionText(t);
    EXPECT_EQ(t.Str(), r.Text);
  }

  SFCHeaderCopy.MapMode = 0x3A;
  SFCHeader_GetMapModeText(t);
  EXPECT_EQ(t.Str(), "3A");
  SFCHeaderCopy.Version = 12;
  SFCHeader_GetVersionText(t);
  EXPECT_EQ(t.Str(), "12");
  // The complement is stored low byte first and printed high byte first.
  SFCHeaderCopy.Complement[0] = 0xCD, SFCHeaderCopy.Complement[1] = 0xAB;
  SFCHeader_GetComplementText(t);
  EXPECT_EQ(t.Str(), "ABCD");
  std::memcpy(SFCHeaderCopy.Title, "TITLE\0\0  MORE        ", 21);
  SFCHeader_GetTitle(t);
  // The NULs inside do not end the title: all 21 bytes count.
  EXPECT_EQ(t.Len, 21);
  EXPECT_EQ(t.Str().substr(0, 5), "TITLE");
}

}  // namespace
