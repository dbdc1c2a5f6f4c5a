#include "debugger/disasm/disasm_arm.h"

// Filled by the caller before each call; only R[15] and the CPSR Thumb bit are read, and R[15] is
// advanced.
TDisasmARMRegisters DisasmARM_Regs{};
TDisasmRead DisasmARM_Read = Disasm_DebugReadFull;

namespace {

TDisasmARMRegisters& R = DisasmARM_Regs;

// Entries 13 to 15 print as sp, lr and pc; Reg masks with 15, so callers pass Word shifted to a
// field without masking it.
const char* const kRegisters[16] = {"r0", "r1", "r2", "r3", "r4",  "r5", "r6", "r7",
                                    "r8", "r9", "r10", "r11", "r12", "sp", "lr", "pc"};
// Conditions 14 and 15 add no suffix, so an unconditional instruction prints its bare mnemonic.
const char* const kConditions[16] = {"eq", "ne", "cs", "cc", "mi", "pl", "vs", "vc",
                                     "hi", "ls", "ge", "lt", "gt", "le", "",   ""};
const char* const kOperations[16] = {"and", "eor", "sub", "rsb", "add", "adc", "sbc", "rsc",
                                     "tst", "teq", "cmp", "cmn", "orr", "mov", "bic", "mvn"};
const char* const kShifts[4] = {"lsl", "lsr", "asr", "ror"};

// The instruction being decoded: a full ARM word, or a Thumb halfword in the low 16 bits.
uint32_t Word;
TShortStr Mnemonic;
TShortStr Operand;

// Builds the value little-endian from bytes at r15, r15+1 and so on; for example, bytes 0x78 0x56
// 0x34 0x12 give 0x12345678. r15 moves past them, which the branch-target arithmetic counts on.
uint32_t Fetch(int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; i++) v |= static_cast<uint32_t>(DisasmARM_Read(R.R[15] + i)) << (8 * i);
  R.R[15] += bytes;
  return v;
}

void M(const char* text) { Common_PStrAppend(Mnemonic, text); }
void Add(const char* text) { Common_PStrAppend(Operand, text); }
void Reg(uint32_t n) { Add(kRegisters[n & 15]); }
void Comma() { Add(","); }
void HexImmediate(uint32_t v) {
  Add("#0x");
  Disasm_HexShort(Operand, v);
}
void Decimal(uint32_t v) { Common_PStrAppendDecimal(Operand, v); }
void Target(uint32_t v) {
  Add("0x");
  Disasm_Hex(Operand, v, 8);
}
void Condition() { M(kConditions[Word >> 28]); }
bool Bit(int n) { return (Word >> n) & 1; }

void Undefined(int digits) {
  Mnemonic = TShortStr("???");
  Operand = TShortStr("0x");
  Disasm_Hex(Operand, Word, digits);
}

// Rotates an 8-bit value right by twice the 4-bit field. For low bits 0x4FF, the value is 0xFF,
// the rotate is 8, and the result is 0xFF000000. A zero rotate is handled on its own, because a
// shift by 32 in C++ is undefined.
void RotatedImmediate() {
  const uint32_t value = Word & 0xFF;
  const uint32_t rotate = ((Word >> 8) & 15) * 2;
  HexImmediate(rotate ? (value >> rotate) | (value << (32 - rotate)) : value);
}

// Rm comes from bits 3-0. The mask 0xF90 covers bit 4 and bits 11-7: bit 4 selects a register
// shift (Rs in bits 11-8), otherwise the amount is the 5-bit field in bits 11-7. When all of those
// bits are zero, the plain register is printed.
void ShiftedRegister() {
  Reg(Word);
  if ((Word & 0xF90) != 0) {  // any of bits 4 and 11-7
    Comma();
    Add(kShifts[(Word >> 5) & 3]);
    Add(" ");
    if (Bit(4)) {
      Reg(Word >> 8);
    } else {
      Add("#");
      Decimal((Word >> 7) & 31);
    }
  }
}

