// The 65816 core on a flat 16 MB memory: the bus cycles of each addressing
// mode and instruction group, interrupt entry, WAI, decimal arithmetic.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cpu/cpu_65816.h"

namespace {

// Flat 16 MB memory indexed by (bank << 16) | address, so Code(0x121000, ...) lands at bank $12,
// address $1000; SetUp zeroes it before each case.
std::vector<uint8_t> Mem(1u << 24);
// Bus log of the current Run: each access appends its kind, two hex digits of bank, four of
// address and a space, e.g. "R121234 ", and Step adds "I " for a cycle with no access.
std::string Trace;
// Set by every logged access so Step can tell a bus cycle from an internal one.
bool Accessed = false;
// Lines the core reads through the pointers given to CPU_65816_Init; tests raise one by storing 1.
uint8_t NMI = 0, IRQ = 0;

// An entry takes nine characters with the terminator, well inside the 16-byte buffer.
void Log(char kind, uint8_t bank, uint16_t address) {
  char text[16];
  std::snprintf(text, sizeof(text), "%c%02X%04X ", kind, bank, address);
  Trace += text;
  Accessed = true;
}
uint8_t Read(uint8_t bank, uint16_t address, uint8_t) {
  Log('R', bank, address);
  return Mem[(static_cast<uint32_t>(bank) << 16) | address];
}
void Write(uint8_t bank, uint16_t address, uint8_t data) {
  Log('W', bank, address);
  Mem[(static_cast<uint32_t>(bank) << 16) | address] = data;
}

struct Core65816 : ::testing::Test {
  T65816 c{};
  // Order matters: memory and lines are cleared, the core is bound to Read, Write and the line
  // bytes, then powered on and reset, so a test's first Run sees the reset sequence unless Regs
  // replaces the registers.
  void SetUp() override {
    std::fill(Mem.begin(), Mem.end(), 0);
    NMI = IRQ = 0;
    CPU_65816_Init(c, Read, Write, &NMI, &IRQ, nullptr);
    CPU_65816_PowerOn(c);
    CPU_65816_Reset(c);
  }
  // Registers for a test: native unless e, with M and X as given.
  void Regs(bool e, bool m8, bool x8, uint16_t d = 0, uint16_t x = 0, uint16_t y = 0,
            uint8_t db = 0x12, uint16_t pc = 0x8000, uint16_t s = 0x1FF) {
    T65816Registers r{};
    r.E = e;
    // Bit $20 is M and bit $10 is X; set means that register group is 8 bits wide.
    r.P = static_cast<uint8_t>((m8 ? 0x20 : 0) | (x8 ? 0x10 : 0));
    r.D = d;
    r.X = x;
    r.Y = y;
    r.DB = db;
    r.PC = pc;
    r.S = s;
    CPU_65816_SetRegisters(c, r);
  }
  void Code(uint32_t at, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) Mem[at++] = b;
  }
  // One micro-step, logged as its access or as I.
  void Step() {
    // Cleared first so a step in which neither Read nor Write ran is logged as "I ".
    Accessed = false;
    CPU_65816_Step(c);
    if (!Accessed) Trace += "I ";
  }
  // Runs one instruction (from its opcode fetch) and returns its cycles.
  std::string Run() {
    Trace.clear();
    // The loop stops at the first step after which the core sets InstrStart again; the 64-step cap
    // stops a stuck core from looping forever.
    c.InstrStart = 0;
    for (int i = 0; i < 64 && !c.InstrStart; i++) Step();
    // Drops the trailing space so results match strings like "R008000 R008001".
    if (!Trace.empty()) Trace.pop_back();
    return Trace;
  }
};

// One row of kModes: the bytes placed at $8000, E, M and X, the D, X and Y values, and the
// expected trace of that single instruction.
struct ModeCase {
  const char* name;
  std::vector<uint8_t> code;
  bool e, m8, x8;
  uint16_t d, x, y;
  const char* cycles;
};

