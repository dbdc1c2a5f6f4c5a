#include "debugger/disasm/disasm_68000.h"

TDisasm68000Registers Disasm68000_Regs{};
TDisasmRead Disasm68000_Read = Disasm_DebugRead;

// A7 always takes USP and SSP goes to OtherSP, whatever the supervisor bit in SR says. The PC
// comes from the caller rather than the snapshot.
TDisasm68000Registers Disasm68000_RegistersOf(const T68000Registers& r, uint32_t pc) {
  TDisasm68000Registers d{};
  for (int i = 0; i < 8; i++) d.D[i] = r.D[i];
  for (int i = 0; i < 7; i++) d.A[i] = r.A[i];
  d.A[7] = r.USP;
  d.OtherSP = r.SSP;
  d.PC = pc;
  d.SR = r.SR;
  return d;
}

namespace {

TDisasm68000Registers& R = Disasm68000_Regs;

// Index 0-7 are data registers and 8-15 address registers, with a7 shown as sp. This lets the top
// four bits of an extension word index the table directly.
const char* const kRegisterNames[16] = {"d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7",
                                        "a0", "a1", "a2", "a3", "a4", "a5", "a6", "sp"};
// Indexed by the condition field in bits 11-8 of the opcode.
const char* const kConditions[16] = {"t",  "f",  "hi", "ls", "cc", "cs", "ne", "eq",
                                     "vc", "vs", "pl", "mi", "ge", "lt", "gt", "le"};
const char* const kBranches[16] = {"bra", "bsr", "bhi", "bls", "bcc", "bcs", "bne", "beq",
                                   "bvc", "bvs", "bpl", "bmi", "bge", "blt", "bgt", "ble"};
const char* const kSizeSuffix[3] = {".b", ".w", ".l"};
// The default size index for each opmode value: 0 and 4 are byte, 1, 3 and 5 are word, and 2, 6
// and 7 are long. Handlers override Size where the opmode means something else.
constexpr uint8_t kSizeOfOpmode[8] = {0, 1, 2, 1, 0, 1, 2, 2};

// Decoder state of the line being built.
uint16_t Op;
// Every one of these is set again by Disasm68000 at the start of each line.
int Reg, Mode, Opmode, Reg2, Size;
// Set by any handler that rejects the encoding; Disasm68000 then discards whatever was built.
bool Bad;
TShortStr Mnemonic;
TShortStr Operand;

// Reads big-endian, high byte first, and advances PC by two with no wrap mask.
uint16_t FetchWord() {
  const uint8_t hi = Disasm68000_Read(R.PC++);
  const uint8_t lo = Disasm68000_Read(R.PC++);
  return static_cast<uint16_t>((hi << 8) | lo);
}
// The high word comes first, as in the instruction stream.
uint32_t FetchLong() {
  const uint32_t hi = FetchWord();
  return (hi << 16) | FetchWord();
}

void Name(const char* text, const char* suffix = "") {
  Mnemonic = TShortStr(text);
  Common_PStrAppend(Mnemonic, suffix);
}
void Add(const char* text) { Common_PStrAppend(Operand, text); }
void Data(int r) { Add(kRegisterNames[r & 7]); }
void Address(int r) { Add(kRegisterNames[8 + (r & 7)]); }
void Decimal(int64_t v) { Common_PStrAppendDecimal(Operand, v); }
void Hex(uint32_t v, int digits) { Disasm_Dollar(Operand, v, digits); }
// A byte immediate still takes a whole extension word, and only its low byte is shown.
void Immediate(int size) {
  Add("#");
  if (size == 0)
    Hex(FetchWord() & 0xFF, 2);
  else if (size == 1)
    Hex(FetchWord(), 4);
  else
    Hex(FetchLong(), 8);
}

// Bits 0-6 of set permit modes 0-6. Mode 7 needs bit 7 plus bit 8+reg, for reg 0-4 only. For
// example, 0x03FD allows every mode except An and, in mode 7, only the two absolute forms.
bool Allowed(uint16_t set, int mode, int reg) {
  if (mode < 7) return (set >> mode) & 1;
  return (set & 0x80) && reg <= 4 && ((set >> (8 + reg)) & 1);
}

// The effective-address text of mode and reg; false (and the line marked
// bad) when the set does not allow it.
bool Ea(int mode, int reg, uint16_t set, int size) {
  // A rejected mode appends nothing and fetches no extension word.
  if (!Allowed(set, mode, reg)) {
    Bad = true;
    return false;
  }
  switch (mode) {
    case 0: Data(reg); break;
    case 1: Address(reg); break;
    case 2: Add("("); Address(reg); Add(")"); break;
    case 3: Add("("); Address(reg); Add(")+"); break;
    case 4: Add("-("); Address(reg); Add(")"); break;
    // Prints the signed displacement in decimal, for example -4(a0).
    case 5: Decimal(static_cast<int16_t>(FetchWord())); Add("("); Address(reg); Add(")"); break;
    case 6:
    case 7:
      if (mode == 7 && reg == 0) {
        // An absolute word is sign-extended before printing: $8000 shows as $FFFF8000.
        Hex(static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(FetchWord()))), 8);
      } else if (mode == 7 && reg == 1) {
        Hex(FetchLong(), 8);
      } else if (mode == 7 && reg == 2) {
        // The PC-relative displacement is shown as written, not resolved to a target address.
        Decimal(static_cast<int16_t>(FetchWord()));
        Add("(pc)");
      } else if (mode == 7 && reg == 4) {
        Immediate(size);
      } else {
        // In the extension word, the low byte is a signed displacement, bits 15-12 pick the index
        // register and bit 11 picks .l over .w. For example, $A804 in mode 6 with reg 0 prints
        // 4(a0, a2.l).
        const uint16_t ext = FetchWord();
        Decimal(static_cast<int8_t>(ext & 0xFF));
        if (mode == 6) {
          Add("(");
          Address(reg);
          Add(", ");
        } else {
          Add("(pc, ");
        }
        Add(kRegisterNames[ext >> 12]);
        Add((ext & 0x800) ? ".l)" : ".w)");
      }
      break;
  }
  return true;
}

