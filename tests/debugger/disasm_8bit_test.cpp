// 65816, SPC700, LR35902 and Z80: bytes -> text, length, effective address,
// and walks over small programs whose instruction lengths must chain.
#include <gtest/gtest.h>

#include <vector>

#include "debugger/disasm/disasm_65816.h"
#include "debugger/disasm/disasm_lr35902.h"
#include "debugger/disasm/disasm_spc700.h"
#include "debugger/disasm/disasm_z80.h"
#include "tests/debugger/disasm_fixture.h"

using namespace disasm_test;

namespace {

// The same layout as the 6502 cases; EA is -1 when no data address applies. The SPC700 cases list
// 0 and leave it unchecked.
struct TCase {
  std::vector<uint8_t> Bytes;
  const char* Text;
  int Length;
  int32_t EA;
};

class Disasm8BitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearMemory();
    Sym_Clear();
    // Each of the four read hooks is pointed at the fixture's memory here and set back to
    // Disasm_DebugRead in TearDown.
    Disasm65816_ReadHook = ReadMemory;
    DisasmSPC700_Read = ReadMemory;
    DisasmLR35902_Read = ReadMemory;
    DisasmZ80_Read = ReadMemory;
  }
  void TearDown() override {
    Disasm65816_ReadHook = Disasm_DebugRead;
    DisasmSPC700_Read = Disasm_DebugRead;
    DisasmLR35902_Read = Disasm_DebugRead;
    DisasmZ80_Read = Disasm_DebugRead;
    Sym_Clear();
  }
  // Only the bits set in wrap advance, and the rest stay fixed. With wrap $FFFF, writing past
  // $80FFFF continues at $800000, which keeps 65816 bytes in their bank.
  static void Place(uint32_t address, const std::vector<uint8_t>& bytes, uint32_t wrap) {
    for (uint8_t b : bytes) {
      Memory()[address] = b;
      address = (address & ~wrap) | ((address + 1) & wrap);
    }
  }
};

// ---- 65816 ----