// Every row runs with DB $12 and PC $8000 in bank 0, so data reads show as R12xxxx while direct
// page and stack show bank 00; "LDA abs,X page crossed" reads $12FF plus X 1, so an internal cycle
// precedes R121300.
const ModeCase kModes[] = {
    {"LDA #imm 8", {0xA9, 0x12}, false, true, true, 0, 0, 0, "R008000 R008001"},
    {"LDA #imm 16", {0xA9, 0x34, 0x12}, false, false, true, 0, 0, 0, "R008000 R008001 R008002"},
    {"LDX #imm 16 with 8-bit A", {0xA2, 0x34, 0x12}, false, true, false, 0, 0, 0,
     "R008000 R008001 R008002"},
    {"LDA abs 8", {0xAD, 0x34, 0x12}, false, true, true, 0, 0, 0, "R008000 R008001 R008002 R121234"},
    {"LDA abs 16", {0xAD, 0x34, 0x12}, false, false, true, 0, 0, 0,
     "R008000 R008001 R008002 R121234 R121235"},
    {"LDA abs 16 crosses into the next bank", {0xAD, 0xFF, 0xFF}, false, false, true, 0, 0, 0,
     "R008000 R008001 R008002 R12FFFF R130000"},
    {"LDA abs,X page crossed, 8-bit X", {0xBD, 0xFF, 0x12}, false, true, true, 0, 1, 0,
     "R008000 R008001 R008002 I R121300"},
    {"LDA abs,X no crossing, 8-bit X", {0xBD, 0xFF, 0x12}, false, true, true, 0, 0, 0,
     "R008000 R008001 R008002 R1212FF"},
    {"LDA abs,X 16-bit X always indexes", {0xBD, 0xFF, 0x12}, false, true, false, 0, 0, 0,
     "R008000 R008001 R008002 I R1212FF"},
    {"STA abs,X no crossing, 8-bit X", {0x9D, 0x00, 0x12}, false, true, true, 0, 1, 0,
     "R008000 R008001 R008002 W121201"},
    {"LDA abs long,X", {0xBF, 0xFF, 0xFF, 0x7E}, false, true, true, 0, 2, 0,
     "R008000 R008001 R008002 R008003 R7F0001"},
    {"LDA dp, DL 0", {0xA5, 0x10}, false, true, true, 0x0200, 0, 0, "R008000 R008001 R000210"},
    {"LDA dp, DL set", {0xA5, 0x10}, false, true, true, 0x0201, 0, 0, "R008000 R008001 I R000211"},
    {"LDA dp,X native", {0xB5, 0xFF}, false, true, true, 0x0100, 2, 0,
     "R008000 R008001 I R000201"},
    {"LDA dp,X emulation DL 0 wraps", {0xB5, 0xFF}, true, true, true, 0, 2, 0,
     "R008000 R008001 I R000001"},
    {"LDA dp,X emulation D $0100", {0xB5, 0xFF}, true, true, true, 0x0100, 2, 0,
     "R008000 R008001 I R000101"},
    {"LDA dp,X emulation D $0101", {0xB5, 0xFF}, true, true, true, 0x0101, 2, 0,
     "R008000 R008001 I I R000202"},
    {"LDX dp,Y emulation wraps", {0xB6, 0xFE}, true, true, true, 0, 0, 3,
     "R008000 R008001 I R000001"},
    {"LDA (dp),Y D 0", {0xB1, 0x10}, false, true, true, 0, 0, 0,
     "R008000 R008001 R000010 R000011 R120000"},
    {"LDA (dp),Y D 1", {0xB1, 0x10}, false, true, true, 1, 0, 0,
     "R008000 R008001 I R000011 R000012 R120000"},
    {"LDA (dp,X)", {0xA1, 0x10}, false, true, true, 0, 4, 0,
     "R008000 R008001 I R000014 R000015 R120000"},
    {"LDA (dp)", {0xB2, 0x10}, false, false, true, 0, 0, 0,
     "R008000 R008001 R000010 R000011 R120000 R120001"},
    {"LDA [dp],Y", {0xB7, 0x10}, false, true, true, 0, 0, 5,
     "R008000 R008001 R000010 R000011 R000012 R000005"},
    {"LDA sr,S", {0xA3, 0x03}, false, true, true, 0, 0, 0, "R008000 R008001 I R000202"},
    {"LDA (sr,S),Y", {0xB3, 0x03}, false, true, true, 0, 0, 1,
     "R008000 R008001 I R000202 R000203 I R120001"},
    {"LDA sr,S emulation wraps in page 1", {0xA3, 0x03}, true, true, true, 0, 0, 0,
     "R008000 R008001 I R000102"},
    {"INC dp 8", {0xE6, 0x10}, false, true, true, 0, 0, 0, "R008000 R008001 R000010 I W000010"},
    {"INC dp 16", {0xE6, 0x10}, false, false, true, 0, 0, 0,
     "R008000 R008001 R000010 R000011 I W000011 W000010"},
    {"ASL abs,X 8 no crossing", {0x1E, 0x00, 0x20}, false, true, true, 0, 1, 0,
     "R008000 R008001 R008002 R122001 I W122001"},
    {"NOP", {0xEA}, false, true, true, 0, 0, 0, "R008000 I"},
    {"XBA", {0xEB}, false, true, true, 0, 0, 0, "R008000 I I"},
    {"REP", {0xC2, 0x30}, false, true, true, 0, 0, 0, "R008000 R008001 I"},
    {"WDM", {0x42, 0x00}, false, true, true, 0, 0, 0, "R008000 R008001"},
    {"BEQ not taken", {0xF0, 0x10}, false, true, true, 0, 0, 0, "R008000 R008001"},
    {"BRL", {0x82, 0x00, 0x10}, false, true, true, 0, 0, 0, "R008000 R008001 R008002 I"},
    {"JMP abs", {0x4C, 0x00, 0x90}, false, true, true, 0, 0, 0, "R008000 R008001 R008002"},
    {"JML long", {0x5C, 0x00, 0x90, 0x01}, false, true, true, 0, 0, 0,
     "R008000 R008001 R008002 R008003"},
    {"JMP (abs)", {0x6C, 0x00, 0x30}, false, true, true, 0, 0, 0,
     "R008000 R008001 R008002 R003000 R003001"},
    {"JMP (abs,X)", {0x7C, 0x00, 0x30}, false, true, true, 0, 2, 0,
     "R008000 R008001 R008002 I R003002 R003003"},
    {"JML [abs]", {0xDC, 0x00, 0x30}, false, true, true, 0, 0, 0,
     "R008000 R008001 R008002 R003000 R003001 R003002"},
    {"JSR abs", {0x20, 0x00, 0x90}, false, true, true, 0, 0, 0,
     "R008000 R008001 R008002 I W0001FF W0001FE"},
    {"JSL long", {0x22, 0x00, 0x90, 0x01}, false, true, true, 0, 0, 0,
     "R008000 R008001 R008002 W0001FF I R008003 W0001FE W0001FD"},
    {"JSR (abs,X)", {0xFC, 0x00, 0x30}, false, true, true, 0, 0, 0,
     "R008000 R008001 W0001FF W0001FE R008002 I R003000 R003001"},
    {"RTS", {0x60}, false, true, true, 0, 0, 0, "R008000 I I R000100 R000101 I"},
    {"RTL", {0x6B}, false, true, true, 0, 0, 0, "R008000 I I R000100 R000101 R000102"},
    {"RTI native", {0x40}, false, true, true, 0, 0, 0,
     "R008000 I I R000100 R000101 R000102 R000103"},
    {"RTI emulation", {0x40}, true, true, true, 0, 0, 0, "R008000 I I R000100 R000101 R000102"},
    {"BRK native", {0x00, 0x00}, false, true, true, 0, 0, 0,
     "R008000 R008001 W0001FF W0001FE W0001FD W0001FC R00FFE6 R00FFE7"},
    {"COP emulation", {0x02, 0x00}, true, true, true, 0, 0, 0,
     "R008000 R008001 W0001FF W0001FE W0001FD R00FFF4 R00FFF5"},
    {"PHA 16", {0x48}, false, false, true, 0, 0, 0, "R008000 I W0001FF W0001FE"},
    {"PHA 8", {0x48}, false, true, true, 0, 0, 0, "R008000 I W0001FF"},
    {"PHD", {0x0B}, false, true, true, 0, 0, 0, "R008000 I W0001FF W0001FE"},
    {"PLA 16", {0x68}, false, false, true, 0, 0, 0, "R008000 I I R000100 R000101"},
    {"PLX 8", {0xFA}, false, true, true, 0, 0, 0, "R008000 I I R000100"},
    {"PLD", {0x2B}, false, true, true, 0, 0, 0, "R008000 I I R000100 R000101"},
    {"PEA", {0xF4, 0x34, 0x12}, false, true, true, 0, 0, 0,
     "R008000 R008001 R008002 W0001FF W0001FE"},
    {"PEI DL set", {0xD4, 0x10}, false, true, true, 1, 0, 0,
     "R008000 R008001 I R000011 R000012 W0001FF W0001FE"},
    {"PER", {0x62, 0x34, 0x12}, false, true, true, 0, 0, 0,
     "R008000 R008001 R008002 I W0001FF W0001FE"},
    {"PEA emulation keeps the stack in page 1", {0xF4, 0x34, 0x12}, true, true, true, 0, 0, 0,
     "R008000 R008001 R008002 W0001FF W0001FE"},
};

