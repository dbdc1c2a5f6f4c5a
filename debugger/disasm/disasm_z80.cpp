/*
 * Decodes one Z80 instruction at DisasmZ80_Regs.PC into "PC mnemonic operand" text, and records
 * the memory operand's effective address in DisasmZ80_EA. DisasmZ80 resets the line state and
 * dispatches on the first byte: CB goes to DecodeCB plus Register, ED to DecodeED, DD/FD set
 * IndexMode and then take either the DD CB d op form or the main table, and anything else goes to
 * DecodeMain. The helpers append to Operand, and Register swaps in IX/IY forms according to
 * IndexMode and Substitute. Fetch advances the shared PC, so afterwards it points at the next
 * instruction.
 */
#include "debugger/disasm/disasm_z80.h"

TDisasmZ80Registers DisasmZ80_Regs{};
// -1 until an operand helper sets it; DisasmZ80 puts it back to -1 for each line.
int32_t DisasmZ80_EA = -1;
TDisasmRead DisasmZ80_Read = Disasm_DebugRead;

namespace {

TDisasmZ80Registers& R = DisasmZ80_Regs;

// Index 6 is the memory form, which Register turns into (ix+d) or (iy+d) in index mode.
const char* const kRegisters[8] = {"b", "c", "d", "e", "h", "l", "(hl)", "a"};
const char* const kConditions[8] = {"nz", "z", "nc", "c", "po", "pe", "p", "m"};
const char* const kShifts[8] = {"rlc", "rrc", "rl", "rr", "sla", "sra", "sll", "srl"};
const char* const kALU[8] = {"add", "adc", "sub", "sbc", "and", "xor", "or", "cp"};

// Line state.
int IndexMode;        // 0 none, 1 IX, 2 IY
bool Substitute;      // register fields 4-6 become the index forms
const char* Mnemonic;
TShortStr Operand;

// R.PC is 16 bits, so fetching past FFFF wraps to 0000.
uint8_t Fetch() { return DisasmZ80_Read(R.PC++); }
uint16_t FetchWord() {
  const uint8_t lo = Fetch();
  return static_cast<uint16_t>(lo | (Fetch() << 8));
}
void Add(const char* text) { Common_PStrAppend(Operand, text); }
void Byte(uint8_t b) { Disasm_Dollar(Operand, b, 2); }
void Word(uint16_t w) { Disasm_Dollar(Operand, w, 4); }
// Besides the text, it records the absolute address as the effective address.
void IndirectWord(uint16_t w) {
  Add("(");
  Word(w);
  Add(")");
  DisasmZ80_EA = w;
}
const char* HL() { return IndexMode == 1 ? "ix" : IndexMode == 2 ? "iy" : "hl"; }
// Uses only the low 2 bits, so callers pass op >> 4 unmasked: 21 >> 4 = 2 selects hl, or ix/iy in
// index mode.
void Pair(int field) {
  static const char* const kPairs[4] = {"bc", "de", "hl", "sp"};
  Add((field & 3) == 2 ? HL() : kPairs[field & 3]);
}
// The text shows the raw displacement byte, but the effective address adds it signed: IX 1000 with
// d FE shows (ix+$FE) and sets the address to 0FFE.
void Indexed(uint8_t d) {
  Add(IndexMode == 1 ? "(ix+" : "(iy+");
  Byte(d);
  Add(")");
  DisasmZ80_EA = (IndexMode == 1 ? R.IX : R.IY) + static_cast<int8_t>(d);
}
// Substitution applies only to fields 4-6 when both flags allow it. For field 6 the displacement
// is fetched here, so calls must come in encoding order. Without substitution, field 6 is (hl) and
// the effective address is HL.
void Register(int field) {
  field &= 7;
  if (Substitute && IndexMode != 0 && field >= 4 && field <= 6) {
    if (field == 6) {
      Indexed(Fetch());
    } else {
      Add(IndexMode == 1 ? (field == 4 ? "ixh" : "ixl") : (field == 4 ? "iyh" : "iyl"));
    }
    return;
  }
  Add(kRegisters[field]);
  if (field == 6) DisasmZ80_EA = R.HL;
}
// Relative to PC after the displacement: at 0100, bytes 18 FE leave PC at 0102, and 0102 - 2 gives
// 0100.
void Relative() {
  const int8_t d = static_cast<int8_t>(Fetch());
  Word(static_cast<uint16_t>(R.PC + d));
}
void Digit(int value) { Common_PStrAppendChar(Operand, static_cast<char>('0' + value)); }

// Only the mnemonic and any bit number are set here; the caller appends the register or indexed
// operand. For CB 7E, group 1 gives "bit 7, " and Register(7E) adds (hl).
void DecodeCB(uint8_t op) {
  const int group = op >> 6;
  if (group == 0) {
    Mnemonic = kShifts[(op >> 3) & 7];
  } else {
    static const char* const kBits[3] = {"bit", "res", "set"};
    Mnemonic = kBits[group - 1];
    Digit((op >> 3) & 7);
    Add(", ");
  }
}

void DecodeED(uint8_t op) {
  Mnemonic = "???";
  if ((op & 0xC0) == 0x40) {
    const int mid = (op >> 3) & 7;
    switch (op & 7) {
      case 0:
        Mnemonic = "in";
        Register(mid);
        Add(", (c)");
        break;
      case 1:
        Mnemonic = "out";
        Add("(c), ");
        Register(mid);
        break;
      case 2:
        // Bit 3 chooses between them: ED 4A is adc hl, bc and ED 42 is sbc hl, bc.
        Mnemonic = (op & 8) ? "adc" : "sbc";
        Add("hl, ");
        Pair(op >> 4);
        break;
      case 3: {
        Mnemonic = "ld";
        const uint16_t w = FetchWord();
        // Bit 3 set loads the pair from memory; clear stores it.
        if (op & 8) {
          Pair(op >> 4);
          Add(", ");
          IndirectWord(w);
        } else {
          IndirectWord(w);
          Add(", ");
          Pair(op >> 4);
        }
        break;
      }
      case 4: Mnemonic = "neg"; break;
      // Only ED 4D is reti; every other byte with low bits 5 in this range is retn.
      case 5: Mnemonic = op == 0x4D ? "reti" : "retn"; break;
      case 6: {
        Mnemonic = "im";
        // Modes by bits 4-3: 0 and 1 are mode 0 (ED 4E, 6E too), 2 mode 1, 3 mode 2.
        static const char kModes[4] = {'0', '0', '1', '2'};
        Common_PStrAppendChar(Operand, kModes[(op >> 3) & 3]);
        break;
      }
      case 7: {
        static const char* const kNames[8] = {"ld", "ld", "ld", "ld", "rrd", "rld", "???", "???"};
        static const char* const kOperands[8] = {"i, a", "r, a", "a, i", "a, r", "", "", "", ""};
        Mnemonic = kNames[mid];
        Add(kOperands[mid]);
        break;
      }
    }
    return;
  }
  // Row by bits 4-3, column by the low 2 bits: B0 gives row 2, column 0, "ldir".
  if (op >= 0xA0 && op <= 0xBB && (op & 7) <= 3) {
    static const char* const kBlock[4][4] = {{"ldi", "cpi", "ini", "outi"},
                                             {"ldd", "cpd", "ind", "outd"},
                                             {"ldir", "cpir", "inir", "otir"},
                                             {"lddr", "cpdr", "indr", "otdr"}};
    Mnemonic = kBlock[(op >> 3) & 3][op & 3];
  }
}

// The unprefixed table, in index mode when a DD or FD came before.
void DecodeMain(uint8_t op) {
  const int mid = (op >> 3) & 7;
  const int low = op & 7;
  if (op >= 0x40 && op < 0x80) {
    // 76 sits inside the ld block but is halt.
    if (op == 0x76) {
      Mnemonic = "halt";
      return;
    }
    Mnemonic = "ld";
    // When one side is (hl)/(ix+d), the other side keeps plain h or l: DD 66 d is "ld h, (ix+d)",
    // and DD 74 d gives "(ix+d), h".
    Substitute = low != 6;
    Register(mid);
    Add(", ");
    Substitute = mid != 6;
    Register(low);
    return;
  }
  if (op >= 0x80 && op < 0xC0) {
    Mnemonic = kALU[mid];
    // add, adc and sbc name a explicitly; sub, and, xor, or and cp do not.
    if (mid == 0 || mid == 1 || mid == 3) Add("a, ");
    Register(low);
    return;
  }
  if (op < 0x40) {
    switch (low) {
      case 0: {
        static const char* const kNames[8] = {"nop", "ex", "djnz", "jr", "jr", "jr", "jr", "jr"};
        Mnemonic = kNames[mid];
        if (mid == 1) Add("af, af'");
        if (mid == 2 || mid == 3) Relative();
        // mid 4-7 are jr with a condition taken from mid & 3 (nz, z, nc, c).
        if (mid >= 4) {
          Add(kConditions[mid & 3]);
          Add(", ");
          Relative();
        }
        return;
      }
      case 1:
        // Bit 3 set is add hl (or ix/iy), pair; clear is ld pair, nn.
        if (op & 8) {
          Mnemonic = "add";
          Add(HL());
          Add(", ");
          Pair(op >> 4);
        } else {
          Mnemonic = "ld";
          Pair(op >> 4);
          Add(", ");
          Word(FetchWord());
        }
        return;
      case 2: {
        Mnemonic = "ld";
        switch (mid) {
          // The indirect pairs set the effective address to their value.
          case 0: Add("(bc), a"); DisasmZ80_EA = R.BC; break;
          case 1: Add("a, (bc)"); DisasmZ80_EA = R.BC; break;
          case 2: Add("(de), a"); DisasmZ80_EA = R.DE; break;
          case 3: Add("a, (de)"); DisasmZ80_EA = R.DE; break;
          case 4: IndirectWord(FetchWord()); Add(", "); Add(HL()); break;
          case 5: Add(HL()); Add(", "); IndirectWord(FetchWord()); break;
          case 6: IndirectWord(FetchWord()); Add(", a"); break;
          case 7: Add("a, "); IndirectWord(FetchWord()); break;
        }
        return;
      }
      case 3:
        Mnemonic = (op & 8) ? "dec" : "inc";
        Pair(op >> 4);
        return;
      case 4:
      case 5:
        Mnemonic = low == 4 ? "inc" : "dec";
        Register(mid);
        return;
      case 6:
        Mnemonic = "ld";
        Register(mid);  // the displacement comes before the byte
        Add(", ");
        Byte(Fetch());
        return;
      case 7: {
        static const char* const kNames[8] = {"rlca", "rrca", "rla", "rra", "daa", "cpl", "scf", "ccf"};
        Mnemonic = kNames[mid];
        return;
      }
    }
  }
  // C0-FF
  switch (low) {
    // All eight conditions come from mid.
    case 0:
      Mnemonic = "ret";
      Add(kConditions[mid]);
      return;
    case 1:
      if (op & 8) {
        // C9 is ret, D9 exx, E9 jp (hl) and F9 ld sp, hl, indexed by bits 5-4.
        static const char* const kNames[4] = {"ret", "exx", "jp", "ld"};
        Mnemonic = kNames[(op >> 4) & 3];
        if (op == 0xE9) {
          Add("(");
          Add(HL());
          Add(")");
        }
        if (op == 0xF9) {
          Add("sp, ");
          Add(HL());
        }
      } else {
        Mnemonic = "pop";
        // For push and pop, pair 3 is af rather than sp.
        if (op == 0xF1)
          Add("af");
        else
          Pair(op >> 4);
      }
      return;
    case 2:
      Mnemonic = "jp";
      Add(kConditions[mid]);
      Add(", ");
      Word(FetchWord());
      return;
    case 3:
      switch (mid) {
        case 0: Mnemonic = "jp"; Word(FetchWord()); break;
        case 1: Mnemonic = "???"; break;  // the CB prefix
        case 2: Mnemonic = "out"; Add("("); Byte(Fetch()); Add("), a"); break;
        case 3: Mnemonic = "in"; Add("a, ("); Byte(Fetch()); Add(")"); break;
        case 4: Mnemonic = "ex"; Add("(sp), "); Add(HL()); break;
        case 5: Mnemonic = "ex"; Add("de, hl"); break;
        case 6: Mnemonic = "di"; break;
        case 7: Mnemonic = "ei"; break;
      }
      return;
    case 4:
      Mnemonic = "call";
      Add(kConditions[mid]);
      Add(", ");
      Word(FetchWord());
      return;
    case 5:
      if (op & 8) {
        Mnemonic = op == 0xCD ? "call" : "???";  // DD, ED, FD are prefixes
        if (op == 0xCD) Word(FetchWord());
      } else {
        Mnemonic = "push";
        if (op == 0xF5)
          Add("af");
        else
          Pair(op >> 4);
      }
      return;
    case 6:
      Mnemonic = kALU[mid];
      if (mid == 0 || mid == 1 || mid == 3) Add("a, ");
      Byte(Fetch());
      return;
    case 7:
      Mnemonic = "rst";
      // op & 38 is the restart address: FF gives $38.
      Byte(op & 0x38);
      return;
  }
}

// Second bytes after DD or FD that take the main table's form.
bool IndexDefined(uint8_t op) {
  switch (op) {
    case 0x09: case 0x19: case 0x34: case 0x35: case 0x36: case 0x39: case 0x77:
    case 0xE1: case 0xE3: case 0xE5: case 0xE9: case 0xF9:
      return true;
  }
  if (op >= 0x21 && op <= 0x26) return true;
  if (op >= 0x29 && op <= 0x2E) return true;
  if (op >= 0x60 && op <= 0x75) return true;
  if (op >= 0x7C && op <= 0x7E) return true;
  // The rest of 40-BF counts when the source field is 4-6 (h, l or (hl)), so 44 becomes ld b, ixh.
  if (op >= 0x40 && op < 0xC0 && op != 0x76) {
    const int low = op & 7;
    return low >= 4 && low <= 6;
  }
  return false;
}

}  // namespace

