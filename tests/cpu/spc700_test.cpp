// The SPC700 core on a flat 64 KB memory: cycle counts of every opcode,
// instruction results and flags, the order of bus accesses, the reset
// sequence and halting.
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cpu/cpu_spc700.h"

namespace {

uint8_t Mem[0x10000];
struct TAccess {
  char Kind;  // 'r' or 'w'
  uint16_t Address;
  uint8_t Value;
};
std::vector<TAccess> Log;

uint8_t FlatRead(uint16_t a) {
  Log.push_back({'r', a, Mem[a]});
  return Mem[a];
}
void FlatWrite(uint16_t a, uint8_t v) {
  Log.push_back({'w', a, v});
  Mem[a] = v;
}

class SPC700 : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(Mem, 0, sizeof(Mem));
    Log.clear();
    CPU_SPC700_Init(s, FlatRead, FlatWrite, nullptr);
    s.StepIndex = SPC700_STEP_FETCH;
    s.PC = 0x0200;
  }
  void Code(std::initializer_list<uint8_t> bytes, uint16_t at = 0x0200) {
    for (uint8_t b : bytes) Mem[at++] = b;
  }
  // Runs one instruction; returns its cycles.
  int Run() { return static_cast<int>(CPU_SPC700_StepInstruction(s)); }
  uint8_t PSW() const { return CPU_SPC700_PackPSW(s); }

  TSPC700State s;
};

// Cycles of every opcode with registers, flags and memory all zero: the
// branches then go their known ways (BPL, BVC, BCC, BNE, BRA, BBC, DBNZ
// taken; BMI, BVS, BCS, BEQ, BBS, CBNE not taken).
constexpr uint8_t kCycles[256] = {
    // 0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F
    2, 8, 4, 5, 3, 4, 3, 6, 2, 6, 5, 4, 5, 4, 6, 8,   // 0
    4, 8, 4, 7, 4, 5, 5, 6, 5, 5, 6, 5, 2, 2, 4, 6,   // 1
    2, 8, 4, 5, 3, 4, 3, 6, 2, 6, 5, 4, 5, 4, 5, 4,   // 2
    2, 8, 4, 7, 4, 5, 5, 6, 5, 5, 6, 5, 2, 2, 3, 8,   // 3
    2, 8, 4, 5, 3, 4, 3, 6, 2, 6, 4, 4, 5, 4, 6, 6,   // 4
    4, 8, 4, 7, 4, 5, 5, 6, 5, 5, 4, 5, 2, 2, 4, 3,   // 5
    2, 8, 4, 5, 3, 4, 3, 6, 2, 6, 4, 4, 5, 4, 7, 5,   // 6
    2, 8, 4, 7, 4, 5, 5, 6, 5, 5, 5, 5, 2, 2, 3, 6,   // 7
    2, 8, 4, 5, 3, 4, 3, 6, 2, 6, 5, 4, 5, 2, 4, 5,   // 8
    4, 8, 4, 7, 4, 5, 5, 6, 5, 5, 5, 5, 2, 2, 12, 5,  // 9
    3, 8, 4, 5, 3, 4, 3, 6, 2, 6, 4, 4, 5, 2, 4, 4,   // A
    2, 8, 4, 7, 4, 5, 5, 6, 5, 5, 5, 5, 2, 2, 3, 4,   // B
    3, 8, 4, 5, 4, 5, 4, 7, 2, 5, 6, 4, 5, 2, 4, 9,   // C
    4, 8, 4, 7, 5, 6, 6, 7, 4, 5, 5, 5, 2, 2, 6, 3,   // D
    2, 8, 4, 5, 3, 4, 3, 6, 2, 4, 5, 3, 4, 3, 4, 2,   // E
    2, 8, 4, 7, 4, 5, 5, 6, 3, 4, 5, 4, 2, 2, 6, 2,   // F
};

TEST_F(SPC700, EveryOpcodeTakesItsCycles) {
  for (int op = 0; op < 256; op++) {
    SetUp();
    Code({static_cast<uint8_t>(op), 0x00, 0x00});
    EXPECT_EQ(Run(), kCycles[op]) << "opcode " << std::hex << op;
  }
}

