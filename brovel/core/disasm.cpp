/*
 * Turns the instruction at DisasmRegs.PB:PC into one line of text, reading every byte through
 * DisasmRead. W65SC816_DisassembleLine picks the opcode's mnemonic and operand format from the two
 * 256-entry tables and switches on the format to print the operand. For memory operands it works
 * out the effective address through SetEA or SetEACarry into the DisasmEA globals, fetching
 * pointers from bank 0. It then optionally follows flag changes in DisasmRegs.P and E, and last
 * advances PC by the instruction length.
 */
#include "brovel/core/disasm.h"

namespace brovel {

TCPURegs DisasmRegs{};
uint8_t DisasmTrackFlags = 0;
uint16_t DisasmEA = 0;
uint8_t DisasmEABank = 0;
uint8_t DisasmEAValid = 0;
TBusReadHandler DisasmRead = BUS_PeekByte;

// clang-format off
const char W65SC816Mnemonics[256][4] = {
  "brk", "ora", "cop", "ora", "tsb", "ora", "asl", "ora", "php", "ora", "asl", "phd", "tsb", "ora", "asl", "ora",
  "bpl", "ora", "ora", "ora", "trb", "ora", "asl", "ora", "clc", "ora", "ina", "tcs", "trb", "ora", "asl", "ora",
  "jsr", "and", "jsl", "and", "bit", "and", "rol", "and", "plp", "and", "rol", "pld", "bit", "and", "rol", "and",
  "bmi", "and", "and", "and", "bit", "and", "rol", "and", "sec", "and", "dea", "tsc", "bit", "and", "rol", "and",
  "rti", "eor", "wdm", "eor", "mvp", "eor", "lsr", "eor", "pha", "eor", "lsr", "phk", "jmp", "eor", "lsr", "eor",
  "bvc", "eor", "eor", "eor", "mvn", "eor", "lsr", "eor", "cli", "eor", "phy", "tcd", "jmp", "eor", "lsr", "eor",
  "rts", "adc", "per", "adc", "stz", "adc", "ror", "adc", "pla", "adc", "ror", "rtl", "jmp", "adc", "ror", "adc",
  "bvs", "adc", "adc", "adc", "stz", "adc", "ror", "adc", "sei", "adc", "ply", "tdc", "jmp", "adc", "ror", "adc",
  "bra", "sta", "brl", "sta", "sty", "sta", "stx", "sta", "dey", "bit", "txa", "phb", "sty", "sta", "stx", "sta",
  "bcc", "sta", "sta", "sta", "sty", "sta", "stx", "sta", "tya", "sta", "txs", "txy", "stz", "sta", "stz", "sta",
  "ldy", "lda", "ldx", "lda", "ldy", "lda", "ldx", "lda", "tay", "lda", "tax", "plb", "ldy", "lda", "ldx", "lda",
  "bcs", "lda", "lda", "lda", "ldy", "lda", "ldx", "lda", "clv", "lda", "tsx", "tyx", "ldy", "lda", "ldx", "lda",
  "cpy", "cmp", "rep", "cmp", "cpy", "cmp", "dec", "cmp", "iny", "cmp", "dex", "wai", "cpy", "cmp", "dec", "cmp",
  "bne", "cmp", "cmp", "cmp", "pei", "cmp", "dec", "cmp", "cld", "cmp", "phx", "stp", "jml", "cmp", "dec", "cmp",
  "cpx", "sbc", "sep", "sbc", "cpx", "sbc", "inc", "sbc", "inx", "sbc", "nop", "xba", "cpx", "sbc", "inc", "sbc",
  "beq", "sbc", "sbc", "sbc", "pea", "sbc", "inc", "sbc", "sed", "sbc", "plx", "xce", "jsr", "sbc", "inc", "sbc",
};

namespace {
// Short aliases so that each row of the table below holds one line of 16 opcodes.
constexpr uint8_t I = kFmtImplied, A = kFmtAccumulator, M = kFmtImmediateM, X = kFmtImmediateX,
                  B = kFmtImmediateByte, d = kFmtDirect, dx = kFmtDirectX, dy = kFmtDirectY,
                  di = kFmtDirectInd, diy = kFmtDirectIndY, dl = kFmtDirectLong, dly = kFmtDirectLongY,
                  dxi = kFmtDirectXInd, s = kFmtStack, sy = kFmtStackIndY, a = kFmtAbsolute, ax = kFmtAbsoluteX,
                  ay = kFmtAbsoluteY, l = kFmtLong, lx = kFmtLongX, T = kFmtTarget, N = kFmtIndirect,
                  Q = kFmtIndirectX, R = kFmtRelative, L = kFmtRelativeLong, K = kFmtBlockMove;
}  // namespace

// Row k holds opcodes $k0-$kF, the same layout as W65SC816Mnemonics; for example $A9 (row A,
// column 9) is M, an immediate whose width follows the M flag.
const uint8_t W65SC816OperandFormat[256] = {
  B, dxi, B, s,  d,  d,  d,  dl,  I, M,  A, I, a, a,  a,  l,
  R, diy, di, sy, d, dx, dx, dly, I, ay, I, I, a, ax, ax, lx,
  T, dxi, l, s,  d,  d,  d,  dl,  I, M,  A, I, a, a,  a,  l,
  R, diy, di, sy, dx, dx, dx, dly, I, ay, I, I, ax, ax, ax, lx,
  I, dxi, B, s,  K,  d,  d,  dl,  I, M,  A, I, T, a,  a,  l,
  R, diy, di, sy, K, dx, dx, dly, I, ay, I, I, l, ax, ax, lx,
  I, dxi, L, s,  d,  d,  d,  dl,  I, M,  A, I, N, a,  a,  l,
  R, diy, di, sy, dx, dx, dx, dly, I, ay, I, I, Q, ax, ax, lx,
  R, dxi, L, s,  d,  d,  d,  dl,  I, M,  I, I, a, a,  a,  l,
  R, diy, di, sy, dx, dx, dy, dly, I, ay, I, I, a, ax, ax, lx,
  X, dxi, X, s,  d,  d,  d,  dl,  I, M,  I, I, a, a,  a,  l,
  R, diy, di, sy, dx, dx, dy, dly, I, ay, I, I, ax, ax, ay, lx,
  X, dxi, B, s,  d,  d,  d,  dl,  I, M,  I, I, a, a,  a,  l,
  R, diy, di, sy, di, dx, dx, dly, I, ay, I, I, N, ax, ax, lx,
  X, dxi, B, s,  d,  d,  d,  dl,  I, M,  I, I, a, a,  a,  l,
  R, diy, di, sy, T, dx, dx, dly, I, ay, I, I, Q, ax, ax, lx,
};
// clang-format on

uint8_t W65SC816_ReadOperandByte(uint16_t offset) {
  // The sum is cut to 16 bits while PB stays the same, so an operand past $FFFF comes from $0000
  // of the same bank: PC $FFFF with offset 1 reads PB:$0000.
  return DisasmRead(DisasmRegs.PB, static_cast<uint16_t>(DisasmRegs.PC + offset));
}
uint16_t W65SC816_ReadOperandWord(uint16_t offset) {
  // Low byte first (little-endian); the second offset wraps at 16 bits as well.
  const uint8_t lo = W65SC816_ReadOperandByte(offset);
  return static_cast<uint16_t>(lo | (W65SC816_ReadOperandByte(static_cast<uint16_t>(offset + 1)) << 8));
}

uint32_t W65SC816_LineAddress() { return (static_cast<uint32_t>(DisasmRegs.PB) << 16) | DisasmRegs.PC; }

namespace {

// Direct-page and stack pointers live in bank 0; the high byte at at + 1 wraps within bank 0, so a
// pointer at $FFFF takes its high byte from $0000.
uint16_t PointerWord(uint16_t at) {
  const uint8_t lo = DisasmRead(0, at);
  return static_cast<uint16_t>(lo | (DisasmRead(0, static_cast<uint16_t>(at + 1)) << 8));
}

// Only formats that call this report an address, because each line starts with DisasmEAValid
// cleared.
void SetEA(uint8_t bank, uint16_t address) {
  DisasmEABank = bank;
  DisasmEA = address;
  DisasmEAValid = 1;
}
// bank : base + index, the carry out of the 16-bit sum going into the bank.
void SetEACarry(uint8_t bank, uint16_t base, uint16_t index) {
  // Example: bank $7E, base $FFF0, index $0020 gives a sum of $10010, so the address is $7F:$0010.
  const uint32_t sum = static_cast<uint32_t>(base) + index;
  SetEA(static_cast<uint8_t>(bank + (sum >> 16)), static_cast<uint16_t>(sum));
}

// Fills the digits from the right, low nibble first, and drops any higher nibbles: $12345 with 4
// digits gives "2345". The buffer allows at most 8 digits.
void AppendHex(TShortStr& text, uint32_t value, int digits) {
  char buffer[8];
  for (int i = digits - 1; i >= 0; i--) {
    buffer[i] = "0123456789abcdef"[value & 15];
    value >>= 4;
  }
  Common_PStrAppend(text, std::string_view(buffer, digits));
}
// Example: before "(", value $12, 2 digits and after "),y" append "($12),y".
void AppendOperand(TShortStr& text, const char* before, uint32_t value, int digits, const char* after) {
  Common_PStrAppend(text, before);
  Common_PStrAppendChar(text, '$');
  AppendHex(text, value, digits);
  Common_PStrAppend(text, after);
}

}  // namespace

void W65SC816_DisassembleLine(TShortStr& text) {
  TCPURegs& r = DisasmRegs;
  const uint8_t opcode = W65SC816_ReadOperandByte(0);
  // Cleared first so that implied, immediate, jump and branch formats leave no stale address from
  // the previous line.
  DisasmEAValid = 0;
  text = TShortStr();
  // The address takes 6 characters, the space 1, the mnemonic 3 and the padding 5, so the operand
  // starts at the 16th character.
  AppendHex(text, W65SC816_LineAddress(), 6);
  Common_PStrAppendChar(text, ' ');
  Common_PStrAppend(text, W65SC816Mnemonics[opcode]);
  Common_PStrAppend(text, "     ");

  // In emulation mode (E bit 0 set), immediates are one byte whatever P says.
  const bool emulation = (r.E & 1) != 0;
  // Two bytes (opcode plus one operand byte) is the most common length; cases set 1, 3 or 4 where
  // theirs differs.
  uint16_t length = 2;
  switch (W65SC816OperandFormat[opcode]) {
    case kFmtImplied:
      length = 1;
      break;
    case kFmtAccumulator:
      Common_PStrAppend(text, "a");
      length = 1;
      break;
    case kFmtImmediateM:
    case kFmtImmediateX: {
      // P bit $20 is M (accumulator width) and bit $10 is X (index width); a set bit means an
      // 8-bit immediate.
      const uint8_t widthBit = W65SC816OperandFormat[opcode] == kFmtImmediateM ? 0x20 : 0x10;
      if (emulation || (r.P & widthBit)) {
        AppendOperand(text, "#", W65SC816_ReadOperandByte(1), 2, "");
      } else {
        AppendOperand(text, "#", W65SC816_ReadOperandWord(1), 4, "");
        length = 3;
      }
      break;
    }
    case kFmtImmediateByte:
      AppendOperand(text, "#", W65SC816_ReadOperandByte(1), 2, "");
      break;
    case kFmtDirect:
    case kFmtDirectX:
    case kFmtDirectY: {
      const uint8_t n = W65SC816_ReadOperandByte(1);
      const uint8_t format = W65SC816OperandFormat[opcode];
      AppendOperand(text, "", n, 2, format == kFmtDirect ? "" : format == kFmtDirectX ? ",x" : ",y");
      const uint16_t index = format == kFmtDirect ? 0 : format == kFmtDirectX ? r.X : r.Y;
      // Direct-page addresses stay in bank 0 and wrap at 16 bits: D $0100, n $10 and X $0005 give
      // $0:0115.
      SetEA(0, static_cast<uint16_t>(r.D + n + index));
      break;
    }
    case kFmtDirectInd: {
      const uint8_t n = W65SC816_ReadOperandByte(1);
      AppendOperand(text, "(", n, 2, ")");
      // The pointer comes from bank 0 at D + n, and DB supplies the bank of the operand.
      SetEA(r.DB, PointerWord(static_cast<uint16_t>(r.D + n)));
      break;
    }
    case kFmtDirectIndY: {
      const uint8_t n = W65SC816_ReadOperandByte(1);
      AppendOperand(text, "(", n, 2, "),y");
      // The carry of pointer + Y goes into the bank: DB $7E, pointer $FFFF and Y $0001 give
      // $7F:$0000.
      SetEACarry(r.DB, PointerWord(static_cast<uint16_t>(r.D + n)), r.Y);
      break;
    }
    case kFmtDirectLong:
    case kFmtDirectLongY: {
      const uint8_t n = W65SC816_ReadOperandByte(1);
      const bool indexed = W65SC816OperandFormat[opcode] == kFmtDirectLongY;
      AppendOperand(text, "[", n, 2, indexed ? "],y" : "]");
      const uint16_t at = static_cast<uint16_t>(r.D + n);
      const uint16_t word = PointerWord(at);
      // The third pointer byte, at D + n + 2 in bank 0, is the operand's bank; the unindexed form
      // adds 0.
      const uint8_t bank = DisasmRead(0, static_cast<uint16_t>(at + 2));
      SetEACarry(bank, word, indexed ? r.Y : 0);
      break;
    }
    case kFmtDirectXInd: {
      const uint8_t n = W65SC816_ReadOperandByte(1);
      AppendOperand(text, "(", n, 2, ",x)");
      // X is added before the pointer fetch, and no carry reaches DB.
      SetEA(r.DB, PointerWord(static_cast<uint16_t>(r.D + n + r.X)));
      break;
    }
    case kFmtStack: {
      const uint8_t n = W65SC816_ReadOperandByte(1);
      AppendOperand(text, "", n, 2, ",s");
      // Stack-relative operands are at S + n in bank 0.
      SetEA(0, static_cast<uint16_t>(r.S + n));
      break;
    }
    case kFmtStackIndY: {
      const uint8_t n = W65SC816_ReadOperandByte(1);
      AppendOperand(text, "(", n, 2, ",s),y");
      SetEACarry(r.DB, PointerWord(static_cast<uint16_t>(r.S + n)), r.Y);
      break;
    }
    case kFmtAbsolute:
    case kFmtAbsoluteX:
    case kFmtAbsoluteY: {
      const uint16_t word = W65SC816_ReadOperandWord(1);
      const uint8_t format = W65SC816OperandFormat[opcode];
      AppendOperand(text, "", word, 4, format == kFmtAbsolute ? "" : format == kFmtAbsoluteX ? ",x" : ",y");
      SetEACarry(r.DB, word, format == kFmtAbsolute ? 0 : format == kFmtAbsoluteX ? r.X : r.Y);
      length = 3;
      break;
    }
    case kFmtLong:
    case kFmtLongX: {
      const uint16_t word = W65SC816_ReadOperandWord(1);
      const uint8_t bank = W65SC816_ReadOperandByte(3);
      const bool indexed = W65SC816OperandFormat[opcode] == kFmtLongX;
      AppendOperand(text, "", (static_cast<uint32_t>(bank) << 16) | word, 6, indexed ? ",x" : "");
      // Opcode $22 ("jsl") prints a long address but sets no effective address.
      if (opcode != 0x22) SetEACarry(bank, word, indexed ? r.X : 0);
      length = 4;
      break;
    }
    // Jump and push targets set no effective address.
    case kFmtTarget:
      AppendOperand(text, "", W65SC816_ReadOperandWord(1), 4, "");
      length = 3;
      break;
    case kFmtIndirect:
      AppendOperand(text, "(", W65SC816_ReadOperandWord(1), 4, ")");
      length = 3;
      break;
    case kFmtIndirectX:
      AppendOperand(text, "(", W65SC816_ReadOperandWord(1), 4, ",x)");
      length = 3;
      break;
    case kFmtRelative: {
      const int8_t offset = static_cast<int8_t>(W65SC816_ReadOperandByte(1));
      // The signed offset counts from the byte after the 2-byte instruction: PC $8000 with offset
      // $FE (-2) gives $8000, a branch to itself.
      AppendOperand(text, "", static_cast<uint16_t>(r.PC + 2 + offset), 4, "");
      break;
    }
    case kFmtRelativeLong: {
      const uint16_t offset = W65SC816_ReadOperandWord(1);
      // The 16-bit offset wraps at 65536, so it acts as a signed value: PC $8000 with offset $FFFD
      // gives $8000.
      AppendOperand(text, "", static_cast<uint16_t>(r.PC + 3 + offset), 4, "");
      length = 3;
      break;
    }
    case kFmtBlockMove:
      // Both bytes are printed in the order they stand in the instruction, with no bank
      // arithmetic.
      AppendOperand(text, "", W65SC816_ReadOperandByte(1), 2, ",");
      AppendOperand(text, "", W65SC816_ReadOperandByte(2), 2, "");
      length = 3;
      break;
  }

  if (DisasmTrackFlags) {
    switch (opcode) {
      case 0x18: r.P &= static_cast<uint8_t>(~0x01); break;
      case 0x38: r.P |= 0x01; break;
      // XCE swaps carry and E; on entering emulation, M and X ($30) are forced set so that later
      // immediates decode as 8-bit.
      case 0xFB: {
        const uint8_t carry = r.P & 1;
        r.P = static_cast<uint8_t>((r.P & ~1) | (r.E & 1));
        r.E = carry;
        if (r.E) r.P |= 0x30;
        break;
      }
      case 0xC2:
        // REP clears the P bits named by its operand, but in emulation M and X stay set.
        r.P &= static_cast<uint8_t>(~W65SC816_ReadOperandByte(1));
        if (r.E & 1) r.P |= 0x30;
        break;
      case 0xE2: r.P |= W65SC816_ReadOperandByte(1); break;
    }
  }
  // This comes last because the flag tracking above reads REP and SEP operands relative to the old
  // PC; PB is untouched, so a listing past $FFFF continues at $0000 of the same bank.
  r.PC = static_cast<uint16_t>(r.PC + length);
}

}  // namespace brovel
