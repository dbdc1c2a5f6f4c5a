/*
 * Disassembles one instruction per call for two 6502 variants, the NMOS 6502 and the PC Engine's
 * HuC6280. Each variant has its own register record, effective-address result and read routine, so
 * listing one never moves the other's program counter. Both go through one decoder that reads the
 * opcode at the record's PC, looks up its mnemonic and operand form in the variant's 256-entry
 * table, then fetches and formats the operand bytes, advancing PC as it goes and working out the
 * effective address from the record's X and Y. The NMOS table is built at compile time from the
 * documented opcodes plus operand forms for the undocumented ones.
 */
#include "debugger/disasm/disasm_6502.h"

T6502Registers Disasm6502_Regs{};
int32_t Disasm6502_EA = -1;
// Defaults to the loaded machine's 24-bit debug read; a TDisasmReadScope can swap it for one
// listing.
TDisasmRead Disasm6502_Read = Disasm_DebugRead;
T6502Registers PCE_DisasmRegs{};
int32_t PCE_DisasmEA = -1;
TDisasmRead PCE_DisasmRead = Disasm_DebugRead;

namespace {

// The form fixes how many bytes follow the opcode: IMP and ACC none; IMM, ZP, ZPX, ZPY, IZX, IZY,
// IZP and REL one; ABS, ABX, ABY, IND, IAX, ZR, TZ and TZX two; TA and TAX three; BLK six.
enum TForm : uint8_t {
  IMP, ACC, IMM, ZP, ZPX, ZPY, IZX, IZY, ABS, ABX, ABY, IND, REL,
  // HuC6280 forms of the PC Engine table
  IZP, IAX, ZR, TZ, TA, TZX, TAX, BLK
};

struct TEntry {
  const char* Name;
  TForm Form;
};

#define U {"???", IMP}
// NMOS 6502: the documented opcodes; the undocumented ones are set below.
constexpr TEntry kDocumented[256] = {
    {"brk", IMM}, {"ora", IZX}, U, U, U, {"ora", ZP}, {"asl", ZP}, U,
    {"php", IMP}, {"ora", IMM}, {"asl", ACC}, U, U, {"ora", ABS}, {"asl", ABS}, U,
    {"bpl", REL}, {"ora", IZY}, U, U, U, {"ora", ZPX}, {"asl", ZPX}, U,
    {"clc", IMP}, {"ora", ABY}, U, U, U, {"ora", ABX}, {"asl", ABX}, U,
    {"jsr", ABS}, {"and", IZX}, U, U, {"bit", ZP}, {"and", ZP}, {"rol", ZP}, U,
    {"plp", IMP}, {"and", IMM}, {"rol", ACC}, U, {"bit", ABS}, {"and", ABS}, {"rol", ABS}, U,
    {"bmi", REL}, {"and", IZY}, U, U, U, {"and", ZPX}, {"rol", ZPX}, U,
    {"sec", IMP}, {"and", ABY}, U, U, U, {"and", ABX}, {"rol", ABX}, U,
    {"rti", IMP}, {"eor", IZX}, U, U, U, {"eor", ZP}, {"lsr", ZP}, U,
    {"pha", IMP}, {"eor", IMM}, {"lsr", ACC}, U, {"jmp", ABS}, {"eor", ABS}, {"lsr", ABS}, U,
    {"bvc", REL}, {"eor", IZY}, U, U, U, {"eor", ZPX}, {"lsr", ZPX}, U,
    {"cli", IMP}, {"eor", ABY}, U, U, U, {"eor", ABX}, {"lsr", ABX}, U,
    {"rts", IMP}, {"adc", IZX}, U, U, U, {"adc", ZP}, {"ror", ZP}, U,
    {"pla", IMP}, {"adc", IMM}, {"ror", ACC}, U, {"jmp", IND}, {"adc", ABS}, {"ror", ABS}, U,
    {"bvs", REL}, {"adc", IZY}, U, U, U, {"adc", ZPX}, {"ror", ZPX}, U,
    {"sei", IMP}, {"adc", ABY}, U, U, U, {"adc", ABX}, {"ror", ABX}, U,
    U, {"sta", IZX}, U, U, {"sty", ZP}, {"sta", ZP}, {"stx", ZP}, U,
    {"dey", IMP}, U, {"txa", IMP}, U, {"sty", ABS}, {"sta", ABS}, {"stx", ABS}, U,
    {"bcc", REL}, {"sta", IZY}, U, U, {"sty", ZPX}, {"sta", ZPX}, {"stx", ZPY}, U,
    {"tya", IMP}, {"sta", ABY}, {"txs", IMP}, U, U, {"sta", ABX}, U, U,
    {"ldy", IMM}, {"lda", IZX}, {"ldx", IMM}, U, {"ldy", ZP}, {"lda", ZP}, {"ldx", ZP}, U,
    {"tay", IMP}, {"lda", IMM}, {"tax", IMP}, U, {"ldy", ABS}, {"lda", ABS}, {"ldx", ABS}, U,
    {"bcs", REL}, {"lda", IZY}, U, U, {"ldy", ZPX}, {"lda", ZPX}, {"ldx", ZPY}, U,
    {"clv", IMP}, {"lda", ABY}, {"tsx", IMP}, U, {"ldy", ABX}, {"lda", ABX}, {"ldx", ABY}, U,
    {"cpy", IMM}, {"cmp", IZX}, U, U, {"cpy", ZP}, {"cmp", ZP}, {"dec", ZP}, U,
    {"iny", IMP}, {"cmp", IMM}, {"dex", IMP}, U, {"cpy", ABS}, {"cmp", ABS}, {"dec", ABS}, U,
    {"bne", REL}, {"cmp", IZY}, U, U, U, {"cmp", ZPX}, {"dec", ZPX}, U,
    {"cld", IMP}, {"cmp", ABY}, U, U, U, {"cmp", ABX}, {"dec", ABX}, U,
    {"cpx", IMM}, {"sbc", IZX}, U, U, {"cpx", ZP}, {"sbc", ZP}, {"inc", ZP}, U,
    {"inx", IMP}, {"sbc", IMM}, {"nop", IMP}, U, {"cpx", ABS}, {"sbc", ABS}, {"inc", ABS}, U,
    {"beq", REL}, {"sbc", IZY}, U, U, U, {"sbc", ZPX}, {"inc", ZPX}, U,
    {"sed", IMP}, {"sbc", ABY}, U, U, U, {"sbc", ABX}, {"inc", ABX}, U,
};
#undef U

// One operand form and the opcodes that take it; only the first Count entries of Codes are used.
struct TUndocumented {
  TForm Form;
  uint8_t Codes[18];
  uint8_t Count;
};

// Operand forms of the undocumented opcodes, so that they take their bytes.
constexpr TUndocumented kUndocumented[] = {
    {IMM, {0x0B, 0x2B, 0x4B, 0x6B, 0x80, 0x82, 0x89, 0x8B, 0xAB, 0xC2, 0xCB, 0xE2, 0xEB}, 13},
    {ZP, {0x04, 0x07, 0x27, 0x44, 0x47, 0x64, 0x67, 0x87, 0xA7, 0xC7, 0xE7}, 11},
    {ZPX, {0x14, 0x17, 0x34, 0x37, 0x54, 0x57, 0x74, 0x77, 0xD4, 0xD7, 0xF4, 0xF7}, 12},
    {ZPY, {0x97, 0xB7}, 2},
    {IZX, {0x03, 0x23, 0x43, 0x63, 0x83, 0xA3, 0xC3, 0xE3}, 8},
    {IZY, {0x13, 0x33, 0x53, 0x73, 0x93, 0xB3, 0xD3, 0xF3}, 8},
    {ABS, {0x0C, 0x0F, 0x2F, 0x4F, 0x6F, 0x8F, 0xAF, 0xCF, 0xEF}, 9},
    {ABX, {0x1C, 0x1F, 0x3C, 0x3F, 0x5C, 0x5F, 0x7C, 0x7F, 0x9C, 0xDC, 0xDF, 0xFC, 0xFF}, 13},
    {ABY, {0x1B, 0x3B, 0x5B, 0x7B, 0x9B, 0x9E, 0x9F, 0xBB, 0xBF, 0xDB, 0xFB}, 11},
};

constexpr auto kTable6502 = [] {
  struct T {
    TEntry v[256];
  } t{};
  for (int i = 0; i < 256; i++) t.v[i] = kDocumented[i];
  for (const TUndocumented& u : kUndocumented)
    for (int i = 0; i < u.Count; i++) t.v[u.Codes[i]].Form = u.Form;
  return t;
}();

// HuC6280 (the 6502 with the 65C02 and HuC6280 additions). TRB is $14
// (zero page) and $1C (absolute), as the chip has them.
#define Q(f) {"???", f}
constexpr TEntry kTablePCE[256] = {
    {"brk", IMM}, {"ora", IZX}, {"sxy", IMP}, {"st0", IMM}, {"tsb", ZP}, {"ora", ZP}, {"asl", ZP}, {"rmb0", ZP},
    {"php", IMP}, {"ora", IMM}, {"asl", ACC}, Q(IMM), {"tsb", ABS}, {"ora", ABS}, {"asl", ABS}, {"bbr0", ZR},
    {"bpl", REL}, {"ora", IZY}, {"ora", IZP}, {"st1", IMM}, {"trb", ZP}, {"ora", ZPX}, {"asl", ZPX}, {"rmb1", ZP},
    {"clc", IMP}, {"ora", ABY}, {"inc", ACC}, Q(ABY), {"trb", ABS}, {"ora", ABX}, {"asl", ABX}, {"bbr1", ZR},
    {"jsr", ABS}, {"and", IZX}, {"sax", IMP}, {"st2", IMM}, {"bit", ZP}, {"and", ZP}, {"rol", ZP}, {"rmb2", ZP},
    {"plp", IMP}, {"and", IMM}, {"rol", ACC}, Q(IMM), {"bit", ABS}, {"and", ABS}, {"rol", ABS}, {"bbr2", ZR},
    {"bmi", REL}, {"and", IZY}, {"and", IZP}, Q(IZY), {"bit", ZPX}, {"and", ZPX}, {"rol", ZPX}, {"rmb3", ZP},
    {"sec", IMP}, {"and", ABY}, {"dec", ACC}, Q(ABY), {"bit", ABX}, {"and", ABX}, {"rol", ABX}, {"bbr3", ZR},
    {"rti", IMP}, {"eor", IZX}, {"say", IMP}, {"tma", IMM}, {"bsr", REL}, {"eor", ZP}, {"lsr", ZP}, {"rmb4", ZP},
    {"pha", IMP}, {"eor", IMM}, {"lsr", ACC}, Q(IMM), {"jmp", ABS}, {"eor", ABS}, {"lsr", ABS}, {"bbr4", ZR},
    {"bvc", REL}, {"eor", IZY}, {"eor", IZP}, {"tam", IMM}, {"csl", IMP}, {"eor", ZPX}, {"lsr", ZPX}, {"rmb5", ZP},
    {"cli", IMP}, {"eor", ABY}, {"phy", IMP}, Q(ABY), Q(ABX), {"eor", ABX}, {"lsr", ABX}, {"bbr5", ZR},
    {"rts", IMP}, {"adc", IZX}, {"cla", IMP}, Q(IZX), {"stz", ZP}, {"adc", ZP}, {"ror", ZP}, {"rmb6", ZP},
    {"pla", IMP}, {"adc", IMM}, {"ror", ACC}, Q(IMM), {"jmp", IND}, {"adc", ABS}, {"ror", ABS}, {"bbr6", ZR},
    {"bvs", REL}, {"adc", IZY}, {"adc", IZP}, {"tii", BLK}, {"stz", ZPX}, {"adc", ZPX}, {"ror", ZPX}, {"rmb7", ZP},
    {"sei", IMP}, {"adc", ABY}, {"ply", IMP}, Q(ABY), {"jmp", IAX}, {"adc", ABX}, {"ror", ABX}, {"bbr7", ZR},
    {"bra", REL}, {"sta", IZX}, {"clx", IMP}, {"tst", TZ}, {"sty", ZP}, {"sta", ZP}, {"stx", ZP}, {"smb0", ZP},
    {"dey", IMP}, {"bit", IMM}, {"txa", IMP}, Q(IMM), {"sty", ABS}, {"sta", ABS}, {"stx", ABS}, {"bbs0", ZR},
    {"bcc", REL}, {"sta", IZY}, {"sta", IZP}, {"tst", TA}, {"sty", ZPX}, {"sta", ZPX}, {"stx", ZPY}, {"smb1", ZP},
    {"tya", IMP}, {"sta", ABY}, {"txs", IMP}, Q(ABY), {"stz", ABS}, {"sta", ABX}, {"stz", ABX}, {"bbs1", ZR},
    {"ldy", IMM}, {"lda", IZX}, {"ldx", IMM}, {"tst", TZX}, {"ldy", ZP}, {"lda", ZP}, {"ldx", ZP}, {"smb2", ZP},
    {"tay", IMP}, {"lda", IMM}, {"tax", IMP}, Q(IMM), {"ldy", ABS}, {"lda", ABS}, {"ldx", ABS}, {"bbs2", ZR},
    {"bcs", REL}, {"lda", IZY}, {"lda", IZP}, {"tst", TAX}, {"ldy", ZPX}, {"lda", ZPX}, {"ldx", ZPY}, {"smb3", ZP},
    {"clv", IMP}, {"lda", ABY}, {"tsx", IMP}, Q(ABY), {"ldy", ABX}, {"lda", ABX}, {"ldx", ABY}, {"bbs3", ZR},
    {"cpy", IMM}, {"cmp", IZX}, {"cly", IMP}, {"tdd", BLK}, {"cpy", ZP}, {"cmp", ZP}, {"dec", ZP}, {"smb4", ZP},
    {"iny", IMP}, {"cmp", IMM}, {"dex", IMP}, Q(IMM), {"cpy", ABS}, {"cmp", ABS}, {"dec", ABS}, {"bbs4", ZR},
    {"bne", REL}, {"cmp", IZY}, {"cmp", IZP}, {"tin", BLK}, {"csh", IMP}, {"cmp", ZPX}, {"dec", ZPX}, {"smb5", ZP},
    {"cld", IMP}, {"cmp", ABY}, {"phx", IMP}, Q(ABY), Q(ABX), {"cmp", ABX}, {"dec", ABX}, {"bbs5", ZR},
    {"cpx", IMM}, {"sbc", IZX}, Q(IMM), {"tia", BLK}, {"cpx", ZP}, {"sbc", ZP}, {"inc", ZP}, {"smb6", ZP},
    {"inx", IMP}, {"sbc", IMM}, {"nop", IMP}, Q(IMM), {"cpx", ABS}, {"sbc", ABS}, {"inc", ABS}, {"bbs6", ZR},
    {"beq", REL}, {"sbc", IZY}, {"sbc", IZP}, {"tai", BLK}, {"set", IMP}, {"sbc", ZPX}, {"inc", ZPX}, {"smb7", ZP},
    {"sed", IMP}, {"sbc", ABY}, {"plx", IMP}, Q(ABY), Q(ABX), {"sbc", ABX}, {"inc", ABX}, {"bbs7", ZR},
};
#undef Q

// One decoder for both tables; the state of the table's own record.
struct TDecoder {
  // References into the variant's globals, so PC advances and EA is set in the record the caller
  // sees.
  T6502Registers& Regs;
  int32_t& EA;
  TDisasmRead Read;