TEST_F(Core65816, BusCyclesOfEveryModeAndGroup) {
  for (const ModeCase& m : kModes) {
    // Restarts memory, lines and core per row so bytes and registers of the previous row cannot
    // leak in.
    SetUp();
    // The stack tests start with S just below page 1 so that pulls read $0100 up.
    bool pull = m.code[0] == 0x60 || m.code[0] == 0x6B || m.code[0] == 0x40 ||
                m.code[0] == 0x68 || m.code[0] == 0xFA || m.code[0] == 0x2B;
    Regs(m.e, m.m8, m.x8, m.d, m.x, m.y, 0x12, 0x8000, pull ? 0x1FF : 0x1FF);
    // RTS, RTL, RTI, PLA, PLX and PLD pull first: natively S becomes $00FF so the first pull reads
    // $0100; in emulation S stays $1FF and the increment wraps inside page 1 to $0100.
    if (pull) c.R.S = m.e ? 0x1FF : 0x00FF;
    uint32_t at = 0x8000;
    for (uint8_t b : m.code) Mem[at++] = b;
    EXPECT_EQ(Run(), m.cycles) << m.name;
  }
}

TEST_F(Core65816, JSRPushesItsLastByteAndRTSReturnsAfterIt) {
  Regs(false, true, true);
  Code(0x8000, {0x20, 0x00, 0x90});
  Code(0x9000, {0x60});
  Run();
  // JSR pushes the address of its own last byte, $8002: high byte $80 at $1FF, low byte $02 at
  // $1FE.
  EXPECT_EQ(Mem[0x1FF], 0x80);
  EXPECT_EQ(Mem[0x1FE], 0x02);
  EXPECT_EQ(c.R.PC, 0x9000);
  Run();
  // RTS pulls $8002 and adds one, and S is back at $1FF.
  EXPECT_EQ(c.R.PC, 0x8003);
  EXPECT_EQ(c.R.S, 0x1FF);
}