TEST_F(Disasm8BitTest, W65816Forms) {
  // The registers are rebuilt for every case so that earlier cases cannot leave PC, D or the flags
  // changed.
  auto check = [&](const TCase& c) {
    Disasm65816_Regs = TDisasm65816Registers{};
    TDisasm65816Registers& r = Disasm65816_Regs;
    // P = 0 with E = 0 leaves M and X clear, so the immediates below are 16-bit, as in lda #$1234
    // with length 3.
    r.PB = 0x80, r.PC = 0x8000, r.DB = 0x7E, r.D = 0x0100, r.S = 0x01F0, r.X = 4, r.Y = 3;
    r.P = 0x00, r.E = 0;
    Place(0x808000, c.Bytes, 0xFFFF);
    TShortStr out;
    EXPECT_EQ(Disasm65816(out), 0x808000u);
    EXPECT_EQ(out.Str(), c.Text);
    EXPECT_EQ(static_cast<uint16_t>(r.PC - 0x8000), c.Length) << c.Text;
    EXPECT_EQ(Disasm65816_EA, c.EA) << c.Text;
  };
  // Direct-page forms add D = $0100. For example, $10,x is $0110 + 4 = $0114 and ldx $10,y is
  // $0110 + 3 = $0113.
  Poke(0x000110, {0x34, 0x12, 0x05});  // pointer at D + $10
  Poke(0x000114, {0x78, 0x56});        // pointer at D + $10 + X
  // The form $04,s is S + 4 = $01F4. The form ($04,s),y reads $2000 there, adds Y = 3 and puts the
  // result in bank DB, giving $7E2003.
  Poke(0x0001F4, {0x00, 0x20});        // pointer at S + 4
  // Worked values: ($10) reads $1234 and prefixes DB to get $7E1234, while [$10] reads a
  // three-byte pointer, $051234. brl $FFFD from $8003 lands on $8000. pei reports the pointer it
  // pushes as its EA.
  const TCase cases[] = {
      {{0xEA}, "808000 nop     ", 1, -1},
      {{0x1A}, "808000 ina     ", 1, -1},
      {{0x0A}, "808000 asl     a", 1, -1},
      {{0xA9, 0x34, 0x12}, "808000 lda     #$1234", 3, -1},
      {{0xA2, 0x34, 0x12}, "808000 ldx     #$1234", 3, -1},
      {{0xC2, 0x30}, "808000 rep     #$30", 2, -1},
      {{0x00, 0x01}, "808000 brk     #$01", 2, -1},
      {{0xA5, 0x10}, "808000 lda     $10", 2, 0x0110},
      {{0xB5, 0x10}, "808000 lda     $10,x", 2, 0x0114},
      {{0xB6, 0x10}, "808000 ldx     $10,y", 2, 0x0113},
      {{0xA3, 0x04}, "808000 lda     $04,s", 2, 0x01F4},
      {{0xB2, 0x10}, "808000 lda     ($10)", 2, 0x7E1234},
      {{0xB1, 0x10}, "808000 lda     ($10),y", 2, 0x7E1237},
      {{0xA1, 0x10}, "808000 lda     ($10,x)", 2, 0x7E5678},
      {{0xB3, 0x04}, "808000 lda     ($04,s),y", 2, 0x7E2003},
      {{0xA7, 0x10}, "808000 lda     [$10]", 2, 0x051234},
      {{0xB7, 0x10}, "808000 lda     [$10],y", 2, 0x051237},
      {{0xAD, 0x34, 0x12}, "808000 lda     $1234", 3, 0x7E1234},
      {{0xBD, 0x34, 0x12}, "808000 lda     $1234,x", 3, 0x7E1238},
      {{0xAF, 0x56, 0x34, 0x12}, "808000 lda     $123456", 4, 0x123456},
      {{0xBF, 0x56, 0x34, 0x12}, "808000 lda     $123456,x", 4, 0x12345A},
      {{0x22, 0x00, 0x80, 0x80}, "808000 jsl     $808000", 4, -1},
      {{0x5C, 0x00, 0x80, 0x80}, "808000 jml     $808000", 4, -1},
      {{0x20, 0x00, 0x90}, "808000 jsr     $9000", 3, -1},
      {{0x6C, 0xFC, 0xFF}, "808000 jmp     ($fffc)", 3, -1},
      {{0xDC, 0xFC, 0xFF}, "808000 jml     ($fffc)", 3, -1},
      {{0xFC, 0x00, 0x90}, "808000 jsr     ($9000,x)", 3, -1},
      {{0x80, 0xFE}, "808000 bra     $8000", 2, -1},
      {{0x82, 0xFD, 0xFF}, "808000 brl     $8000", 3, -1},
      {{0x54, 0x7E, 0x7F}, "808000 mvn     $7e,$7f", 3, -1},
      {{0xD4, 0x10}, "808000 pei     ($10)", 2, 0x7E1234},
  };
  for (const TCase& c : cases) check(c);
  // E = 1 forces 8-bit immediates whatever M and X hold.
  Disasm65816_Regs = TDisasm65816Registers{};
  Disasm65816_Regs.E = 1;
  Poke(0, {0xA9, 0x12, 0xEA});
  TShortStr out;
  Disasm65816(out);
  EXPECT_EQ(out.Str(), "000000 lda     #$12");
  EXPECT_EQ(Disasm65816_Regs.PC, 2);
}

