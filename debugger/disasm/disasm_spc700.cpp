/*
 * Disassembles one SPC700 instruction at DisasmSPC700_Regs.PC into a text line. A 256-entry table
 * gives each opcode a mnemonic and an operand form. DisasmSPC700 writes PC and the mnemonic, pads
 * the line, and switches on the form to call helpers that fetch operand bytes through
 * DisasmSPC700_Read and print them as $-prefixed hex. Every fetch advances PC, so the helpers must
 * be called in the order the bytes sit in memory, and branch targets are computed from PC after
 * the fetch. DisasmSPC700_DecimalAdjustA decides whether daa and das show an "a" operand.
 */
#include "debugger/disasm/disasm_spc700.h"

TDisasmSPC700Registers DisasmSPC700_Regs{};
TDisasmRead DisasmSPC700_Read = Disasm_DebugRead;
// When nonzero, daa and das print "a" as their operand; when zero, they print none.
uint8_t DisasmSPC700_DecimalAdjustA = 0;

namespace {

// Form holds a TForm value, stored as uint8_t.
struct TEntry {
  const char* Name;
  uint8_t Form;
};

// Names list the destination first, matching the printed order: A_DX prints "a, $zz+x" and DX_A
// prints "$zz+x, a".
enum TForm : uint8_t {
  ABS, ABSX_A, DECIMAL, ABSY_A, ABS_A, ABS_X, ABS_Y, A_ABS, A_ABSX, A_ABSY, A_D, A_DX, A_IDX, A_IDY, A_IMM, A_IX, A_IXINC, A_X, A_Y, BR, C_MBIT, C_NMBIT, D, DBIT, DBIT_BR, DD_DS, DX, DX_A, DX_BR, DX_Y, DY_X, D_A, D_BR, D_IMM, D_X, D_Y, D_YA, IAXJ, IDX_A, IDY_A, IXINC_A, IX_A, IX_IY, MBIT, MBIT_C, NONE, PCALL, PSW, RA, RX, RY, SP_X, TCALL, X_A, X_ABS, X_D, X_DY, X_IMM, X_SP, YA, YAX, YA_D, Y_A, Y_ABS, Y_BR, Y_D, Y_DX, Y_IMM
};
// Sixteen opcodes per row. Column 1 is tcall in every row, and columns 2 and 3 alternate set1/clr1
// and bbs/bbc by row, with the bit number taken from the opcode's top three bits.
constexpr TEntry kTable[256] = {
    {"nop", NONE}, {"tcall", TCALL}, {"set1", DBIT}, {"bbs", DBIT_BR}, {"or", A_D}, {"or", A_ABS}, {"or", A_IX}, {"or", A_IDX}, {"or", A_IMM}, {"or", DD_DS}, {"or1", C_MBIT}, {"asl", D}, {"asl", ABS}, {"push", PSW}, {"tset1", ABS}, {"brk", NONE},
    {"bpl", BR}, {"tcall", TCALL}, {"clr1", DBIT}, {"bbc", DBIT_BR}, {"or", A_DX}, {"or", A_ABSX}, {"or", A_ABSY}, {"or", A_IDY}, {"or", D_IMM}, {"or", IX_IY}, {"decw", D}, {"asl", DX}, {"asl", RA}, {"dec", RX}, {"cmp", X_ABS}, {"jmp", IAXJ},
    {"clrp", NONE}, {"tcall", TCALL}, {"set1", DBIT}, {"bbs", DBIT_BR}, {"and", A_D}, {"and", A_ABS}, {"and", A_IX}, {"and", A_IDX}, {"and", A_IMM}, {"and", DD_DS}, {"or1", C_NMBIT}, {"rol", D}, {"rol", ABS}, {"push", RA}, {"cbne", D_BR}, {"bra", BR},
    {"bmi", BR}, {"tcall", TCALL}, {"clr1", DBIT}, {"bbc", DBIT_BR}, {"and", A_DX}, {"and", A_ABSX}, {"and", A_ABSY}, {"and", A_IDY}, {"and", D_IMM}, {"and", IX_IY}, {"incw", D}, {"rol", DX}, {"rol", RA}, {"inc", RX}, {"cmp", X_D}, {"call", ABS},
    {"setp", NONE}, {"tcall", TCALL}, {"set1", DBIT}, {"bbs", DBIT_BR}, {"eor", A_D}, {"eor", A_ABS}, {"eor", A_IX}, {"eor", A_IDX}, {"eor", A_IMM}, {"eor", DD_DS}, {"and1", C_MBIT}, {"lsr", D}, {"lsr", ABS}, {"push", RX}, {"tclr1", ABS}, {"pcall", PCALL},
    {"bvc", BR}, {"tcall", TCALL}, {"clr1", DBIT}, {"bbc", DBIT_BR}, {"eor", A_DX}, {"eor", A_ABSX}, {"eor", A_ABSY}, {"eor", A_IDY}, {"eor", D_IMM}, {"eor", IX_IY}, {"cmpw", YA_D}, {"lsr", DX}, {"lsr", RA}, {"mov", X_A}, {"cmp", Y_ABS}, {"jmp", ABS},
    {"clrc", NONE}, {"tcall", TCALL}, {"set1", DBIT}, {"bbs", DBIT_BR}, {"cmp", A_D}, {"cmp", A_ABS}, {"cmp", A_IX}, {"cmp", A_IDX}, {"cmp", A_IMM}, {"cmp", DD_DS}, {"and1", C_NMBIT}, {"ror", D}, {"ror", ABS}, {"push", RY}, {"dbnz", D_BR}, {"ret", NONE},
    {"bvs", BR}, {"tcall", TCALL}, {"clr1", DBIT}, {"bbc", DBIT_BR}, {"cmp", A_DX}, {"cmp", A_ABSX}, {"cmp", A_ABSY}, {"cmp", A_IDY}, {"cmp", D_IMM}, {"cmp", IX_IY}, {"addw", YA_D}, {"ror", DX}, {"ror", RA}, {"mov", A_X}, {"cmp", Y_D}, {"reti", NONE},
    {"setc", NONE}, {"tcall", TCALL}, {"set1", DBIT}, {"bbs", DBIT_BR}, {"adc", A_D}, {"adc", A_ABS}, {"adc", A_IX}, {"adc", A_IDX}, {"adc", A_IMM}, {"adc", DD_DS}, {"eor1", C_MBIT}, {"dec", D}, {"dec", ABS}, {"mov", Y_IMM}, {"pop", PSW}, {"mov", D_IMM},
    {"bcc", BR}, {"tcall", TCALL}, {"clr1", DBIT}, {"bbc", DBIT_BR}, {"adc", A_DX}, {"adc", A_ABSX}, {"adc", A_ABSY}, {"adc", A_IDY}, {"adc", D_IMM}, {"adc", IX_IY}, {"subw", YA_D}, {"dec", DX}, {"dec", RA}, {"mov", X_SP}, {"div", YAX}, {"xcn", RA},
    {"ei", NONE}, {"tcall", TCALL}, {"set1", DBIT}, {"bbs", DBIT_BR}, {"sbc", A_D}, {"sbc", A_ABS}, {"sbc", A_IX}, {"sbc", A_IDX}, {"sbc", A_IMM}, {"sbc", DD_DS}, {"mov1", C_MBIT}, {"inc", D}, {"inc", ABS}, {"cmp", Y_IMM}, {"pop", RA}, {"mov", IXINC_A},
    {"bcs", BR}, {"tcall", TCALL}, {"clr1", DBIT}, {"bbc", DBIT_BR}, {"sbc", A_DX}, {"sbc", A_ABSX}, {"sbc", A_ABSY}, {"sbc", A_IDY}, {"sbc", D_IMM}, {"sbc", IX_IY}, {"movw", YA_D}, {"inc", DX}, {"inc", RA}, {"mov", SP_X}, {"das", DECIMAL}, {"mov", A_IXINC},
    {"di", NONE}, {"tcall", TCALL}, {"set1", DBIT}, {"bbs", DBIT_BR}, {"mov", D_A}, {"mov", ABS_A}, {"mov", IX_A}, {"mov", IDX_A}, {"cmp", X_IMM}, {"mov", ABS_X}, {"mov1", MBIT_C}, {"mov", D_Y}, {"mov", ABS_Y}, {"mov", X_IMM}, {"pop", RX}, {"mul", YA},
    {"bne", BR}, {"tcall", TCALL}, {"clr1", DBIT}, {"bbc", DBIT_BR}, {"mov", DX_A}, {"mov", ABSX_A}, {"mov", ABSY_A}, {"mov", IDY_A}, {"mov", D_X}, {"mov", DY_X}, {"movw", D_YA}, {"mov", DX_Y}, {"dec", RY}, {"mov", A_Y}, {"cbne", DX_BR}, {"daa", DECIMAL},
    {"clrv", NONE}, {"tcall", TCALL}, {"set1", DBIT}, {"bbs", DBIT_BR}, {"mov", A_D}, {"mov", A_ABS}, {"mov", A_IX}, {"mov", A_IDX}, {"mov", A_IMM}, {"mov", X_ABS}, {"not1", MBIT}, {"mov", Y_D}, {"mov", Y_ABS}, {"notc", NONE}, {"pop", RY}, {"sleep", NONE},
    {"beq", BR}, {"tcall", TCALL}, {"clr1", DBIT}, {"bbc", DBIT_BR}, {"mov", A_DX}, {"mov", A_ABSX}, {"mov", A_ABSY}, {"mov", A_IDY}, {"mov", X_D}, {"mov", X_DY}, {"mov", DD_DS}, {"mov", Y_DX}, {"inc", RY}, {"mov", Y_A}, {"dbnz", Y_BR}, {"stop", NONE},
};

// Reads at PC, then increments it.
uint8_t Fetch() {
  const uint8_t b = DisasmSPC700_Read(DisasmSPC700_Regs.PC);
  DisasmSPC700_Regs.PC++;
  return b;
}

void Add(TShortStr& out, const char* text) { Common_PStrAppend(out, text); }
// "$zz" of the next byte, with text around it.
void Direct(TShortStr& out, const char* before = "", const char* after = "") {
  Add(out, before);
  Disasm_Dollar(out, Fetch(), 2);
  Add(out, after);
}
// Little-endian: the low byte is fetched in its own statement so that it comes before the high
// byte; the two Fetch calls inside one expression would be unsequenced. Bytes 0x34 0x12 print
// $1234.
void Absolute(TShortStr& out, const char* before = "", const char* after = "") {
  const uint8_t lo = Fetch();
  Add(out, before);
  Disasm_Dollar(out, static_cast<uint32_t>(lo | (Fetch() << 8)), 4);
  Add(out, after);
}
void Immediate(TShortStr& out, const char* before = "") {
  Add(out, before);
  Add(out, "#");
  Disasm_Dollar(out, Fetch(), 2);
}
// The displacement counts from PC after its own byte, which is always the last operand byte: bne
// at $0200 with $FE targets $0200.
void Branch(TShortStr& out) {
  const int8_t d = static_cast<int8_t>(Fetch());
  Disasm_Dollar(out, static_cast<uint16_t>(DisasmSPC700_Regs.PC + d), 4);
}
// $zzzz.b: a 13-bit address and the bit number above it.
void MemoryBit(TShortStr& out) {
  const uint8_t lo = Fetch();
  const uint16_t word = static_cast<uint16_t>(lo | (Fetch() << 8));
  Disasm_Dollar(out, word & 0x1FFF, 4);
  Common_PStrAppendChar(out, '.');
  Common_PStrAppendChar(out, static_cast<char>('0' + (word >> 13)));
}
// The bit number is the opcode's top three bits: 0xE2 gives .7 and 0x12 gives .0.
void DirectBit(TShortStr& out, uint8_t op) {
  Direct(out);
  Common_PStrAppendChar(out, '.');
  Common_PStrAppendChar(out, static_cast<char>('0' + (op >> 5)));
}
// Two bytes shown destination (the second) first.
void TwoBytes(TShortStr& out, bool immediate) {
  const uint8_t first = Fetch();
  const uint8_t second = Fetch();
  Disasm_Dollar(out, second, 2);
  Add(out, immediate ? ", #" : ", ");
  Disasm_Dollar(out, first, 2);
}

}  // namespace