TEST_F(Core65816, TakenBranchCrossingAPage) {
  // BNE at $80FC with +$10 lands on $810E: 4 cycles in emulation, 3 native.
  for (bool e : {true, false}) {
    // $80FC plus the two-byte branch gives $80FE; adding $10 yields $810E on another page, which
    // costs the extra cycle only in emulation.
    Regs(e, true, true, 0, 0, 0, 0, 0x80FC);
    Code(0x80FC, {0xD0, 0x10});
    // Z is cleared on the core so BNE is taken.
    c.Z = 0;
    std::string cycles = Run();
    EXPECT_EQ(cycles, e ? "R0080FC R0080FD I I" : "R0080FC R0080FD I");
    EXPECT_EQ(c.R.PC, 0x810E);
  }
}

TEST_F(Core65816, BlockMoveRepeatsPerByte) {
  // X=$1000 is the source, Y=$2000 the destination, and A=2 makes the move copy A+1, three bytes.
  Regs(false, false, false, 0, 0x1000, 0x2000);
  c.R.A = 2;
  Code(0x8000, {0x54, 0x7E, 0x12});  // MVN dest $7E, source $12
  Code(0x121000, {0xA1, 0xA2, 0xA3});
  for (int i = 0; i < 3; i++) {
    // Each Run moves one byte: the three instruction bytes are fetched again, one source byte
    // read, one destination byte written, then two internal cycles.
    std::string cycles = Run();
    char expected[48];
    // 1000+i printed in decimal has the same digits as the hex address while i stays below 10,
    // e.g. "R121001 W7E2001".
    std::snprintf(expected, sizeof expected, "R008000 R008001 R008002 R12%d W7E%d I I", 1000 + i, 2000 + i);
    EXPECT_EQ(cycles, expected);
  }
  // PC passes the instruction only once A has counted from 2 down past zero to $FFFF; DB is left
  // at the destination bank and X has advanced by three.
  EXPECT_EQ(c.R.PC, 0x8003);
  EXPECT_EQ(c.R.A, 0xFFFF);
  EXPECT_EQ(c.R.DB, 0x7E);
  EXPECT_EQ(Mem[0x7E2002], 0xA3);
  EXPECT_EQ(c.R.X, 0x1003);
}