TEST_F(Disasm8BitTest, W65816SymbolsBankWrapAndBlockMove) {
  AddSymbol(0x7E1234, "Table");
  AddSymbol(0x808000, "Main");
  Disasm65816_Regs = TDisasm65816Registers{};
  Disasm65816_Regs.DB = 0x7E;
  Disasm65816_Regs.PB = 0x80;
  Disasm65816_Regs.PC = 0x9000;
  Poke(0x809000, {0xBD, 0x34, 0x12, 0x22, 0x00, 0x80, 0x80, 0x54, 0x12, 0x34});
  TShortStr out;
  Disasm65816(out);
  EXPECT_EQ(out.Str(), "809000 lda     Table,x");
  Disasm65816(out);
  EXPECT_EQ(out.Str(), "809003 jsl     Main");
  Disasm65816(out);
  // The test expects a block move's first operand byte, $12, to become DB, so later absolute forms
  // would use that bank.
  EXPECT_EQ(Disasm65816_Regs.DB, 0x12);
  // A branch at $80FFFE with offset 2 stays in bank $80.
  Disasm65816_Regs.PC = 0xFFFE;
  Poke(0x80FFFE, {0x80, 0x02});
  Disasm65816(out);
  EXPECT_EQ(out.Str(), "80fffe bra     $0002");
  EXPECT_EQ(Disasm65816_Regs.PC, 0);
  EXPECT_EQ(Disasm65816_Regs.PB, 0x80);
  // LDA [$FF] with D = $FF01: the pointer is read at $010000 (no 16-bit wrap).
  Poke(0x010000, {0x11, 0x22, 0x33});
  // D + $FF = $FF01 + $FF = $10000, so the pointer bytes $11 $22 $33 give EA $332211.
  Disasm65816_Regs.D = 0xFF01;
  Disasm65816_Regs.PC = 0x9100;
  Poke(0x809100, {0xA7, 0xFF});
  Disasm65816(out);
  EXPECT_EQ(Disasm65816_EA, 0x332211);
}

TEST_F(Disasm8BitTest, W65816FlagTrackingInListings) {
  // E = 0, M = X = 1: after REP #$30 the immediates widen, after SEP #$20
  // the accumulator's narrows again; XCE to emulation narrows both.
  const std::vector<uint8_t> program = {0xA2, 0x12, 0xC2, 0x30, 0xA2, 0x34, 0x12, 0xE2, 0x20, 0xA9,
                                        0x56, 0xA0, 0x78, 0x9A, 0x38, 0xFB, 0xA0, 0x01, 0xEA};
  // The lengths of the ten instructions when flags are tracked. The three ldx and ldy entries
  // change size with the X flag: 2, then 3 after rep #$30, then 2 after xce.
  const int lengths[] = {2, 2, 3, 2, 2, 3, 1, 1, 2, 1};
  Place(0x008000, program, 0xFFFF);
  // Each pass runs the same three instructions. Only with tracking on does rep #$30 widen the ldx
  // that follows.
  for (int track = 0; track <= 1; track++) {
    Disasm65816_Regs = TDisasm65816Registers{};
    Disasm65816_Regs.PC = 0x8000;
    Disasm65816_Regs.P = 0x30;
    Disasm65816_TrackFlags = static_cast<uint8_t>(track);
    TShortStr out;
    Disasm65816(out);
    Disasm65816(out);
    Disasm65816(out);
    if (!track) {
      EXPECT_EQ(out.Str(), "008004 ldx     #$34") << "trace mode keeps the processor's flags";
      continue;
    }
    EXPECT_EQ(out.Str(), "008004 ldx     #$1234");
    // From $8007, traced: sep #$20 (2), lda #$56 (2, M set), ldy #$9a78 (3, X still clear), txs,
    // sec, xce (1 each), ldy #$01 (2), nop (1).
    uint16_t pc = 0x8007;
    for (int i = 3; i < 10; i++) {
      EXPECT_EQ(Disasm65816_Regs.PC, pc);
      Disasm65816(out);
      pc = static_cast<uint16_t>(pc + lengths[i]);
    }
    EXPECT_EQ(Disasm65816_Regs.PC, program.size() + 0x8000);
    // xce runs after sec sets carry, so tracking moves the register set into emulation mode.
    EXPECT_EQ(Disasm65816_Regs.E, 1);
  }
  // The tracking switch is global and is cleared so that other tests disassemble with the
  // processor's flags.
  Disasm65816_TrackFlags = 0;
}

// ---- SPC700 ----

