/*
 * Tests for the shared CRC, hex, text, memory and date helpers and the line parser, each comparing
 * against literal expected values. TShortStr is the common output; the tests show its appends
 * stopping at 255 characters. The parser tests walk one multi-line text: lines, then tokens,
 * characters, hex and searches inside each line.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "frame/common.h"
#include "frame/crc32.h"

TEST(Crc32, CheckValueAndPieces) {
  // 0xCBF43926 is the standard CRC-32 check value for "123456789". Splitting the input across two
  // calls must give the same result, and a zero length returns the incoming CRC unchanged.
  EXPECT_EQ(CRC32_Update(0, "123456789", 9), 0xCBF43926u);
  uint32_t crc = CRC32_Update(0, "1234", 4);
  EXPECT_EQ(CRC32_Update(crc, "56789", 5), 0xCBF43926u);
  EXPECT_EQ(CRC32_Update(0x1234, "x", 0), 0x1234u);
}

TEST(CommonHex, Family) {
  struct Case {
    void (*fn)(uint32_t, TShortStr&);
    uint32_t value;
    const char* text;
  } cases[] = {
      {Common_PStrHexByteU, 0x1234ABCD, "CD"}, {Common_PStrHexByteL, 0x1234ABCD, "cd"},
      {Common_PStrHexWordU, 0x1234ABCD, "ABCD"}, {Common_PStrHexWordL, 0x1234ABCD, "abcd"},
      {Common_PStrHex24U, 0x12ABCDEF, "ABCDEF"}, {Common_PStrHex24L, 0x12ABCDEF, "abcdef"},
      {Common_PStrHex32U, 0x0012ABCD, "0012ABCD"}, {Common_PStrHex32L, 0xDEADBEEF, "deadbeef"},
  };
  for (const Case& c : cases) {
    // Starting from non-empty text shows that each formatter replaces the contents rather than
    // appending.
    TShortStr out("previous text");
    c.fn(c.value, out);
    EXPECT_EQ(out.Str(), c.text);
  }
  char tmpl[] = "[....]";
  // Writes four characters in place with no terminator, so the closing bracket survives.
  Common_PutHexWordL(tmpl + 1, 0xBEEF);
  EXPECT_STREQ(tmpl, "[beef]");
  TShortStr t("a");
  Common_PStrAppendHexWordL(t, 0x1F2E);
  Common_PStrAppendHexByteL(t, 0xA0);
  EXPECT_EQ(t.Str(), "a1f2ea0");
}

TEST(CommonText, AppendSetLengthAndLimits) {
  TShortStr s("AB");
  Common_PStrSetLength(s, 5);
  EXPECT_EQ(s.Str(), "AB   ");
  TShortStr t("ABCDE");
  Common_PStrSetLength(t, 2);
  EXPECT_EQ(t.Str(), "AB");

  std::string long300(300, 'x');
  TShortStr p;
  Common_PStrAppendPChar(p, long300.c_str());
  // Appending from a C string stops at 254 characters here, one fewer than the 255 reached by
  // Common_PStrAppend below.
  EXPECT_EQ(p.Len, 254);

  // Appends stop at 255 characters instead of running past the buffer.
  TShortStr full(std::string(250, 'a'));
  Common_PStrAppend(full, TShortStr("0123456789"));
  EXPECT_EQ(full.Len, 255);
  Common_PStrAppendChar(full, 'z');
  Common_PStrAppendCRLF(full);
  Common_PStrAppendHexWordL(full, 0x1234);
  EXPECT_EQ(full.Len, 255);
  // 250 'a' plus "0123456789" keeps only "01234", so Len is 255 and the last character is '4'. The
  // later char, CRLF and hex appends add nothing.
  EXPECT_EQ(full.Chars[254], '4');
}

TEST(CommonText, CompareFindAndParse) {
  EXPECT_FALSE(Common_PStrEqualsText(TShortStr(""), "anything"));
  // Only the TShortStr's own length is compared, making this a prefix test. An empty TShortStr is
  // never equal.
  EXPECT_TRUE(Common_PStrEqualsText(TShortStr("ABC"), "ABCDEF"));
  // A text holding a NUL where the other text ends stops there instead of
  // reading on past the other text.
  EXPECT_FALSE(Common_PStrEqualsText(TShortStr(std::string_view("AB\0C", 4)), "AB"));
  // The sign is inverted from memcmp: 1 when the first differing byte of the first argument is
  // smaller, -1 when larger, 0 for a zero length.
  EXPECT_EQ(Common_CompareBytes("abc", "abd", 3), 1);
  EXPECT_EQ(Common_CompareBytes("abd", "abc", 3), -1);
  EXPECT_EQ(Common_CompareBytes("abd", "abc", 0), 0);
  EXPECT_EQ(Common_FindByte("abc", 'c', 3) - reinterpret_cast<const uint8_t*>("abc"), 2);

  TShortStr s("a=b=c");
  // Positions are one-based: '=' at index 1 reports 2. A missing character reports the length (5),
  // and a start past the end comes back unchanged.
  EXPECT_EQ(Common_PStrFindChar(s, '=', 0), 2);
  EXPECT_EQ(Common_PStrFindChar(s, '=', 2), 4);
  EXPECT_EQ(Common_PStrFindChar(s, '#', 0), 5);
  EXPECT_EQ(Common_PStrFindChar(s, '=', 7), 7);

  // Parsing stops at 'G'. With nine digits, the leading '1' is shifted out of the 32-bit result.
  EXPECT_EQ(Common_PStrParseHex(TShortStr("1fG")), 0x1Fu);
  EXPECT_EQ(Common_PStrParseHex(TShortStr("123456789")), 0x23456789u);
  TShortStr lower;
  Common_PStrLower(TShortStr("AbC-Z"), lower);
  EXPECT_EQ(lower.Str(), "abc-z");
}

TEST(CommonMemory, ForwardCopyRepeats) {
  char buf[9] = "xyzzzzzz";
  // The copy runs forward byte by byte, so a destination overlapping ahead of the source repeats
  // the source's first bytes. With an offset of 1 everything becomes 'x'; with an offset of 3 the
  // pattern 1,2,3 repeats.
  Common_MoveBytes(buf + 1, buf, 7);
  EXPECT_STREQ(buf, "xxxxxxxx");
  uint8_t rep[8] = {1, 2, 3, 0, 0, 0, 0, 0};
  Common_MoveBytes(rep + 3, rep, 5);
  const uint8_t want[8] = {1, 2, 3, 1, 2, 3, 1, 2};
  EXPECT_EQ(std::memcmp(rep, want, 8), 0);
  EXPECT_EQ(Common_ClampInt16(40000), 32767);
  EXPECT_EQ(Common_ClampInt8(-200), -128);
  // Gives -4, the same as an arithmetic shift of -8 by one.
  EXPECT_EQ(Common_Sar(-8, 33), -4);

  // Name fields are cut to their width and padded behind the text.
  char field[6];
  Common_PutField(field, 4, "AB", ' ');
  EXPECT_EQ(std::string(field, 4), "AB  ");
  // Text longer than the width is cut with no terminator. A pad of 0 fills the rest with NULs.
  Common_PutField(field, 4, "ABCDEF", 0);
  EXPECT_EQ(std::string(field, 4), "ABCD");
  Common_PutField(field, 6, "X", 0);
  EXPECT_EQ(std::string(field, 6), std::string("X\0\0\0\0\0", 6));
}

TEST(CommonMemory, RepeatsTableCopiesAndSameBytes) {
  uint8_t bytes[7] = {1, 2, 0, 0, 0, 0, 9};
  // Copies of the first 2 bytes fill positions 2 to 5; byte 6, past the end, keeps 9.
  Common_RepeatBytes(bytes, 2, 6);
  const uint8_t want[7] = {1, 2, 1, 2, 1, 2, 9};
  EXPECT_EQ(std::memcmp(bytes, want, 7), 0);
  Common_RepeatBytes(bytes, 6, 6);  // nothing beyond the period
  EXPECT_EQ(bytes[6], 9);
  int a = 1, b = 2;
  int* table[5] = {&a, &b, nullptr, nullptr, nullptr};
  Common_RepeatPointers(table, 2, 5);
  EXPECT_EQ(table[2], &a);
  EXPECT_EQ(table[4], &a);
  int* copy[5] = {};
  Common_MoveLongs(copy, table, 5);
  EXPECT_EQ(std::memcmp(copy, table, sizeof(table)), 0);
  EXPECT_TRUE(Common_SameBytes(want, bytes, 6));
  EXPECT_FALSE(Common_SameBytes(want, "x", 1));
  EXPECT_TRUE(Common_SameBytes(want, "x", 0));
}

TEST(CommonDates, Unpack) {
  TDosDateTime dt;
  // The high word 0x0021 is the date: day 1, month 1, year offset 0 from 1980. The zero low word
  // is midnight.
  Common_UnpackFileDateTime(dt, 0x00210000);
  EXPECT_EQ(dt.Year, 1980);
  EXPECT_EQ(dt.Month, 1);
  EXPECT_EQ(dt.Day, 1);
  EXPECT_EQ(dt.Hour + dt.Minute + dt.Second, 0);
  Common_UnpackFileDateTime(dt, 0x00210000 | 0x1F);
  EXPECT_EQ(dt.Second, 62);  // seconds are stored halved
  TDosDate d;
  // Year field 44 plus 1980 gives 2024.
  Common_UnpackFileDate(d, static_cast<uint16_t>((44 << 9) | (12 << 5) | 14));
  EXPECT_EQ(d.Year, 2024);
  EXPECT_EQ(d.Month, 12);
  EXPECT_EQ(d.Day, 14);
}

TEST(LineParser, TokensCharsAndHex) {
  const char* text = "  [labels]\r\nfoo = 00C0 ; x\nlast";
  TLineParser p;
  ASSERT_TRUE(LineParser_Init(p, text));
  // The line length excludes the CR LF.
  EXPECT_EQ(p.LineLength, 10);
  // NextToken returns the character that ended the token. At '[' the token is empty, and NextChar
  // steps past it.
  EXPECT_EQ(LineParser_NextToken(p), '[');
  EXPECT_EQ(p.TokenLength, 0);
  EXPECT_EQ(LineParser_NextChar(p), '[');
  EXPECT_EQ(LineParser_NextToken(p), ']');
  TShortStr tok;
  LineParser_TokenStr(tok, p);
  EXPECT_EQ(tok.Str(), "labels");

  ASSERT_TRUE(LineParser_NextLine(p));
  // The second call skips the space and stops at '=' with an empty token. NextChar then moves past
  // '=' to reach "00C0".
  EXPECT_EQ(LineParser_NextToken(p), ' ');
  EXPECT_EQ(LineParser_NextToken(p), '=');
  LineParser_NextChar(p);
  LineParser_NextToken(p);
  EXPECT_TRUE(LineParser_IsHex(p));
  LineParser_SkipZeros(p);
  LineParser_TokenStr(tok, p);
  EXPECT_EQ(tok.Str(), "C0");
  EXPECT_EQ(LineParser_HexValue(p), 0xC0u);
  // Find returns the zero-based index in the line, or -1 if the character is absent.
  EXPECT_EQ(LineParser_Find(p, ';'), 11);
  EXPECT_EQ(LineParser_Find(p, '#'), -1);

  ASSERT_TRUE(LineParser_NextLine(p));
  EXPECT_EQ(LineParser_NextToken(p), 't');  // token runs to the end of the line
  EXPECT_EQ(p.TokenLength, 4);
  EXPECT_EQ(LineParser_NextToken(p), 0);
  EXPECT_FALSE(LineParser_NextLine(p));

  TLineParser z;
  LineParser_Init(z, "0000");
  LineParser_NextToken(z);
  LineParser_SkipZeros(z);
  // SkipZeros keeps one '0' so an all-zero token is not emptied.
  EXPECT_EQ(z.TokenLength, 1);
}

TEST(LineParser, LongTokenStopsAt255) {
  std::string line(400, 'A');
  TLineParser p;
  LineParser_Init(p, line.c_str());
  LineParser_NextToken(p);
  EXPECT_EQ(p.TokenLength, 400);
  TShortStr tok;
  LineParser_TokenStr(tok, p);
  // TokenLength counts all 400 characters, but TokenStr copies at most 255.
  EXPECT_EQ(tok.Len, 255);
}