bool Single(const char* name, const char* suffix, uint16_t set) {
  Name(name, suffix);
  return Ea(Mode, Reg, set, Size);
}
// The register is appended only when Ea succeeds; otherwise the line is already Bad.
void EaToData(const char* name, uint16_t set) {
  Name(name);
  if (Ea(Mode, Reg, set, Size)) {
    Add(", ");
    Data(Reg2);
  }
}
void EaToAddress(const char* name, uint16_t set) {
  Name(name);
  if (Ea(Mode, Reg, set, Size)) {
    Add(", ");
    Address(Reg2);
  }
}
// The data register is written first, and Ea may still mark the line Bad afterwards.
void DataToEa(const char* name, uint16_t set) {
  Name(name);
  Data(Reg2);
  Add(", ");
  Ea(Mode, Reg, set, Size);
}
void Registers(const char* name) {
  Name(name);
  Data(Reg);
  Add(", ");
  Data(Reg2);
}
void Predecrement(const char* name) {
  Name(name);
  Add("-(");
  Address(Reg);
  Add("), -(");
  Address(Reg2);
  Add(")");
}

// Bit n stands for table entry n, or entry 15-n when reversed for predecrement. Runs of set bits
// collapse into ranges and may cross from d7 into a0: $03C0 gives d6-a1.
void RegisterList(uint16_t mask, bool reversed) {
  if (mask == 0) {
    Add("#0");
    return;
  }
  bool first = true;
  int i = 0;
  while (i < 16) {
    auto set = [&](int n) { return ((reversed ? mask >> (15 - n) : mask >> n) & 1) != 0; };
    if (!set(i)) {
      i++;
      continue;
    }
    int j = i;
    while (j + 1 < 16 && set(j + 1)) j++;
    if (!first) Add("/");
    first = false;
    Add(kRegisterNames[i]);
    if (j > i) {
      Add("-");
      Add(kRegisterNames[j]);
    }
    i = j + 1;
  }
}