uint32_t DisasmZ80(TShortStr& out) {
  const uint32_t start = R.PC;
  DisasmZ80_EA = -1;
  IndexMode = 0;
  // Substitute starts true so that every form other than ld r, r' gets the index forms.
  Substitute = true;
  Operand = TShortStr();
  out = TShortStr();
  Common_PStrHexWordL(start, out);
  Common_PStrAppendChar(out, ' ');
  uint8_t op = Fetch();
  Mnemonic = "???";
  if (op == 0xCB) {
    op = Fetch();
    // Register masks op to its low 3 bits, so the operand is the register or (hl) from the opcode.
    DecodeCB(op);
    Register(op);
  } else if (op == 0xED) {
    DecodeED(Fetch());
  } else if (op == 0xDD || op == 0xFD) {
    IndexMode = op == 0xDD ? 1 : 2;
    op = Fetch();
    if (op == 0xCB) {
      // In DD CB the displacement comes before the opcode byte, and the operand is always the
      // indexed memory form.
      const uint8_t d = Fetch();
      op = Fetch();
      DecodeCB(op);
      Indexed(d);
    } else if (IndexDefined(op)) {
      DecodeMain(op);
    }
  } else {
    DecodeMain(op);
  }
  Common_PStrAppend(out, Mnemonic);
  if (Operand.Len) {
    // Padded to length 13 only when there is an operand.
    Common_PStrSetLength(out, 13);
    Common_PStrAppend(out, Operand);
  }
  return start;
}