// Ops 8-11 (tst, teq, cmp, cmn) print only Rn and never an "s". Ops 13 and 15 (mov, mvn) print
// only Rd. The rest print Rd,Rn. Example: 0xE0812003 gives op 4, condition 14, bit 20 clear, Rd 2,
// Rn 1, bit 25 clear and Rm 3, so the line reads "add r2,r1,r3".
void DataProcessing() {
  const uint32_t op = (Word >> 21) & 15;
  M(kOperations[op]);
  Condition();
  const bool test = op >= 8 && op <= 11;
  if (!test && Bit(20)) M("s");
  if (test) {
    Reg(Word >> 16);
  } else if (op == 13 || op == 15) {
    Reg(Word >> 12);
  } else {
    Reg(Word >> 12);
    Comma();
    Reg(Word >> 16);
  }
  Comma();
  if (Bit(25))
    RotatedImmediate();
  else
    ShiftedRegister();
}

// Rd is in bits 19-16 here rather than 15-12; bits 15-12 are printed only for mla (bit 21).
void Multiply() {
  M(Bit(21) ? "mla" : "mul");
  Condition();
  if (Bit(20)) M("s");
  Reg(Word >> 16);
  Comma();
  Reg(Word);
  Comma();
  Reg(Word >> 8);
  if (Bit(21)) {
    Comma();
    Reg(Word >> 12);
  }
}

// Bit 22 picks the signed or unsigned prefix and bit 21 picks accumulate. The suffixes come in the
// order prefix, operation, condition, s, as in "umullnes".
void LongMultiply() {
  M(Bit(22) ? "s" : "u");
  M(Bit(21) ? "mlal" : "mull");
  Condition();
  if (Bit(20)) M("s");
  Reg(Word >> 16);
  Comma();
  Reg(Word >> 12);
  Comma();
  Reg(Word);
  Comma();
  Reg(Word >> 8);
}

void Swap() {
  M("swp");
  Condition();
  if (Bit(22)) M("b");
  Reg(Word >> 12);
  Comma();
  Reg(Word);
  Add(",[");
  Reg(Word >> 16);
  Add("]");
}

// U (bit 23) clear means the offset is subtracted, so a "-" goes before it.
void Minus() {
  if (!Bit(23)) Add("-");
}

// Only loads with bit 6 set have signed forms, picked by bit 5; all others print "h". The 8-bit
// immediate is split across bits 11-8 and 3-0: low bits 0x1B4 give offset 0x14. Post-indexed forms
// always print the offset, while pre-indexed forms drop a zero immediate and add "!" when bit 21
// is set.
void HalfwordTransfer(bool pre, bool immediate) {
  M(Bit(20) ? "ldr" : "str");
  Condition();
  if (Bit(20) && Bit(6))
    M(Bit(5) ? "sh" : "sb");
  else
    M("h");
  Reg(Word >> 12);
  Add(",[");
  Reg(Word >> 16);
  const uint32_t offset = ((Word >> 4) & 0xF0) | (Word & 15);
  if (!pre) {
    Add("]");
    if (immediate) {
      Add(",#");
      Minus();
      Add("0x");
      Disasm_HexShort(Operand, offset);
    } else {
      Comma();
      Minus();
      Reg(Word);
    }
    return;
  }
  if (immediate) {
    if (offset) {
      Add(",#");
      Minus();
      Add("0x");
      Disasm_HexShort(Operand, offset);
    }
  } else {
    Comma();
    Minus();
    Reg(Word);
  }
  Add("]");
  if (Bit(21)) Add("!");
}

// "pre" is P (bit 24) and "registerOffset" is bit 25, both taken from the group number. A register
// offset reuses ShiftedRegister after any "-". A zero immediate is dropped only when pre-indexed,
// giving "[rn]".
void WordTransfer(bool pre, bool registerOffset) {
  M(Bit(20) ? "ldr" : "str");
  Condition();
  if (Bit(22)) M("b");
  Reg(Word >> 12);
  Add(",[");
  Reg(Word >> 16);
  const uint32_t offset = Word & 0xFFF;
  if (!pre) Add("]");
  if (registerOffset) {
    Comma();
    Minus();
    ShiftedRegister();
  } else if (!pre || offset) {
    Add(",#");
    Minus();
    Add("0x");
    Disasm_HexShort(Operand, offset);
  }
  if (pre) {
    Add("]");
    if (Bit(21)) Add("!");
  }
}

