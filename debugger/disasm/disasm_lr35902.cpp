/*
 * Disassembles one Game Boy CPU instruction at DisasmLR35902_Regs.PC. A table built at compile
 * time maps each plain opcode and each CB-prefixed opcode to a name and an operand form.
 * DisasmLR35902 looks up the entry, then switches on the form to fetch the operand bytes
 * (advancing PC) and format them. Alongside the text, it records the memory operand's address in
 * DisasmLR35902_EA, using BC, DE and HL from the register record. EA is reset to -1 at the start
 * of each call.
 */
#include "debugger/disasm/disasm_lr35902.h"

TDisasmLR35902Registers DisasmLR35902_Regs{};
int32_t DisasmLR35902_EA = -1;
TDisasmRead DisasmLR35902_Read = Disasm_DebugRead;

namespace {

enum TForm : uint8_t {
  NONE, PAIR, COND, RLOW, RMID, RMID_N, RR_NN, A_RLOW, A_N, N, A_IRR, IRR_A, A_IABS, IABS_A,
  IABS_SP, HLI_A, A_HLI, HLD_A, A_HLD, HIGH_A, A_HIGH, C_A, A_C, R_R, HL_RR, JP_HL, HL_SPN,
  SP_HL, SP_N, RST, JR, JR_CC, JP, JP_CC, BIT
};

struct TEntry {
  const char* Name;
  TForm Form;
};

// Entries 0-255 are single-byte opcodes, and 256-511 are the second byte after a 0xCB prefix.
struct TTables {
  TEntry v[512];
};

constexpr TTables Build() {
  TTables t{};
  for (auto& e : t.v) e = {"???", NONE};
  const char* const alu[8] = {"add", "adc", "sub", "sbc", "and", "xor", "or", "cp"};
  // In 0x00-0x3F, low bits 4, 5 and 6 give inc, dec and ld on the register in bits 5-3; low
  // nibbles 1, 3, 9 and B give the register-pair operations.
  for (int op = 0; op < 0x40; op++) {
    const int low = op & 7;
    if (low == 4) t.v[op] = {"inc", RMID};
    if (low == 5) t.v[op] = {"dec", RMID};
    if (low == 6) t.v[op] = {"ld", RMID_N};
    if ((op & 15) == 1) t.v[op] = {"ld", RR_NN};
    if ((op & 15) == 3) t.v[op] = {"inc", PAIR};
    if ((op & 15) == 9) t.v[op] = {"add", HL_RR};
    if ((op & 15) == 11) t.v[op] = {"dec", PAIR};
  }
  t.v[0x00] = {"nop", NONE};
  t.v[0x02] = {"ld", IRR_A};
  t.v[0x12] = {"ld", IRR_A};
  t.v[0x0A] = {"ld", A_IRR};
  t.v[0x1A] = {"ld", A_IRR};
  t.v[0x22] = {"ld", HLI_A};
  t.v[0x2A] = {"ld", A_HLI};
  t.v[0x32] = {"ld", HLD_A};
  t.v[0x3A] = {"ld", A_HLD};
  t.v[0x07] = {"rlca", NONE};
  t.v[0x0F] = {"rrca", NONE};
  t.v[0x17] = {"rla", NONE};
  t.v[0x1F] = {"rra", NONE};
  t.v[0x27] = {"daa", NONE};
  t.v[0x2F] = {"cpl", NONE};
  t.v[0x37] = {"scf", NONE};
  t.v[0x3F] = {"ccf", NONE};
  t.v[0x08] = {"ld", IABS_SP};
  t.v[0x10] = {"stop", NONE};
  t.v[0x18] = {"jr", JR};
  for (int op = 0x20; op <= 0x38; op += 8) t.v[op] = {"jr", JR_CC};
  for (int op = 0x40; op < 0x80; op++) t.v[op] = {"ld", R_R};
  t.v[0x76] = {"halt", NONE};
  for (int op = 0x80; op < 0xC0; op++) {
    const int k = (op >> 3) & 7;
    // add, adc and sbc (k 0, 1, 3) print an explicit "a, "; the other ALU operations print only
    // the source.
    t.v[op] = {alu[k], (k == 0 || k == 1 || k == 3) ? A_RLOW : RLOW};
  }
  for (int op = 0xC0; op < 0x100; op++) {
    const int low = op & 7;
    const int k = (op >> 3) & 7;
    if (low == 7) t.v[op] = {"rst", RST};
    if (low == 6) t.v[op] = {alu[k], (k == 0 || k == 1 || k == 3) ? A_N : N};
    if ((op & 15) == 1) t.v[op] = {"pop", PAIR};
    if ((op & 15) == 5) t.v[op] = {"push", PAIR};
    // Conditional ret, jp and call exist only in 0xC0-0xDF, where bits 4-3 give the condition.
    if (op < 0xE0) {
      if (low == 0) t.v[op] = {"ret", COND};
      if (low == 2) t.v[op] = {"jp", JP_CC};
      if (low == 4) t.v[op] = {"call", JP_CC};
    }
  }
  t.v[0xC3] = {"jp", JP};
  t.v[0xCD] = {"call", JP};
  t.v[0xC9] = {"ret", NONE};
  t.v[0xD9] = {"reti", NONE};
  t.v[0xE0] = {"ld", HIGH_A};
  t.v[0xF0] = {"ld", A_HIGH};
  t.v[0xE2] = {"ld", C_A};
  t.v[0xF2] = {"ld", A_C};
  t.v[0xE8] = {"add", SP_N};
  t.v[0xE9] = {"jp", JP_HL};
  t.v[0xEA] = {"ld", IABS_A};
  t.v[0xFA] = {"ld", A_IABS};
  t.v[0xF3] = {"di", NONE};
  t.v[0xFB] = {"ei", NONE};
  t.v[0xF8] = {"ld", HL_SPN};
  t.v[0xF9] = {"ld", SP_HL};
  // CB page
  const char* const shifts[8] = {"rlc", "rrc", "rl", "rr", "sla", "sra", "swap", "srl"};
  const char* const bits[3] = {"bit", "res", "set"};
  for (int op = 0; op < 256; op++)
    t.v[256 + op] = op < 0x40 ? TEntry{shifts[op >> 3], RLOW} : TEntry{bits[(op >> 6) - 1], BIT};
  return t;
}

constexpr TTables kTables = Build();

const char* const kRegisters[8] = {"b", "c", "d", "e", "h", "l", "(hl)", "a"};
// Indexed by (op>>4)&7: 0x33 gives 3 (sp), 0xC5 gives 4 (bc), and 0xF5 gives 7 (af). HL_RR masks
// with 3, since its opcodes are 0x09-0x39.
const char* const kPairs[8] = {"bc", "de", "hl", "sp", "bc", "de", "hl", "af"};
const char* const kConditions[4] = {"nz", "z", "nc", "c"};

TDisasmLR35902Registers& R = DisasmLR35902_Regs;

uint8_t Fetch() { return DisasmLR35902_Read(R.PC++); }
uint16_t FetchWord() {
  const uint8_t lo = Fetch();
  return static_cast<uint16_t>(lo | (Fetch() << 8));
}

void Add(TShortStr& out, const char* text) { Common_PStrAppend(out, text); }
void Register(TShortStr& out, int field) {
  Add(out, kRegisters[field & 7]);
  // Field 6 is (hl), so the memory operand is at HL.
  if ((field & 7) == 6) DisasmLR35902_EA = R.HL;
}
void Word(TShortStr& out, uint16_t w) { Disasm_Dollar(out, w, 4); }
void Byte(TShortStr& out, uint8_t b) { Disasm_Dollar(out, b, 2); }
void Indirect(TShortStr& out, uint16_t w) {
  Add(out, "(");
  Word(out, w);
  Add(out, ")");
  DisasmLR35902_EA = w;
}
// The displacement counts from PC after its own byte: jr at 0x0100 with 0xFE targets 0x0102-2 =
// 0x0100.
void Relative(TShortStr& out) {
  const int8_t d = static_cast<int8_t>(Fetch());
  Word(out, static_cast<uint16_t>(R.PC + d));
}

}  // namespace