// Returns the start address, with PC left at the next instruction. The line is padded to length 13
// even when no operand follows.
uint32_t DisasmSPC700(TShortStr& out) {
  const uint32_t start = DisasmSPC700_Regs.PC;
  out = TShortStr();
  Common_PStrHexWordL(start, out);
  const uint8_t op = Fetch();
  const TEntry& e = kTable[op];
  Common_PStrAppendChar(out, ' ');
  Add(out, e.Name);
  Common_PStrSetLength(out, 13);
  switch (e.Form) {
    case NONE: break;
    case DECIMAL:
      if (DisasmSPC700_DecimalAdjustA) Add(out, "a");
      break;
    case PSW: Add(out, "psw"); break;
    case RA: Add(out, "a"); break;
    case RX: Add(out, "x"); break;
    case RY: Add(out, "y"); break;
    case YA: Add(out, "ya"); break;
    case YAX: Add(out, "ya, x"); break;
    // The vector number is the opcode's high nibble: 0x51 prints 5.
    case TCALL: Common_PStrAppendDecimal(out, op >> 4); break;
    // pcall's operand byte is printed the same way as a direct address.
    case D: case PCALL: Direct(out); break;
    case DX: Direct(out, "", "+x"); break;
    case DBIT: DirectBit(out, op); break;
    case ABS: Absolute(out); break;
    case IAXJ: Absolute(out, "(", "+x)"); break;
    case BR: Branch(out); break;
    // The direct byte comes before the displacement, and the calls follow that order.
    case D_BR: Direct(out, "", ", "); Branch(out); break;
    case DX_BR: Direct(out, "", "+x, "); Branch(out); break;
    case DBIT_BR: DirectBit(out, op); Add(out, ", "); Branch(out); break;
    case Y_BR: Add(out, "y, "); Branch(out); break;
    case MBIT: MemoryBit(out); break;
    case C_MBIT: Add(out, "c, "); MemoryBit(out); break;
    case C_NMBIT: Add(out, "c, !"); MemoryBit(out); break;
    case MBIT_C: MemoryBit(out); Add(out, ", c"); break;
    case YA_D: Direct(out, "ya, "); break;
    case D_YA: Direct(out, "", ", ya"); break;
    case A_D: Direct(out, "a, "); break;
    case A_DX: Direct(out, "a, ", "+x"); break;
    case A_ABS: Absolute(out, "a, "); break;
    case A_ABSX: Absolute(out, "a, ", "+x"); break;
    case A_ABSY: Absolute(out, "a, ", "+y"); break;
    case A_IX: Add(out, "a, (x)"); break;
    case A_IDX: Direct(out, "a, (", "+x)"); break;
    case A_IDY: Direct(out, "a, (", ")+y"); break;
    case A_IMM: Immediate(out, "a, "); break;
    case DD_DS: TwoBytes(out, false); break;
    case D_IMM: TwoBytes(out, true); break;
    case IX_IY: Add(out, "(x), (y)"); break;
    case D_A: Direct(out, "", ", a"); break;
    case ABS_A: Absolute(out, "", ", a"); break;
    case ABSX_A: Absolute(out, "", "+x, a"); break;
    case ABSY_A: Absolute(out, "", "+y, a"); break;
    case DX_A: Direct(out, "", "+x, a"); break;
    case IDX_A: Direct(out, "(", "+x), a"); break;
    case IDY_A: Direct(out, "(", ")+y, a"); break;
    case IX_A: Add(out, "(x), a"); break;
    case A_IXINC: Add(out, "a, (x)+"); break;
    case IXINC_A: Add(out, "(x)+, a"); break;
    case X_A: Add(out, "x, a"); break;
    case A_X: Add(out, "a, x"); break;
    case X_SP: Add(out, "x, sp"); break;
    case SP_X: Add(out, "sp, x"); break;
    case A_Y: Add(out, "a, y"); break;
    case Y_A: Add(out, "y, a"); break;
    case X_ABS: Absolute(out, "x, "); break;
    case X_D: Direct(out, "x, "); break;
    case X_DY: Direct(out, "x, ", "+y"); break;
    case X_IMM: Immediate(out, "x, "); break;
    case ABS_X: Absolute(out, "", ", x"); break;
    case D_X: Direct(out, "", ", x"); break;
    case DY_X: Direct(out, "", "+y, x"); break;
    case Y_ABS: Absolute(out, "y, "); break;
    case Y_D: Direct(out, "y, "); break;
    case Y_DX: Direct(out, "y, ", "+x"); break;
    case Y_IMM: Immediate(out, "y, "); break;
    case ABS_Y: Absolute(out, "", ", y"); break;
    case D_Y: Direct(out, "", ", y"); break;
    case DX_Y: Direct(out, "", "+x, y"); break;
  }
  return start;
}