struct InterruptCase {
  bool e, nmi;
  const char* cycles;
  uint16_t vector;
  uint8_t pushedP;
};

TEST_F(Core65816, InterruptEntryNativeAndEmulation) {
  // Native entry pushes PB, PCH, PCL and P and reads $FFEE for IRQ or $FFEA for NMI; emulation
  // pushes three bytes and reads $FFFE or $FFFA, and its pushed P also has bit 5, M, set.
  const InterruptCase cases[] = {
      {false, false, "R008002 I W0001FF W0001FE W0001FD W0001FC R00FFEE R00FFEF", 0xFFEE, 0x01},
      {false, true, "R008002 I W0001FF W0001FE W0001FD W0001FC R00FFEA R00FFEB", 0xFFEA, 0x01},
      {true, false, "R008002 I W0001FF W0001FE W0001FD R00FFFE R00FFFF", 0xFFFE, 0x21},
      {true, true, "R008002 I W0001FF W0001FE W0001FD R00FFFA R00FFFB", 0xFFFA, 0x21},
  };
  for (const InterruptCase& k : cases) {
    SetUp();
    Regs(k.e, false, false);
    // Emulation rows are set again with M and X set, which the expected $21 relies on.
    if (k.e) Regs(true, true, true);
    Code(0x8000, {0x38, 0xEA});  // SEC; NOP
    // The vector holds $A000 low byte first, checked below as the new PC with PB 0.
    Code(k.vector, {0x00, 0xA0});
    Run();  // SEC: the line rises after it ended
    if (k.nmi) NMI = 1; else IRQ = 1;
    Run();  // NOP samples it in its last cycle
    // The entry begins with a read at $8002, the address after the NOP, then an internal cycle
    // before the pushes.
    EXPECT_EQ(Run(), k.cycles);
    EXPECT_EQ(c.R.PC, 0xA000);
    EXPECT_EQ(c.R.PB, 0);
    // Natively P is the fourth push, at $1FC, after PB, PCH and PCL; emulation has no PB push, so
    // P sits at $1FD, with PCL one byte above it in both.
    uint16_t pAt = k.e ? 0x1FD : 0x1FC;
    // The mask $3D keeps C, I, D, bit 4 and bit 5 and drops Z, V and N.
    EXPECT_EQ(Mem[pAt] & 0x3D, k.pushedP) << "pushed P";  // B clear, C set (M/X clear native)
    EXPECT_EQ(Mem[pAt + 1], 0x02);  // PC of the instruction after the NOP
    EXPECT_TRUE(c.R.P & 0x04);
    // In the NMI rows only the core can have cleared the byte while taking the interrupt.
    EXPECT_EQ(NMI, 0);
  }
}

TEST_F(Core65816, BRKInEmulationPushesBitFour) {
  Regs(true, true, true);
  Code(0x8000, {0x00, 0x00});
  Run();
  // The emulation P at $1FD carries bit 4, and the pushed PC is $8002, past the signature byte.
  EXPECT_EQ(Mem[0x1FD] & 0x10, 0x10);
  EXPECT_EQ(Mem[0x1FF], 0x80);
  EXPECT_EQ(Mem[0x1FE], 0x02);
}