void Movem(const char* name, bool toMemory, uint16_t set) {
  Name(name);
  // The mask word comes before any EA extension words, matching their order in the instruction
  // stream.
  const uint16_t mask = FetchWord();
  if (toMemory) {
    RegisterList(mask, Mode == 4);
    Add(", ");
    Ea(Mode, Reg, set, Size);
  } else {
    if (Ea(Mode, Reg, set, Size)) {
      Add(", ");
      RegisterList(mask, false);
    }
  }
}

// The tests run in this order: bit 8 set means a dynamic bit op, or movep when Mode is 1. Reg2 4
// is a static bit op, Opmode 3 covers cmp2, chk2, rtm and callm, and Reg2 7 is moves. Anything
// left is an immediate ALU op.
void Line0() {
  if (Opmode >= 4) {
    if (Mode == 1) {
      Name((Opmode & 1) ? "movep.l" : "movep.w");
      const uint16_t disp = FetchWord();
      auto memory = [&] {
        Hex(disp, 4);
        Add("(");
        Address(Reg);
        Add(")");
      };
      if (Opmode <= 5) {
        memory();
        Add(", ");
        Data(Reg2);
      } else {
        Data(Reg2);
        Add(", ");
        memory();
      }
      return;
    }
    static const char* const kNames[4] = {"btst", "bchg", "bclr", "bset"};
    // btst may read PC-relative and immediate operands (0x1FFD), while the bit-changing ops are
    // limited to 0x03FD.
    DataToEa(kNames[Opmode & 3], (Opmode & 3) == 0 ? 0x1FFD : 0x03FD);
    return;
  }
  if (Reg2 == 4) {
    static const char* const kNames[4] = {"btst", "bchg", "bclr", "bset"};
    Name(kNames[Opmode]);
    const uint16_t ext = FetchWord();
    Add("#");
    Decimal(ext & 0xFF);
    Add(", ");
    Ea(Mode, Reg, Opmode == 0 ? 0x0FFD : 0x03FD, 0);
    return;
  }
  if (Opmode == 3) {
    if (Reg2 <= 2) {
      const uint16_t ext = FetchWord();
      // The size comes from Reg2, bit 11 of the extension word picks chk2, and bits 15-12 pick the
      // register.
      Name((ext & 0x800) ? "chk2" : "cmp2", kSizeSuffix[Reg2]);
      if (Ea(Mode, Reg, 0x0FF4, Reg2)) {
        Add(", ");
        Add(kRegisterNames[ext >> 12]);
      }
    } else if (Reg2 == 3) {
      if (Mode <= 1) {
        Name("rtm");
        // With Mode 0 or 1, Op & 15 combines Mode's low bit with Reg, so Mode 1 selects an address
        // register.
        Add(kRegisterNames[Op & 15]);
      } else {
        Name("callm");
        Add("#");
        Hex(FetchWord() & 0xFF, 2);
        Add(", ");
        Ea(Mode, Reg, 0x0FE4, 0);
      }
    } else {
      Bad = true;
    }
    return;
  }
  if (Reg2 == 7) {
    Name("moves", kSizeSuffix[Size]);
    // The target is checked before the extension word is fetched. In that word, bit 11 set means
    // register to memory.
    if (!Allowed(0x03FC, Mode, Reg)) {
      Bad = true;
      return;
    }
    const uint16_t ext = FetchWord();
    if (ext & 0x800) {
      Add(kRegisterNames[ext >> 12]);
      Add(", ");
      Ea(Mode, Reg, 0x03FC, Size);
    } else {
      Ea(Mode, Reg, 0x03FC, Size);
      Add(", ");
      Add(kRegisterNames[ext >> 12]);
    }
    return;
  }
  // Reg2 values 4 and 7 have already returned above, so the null entries are never used.
  static const char* const kNames[8] = {"ori", "andi", "subi", "addi", nullptr, "eori", "cmpi", nullptr};
  Name(kNames[Reg2], kSizeSuffix[Size]);
  // Mode 7 with reg 4 as the target of ori, andi or eori means ccr for byte size and sr for word
  // size.
  if ((Reg2 == 0 || Reg2 == 1 || Reg2 == 5) && Mode == 7 && Reg == 4 && Size <= 1) {
    Immediate(Size);
    Add(Size == 0 ? ", ccr" : ", sr");
    return;
  }
  const uint16_t set = Reg2 == 6 ? 0x0FFD : 0x03FD;
  // Checked before Immediate so that a rejected target prints no immediate.
  if (!Allowed(set, Mode, Reg)) {
    Bad = true;
    return;
  }
  Immediate(Size);
  Add(", ");
  Ea(Mode, Reg, set, Size);
}

