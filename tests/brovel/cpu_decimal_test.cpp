// Decimal ADC and SBC: the documented rows, then every pair of valid
// two-digit decimal bytes with both carries against plain decimal
// arithmetic, and V (which the decimal rules leave open) against the
// Morvane's 65816 core for every byte pair.
#include <cstdint>
#include <random>

#include "cpu/cpu_65816.h"
#include "tests/brovel/brovel_fixture.h"

namespace brovel_test {
namespace {

// One 64 KB array serves as memory for both cores; every read and write below ignores the bank
// byte, so bank and address wrap onto the same array.
uint8_t Memory[0x10000];
uint8_t PlainRead(uint8_t, uint16_t a) { return Memory[a]; }
void PlainWrite(uint8_t, uint16_t a, uint8_t v) { Memory[a] = v; }
// The reference core's read callback takes a third argument, which is ignored here; apart from
// that it matches PlainRead.
uint8_t RefRead(uint8_t, uint16_t a, uint8_t) { return Memory[a]; }
void RefWrite(uint8_t, uint16_t a, uint8_t v) { Memory[a] = v; }

// Carries the accumulator and the four flags that the decimal tests check, each flag as 0 or 1.
struct Result {
  uint16_t A;
  uint8_t C, Z, V, N;
};

// An ADC (0x69) or SBC (0xE9) immediate at $8000 with the decimal flag
// set; the registers for it.
TCPURegs Prepare(uint8_t opcode, bool wide, uint16_t a, uint16_t m, uint8_t carry) {
  // The instruction goes at $8000 with its operand little-endian after it; an 8-bit immediate uses
  // only $8001.
  Memory[0x8000] = opcode;
  Memory[0x8001] = static_cast<uint8_t>(m);
  Memory[0x8002] = static_cast<uint8_t>(m >> 8);
  TCPURegs r{};
  r.A = a;
  r.PC = 0x8000;
  r.S = 0x1FF;
  // Bit 3 sets decimal mode and bit 0 carries the carry in; wide clears M (0x20) for a 16-bit
  // accumulator and keeps X set, narrow sets both. E stays 0 from r{}, so the core is native.
  // Example: narrow with carry 1 gives 0x39.
  r.P = static_cast<uint8_t>(0x08 | (wide ? 0x10 : 0x30) | carry);
  return r;
}

Result RunDecimal(uint8_t opcode, bool wide, uint16_t a, uint16_t m, uint8_t carry) {
  // The view is built once; each call takes a new core from it, so no register state carries over
  // from the previous run.
  static TFlatView view(PlainRead, PlainWrite);
  TCPUCore c = view.Instance(3);
  CPU_SetRegisters(c, Prepare(opcode, wide, a, m, carry));
  CPU_Step(c);
  return {c.A, c.FlagC, c.FlagZ, c.FlagV, c.FlagN};
}

uint8_t RefV(uint8_t opcode, bool wide, uint16_t a, uint16_t m, uint8_t carry) {
  // The reference core and its dummy line byte are static but initialised again on every call,
  // then given the same registers that Prepare builds for the subject.
  static T65816 ref{};
  static uint8_t none = 0;
  CPU_65816_Init(ref, RefRead, RefWrite, &none, &none, nullptr);
  const TCPURegs r = Prepare(opcode, wide, a, m, carry);
  CPU_65816_SetRegisters(ref, T65816Registers{r.A, r.X, r.Y, r.D, r.S, r.PC, r.PB, r.DB, r.P, r.E});
  CPU_65816_StepInstruction(ref);
  return ref.V;
}

// Reads each nibble as one decimal digit, so 0x1234 gives 1234; ToBcd is its inverse for 0 to
// 9999.
int Bcd(int v) { return (v >> 12) * 1000 + ((v >> 8) & 15) * 100 + ((v >> 4) & 15) * 10 + (v & 15); }
int ToBcd(int v) { return ((v / 1000) << 12) | (((v / 100) % 10) << 8) | (((v / 10) % 10) << 4) | (v % 10); }

struct DecimalRow {
  uint8_t Opcode;
  bool Wide;
  uint16_t A, M;
  uint8_t CarryIn;
  uint16_t Result;
  uint8_t CarryOut;
  int Zero, Negative;  // -1: not checked
};

TEST(BrovelCPUDecimal, TheDocumentedRows) {
  // Example: ADC 0x58 + 0x46 + carry 1 is 105, so A is 0x05 and C is 1. SBC 0x00 - 0x01 with carry
  // 1 (no borrow) wraps to 0x99 with C 0 and N 1.
  const DecimalRow rows[] = {
      {0x69, false, 0x09, 0x01, 0, 0x10, 0, 0, -1},   {0x69, false, 0x99, 0x01, 0, 0x00, 1, 1, -1},
      {0x69, false, 0x58, 0x46, 1, 0x05, 1, -1, -1},  {0x69, false, 0x9A, 0x00, 0, 0x00, 1, -1, -1},
      {0x69, false, 0x0A, 0x00, 0, 0x10, 0, -1, -1},  {0xE9, false, 0x10, 0x01, 1, 0x09, 1, -1, -1},
      {0xE9, false, 0x00, 0x01, 1, 0x99, 0, -1, 1},   {0xE9, false, 0x40, 0x13, 0, 0x26, 1, -1, -1},
      {0x69, true, 0x0999, 0x0001, 0, 0x1000, 0, -1, -1}, {0x69, true, 0x9999, 0x0001, 0, 0x0000, 1, 1, -1},
      {0xE9, true, 0x1000, 0x0001, 1, 0x0999, 1, -1, -1},
      // Operands that are not decimal digits: the low digit's correction
      // borrows when the difference is below 6.
      {0xE9, false, 0x14, 0x0F, 1, 0xFF, 0, -1, 1},   {0xE9, false, 0x15, 0x0F, 1, 0x00, 1, 1, -1},
      {0xE9, true, 0x0114, 0x000F, 1, 0x00FF, 1, -1, -1},
  };
  for (const DecimalRow& row : rows) {
    const Result r = RunDecimal(row.Opcode, row.Wide, row.A, row.M, row.CarryIn);
    // In 8-bit mode only the low byte is the result, so the high byte is masked off before
    // comparing.
    const uint16_t got = row.Wide ? r.A : static_cast<uint16_t>(r.A & 0xFF);
    EXPECT_EQ(got, row.Result) << std::hex << int(row.Opcode) << " " << row.A << " " << row.M;
    EXPECT_EQ(r.C, row.CarryOut) << std::hex << int(row.Opcode) << " " << row.A << " " << row.M;
    if (row.Zero >= 0) { EXPECT_EQ(r.Z, row.Zero); }
    if (row.Negative >= 0) { EXPECT_EQ(r.N, row.Negative); }
  }
}

TEST(BrovelCPUDecimal, EveryValidBytePairMatchesDecimalArithmetic) {
  for (int a = 0; a < 100; a++) {
    for (int m = 0; m < 100; m++) {
      for (uint8_t carry = 0; carry < 2; carry++) {
        const int sum = a + m + carry;
        // 0x42 in the high byte checks that an 8-bit decimal operation leaves the accumulator's
        // high byte untouched.
        const Result add = RunDecimal(0x69, false, static_cast<uint16_t>(0x4200 | ToBcd(a)), static_cast<uint16_t>(ToBcd(m)), carry);
        ASSERT_EQ(add.A, 0x4200 | ToBcd(sum % 100)) << a << " + " << m << " + " << int(carry);
        ASSERT_EQ(add.C, sum >= 100 ? 1 : 0) << a << " + " << m;
        ASSERT_EQ(add.Z, sum % 100 == 0 ? 1 : 0);
        // N is bit 7 of the packed result, so 80 (0x80) sets N and 79 (0x79) does not.
        ASSERT_EQ(add.N, (ToBcd(sum % 100) >> 7) & 1);
        // The carry clear means borrow 1, so diff runs from -100 to 99; adding 100 wraps it, so 0
        // - 1 - 0 = -1 gives 99 with C 0.
        const int diff = a - m - (1 - carry);
        const Result sub = RunDecimal(0xE9, false, static_cast<uint16_t>(0x4200 | ToBcd(a)), static_cast<uint16_t>(ToBcd(m)), carry);
        ASSERT_EQ(sub.A, 0x4200 | ToBcd((diff + 100) % 100)) << a << " - " << m << " - " << int(1 - carry);
        ASSERT_EQ(sub.C, diff >= 0 ? 1 : 0) << a << " - " << m;
        ASSERT_EQ(sub.Z, (diff + 100) % 100 == 0 ? 1 : 0);
      }
    }
  }
}

TEST(BrovelCPUDecimal, SixteenBitValuesMatchDecimalArithmetic) {
  // A fixed seed keeps the 20000 sampled pairs the same on every run.
  std::mt19937 random(816);
  for (int i = 0; i < 20000; i++) {
    const int a = static_cast<int>(random() % 10000);
    const int m = static_cast<int>(random() % 10000);
    const uint8_t carry = static_cast<uint8_t>(random() & 1);
    const int sum = a + m + carry;
    const Result add = RunDecimal(0x69, true, static_cast<uint16_t>(ToBcd(a)), static_cast<uint16_t>(ToBcd(m)), carry);
    ASSERT_EQ(Bcd(add.A), sum % 10000) << a << " + " << m;
    ASSERT_EQ(add.C, sum >= 10000 ? 1 : 0);
    const int diff = a - m - (1 - carry);
    const Result sub = RunDecimal(0xE9, true, static_cast<uint16_t>(ToBcd(a)), static_cast<uint16_t>(ToBcd(m)), carry);
    ASSERT_EQ(Bcd(sub.A), (diff + 10000) % 10000) << a << " - " << m;
    ASSERT_EQ(sub.C, diff >= 0 ? 1 : 0);
    // In 16-bit mode N is bit 15 of the packed four-digit result.
    ASSERT_EQ(sub.N, (ToBcd((diff + 10000) % 10000) >> 15) & 1);
  }
}

// Covers all byte values, including ones that are not decimal, with both carries and both opcodes,
// and compares only V.
TEST(BrovelCPUDecimal, OverflowFollowsMorvanesCoreForEveryBytePair) {
  for (int a = 0; a < 256; a++) {
    for (int m = 0; m < 256; m++) {
      for (uint8_t carry = 0; carry < 2; carry++) {
        for (uint8_t opcode : {0x69, 0xE9}) {
          ASSERT_EQ(RunDecimal(opcode, false, static_cast<uint16_t>(a), static_cast<uint16_t>(m), carry).V,
                    RefV(opcode, false, static_cast<uint16_t>(a), static_cast<uint16_t>(m), carry))
              << std::hex << int(opcode) << " " << a << " " << m << " " << int(carry);
        }
      }
    }
  }
}

}  // namespace
}  // namespace brovel_test