  // Reads at PC and advances it; the instruction's length is PC after the line minus the address
  // Line returns.
  uint8_t Fetch() { return Read(Regs.PC++); }
  uint16_t FetchWord() {
    // The low byte goes into its own variable because the two operands of | are unsequenced; bytes
    // $34,$12 give $1234.
    const uint8_t lo = Fetch();
    return static_cast<uint16_t>(lo | (Fetch() << 8));
  }
  // Pointer in page 0: the high byte wraps from $FF to $00.
  uint16_t ZeroPageWord(uint8_t n) {
    // Reads through Read without touching PC; n = $FF takes its low byte at $FF and its high byte
    // at $00.
    return static_cast<uint16_t>(Read(n) | (Read(static_cast<uint8_t>(n + 1)) << 8));
  }
  void Relative(TShortStr& out) {
    // The signed displacement is added to PC after it was fetched, the next instruction's address:
    // a bne at $C000 with $FE at $C001 targets $C002 - 2 = $C000.
    const int8_t d = static_cast<int8_t>(Fetch());
    const uint16_t target = static_cast<uint16_t>(Regs.PC + d);
    Disasm_NameOrHex(out, target, target, 4);
  }
  void Absolute(TShortStr& out, uint16_t a) { Disasm_NameOrHex(out, a, a, 4); }
  void Immediate(TShortStr& out) {
    Common_PStrAppend(out, "#");
    Disasm_Dollar(out, Fetch(), 2);
  }