void LineMove(int line) {
  Size = line == 1 ? 0 : line == 3 ? 1 : 2;
  const int dstMode = Opmode, dstReg = Reg2;
  // This rejects sources beyond immediate, destinations beyond abs.l and byte movea.
  if ((Mode == 7 && Reg >= 5) || (dstMode == 7 && dstReg >= 2) || (line == 1 && dstMode == 1)) {
    Bad = true;
    return;
  }
  if (dstMode == 1)
    Name(line == 3 ? "movea.w" : "movea.l");
  else
    Name("move", kSizeSuffix[Size]);
  Ea(Mode, Reg, 0x1FFF, Size);
  Add(", ");
  Ea(dstMode, dstReg, 0x03FF, Size);
}

void Line4() {
  static const char* const kUnary[4] = {"negx", "clr", "neg", "not"};
  // For the unary group, Opmode 0-2 is the size and Reg2 selects the operation.
  switch (Opmode) {
    case 0:
    case 1:
    case 2:
      if (Reg2 <= 3) {
        Single(kUnary[Reg2], kSizeSuffix[Opmode], 0x03FD);
        return;
      }
      if (Reg2 == 5) {
        Single("tst", kSizeSuffix[Opmode], Opmode == 0 ? 0x0FFD : 0x1FFF);
        return;
      }
      if (Opmode == 0 && Reg2 == 4) {
        if (Mode == 1) {
          Name("link");
          Address(Reg);
          Add(", #");
          // This link form takes a 32-bit displacement.
          Hex(FetchLong(), 8);
        } else {
          Single("nbcd", "", 0x03FD);
        }
        return;
      }
      if (Opmode == 1 && Reg2 == 4) {
        if (Mode == 0) {
          Name("swap");
          Data(Reg);
        } else if (Mode == 1) {
          Name("bkpt");
          Decimal(Reg);
        } else {
          Single("pea", "", 0x0FE4);
        }
        return;
      }
      if (Opmode == 1 && Reg2 == 7) {
        switch (Mode) {
          case 0: Name("trap"); Decimal(Reg); return;
          // Mode's low bit extends the vector, so trap numbers run from 0 to 15.
          case 1: Name("trap"); Decimal(8 + Reg); return;
          case 2:
            Name("link");
            Address(Reg);
            Add(", #");
            Hex(static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(FetchWord()))), 8);
            return;
          case 3: Name("unlk"); Address(Reg); return;
          case 4: Name("move.l"); Address(Reg); Add(", usp"); return;
          case 5: Name("move.l"); Add("usp, "); Address(Reg); return;
          case 6: {
            static const char* const kNames[8] = {"reset", "nop", "stop", "rte", "rtd", "rts", "trapv", "rtr"};
            Name(kNames[Reg]);
            // stop and rtd carry a word immediate.
            if (Reg == 2 || Reg == 4) {
              Add("#");
              Hex(FetchWord(), 4);
            }
            return;
          }
        }
        // Mode 7 in this group has no instruction.
        Bad = true;
        return;
      }
      if (Opmode == 2 && Reg2 == 4) {
        if (Mode == 0) {
          Name("ext.w");
          Data(Reg);
        } else {
          // Mode 4 (predecrement) reverses the register list; the set excludes (An)+.
          Movem("movem.w", true, 0x03F4);
        }
        return;
      }
      if (Opmode == 2 && Reg2 == 6) {
        // The memory-to-register direction allows (An)+ and PC-relative sources, which the other
        // direction excludes.
        Movem("movem.w", false, 0x0FEC);
        return;
      }
      if (Opmode == 2 && Reg2 == 7) {
        Single("jsr", "", 0x0FE4);
        return;
      }
      Bad = true;
      return;
    case 3:
      switch (Reg2) {
        case 0: Name("move.w"); Add("sr, "); Ea(Mode, Reg, 0x03FD, 1); return;
        case 1: Name("move.w"); Add("ccr, "); Ea(Mode, Reg, 0x03FD, 1); return;
        case 2: Name("move.w"); if (Ea(Mode, Reg, 0x1FFD, 1)) Add(", ccr"); return;
        case 3: Name("move.w"); if (Ea(Mode, Reg, 0x1FFD, 1)) Add(", sr"); return;
        case 4:
          if (Mode == 0) {
            Name("ext.l");
            Data(Reg);
          } else {
            Movem("movem.l", true, 0x03F4);
          }
          return;
        case 5: Single("tas", "", 0x03FD); return;
        case 6: Movem("movem.l", false, 0x0FEC); return;
        case 7: Single("jmp", "", 0x0FE4); return;
      }
      return;
    case 4:
      // Size is set here so that an immediate bound reads the right number of bytes.
      Size = 2;
      EaToData("chk.l", 0x1FFD);
      return;
    case 6:
      Size = 1;
      EaToData("chk.w", 0x1FFD);
      return;
    case 7:
      if (Mode == 0) {
        Name("extb.l");
        Data(Reg);
      } else {
        EaToAddress("lea", 0x0FE4);
      }
      return;
  }
  Bad = true;
}

