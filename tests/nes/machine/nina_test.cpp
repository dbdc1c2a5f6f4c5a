// The NINA header texts of the header report.
#include <gtest/gtest.h>

#include <cstring>

#include "nes/nes_machine.h"
#include "nes/nina.h"

namespace {

// Tests the routines that turn a NINA header into report text. SetHeader zeroes the shared
// NINAHeader.Bytes and then writes only the listed bytes, so each case sees exactly the bytes it
// sets. Text runs one routine into a fresh TShortStr and returns its string. Most checks are
// tables of header byte values paired with the text they should produce.
struct NINAFields {
  uint8_t at;
  uint8_t value;
};

// Zeroing comes first because the header is global: bytes left over from an earlier case would
// change the texts of the next one.
void SetHeader(std::initializer_list<NINAFields> fields) {
  std::memset(NINAHeader.Bytes, 0, sizeof(NINAHeader.Bytes));
  for (NINAFields f : fields) NINAHeader.Bytes[f.at] = f.value;
}

std::string Text(void (*routine)(TShortStr&)) {
  TShortStr out;
  routine(out);
  return out.Str();
}

TEST(NINAHeaderTexts, CartridgeType) {
  struct Case {
    uint8_t b38, b15;
    const char* text;
  };
  const Case cases[] = {
      {0x90, 0x8B, "TKSROM"},
      {0x20, 0x2E, "UN1ROM"},
      {0x72, 0x0E, "SNROM / RAM / Battery"},
      {0x00, 0x00, "NROM"},
      {0xE0, 0x41, "Custom"},
      {0xF3, 0x00, "Other / Battery"},
      {0x51, 0x6E, "AN3ROM / RAM"},
      {0x40, 0x1F, "G*ROM"},
  };
  for (const Case& c : cases) {
    // Only bytes 38 and 15 are set, and all other bytes are zero, so the text depends on these two
    // alone.
    SetHeader({{38, c.b38}, {15, c.b15}});
    EXPECT_EQ(Text(NINA_Header_CartTypeText), c.text);
  }
}

TEST(NINAHeaderTexts, SizesAndVRAMControl) {
  struct Case {
    uint8_t b39, b40;
    const char* rom;
    const char* ram;
  };
  const Case cases[] = {
      {0x75, 0x00, "256K Bit / 1M Bit", "No RAM"},
      {0x05, 0x30, "256K Bit", "8K Bit"},
      {0x0F, 0x03, "256M Bit", "64K Bit"},
      {0x10, 0x07, "8K Bit / 16K Bit", "1M Bit"},
  };
  for (const Case& c : cases) {
    SetHeader({{39, c.b39}, {40, c.b40}});
    EXPECT_EQ(Text(NINA_Header_ROMSizeText), c.rom);
    EXPECT_EQ(Text(NINA_Header_RAMSizeText), c.ram);
  }
  const char* vram[] = {"Horizontal", "Vertical", "Single-Screen", "Single-Screen"};
  for (uint8_t v = 0; v < 4; v++) {
    // Bits 2-3 are set in every case, yet the expected text follows v alone, so those bits must
    // not change the result; bit 7 does, as the $81 case shows.
    SetHeader({{37, static_cast<uint8_t>(v | 0x0C)}});
    EXPECT_EQ(Text(NINA_Header_VRAMControlText), vram[v]);
  }
  SetHeader({{37, 0x81}});
  EXPECT_EQ(Text(NINA_Header_VRAMControlText), "Variable");
}

TEST(NINAHeaderTexts, MaskROMVersionsTitleAndChecksum) {
  SetHeader({{2, 'A'}, {3, 'B'}, {4, 'C'}, {5, 'D'}, {41, 0x21}, {43, 0x10}, {44, 0xCD}, {45, 0xAB}});
  TShortStr out;
  NINA_Header_MaskROMVersionText(out, 0);
  EXPECT_EQ(out.Str(), "NES-ABCD-0");
  // The same out is reused, and the expected text shows the second call replaces the first result
  // rather than appending to it.
  NINA_Header_MaskROMVersionText(out, 4);
  EXPECT_EQ(out.Str(), "PAL-ABCD-1");
  EXPECT_EQ(Text(NINA_Header_CheckSumText), "ABCD");

  // Region 0 is the licensee's own code: byte 42, or the two characters at
  // offset 0 when byte 42 is $33; the game code stops at the first other
  // character.
  SetHeader({{0, '0'}, {1, '8'}, {2, 'Z'}, {3, '9'}, {4, 'a'}, {41, 0x0F}, {42, 0x33}});
  NINA_Header_MaskROMVersionText(out, 0);
  EXPECT_EQ(out.Str(), "CAN-Z9-0");
  NINA_Header_MaskROMVersionText(out, 4);
  EXPECT_EQ(out.Str(), "CAP-Z9-0");
  SetHeader({{42, 178}});
  NINA_Header_MaskROMVersionText(out, 0);
  // All bytes but 42 are zero here, so the game code is empty and the two dashes meet.
  EXPECT_EQ(out.Str(), "BAN--0");
  SetHeader({{42, 2}});
  NINA_Header_MaskROMVersionText(out, 0);
  EXPECT_EQ(out.Str(), "--0");

  const char title[] = "A TITLE OF 21 CHARS!!";
  SetHeader({});
  // The 21 title bytes run from offset 16 up to byte 36, and the whole string is expected back.
  std::memcpy(NINAHeader.Bytes + 16, title, 21);
  EXPECT_EQ(Text(NINA_Header_TitleText), title);
}

TEST(NINAHeaderTexts, ManufacturerGoesThroughThePublisherTable) {
  TShortStr byNumber, byChars, expected;
  SetHeader({{42, 0x01}});
  NINA_Header_ManufacturerText(byNumber);
  SetHeader({{0, '0'}, {1, '1'}, {42, 0x33}});
  NINA_Header_ManufacturerText(byChars);
  EXPECT_EQ(byNumber.Str(), byChars.Str()) << "$01 and \"01\" name the same publisher";
  EXPECT_FALSE(byNumber.Str().empty());
}

}  // namespace
