/*
 * Decodes one real-mode x86 instruction at CS:IP through DisasmX86_Read and formats it as text,
 * either as a long line (CS:IP, raw bytes, mnemonic, operand) or a short line (IP, mnemonic,
 * operand). Both entry points call Begin, which resets the per-line state and runs Decode. Decode
 * dispatches on the first byte and calls the operand helpers (RM, Reg, Immediate, Target, Far),
 * which append to Operand and pull further bytes through Fetch. Fetch advances the shared
 * DisasmX86_Regs.IP, so afterwards it points at the next instruction. Decode must set Width and
 * SizeWord before RM runs, and RM needs ModRM already fetched.
 */
#include "debugger/disasm/disasm_x86.h"

TDisasmX86Registers DisasmX86_Regs{};
TDisasmRead DisasmX86_Read = Disasm_DebugRead;

// The braces follow the field order of TDisasmX86Registers (AX, BX, CX, DX, SP, BP, SI, DI, then
// DS, ES, SS, CS, IP, Flags), while the X86_ indices pick each value out of r.R.
TDisasmX86Registers DisasmX86_RegistersOf(const TX86Registers& r) {
  auto low = [&](int n) { return static_cast<uint16_t>(r.R[n]); };
  return TDisasmX86Registers{low(X86_AX), low(X86_BX), low(X86_CX), low(X86_DX), low(X86_SP), low(X86_BP),
                             low(X86_SI), low(X86_DI), r.DS,        r.ES,        r.SS,        r.CS,
                             r.IP,        r.Flags};
}

