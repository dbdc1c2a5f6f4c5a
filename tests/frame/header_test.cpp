/*
 * Tests the header helpers: packing two hex digits into a maker code and back, the maker-name
 * table and its lookup, and the game-code extractor. The string helpers seed their output with
 * text and return what the call leaves in it. Maker codes are two characters packed into a
 * uint16_t, and old one-byte codes reach the table through their two hex digits.
 */
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "frame/header.h"

namespace {
std::string Maker(uint16_t code) {
  // Seeded with text so that an expected empty result, as for " XYZ", shows the call replaces the
  // buffer's contents rather than leaving or appending to them.
  TShortStr out("previous");
  Header_MakerName(code, out);
  return out.Str();
}
std::string MakerOf(const char* two) { return Maker(Header_MakerCode(two[0], two[1])); }

std::string GameCode(const char* four) {
  TShortStr out("previous");
  Header_GameCode(out, four);
  return out.Str();
}
}  // namespace

TEST(HeaderHex, ByteToCharsAndBack) {
  EXPECT_EQ(Header_ByteToHexChars(0x3A), Header_MakerCode('3', 'A'));
  // 0x01 packs as '0' in the low byte (0x30) and '1' in the high byte (0x31), so the first
  // character given to Header_MakerCode goes in the low byte.
  EXPECT_EQ(Header_ByteToHexChars(0x01), 0x3130);
  EXPECT_EQ(Header_HexCharsToByte(Header_MakerCode('7', 'F')), 0x7F);
  // Lower-case and mixed-case digits parse as well as upper case.
  EXPECT_EQ(Header_HexCharsToByte(Header_MakerCode('a', 'f')), 0xAF);
  EXPECT_EQ(Header_HexCharsToByte(Header_MakerCode('C', 'e')), 0xCE);
  for (int b = 0; b < 256; b++)
    ASSERT_EQ(Header_HexCharsToByte(Header_ByteToHexChars(static_cast<uint8_t>(b))), b);
}

TEST(HeaderMaker, Names) {
  struct Case {
    const char* code;
    const char* name;
  } cases[] = {
      {"01", "Nintendo"},        {"0J", "Mitsui Fudosan/Dentsu"},
      {"13", "Electronic Arts"}, {"04", "Electronic Arts"},
      {"69", "Electronic Arts"}, {"84", "Koei"},
      {"17", "Koei"},            {"C8", "Koei"},
      {"86", "Tokuma Shoten Intermedia"},
      {"FE", "Davidson."},       {"G6", "SIMS"},
      {"78", "T*HQ"},            {"8F", "I'Max"},
      {"4X", "GT"},              {"14", "Masaya"},
      {"00", "Not Licensed"},    {"07", "Not Licensed"},
      {"11", "Not Licensed"},    {"0a", "Not Licensed"},
      {"6e", "Not Licensed"},    {"ZZ", "Not Licensed"},
  };
  // Lower-case codes such as "0a" find no entry even though the hex parser takes lower case, and
  // several codes share one name.
  for (const Case& c : cases) EXPECT_EQ(MakerOf(c.code), c.name) << c.code;
  EXPECT_EQ(Maker(uint16_t{0}), "Not Licensed");
  EXPECT_EQ(Maker(0xFFFF), "Not Licensed");
  // Old one-byte codes go through their hex digits.
  EXPECT_EQ(Maker(Header_ByteToHexChars(0x01)), "Nintendo");
  EXPECT_EQ(Maker(Header_ByteToHexChars(0xC3)), "SQUARE");
  // 0xC3 becomes "C3", which the table holds; 0x33 becomes "33", which it does not.
  EXPECT_EQ(Maker(Header_ByteToHexChars(0x33)), "Not Licensed");
}

TEST(HeaderMaker, TableHasEveryCodeOnce) {
  EXPECT_EQ(HeaderMakerCount, 254);
  std::set<uint16_t> codes;
  size_t longest = 0;
  for (int i = 0; i < HeaderMakerCount; i++) {
    const THeaderMaker& m = HeaderMakers[i];
    EXPECT_TRUE(codes.insert(m.Code).second) << m.Name;
    longest = std::max(longest, std::string(m.Name).size());
    // Codes are two of 0-9 / A-Z.
    for (uint8_t c : {static_cast<uint8_t>(m.Code), static_cast<uint8_t>(m.Code >> 8)})
      EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) << m.Name;
  }
  EXPECT_EQ(longest, 24u);
}

// Characters are kept from the start while they are 0-9 or A-Z; the first other one (space, '?',
// lower case, NUL) ends the code, so a leading space gives an empty result.
TEST(HeaderGameCode, LeadingCodeCharacters) {
  struct Case {
    const char* source;
    const char* code;
  } cases[] = {
      {"ABCD", "ABCD"}, {"AB1?", "AB1"}, {"AB  ", "AB"}, {" XYZ", ""},
      {"abcd", ""},     {"09Z9", "09Z9"}, {"A\0BC", "A"},
  };
  for (const Case& c : cases) EXPECT_EQ(GameCode(c.source), c.code) << c.source;
}
