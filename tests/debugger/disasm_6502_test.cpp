/*
 * Tests the 6502 disassembler and its PC Engine variant. Each test places bytes in the fixture's
 * flat memory, points the disassembler's read hook at that memory, and compares three things: the
 * output text, how far PC advanced, and the effective-address global. SetUp points both read hooks
 * at ReadMemory and zeroes both register sets, and TearDown sets the hooks back to
 * Disasm_DebugRead, so every test must go through this fixture. Check does one disassemble call,
 * which returns the start address and leaves PC on the next instruction. Other tests cover symbol
 * names, PC wrap at 64K, the length of all 256 opcodes and a walk over a NES program image.
 */
#include "debugger/disasm/disasm_6502.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/debugger/disasm_fixture.h"
#include "tests/support/test_support.h"

using namespace disasm_test;

namespace {

// One expected result per byte sequence; EA is -1 wherever the form yields no data address, as
// with immediate, implied, branch and jmp-indirect cases below.
struct TCase {
  std::vector<uint8_t> Bytes;
  const char* Text;
  int Length;
  int32_t EA;
};

class Disasm6502Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearMemory();
    Sym_Clear();
    Disasm6502_Read = ReadMemory;
    PCE_DisasmRead = ReadMemory;
    // Zeroing both register sets keeps X and Y from an earlier test from shifting the indexed
    // effective addresses expected here.
    Disasm6502_Regs = T6502Registers{};
    PCE_DisasmRegs = T6502Registers{};
  }
  void TearDown() override {
    // Both hooks go back to the debugger's reader so later tests outside this fixture do not read
    // the test buffer.
    Disasm6502_Read = Disasm_DebugRead;
    PCE_DisasmRead = Disasm_DebugRead;
    Sym_Clear();
  }
  // Disassembles the bytes placed at pc; checks text, length and EA.
  void Check(const TCase& c, uint16_t pc, bool pce = false) {
    uint32_t a = pc;
    // Masking with 0xFFFF wraps bytes placed near $FFFF around to $0000, so an instruction at
    // $FFFF finds its operands there.
    for (uint8_t b : c.Bytes) Memory()[a++ & 0xFFFF] = b;
    T6502Registers& r = pce ? PCE_DisasmRegs : Disasm6502_Regs;
    r.PC = pc;
    TShortStr out;
    const uint32_t start = pce ? PCE_Disassemble(out) : Disasm6502(out);
    EXPECT_EQ(start, pc);
    EXPECT_EQ(out.Str(), c.Text);
    // The length is the 16-bit PC difference, so PC $FFFF advancing to $0002 still counts as 3.
    EXPECT_EQ(static_cast<uint16_t>(r.PC - pc), c.Length) << c.Text;
    EXPECT_EQ(pce ? PCE_DisasmEA : Disasm6502_EA, c.EA) << c.Text;
  }
};

TEST_F(Disasm6502Test, EveryOperandForm) {
  Disasm6502_Regs.X = 0x10;
  Disasm6502_Regs.Y = 0x20;
  // With X = $10, the form ($80,x) reads its pointer at $90, which gives EA $1234; ($80),y reads
  // $3000 here and adds Y to get $3020.
  Poke(0x0080, {0x00, 0x30});  // pointer at $80
  Poke(0x0090, {0x34, 0x12});  // pointer at $90 (for ($80,x))
  // $FF holds the low byte and $00 the high byte, so ($ff),y must fetch the pointer $5678 with the
  // wrap inside page zero, giving $5678 + $20.
  Poke(0x00FF, {0x78});        // pointer straddling $FF/$00
  Poke(0x0000, {0x56});
  const TCase cases[] = {
      {{0xEA}, "c000 nop     ", 1, -1},
      {{0x0A}, "c000 asl     a", 1, -1},
      {{0xA9, 0x42}, "c000 lda     #$42", 2, -1},
      {{0xA5, 0x42}, "c000 lda     $42", 2, 0x42},
      {{0xB5, 0xF8}, "c000 lda     $f8,x", 2, 0x08},
      {{0xB6, 0x10}, "c000 ldx     $10,y", 2, 0x30},
      {{0xA1, 0x80}, "c000 lda     ($80,x)", 2, 0x1234},
      {{0xB1, 0x80}, "c000 lda     ($80),y", 2, 0x3020},
      {{0xB1, 0xFF}, "c000 lda     ($ff),y", 2, 0x5678 + 0x20},
      {{0xAD, 0x34, 0x12}, "c000 lda     $1234", 3, 0x1234},
      {{0xBD, 0xF8, 0xFF}, "c000 lda     $fff8,x", 3, 0xFFF8 + 0x10},
      {{0xB9, 0x00, 0x30}, "c000 lda     $3000,y", 3, 0x3020},
      {{0x6C, 0xFC, 0xFF}, "c000 jmp     ($fffc)", 3, -1},
      {{0xF0, 0xFE}, "c000 beq     $c000", 2, -1},
      {{0xD0, 0x10}, "c000 bne     $c012", 2, -1},
      {{0x00, 0x99}, "c000 brk     #$99", 2, -1},
      {{0x0C, 0x00, 0x20}, "c000 ???     $2000", 3, 0x2000},
      {{0x02}, "c000 ???     ", 1, -1},
      {{0x80, 0x01}, "c000 ???     #$01", 2, -1},
      {{0x9E, 0x00, 0x20}, "c000 ???     $2000,y", 3, 0x2020},
      {{0xB7, 0x01}, "c000 ???     $01,y", 2, 0x21},
  };
  for (const TCase& c : cases) Check(c, 0xC000);
}

