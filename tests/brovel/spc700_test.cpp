// Super Brovel's SPC700 instruction handlers (BrovelSPC700): addressing
// that wraps, the instructions whose behaviour is the unit's own, and the
// cycles charged. Each row: registers and memory before, one instruction,
// what must follow.
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

#include "tests/brovel/sound_fixture.h"

namespace brovel_test {
namespace {

struct Row {
  const char* Name;
  std::vector<uint8_t> Code;  // at PC
  uint16_t PC = 0x0200;
  uint8_t A = 0, X = 0, Y = 0, PSW = 0;
  std::vector<std::pair<uint16_t, uint8_t>> Memory;  // before
  // After:
  uint8_t EndA, EndX, EndY, EndPSW;
  uint16_t EndPC;
  int Cycles;
  std::vector<std::pair<uint16_t, uint8_t>> EndMemory = {};
};

// PSW bits.
constexpr uint8_t C = 0x01, Z = 0x02, H = 0x08, P = 0x20, V = 0x40, N = 0x80;

void RunRow(const Row& r) {
  PowerUpSound();
  APU_WriteControl(0x00);
  for (size_t i = 0; i < r.Code.size(); i++) Apu.Ram[static_cast<uint16_t>(r.PC + i)] = r.Code[i];
  for (auto [a, v] : r.Memory) Apu.Ram[a] = v;
  Apu.PC = r.PC;
  Apu.A = r.A;
  Apu.X = r.X;
  Apu.Y = r.Y;
  APU_UnpackPSW(r.PSW);
  const uint16_t clock = FrameLoop.ApuClock;
  APU_StepInstruction();
  SCOPED_TRACE(r.Name);
  EXPECT_EQ(Apu.A, r.EndA);
  EXPECT_EQ(Apu.X, r.EndX);
  EXPECT_EQ(Apu.Y, r.EndY);
  EXPECT_EQ(APU_PackPSW(), r.EndPSW);
  EXPECT_EQ(Apu.PC, r.EndPC);
  EXPECT_EQ(static_cast<uint16_t>(FrameLoop.ApuClock - clock), r.Cycles * kApuCycleUnits);
  for (auto [a, v] : r.EndMemory) EXPECT_EQ(Apu.Ram[a], v) << std::hex << a;
}

TEST(BrovelSPC700, AddressingRows) {
  const Row rows[] = {
      // A branch at $FFFE with +1 continues at $0001 (taken: 4 cycles).
      {"BRA wraps", {0x2F, 0x01}, 0xFFFE, 0, 0, 0, 0, {}, 0, 0, 0, 0, 0x0001, 4},
      // MOVW YA,$FF with P = 0 reads $00FF (timer 2's counter, 15 after
      // reset) and $0100.
      {"MOVW across the page", {0xBA, 0xFF}, 0x0200, 0, 0, 0, 0, {{0x00FF, 0x34}, {0x0100, 0x12}},
       0x0F, 0, 0x12, 0, 0x0202, 4},
      // MOV X,$FF+Y with P = 1 and Y = 2 reads $0101.
      {"dp+Y stays in the page", {0xF9, 0xFF}, 0x0300, 0, 0, 2, P, {{0x0101, 0x80}, {0x0201, 0x11}},
       0, 0x80, 2, P | N, 0x0302, 4},
      // [dp]+Y adds in 16 bits; the pointer's high byte from the next address.
      {"[dp]+Y wraps", {0xF7, 0xFF}, 0x0300, 0, 0, 0x10, P, {{0x01FF, 0xF8}, {0x0200, 0xFF}, {0x0008, 0x07}},
       0x07, 0, 0x10, P, 0x0302, 6},
      // TCALL 0 reads its vector at $FFDE from RAM, and pushes the return.
      {"TCALL from RAM", {0x01}, 0x0200, 0, 0, 0, 0, {{0xFFDE, 0x00}, {0xFFDF, 0x30}},
       0, 0, 0, 0, 0x3000, 8, {{0x01FF, 0x02}, {0x01FE, 0x01}}},
      // The memory bit: 13-bit address, bit from the top three bits.
      {"OR1 C,/bit set", {0x2A, 0x00, 0x62}, 0x0200, 0, 0, 0, 0, {{0x0200, 0x2A}}, 0, 0, 0, 0, 0x0203, 5},
      {"OR1 C,/bit clear", {0x2A, 0x10, 0x62}, 0x0200, 0, 0, 0, 0, {{0x0210, 0x00}}, 0, 0, 0, C, 0x0203, 5},
  };
  for (const Row& r : rows) RunRow(r);
}

// The instructions whose behaviour is the unit's own.
TEST(BrovelSPC700, DepartureRows) {
  const Row rows[] = {
      // 1: ADC sets H when bit 4 of the result is 0.
      {"ADC H", {0x88, 0x0F}, 0x0200, 0x00, 0, 0, 0, {}, 0x0F, 0, 0, H, 0x0202, 2},
      {"ADC H clear", {0x88, 0x10}, 0x0200, 0x00, 0, 0, 0, {}, 0x10, 0, 0, 0, 0x0202, 2},
      {"SBC H", {0xA8, 0x01}, 0x0200, 0x11, 0, 0, C, {}, 0x10, 0, 0, H | C, 0x0202, 2},
      {"CMP keeps H", {0x68, 0x01}, 0x0200, 0x01, 0, 0, H, {}, 0x01, 0, 0, H | Z | C, 0x0202, 2},
      {"CLRV clears V and H", {0xE0}, 0x0200, 0, 0, 0, V | H | C, {}, 0, 0, 0, C, 0x0201, 2},
      {"ADDW H", {0x7A, 0x10}, 0x0200, 0x00, 0, 0x00, 0, {{0x10, 0x01}, {0x11, 0x00}}, 0x01, 0, 0, H, 0x0202, 5},
      // 2: MUL, Z and N from the whole product.
      {"MUL zero", {0xCF}, 0x0200, 5, 0, 0, 0, {}, 0, 0, 0, Z, 0x0201, 9},
      {"MUL Y 0", {0xCF}, 0x0200, 2, 0, 1, 0, {}, 2, 0, 0, 0, 0x0201, 9},
      // 3: DIV.
      {"DIV overflow", {0x9E}, 0x0200, 0x34, 0x10, 0x12, 0, {}, 0x23, 0x10, 4, V, 0x0201, 12},
      {"DIV by 0", {0x9E}, 0x0200, 0x34, 0x00, 0x12, N | C, {}, 0x34, 0, 0x12, N | C, 0x0201, 12},
      // 4, 5: DAA and DAS do not look at H.
      {"DAA", {0xDF}, 0x0200, 0x9A, 0, 0, H, {}, 0x00, 0, 0, H | C | Z, 0x0201, 3},
      {"DAA H alone", {0xDF}, 0x0200, 0x12, 0, 0, H, {}, 0x12, 0, 0, H, 0x0201, 3},
      {"DAA $99 without C", {0xDF}, 0x0200, 0x99, 0, 0, 0, {}, 0x99, 0, 0, N, 0x0201, 3},
      {"DAS", {0xBE}, 0x0200, 0x15, 0, 0, C, {}, 0x15, 0, 0, C, 0x0201, 3},
      {"DAS borrow", {0xBE}, 0x0200, 0x15, 0, 0, 0, {}, 0xAF, 0, 0, N, 0x0201, 3},
      // 6: TSET1 / TCLR1 test A AND the byte before the change.
      {"TSET1", {0x0E, 0x00, 0x03}, 0x0200, 0x0F, 0, 0, 0, {{0x0300, 0xF0}}, 0x0F, 0, 0, Z, 0x0203, 6,
       {{0x0300, 0xFF}}},
      {"TCLR1", {0x4E, 0x00, 0x03}, 0x0200, 0x81, 0, 0, 0, {{0x0300, 0x83}}, 0x81, 0, 0, N, 0x0203, 6,
       {{0x0300, 0x02}}},
      // 8: BRK, SLEEP and STOP stay where they are.
      {"BRK", {0x0F}, 0x0200, 0, 0, 0, 0, {}, 0, 0, 0, 0, 0x0200, 8, {{0x01FF, 0xFF}, {0x01FE, 0xFF}}},
      {"SLEEP", {0xEF}, 0x0200, 0, 0, 0, 0, {}, 0, 0, 0, 0, 0x0200, 3},
      {"STOP", {0xFF}, 0x0200, 0, 0, 0, 0, {}, 0, 0, 0, 0, 0x0200, 3},
      // 10: POP PSW takes all eight flags (the stack pointer at $FF pops
      // from $0100).
      {"POP PSW", {0x8E}, 0x0200, 0, 0, 0, 0, {{0x0100, 0xFF}}, 0, 0, 0, 0xFF, 0x0201, 4},
      // Charged counts that differ from the published ones.
      {"INC dp 5", {0xAB, 0x10}, 0x0200, 0, 0, 0, 0, {{0x0010, 0x7F}}, 0, 0, 0, N, 0x0202, 5, {{0x0010, 0x80}}},
      {"JMP 4", {0x5F, 0x00, 0x40}, 0x0200, 0, 0, 0, 0, {}, 0, 0, 0, 0, 0x4000, 4},
      {"MOV dp,dp 6", {0xFA, 0x10, 0x20}, 0x0200, 0, 0, 0, 0, {{0x0010, 0x66}}, 0, 0, 0, 0, 0x0203, 6,
       {{0x0020, 0x66}}},
  };
  for (const Row& r : rows) RunRow(r);
}

// A program that sleeps still costs 3 cycles a step, so the sound CPU
// keeps up with the line clock.
TEST(BrovelSPC700, SleepKeepsUpWithTheLine) {
  PowerUpSound();
  APU_WriteControl(0x00);
  Apu.Ram[0x0200] = 0xEF;
  Apu.PC = 0x0200;
  for (int line = 0; line < 3; line++) SoundLine(line);
  EXPECT_EQ(Apu.PC, 0x0200);
  EXPECT_LT(static_cast<int16_t>(FrameLoop.ApuClock), 3 * 8);
}

}  // namespace
}  // namespace brovel_test