uint32_t DisasmLR35902(TShortStr& out) {
  const uint32_t start = R.PC;
  DisasmLR35902_EA = -1;
  out = TShortStr();
  Common_PStrHexWordL(start, out);
  uint8_t op = Fetch();
  int index = op;
  // After the prefix, op holds the second byte, so the field extractions below read the CB opcode.
  if (op == 0xCB) {
    op = Fetch();
    index = 256 + op;
  }
  const TEntry& e = kTables.v[index];
  Common_PStrAppendChar(out, ' ');
  Add(out, e.Name);
  // Padding to length 13 puts any operand at column 14 even when the mnemonic is short.
  Common_PStrSetLength(out, 13);
  // Bits 5-3 serve as a register field, a condition (low two bits) or a bit number, depending on
  // the form.
  const int mid = (op >> 3) & 7;
  switch (e.Form) {
    case NONE: break;
    case PAIR: Add(out, kPairs[(op >> 4) & 7]); break;
    case COND: Add(out, kConditions[mid & 3]); break;
    case RLOW: Register(out, op); break;
    case RMID: Register(out, mid); break;
    case RMID_N: Register(out, mid); Add(out, ", "); Byte(out, Fetch()); break;
    case RR_NN: Add(out, kPairs[(op >> 4) & 7]); Add(out, ", "); Word(out, FetchWord()); break;
    case A_RLOW: Add(out, "a, "); Register(out, op); break;
    case A_N: Add(out, "a, "); Byte(out, Fetch()); break;
    case N: Byte(out, Fetch()); break;
    case A_IRR:
      Add(out, op == 0x0A ? "a, (bc)" : "a, (de)");
      DisasmLR35902_EA = op == 0x0A ? R.BC : R.DE;
      break;
    case IRR_A:
      Add(out, op == 0x02 ? "(bc), a" : "(de), a");
      DisasmLR35902_EA = op == 0x02 ? R.BC : R.DE;
      break;
    case A_IABS: Add(out, "a, "); Indirect(out, FetchWord()); break;
    case IABS_A: Indirect(out, FetchWord()); Add(out, ", a"); break;
    case IABS_SP: Indirect(out, FetchWord()); Add(out, ", sp"); break;
    case HLI_A: Add(out, "(hl+), a"); DisasmLR35902_EA = R.HL; break;
    case A_HLI: Add(out, "a, (hl+)"); DisasmLR35902_EA = R.HL; break;
    case HLD_A: Add(out, "(hl-), a"); DisasmLR35902_EA = R.HL; break;
    case A_HLD: Add(out, "a, (hl-)"); DisasmLR35902_EA = R.HL; break;
    case HIGH_A: {
      const uint8_t n = Fetch();
      Add(out, "(");
      Byte(out, n);
      Add(out, "), a");
      // The byte selects an address in page 0xFF00: n = 0x44 gives EA 0xFF44.
      DisasmLR35902_EA = 0xFF00 + n;
      break;
    }
    case A_HIGH: {
      const uint8_t n = Fetch();
      Add(out, "a, (");
      Byte(out, n);
      Add(out, ")");
      DisasmLR35902_EA = 0xFF00 + n;
      break;
    }
    // The low byte of BC is register C.
    case C_A: Add(out, "(c), a"); DisasmLR35902_EA = 0xFF00 + (R.BC & 0xFF); break;
    case A_C: Add(out, "a, (c)"); DisasmLR35902_EA = 0xFF00 + (R.BC & 0xFF); break;
    case R_R: Register(out, mid); Add(out, ", "); Register(out, op); break;
    case HL_RR: Add(out, "hl, "); Add(out, kPairs[(op >> 4) & 3]); break;
    case JP_HL: Add(out, "(hl)"); break;
    // The byte is printed as raw hex after "sp+" with no sign.
    case HL_SPN: Add(out, "hl, sp+$"); Disasm_Hex(out, Fetch(), 2); break;
    case SP_HL: Add(out, "sp, hl"); break;
    case SP_N: Add(out, "sp, "); Byte(out, Fetch()); break;
    // The vector is bits 5-3 of the opcode: 0xFF prints $38.
    case RST: Byte(out, op & 0x38); break;
    case JR: Relative(out); break;
    case JR_CC: Add(out, kConditions[mid & 3]); Add(out, ", "); Relative(out); break;
    case JP: Word(out, FetchWord()); break;
    case JP_CC: Add(out, kConditions[mid & 3]); Add(out, ", "); Word(out, FetchWord()); break;
    case BIT:
      Common_PStrAppendChar(out, static_cast<char>('0' + mid));
      Add(out, ", ");
      Register(out, op);
      break;
  }
  return start;
}