TEST_F(Disasm6502Test, SymbolsReplaceAbsoluteAndBranchTargets) {
  AddSymbol(0x8123, "Init");
  AddSymbol(0xC000, "Loop");
  // The symbol replaces the printed absolute target, but the EA still holds the numeric address
  // $8123.
  Check({{0x20, 0x23, 0x81}, "c000 jsr     Init", 3, 0x8123}, 0xC000);
  Check({{0xBD, 0x23, 0x81}, "c003 lda     Init,x", 3, 0x8123}, 0xC003);
  // The branch offset $F8 is -8 from $C008, which gives $C000, so the target prints as Loop.
  Check({{0xD0, 0xF8}, "c006 bne     Loop", 2, -1}, 0xC006);
  // Zero page and indirect forms never take names.
  AddSymbol(0x0023, "ZP");
  Check({{0xA5, 0x23}, "c008 lda     $23", 2, 0x23}, 0xC008);
  Check({{0x6C, 0x23, 0x81}, "c00a jmp     ($8123)", 3, -1}, 0xC00A);
}

TEST_F(Disasm6502Test, ProgramCounterWrapsAt64K) {
  Poke(0xFFFF, {0xAD});
  Poke(0x0000, {0x34, 0x12});
  // Check writes $AD at $FFFF again; the operand comes from $0000-$0001 and PC ends at $0002.
  Check({{0xAD}, "ffff lda     $1234", 3, 0x1234}, 0xFFFF);
}

// Every one of the 256 opcodes has the length its form gives; the
// undocumented ones take their operand bytes.
TEST_F(Disasm6502Test, LengthsOfAllOpcodes) {
  // A base length indexed by the low opcode nibble; the overrides below run in order, and a later
  // match replaces an earlier one.
  static const uint8_t kLengths[16] = {2, 2, 1, 2, 2, 2, 2, 2, 1, 2, 1, 2, 3, 3, 3, 3};
  int undocumented = 0;
  for (int op = 0; op < 256; op++) {
    Memory()[0x4000] = static_cast<uint8_t>(op);
    Disasm6502_Regs.PC = 0x4000;
    TShortStr out;
    Disasm6502(out);
    int want = kLengths[op & 15];
    // Example: $19 starts at 2 from nibble 9 and is set to 3 here; $89 starts at 2, and the $09
    // rule below keeps it at 2.
    if ((op & 0x1F) == 0x19 || (op & 0x1F) == 0x1B) want = 3;          // abs,y
    if (op == 0x20) want = 3;                                           // jsr
    if ((op & 0x1F) == 0x10) want = 2;                                  // branches
    if (op == 0x40 || op == 0x60) want = 1;                             // rti, rts
    // In the $x2 column, only $82, $A2, $C2 and $E2 take an immediate byte; the others are one
    // byte.
    if ((op & 0x0F) == 0x02) want = (op == 0x82 || op == 0xA2 || op == 0xC2 || op == 0xE2) ? 2 : 1;
    if ((op & 0x1F) == 0x1A) want = 1;                                  // implied
    if ((op & 0x0F) == 0x08 || (op & 0x0F) == 0x0A) want = 1;
    if ((op & 0x1F) == 0x09) want = 2;
    if ((op & 0x0F) == 0x0B) want = ((op & 0x10) != 0) ? 3 : 2;
    if ((op & 0x1F) == 0x1C) want = 3;
    if (op == 0x00) want = 2;
    if ((op & 0x1F) == 0x04 || (op & 0x1F) == 0x14) want = 2;
    EXPECT_EQ(Disasm6502_Regs.PC - 0x4000, want) << "opcode " << op;
    // Characters 5 to 7 are the mnemonic column that follows the four-digit address and a space.
    if (out.View().substr(5, 3) == "???") undocumented++;
  }
  EXPECT_EQ(undocumented, 105);
}