TEST_F(SPC700, BranchesTakenAndNotTaken) {
  struct TCase {
    std::vector<uint8_t> Code;
    uint8_t Psw, A, Y, Mem10;
    int Cycles;
    uint16_t PC;
  } cases[] = {
      {{0xF0, 0x10}, 0x02, 0, 0, 0, 4, 0x0212},        // BEQ taken
      {{0xF0, 0xFE}, 0x00, 0, 0, 0, 2, 0x0202},        // BEQ not taken
      {{0x30, 0x80}, 0x80, 0, 0, 0, 4, 0x0182},        // BMI backwards
      {{0x03, 0x10, 0x05}, 0, 0, 0, 0x01, 7, 0x0208},  // BBS dp.0 taken
      {{0x13, 0x10, 0x05}, 0, 0, 0, 0x01, 5, 0x0203},  // BBC dp.0 not taken
      {{0xE3, 0x10, 0x05}, 0, 0, 0, 0x80, 7, 0x0208},  // BBS dp.7 taken
      {{0x2E, 0x10, 0x05}, 0, 1, 0, 0x02, 7, 0x0208},  // CBNE taken
      {{0xDE, 0x10, 0x05}, 0, 2, 0, 0x02, 6, 0x0203},  // CBNE dp+X not taken
      {{0x6E, 0x10, 0x05}, 0, 0, 0, 0x01, 5, 0x0203},  // DBNZ dp reaches 0
      {{0xFE, 0x05}, 0, 0, 1, 0, 4, 0x0202},           // DBNZ Y reaches 0
      {{0xFE, 0x05}, 0, 0, 2, 0, 6, 0x0207},           // DBNZ Y taken
  };
  for (const TCase& c : cases) {
    SetUp();
    for (size_t i = 0; i < c.Code.size(); i++) Mem[0x200 + i] = c.Code[i];
    CPU_SPC700_UnpackPSW(s, c.Psw);
    s.A = c.A;
    s.Y = c.Y;
    Mem[0x10] = c.Mem10;
    EXPECT_EQ(Run(), c.Cycles) << std::hex << int(c.Code[0]);
    EXPECT_EQ(s.PC, c.PC) << std::hex << int(c.Code[0]);
  }
}

// Register results and flags (PSW packed N V P B H I Z C).
struct TResultCase {
  const char* Name;
  std::vector<uint8_t> Code;
  uint8_t A, X, Y, Psw;
  uint8_t ExpectA, ExpectX, ExpectY, ExpectPsw;
};

TEST_F(SPC700, ArithmeticResultsAndFlags) {
  const TResultCase cases[] = {
      {"ADC overflow and half carry", {0x88, 0x01}, 0x7F, 0, 0, 0x00, 0x80, 0, 0, 0xC8},
      {"ADC carry in and out", {0x88, 0xFF}, 0x01, 0, 0, 0x01, 0x01, 0, 0, 0x09},
      {"SBC without borrow", {0xA8, 0x01}, 0x05, 0, 0, 0x01, 0x04, 0, 0, 0x09},
      {"SBC borrow", {0xA8, 0x06}, 0x05, 0, 0, 0x01, 0xFF, 0, 0, 0x80},
      {"CMP A equal", {0x68, 0x40}, 0x40, 0, 0, 0x00, 0x40, 0, 0, 0x03},
      {"CMP X less", {0xC8, 0x41}, 0, 0x40, 0, 0x01, 0, 0x40, 0, 0x80},
      {"AND to zero", {0x28, 0x0F}, 0xF0, 0, 0, 0x00, 0x00, 0, 0, 0x02},
      {"EOR negative", {0x48, 0xFF}, 0x0F, 0, 0, 0x00, 0xF0, 0, 0, 0x80},
      {"MUL high byte zero sets Z", {0xCF}, 0x10, 0, 0x02, 0x00, 0x20, 0, 0x00, 0x02},
      {"MUL", {0xCF}, 0xFF, 0, 0xFF, 0x00, 0x01, 0, 0xFE, 0x80},
      {"DIV quotient kept to 8 bits", {0x9E}, 0x34, 0x10, 0x12, 0x00, 0x23, 0x10, 0x04, 0x48},
      {"DIV", {0x9E}, 0x34, 0x10, 0x01, 0x00, 0x13, 0x10, 0x04, 0x08},
      {"DIV YA=$FFFF X=1", {0x9E}, 0xFF, 0x01, 0xFF, 0x00, 0x01, 0x01, 0xFE, 0x48},
      {"DIV by zero", {0x9E}, 0x34, 0x00, 0x12, 0x00, 0xED, 0x00, 0x34, 0xC8},
      {"XCN", {0x9F}, 0x1E, 0, 0, 0x00, 0xE1, 0, 0, 0x80},
      {"DAA after $19+$28", {0xDF}, 0x41, 0, 0, 0x08, 0x47, 0, 0, 0x08},
      {"DAA carry", {0xDF}, 0x9A, 0, 0, 0x00, 0x00, 0, 0, 0x03},
      {"DAS", {0xBE}, 0xFF, 0, 0, 0x00, 0x99, 0, 0, 0x80},
      {"ASL A", {0x1C}, 0x81, 0, 0, 0x00, 0x02, 0, 0, 0x01},
      {"ROR A through carry", {0x7C}, 0x01, 0, 0, 0x01, 0x80, 0, 0, 0x81},
      {"MOV X,SP", {0x9D}, 0, 0, 0, 0x00, 0, 0xEF, 0, 0x80},
      {"MOV A,Y", {0xDD}, 0x55, 0, 0x00, 0x80, 0x00, 0, 0, 0x02},
      {"NOTC", {0xED}, 0, 0, 0, 0x01, 0, 0, 0, 0x00},
      {"CLRV clears H too", {0xE0}, 0, 0, 0, 0x48, 0, 0, 0, 0x00},
      {"DEC Y wraps", {0xDC}, 0, 0, 0x00, 0x00, 0, 0, 0xFF, 0x80},
  };
  for (const TResultCase& c : cases) {
    SetUp();
    for (size_t i = 0; i < c.Code.size(); i++) Mem[0x200 + i] = c.Code[i];
    s.A = c.A;
    s.X = c.X;
    s.Y = c.Y;
    s.SP = 0xEF;
    CPU_SPC700_UnpackPSW(s, c.Psw);
    Run();
    EXPECT_EQ(s.A, c.ExpectA) << c.Name;
    EXPECT_EQ(s.X, c.ExpectX) << c.Name;
    EXPECT_EQ(s.Y, c.ExpectY) << c.Name;
    EXPECT_EQ(PSW(), c.ExpectPsw) << c.Name;
  }
}