TEST_F(Disasm8BitTest, SPC700Forms) {
  // Only text and length are checked for the SPC700; the EA column in these cases is not compared.
  auto check = [&](const TCase& c, uint16_t pc = 0x0200) {
    DisasmSPC700_Regs = TDisasmSPC700Registers{};
    DisasmSPC700_Regs.PC = pc;
    Place(pc, c.Bytes, 0xFFFF);
    TShortStr out;
    EXPECT_EQ(DisasmSPC700(out), pc);
    EXPECT_EQ(out.Str(), c.Text);
    EXPECT_EQ(static_cast<uint16_t>(DisasmSPC700_Regs.PC - pc), c.Length) << c.Text;
  };
  // Two-operand forms print the destination first, so $09 $10 $20 reads as or $20, $10. In or1 c,
  // !$0234.6 the word $C234 splits into bit 6 (top three bits) and address $0234 (low 13).
  // Branches add their offset after the whole instruction: bbc $FE goes from $0203 to $0201.
  const TCase cases[] = {
      {{0x00}, "0200 nop     ", 1, 0},
      {{0x09, 0x10, 0x20}, "0200 or      $20, $10", 3, 0},
      {{0x8F, 0xFF, 0xF1}, "0200 mov     $f1, #$ff", 3, 0},
      {{0xE2, 0x44}, "0200 set1    $44.7", 2, 0},
      {{0xF3, 0x10, 0xFE}, "0200 bbc     $10.7, $0201", 3, 0},
      {{0x2A, 0x34, 0xC2}, "0200 or1     c, !$0234.6", 3, 0},
      {{0xF1}, "0200 tcall   15", 1, 0},
      {{0x01}, "0200 tcall   0", 1, 0},
      {{0xE8, 0x12}, "0200 mov     a, #$12", 2, 0},
      {{0xF5, 0x34, 0x12}, "0200 mov     a, $1234+x", 3, 0},
      {{0xF7, 0x12}, "0200 mov     a, ($12)+y", 2, 0},
      {{0xE7, 0x12}, "0200 mov     a, ($12+x)", 2, 0},
      {{0xC7, 0x12}, "0200 mov     ($12+x), a", 2, 0},
      {{0xBF}, "0200 mov     a, (x)+", 1, 0},
      {{0x19}, "0200 or      (x), (y)", 1, 0},
      {{0x1F, 0x00, 0x10}, "0200 jmp     ($1000+x)", 3, 0},
      {{0x4F, 0x80}, "0200 pcall   $80", 2, 0},
      {{0xDE, 0x10, 0x00}, "0200 cbne    $10+x, $0203", 3, 0},
      {{0xFE, 0xFE}, "0200 dbnz    y, $0200", 2, 0},
      {{0xBA, 0x10}, "0200 movw    ya, $10", 2, 0},
      {{0x9E}, "0200 div     ya, x", 1, 0},
      {{0xCA, 0x34, 0x12}, "0200 mov1    $1234.0, c", 3, 0},
      {{0x5D}, "0200 mov     x, a", 1, 0},
      {{0xD9, 0x10}, "0200 mov     $10+y, x", 2, 0},
      {{0x0D}, "0200 push    psw", 1, 0},
  };
  for (const TCase& c : cases) check(c);
  // At $FFFF the operand comes from $0000 on.
  Memory()[0x0000] = 0x42;
  // Only $E4 is placed at $FFFF; its operand $42 is read from $0000 and PC wraps to $0001, giving
  // length 2.
  check({{0xE4}, "ffff mov     a, $42", 2, 0}, 0xFFFF);
}

// ---- LR35902 ----