namespace {

// An alias, so each Fetch advances the shared record's IP, which callers then read to find the
// next instruction.
TDisasmX86Registers& R = DisasmX86_Regs;

// Each table is indexed by a 3-bit field of the opcode or ModRM byte in encoding order, so kReg16
// runs ax, cx, dx, bx and not in struct order.
const char* const kReg16[8] = {"ax", "cx", "dx", "bx", "sp", "bp", "si", "di"};
const char* const kReg8[8] = {"al", "cl", "dl", "bl", "ah", "ch", "dh", "bh"};
// Indexed by the 2-bit segment field; the 8C and 8E cases mask the reg field with 3 to stay inside
// the table.
const char* const kSegments[4] = {"es", "cs", "ss", "ds"};
// Indexed by rm when mod is 0 to 2; entry 6 ("bp") is only reached with mod 1 or 2, because mod 0
// with rm 6 is a direct address.
const char* const kBases[8] = {"bx+si", "bx+di", "bp+si", "bp+di", "si", "di", "bp", "bx"};
const char* const kArithmetic[8] = {"add", "or", "adc", "sbb", "and", "sub", "xor", "cmp"};
const char* const kShifts[8] = {"rol", "ror", "rcl", "rcr", "shl", "shr", "???", "sar"};
const char* const kGroup3[8] = {"test", "???", "not", "neg", "mul", "imul", "div", "idiv"};
const char* const kGroup5[8] = {"inc", "dec", "call", "call", "jmp", "jmp", "push", "???"};
const char* const kJumps[16] = {"jo", "jno", "jb", "jnb", "jz", "jnz", "jbe", "ja",
                                "js", "jns", "jpe", "jpo", "jl", "jge", "jle", "jg"};

// The raw bytes of the current instruction, kept for the long layout; bytes past 16 are still
// consumed but not recorded.
uint8_t Bytes[16];
int ByteCount;
int Width;          // 0 byte, 1 word
bool SizeWord;      // show "byte ptr" / "word ptr" before memory operands
uint8_t ModRM;
const char* Mnemonic;
TShortStr Operand;

// The linear address is CS*16 + IP cut to 20 bits: CS FFFF with IP 0010 gives 100000, which masks
// to 0. IP is 16 bits, so it wraps from FFFF to 0000 and CS is left unchanged.
uint8_t Fetch() {
  const uint8_t b = DisasmX86_Read(((static_cast<uint32_t>(R.CS) << 4) + R.IP) & 0xFFFFF);
  R.IP++;
  if (ByteCount < 16) Bytes[ByteCount++] = b;
  return b;
}
// Little-endian: lo is read first and the second Fetch supplies the high byte.
uint16_t FetchWord() {
  const uint8_t lo = Fetch();
  return static_cast<uint16_t>(lo | (Fetch() << 8));
}
void Add(const char* text) { Common_PStrAppend(Operand, text); }
void Hex2(uint32_t v) { Disasm_Hex(Operand, v, 2); }
void Hex4(uint32_t v) { Disasm_Hex(Operand, v, 4); }
// The immediate's size follows Width: one byte as 2 hex digits, or a word as 4.
void Immediate() {
  if (Width)
    Hex4(FetchWord());
  else
    Hex2(Fetch());
}
const char* Accumulator() { return Width ? "ax" : "al"; }
// Masks with 7, so callers can pass a whole opcode (B0-BF) or an unshifted ModRM>>3.
const char* RegisterOf(int field) { return Width ? kReg16[field & 7] : kReg8[field & 7]; }

void FetchModRM() { ModRM = Fetch(); }
// The memory or register operand of the ModRM byte already fetched.
void RM() {
  // The displacement bytes are fetched here, so RM has to run before any immediate that follows it
  // in the encoding.
  const int mod = ModRM >> 6;
  const int rm = ModRM & 7;
  if (mod == 3) {
    Add(RegisterOf(rm));
    return;
  }
  if (SizeWord) {
    Add(Width ? "word" : "byte");
    Add(" ptr ");
  }
  Add("[");
  // mod 0 with rm 6 is a bare 16-bit address, for example [1234], with no base registers.
  if (mod == 0 && rm == 6) {
    Hex4(FetchWord());
  } else {
    Add(kBases[rm]);
    if (mod == 1) {
      // An 8-bit displacement is signed and printed as a sign and a magnitude: byte F0 becomes d =
      // -16, giving "-" followed by 10 in hex; -128 is printed as 80.
      const int8_t d = static_cast<int8_t>(Fetch());
      Add(d < 0 ? "-" : "+");
      Hex2(static_cast<uint32_t>(d < 0 ? -d : d));
    } else if (mod == 2) {
      Add("+");
      Hex4(FetchWord());
    }
  }
  Add("]");
}
void Reg() { Add(RegisterOf(ModRM >> 3)); }
// Relative to IP after the whole instruction has been fetched: at 0100, EB 05 leaves IP at 0102,
// so the target is 0107. The cast wraps the sum to 16 bits.
void Target(int32_t displacement) { Hex4(static_cast<uint16_t>(R.IP + displacement)); }
// The encoding stores the offset first and then the segment; the text shows segment:offset.
void Far() {
  const uint16_t offset = FetchWord();
  Hex4(FetchWord());
  Add(":");
  Hex4(offset);
}

void Decode() {
  // Width defaults to bit 0 of the opcode and Mnemonic to "db", so a byte that no branch claims
  // falls through to the end and prints itself.
  const uint8_t b = Fetch();
  Width = b & 1;
  const int mid = (b >> 3) & 7;
  Mnemonic = "db";
  // In 00-3F, low values 0-5 follow one pattern: 0/1 are rm, reg; 2/3 are reg, rm; 4/5 are the
  // accumulator and an immediate. For example 03 gives mid 0 "add", low 3 and Width 1, so "add
  // ax-style reg, rm".
  if (b < 0x40) {
    const int low = b & 7;
    if (low < 6) {
      Mnemonic = kArithmetic[mid];
      if (low < 4) FetchModRM();
      if (low <= 1) { RM(); Add(", "); Reg(); }
      else if (low <= 3) { Reg(); Add(", "); RM(); }
      else { Add(Accumulator()); Add(", "); Immediate(); }
      return;
    }
    // 0F is tested before the segment push/pop rule, which would otherwise read it as low 7, mid
    // 1.
    if (b == 0x0F) {
      const uint8_t second = Fetch();
      if (second == 0x01) {
        if (Fetch() == 0xE0) {
          Mnemonic = "smsw";
          Add("ax");
        } else {
          Add("0f");
        }
      } else if (second == 0xAA) {
        Mnemonic = "rsm";
      } else {
        Add("0f");
        R.IP--;  // the second byte starts the next line
        // Also drops the byte from Bytes, so the long layout lists only 0F for this line.
        ByteCount--;
      }
      return;
    }
    // With mid 0-3, low 6/7 are push/pop of es, cs, ss, ds; 0F was already handled above.
    if (low == 6 && mid < 4) { Mnemonic = "push"; Add(kSegments[mid]); return; }
    if (low == 7 && mid < 4) { Mnemonic = "pop"; Add(kSegments[mid]); return; }
    static const char* const kPrefixes[4] = {"es:", "cs:", "ss:", "ds:"};
    static const char* const kAdjust[4] = {"daa", "das", "aaa", "aas"};
    // With mid 4-7, low 6 (26, 2E, 36, 3E) is a segment prefix shown as its own line, and low 7
    // (27, 2F, 37, 3F) is a decimal adjust; mid - 4 gives indexes 0-3.
    Mnemonic = low == 6 ? kPrefixes[mid - 4] : kAdjust[mid - 4];
    return;
  }
  // 40-4F are always 16-bit registers, chosen by the low 3 bits.
  if (b < 0x50) { Mnemonic = b < 0x48 ? "inc" : "dec"; Add(kReg16[b & 7]); return; }
  if (b < 0x60) { Mnemonic = b < 0x58 ? "push" : "pop"; Add(kReg16[b & 7]); return; }
  // 70-7F: the condition is the low 4 bits and the displacement is a signed byte.
  if (b >= 0x70 && b < 0x80) {
    Mnemonic = kJumps[b & 15];
    Target(static_cast<int8_t>(Fetch()));
    return;
  }
  if (b >= 0xB0 && b < 0xC0) {
    Mnemonic = "mov";
    // For B0-BF the size is bit 3, not bit 0: B0-B7 are byte registers and B8-BF are word
    // registers, so B8 gives Width 1 and "ax".
    Width = (b >> 3) & 1;
    Add(RegisterOf(b));
    Add(", ");
    Immediate();
    return;
  }
  switch (b) {
    case 0x60: Mnemonic = "pusha"; return;
    case 0x61: Mnemonic = "popa"; return;
    // bound always uses word registers, whatever bit 0 says.
    case 0x62: Mnemonic = "bound"; Width = 1; FetchModRM(); Reg(); Add(", "); RM(); return;
    case 0x63: Mnemonic = "arpl"; FetchModRM(); RM(); Add(", "); Reg(); return;
    case 0x64: Mnemonic = "fs:"; return;
    case 0x65: Mnemonic = "gs:"; return;
    case 0x68: Mnemonic = "push"; Hex4(FetchWord()); return;
    // The byte is sign-extended to 16 bits: FF is shown as FFFF.
    case 0x6A: Mnemonic = "push"; Hex4(static_cast<uint16_t>(static_cast<int8_t>(Fetch()))); return;
    case 0x6C: Mnemonic = "insb"; return;
    case 0x6D: Mnemonic = "insw"; return;
    case 0x6E: Mnemonic = "outsb"; return;
    case 0x6F: Mnemonic = "outsw"; return;
    // The operation comes from ModRM's reg field. SizeWord is set because no register operand
    // shows the size.
    case 0x80: case 0x81: case 0x82: case 0x83: {
      FetchModRM();
      Mnemonic = kArithmetic[(ModRM >> 3) & 7];
      SizeWord = true;
      RM();
      Add(", ");
      if (b == 0x83) {
        // 83 takes a signed byte even though Width is 1: FE is shown as "-02" after "word ptr".
        const int8_t v = static_cast<int8_t>(Fetch());
        Add(v < 0 ? "-" : "+");
        Hex2(static_cast<uint32_t>(v < 0 ? -v : v));
      } else {
        if (b == 0x82) Width = 0;
        Immediate();
      }
      return;
    }
    case 0x84: case 0x85: Mnemonic = "test"; FetchModRM(); Reg(); Add(", "); RM(); return;
    case 0x86: case 0x87: Mnemonic = "xchg"; FetchModRM(); Reg(); Add(", "); RM(); return;
    case 0x88: case 0x89: Mnemonic = "mov"; FetchModRM(); RM(); Add(", "); Reg(); return;
    case 0x8A: case 0x8B: Mnemonic = "mov"; FetchModRM(); Reg(); Add(", "); RM(); return;
    // Width 1 makes a register rm print a 16-bit name, and the segment comes from ModRM bits 4-3.
    case 0x8C: Mnemonic = "mov"; Width = 1; FetchModRM(); RM(); Add(", "); Add(kSegments[(ModRM >> 3) & 3]); return;
    case 0x8D: Mnemonic = "lea"; Width = 1; FetchModRM(); Reg(); Add(", "); RM(); return;
    case 0x8E: Mnemonic = "mov"; Width = 1; FetchModRM(); Add(kSegments[(ModRM >> 3) & 3]); Add(", "); RM(); return;
    case 0x8F: Mnemonic = "pop"; FetchModRM(); RM(); return;
    case 0x90: Mnemonic = "nop"; return;
    case 0x98: Mnemonic = "cbw"; return;
    case 0x99: Mnemonic = "cwd"; return;
    case 0x9A: Mnemonic = "call"; Far(); return;
    case 0x9B: Mnemonic = "wait"; return;
    case 0x9C: Mnemonic = "pushf"; return;
    case 0x9D: Mnemonic = "popf"; return;
    case 0x9E: Mnemonic = "sahf"; return;
    case 0x9F: Mnemonic = "lahf"; return;
    // A0-A3 have no ModRM byte; the operand is a direct 16-bit address.
    case 0xA0: case 0xA1: Mnemonic = "mov"; Add(Accumulator()); Add(", ["); Hex4(FetchWord()); Add("]"); return;
    case 0xA2: case 0xA3: Mnemonic = "mov"; Add("["); Hex4(FetchWord()); Add("], "); Add(Accumulator()); return;
    case 0xA4: Mnemonic = "movsb"; return;
    case 0xA5: Mnemonic = "movsw"; return;
    case 0xA6: Mnemonic = "cmpsb"; return;
    case 0xA7: Mnemonic = "cmpsw"; return;
    case 0xA8: case 0xA9: Mnemonic = "test"; Add(Accumulator()); Add(", "); Immediate(); return;
    case 0xAA: Mnemonic = "stosb"; return;
    case 0xAB: Mnemonic = "stosw"; return;
    case 0xAC: Mnemonic = "lodsb"; return;
    case 0xAD: Mnemonic = "lodsw"; return;
    case 0xAE: Mnemonic = "scasb"; return;
    case 0xAF: Mnemonic = "scasw"; return;
    case 0xC2: Mnemonic = "ret"; Hex4(FetchWord()); return;
    case 0xCA: Mnemonic = "retf"; Hex4(FetchWord()); return;
    case 0xC3: Mnemonic = "ret"; return;
    case 0xCB: Mnemonic = "retf"; return;
    case 0xC4: case 0xC5: Mnemonic = b == 0xC4 ? "les" : "lds"; Width = 1; FetchModRM(); Reg(); Add(", "); RM(); return;
    // RM runs before Immediate because any displacement bytes come before the immediate.
    case 0xC6: case 0xC7: Mnemonic = "mov"; SizeWord = true; FetchModRM(); RM(); Add(", "); Immediate(); return;
    case 0xC8: Mnemonic = "enter"; Hex4(FetchWord()); Add(", "); Hex2(Fetch()); return;
    case 0xC9: Mnemonic = "leave"; return;
    // CC is a one-byte form with no operand byte.
    case 0xCC: Mnemonic = "int"; Add("3"); return;
    case 0xCD: Mnemonic = "int"; Hex2(Fetch()); return;
    case 0xCE: Mnemonic = "into"; return;
    case 0xCF: Mnemonic = "iret"; return;
    // D0/D1 shift by 1, and D2/D3 shift by cl.
    case 0xD0: case 0xD1: case 0xD2: case 0xD3:
      FetchModRM();
      Mnemonic = kShifts[(ModRM >> 3) & 7];
      SizeWord = true;
      RM();
      Add(b < 0xD2 ? ", 1" : ", cl");
      return;
    case 0xD4: Mnemonic = "aam"; Hex2(Fetch()); return;
    case 0xD5: Mnemonic = "aad"; Hex2(Fetch()); return;
    case 0xD7: Mnemonic = "xlat"; return;
    // The low 2 bits pick the form, and every form takes a signed byte displacement.
    case 0xE0: case 0xE1: case 0xE2: case 0xE3: {
      static const char* const kLoops[4] = {"loopnz", "loopz", "loop", "jcxz"};
      Mnemonic = kLoops[b & 3];
      Target(static_cast<int8_t>(Fetch()));
      return;
    }
    case 0xE4: case 0xE5: Mnemonic = "in"; Add(Accumulator()); Add(", "); Hex2(Fetch()); return;
    case 0xE6: case 0xE7: Mnemonic = "out"; Hex2(Fetch()); Add(", "); Add(Accumulator()); return;
    // A 16-bit signed displacement; the target wraps inside the segment.
    case 0xE8: Mnemonic = "call"; Target(static_cast<int16_t>(FetchWord())); return;
    case 0xE9: Mnemonic = "jmp"; Target(static_cast<int16_t>(FetchWord())); return;
    case 0xEA: Mnemonic = "jmp"; Far(); return;
    case 0xEB: Mnemonic = "jmp"; Target(static_cast<int8_t>(Fetch())); return;
    case 0xEC: case 0xED: Mnemonic = "in"; Add(Accumulator()); Add(", dx"); return;
    case 0xEE: case 0xEF: Mnemonic = "out"; Add("dx, "); Add(Accumulator()); return;
    case 0xF0: Mnemonic = "lock"; return;
    case 0xF2: Mnemonic = "repnz"; return;
    case 0xF3: Mnemonic = "repz"; return;
    case 0xF4: Mnemonic = "hlt"; return;
    case 0xF5: Mnemonic = "cmc"; return;
    case 0xF8: Mnemonic = "clc"; return;
    case 0xF9: Mnemonic = "stc"; return;
    case 0xFA: Mnemonic = "cli"; return;
    case 0xFB: Mnemonic = "sti"; return;
    case 0xFC: Mnemonic = "cld"; return;
    case 0xFD: Mnemonic = "std"; return;
    // Only field 0 (test) has an immediate, which is fetched after RM's displacement.
    case 0xF6: case 0xF7: {
      FetchModRM();
      const int field = (ModRM >> 3) & 7;
      Mnemonic = kGroup3[field];
      SizeWord = true;
      RM();
      if (field == 0) {
        Add(", ");
        Immediate();
      }
      return;
    }
    case 0xFE: case 0xFF: {
      FetchModRM();
      const int field = (ModRM >> 3) & 7;
      Mnemonic = kGroup5[field];
      // Only inc and dec get a size prefix; the call and jmp forms at fields 3 and 5 get "far"
      // instead.
      SizeWord = field <= 1;
      if (field == 3 || field == 5) Add("far ");
      RM();
      return;
    }
  }
  // 91-97 are tested after the switch so that 90 stays "nop"; the register is always 16-bit.
  if (b >= 0x91 && b <= 0x97) {
    Mnemonic = "xchg";
    Add(kReg16[b & 7]);
    Add(", ax");
    return;
  }
  // No form: "db" and the first byte alone (66, 67, 69, 6B, C0, C1, D6,
  // D8-DF, F1).
  Hex2(b);
}

// Resets only the state Decode does not always set; the IP it returns is the address of the
// instruction before any fetch.
uint32_t Begin() {
  ByteCount = 0;
  SizeWord = false;
  Operand = TShortStr();
  const uint32_t ip = R.IP;
  Decode();
  return ip;
}

}  // namespace