TEST_F(Core65816, BRKMeetingAnNMITakesTheNMIWithoutTheSignature) {
  Regs(false, true, true);
  Code(0x8000, {0x00, 0x55});
  // Only the opcode fetch runs before NMI rises, so the NMI meets BRK at its second cycle.
  Step();  // fetch
  NMI = 1;
  Trace.clear();
  c.InstrStart = 0;
  while (!c.InstrStart) Step();
  EXPECT_EQ(Trace.substr(0, 2), "I ");
  // Natively PB goes to $1FF, so the pushed PC $8001 lands as $80 at $1FE and $01 at $1FD.
  EXPECT_EQ(Mem[0x1FE], 0x80);
  EXPECT_EQ(Mem[0x1FD], 0x01);  // the signature byte's address
}

TEST_F(Core65816, WAIWokenByIRQWithIFlagSetContinuesWithoutInterrupt) {
  Regs(false, true, true);
  c.R.P |= 0x04;
  Code(0x8000, {0xCB, 0xE8});  // WAI; INX
  Step();
  Step();
  for (int i = 0; i < 10; i++) Step();
  EXPECT_EQ(c.R.PC, 0x8001);  // still waiting
  IRQ = 1;
  c.InstrStart = 0;
  Step();
  EXPECT_TRUE(c.InstrStart);
  EXPECT_EQ(c.Pending, 0);
  // This Run is INX: X goes from 0 to 1 and PC to $8002, with no interrupt entry between.
  Run();
  EXPECT_EQ(c.R.X, 1);  // INX ran, no interrupt taken
  EXPECT_EQ(c.R.PC, 0x8002);
}

struct DecimalCase {
  bool sbc, wide;
  uint16_t a, m;
  uint8_t carryIn;
  uint16_t result;
  uint8_t carryOut;
};

TEST_F(Core65816, DecimalADCAndSBC) {
  // Worked row: $58 + $46 + carry 1 is 105 decimal, so A becomes $05 with carry 1; in SBC, carry
  // in 1 means no borrow, so $00 - $01 gives $99 with carry 0.
  const DecimalCase cases[] = {
      {false, false, 0x09, 0x01, 0, 0x10, 0}, {false, false, 0x99, 0x01, 0, 0x00, 1},
      {false, false, 0x58, 0x46, 1, 0x05, 1}, {false, false, 0x50, 0x50, 0, 0x00, 1},
      {false, false, 0x99, 0x99, 0, 0x98, 1}, {true, false, 0x10, 0x01, 1, 0x09, 1},
      {true, false, 0x00, 0x01, 1, 0x99, 0},  {true, false, 0x46, 0x12, 1, 0x34, 1},
      {true, false, 0x40, 0x13, 0, 0x26, 1},  {false, true, 0x1999, 0x0001, 0, 0x2000, 0},
      {false, true, 0x9999, 0x0001, 0, 0x0000, 1}, {false, true, 0x1234, 0x8766, 0, 0x0000, 1},
      {true, true, 0x1000, 0x0001, 1, 0x0999, 1},  {true, true, 0x0000, 0x0001, 1, 0x9999, 0},
      // Digits above 9: corrected digit by digit, as the hardware does.
      {false, false, 0x0F, 0x0F, 0, 0x14, 0},      {true, false, 0x00, 0x0F, 1, 0x9B, 0},
  };
  for (const DecimalCase& k : cases) {
    SetUp();
    // M follows the row width; X stays 8-bit.
    Regs(false, !k.wide, true);
    // Bit $08 is D, turning on decimal arithmetic.
    c.R.P |= 0x08;
    c.R.A = k.a;
    c.C = k.carryIn;
    uint8_t opcode = k.sbc ? 0xE9 : 0x69;
    // The operand is stored low byte first, two bytes only when A is 16 bits wide.
    if (k.wide) Code(0x8000, {opcode, static_cast<uint8_t>(k.m), static_cast<uint8_t>(k.m >> 8)});
    else Code(0x8000, {opcode, static_cast<uint8_t>(k.m)});
    Run();
    // In 8-bit rows only the low byte of A holds the result.
    uint16_t got = k.wide ? c.R.A : (c.R.A & 0xFF);
    EXPECT_EQ(got, k.result) << std::hex << k.a << (k.sbc ? " - " : " + ") << k.m;
    EXPECT_EQ(c.C, k.carryOut) << std::hex << k.a << (k.sbc ? " - " : " + ") << k.m;
    EXPECT_EQ(c.Z, k.result == 0);
  }
}

