// Super Brovel's ST010, driven through the bus of a loaded "F1 ROC II"
// cartridge: parameters into its RAM at $68:0000, the command in $0020 and
// the start bit in $0021; and the ST018 stub on page $38.
#include <cmath>
#include <numbers>

#include "tests/brovel/dsp_fixture.h"

namespace brovel_cart_test {
namespace {

// Loads a 1 MB LoROM image titled "F1 ROC II", which the loader must detect as the ST010. The
// helpers write the chip's RAM through bank $68 and read it back through bank $E8, so every check
// relies on both banks reaching the same RAM.
class BrovelST010 : public DspTest {
 protected:
  void SetUp() override {
    DspTest::SetUp();
    THeader h;
    h.Title = "F1 ROC II";
    Load("st010.sfc", LoRom(0x100000, h));
    ASSERT_EQ(Cart.CartChipType, kChipSt010) << Messages();
  }
  static void Poke(uint16_t at, uint8_t value) { BUS_WriteByte(0x68, at, value); }
  static uint8_t PeekRam(uint16_t at) { return BUS_ReadByte(0xE8, at); }
  // Words are little-endian: the low byte goes to at and the high byte to at + 1, as two separate
  // bus writes.
  static void PutWord(uint16_t at, uint16_t value) {
    Poke(at, static_cast<uint8_t>(value));
    Poke(static_cast<uint16_t>(at + 1), static_cast<uint8_t>(value >> 8));
  }
  // Long joins two words, low word first, so $C4 = 0 and $C6 = 100 read as 100 << 16.
  static uint16_t Word(uint16_t at) { return static_cast<uint16_t>(PeekRam(at) | PeekRam(static_cast<uint16_t>(at + 1)) << 8); }
  static uint32_t Long(uint16_t at) { return Word(at) | static_cast<uint32_t>(Word(static_cast<uint16_t>(at + 2))) << 16; }
  // The command byte has to be in $0020 before bit 7 reaches $0021, because the command runs
  // inside that second write (see StartBit).
  static void Start(uint8_t command) {
    Poke(0x0020, command);
    Poke(0x0021, 0x80);
  }
};

// The rows share one RAM with no reset between them, so any word a row does not list keeps the
// previous row's value. Every command, including the unknown 0 and 200, must leave $0020 reading
// 0.
TEST_F(BrovelST010, CommandRows) {
  EXPECT_EQ(Cart.SramSize, 0x1000u);
  EXPECT_EQ(Cart.CartBattery, 1);
  // In and Out are (byte offset, 16-bit word) pairs in the chip's RAM; Out lists only the words
  // that are checked.
  struct TRow {
    const char* Name;
    uint8_t Command;
    std::vector<std::pair<uint16_t, uint16_t>> In, Out;  // (offset, word)
  };
  // Multiply doubles the signed 32-bit product: $4000 × 3 = $C000, doubled to $18000, so $10 =
  // $8000 and $12 = $0001; $8000 × $8000 is -32768 squared, $40000000, doubled to $80000000.
  // ScaleTwo gives 2 × 100 × 2 = 400 and -1 × 100 × 2 = -200 ($FFFFFF38). In the rotate rows 1000
  // × 32767 >> 15 truncates to 999, while -1000 stays -1000 ($FC18). Sort orders the keys at $40
  // descending, the values at $80 move with their keys, and equal keys keep their order.
  const TRow rows[] = {
      {"Direction (0, 5)", 1, {{0, 0}, {2, 5}}, {{0x10, 0x8000}, {4, 0}, {6, 5}}},
      {"Direction (5, 0)", 1, {{0, 5}, {2, 0}}, {{0x10, 0xC000}}},
      {"Direction (-5, 0)", 1, {{0, 0xFFFB}, {2, 0}}, {{0x10, 0x4000}}},
      {"Direction (0, -5)", 1, {{0, 0}, {2, 0xFFFB}}, {{0x10, 0x0000}}},
      {"Direction (0, 0)", 1, {{0, 0}, {2, 0}}, {{0x10, 0xC000}}},
      {"Direction (3, 3)", 1, {{0, 3}, {2, 3}}, {{0x10, 0xA000}, {4, 0}}},
      {"Direction (-3, -3)", 1, {{0, 0xFFFD}, {2, 0xFFFD}}, {{0x10, 0x2000}, {4, 0x8000}, {6, 0xFFFD}}},
      {"Direction (-300, 100)", 1, {{0, 0xFED4}, {2, 100}}, {{4, 0xC000}, {0x10, 0x4D00}}},
      {"Scale0960 of $7FFF", 4, {{2, 0x7FFF}}, {{0x10, 0x7AEF}}},
      {"Scale0960 of -1", 4, {{2, 0xFFFF}}, {{0x10, 0xFFFF}}},
      {"Multiply", 6, {{0, 0x4000}, {2, 0x0003}}, {{0x10, 0x8000}, {0x12, 0x0001}}},
      {"Multiply of $8000 x $8000", 6, {{0, 0x8000}, {2, 0x8000}}, {{0x10, 0x0000}, {0x12, 0x8000}}},
      {"ScaleTwo", 3, {{0, 2}, {2, 0xFFFF}, {4, 100}}, {{0x10, 400}, {0x12, 0}, {0x14, 0xFF38}, {0x16, 0xFFFF}}},
      {"Rotate by 0", 8, {{0, 1000}, {2, 0xFC18}, {4, 0x0000}}, {{0x10, 999}, {0x12, 0xFC18}}},
      {"Rotate by 90 degrees", 8, {{0, 1000}, {2, 2000}, {4, 0x4000}}, {{0x10, 1999}, {0x12, 0xFC19}}},
      {"Sort", 2, {{0x24, 3}, {0x40, 1}, {0x42, 3}, {0x44, 2}, {0x80, 10}, {0x82, 30}, {0x84, 20}},
       {{0x40, 3}, {0x42, 2}, {0x44, 1}, {0x80, 30}, {0x82, 20}, {0x84, 10}}},
      {"Sort keeps equal keys in order", 2, {{0x24, 3}, {0x40, 5}, {0x42, 5}, {0x44, 7}, {0x80, 1}, {0x82, 2}, {0x84, 3}},
       {{0x40, 7}, {0x42, 5}, {0x44, 5}, {0x80, 3}, {0x82, 1}, {0x84, 2}}},
      {"Sort of one does nothing", 2, {{0x24, 1}, {0x40, 1}, {0x42, 3}}, {{0x40, 1}, {0x42, 3}}},
      {"command 0", 0, {{0x10, 0x1234}}, {{0x10, 0x1234}}},
      {"command 200", 200, {{0x10, 0x1234}}, {{0x10, 0x1234}}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    for (const auto& [at, word] : row.In) PutWord(at, word);
    Start(row.Command);
    for (const auto& [at, word] : row.Out) EXPECT_EQ(Word(at), word) << "at $" << std::hex << at;
    // Word($20) covers both $0020 and $0021, so the start bit must be cleared along with the
    // command.
    EXPECT_EQ(Word(0x0020), 0);
  }
}

// With bit 7 of $0021 clear nothing runs and the command stays in $0020. The $18000 that appears
// afterwards is $4000 × 3 doubled.
TEST_F(BrovelST010, StartBit) {
  PutWord(0, 0x4000);
  PutWord(2, 0x0003);
  PutWord(0x10, 0);
  PutWord(0x12, 0);
  Poke(0x0020, 6);
  Poke(0x0021, 0x00);
  EXPECT_EQ(Long(0x10), 0u);
  EXPECT_EQ(Word(0x20), 0x0006);
  Poke(0x0021, 0x80);  // the command runs inside this write
  EXPECT_EQ(Long(0x10), 0x18000u);
  EXPECT_EQ(Word(0x20), 0);
}

TEST_F(BrovelST010, SortTakesAtMost32Entries) {
  // 40 keys counting up from $40 on: the first 32 are sorted, the values
  // from $0080 and everything past them stay as they were.
  for (uint16_t i = 0; i < 40; i++) PutWord(static_cast<uint16_t>(0x40 + 2 * i), i);
  // Everything from $C0 up gets a marker, so a sort that wrote past its 32 entries would show.
  for (uint16_t at = 0xC0; at < 0x1000; at += 2) PutWord(at, 0xA5A5);
  // A count of $7FFF, far beyond 32, exercises the cap.
  PutWord(0x24, 0x7FFF);
  Start(2);
  // Keys 0..31 sorted descending put 31 first and 0 in entry 31, at $40 + 2 × 31 = $7E.
  EXPECT_EQ(Word(0x40), 31);
  EXPECT_EQ(Word(0x7E), 0);
  for (uint16_t at = 0xC0; at < 0x1000; at += 2) ASSERT_EQ(Word(at), 0xA5A5) << std::hex << at;
}

TEST_F(BrovelST010, SteerStep) {
  // The vehicle record holds the target at $C0/$C2, the position as longs at $C4 and $C8 (100 and
  // 200 in the high words), the heading at $CC, the speed at $D4, the flags at $DC and the next
  // target at $DE/$E0.
  auto vehicle = [](uint16_t targetX, uint16_t targetY, uint16_t heading) {
    for (const auto& [at, word] : std::vector<std::pair<uint16_t, uint16_t>>{
             {0xC0, targetX}, {0xC2, targetY}, {0xC4, 0}, {0xC6, 100}, {0xC8, 0}, {0xCA, 200}, {0xCC, heading},
             {0xD4, 0x0100}, {0xD6, 0x0200}, {0xD8, 0x0280}, {0xDC, 0}, {0xDE, 0x1111}, {0xE0, 0x8222}})
      PutWord(at, word);
  };
  // Far ahead, straight up: the angle is $8000, heading 0 turns by -$280
  // and the speed drops by $8000 >> 4 to 0, so the car does not move.
  vehicle(100, 1000, 0x0000);
  Start(5);
  EXPECT_EQ(Word(0xCC), 0xFD80);
  EXPECT_EQ(Word(0xD4), 0);
  EXPECT_EQ(Long(0xC4), 100u << 16);
  EXPECT_EQ(Long(0xC8), 200u << 16);
  EXPECT_EQ(Word(0x0000), 0);
  EXPECT_EQ(Word(0x0002), 0);
  EXPECT_EQ(Word(0xDC), 0);
  // Near the target (dx 3, dy 50): the next target is taken and flag 8
  // set; heading on course ($8200 for (3, 50)), so the speed grows to the
  // top ($280) and the car moves by 2 x 2 x (sine >> 5).
  vehicle(103, 250, 0x8200);
  Start(5);
  // The next target's $8222 lands at $C2 as $0222, so its top bit is dropped.
  EXPECT_EQ(Word(0xC0), 0x1111);
  EXPECT_EQ(Word(0xC2), 0x0222);
  EXPECT_EQ(Word(0xDC), 8);
  EXPECT_EQ(Word(0xCC), 0x8200);
  EXPECT_EQ(Word(0xD4), 0x0280);
  const TSt010Tables& t = St010Tables;
  // Index $82 is the heading's high byte. $C2 is that index plus $40, a quarter of the 256-entry
  // sine table, and serves the other axis.
  EXPECT_EQ(Long(0xC4), (100u << 16) - 4u * static_cast<uint32_t>(t.Sine[0x82] >> 5));
  EXPECT_EQ(Long(0xC8), (200u << 16) - 4u * static_cast<uint32_t>(t.Sine[0xC2] >> 5));
}

TEST_F(BrovelST010, Tables) {
  const TSt010Tables& t = St010Tables;
  EXPECT_EQ(t.Atan[99], 160);
  EXPECT_EQ(t.Atan[32 * 8 + 31], 181);
  EXPECT_EQ(t.Atan[32 * 9 + 10], 160);
  for (int x = 0; x < 32; x++) EXPECT_EQ(t.Atan[x], 0x80);
  EXPECT_EQ(t.Sine[1], 804);
  EXPECT_EQ(t.Sine[2], 1608);
  EXPECT_EQ(t.Sine[3], 2410);
  EXPECT_EQ(t.Sine[64], 32767);
  EXPECT_EQ(t.Sine[255], -804);
  // Each of the 256 sine entries may differ from 32767 × sin(2πi/256), rounded, by at most 1.
  for (int i = 0; i < 256; i++)
    EXPECT_LE(std::abs(t.Sine[i] - std::round(32767 * std::sin(2 * std::numbers::pi * i / 256))), 1.0) << i;
  const int16_t head[] = {896, 805, 730, 668, 616}, tail[] = {44, 43, 43, 43};
  for (int i = 0; i < 5; i++) EXPECT_EQ(t.Perspective[i], head[i]);
  for (int i = 0; i < 4; i++) EXPECT_EQ(t.Perspective[172 + i], tail[i]);
  // The perspective table must never increase over its first 176 entries.
  for (int i = 1; i < 176; i++) EXPECT_LE(t.Perspective[i], t.Perspective[i - 1]);
}

TEST_F(BrovelST010, RotationTables) {
  // Writing $40 to $0001 sets the high byte of word 0, so the angle word is $4000.
  Poke(0x0001, 0x40);  // 90 degrees: sine 32767, cosine 0
  Start(7);
  // Command 7 fills four 176-word tables back to back at $F0, $250, $3B0 and $510, each $160 bytes
  // apart. With cosine 0 the first and last tables are zero. $250 holds 32767 × p >> 15, and $3B0
  // holds its ones' complement, -t - 1.
  for (int i : {0, 100, 175}) {
    const int16_t p = St010Tables.Perspective[i];
    const uint16_t t = static_cast<uint16_t>((32767 * p) >> 15);
    EXPECT_EQ(Word(static_cast<uint16_t>(0x250 + 2 * i)), t) << i;
    EXPECT_EQ(Word(static_cast<uint16_t>(0x3B0 + 2 * i)), static_cast<uint16_t>(~t)) << i;
    EXPECT_EQ(Word(static_cast<uint16_t>(0xF0 + 2 * i)), 0) << i;
    EXPECT_EQ(Word(static_cast<uint16_t>(0x510 + 2 * i)), 0) << i;
  }
}

// The title "NIDAN MORITASHOGI2" selects the ST018 instead. Its register at $3804 reads $81 and
// ignores writes, and $3805 reads 0 in bank $80.
TEST_F(BrovelST010, St018Stub) {
  THeader h;
  h.Title = "NIDAN MORITASHOGI2";
  Load("st018.sfc", LoRom(0x100000, h));
  ASSERT_EQ(Cart.CartChipType, kChipSt018);
  EXPECT_EQ(BUS_ReadByte(0x00, 0x3804), 0x81);
  EXPECT_EQ(BUS_ReadByte(0x80, 0x3805), 0x00);
  BUS_WriteByte(0x00, 0x3804, 0x12);
  EXPECT_EQ(BUS_ReadByte(0x00, 0x3804), 0x81);
}

}  // namespace
}  // namespace brovel_cart_test