TEST_F(Disasm8BitTest, LR35902Forms) {
  auto check = [&](const TCase& c, uint16_t pc = 0x0100) {
    // As the cases show, this positional setup gives BC = $1200, DE = $3456 and HL = $C000, which
    // are the EAs of the (bc), (de) and (hl) forms.
    DisasmLR35902_Regs = TDisasmLR35902Registers{0x0100, 0x1200, 0x3456, 0xC000, 0xFFFE, pc};
    Place(pc, c.Bytes, 0xFFFF);
    TShortStr out;
    EXPECT_EQ(DisasmLR35902(out), pc);
    EXPECT_EQ(out.Str(), c.Text);
    EXPECT_EQ(static_cast<uint16_t>(DisasmLR35902_Regs.PC - pc), c.Length) << c.Text;
    EXPECT_EQ(DisasmLR35902_EA, c.EA) << c.Text;
  };
  // ld ($44), a addresses $FF00 + $44. ld a, (c) uses C = $00 from BC $1200, giving $FF00. jr $FE
  // from $0102 lands at $0100.
  const TCase cases[] = {
      {{0x00}, "0100 nop     ", 1, -1},
      {{0x10}, "0100 stop    ", 1, -1},
      {{0xCB, 0x7C}, "0100 bit     7, h", 2, -1},
      {{0xCB, 0x36}, "0100 swap    (hl)", 2, 0xC000},
      {{0xD3}, "0100 ???     ", 1, -1},
      {{0x18, 0xFE}, "0100 jr      $0100", 2, -1},
      {{0x20, 0x05}, "0100 jr      nz, $0107", 2, -1},
      {{0xE0, 0x44}, "0100 ld      ($44), a", 2, 0xFF44},
      {{0xF0, 0x44}, "0100 ld      a, ($44)", 2, 0xFF44},
      {{0xF2}, "0100 ld      a, (c)", 1, 0xFF00},
      {{0xF8, 0xF8}, "0100 ld      hl, sp+$f8", 2, -1},
      {{0xE8, 0x10}, "0100 add     sp, $10", 2, -1},
      {{0xE9}, "0100 jp      (hl)", 1, -1},
      {{0xC3, 0x50, 0x01}, "0100 jp      $0150", 3, -1},
      {{0xCD, 0x50, 0x01}, "0100 call    $0150", 3, -1},
      {{0xDA, 0x50, 0x01}, "0100 jp      c, $0150", 3, -1},
      {{0x01, 0x34, 0x12}, "0100 ld      bc, $1234", 3, -1},
      {{0x0A}, "0100 ld      a, (bc)", 1, 0x1200},
      {{0x12}, "0100 ld      (de), a", 1, 0x3456},
      {{0xFA, 0x00, 0xC1}, "0100 ld      a, ($c100)", 3, 0xC100},
      {{0x08, 0x00, 0xC1}, "0100 ld      ($c100), sp", 3, 0xC100},
      {{0x2A}, "0100 ld      a, (hl+)", 1, 0xC000},
      {{0x70}, "0100 ld      (hl), b", 1, 0xC000},
      {{0x41}, "0100 ld      b, c", 1, -1},
      {{0x86}, "0100 add     a, (hl)", 1, 0xC000},
      {{0x96}, "0100 sub     (hl)", 1, 0xC000},
      {{0xFE, 0x10}, "0100 cp      $10", 2, -1},
      {{0xF5}, "0100 push    af", 1, -1},
      {{0x33}, "0100 inc     sp", 1, -1},
      {{0x39}, "0100 add     hl, sp", 1, -1},
      {{0xFF}, "0100 rst     $38", 1, -1},
      {{0x36, 0x12}, "0100 ld      (hl), $12", 2, 0xC000},
  };
  for (const TCase& c : cases) check(c);
  Memory()[0x0000] = 0x34;
  Memory()[0x0001] = 0x12;
  // The two operand bytes of jp are read from $0000 and $0001, after PC wraps past $FFFF.
  check({{0xC3}, "ffff jp      $1234", 3, -1}, 0xFFFF);
}

// ---- Z80 ----