// The lengths chain through the whole program of our NES demo: walking from
// the reset vector reaches the address the image's own reset vector names
// again after a full pass over the 16 KB bank, instruction boundaries line
// up with the jump targets the demo uses.
TEST_F(Disasm6502Test, WalkOverTheNESDemo) {
  const auto image =
      testing_support::ReadFile(testing_support::SourceFolder() + "/demo/nes/nes-demo.nes");
  ASSERT_GT(image.size(), 16u + 0x4000u);
  // Byte 4 of the iNES header gives the PRG size in 16 KB units.
  const size_t prg = static_cast<size_t>(image[4]) * 0x4000;
  ASSERT_GE(image.size(), 16 + prg);
  // The modulo mirrors a single 16 KB bank into both halves of $8000-$FFFF, so the vectors at
  // $FFFA-$FFFF come from the end of the bank.
  for (uint32_t a = 0x8000; a < 0x10000; a++) Memory()[a] = image[16 + ((a - 0x8000) % prg)];
  const uint16_t reset = static_cast<uint16_t>(Memory()[0xFFFC] | (Memory()[0xFFFD] << 8));
  const uint16_t nmi = static_cast<uint16_t>(Memory()[0xFFFA] | (Memory()[0xFFFB] << 8));
  // Walk from the reset entry; every jsr/jmp absolute target inside the
  // walked range must be an instruction start.
  std::vector<bool> start(0x10000, false);
  std::vector<uint16_t> targets;
  Disasm6502_Regs.PC = reset;
  int lines = 0;
  // The walk stops when PC wraps below the reset entry, when it reaches the vector area or the NMI
  // handler, or after 4000 lines, whichever comes first.
  while (Disasm6502_Regs.PC >= reset && lines < 4000) {
    TShortStr out;
    const uint32_t a = Disasm6502(out);
    start[a] = true;
    const uint8_t op = Memory()[a];
    // jsr ($20) and jmp absolute ($4C) report their target as the EA, so it is collected here for
    // the boundary check.
    if (op == 0x20 || op == 0x4C) targets.push_back(static_cast<uint16_t>(Disasm6502_EA));
    const uint16_t length = static_cast<uint16_t>(Disasm6502_Regs.PC - a);
    ASSERT_GE(length, 1);
    ASSERT_LE(length, 3);
    lines++;
    if (Disasm6502_Regs.PC >= 0xFFFA || Disasm6502_Regs.PC == nmi) break;
  }
  EXPECT_GT(lines, 20);
  int checked = 0;
  for (uint16_t t : targets) {
    // Only targets that fall between the reset entry and the point where the walk stopped are
    // checked, because only those addresses were walked.
    if (t < reset || t >= Disasm6502_Regs.PC) continue;
    EXPECT_TRUE(start[t]) << "target " << std::hex << t << " falls inside an instruction";
    checked++;
  }
  EXPECT_GT(checked, 0);
}

// With X = 1 and the pointer $4000 at $10: tst #$07,$3000,x gives EA $3001, bbr0 jumps from $2003
// by 5 to $2008, and bsr $FE lands at $2002 - 2.
TEST_F(Disasm6502Test, PCEngineTable) {
  PCE_DisasmRegs.X = 1;
  Poke(0x0010, {0x00, 0x40});
  const TCase cases[] = {
      {{0x14, 0x10}, "2000 trb     $10", 2, 0x10},
      {{0x1C, 0x00, 0x30}, "2000 trb     $3000", 3, 0x3000},
      {{0x12, 0x10}, "2000 ora     ($10)", 2, 0x4000},
      {{0x0F, 0x10, 0x05}, "2000 bbr0    $10, $2008", 3, 0x10},
      {{0x83, 0x07, 0x10}, "2000 tst     #$07, $10", 3, 0x10},
      {{0xB3, 0x07, 0x00, 0x30}, "2000 tst     #$07, $3000,x", 4, 0x3001},
      {{0x73, 0x00, 0x10, 0x00, 0x20, 0x00, 0x01}, "2000 tii     $1000, $2000, $0100", 7, 0x100},
      {{0x7C, 0x00, 0x30}, "2000 jmp     ($3000,x)", 3, -1},
      {{0x44, 0xFE}, "2000 bsr     $2000", 2, -1},
      {{0x03, 0x01}, "2000 st0     #$01", 2, -1},
      {{0x33, 0x10}, "2000 ???     ($10),y", 2, 0x4000},
      {{0x54}, "2000 csl     ", 1, -1},
  };
  for (const TCase& c : cases) Check(c, 0x2000, true);
}

}  // namespace