// Collapses runs of set bits into ranges: mask 0x400F gives "{r0-r3,lr}", and an empty mask gives
// "{}".
void RegisterList(uint32_t mask) {
  Add("{");
  bool first = true;
  for (int i = 0; i < 16;) {
    if (!((mask >> i) & 1)) {
      i++;
      continue;
    }
    int j = i;
    while (j + 1 < 16 && ((mask >> (j + 1)) & 1)) j++;
    if (!first) Comma();
    first = false;
    Reg(i);
    if (j > i) {
      Add("-");
      Reg(j);
    }
    i = j + 1;
  }
  Add("}");
}

// P (bit 24) and U (bit 23) index stack-style suffixes, with the store table reversed. For
// example, ldm with P=0,U=1 and stm with P=1,U=0 both give "fd". Bit 21 adds "!" and bit 22 adds
// "^".
void BlockTransfer() {
  const bool load = Bit(20);
  M(load ? "ldm" : "stm");
  Condition();
  const int pu = (Bit(24) ? 2 : 0) | (Bit(23) ? 1 : 0);
  static const char* const kLoad[4] = {"fa", "fd", "ea", "ed"};   // by P,U
  static const char* const kStore[4] = {"ed", "ea", "fd", "fa"};
  M(load ? kLoad[pu] : kStore[pu]);
  Reg(Word >> 16);
  if (Bit(21)) Add("!");
  Comma();
  RegisterList(Word & 0xFFFF);
  if (Bit(22)) Add("^");
}

// The 24-bit word offset is sign-extended by the shift pair. r15 already points 4 past the
// instruction, so adding 4*(offset+1) gives start+8+4*offset. An offset field of 0xFFFFFE (-2)
// therefore targets the branch itself.
void Branch() {
  M("b");
  if (Bit(24)) M("l");
  Condition();
  const int32_t offset = static_cast<int32_t>(Word << 8) >> 8;
  Target(R.R[15] + 4u * static_cast<uint32_t>(offset + 1));
}

void DecodeARM() {
  Undefined(8);
  const uint32_t group = (Word >> 24) & 15;
  auto clear = [] {
    Mnemonic = TShortStr();
    Operand = TShortStr();
  };
  switch (group) {
    case 0:
      clear();
      // With bits 27-25 zero and bits 7 and 4 set, this is a multiply when bits 7-4 are 1001, and
      // a post-indexed halfword transfer otherwise, where bit 22 selects an immediate offset.
      if ((Word & 0x0E000090) == 0x90) {
        if ((Word & 0xF0) == 0x90)
          Bit(23) ? LongMultiply() : Multiply();
        else
          HalfwordTransfer(false, Bit(22));
      } else {
        DataProcessing();
      }
      return;
    case 1:
      clear();
      // With P set, the same bit 7/4 pattern gives swp for 1001 and a pre-indexed halfword
      // transfer otherwise.
      if ((Word & 0x90) == 0x90) {
        if ((Word & 0xF0) == 0x90)
          Swap();
        else
          HalfwordTransfer(true, Bit(22));
        return;
      }
      // The msr and mrs masks leave bit 22 out, so one test covers both the cpsr and spsr forms
      // that bit 22 then selects.
      if ((Word & 0xFFFFF0) == 0x2FFF10) {
        M("bx");
        Condition();
        Reg(Word);
      } else if ((Word & 0xBFF000) == 0x28F000) {
        M("msr");
        Condition();
        Add(Bit(22) ? "spsr_flg" : "cpsr_flg");
        Comma();
        Reg(Word);
      } else if ((Word & 0xBFFFF0) == 0x29F000) {
        M("msr");
        Condition();
        Add(Bit(22) ? "spsr" : "cpsr");
        Comma();
        Reg(Word);
      } else if ((Word & 0xBF0FFF) == 0xF0000) {
        M("mrs");
        Condition();
        Reg(Word >> 12);
        Comma();
        Add(Bit(22) ? "spsr" : "cpsr");
      } else {
        DataProcessing();
      }
      return;
    case 2:
    case 3:
      clear();
      // Only group 3 has the immediate msr form; every other encoding here is data processing with
      // an immediate operand.
      if (group == 3 && (Word & 0xBFF000) == 0x28F000) {
        M("msr");
        Condition();
        Add(Bit(22) ? "spsr_flg" : "cpsr_flg");
        Comma();
        RotatedImmediate();
      } else {
        DataProcessing();
      }
      return;
    case 4: case 5: case 6: case 7:
      clear();
      WordTransfer(group & 1, group >= 6);
      return;
    case 8: case 9:
      clear();
      BlockTransfer();
      return;
    case 10: case 11:
      clear();
      Branch();
      return;
    // The comment field is not printed, so swi has no operand.
    case 15:
      clear();
      M("swi");
      return;
  }
}