// The bytes are appended after CS:IP, then the line is padded to length 24 for the mnemonic. The
// operand column (length 32) is used only when there is an operand.
uint32_t DisasmX86(TShortStr& out) {
  out = TShortStr();
  Common_PStrHexWordL(R.CS, out);
  Common_PStrAppendChar(out, ':');
  Disasm_Hex(out, R.IP, 4);
  Common_PStrAppendChar(out, ' ');
  const uint32_t ip = Begin();
  for (int i = 0; i < ByteCount; i++) Disasm_Hex(out, Bytes[i], 2);
  Common_PStrSetLength(out, 24);
  Common_PStrAppend(out, Mnemonic);
  if (Operand.Len) {
    Common_PStrSetLength(out, 32);
    Common_PStrAppend(out, Operand);
  }
  return ip;
}

// No segment and no bytes; the mnemonic follows the IP directly, and the operand is padded to
// length 13.
uint32_t DisasmX86Short(TShortStr& out) {
  out = TShortStr();
  Common_PStrHexWordL(R.IP, out);
  Common_PStrAppendChar(out, ' ');
  const uint32_t ip = Begin();
  Common_PStrAppend(out, Mnemonic);
  if (Operand.Len) {
    Common_PStrSetLength(out, 13);
    Common_PStrAppend(out, Operand);
  }
  return ip;
}
