// Super Brovel's DSP-2, DSP-3 and DSP-4 programs, each picked by its
// title and driven through the bus: one table of edge rows per program,
// the parameter streams, the bitstream decoder and the faults mended
// (ScaleRow to 0 pixels, Decode past its 512 symbols).
#include "brovel/core/dsp2.h"
#include "brovel/core/dsp3.h"
#include "brovel/core/tracelog.h"
#include "tests/brovel/dsp_fixture.h"

namespace brovel_cart_test {
namespace {

// Joins the parts end to end in the order given, so a row's write list can be built from a code
// byte, its arguments and a filled or counted run.
std::vector<uint8_t> Bytes(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> all;
  for (const std::vector<uint8_t>& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}
std::vector<uint8_t> Fill(size_t count, uint8_t value) { return std::vector<uint8_t>(count, value); }
// Byte i is i*7+1 kept to 8 bits (0 → 1, 1 → 8, 37 → 4); as 7 is odd, 256 entries hold each byte
// value exactly once, so a dropped or misplaced byte shows up in the comparison.
std::vector<uint8_t> Counting(size_t count) {
  std::vector<uint8_t> out(count);
  for (size_t i = 0; i < count; i++) out[i] = static_cast<uint8_t>(i * 7 + 1);
  return out;
}

// ---- DSP-2 ----

class BrovelDSP2 : public DspTest {
 protected:
  void SetUp() override {
    DspTest::SetUp();
    LoadDsp("DUNGEON MASTER");
  }
};

TEST_F(BrovelDSP2, CommandRows) {
  // Guards the rows below: the title loaded in SetUp must have selected program 2.
  ASSERT_EQ(Cart.DspVariant, 2);
  std::vector<uint8_t> reversed;
  // Expected ReversePixels output over the 256 counting bytes: each byte holds two 4-bit pixels,
  // so reversing the pixel order reverses the byte order and swaps each byte's nibbles, as 12 34
  // 56 becomes 65 43 21.
  for (uint8_t b : Counting(256)) reversed.insert(reversed.begin(), static_cast<uint8_t>(b << 4 | b >> 4));
  struct TRow {
    const char* Name;
    std::vector<uint8_t> Write, Read;
  };
  // Rows share the chip's state and run in order. Multiply32 returns the signed 32-bit product low
  // byte first: -2 × 3 = -6 = $FFFFFFFA gives FA FF FF FF. In Overlay the second run lies over the
  // first, and a nibble equal to the transparent colour lets the first show through: $50 over $12
  // gives $52. A count byte of 0 stands for 256.
  const TRow rows[] = {
      {"ToPlanar of $F0", Bytes({{0x01}, Fill(32, 0xF0)}), Fill(32, 0xAA)},
      {"ToPlanar planes", Bytes({{0x01, 0x01, 0x23, 0x45, 0x67}, Fill(28, 0)}),
       Bytes({{0x55, 0x33, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0F, 0}, Fill(14, 0)})},
      {"SetTransparent has no output", {0x03, 0x10}, {}},
      {"Overlay", {0x05, 2, 0x12, 0x34, 0x50, 0x06}, {0x52, 0x36}},
      {"Overlay of 256", Bytes({{0x05, 0}, Counting(256), Fill(256, 0)}), Counting(256)},
      {"ReversePixels", {0x06, 3, 0x12, 0x34, 0x56}, {0x65, 0x43, 0x21}},
      {"ReversePixels of 256", Bytes({{0x06, 0}, Counting(256)}), reversed},
      {"Multiply32 $8000 x $8000", {0x09, 0x00, 0x80, 0x00, 0x80}, {0x00, 0x00, 0x00, 0x40}},
      {"Multiply32 -2 x 3", {0x09, 0xFE, 0xFF, 0x03, 0x00}, {0xFA, 0xFF, 0xFF, 0xFF}},
      {"ScaleRow copies", {0x0D, 8, 8, 0x12, 0x34, 0x56, 0x78}, {0x12, 0x34, 0x56, 0x78}},
      {"ScaleRow doubles", {0x0D, 4, 8, 0x12, 0x34}, {0x11, 0x22, 0x33, 0x44}},
      {"ScaleRow halves", {0x0D, 8, 4, 0x12, 0x34, 0x56, 0x78}, {0x13, 0x57}},
      {"ScaleRow to 0 pixels", Bytes({{0x0D, 8, 0}, Fill(4, 0x77)}), Fill(256, 0)},
      {"ScaleRow of 255 pixels", Bytes({{0x0D, 255, 1}, Fill(256, 0x99)}), {0x99}},
      {"no operation", {0x00}, {}},
      {"ignored code", {0x0F}, {}},
  };
  // After each row, status $84 and a 2 × 3 Multiply32 answering 6 show the chip is back waiting
  // for a command byte.
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    for (uint8_t b : row.Write) WriteByte(b);
    EXPECT_EQ(ReadBytes(row.Read.size()), row.Read);
    EXPECT_EQ(Status(), 0x84);
    // The chip waits for a command: Multiply32 answers.
    for (uint8_t b : {0x09, 0x02, 0x00, 0x03, 0x00}) WriteByte(b);
    EXPECT_EQ(ReadBytes(4), (std::vector<uint8_t>{6, 0, 0, 0}));
  }
  // The SetTransparent row wrote $10, yet the colour reads 0, so the Overlay rows after it still
  // treat nibble 0 as transparent.
  EXPECT_EQ(Dsp2.Transparent, 0);
}

// Sets transparent colour 5. Over $12, $55 is fully transparent and leaves $12; $5A keeps its low
// nibble A and lets the high nibble 1 through, giving $1A.
TEST_F(BrovelDSP2, TransparentColour) {
  for (uint8_t b : {0x03, 0x05}) WriteByte(b);
  for (uint8_t b : {0x05, 1, 0x12, 0x55}) WriteByte(b);
  EXPECT_EQ(ReadByte(), 0x12);
  for (uint8_t b : {0x05, 1, 0x12, 0x5A}) WriteByte(b);
  EXPECT_EQ(ReadByte(), 0x1A);
}

// ---- DSP-3 ----

// Packs (value, bits) pairs into 16-bit words, first bit highest.
std::vector<uint16_t> BitStream(const std::vector<std::pair<uint32_t, int>>& fields) {
  // bits counts the bits placed so far; a new zero word starts at each multiple of 16, and bits
  // fill from bit 15 downward. Example: fields (5, 3) then (1, 2) place 1 0 1 0 1 and give the
  // single word $A800.
  std::vector<uint16_t> words;
  uint32_t bits = 0;
  for (const auto& [value, count] : fields)
    for (int k = count - 1; k >= 0; k--) {
      if (bits % 16 == 0) words.push_back(0);
      if ((value >> k) & 1) words.back() = static_cast<uint16_t>(words.back() | (0x8000 >> (bits % 16)));
      bits++;
    }
  return words;
}

class BrovelDSP3 : public DspTest {
 protected:
  void SetUp() override {
    DspTest::SetUp();
    LoadDsp("SD\xB6\xDE\xDD\xC0\xDE\xD1GX");
  }
};

// A word packs a board position as y in the high byte and x in the low byte. On the 8 × 8 board,
// HexStep from (6, 3) returns (7, 3) and index 3 × 8 + 7 = 31, and direction 5 from (0, 0) wraps
// to (7, 7), index 63. Each BoardIndex row relies on the SetBoardSize row before it.
TEST_F(BrovelDSP3, CommandRows) {
  ASSERT_EQ(Cart.DspVariant, 3);
  struct TRow {
    const char* Name;
    uint8_t Code;
    int Direction;  // HexStep's byte, -1 none
    std::vector<uint16_t> In, Out;
  };
  const TRow rows[] = {
      {"SetBoardSize 8 x 8", 0x06, -1, {0x0808}, {}},
      {"HexStep 2 from (6, 3)", 0x07, 2, {0x0306}, {0x0307, 31}},
      {"HexStep 2 from (7, 3)", 0x07, 2, {0x0307}, {0x0400, 32}},
      {"HexStep 1 from odd x", 0x07, 1, {0x0303}, {0x0304, 28}},
      {"HexStep 5 wraps both", 0x07, 5, {0x0000}, {0x0707, 63}},
      {"BoardIndex of (0, 0)", 0x03, -1, {0x0000}, {0x0000}},
      {"BoardIndex (5, 2)", 0x03, -1, {0x0205}, {21}},
      {"SetBoardSize 128 wide", 0x06, -1, {0x0180}, {}},
      {"BoardIndex with bit 14", 0x03, -1, {0x8000}, {0xC000}},
      {"SetBoardSize 255 wide", 0x06, -1, {0x00FF}, {}},
      {"BoardIndex with bit 15 alone", 0x03, -1, {0x8102}, {0x0081}},
      {"Transpose8x8", 0x18, -1, {1, 0x00FF, 0, 0, 0}, {0x8080, 0x8080, 0x8080, 0x8080}},
      {"SelfTest", 0x0F, -1, {0x1234}, {0x0000}},
      {"SizeQuery", 0x2F, -1, {0x1234}, {0x0300}},
      {"EchoPairs", 0x02, -1, {1, 2, 3, 0x11, 0x22}, {0x0001, 0x11, 0x22}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    WriteByte(row.Code);
    // HexStep takes its direction as one more byte while the status still reads $84; only then
    // does the chip ask for words with $80.
    if (row.Direction >= 0) {
      EXPECT_EQ(Status(), 0x84);
      WriteByte(static_cast<uint8_t>(row.Direction));
    }
    EXPECT_EQ(Status(), 0x80);
    for (uint16_t w : row.In) WriteWord(w);
    EXPECT_EQ(ReadWords(row.Out.size()), row.Out);
    // EchoPairs still accepts words after its group, so two more are written before the row's
    // closing status check.
    if (row.Code == 0x02) {
      EXPECT_EQ(Status(), 0x80);
      WriteWord(0);
      WriteWord(0xFFFF);  // the second transfer after a group ends it
    }
    EXPECT_EQ(Status(), 0x84);
  }
}

// The first word gives the number of groups; each group takes four words and returns four.
TEST_F(BrovelDSP3, TransposeGroupAfterGroup) {
  WriteByte(0x18);
  WriteWord(2);
  for (uint16_t w : {0x0201, 0x0000, 0x0000, 0x8000}) WriteWord(w);
  EXPECT_EQ(ReadWords(4), (std::vector<uint16_t>{0x4080, 0x0000, 0x0000, 0x0100}));
  EXPECT_EQ(Status(), 0x80);  // the second group
  for (uint16_t w : {0x0000, 0x0000, 0x0000, 0x0100}) WriteWord(w);
  EXPECT_EQ(ReadWords(4), (std::vector<uint16_t>{0x0001, 0x0000, 0x0000, 0x0000}));
  EXPECT_EQ(Status(), 0x84);
}

// An unknown code only leaves a line in the trace; the chip goes straight back to waiting, so the
// next byte, $2F, is read as SizeQuery.
TEST_F(BrovelDSP3, UnknownCodeGoesToTheTrace) {
  const std::string name = Path("trace.log");
  ASSERT_TRUE(TraceLog_Open(name));
  WriteByte(0x05);
  EXPECT_EQ(TraceLog.Pending, "DSP3 UNKNOWN COMMAND #05\r\n");
  WriteByte(0x2F);  // taken as a code
  WriteWord(0);
  EXPECT_EQ(ReadWord(), 0x0300);
  TraceLog_Close();
}

// Code $3F dumps 1024 words; rows $3B2 to $3BD hold six step directions as interleaved (x, y)
// pairs.
TEST_F(BrovelDSP3, DataDump) {
  WriteByte(0x3F);
  WriteWord(0);
  const std::vector<uint16_t> rom = ReadWords(1024);
  EXPECT_EQ(Status(), 0x84);
  const int16_t dirs[6][2] = {{-1, 0}, {-1, 1}, {0, 1}, {1, 0}, {0, -1}, {-1, -1}};
  for (int d = 0; d < 6; d++) {
    EXPECT_EQ(static_cast<int16_t>(rom[0x3B2 + 2 * d]), dirs[d][0]);
    EXPECT_EQ(static_cast<int16_t>(rom[0x3B3 + 2 * d]), dirs[d][1]);
  }
  EXPECT_EQ(rom[0], 0);
}

TEST_F(BrovelDSP3, Decode) {
  // Symbols 5 (absolute), 6 (+1), 300 (absolute); four groups of 1 bit
  // (starts 0, 2, 4, 6); outputs symbol 1, symbol 0, symbol 2 (an escape
  // with a 12-bit value), and index 7 (past the symbols: 0).
  const std::vector<uint16_t> words = BitStream({{0, 2}, {5, 9}, {1, 2}, {0, 2}, {300, 9}, {0, 1},
                                                 {0, 3}, {0, 3}, {0, 3}, {0, 3},
                                                 {0, 2}, {1, 1}, {0, 2}, {0, 1}, {1, 2}, {0, 1}, {1, 1}, {0xABC, 12},
                                                 {3, 2}, {1, 1}});
  WriteByte(0x38);
  WriteWord(3);
  WriteWord(4);
  // Status $C0 asks for the low byte of the next stream word, $D0 for its high byte, and $80 means
  // an output word is ready; the loop answers whichever the chip shows until five outputs arrive.
  EXPECT_EQ(Status(), 0xC0);
  size_t next = 0;
  std::vector<uint16_t> out;
  while (out.size() < 5) {
    const uint8_t status = Status();
    if (status == 0xC0) {
      ASSERT_LT(next, words.size());
      WriteByte(static_cast<uint8_t>(words[next]));
      EXPECT_EQ(Status(), 0xD0);
      WriteByte(static_cast<uint8_t>(words[next++] >> 8));
    } else {
      ASSERT_EQ(status, 0x80);
      out.push_back(ReadWord());
    }
  }
  EXPECT_EQ(out, (std::vector<uint16_t>{6, 5, 300 + 0x7F02, 0xABC, 0}));
  EXPECT_EQ(Status(), 0x84);
}

TEST_F(BrovelDSP3, DecodeKeepsAtMost512Symbols) {
  // 600 symbols counting up from 0, eight groups of 8 bits (starts 0, 256,
  // 512 ...): index 512 is past the table and reads 0; index 300 reads 300.
  std::vector<std::pair<uint32_t, int>> fields = {{0, 2}, {0, 9}};
  // After the first symbol, given in absolute form, each 2-bit code 1 adds one to the previous
  // symbol, so the symbols count 0, 1, 2 and on.
  for (int i = 1; i < 600; i++) fields.push_back({1, 2});
  fields.push_back({1, 1});
  for (int g = 0; g < 8; g++) fields.push_back({7, 3});
  fields.insert(fields.end(), {{2, 3}, {0, 8}, {1, 3}, {44, 8}, {0, 1}, {0x5A, 8}});
  const std::vector<uint16_t> words = BitStream(fields);
  WriteByte(0x38);
  WriteWord(600);
  WriteWord(2);
  size_t next = 0;
  std::vector<uint16_t> out;
  while (out.size() < 3) {
    // Each $C0 request is met with one WriteWord, which supplies both bytes in one call.
    if (Status() == 0xC0) {
      ASSERT_LT(next, words.size());
      WriteWord(words[next++]);
    } else {
      out.push_back(ReadWord());
    }
  }
  EXPECT_EQ(out, (std::vector<uint16_t>{0, 300 + 0x7F02, 0x5A}));
  EXPECT_EQ(Status(), 0x84);
  // Symbol 511, the last one kept, holds 511 because every step before it added one from 0.
  EXPECT_EQ(Dsp3.Symbols[511], 511);
}

// ---- DSP-4 ----

class BrovelDSP4 : public DspTest {
 protected:
  void SetUp() override {
    DspTest::SetUp();
    LoadDsp("TOP GEAR 3000");
  }
};

// DSP-4 takes 16-bit command words: status starts at $80, the first byte read moves it to $90 for
// the high byte, and the pair taken as $FFFF is ignored.
TEST_F(BrovelDSP4, CommandRows) {
  ASSERT_EQ(Cart.DspVariant, 4);
  EXPECT_EQ(Status(), 0x80);
  EXPECT_EQ(ReadByte(), 0xFF);
  EXPECT_EQ(Status(), 0x90);
  EXPECT_EQ(ReadByte(), 0xFF);  // taken as code $FFFF: ignored
  EXPECT_EQ(Status(), 0x80);
  struct TRow {
    const char* Name;
    uint16_t Code;
    std::vector<uint16_t> In, Out;
  };
  // A ParamStreamA segment: 18 words, a check word in the 19th position that is 0 rather than
  // $8000 so the stream goes on, then 7 more words.
  std::vector<uint16_t> segment = std::vector<uint16_t>(18, 0x1111);
  segment.push_back(0);  // the check word goes on
  segment.insert(segment.end(), 7, 0x2222);
  // Multiply32 answers in words, low word first: -1 × 3 = -3 gives $FFFD, $FFFF. PackScaled and
  // the stream rows are checked only by their outputs.
  const TRow rows[] = {
      {"Multiply32 $8000 x $8000", 0x00, {0x8000, 0x8000}, {0x0000, 0x4000}},
      {"Multiply32 -1 x 3", 0x00, {0xFFFF, 0x0003}, {0xFFFD, 0xFFFF}},
      {"NibbleOffsets", 0x0A, {0x5555, 0x0F81, 0x6666}, {0x0000, 0xFFD0, 0xFE80, 0x0030}},
      {"PackScaled of zeros", 0x11, {0, 0, 0, 0}, {0x0000}},
      {"PackScaled", 0x11, {0x1000, 0x1000, 0x7FFF, 0x8000}, {0x5578}},
      {"ParamStreamA ends at its 19th word", 0x01, std::vector<uint16_t>(18, 0x1234), {}},
      {"ParamStreamA segment", 0x01, segment, {0x0001}},
      {"ParamStreamB segment", 0x07, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 6, 7}, {0x0001}},
      {"ParamStreamC", 0x09, {1, 2, 3, 4, 5, 6, 7, 8, 0x1234, 9}, {}},
      {"no operation", 0x03, {}, {}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    WriteWord(row.Code);
    for (uint16_t w : row.In) WriteWord(w);
    EXPECT_EQ(ReadWords(row.Out.size()), row.Out);
    // For a segment that produced output, three more words are read before the next check
    // position, where $8000 is then written to end the stream.
    if (row.Code == 0x01 || row.Code == 0x07 || row.Code == 0x09) {
      // Streams run until $8000 comes at a check position.
      if (!row.Out.empty()) ReadWords(3);
      EXPECT_EQ(DSP.DspStatus, 0x80);
      EXPECT_NE(DSP.DspData, 0xFFFF);
      WriteWord(0x8000);
    }
    // DspData $FFFF with status $80 shows the chip waiting for the next command word.
    EXPECT_EQ(DSP.DspData, 0xFFFF);
    EXPECT_EQ(Status(), 0x80);
  }
}

}  // namespace
}  // namespace brovel_cart_test
