// Super Brovel's 65816 disassembler: its documented rows, every opcode in
// every family against Morvane's 65816 disassembler (no symbols), and a
// trace line that reads a flag register without clearing it.
#include <random>
#include <vector>

#include "debugger/disasm/disasm_65816.h"
#include "debugger/symbols.h"
#include "brovel/core/disasm.h"
#include "tests/brovel/brovel_fixture.h"

namespace brovel_test {
namespace {

uint8_t* Flat() { return FlatMemory().data(); }
// Reads the flat memory image at the 24-bit address bank:address with no mapping. SetUp installs
// it as DisasmRead, so the disassembler sees exactly the bytes PutBytes and Poke place.
uint8_t FlatPeek(uint8_t bank, uint16_t address) { return Flat()[(static_cast<uint32_t>(bank) << 16) | address]; }
uint8_t FlatPeek24(uint32_t address) { return Flat()[address & 0xFFFFFF]; }

// The routine the disassembler reads through until a caller installs
// another (taken before the first test changes it).
TBusReadHandler DefaultRead() {
  // A function-local static is set once, on the first call, so it keeps whatever DisasmRead held
  // at that moment; later assignments to DisasmRead leave it unchanged.
  static const TBusReadHandler first = DisasmRead;
  return first;
}

struct BrovelDisasm : ::testing::Test {
  void SetUp() override {
    ClearMemory();
    // Must run before the next line replaces DisasmRead, so the first SetUp latches the default
    // routine and not FlatPeek.
    DefaultRead();
    DisasmRead = FlatPeek;
    DisasmTrackFlags = 0;
  }
  void TearDown() override {
    ClearMemory();
    DisasmRead = DefaultRead();
    DisasmTrackFlags = 0;
  }
  static void Regs(uint8_t e, uint8_t p, uint8_t pb, uint16_t pc) {
    // Zeroes every register first, so DB, D, X and the rest are zero unless a test sets them
    // afterwards.
    DisasmRegs = TCPURegs{};
    DisasmRegs.E = e;
    DisasmRegs.P = p;
    DisasmRegs.PB = pb;
    DisasmRegs.PC = pc;
  }
  // Each call lists the instruction at PB:PC in DisasmRegs and leaves PC on the next instruction,
  // so repeated calls walk through a listing.
  static std::string Line() {
    TShortStr text;
    W65SC816_DisassembleLine(text);
    return text.Str();
  }
};

// P $00 in native mode clears M and X, so lda # takes two operand bytes. The operand starts at
// index 15 because the address and its space take seven characters and the mnemonic is padded to
// eight.
TEST_F(BrovelDisasm, ALineIsAddressMnemonicAndOperandFromTheSixteenthCharacter) {
  PutBytes(0x128000, {0xA9, 0x34, 0x12, 0xBD, 0x00, 0x20, 0x54, 0x7E, 0x7F, 0x1A, 0x0A, 0x5C, 0x56, 0x34, 0x12});
  Regs(0, 0x00, 0x12, 0x8000);
  DisasmRegs.DB = 0x7E;
  DisasmRegs.X = 0x0010;
  EXPECT_EQ(Line(), "128000 lda     #$1234");
  EXPECT_EQ(DisasmEAValid, 0);
  EXPECT_EQ(Line(), "128003 lda     $2000,x");
  EXPECT_EQ(DisasmEAValid, 1);
  EXPECT_EQ((DisasmEABank << 16) | DisasmEA, 0x7E2010);
  EXPECT_EQ(Line(), "128006 mvn     $7e,$7f");
  EXPECT_EQ(Line(), "128009 ina     ");
  EXPECT_EQ(Line(), "12800a asl     a");
  EXPECT_EQ(Line(), "12800b jmp     $123456");
  EXPECT_EQ(DisasmEAValid, 1) << "the long jump's target is its effective address";
  EXPECT_EQ((DisasmEABank << 16) | DisasmEA, 0x123456);
  // The jmp at $12800B is four bytes long, so the next line starts at $12800F.
  EXPECT_EQ(W65SC816_LineAddress(), 0x12800Fu);
}

TEST_F(BrovelDisasm, JSLHasNoEffectiveAddress) {
  PutBytes(0x008000, {0x22, 0x56, 0x34, 0x12});
  Regs(1, 0x30, 0x00, 0x8000);
  EXPECT_EQ(Line(), "008000 jsl     $123456");
  // Unlike the long jmp above, the long call reports no effective address.
  EXPECT_EQ(DisasmEAValid, 0);
}

TEST_F(BrovelDisasm, AListingWrapsWithinItsBank) {
  PutBytes(0x05FFFF, {0xEA});
  PutBytes(0x050000, {0xEA});
  Regs(1, 0x30, 0x05, 0xFFFF);
  EXPECT_EQ(Line(), "05ffff nop     ");
  // The program counter wraps to $0000 in the same bank and does not carry into bank $06.
  EXPECT_EQ(W65SC816_LineAddress(), 0x050000u);
  PutBytes(0x05FFFE, {0xD0, 0x7F});
  Regs(1, 0x30, 0x05, 0xFFFE);
  EXPECT_EQ(Line(), "05fffe bne     $007f");
  EXPECT_EQ(DisasmRegs.PC, 0x0000);
}

TEST_F(BrovelDisasm, TrackingFollowsREPAndSEP) {
  PutBytes(0x008000, {0xC2, 0x30, 0xA9, 0x34, 0x12, 0xE2, 0x20, 0xA9, 0x56, 0xA2, 0x78, 0x9A});
  Regs(0, 0x30, 0x00, 0x8000);
  DisasmTrackFlags = 1;
  // rep #$30 clears M and X, so the next lda takes a 16-bit immediate. sep #$20 then sets only M,
  // which leaves ldx 16 bits wide ($A2 $78 $9A).
  EXPECT_EQ(Line(), "008000 rep     #$30");
  EXPECT_EQ(Line(), "008002 lda     #$1234");
  EXPECT_EQ(Line(), "008005 sep     #$20");
  EXPECT_EQ(Line(), "008007 lda     #$56");
  EXPECT_EQ(Line(), "008009 ldx     #$9a78");
}

TEST_F(BrovelDisasm, TrackingInEmulationKeepsImmediatesNarrow) {
  PutBytes(0x008000, {0xC2, 0x30, 0xA9, 0x34, 0x12});
  Regs(1, 0x30, 0x00, 0x8000);
  DisasmTrackFlags = 1;
  Line();
  // In emulation mode REP does not clear M and X. Both stay set, so the following lda reads one
  // immediate byte.
  EXPECT_EQ(DisasmRegs.P & 0x30, 0x30);
  EXPECT_EQ(Line(), "008002 lda     #$34");
}

TEST_F(BrovelDisasm, TrackingFollowsXCEWithTheCarry) {
  PutBytes(0x008000, {0x18, 0xFB, 0x38, 0xFB});
  Regs(1, 0x24, 0x00, 0x8000);
  DisasmTrackFlags = 1;
  // clc, then xce with E=1, swaps the carry and E. E becomes 0 and the carry takes the old E,
  // which turns P $24 into $25.
  Line();
  Line();
  EXPECT_EQ(DisasmRegs.E, 0);
  EXPECT_EQ(DisasmRegs.P & 0x31, 0x21) << "M and X as they were, carry from E";
  DisasmRegs.P &= ~0x30;
  // sec, then xce from native mode, sets E back to 1 and clears the carry. Entering emulation sets
  // M and X to 1 although they were cleared just above.
  Line();
  Line();
  EXPECT_EQ(DisasmRegs.E, 1);
  EXPECT_EQ(DisasmRegs.P & 0x31, 0x30);
}

TEST_F(BrovelDisasm, WithoutTrackingTheRegistersStay) {
  PutBytes(0x008000, {0xC2, 0x30, 0xFB});
  Regs(0, 0x31, 0x00, 0x8000);
  Line();
  Line();
  EXPECT_EQ(DisasmRegs.P, 0x31);
  EXPECT_EQ(DisasmRegs.E, 0);
}

// Mended: the trace line and the listings read through the peek, so a
// pointer on $4210 leaves the NMI flag, the open bus and the line position.
TEST_F(BrovelDisasm, ATraceLineWhosePointerLiesOnTheNMIFlagLeavesIt) {
  PowerUpMachine();
  static uint8_t code[0x8000];
  code[0] = 0xB2;  // $00:8000 lda ($10)
  code[1] = 0x10;
  // The code bank's handler advances LineClock and writes the open bus on every read, so any
  // bus-level read by the disassembler would show in the checks below.
  BankHiRead[0x00] = [](uint8_t, uint16_t a) -> uint8_t {
    LineClock += 1;
    return Bus.OpenBusValue = code[a & 0x7FFF];
  };
  DisasmRead = DefaultRead();  // what the trace and the listings use
  IO.RDNMI = 0x82;
  IO.TIMEUP = 0x80;
  Bus.OpenBusValue = 0x00;
  Bus.BusMapped = 1;
  LineClock = 77;
  Regs(0, 0x30, 0x00, 0x8000);
  // The pointer of lda ($10) lies at $4210/$4211. Their values $82 and $80 become its low and high
  // bytes, giving $7E8082 with DB $7E.
  DisasmRegs.D = 0x4200;
  DisasmRegs.DB = 0x7E;
  EXPECT_EQ(Line(), "008000 lda     ($10)");
  EXPECT_EQ((DisasmEABank << 16) | DisasmEA, 0x7E8082) << "the pointer $4210/$4211 as a read would give it";
  EXPECT_EQ(IO.RDNMI, 0x82);
  EXPECT_EQ(IO.TIMEUP, 0x80);
  EXPECT_EQ(Bus.OpenBusValue, 0x00);
  EXPECT_EQ(Bus.BusMapped, 1);
  EXPECT_EQ(LineClock, 77);
}

// ---- against Morvane's disassembler ----

// The pointer of an indirect form read across the end of bank 0: this
// disassembler stays in the bank, Morvane's goes on into bank 1.
bool PointerCrossesBankEnd(uint8_t op, const TCPURegs& r, uint8_t n) {
  // The sums use 32 bits and never wrap, so a pointer whose last byte lies past $FFFF is flagged.
  // For example, D $FFF0 and n $0F with a two-byte pointer give at = $FFFF and a last byte at
  // $10000.
  const uint8_t form = W65SC816OperandFormat[op];
  uint32_t at = 0, size = 2;
  switch (form) {
    case kFmtDirectInd: case kFmtDirectIndY: at = r.D + n; break;
    case kFmtDirectLong: case kFmtDirectLongY: at = r.D + n; size = 3; break;
    case kFmtDirectXInd: at = r.D + n + r.X; break;
    case kFmtStackIndY: at = r.S + n; break;
    default: return false;
  }
  return at + size - 1 > 0xFFFF;
}

TEST_F(BrovelDisasm, EveryOpcodeInEveryFamilyMatchesMorvanesDisassembler) {
  Sym_Clear();
  Disasm65816_ReadHook = FlatPeek24;
  // The fixed seed makes every run build the same 30,720 cases (5 families × 256 opcodes × 24
  // variants).
  std::mt19937 random(9141);
  int compared = 0, bankEnds = 0;
  for (int family = 0; family < 5; family++) {
    for (int op = 0; op < 256; op++) {
      for (int variant = 0; variant < 24; variant++) {
        ClearMemory();
        TCPURegs r{};
        r.E = family == 4;
        // Families 0-3 are native mode, with X from bit 0 and M from bit 1 of the family number (P
        // bits $10 and $20). Family 4 is emulation with both set. The remaining P bits are random.
        r.P = static_cast<uint8_t>(family == 4 ? 0x30 | (random() & 0xCF) : ((family & 1) << 4) | ((family & 2) << 4) | (random() & 0xCF));
        r.PB = static_cast<uint8_t>(random());
        // Variant 0 puts PC at $FFFE so operand bytes wrap within the bank. Variants 0-3 put D at
        // $FFxx so direct-page pointers run near the bank's end.
        r.PC = static_cast<uint16_t>(variant == 0 ? 0xFFFE : random());
        r.DB = static_cast<uint8_t>(random());
        r.D = static_cast<uint16_t>(variant < 4 ? 0xFF00 | random() : random());
        r.S = static_cast<uint16_t>(random());
        // The index registers hold only eight bits when E or the X flag makes them narrow.
        r.X = static_cast<uint16_t>((r.E || (r.P & 0x10)) ? random() & 0xFF : random());
        r.Y = static_cast<uint16_t>((r.E || (r.P & 0x10)) ? random() & 0xFF : random());
        const uint8_t track = static_cast<uint8_t>(random() & 1);
        const uint32_t pc = (static_cast<uint32_t>(r.PB) << 16) | r.PC;
        Poke(pc, static_cast<uint8_t>(op));
        for (int i = 1; i < 4; i++) Poke((pc & 0xFF0000) | ((pc + i) & 0xFFFF), static_cast<uint8_t>(random()));
        // Pointer bytes wherever an indirect form may look.
        const uint8_t n = Flat()[(pc & 0xFF0000) | ((pc + 1) & 0xFFFF)];
        // Each candidate pointer base is filled twice: unwrapped, which may reach bank 1, and
        // wrapped into bank 0. Either disassembler then reads random bytes however it forms the
        // address.
        for (uint32_t base : {uint32_t(r.D + n), uint32_t(r.D + n + r.X), uint32_t(r.S + n)})
          for (uint32_t i = 0; i < 3; i++) {
            Poke(base + i, static_cast<uint8_t>(random()));
            Poke((base + i) & 0xFFFF, static_cast<uint8_t>(random()));
          }

        DisasmRegs = r;
        DisasmTrackFlags = track;
        TShortStr ours;
        W65SC816_DisassembleLine(ours);
        const int32_t ourEA = DisasmEAValid ? static_cast<int32_t>((DisasmEABank << 16) | DisasmEA) : -1;

        Disasm65816_Regs = {r.A, r.X, r.Y, r.D, r.S, r.PC, r.PB, r.DB, r.P, r.E};
        Disasm65816_TrackFlags = track;
        TShortStr theirs;
        Disasm65816(theirs);
        int32_t theirEA = Disasm65816_EA >= 0 ? (Disasm65816_EA & 0xFFFFFF) : -1;
        std::string theirText = theirs.Str();
        // Listed: $5C is "jmp" here, with its target as effective address.
        if (op == 0x5C) {
          // Characters 7-9 hold the mnemonic. The other listing's target is rebuilt from the three
          // operand bytes, read with the in-bank wrap.
          theirText.replace(7, 3, "jmp");
          theirEA = static_cast<int32_t>(Flat()[(pc & 0xFF0000) | ((pc + 1) & 0xFFFF)] |
                                         (Flat()[(pc & 0xFF0000) | ((pc + 2) & 0xFFFF)] << 8) |
                                         (Flat()[(pc & 0xFF0000) | ((pc + 3) & 0xFFFF)] << 16));
        }
        // Listed: REP in emulation forces M and X back to 1 here.
        uint8_t theirP = Disasm65816_Regs.P;
        if (op == 0xC2 && r.E && track) theirP |= 0x30;
        SCOPED_TRACE(theirText);
        // Text, next PC, P and E are compared for every case, including those whose effective
        // address is skipped below.
        EXPECT_EQ(ours.Str(), theirText) << "family " << family;
        EXPECT_EQ(DisasmRegs.PC, Disasm65816_Regs.PC);
        EXPECT_EQ(DisasmRegs.P, theirP);
        EXPECT_EQ(DisasmRegs.E & 1, Disasm65816_Regs.E & 1);
        // Listed: pointers read across the end of bank 0.
        if (PointerCrossesBankEnd(static_cast<uint8_t>(op), r, n)) {
          bankEnds++;
          continue;
        }
        EXPECT_EQ(ourEA, theirEA) << "family " << family;
        compared++;
      }
    }
  }
  Disasm65816_ReadHook = Disasm_DebugRead;
  EXPECT_GT(bankEnds, 0);
  // Bank-end cases must have occurred, and more than 25,600 of the 30,720 cases must have had
  // their effective addresses compared.
  EXPECT_GT(compared, 5 * 256 * 20);
}

}  // namespace
}  // namespace brovel_test