TEST_F(SPC700, WordInstructions) {
  Mem[0x40] = 0xFF;
  Mem[0x41] = 0x00;
  Code({0x3A, 0x40});  // INCW $40: carry into the high byte
  Run();
  EXPECT_EQ(Mem[0x40], 0x00);
  EXPECT_EQ(Mem[0x41], 0x01);
  EXPECT_EQ(PSW(), 0x00);

  SetUp();
  Mem[0x40] = 0x00;
  Mem[0x41] = 0x00;
  Code({0x1A, 0x40});  // DECW $40 from 0
  Run();
  EXPECT_EQ(Mem[0x40], 0xFF);
  EXPECT_EQ(Mem[0x41], 0xFF);
  EXPECT_EQ(PSW(), 0x80);

  SetUp();  // ADDW YA,$40: $7FFF + $0001 overflows, H from bit 11
  s.A = 0xFF, s.Y = 0x7F;
  Mem[0x40] = 0x01;
  Code({0x7A, 0x40});
  Run();
  EXPECT_EQ(s.Y, 0x80);
  EXPECT_EQ(s.A, 0x00);
  EXPECT_EQ(PSW(), 0xC8);

  SetUp();  // SUBW YA,$40: $1000 - $0001, borrow out of bit 11 clears H
  s.A = 0x00, s.Y = 0x10;
  Mem[0x40] = 0x01;
  Code({0x9A, 0x40});
  Run();
  EXPECT_EQ((s.Y << 8) | s.A, 0x0FFF);
  EXPECT_EQ(PSW(), 0x01);

  SetUp();  // CMPW YA,$40 equal
  s.A = 0x34, s.Y = 0x12;
  Mem[0x40] = 0x34;
  Mem[0x41] = 0x12;
  Code({0x5A, 0x40});
  Run();
  EXPECT_EQ(PSW(), 0x03);

  SetUp();  // MOVW YA,dp and MOVW dp,YA
  Mem[0x40] = 0x00;
  Mem[0x41] = 0x80;
  Code({0xBA, 0x40, 0xDA, 0x50});
  Run();
  EXPECT_EQ(PSW(), 0x80);
  Run();
  EXPECT_EQ(Mem[0x50], 0x00);
  EXPECT_EQ(Mem[0x51], 0x80);
}

