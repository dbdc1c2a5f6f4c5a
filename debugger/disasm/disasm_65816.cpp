/*
 * Decodes one 65816 instruction per call, formats it into a short string and records its memory
 * operand's address. Disasm65816 keeps the instruction's start address and fetches the opcode
 * through the read hook at PB:PC. It looks the opcode up in kTable for a mnemonic and an
 * addressing form, and the switch prints the operand and derives Disasm65816_EA from D, S, X, Y
 * and DB. Immediate widths come from E and the M and X bits of P. Because PC, and with TrackFlags
 * also P and E, change in place, calls must follow the instruction stream in order.
 */
#include "debugger/disasm/disasm_65816.h"

TDisasm65816Registers Disasm65816_Regs{};
// Reset to -1 at the start of each call, so it stays -1 for forms that touch no data.
int32_t Disasm65816_EA = -1;
uint8_t Disasm65816_TrackFlags = 0;
TDisasmRead Disasm65816_ReadHook = Disasm_DebugRead;

namespace {

// IMMM takes its width from the M bit (0x20) and IMMX from the X bit (0x10); IMM8 is always one
// byte.
enum TForm : uint8_t {
  IMP, ACC, IMM8, IMMM, IMMX, DP, DPX, DPY, SR, IDP, IDPY, IDPX, ISRY, LDP, LDPY,
  ABS, ABX, ABY, LONG, LONGX, ABSJ, IND, IAX, REL8, REL16, BLK
};

struct TEntry {
  const char* Name;
  TForm Form;
};

// The eight accumulator groups share their form column.
constexpr TEntry kTable[256] = {
    {"brk", IMM8}, {"ora", IDPX}, {"cop", IMM8}, {"ora", SR}, {"tsb", DP}, {"ora", DP}, {"asl", DP}, {"ora", LDP},
    {"php", IMP}, {"ora", IMMM}, {"asl", ACC}, {"phd", IMP}, {"tsb", ABS}, {"ora", ABS}, {"asl", ABS}, {"ora", LONG},
    {"bpl", REL8}, {"ora", IDPY}, {"ora", IDP}, {"ora", ISRY}, {"trb", DP}, {"ora", DPX}, {"asl", DPX}, {"ora", LDPY},
    {"clc", IMP}, {"ora", ABY}, {"ina", IMP}, {"tcs", IMP}, {"trb", ABS}, {"ora", ABX}, {"asl", ABX}, {"ora", LONGX},
    {"jsr", ABSJ}, {"and", IDPX}, {"jsl", LONG}, {"and", SR}, {"bit", DP}, {"and", DP}, {"rol", DP}, {"and", LDP},
    {"plp", IMP}, {"and", IMMM}, {"rol", ACC}, {"pld", IMP}, {"bit", ABS}, {"and", ABS}, {"rol", ABS}, {"and", LONG},
    {"bmi", REL8}, {"and", IDPY}, {"and", IDP}, {"and", ISRY}, {"bit", DPX}, {"and", DPX}, {"rol", DPX}, {"and", LDPY},
    {"sec", IMP}, {"and", ABY}, {"dea", IMP}, {"tsc", IMP}, {"bit", ABX}, {"and", ABX}, {"rol", ABX}, {"and", LONGX},
    {"rti", IMP}, {"eor", IDPX}, {"wdm", IMM8}, {"eor", SR}, {"mvp", BLK}, {"eor", DP}, {"lsr", DP}, {"eor", LDP},
    {"pha", IMP}, {"eor", IMMM}, {"lsr", ACC}, {"phk", IMP}, {"jmp", ABSJ}, {"eor", ABS}, {"lsr", ABS}, {"eor", LONG},
    {"bvc", REL8}, {"eor", IDPY}, {"eor", IDP}, {"eor", ISRY}, {"mvn", BLK}, {"eor", DPX}, {"lsr", DPX}, {"eor", LDPY},
    {"cli", IMP}, {"eor", ABY}, {"phy", IMP}, {"tcd", IMP}, {"jml", LONG}, {"eor", ABX}, {"lsr", ABX}, {"eor", LONGX},
    {"rts", IMP}, {"adc", IDPX}, {"per", REL16}, {"adc", SR}, {"stz", DP}, {"adc", DP}, {"ror", DP}, {"adc", LDP},
    {"pla", IMP}, {"adc", IMMM}, {"ror", ACC}, {"rtl", IMP}, {"jmp", IND}, {"adc", ABS}, {"ror", ABS}, {"adc", LONG},
    {"bvs", REL8}, {"adc", IDPY}, {"adc", IDP}, {"adc", ISRY}, {"stz", DPX}, {"adc", DPX}, {"ror", DPX}, {"adc", LDPY},
    {"sei", IMP}, {"adc", ABY}, {"ply", IMP}, {"tdc", IMP}, {"jmp", IAX}, {"adc", ABX}, {"ror", ABX}, {"adc", LONGX},
    {"bra", REL8}, {"sta", IDPX}, {"brl", REL16}, {"sta", SR}, {"sty", DP}, {"sta", DP}, {"stx", DP}, {"sta", LDP},
    {"dey", IMP}, {"bit", IMMM}, {"txa", IMP}, {"phb", IMP}, {"sty", ABS}, {"sta", ABS}, {"stx", ABS}, {"sta", LONG},
    {"bcc", REL8}, {"sta", IDPY}, {"sta", IDP}, {"sta", ISRY}, {"sty", DPX}, {"sta", DPX}, {"stx", DPY}, {"sta", LDPY},
    {"tya", IMP}, {"sta", ABY}, {"txs", IMP}, {"txy", IMP}, {"stz", ABS}, {"sta", ABX}, {"stz", ABX}, {"sta", LONGX},
    {"ldy", IMMX}, {"lda", IDPX}, {"ldx", IMMX}, {"lda", SR}, {"ldy", DP}, {"lda", DP}, {"ldx", DP}, {"lda", LDP},
    {"tay", IMP}, {"lda", IMMM}, {"tax", IMP}, {"plb", IMP}, {"ldy", ABS}, {"lda", ABS}, {"ldx", ABS}, {"lda", LONG},
    {"bcs", REL8}, {"lda", IDPY}, {"lda", IDP}, {"lda", ISRY}, {"ldy", DPX}, {"lda", DPX}, {"ldx", DPY}, {"lda", LDPY},
    {"clv", IMP}, {"lda", ABY}, {"tsx", IMP}, {"tyx", IMP}, {"ldy", ABX}, {"lda", ABX}, {"ldx", ABY}, {"lda", LONGX},
    {"cpy", IMMX}, {"cmp", IDPX}, {"rep", IMM8}, {"cmp", SR}, {"cpy", DP}, {"cmp", DP}, {"dec", DP}, {"cmp", LDP},
    {"iny", IMP}, {"cmp", IMMM}, {"dex", IMP}, {"wai", IMP}, {"cpy", ABS}, {"cmp", ABS}, {"dec", ABS}, {"cmp", LONG},
    {"bne", REL8}, {"cmp", IDPY}, {"cmp", IDP}, {"cmp", ISRY}, {"pei", IDP}, {"cmp", DPX}, {"dec", DPX}, {"cmp", LDPY},
    {"cld", IMP}, {"cmp", ABY}, {"phx", IMP}, {"stp", IMP}, {"jml", IND}, {"cmp", ABX}, {"dec", ABX}, {"cmp", LONGX},
    {"cpx", IMMX}, {"sbc", IDPX}, {"sep", IMM8}, {"sbc", SR}, {"cpx", DP}, {"sbc", DP}, {"inc", DP}, {"sbc", LDP},
    {"inx", IMP}, {"sbc", IMMM}, {"nop", IMP}, {"xba", IMP}, {"cpx", ABS}, {"sbc", ABS}, {"inc", ABS}, {"sbc", LONG},
    {"beq", REL8}, {"sbc", IDPY}, {"sbc", IDP}, {"sbc", ISRY}, {"pea", ABSJ}, {"sbc", DPX}, {"inc", DPX}, {"sbc", LDPY},
    {"sed", IMP}, {"sbc", ABY}, {"plx", IMP}, {"xce", IMP}, {"jsr", IAX}, {"sbc", ABX}, {"inc", ABX}, {"sbc", LONGX},
};

// Every read and update below goes through this alias, so the caller sees the advanced PC and any
// tracked flag changes.
TDisasm65816Registers& R = Disasm65816_Regs;

// PB supplies bits 23-16 and never changes, while PC wraps within the bank: PB=$01 with PC=$FFFF
// reads $01FFFF and leaves PC at $0000.
uint8_t Fetch() {
  const uint8_t b = Disasm65816_ReadHook((static_cast<uint32_t>(R.PB) << 16) | R.PC);
  R.PC++;
  return b;
}
// The low byte is fetched into its own variable first, because the order of two Fetch calls inside
// one expression would be unspecified.
uint16_t FetchWord() {
  const uint8_t lo = Fetch();
  return static_cast<uint16_t>(lo | (Fetch() << 8));
}
// Pointer reads through a cursor that counts as a 24-bit value.
uint32_t PointerWord(uint32_t cursor) {
  const uint8_t lo = Disasm65816_ReadHook(cursor & 0xFFFFFF);
  return lo | (Disasm65816_ReadHook((cursor + 1) & 0xFFFFFF) << 8);
}
// The third byte becomes bits 23-16 of the result, giving a full 24-bit pointer.
uint32_t PointerLong(uint32_t cursor) {
  return PointerWord(cursor) | (Disasm65816_ReadHook((cursor + 2) & 0xFFFFFF) << 16);
}
// Places DB above a 16-bit address; any index added afterwards can carry into the next bank.
int32_t DataBank(uint32_t word) { return static_cast<int32_t>((static_cast<uint32_t>(R.DB) << 16) | word); }

// For example "(", $12 and "),y" give the direct-page text of ($12),y.
void DirectText(TShortStr& out, const char* before, uint8_t n, const char* after) {
  Common_PStrAppend(out, before);
  Disasm_Dollar(out, n, 2);
  Common_PStrAppend(out, after);
}

// PC already points past the operand, so the target is that PC plus the displacement, wrapped to
// 16 bits: PC=$8002 with -4 gives $7FFE. The bank-qualified address is used for the name lookup
// and the 16-bit offset for the printed hex.
void Relative(TShortStr& out, int32_t displacement) {
  const uint16_t offset = static_cast<uint16_t>(R.PC + displacement);
  Disasm_NameOrHex(out, (static_cast<uint32_t>(R.PB) << 16) | offset, offset, 4);
}

}  // namespace