// A zero offset is left out, giving "[rn]"; the bracket is always closed.
void ThumbOffset(uint32_t offset) {
  if (offset) {
    Add(",#0x");
    Disasm_HexShort(Operand, offset);
  }
  Add("]");
}

void DecodeThumb() {
  Undefined(4);
  const uint32_t h = Word & 0xFFFF;
  auto clear = [] {
    Mnemonic = TShortStr();
    Operand = TShortStr();
  };
  const uint32_t rd = h & 7, rs = (h >> 3) & 7;
  switch (h >> 13) {
    case 0:
      clear();
      // Op field 3 is add or sub with a register or a 3-bit immediate (bit 10); the other values
      // shift by the 5-bit amount in bits 10-6.
      if (((h >> 11) & 3) != 3) {
        static const char* const kNames[3] = {"lsl", "lsr", "asr"};
        M(kNames[(h >> 11) & 3]);
        Reg(rd); Comma(); Reg(rs); Add(",#"); Decimal((h >> 6) & 31);
      } else {
        M((h & 0x200) ? "sub" : "add");
        Reg(rd); Comma(); Reg(rs); Comma();
        if (h & 0x400) {
          Add("#");
          Decimal((h >> 6) & 7);
        } else {
          Reg((h >> 6) & 7);
        }
      }
      return;
    case 1: {
      clear();
      static const char* const kNames[4] = {"mov", "cmp", "add", "sub"};
      M(kNames[(h >> 11) & 3]);
      Reg((h >> 8) & 7);
      Comma();
      HexImmediate(h & 0xFF);
      return;
    }
    case 2:
      if ((h & 0xFC00) == 0x4000) {
        clear();
        static const char* const kNames[16] = {"and", "eor", "lsl", "lsr", "asr", "adc", "sbc", "ror",
                                               "tst", "neg", "cmp", "cmn", "orr", "mul", "bic", "mvn"};
        M(kNames[(h >> 6) & 15]);
        Reg(rd); Comma(); Reg(rs);
      } else if ((h & 0xFC00) == 0x4400) {
        clear();
        static const char* const kNames[4] = {"add", "cmp", "mov", "bx"};
        const uint32_t op = (h >> 8) & 3;
        M(kNames[op]);
        // Bits 7 and 6 add 8 to rd and rs, reaching r8-r15; bx prints only the source.
        const uint32_t d = rd + ((h & 0x80) ? 8 : 0), s = rs + ((h & 0x40) ? 8 : 0);
        if (op == 3) {
          Reg(s);
        } else {
          Reg(d); Comma(); Reg(s);
        }
      } else if ((h & 0xF800) == 0x4800) {
        clear();
        M("ldr");
        Reg((h >> 8) & 7);
        Add(",[pc");
        ThumbOffset((h & 0xFF) * 4);
      } else if ((h & 0xF200) == 0x5000) {
        clear();
        M((h & 0x800) ? "ldr" : "str");
        if (h & 0x400) M("b");
        Reg(rd); Add(",["); Reg(rs); Comma(); Reg((h >> 6) & 7); Add("]");
      } else if ((h & 0xF200) == 0x5200) {
        clear();
        static const char* const kNames[4] = {"strh", "ldsb", "ldrh", "ldsh"};
        M(kNames[(h >> 10) & 3]);
        Reg(rd); Add(",["); Reg(rs); Comma(); Reg((h >> 6) & 7); Add("]");
      }
      return;
    case 3:
      clear();
      M((h & 0x800) ? "ldr" : "str");
      if (h & 0x1000) M("b");
      Reg(rd); Add(",["); Reg(rs);
      // Byte forms (bit 12) use the 5-bit offset as is, while word forms scale it by 4.
      ThumbOffset(((h >> 6) & 31) * ((h & 0x1000) ? 1 : 4));
      return;
    case 4:
      clear();
      if ((h & 0xF000) == 0x8000) {
        M((h & 0x800) ? "ldrh" : "strh");
        Reg(rd); Add(",["); Reg(rs);
        ThumbOffset(((h >> 6) & 31) * 2);
      } else {
        M((h & 0x800) ? "ldr" : "str");
        Reg((h >> 8) & 7);
        Add(",[sp");
        ThumbOffset((h & 0xFF) * 4);
      }
      return;
    case 5:
      if ((h & 0xF000) == 0xA000) {
        clear();
        M("add");
        Reg((h >> 8) & 7);
        Add((h & 0x800) ? ",sp" : ",pc");
        Add(",#0x");
        Disasm_HexShort(Operand, (h & 0xFF) * 4);
      } else if ((h & 0xF400) == 0xB000) {
        clear();
        M("add");
        Add("sp,#");
        if (h & 0x80) Add("-");
        Add("0x");
        // The 7-bit field counts words, and bit 7 makes the adjustment negative.
        Disasm_HexShort(Operand, (h & 0x7F) * 4);
      } else if ((h & 0xF600) == 0xB400) {
        clear();
        const bool pop = (h & 0x800) != 0;
        M(pop ? "pop" : "push");
        uint32_t mask = h & 0xFF;
        // Bit 8 adds lr to push or pc to pop: pop with bits 0x103 prints "{r0-r1,pc}".
        if (h & 0x100) mask |= pop ? 0x8000 : 0x4000;
        RegisterList(mask);
      }
      return;
    case 6:
      if ((h & 0xF000) == 0xC000) {
        clear();
        M((h & 0x800) ? "ldm" : "stm");
        M("ia");
        Reg((h >> 8) & 7);
        Add("!, ");
        RegisterList(h & 0xFF);
      } else {
        clear();
        // Condition 15 (0xDF) is swi; every other value is a conditional branch.
        if ((h & 0xFF00) == 0xDF00) {
          M("swi");
          Decimal(h & 0xFF);
        } else {
          M("b");
          M(kConditions[(h >> 8) & 15]);
          const int32_t d = static_cast<int8_t>(h & 0xFF);
          // r15 is start+2 here, so 2*(d+1) targets start+4+2*d; d = -2 branches to itself.
          Target(R.R[15] + 2u * static_cast<uint32_t>(d + 1));
        }
      }
      return;
    case 7:
      clear();
      if ((h & 0xF000) == 0xE000) {
        M("b");
        const int32_t d = static_cast<int32_t>((h & 0x7FF) << 21) >> 21;
        Target(R.R[15] + 2u * static_cast<uint32_t>(d + 1));
      } else {
        // Fetches the second halfword, leaving r15 at start+4. The target is start+4 + (high<<12)
        // + (low<<1), so high 0 and low 0x10 give start+0x24.
        M("bl");
        const uint32_t second = Fetch(2);
        const int32_t high = static_cast<int32_t>((h & 0x7FF) << 21) >> 21;
        Target(R.R[15] + (static_cast<uint32_t>(high) << 12) + ((second & 0x7FF) << 1));
      }
      return;
  }
}

}  // namespace

// Returns the start address, with r15 advanced past the instruction. Padding to column 17 happens
// only when there is an operand.
uint32_t DisasmARM(TShortStr& out) {
  const uint32_t start = R.R[15];
  out = TShortStr();
  Common_PStrHex32L(start, out);
  Common_PStrAppendChar(out, ' ');
  Mnemonic = TShortStr();
  Operand = TShortStr();
  if (R.CPSR & 0x20) {
    Word = Fetch(2);
    DecodeThumb();
  } else {
    Word = Fetch(4);
    DecodeARM();
  }
  Common_PStrAppend(out, Mnemonic);
  if (Operand.Len) {
    Common_PStrSetLength(out, 17);
    Common_PStrAppend(out, Operand);
  }
  return start;
}