void Line5() {
  if (Opmode != 3 && Opmode != 7) {
    Name(Opmode < 4 ? "addq" : "subq", kSizeSuffix[Opmode & 3]);
    Add("#");
    // A count field of 0 means 8.
    Decimal(Reg2 == 0 ? 8 : Reg2);
    Add(", ");
    Ea(Mode, Reg, 0x03FF, Size);
    return;
  }
  const int cond = (Op >> 8) & 15;
  if (Mode == 1) {
    Name(cond == 0 ? "dbt" : cond == 1 ? "dbf" : "db", cond <= 1 ? "" : kConditions[cond]);
    Data(Reg);
    Add(", ");
    // The target is relative to the PC after the opcode, taken before the displacement word is
    // fetched: dbf at $1000 with $FFFC gives $00000FFE.
    const uint32_t at = R.PC;
    Hex(at + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(FetchWord()))), 8);
    return;
  }
  // Reg 2 and 3 carry a word or long operand, and reg 4 carries none.
  if (Mode == 7 && Reg >= 2 && Reg <= 4) {
    Name("trap", kConditions[cond]);
    if (Reg == 2) {
      Common_PStrAppend(Mnemonic, ".w");
      Add("#");
      Hex(FetchWord(), 4);
    } else if (Reg == 3) {
      Common_PStrAppend(Mnemonic, ".l");
      Add("#");
      Hex(FetchLong(), 8);
    }
    return;
  }
  // Scc always writes a byte.
  Size = 0;
  Single("s", kConditions[cond], 0x03FD);
}

void Line6() {
  Name(kBranches[(Op >> 8) & 15]);
  const uint32_t base = R.PC;
  int32_t disp = static_cast<int8_t>(Op & 0xFF);
  // A byte displacement of 0 means a 16-bit word follows, and $FF means a 32-bit long follows. bra
  // at $2000 with $10 targets $00002012.
  if ((Op & 0xFF) == 0)
    disp = static_cast<int16_t>(FetchWord());
  else if ((Op & 0xFF) == 0xFF)
    disp = static_cast<int32_t>(FetchLong());
  Hex(base + static_cast<uint32_t>(disp), 8);
}