TEST_F(SPC700, MemoryOperandsAndDirectPage) {
  // OR dp,dp: the first operand is the source, the second the destination.
  Mem[0x10] = 0x0F;
  Mem[0x20] = 0xF0;
  Code({0x09, 0x10, 0x20});
  Run();
  EXPECT_EQ(Mem[0x20], 0xFF);
  EXPECT_EQ(Mem[0x10], 0x0F);

  SetUp();  // SBC (X),(Y): destination (X) - source (Y)
  s.X = 0x30, s.Y = 0x31, s.C = 1;
  Mem[0x30] = 0x10;
  Mem[0x31] = 0x03;
  Code({0xB9});
  Run();
  EXPECT_EQ(Mem[0x30], 0x0D);

  SetUp();  // MOV dp,#imm on page 1 with P set
  s.P = 1;
  Code({0x8F, 0x5A, 0x20});
  Run();
  EXPECT_EQ(Mem[0x120], 0x5A);
  EXPECT_EQ(Mem[0x20], 0x00);

  SetUp();  // [dp+X] reads its pointer within the page: $FF then $00
  s.X = 0x01;
  Mem[0xFF] = 0x34;
  Mem[0x00] = 0x12;
  Mem[0x1234] = 0x77;
  Code({0xE7, 0xFE});
  Run();
  EXPECT_EQ(s.A, 0x77);

  SetUp();  // [dp]+Y carries into the high byte
  s.Y = 0x10;
  Mem[0x40] = 0xF8;
  Mem[0x41] = 0x12;
  Mem[0x1308] = 0x66;
  Code({0xF7, 0x40});
  Run();
  EXPECT_EQ(s.A, 0x66);

  SetUp();  // MOV (X)+,A and MOV A,(X)+ step X
  s.X = 0x10, s.A = 0x99;
  Mem[0x11] = 0x42;
  Code({0xAF, 0xBF});
  Run();
  Run();
  EXPECT_EQ(Mem[0x10], 0x99);
  EXPECT_EQ(s.A, 0x42);
  EXPECT_EQ(s.X, 0x12);

  SetUp();  // DBNZ dp writes the decremented byte back when not branching
  Mem[0x10] = 0x01;
  Code({0x6E, 0x10, 0x04});
  Run();
  EXPECT_EQ(Mem[0x10], 0x00);
  EXPECT_EQ(s.PC, 0x0203);
}

TEST_F(SPC700, BitInstructions) {
  // SET1 dp.5, CLR1 dp.0
  Mem[0x10] = 0x01;
  Code({0xA2, 0x10, 0x12, 0x10});
  Run();
  Run();
  EXPECT_EQ(Mem[0x10], 0x20);

  SetUp();  // TSET1 / TCLR1: flags from A - M
  s.A = 0x0F;
  Mem[0x1234] = 0x0F;
  Code({0x0E, 0x34, 0x12});
  Run();
  EXPECT_EQ(Mem[0x1234], 0x0F);
  EXPECT_EQ(PSW(), 0x02);
  Code({0x4E, 0x34, 0x12}, 0x203);
  Run();
  EXPECT_EQ(Mem[0x1234], 0x00);

  SetUp();  // mem.bit: address $1234 bit 3 -> operand $7234
  Mem[0x1234] = 0x08;
  Code({0xAA, 0x34, 0x72,    // MOV1 C,$1234.3
        0x6A, 0x34, 0x72,    // AND1 C,/$1234.3
        0xEA, 0x34, 0x72,    // NOT1 $1234.3
        0x80,                // SETC
        0xCA, 0x35, 0xF2});  // MOV1 $1235.7,C
  Run();
  EXPECT_EQ(s.C, 1);
  Run();
  EXPECT_EQ(s.C, 0);
  Run();
  EXPECT_EQ(Mem[0x1234], 0x00);
  Run();
  Run();
  EXPECT_EQ(Mem[0x1235], 0x80);
}