TEST_F(Disasm8BitTest, Z80Forms) {
  auto check = [&](const TCase& c, uint16_t ix = 0x4000) {
    // IX comes from the parameter so that the wrap cases can vary it. The (hl) forms expect $C000,
    // the (de) form $3456, and the IX forms $4000 plus the displacement.
    DisasmZ80_Regs = TDisasmZ80Registers{0, 0x1200, 0x3456, 0xC000, ix, 0x5000, 0xDFF0, 0x0100};
    Place(0x0100, c.Bytes, 0xFFFF);
    TShortStr out;
    EXPECT_EQ(DisasmZ80(out), 0x100u);
    EXPECT_EQ(out.Str(), c.Text);
    EXPECT_EQ(DisasmZ80_Regs.PC - 0x100, c.Length) << c.Text;
    EXPECT_EQ(DisasmZ80_EA, c.EA) << c.Text;
  };
  // The displacement is signed: (ix+$ff) is $4000 - 1 = $3FFF. In the DD CB forms the displacement
  // comes before the final opcode byte, and the instruction is 4 bytes long.
  const TCase cases[] = {
      {{0x00}, "0100 nop", 1, -1},
      {{0xDD, 0xCB, 0x05, 0xC6}, "0100 set     0, (ix+$05)", 4, 0x4005},
      {{0xDD, 0xCB, 0xFF, 0x06}, "0100 rlc     (ix+$ff)", 4, 0x3FFF},
      {{0xFD, 0x21, 0x34, 0x12}, "0100 ld      iy, $1234", 4, -1},
      {{0xFD, 0xE9}, "0100 jp      (iy)", 2, -1},
      {{0xDD, 0x00}, "0100 ???", 2, -1},
      {{0xED, 0x00}, "0100 ???", 2, -1},
      {{0xED, 0x77}, "0100 ???", 2, -1},
      {{0xED, 0x56}, "0100 im      1", 2, -1},
      {{0xED, 0x5E}, "0100 im      2", 2, -1},
      {{0xED, 0x4D}, "0100 reti", 2, -1},
      {{0xED, 0x45}, "0100 retn", 2, -1},
      {{0xED, 0x70}, "0100 in      (hl), (c)", 2, 0xC000},
      {{0xED, 0x43, 0x00, 0xC1}, "0100 ld      ($c100), bc", 4, 0xC100},
      {{0xED, 0x5B, 0x00, 0xC1}, "0100 ld      de, ($c100)", 4, 0xC100},
      {{0xED, 0xB0}, "0100 ldir", 2, -1},
      {{0xED, 0x52}, "0100 sbc     hl, de", 2, -1},
      {{0xC7}, "0100 rst     $00", 1, -1},
      {{0xFF}, "0100 rst     $38", 1, -1},
      {{0xDD, 0x66, 0x02}, "0100 ld      h, (ix+$02)", 3, 0x4002},
      {{0xDD, 0x74, 0x02}, "0100 ld      (ix+$02), h", 3, 0x4002},
      {{0xDD, 0x64}, "0100 ld      ixh, ixh", 2, -1},
      {{0xFD, 0x85}, "0100 add     a, iyl", 2, -1},
      {{0xDD, 0x36, 0x01, 0x99}, "0100 ld      (ix+$01), $99", 4, 0x4001},
      {{0xDD, 0x76}, "0100 ???", 2, -1},
      {{0xCB, 0x36}, "0100 sll     (hl)", 2, 0xC000},
      {{0x08}, "0100 ex      af, af'", 1, -1},
      {{0x10, 0xFE}, "0100 djnz    $0100", 2, -1},
      {{0x38, 0x02}, "0100 jr      c, $0104", 2, -1},
      {{0xE2, 0x00, 0x20}, "0100 jp      po, $2000", 3, -1},
      {{0x32, 0x00, 0xC1}, "0100 ld      ($c100), a", 3, 0xC100},
      {{0x1A}, "0100 ld      a, (de)", 1, 0x3456},
      {{0xD3, 0xBF}, "0100 out     ($bf), a", 2, -1},
      {{0xDD, 0xE3}, "0100 ex      (sp), ix", 2, -1},
      {{0xF1}, "0100 pop     af", 1, -1},
      {{0xDD, 0x09}, "0100 add     ix, bc", 2, -1},
  };
  for (const TCase& c : cases) check(c);
  // IX = $FFFF plus 1 is not reduced to 16 bits; IX = 0 minus 1 reads as none.
  check({{0xDD, 0x7E, 0x01}, "0100 ld      a, (ix+$01)", 3, 0x10000}, 0xFFFF);
  // $0000 + (-1) = -1, which is the same value the EA takes when there is no data address.
  check({{0xDD, 0x7E, 0xFF}, "0100 ld      a, (ix+$ff)", 3, -1}, 0x0000);
}