TEST_F(Core65816, ModeChanges) {
  Regs(false, false, false, 0, 0x1234, 0x5678);
  // SEP #$10 sets X, REP #$10 clears it, then SEC and XCE exchange C and E to enter emulation.
  Code(0x8000, {0xE2, 0x10, 0xC2, 0x10, 0x38, 0xFB});  // SEP #$10; REP #$10; SEC; XCE
  Run();
  // Narrowing the index registers drops their high bytes: $1234 becomes $34 and $5678 becomes $78;
  // Selector reads 1 with 16-bit A and 8-bit index.
  EXPECT_EQ(c.R.X, 0x34);
  EXPECT_EQ(c.R.Y, 0x78);
  EXPECT_EQ(c.Selector, 1);
  Run();
  // Widening again does not restore the lost byte; Selector reads 0 with both groups 16-bit.
  EXPECT_EQ(c.R.X, 0x34);
  EXPECT_EQ(c.Selector, 0);
  c.R.X = 0x1234;
  c.R.S = 0x1FF0;
  Run();
  Run();
  EXPECT_EQ(c.R.E, 1);
  // C takes the old E, 0, while E becomes 1.
  EXPECT_EQ(c.C, 0);
  // Emulation forces the stack into page 1, so $1FF0 keeps its low byte under high byte $01; X is
  // cut to $34, M and X read set and Selector reads 4.
  EXPECT_EQ(c.R.S, 0x1F0);
  EXPECT_EQ(c.R.X, 0x34);
  EXPECT_EQ(c.Selector, 4);
  EXPECT_EQ(c.R.P & 0x30, 0x30);
}

TEST_F(Core65816, ResetRunAndRegisterAccess) {
  Code(0xFFFC, {0x34, 0x92});
  std::string cycles = Run();
  // After the reset from SetUp: a read, an internal cycle, three stack-area reads, then the vector
  // at $FFFC and $FFFD low byte first, giving PC $9234 in emulation.
  EXPECT_EQ(cycles, "R000000 I R000100 R0001FF R0001FE R00FFFC R00FFFD");
  EXPECT_EQ(c.R.PC, 0x9234);
  EXPECT_EQ(c.R.E, 1);
  // Setting the registers mid-instruction abandons it.
  Code(0x9234, {0xAD, 0x00, 0x20});
  Step();
  Step();
  T65816Registers r;
  CPU_65816_GetRegisters(c, r);
  r.PC = 0x9000;
  Code(0x9000, {0xEA});
  // Setting registers two steps into LDA abs drops its remaining cycles, so the next Run starts
  // with the fetch at $9000.
  CPU_65816_SetRegisters(c, r);
  EXPECT_EQ(Run(), "R009000 I");
  EXPECT_TRUE(CPU_65816_StepInstruction(c));
}

TEST_F(Core65816, StateCheckRefusesIndicesOutOfRange) {
  EXPECT_TRUE(CPU_65816_StateValid(c));
  // Each bad value is restored before the next is set, so each failure comes from one field alone:
  // Step equal to W65StepCount, Op 16, then Selector 5.
  c.Step = W65StepCount;
  EXPECT_FALSE(CPU_65816_StateValid(c));
  c.Step = 0;
  c.Op = 16;
  EXPECT_FALSE(CPU_65816_StateValid(c));
  c.Op = 0;
  c.Selector = 5;
  EXPECT_FALSE(CPU_65816_StateValid(c));
  EXPECT_LE(W65StepCount, kW65StepCapacity);
}

}  // namespace