TEST_F(SPC700, CallsReturnsAndVectors) {
  s.SP = 0xEF;
  Code({0x3F, 0x00, 0x30});  // CALL $3000
  Code({0x6F}, 0x3000);      // RET
  Run();
  EXPECT_EQ(s.PC, 0x3000);
  EXPECT_EQ(Mem[0x1EF], 0x02);
  EXPECT_EQ(Mem[0x1EE], 0x03);
  EXPECT_EQ(s.SP, 0xED);
  Run();
  EXPECT_EQ(s.PC, 0x0203);
  EXPECT_EQ(s.SP, 0xEF);

  SetUp();  // TCALL 0 and BRK share the vector at $FFDE
  s.SP = 0xEF;
  Mem[0xFFDE] = 0x00;
  Mem[0xFFDF] = 0x40;
  Mem[0xFFC0] = 0x00;
  Mem[0xFFC1] = 0x50;
  Code({0x01});
  Run();
  EXPECT_EQ(s.PC, 0x4000);
  Code({0xF1}, 0x4000);  // TCALL 15: $FFC0
  Run();
  EXPECT_EQ(s.PC, 0x5000);

  SetUp();
  s.SP = 0xEF;
  Mem[0xFFDE] = 0x00;
  Mem[0xFFDF] = 0x40;
  CPU_SPC700_UnpackPSW(s, 0x05);
  Code({0x0F});
  Run();
  EXPECT_EQ(s.PC, 0x4000);
  EXPECT_EQ(Mem[0x1ED], 0x05);  // pushed PSW
  EXPECT_EQ(PSW(), 0x11);       // I cleared, B set
  Code({0x7F}, 0x4000);         // RETI
  Run();
  EXPECT_EQ(s.PC, 0x0201);
  EXPECT_EQ(PSW(), 0x05);

  SetUp();  // PCALL, JMP [!abs+X]
  s.SP = 0xEF;
  s.X = 2;
  Code({0x4F, 0x80});
  Code({0x1F, 0x00, 0x30}, 0xFF80);
  Mem[0x3002] = 0x78;
  Mem[0x3003] = 0x56;
  Run();
  EXPECT_EQ(s.PC, 0xFF80);
  Run();
  EXPECT_EQ(s.PC, 0x5678);

  SetUp();  // PUSH and POP PSW
  s.SP = 0xEF;
  CPU_SPC700_UnpackPSW(s, 0xA5);
  Code({0x0D, 0x8E});
  Run();
  CPU_SPC700_UnpackPSW(s, 0);
  Run();
  EXPECT_EQ(PSW(), 0xA5);
}

// The dispatch cycle reads the byte after the opcode; a store reads its
// target once before writing it.
TEST_F(SPC700, BusAccessOrder) {
  Code({0x00, 0xC4, 0x40});
  s.A = 0x11;
  Run();
  Run();
  const std::vector<std::string> expect = {"r0200", "r0201", "r0201", "r0202", "r0040", "w0040"};
  std::vector<std::string> got;
  for (const TAccess& a : Log) {
    char text[8];
    std::snprintf(text, sizeof(text), "%c%04X", a.Kind, a.Address);
    got.push_back(text);
  }
  EXPECT_EQ(got, expect);
}

TEST_F(SPC700, ResetSequenceAndHalt) {
  Mem[0xFFFE] = 0xC0;
  Mem[0xFFFF] = 0xFF;
  CPU_SPC700_UnpackPSW(s, 0xFF);
  s.SP = 0xFF;
  CPU_SPC700_Reset(s);
  for (int i = 0; i < 8; i++) {
    CPU_SPC700_Step(s);
    EXPECT_FALSE(CPU_SPC700_AtInstructionStart(s)) << i;
  }
  CPU_SPC700_Step(s);
  EXPECT_TRUE(CPU_SPC700_AtInstructionStart(s));
  EXPECT_EQ(s.PC, 0xFFC0);
  EXPECT_EQ(s.SP, 0xFC);
  EXPECT_EQ(PSW() & 0x34, 0);  // I, B, P cleared
  for (const TAccess& a : Log) EXPECT_EQ(a.Kind, 'r');

  // SLEEP halts: further steps do nothing until registers are loaded.
  SetUp();
  Code({0xEF, 0xE8, 0x01});
  EXPECT_EQ(Run(), 2);
  const size_t accesses = Log.size();
  for (int i = 0; i < 10; i++) CPU_SPC700_Step(s);
  EXPECT_EQ(Log.size(), accesses);
  EXPECT_EQ(CPU_SPC700_StepInstruction(s), 0u);
  TSPC700Registers r{};
  CPU_SPC700_GetRegisters(s, r);
  r.PC = 0x0201;
  CPU_SPC700_SetRegisters(s, r);
  Run();
  EXPECT_EQ(s.A, 0x01);
}

// A trace slot is called once per opcode fetch.
int Traced = 0;
void CountTrace() { Traced++; }
TTraceHook TraceSlot = CountTrace;

TEST_F(SPC700, TraceSlotAtEveryFetch) {
  CPU_SPC700_Init(s, FlatRead, FlatWrite, &TraceSlot);
  s.StepIndex = SPC700_STEP_FETCH;
  s.PC = 0x200;
  Code({0x00, 0xE8, 0x05, 0xC4, 0x10});
  Traced = 0;
  Run();
  Run();
  Run();
  EXPECT_EQ(Traced, 3);
}

}  // namespace