// Each walk disassembles a small program and checks the instruction starts.
TEST_F(Disasm8BitTest, WalksChainLengths) {
  struct TWalk {
    std::vector<uint8_t> Program;
    std::vector<int> Lengths;
  };
  // SPC700: a sound-driver style loop.
  const TWalk spc{{0xCD, 0xEF, 0xBD, 0xE8, 0x00, 0xC6, 0x1D, 0xD0, 0xFC, 0x8F, 0xAA, 0xF4, 0x78,
                   0xCC, 0xF4, 0xD0, 0xFB, 0x2F, 0xFE},
                  {2, 1, 2, 1, 1, 2, 3, 3, 2, 2}};
  Place(0x0200, spc.Program, 0xFFFF);
  DisasmSPC700_Regs = TDisasmSPC700Registers{};
  DisasmSPC700_Regs.PC = 0x0200;
  uint32_t pc = 0x0200;
  for (int len : spc.Lengths) {
    TShortStr out;
    EXPECT_EQ(DisasmSPC700(out), pc);
    pc += len;
  }
  EXPECT_EQ(DisasmSPC700_Regs.PC, 0x200 + spc.Program.size());
  // LR35902: a memory clear loop.
  const TWalk gb{{0x21, 0x00, 0xC0, 0x01, 0x00, 0x20, 0xAF, 0x22, 0x0B, 0x78, 0xB1, 0x20, 0xF9,
                  0xCB, 0x7F, 0xE0, 0x40, 0xC3, 0x50, 0x01},
                 {3, 3, 1, 1, 1, 1, 1, 2, 2, 2, 3}};
  Place(0x0150, gb.Program, 0xFFFF);
  // The registers are zeroed, so (hl), (bc) and (de) address low memory; only the starts are
  // checked.
  DisasmLR35902_Regs = TDisasmLR35902Registers{};
  DisasmLR35902_Regs.PC = 0x0150;
  pc = 0x0150;
  for (int len : gb.Lengths) {
    TShortStr out;
    EXPECT_EQ(DisasmLR35902(out), pc);
    pc += len;
  }
  EXPECT_EQ(DisasmLR35902_Regs.PC, 0x150 + gb.Program.size());
  // Z80: prefixes of every kind.
  const TWalk z80{{0xF3, 0x31, 0xF0, 0xDF, 0xDD, 0x21, 0x00, 0xC0, 0xDD, 0x36, 0x00, 0x00, 0xDD,
                   0xCB, 0x01, 0x46, 0xED, 0xB0, 0xCB, 0x11, 0xED, 0x56, 0x18, 0xFE},
                  {1, 3, 4, 4, 4, 2, 2, 2, 2}};
  Place(0x0000, z80.Program, 0xFFFF);
  DisasmZ80_Regs = TDisasmZ80Registers{};
  pc = 0;
  for (int len : z80.Lengths) {
    TShortStr out;
    EXPECT_EQ(DisasmZ80(out), pc);
    pc += len;
  }
  EXPECT_EQ(DisasmZ80_Regs.PC, z80.Program.size());
  // 65816: a reset routine (emulation mode, then native with 16-bit X).
  const TWalk snes{{0x78, 0x18, 0xFB, 0xC2, 0x10, 0xA2, 0xFF, 0x1F, 0x9A, 0xE2, 0x20, 0xA9, 0x8F,
                    0x8D, 0x00, 0x21, 0x22, 0x00, 0x90, 0x80, 0x80, 0xFE},
                   {1, 1, 1, 2, 3, 1, 2, 2, 3, 4, 2}};
  Place(0x008000, snes.Program, 0xFFFF);
  Disasm65816_Regs = TDisasm65816Registers{};
  Disasm65816_Regs.PC = 0x8000;
  // The walk starts in emulation mode with P = $34 (M and X set). clc then xce enters native mode
  // and rep #$10 clears X, so ldx #$1fff is 3 bytes while lda #$8f, after sep #$20, stays 2.
  Disasm65816_Regs.E = 1;
  Disasm65816_Regs.P = 0x34;
  // Without tracking, rep and xce would leave the widths unchanged and ldx would be counted as 2
  // bytes.
  Disasm65816_TrackFlags = 1;
  pc = 0x8000;
  for (int len : snes.Lengths) {
    TShortStr out;
    EXPECT_EQ(Disasm65816(out), pc);
    pc += len;
  }
  Disasm65816_TrackFlags = 0;
  EXPECT_EQ(Disasm65816_Regs.PC, 0x8000 + snes.Program.size());
}

}  // namespace