void Line7() {
  // moveq requires bit 8 clear.
  if (Op & 0x100) {
    Bad = true;
    return;
  }
  Name("moveq");
  Add("#");
  // The immediate is printed as its raw byte, with no sign extension.
  Hex(Op & 0xFF, 2);
  Add(", ");
  Data(Reg2);
}

void Line8() {
  static const char* const kBCD[3] = {"sbcd", "pack", "unpk"};
  // Mode 1 with Opmode 4-6 is the predecrement form of sbcd, pack or unpk.
  if (Mode == 1) {
    if (Opmode >= 4 && Opmode <= 6)
      Predecrement(kBCD[Opmode - 4]);
    else
      Bad = true;
    return;
  }
  if (Opmode <= 2) {
    EaToData(Opmode == 0 ? "or.b" : Opmode == 1 ? "or.w" : "or.l", 0x1FFD);
  } else if (Opmode == 3 || Opmode == 7) {
    Size = 1;  // the divisor is a word
    EaToData(Opmode == 3 ? "divu" : "divs", 0x1FFD);
  } else if (Mode == 0) {
    Registers(kBCD[Opmode - 4]);
  } else {
    DataToEa(Opmode == 4 ? "or.b" : Opmode == 5 ? "or.w" : "or.l", 0x03FC);
  }
}

// Lines 9 (sub) and D (add).
void LineArith(const char* base) {
  char name[8];
  // The returned pointer refers to name, which outlives the call because Name copies it into
  // Mnemonic straight away. The longest result, such as "sub" plus "x.b", fits with its
  // terminator.
  auto with = [&](const char* tail) {
    int n = 0;
    for (const char* s = base; *s; s++) name[n++] = *s;
    for (const char* s = tail; *s; s++) name[n++] = *s;
    name[n] = 0;
    return static_cast<const char*>(name);
  };
  if (Opmode <= 2) {
    // Byte-sized sources exclude An, while word and long allow every mode.
    EaToData(with(kSizeSuffix[Opmode]), Opmode == 0 ? 0x1FFD : 0x1FFF);
  } else if (Opmode == 3 || Opmode == 7) {
    Size = Opmode == 3 ? 1 : 2;
    EaToAddress(with(Opmode == 3 ? "a.w" : "a.l"), 0x1FFF);
  } else if (Mode == 0) {
    // Mode 0 and 1 in the memory direction encode addx/subx, which is why the final branch's set
    // 0x03FC excludes both.
    Registers(with(Opmode == 4 ? "x.b" : Opmode == 5 ? "x.w" : "x.l"));
  } else if (Mode == 1) {
    Predecrement(with(Opmode == 4 ? "x.b" : Opmode == 5 ? "x.w" : "x.l"));
  } else {
    DataToEa(with(kSizeSuffix[Opmode & 3]), 0x03FC);
  }
}

void LineB() {
  if (Opmode <= 2) {
    EaToData(Opmode == 0 ? "cmp.b" : Opmode == 1 ? "cmp.w" : "cmp.l", Opmode == 0 ? 0x1FFD : 0x1FFF);
  } else if (Opmode == 3 || Opmode == 7) {
    Size = Opmode == 3 ? 1 : 2;
    EaToAddress(Opmode == 3 ? "cmpa.w" : "cmpa.l", 0x1FFF);
  } else if (Mode == 1) {
    Name("cmpm", kSizeSuffix[Opmode & 3]);
    Add("(");
    Address(Reg);
    Add(")+, (");
    Address(Reg2);
    Add(")+");
  } else {
    // Unlike the memory forms of add, sub, and and or, eor allows a data-register destination
    // (0x03FD).
    DataToEa(Opmode == 4 ? "eor.b" : Opmode == 5 ? "eor.w" : "eor.l", 0x03FD);
  }
}