uint32_t Disasm65816(TShortStr& out) {
  Disasm65816_EA = -1;
  int32_t& ea = Disasm65816_EA;
  // Taken before Fetch moves PC; it is printed first and returned.
  const uint32_t start = (static_cast<uint32_t>(R.PB) << 16) | R.PC;
  out = TShortStr();
  Disasm_Hex(out, start, 6);
  const uint8_t op = Fetch();
  const TEntry& e = kTable[op];
  Common_PStrAppendChar(out, ' ');
  Common_PStrAppend(out, e.Name);
  // Sets the line to 15 characters so that every operand starts in the same column.
  Common_PStrSetLength(out, 15);
  const bool emulation = (R.E & 1) != 0;
  switch (e.Form) {
    case IMP:
      // CLC ($18) clears carry and SEC ($38) sets it. XCE ($FB) swaps carry with E, and entering
      // emulation forces M and X (0x30) so that later immediates are one byte.
      if (Disasm65816_TrackFlags) {
        if (op == 0x18) R.P &= ~1;
        if (op == 0x38) R.P |= 1;
        if (op == 0xFB) {
          const uint8_t carry = R.P & 1;
          R.P = static_cast<uint8_t>((R.P & ~1) | (R.E & 1));
          R.E = carry;
          if (R.E) R.P |= 0x30;
        }
      }
      break;
    case ACC:
      Common_PStrAppend(out, "a");
      break;
    case IMM8: {
      const uint8_t n = Fetch();
      Common_PStrAppend(out, "#");
      Disasm_Dollar(out, n, 2);
      // REP ($C2) clears the bits of n in P and SEP ($E2) sets them. After REP #$30, lda # and ldx
      // # read two-byte operands. BRK, COP and WDM share this form but leave P alone.
      if (Disasm65816_TrackFlags && op == 0xC2) R.P &= static_cast<uint8_t>(~n);
      if (Disasm65816_TrackFlags && op == 0xE2) R.P |= n;
      break;
    }
    case IMMM:
    case IMMX: {
      // Example with E=0 and P=$20: lda # reads one byte, while ldx # reads two because X is
      // clear.
      const bool narrow = emulation || (R.P & (e.Form == IMMM ? 0x20 : 0x10)) != 0;
      Common_PStrAppend(out, "#");
      if (narrow)
        Disasm_Dollar(out, Fetch(), 2);
      else
        Disasm_Dollar(out, FetchWord(), 4);
      break;
    }
    case DP:
    case DPX:
    case DPY: {
      const uint8_t n = Fetch();
      DirectText(out, "", n, e.Form == DP ? "" : e.Form == DPX ? ",x" : ",y");
      // The direct page address is formed in bank 0 without DB and wrapped to 16 bits: D=$FF00,
      // n=$80, X=$0100 gives $10080, masked to $0080.
      ea = (R.D + n + (e.Form == DPX ? R.X : e.Form == DPY ? R.Y : 0)) & 0xFFFF;
      break;
    }
    case SR: {
      const uint8_t n = Fetch();
      DirectText(out, "", n, ",s");
      ea = (R.S + n) & 0xFFFF;
      break;
    }
    case IDP: {
      const uint8_t n = Fetch();
      DirectText(out, "(", n, ")");
      // The pointer is read at D+n, and its 16-bit value is placed in bank DB.
      ea = DataBank(PointerWord(R.D + n));
      break;
    }
    case IDPY: {
      const uint8_t n = Fetch();
      DirectText(out, "(", n, "),y");
      // Y is added after the bank is joined, so the sum can cross into the next bank.
      ea = DataBank(PointerWord(R.D + n)) + R.Y;
      break;
    }
    case IDPX: {
      const uint8_t n = Fetch();
      DirectText(out, "(", n, ",x)");
      // X is added before the pointer is read, unlike the (dp),y form.
      ea = DataBank(PointerWord(R.D + n + R.X));
      break;
    }
    case ISRY: {
      const uint8_t n = Fetch();
      DirectText(out, "(", n, ",s),y");
      ea = DataBank(PointerWord(R.S + n)) + R.Y;
      break;
    }
    case LDP:
    case LDPY: {
      const uint8_t n = Fetch();
      DirectText(out, "[", n, e.Form == LDP ? "]" : "],y");
      // The three-byte pointer supplies its own bank, so DB is not used.
      ea = static_cast<int32_t>(PointerLong(R.D + n)) + (e.Form == LDPY ? R.Y : 0);
      break;
    }
    case ABS:
    case ABX:
    case ABY: {
      const uint16_t a = FetchWord();
      // The DB-qualified address is used for the name lookup, while the 16-bit value is what gets
      // printed.
      Disasm_NameOrHex(out, static_cast<uint32_t>(DataBank(a)), a, 4);
      if (e.Form != ABS) Common_PStrAppend(out, e.Form == ABX ? ",x" : ",y");
      ea = DataBank(a) + (e.Form == ABX ? R.X : e.Form == ABY ? R.Y : 0);
      break;
    }
    case LONG:
    case LONGX: {
      const uint16_t a = FetchWord();
      // The third operand byte is the bank.
      const uint32_t full = a | (static_cast<uint32_t>(Fetch()) << 16);
      Disasm_NameOrHex(out, full, full, 6);
      if (e.Form == LONGX) Common_PStrAppend(out, ",x");
      ea = static_cast<int32_t>(full) + (e.Form == LONGX ? R.X : 0);
      // The targets of JSL ($22) and JML ($5C) are code, not data, so no EA is reported.
      if (op == 0x22 || op == 0x5C) ea = -1;
      break;
    }
    // jsr, jmp and pea print their word without computing an EA.
    case ABSJ:
      Disasm_Dollar(out, FetchWord(), 4);
      break;
    case IND:
    case IAX:
      Common_PStrAppend(out, "(");
      Disasm_Dollar(out, FetchWord(), 4);
      Common_PStrAppend(out, e.Form == IND ? ")" : ",x)");
      break;
    case REL8:
      // The byte is sign-extended, so $FE branches two bytes back from the PC that follows the
      // operand.
      Relative(out, static_cast<int8_t>(Fetch()));
      break;
    case REL16:
      Relative(out, static_cast<int16_t>(FetchWord()));
      break;
    case BLK: {
      // The instruction stores the destination bank first, and the operand is printed in that
      // order.
      const uint8_t dest = Fetch();
      const uint8_t source = Fetch();
      Disasm_Dollar(out, dest, 2);
      Common_PStrAppend(out, ",");
      Disasm_Dollar(out, source, 2);
      // DB takes the destination bank whatever TrackFlags holds, so later lines compute data-bank
      // addresses with it.
      R.DB = dest;
      break;
    }
  }
  return start;
}