  uint32_t Line(TShortStr& out, const TEntry* table) {
    // Reset first, so forms without a memory operand (IMP, ACC, IMM, REL, IND, IAX) leave -1.
    EA = -1;
    // Taken before the opcode fetch, so it is the instruction's own address.
    const uint32_t start = Regs.PC;
    out = TShortStr();
    Disasm_Hex(out, start, 4);
    const TEntry& e = table[Fetch()];
    Common_PStrAppendChar(out, ' ');
    Common_PStrAppend(out, e.Name);
    // Sets the text's length to 13 (4 digits, a blank and a name of up to 4 letters use 9), so
    // every operand starts at the same column.
    Common_PStrSetLength(out, 13);
    Operand(out, e.Form);
    return start;
  }

  void Operand(TShortStr& out, TForm form) {
    switch (form) {
      case IMP:
        break;
      case ACC:
        Common_PStrAppend(out, "a");
        break;
      case IMM:
        Immediate(out);
        break;
      case ZP: {
        const uint8_t n = Fetch();
        Disasm_Dollar(out, n, 2);
        EA = n;
        break;
      }
      case ZPX:
      case ZPY: {
        const uint8_t n = Fetch();
        Disasm_Dollar(out, n, 2);
        Common_PStrAppend(out, form == ZPX ? ",x" : ",y");
        // Indexed zero page stays in page 0: n = $F0 with X = $20 gives $10.
        EA = (n + (form == ZPX ? Regs.X : Regs.Y)) & 0xFF;
        break;
      }
      case IZX: {
        const uint8_t n = Fetch();
        Common_PStrAppend(out, "(");
        Disasm_Dollar(out, n, 2);
        Common_PStrAppend(out, ",x)");
        // X is added to the pointer's address, wrapping in page 0, before the word is read: n =
        // $FE with X = $01 reads the word at $FF and $00.
        EA = ZeroPageWord(static_cast<uint8_t>(n + Regs.X));
        break;
      }
      case IZY: {
        const uint8_t n = Fetch();
        Common_PStrAppend(out, "(");
        Disasm_Dollar(out, n, 2);
        Common_PStrAppend(out, "),y");
        // Y is added after the word is read: a pointer holding $2000 with Y = $10 gives $2010.
        EA = ZeroPageWord(n) + Regs.Y;
        break;
      }
      case IZP: {
        const uint8_t n = Fetch();
        Common_PStrAppend(out, "(");
        Disasm_Dollar(out, n, 2);
        Common_PStrAppend(out, ")");
        EA = ZeroPageWord(n);
        break;
      }
      case ABS: {
        const uint16_t a = FetchWord();
        Absolute(out, a);
        EA = a;
        break;
      }
      case ABX:
      case ABY: {
        const uint16_t a = FetchWord();
        Absolute(out, a);
        Common_PStrAppend(out, form == ABX ? ",x" : ",y");
        // Computed from the record's current X or Y: $2000 with X = $05 gives $2005.
        EA = a + (form == ABX ? Regs.X : Regs.Y);
        break;
      }
      // Indirect jumps show the pointer as plain hex with no symbol lookup and leave EA at -1.
      case IND:
      case IAX:
        Common_PStrAppend(out, "(");
        Disasm_Dollar(out, FetchWord(), 4);
        Common_PStrAppend(out, form == IND ? ")" : ",x)");
        break;
      case REL:
        Relative(out);
        break;
      // bbr/bbs: the zero-page byte comes before the displacement, so the branch base is the
      // address after both operand bytes; EA is the zero-page address.
      case ZR: {
        const uint8_t n = Fetch();
        Disasm_Dollar(out, n, 2);
        Common_PStrAppend(out, ", ");
        Relative(out);
        EA = n;
        break;
      }
      // Test forms: an immediate mask, then the memory operand of the matching plain form, which
      // also sets EA; TZX becomes ZPX and TAX becomes ABX.
      case TZ:
      case TA:
      case TZX:
      case TAX:
        Immediate(out);
        Common_PStrAppend(out, ", ");
        Operand(out, form == TZ ? ZP : form == TA ? ABS : form == TZX ? ZPX : ABX);
        break;
      case BLK:
        // Three words in the order fetched; EA ends holding the third.
        for (int i = 0; i < 3; i++) {
          if (i) Common_PStrAppend(out, ", ");
          const uint16_t a = FetchWord();
          Absolute(out, a);
          EA = a;
        }
        break;
    }
  }
};

}  // namespace

uint32_t Disasm6502(TShortStr& out) {
  // Returns the instruction's address; Disasm6502_Regs.PC then points past the instruction, ready
  // for the next line of a listing.
  TDecoder d{Disasm6502_Regs, Disasm6502_EA, Disasm6502_Read};
  return d.Line(out, kTable6502.v);
}

uint32_t PCE_Disassemble(TShortStr& out) {
  // Same decoder over the PC Engine's own record, EA and read routine, with the HuC6280 table.
  TDecoder d{PCE_DisasmRegs, PCE_DisasmEA, PCE_DisasmRead};
  return d.Line(out, kTablePCE);
}