void LineC() {
  // With Mode 1, Opmode 5 exchanges two address registers and Opmode 6 a data and an address
  // register.
  if (Mode == 1) {
    if (Opmode == 4) {
      Predecrement("abcd");
    } else if (Opmode == 5) {
      Name("exg");
      Address(Reg2);
      Add(", ");
      Address(Reg);
    } else if (Opmode == 6) {
      Name("exg");
      Data(Reg2);
      Add(", ");
      Address(Reg);
    } else {
      Bad = true;
    }
    return;
  }
  switch (Opmode) {
    case 0: EaToData("and.b", 0x1FFD); return;
    case 1: EaToData("and.w", 0x1FFD); return;
    case 2: EaToData("and.l", 0x1FFD); return;
    case 3: Size = 1; EaToData("mulu.w", 0x1FFD); return;
    case 4:
      if (Mode == 0) Registers("abcd"); else DataToEa("and.b", 0x03FC);
      return;
    case 5:
      if (Mode == 0) {
        Name("exg");
        Data(Reg2);
        Add(", ");
        Data(Reg);
      } else {
        DataToEa("and.w", 0x03FC);
      }
      return;
    case 6:
      if (Mode == 0) Bad = true; else DataToEa("and.l", 0x03FC);
      return;
    case 7: Size = 1; EaToData("muls.w", 0x1FFD); return;
  }
}

void LineE() {
  static const char* const kKinds[4] = {"as", "ls", "rox", "ro"};
  // Opmode 3 or 7 is a one-bit word shift on memory, with Reg2 selecting the kind.
  if (Opmode == 3 || Opmode == 7) {
    if (Reg2 >= 4) {
      Bad = true;
      return;
    }
    Name(kKinds[Reg2], Opmode == 3 ? "r.w" : "l.w");
    Ea(Mode, Reg, 0x03FC, 1);
    return;
  }
  // Register shifts take their kind from Mode bits 0-1. Mode 4 or above takes the count from a
  // data register; otherwise the count is an immediate from 1 to 8.
  Name(kKinds[Mode & 3], Opmode < 4 ? "r" : "l");
  Common_PStrAppend(Mnemonic, kSizeSuffix[Opmode & 3]);
  if (Mode < 4)
    Decimal(Reg2 == 0 ? 8 : Reg2);
  else
    Data(Reg2);
  Add(", ");
  Data(Reg);
}

}  // namespace

uint32_t Disasm68000(TShortStr& out) {
  const uint32_t start = R.PC;
  out = TShortStr();
  Common_PStrHex32L(start, out);
  Common_PStrAppendChar(out, ' ');
  Op = FetchWord();
  Reg = Op & 7;
  Mode = (Op >> 3) & 7;
  Opmode = (Op >> 6) & 7;
  Reg2 = (Op >> 9) & 7;
  // This is only a default, which handlers overwrite when the opmode field means something else.
  Size = kSizeOfOpmode[Opmode];
  Bad = false;
  Mnemonic = TShortStr("???");
  Operand = TShortStr();
  switch (Op >> 12) {
    case 0x0: Line0(); break;
    case 0x1: case 0x2: case 0x3: LineMove(Op >> 12); break;
    case 0x4: Line4(); break;
    case 0x5: Line5(); break;
    case 0x6: Line6(); break;
    case 0x7: Line7(); break;
    case 0x8: Line8(); break;
    case 0x9: LineArith("sub"); break;
    case 0xB: LineB(); break;
    case 0xC: LineC(); break;
    case 0xD: LineArith("add"); break;
    case 0xE: LineE(); break;
    default: Bad = true; break;  // lines A and F
  }
  // Resetting PC to start+2 consumes only the opcode word, whatever extension words were read, so
  // the next call decodes from the word after it.
  if (Bad) {
    Mnemonic = TShortStr("???");
    Operand = TShortStr();
    R.PC = start + 2;
  }
  Common_PStrAppend(out, Mnemonic);
  // The operand column is padded to only when there is an operand to show.
  if (Operand.Len) {
    Common_PStrSetLength(out, 17);
    Common_PStrAppend(out, Operand);
  }
  return start;
}
