// The 68000 execution unit: the sequencer and its conditions, the bus-cycle
// sequences, the ALU and the micro-routines.
#include "cpu/cpu_68000.h"

#include <cstring>
#include <initializer_list>

#include "cpu/cpu_68000_microcode.h"

// Slots 0-1023 hold one routine per micro address, filled by M68K_BuildStepTable; slots 1024-1050
// hold the bus-cycle sequences, three slots each, in the order of the kSeq enum below.
TM68KStep M68KStepTable[kM68KStepSlots];

namespace {

using S = TM68000State;

// Micro addresses the execution unit needs by name (set by the step-table
// build).
uint16_t Itlx1Address = 0;
// Both addresses stay 0 until M68K_BuildStepTable looks them up, so the table must be built before
// any instance is stepped. M68K_Sequence jumps to Itlx1Address when an exception is pending;
// ExceptionVector and trap1 compare an opcode's A1 entry with Trap1Address to tell whether the
// decoder sent it to the exception entry.
uint16_t Trap1Address = 0;

// ---- operand registers ----

inline bool ByteSize(const S& s) { return (s.DecodeFlags & 0x10) != 0; }
// A byte operand for the address step and the register write: the byte
// size flag, or byte lanes on the bus (the bit instructions and Scc on
// memory and registers).
inline bool ByteOperand(const S& s) { return (s.DecodeFlags & 0x30) != 0; }
// The step of an address register's (An)+ and -(An): the active A7 keeps
// the stack word-aligned and steps by 2 for bytes as well.
inline uint32_t StepOf(const S& s, const uint32_t& reg) {
  // The test compares addresses, so only a reference into s.R at the active A7 index counts as the
  // stack; Reg(s, 15) and RX's stack-pointer case return exactly that. Example: a byte (A0)+ steps
  // 1, a byte (A7)+ steps 2, and every word operand steps 2.
  return (ByteOperand(s) && &reg != &s.R[s.A7]) ? 1 : 2;
}
// Register n (0-15): D0-D7, A0-A6, the active A7.
inline uint32_t& Reg(S& s, unsigned n) { return s.R[n == 15 ? s.A7 : n]; }

// The flags are tested in priority order, so an opcode with 0x4 set uses AT whatever 0x8 or 0x2
// say. Otherwise the register number is IRE bits 2-0: a data register with 0x2, else the address
// register, where index 7 goes through Reg to the active stack pointer.
inline uint32_t& RY(S& s) {
  const uint16_t f = s.DecodeFlags;
  if (f & 0x4) return s.AT;
  if (f & 0x8) return s.PC;
  if (f & 0x2) return s.R[s.IRE & 7];
  return Reg(s, 8 + (s.IRE & 7u));
}

// Priority order: AT, then a stack pointer (USP when 0x4000 is also set, else the active one),
// then MOVEM's current register from MovemIndex, then the address register, and by default the
// data register. The last two take their number from IRE bits 11-9.
inline uint32_t& RX(S& s) {
  const uint16_t f = s.DecodeFlags;
  if (f & 0x2000) return s.AT;
  if (f & 0x1000) return (f & 0x4000) ? s.R[M68K_USP] : s.R[s.A7];
  if (f & 0x400) return Reg(s, s.MovemIndex & 15u);
  if (f & 0x800) return Reg(s, 8 + ((s.IRE >> 9) & 7u));
  return s.R[(s.IRE >> 9) & 7];
}

// The index register of a brief extension word (IR bits 15-12).
inline uint32_t& RxIR(S& s) { return Reg(s, s.IR >> 12); }

// Lo, Hi, SetLo and SetHi split or patch a 32-bit register as two 16-bit halves, which is how the
// routines move longs through the 16-bit ALU.
inline uint16_t Lo(uint32_t v) { return static_cast<uint16_t>(v); }
inline uint16_t Hi(uint32_t v) { return static_cast<uint16_t>(v >> 16); }
inline void SetLo(uint32_t& r, uint16_t v) { r = (r & 0xFFFF0000u) | v; }
inline void SetHi(uint32_t& r, uint16_t v) { r = (r & 0xFFFFu) | (static_cast<uint32_t>(v) << 16); }
// Keeps the high half of hi and puts lo under it: HiLo(0x12345678, 0xABCD) is 0x1234ABCD. Used to
// join an absolute long address or a popped long from TMP and the word just read.
inline uint32_t HiLo(uint32_t hi, uint16_t lo) { return (hi & 0xFFFF0000u) | lo; }
// Sign-extends a word to 32 bits: 0x8000 becomes 0xFFFF8000, 0x7FFF stays 0x00007FFF.
inline uint32_t Sx(uint16_t v) { return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(v))); }
// Only the low byte counts: Sxb(0x12FE) is 0xFFFFFFFE, that is -2, as for a short branch
// displacement or MOVEQ's data.
inline uint32_t Sxb(uint16_t v) { return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(v))); }
// A value written to a register at the operation's size: the low byte or
// the low word.
inline void SetSized(S& s, uint32_t& r, uint16_t v) {
  // In byte size the register's upper 24 bits stay as they were, so Scc Dn or a byte move changes
  // only bits 7-0; otherwise bits 31-16 stay.
  if (ByteOperand(s))
    r = (r & 0xFFFFFF00u) | (v & 0xFFu);
  else
    SetLo(r, v);
}
// The three-bit count field in IRE bits 11-9 encodes 1-7 directly and 0 means 8, so ADDQ #8 or a
// shift by an immediate 8 reads 0 there.
inline uint16_t Quick(const S& s) {
  const uint16_t q = (s.IRE >> 9) & 7;
  return q ? q : 8;
}
// Bit number modulo 16: a register's bit 20 tests bit 4 of the selected half; Condition cases 12
// and 28 look at BitNo bit 4 to choose the high or low word.
inline uint16_t Bit(const S& s) { return static_cast<uint16_t>(1u << (s.BitNo & 15)); }
// The bit of a bit instruction on memory: a byte, so the number is taken
// modulo 8 (the byte stands in both halves of the lane word).
inline uint16_t ByteBit(const S& s) { return static_cast<uint16_t>(1u << (s.BitNo & 7)); }
// Replicates a byte into both halves: 0x5A becomes 0x5A5A, so the value is right on whichever lane
// the bus uses.
inline uint16_t BothBytes(uint32_t byte) { return static_cast<uint16_t>((byte & 0xFF) * 0x101); }

// ---- decode, status register ----

inline void Decode(S& s) {
  // Makes the opcode that the sequencer latched into IRD the current one: after this, RX, RY,
  // AluFn and the size tests describe the next instruction. The routines call it at the point
  // where the old instruction no longer needs its own operands.
  s.IRE = s.IRD;
  s.DecodeFlags = M68KTables.DecodeFlags[s.IRD];
  s.AluColumn = M68KTables.AluColumn[s.IRD];
}

// Keeps only the defined bits: trace (15), supervisor (13), the mask (10-8) and X N Z V C (4-0).
inline uint16_t SRImage(const S& s) { return s.SR & 0xA71F; }

// Copies SR's condition bits into the loose flags; needed after SR was written from memory so that
// carry-ins (X for ADDX, C for ADDC) and later CopySR calls start from the new values.
inline void UnpackCCR(S& s) {
  s.X = (s.SR >> 4) & 1;
  s.N = (s.SR >> 3) & 1;
  s.Z = (s.SR >> 2) & 1;
  s.V = (s.SR >> 1) & 1;
  s.C = s.SR & 1;
}

// A request is taken when its level is above the mask, or is 7.
inline void ExamineInterrupt(S& s) {
  // Level 7 is taken even when the mask is 7. Example: level 3 with mask 2 sets the pending kind
  // 6, level 3 with mask 3 does not, and level 0 never does. This only sets the kind; the next
  // instruction start in M68K_Sequence routes to the interrupt entry.
  const uint8_t level = s.IPL & 7;
  if (level != 0 && (level > ((s.SR >> 8) & 7) || level == 7)) s.PendingException = 6;
}

// The SR write: the whole register (and A7 re-mapped), or only the CCR when
// the opcode's decode flags say so. A lowered mask takes a request that is
// still held.
void WriteSR(S& s) {
  // The incoming word is masked to the defined bits before either form is stored.
  const uint16_t v = s.DBIN & 0xA71F;
  // Decode flag bit 0 selects the CCR-only form, which keeps the system byte.
  if (s.DecodeFlags & 1) {
    s.SR = static_cast<uint16_t>((s.SR & 0xFF00) | (v & 0xFF));
  } else {
    s.SR = v;
    // A full write can change the supervisor bit, so A7 is re-pointed to USP or SSP at once;
    // without this the next stack access would use the old pointer.
    M68K_MapA7(s);
  }
  // Re-examined after every SR write so that a request held on IPL is taken as soon as the new
  // mask admits it.
  ExamineInterrupt(s);
}

// The exception vector x 4. Kind 6 (an interrupt): 24 + the level in DBIN.
// Otherwise by the running opcode: the reset sequence takes vector 0; the
// decoder's exception entry takes TRAP #n 32 + n, line 1010 10, line 1111
// 11 and every other opcode sent there 4 (illegal); a divide 5 (by zero),
// CHK 6 and TRAPV 7.
uint16_t ExceptionVector(S& s) {
  // The pending kind is read and cleared together, so each exception consumes its request once.
  const uint8_t kind = s.PendingException;
  s.PendingException = 0;
  uint32_t v;
  const uint16_t op = s.IRE;
  // DBIN holds the level here (itlx3 loads it): level 5 gives vector 29, offset 116.
  if (kind == 6)
    v = 24 + (s.DBIN & 7u);
  else if (s.ResetVector)
    v = 0;
  else if (M68KTables.A1[op] == Trap1Address) {
    // TRAP #n occupies 0x4E40-0x4E4F: TRAP #3 gives vector 35, offset 0x8C.
    if ((op & 0xFFF0) == 0x4E40)
      v = 32 + (op & 15u);
    else if ((op & 0xF000) == 0xA000)
      v = 10;
    else if ((op & 0xF000) == 0xF000)
      v = 11;
    else
      v = 4;
  } else if ((op & 0xF0C0) == 0x80C0)
    v = 5;
  else if ((op & 0xF1C0) == 0x4180)
    v = 6;
  else if (op == 0x4E76)
    v = 7;
  else
    v = 0;
  // Returned as a byte offset into the vector table; every vector is a long.
  return static_cast<uint16_t>(v * 4);
}

inline void InterruptSR(S& s) {
  // Only the condition bits survive; trace and the old mask are dropped, supervisor is set and the
  // mask becomes the request level. Example: SR 0x2304 with level 5 gives 0x2504.
  s.SR = static_cast<uint16_t>((s.SR & 0x1F) | 0x2000 | ((s.IPL & 7u) << 8));
}
// Every exception entry: supervisor state, trace off, A7 on SSP.
inline void EnterSupervisor(S& s) {
  // Unlike InterruptSR the mask is kept; the trace bit is cleared and the supervisor bit set, then
  // A7 is re-mapped to SSP.
  s.SR = static_cast<uint16_t>((s.SR | 0x2000) & ~0x8000u);
  M68K_MapA7(s);
}

// ---- ALU ----

inline void CopySR(S& s, uint8_t suffix) {
  // Each suffix writes only its named flags into SR; kX also copies C into X and writes all five.
  // The z variants first AND Z with SR's old Z, so the upper word of a long result keeps Z set
  // only when both words were zero: low word 0 sets SR's Z, an upper word of 0x0001 then gives Z =
  // 0. kz does only that AND and leaves SR alone.
  switch (suffix) {
    case kNone: return;
    case kzX: s.Z &= (s.SR >> 2) & 1; [[fallthrough]];
    case kX:
      s.X = s.C & 1;
      s.SR = static_cast<uint16_t>((s.SR & ~0x1Fu) | (s.X << 4) | (s.N << 3) | (s.Z << 2) | (s.V << 1) |
                                   (s.C & 1u));
      return;
    case kzN: s.Z &= (s.SR >> 2) & 1; [[fallthrough]];
    case kN:
      s.SR = static_cast<uint16_t>((s.SR & ~0x0Fu) | (s.N << 3) | (s.Z << 2) | (s.V << 1) | (s.C & 1u));
      return;
    case kzNZ: s.Z &= (s.SR >> 2) & 1; [[fallthrough]];
    case kNZ: s.SR = static_cast<uint16_t>((s.SR & ~0x0Cu) | (s.N << 3) | (s.Z << 2)); return;
    case kzZ: s.Z &= (s.SR >> 2) & 1; [[fallthrough]];
    case kZ: s.SR = static_cast<uint16_t>((s.SR & ~0x04u) | (s.Z << 2)); return;
    case kz: s.Z &= (s.SR >> 2) & 1; return;
    default: return;
  }
}

// Result at the operation's size: in byte size the high byte is a's.
inline void SetResult(S& s, uint32_t r, uint16_t a, bool byte) {
  // In byte size the mask and sign bit shrink to bits 7-0, and ALU keeps a's high byte: a = 0x12FF
  // with r = 0x100 gives ALU 0x1200, Z 1, N 0.
  const uint32_t mask = byte ? 0xFFu : 0xFFFFu;
  const uint32_t sign = byte ? 0x80u : 0x8000u;
  s.ALU = static_cast<uint16_t>(byte ? ((a & 0xFF00u) | (r & 0xFFu)) : r);
  s.N = (r & sign) ? 1 : 0;
  s.Z = (r & mask) ? 0 : 1;
}

// Logical operations clear V and C and leave X, which CopySR does not write for these suffixes.
inline void Logic(S& s, uint32_t r, uint16_t a) {
  SetResult(s, r, a, ByteSize(s));
  s.V = 0;
  s.C = 0;
}

// d + a + carry-in: C with the half carry in bit 4.
inline void Add(S& s, uint16_t a, uint16_t d, uint32_t cin, uint16_t resultHigh) {
  // C carries more than the carry: bit 0 is the carry out of bit 7 or 15, bit 4 the carry out of
  // bit 3, which M68K_DecimalAdjust reads. CopySR uses only bit 0. Example: word 0x7FFF + 1 gives
  // 0x8000, V 1 (both operands positive, result negative), C 0x10.
  const bool byte = ByteSize(s);
  const uint32_t mask = byte ? 0xFFu : 0xFFFFu, sign = byte ? 0x80u : 0x8000u;
  const uint32_t r = (d & mask) + (a & mask) + cin;
  const uint32_t half = (((d & 0xFu) + (a & 0xFu) + cin) >> 4) & 1;
  SetResult(s, r, resultHigh, byte);
  s.V = (~(d ^ a) & (d ^ r) & sign) ? 1 : 0;
  s.C = static_cast<uint8_t>(((r >> (byte ? 8 : 16)) & 1) | (half << 4));
}

// d - a - borrow-in: C holds the borrow, the half borrow in bit 4 and the
// subtraction mark in bit 5.
inline void Sub(S& s, uint16_t a, uint16_t d, uint32_t bin, uint16_t resultHigh) {
  // The uint32 arithmetic wraps below zero, so bit 8 or 16 of r is the borrow. Example: byte 0x00
  // - 0x01 gives r 0xFFFFFFFF, ALU low byte 0xFF, N 1, and C 0x31 (borrow, half borrow,
  // subtraction mark). V is set when the operands differ in sign and the result's sign differs
  // from d's.
  const bool byte = ByteSize(s);
  const uint32_t mask = byte ? 0xFFu : 0xFFFFu, sign = byte ? 0x80u : 0x8000u;
  const uint32_t r = (d & mask) - (a & mask) - bin;
  const uint32_t half = (((d & 0xFu) - (a & 0xFu) - bin) >> 4) & 1;
  SetResult(s, r, resultHigh, byte);
  s.V = ((d ^ a) & (d ^ r) & sign) ? 1 : 0;
  s.C = static_cast<uint8_t>(((r >> (byte ? 8 : 16)) & 1) | (half << 4) | 0x20);
}

// One-bit shifts of ALU, of its low byte or of the pair ALUE:ALU, by the
// size in IRE bits 7-6 (00 byte, 10 long, else word).
void Shift(S& s, uint8_t op) {
  // Size 1 and 3 both give a word, so memory shifts with size bits 11 run as word shifts.
  const unsigned size = (s.IRE >> 6) & 3;
  const uint32_t width = size == 0 ? 8 : size == 2 ? 32 : 16;
  const uint32_t top = 1u << (width - 1);
  const uint32_t mask = width == 32 ? 0xFFFFFFFFu : (1u << width) - 1;
  // A long shift runs on ALUE:ALU with ALUE as the high half.
  const uint32_t v = size == 0 ? (s.ALU & 0xFFu) : size == 2 ? ((static_cast<uint32_t>(s.ALUE) << 16) | s.ALU) : s.ALU;
  uint32_t r = 0, out = 0;
  uint8_t overflow = 0;
  switch (op) {
    case kAsl:
      out = v & top;
      r = (v << 1) & mask;
      // V is set when the bit shifted into the sign position differs from the old sign: byte 0x40
      // shifted left gives 0x80 and V.
      overflow = ((r ^ v) & top) ? 1 : 0;
      break;
    // The sign bit is copied back in, so 0x80 (byte) becomes 0xC0.
    case kAsr: out = v & 1; r = (v >> 1) | (v & top); break;
    case kLsl: out = v & top; r = (v << 1) & mask; break;
    case kLsr: out = v & 1; r = v >> 1; break;
    case kRol: out = v & top; r = ((v << 1) | (out ? 1 : 0)) & mask; break;
    case kRor: out = v & 1; r = (v >> 1) | (out ? top : 0); break;
    // X is only read here; it changes when CopySR's kX copies C into it.
    case kRoxl: out = v & top; r = ((v << 1) | (s.X & 1u)) & mask; break;
    case kRoxr: out = v & 1; r = (v >> 1) | ((s.X & 1) ? top : 0); break;
    default: break;
  }
  // The byte form keeps ALU's high byte, as SetResult does; N and Z come from the byte alone.
  if (size == 0) {
    s.ALU = static_cast<uint16_t>((s.ALU & 0xFF00u) | r);
    s.N = (r >> 7) & 1;
    s.Z = r ? 0 : 1;
  } else {
    if (size == 2) s.ALUE = static_cast<uint16_t>(r >> 16);
    s.ALU = static_cast<uint16_t>(r);
    s.N = (s.ALU >> 15) & 1;
    s.Z = s.ALU ? 0 : 1;
  }
  // ASL's V stays set once the sign bit has changed at any step; the
  // operand's load before the first step cleared it.
  s.V = op == kAsl ? static_cast<uint8_t>(s.V | overflow) : 0;
  // C is the bit shifted out; for a multi-step shift it holds the last one.
  s.C = out ? 1 : 0;
}

void Primitive(S& s, uint8_t op, uint16_t a, uint16_t d) {
  // Each case sets ALU and the loose flags only; writing them into SR is left to CopySR in AluFn.
  switch (op) {
    case kOff: return;
    case kAnd: Logic(s, a & d, a); return;
    case kOr: Logic(s, a | d, a); return;
    case kEor: Logic(s, a ^ d, a); return;
    case kAdd: Add(s, a, d, 0, a); return;
    case kAddx: Add(s, a, d, s.X & 1u, a); return;
    case kAddc: Add(s, a, d, s.C & 1u, a); return;
    // The decimal step: the correction d added to or subtracted from the
    // binary result a, C (and X) also set by the carry or borrow of the
    // binary step before it.
    case kAddKeep:
    case kSubKeep: {
      // The carry or borrow of the binary step is saved first, because the correction step
      // computes a fresh C that would otherwise lose it. Example: 0x45 + 0x55 gives binary 0x9A;
      // correction 0x66 added gives 0x00 with carry, so the BCD result is 00 and C 1.
      const uint8_t before = s.C & 1;
      if (op == kAddKeep)
        Add(s, a, d, 0, a);
      else
        Sub(s, d, a, 0, a);
      s.C |= before;
      return;
    }
    case kSub: Sub(s, a, d, 0, a); return;
    case kSubx: Sub(s, a, d, s.X & 1u, a); return;
    case kSubc: Sub(s, a, d, s.C & 1u, a); return;
    // Subtraction without overflow: V is cleared after the borrow and flags are computed.
    case kSubv: Sub(s, a, d, 0, a); s.V = 0; return;
    // d + ~a equals d - a - 1; with the carry-in of kNsubc it becomes d - a - 1 + C. Example: word
    // d 5, a 3 gives 0x10001, so ALU 1 with a carry.
    case kNsub: Add(s, static_cast<uint16_t>(~a), d, 0, a); return;
    case kNsubc: Add(s, static_cast<uint16_t>(~a), d, s.C & 1u, a); return;
    case kExt: {
      // The low byte sign-extended to a word: 0x0080 becomes 0xFF80, N 1.
      const uint16_t r = static_cast<uint16_t>(Sxb(a));
      s.ALU = r;
      s.N = r >> 15;
      s.Z = r ? 0 : 1;
      s.V = 0;
      s.C = 0;
      return;
    }
    case kMul: {
      // The bit entering at the top: MULU's carry of the last addition;
      // for MULS (IRE bit 8) the sign of the partial product, which is
      // ALU's top bit unless the last addition or subtraction overflowed.
      const uint16_t alu = s.ALU, alue = s.ALUE;
      const uint32_t top = (s.IRE & 0x100) ? ((alu >> 15) ^ s.V) & 1u : s.C & 1u;
      // The pair ALU:ALUE shifts right one place: ALU bit 0 moves to ALUE bit 15 and the computed
      // bit enters ALU bit 15. N and Z come from ALUE; V and C are cleared for the next step.
      s.ALUE = static_cast<uint16_t>(((alu & 1u) << 15) | (alue >> 1));
      s.ALU = static_cast<uint16_t>((top << 15) | (alu >> 1));
      s.N = s.ALUE >> 15;
      s.Z = s.ALUE ? 0 : 1;
      s.V = 0;
      s.C = 0;
      return;
    }
    case kDiv0:
    case kDiv1: {
      // The pair ALU:ALUE shifts left one place: ALUE bit 15 moves into ALU bit 0, and the
      // quotient bit (1 for kDiv1, 0 for kDiv0) enters at ALUE bit 0. The flags are left
      // unchanged.
      const uint16_t alue = s.ALUE;
      s.ALUE = static_cast<uint16_t>((alue << 1) | (op == kDiv1 ? 1 : 0));
      s.ALU = static_cast<uint16_t>((s.ALU << 1) | (alue >> 15));
      return;
    }
    // Every operation not listed above is treated as one of the shifts or rotates.
    default: Shift(s, op); return;
  }
}

// The ALU functions by column, and in columns 16-31 the same operations
// without the copy into SR (opcodes whose destination is an address
// register); filled by the step-table build.
TM68KAluCell AluCells[12][32];

inline void AluFn(S& s, int n, uint16_t a, uint16_t d) {
  // n counts from 1 (functions 1-12). The column is masked to 0-31, so it stays inside the table.
  // A kOff cell changes neither ALU nor any flag.
  const TM68KAluCell c = AluCells[n - 1][s.AluColumn & 31];
  if (c.Op == kOff) return;
  Primitive(s, c.Op, a, d);
  CopySR(s, c.Suffix);
}
// ALU := v with the and primitive's status; ALU := sxb(v) with ext's.
inline void AluSet(S& s, uint16_t v) { Primitive(s, kAnd, v, 0xFFFF); }
// Neither AluSet nor AluExt copies into SR: they set ALU and the loose flags only, so SR keeps
// what the instruction has already produced.
inline void AluExt(S& s, uint16_t v) { Primitive(s, kExt, v, 0); }

// ---- bus ----

enum : uint32_t {
  // Sequence k occupies slots 1024 + 3k to 1026 + 3k: kSeqWrite (5) starts at slot 1039 with idle,
  // latch and word write.
  kSeqIRC = 0, kSeqIR, kSeqIRCIR, kSeqLanesHigh, kSeqLanesLow, kSeqWrite, kSeqWriteEven, kSeqWriteSized,
  kSeqLanes,
};
// MicroStep now points into the bus-slot area instead of a micro address; the sequence's last slot
// calls End, and M68K_Sequence puts MicroStep back on a micro address.
inline void Seq(S& s, uint32_t k) { s.MicroStep = 1024 + 3 * k; }

// Word access, or the byte lane of AOB.
inline void SelectLanes(S& s) {
  // BusCycle 0 is a word access; for a byte operand an odd address gives 1 (the low, odd lane) and
  // an even one 2 (the high, even lane). Example: a byte at 0x1001 gives 1.
  s.BusCycle = (s.DecodeFlags & 0x30) == 0 ? 0 : (s.AOB & 1) ? 1 : 2;
}
inline uint16_t Lanes(S& s, uint16_t v) {
  SelectLanes(s);
  // For a byte access the value is doubled into both halves, so the write carries it on whichever
  // lane BusCycle selects.
  return s.BusCycle ? BothBytes(v) : v;
}

inline uint16_t ReadWord(S& s) {
  // ReadLanes 0 marks a whole-word read, so LaneWord later returns DBUF unchanged.
  s.ReadLanes = 0;
  const uint32_t a = s.AOB & 0xFFFFFFu;
  const uint8_t high = s.Read(a);
  const uint8_t low = s.Read((a & 0xFF0000u) | ((a + 1) & 0xFFFFu));
  // Big-endian: the byte at the even address is the high half.
  s.DBUF = static_cast<uint16_t>((high << 8) | low);
  return s.DBUF;
}

// The lanes of AOB read; the byte read stands in both halves.
inline uint16_t ReadLanes(S& s) {
  // Only the selected lane is read and merged into the previous DBUF: BusCycle 1 reads the odd
  // byte into bits 7-0, 2 the even byte into bits 15-8, 0 both. The byte read comes back in both
  // halves, as the operand routines expect; ReadLanes records the lane for LaneWord.
  SelectLanes(s);
  s.ReadLanes = s.BusCycle;
  const uint32_t a = s.AOB & 0xFFFFFFu;
  uint16_t v = s.DBUF;
  if (s.BusCycle != 1) v = static_cast<uint16_t>((v & 0x00FF) | (s.Read(a) << 8));
  if (s.BusCycle != 2) v = static_cast<uint16_t>((v & 0xFF00) | s.Read(a | 1));
  s.DBUF = v;
  if (s.BusCycle == 1) return BothBytes(v);
  if (s.BusCycle == 2) return BothBytes(v >> 8);
  return v;
}

// The address goes out even-aligned; the lane choice travels in BusCycle (0 word, 1 odd byte, 2
// even byte).
inline void WriteBus(S& s) { s.Write(s.AOB & 0xFFFFFEu, s.DBUF, s.BusCycle); }

// MOVEP's byte writes: the lane of AOB, so from an odd address every
// second byte is an odd one. (The even-byte sequence, which no routine
// starts now, stays for a state saved inside it.)
inline void SeqWriteLane(S& s) {
  s.BusCycle = (s.AOB & 1) ? 1 : 2;
  Seq(s, kSeqWriteSized);
}

// Every routine that does not start a bus sequence ends through here: the trace hook if an
// instruction just started, then the next micro address.
inline void End(S& s) { M68K_EndStep(s); }

// ---- conditions ----

// Whether condition code cc (0-15) holds for the flags f (SR bits 3-0: N Z
// V C).
constexpr bool Holds(unsigned cc, unsigned f) {
  // The 68000's sixteen conditions in order: T, F, HI, LS, CC, CS, NE, EQ, VC, VS, PL, MI, GE, LT,
  // GT, LE.
  const bool c = f & 1, v = f & 2, z = f & 4, n = f & 8;
  switch (cc) {
    case 0: return true;
    case 1: return false;
    case 2: return !c && !z;
    case 3: return c || z;
    case 4: return !c;
    case 5: return c;
    case 6: return !z;
    case 7: return z;
    case 8: return !v;
    case 9: return v;
    case 10: return !n;
    case 11: return n;
    case 12: return n == v;
    case 13: return n != v;
    case 14: return !z && n == v;
    default: return z || n != v;
  }
}
// Per condition code, bit f set where it holds for the flags f.
struct TConditionTable {
  uint16_t Mask[16];
  // Built at compile time: for each condition, bit f is set when it holds for flag nibble f.
  // Example: EQ (7) holds where Z (bit 2) is set, so its mask is 0xF0F0.
  constexpr TConditionTable() : Mask() {
    for (unsigned cc = 0; cc < 16; cc++)
      for (unsigned f = 0; f < 16; f++)
        if (Holds(cc, f)) Mask[cc] = static_cast<uint16_t>(Mask[cc] | (1u << f));
  }
};
constexpr TConditionTable kConditions;

// The condition code in IRE bits 11-8, tested on SR.
inline bool CC(const S& s) { return (kConditions.Mask[(s.IRE >> 8) & 15] >> (s.SR & 15)) & 1; }

uint8_t Condition(const S& s, unsigned c) {
  // Returns the two-bit branch selector that M68K_Sequence puts in bits 7-6 of the next address.
  // The condition number comes from bits 5-1 of the micro word, and numbers not listed give 0.
  // Several cases read SR rather than the loose flags.
  const uint16_t sr = s.SR;
  switch (c) {
    // IR holds a brief extension word here; its bit 11 (long index) picks the ldmx4-style path.
    case 0: return (s.IR & 0x800) ? 3 : 0;
    // AU serves as a loop counter: the routines decrement it, and this selects the exit once it
    // reaches 0.
    case 1: return s.AU == 0 ? 1 : 3;
    case 2: return (sr & 1) ? 0 : 1;
    case 3: return (sr & 4) ? 3 : 0;
    case 4: return (sr & 4) ? 3 : (sr & 8) ? 1 : 2;
    case 5: return (sr & 8) ? 3 : 1;
    case 6: return (sr & 0xC) ? 1 : 3;
    // Multiply step: ALUE bit 0 clear gives 3; otherwise the signed form (IRE bit 8) gives 2 and
    // the unsigned form 1.
    case 7: return !(s.ALUE & 1) ? 3 : (s.IRE & 0x100) ? 2 : 1;
    case 8:
      if (s.AU == 0) return 0;
      if (!(s.IRE & 0x100)) return (s.ALUE & 2) ? 1 : 3;
      if (!(s.ALUE & 2)) return (s.ALUE & 1) ? 1 : 3;
      return (s.ALUE & 1) ? 3 : 2;
    case 9: return CC(s) ? 3 : 1;
    case 10: return (s.C & 1) ? 3 : 0;
    case 11: return (sr & 0xA) ? 3 : 0;
    case 12: return (s.BitNo & 0x10) ? 1 : 3;
    case 13: return (sr & 2) ? 0 : 3;
    // DBIN holds a MOVEM register mask consumed by M68K_MovemScan; when it is empty the result is
    // 0, otherwise IRE bit 6 picks 3 or 2.
    case 14: return s.DBIN == 0 ? 0 : (s.IRE & 0x40) ? 3 : 2;
    case 17: return s.AU == 0 ? 0 : 3;
    case 18: return (sr & 1) ? 2 : 3;
    case 21: return (sr & 8) ? 3 : 2;
    case 25: return CC(s) ? 3 : 2;
    case 28: return (s.BitNo & 0x10) ? 2 : 3;
    default: return 0;
  }
}

// ---- micro-routines ----
// One routine per line of the micro-program's routine list; several words
// share one. Each either ends the step (End) or starts a bus-cycle sequence
// (Seq), whose last slot ends it.

#define MR(name) void name(S& s)

// At reset ExceptionVector returns 0 because ResetVector is still set, so DBIN starts as the
// address of the reset vectors; rstp2 takes it into AU.
MR(rstp1) { s.DBIN = ExceptionVector(s); End(s); }
MR(bser1) { s.TMP = s.AOB; s.AU = s.PC; s.DBIN = SRImage(s); End(s); }
MR(adrw1) { AluSet(s, s.IRC); s.AOB = RY(s); s.TMP = RY(s); End(s); }
MR(adsl3) { s.AOB = s.AU; s.TMP = s.AU; s.DT = s.IRC; s.ALUE = s.IRC; s.AU = s.PC + 4; Seq(s, kSeqIRC); }
MR(asbb5) { s.AOB = s.PC; AluFn(s, 4, s.DT, s.IRC); End(s); }
// The high word of the register goes to the stack at AU and AU steps down one word; M68K_MovemScan
// picks the next register at once so RX changes for the following routine.
MR(push6) { s.DOB = Hi(RX(s)); s.AOB = s.AU; s.TMP = s.AU; s.AU -= 2; M68K_MovemScan(s); Seq(s, kSeqWrite); }
MR(rbrb3) { SetSized(s, RX(s), s.ALU); s.AU = s.PC + 2; Decode(s); End(s); }
MR(rcal2) { AluFn(s, 8, Hi(RX(s)), Hi(RY(s))); s.IRC = s.IR = ReadWord(s); End(s); }
// MOVEQ: the byte in IRE bits 7-0 becomes the whole register. Flags come from the low word, which
// gives the long's N and Z because the value is an extended byte: MOVEQ #-1 writes 0xFFFFFFFF with
// N 1 and Z 0.
MR(rlql1) {
  s.AOB = s.AU; s.PC = s.AU; s.AU += 2;
  s.DBIN = Lo(Sxb(s.IRE)); RX(s) = Sxb(s.IRE); AluFn(s, 1, Lo(Sxb(s.IRE)), 0xFFFF); End(s);
}
MR(rmil2) { s.AOB = s.AU; s.AU += 2; s.DOB = Lo(RY(s)); AluFn(s, 1, Lo(RY(s)), 0xFFFF); Seq(s, kSeqWrite); }
MR(rmil3) { RX(s) = s.AU; s.AOB = s.PC; s.AU = s.PC + 2; AluFn(s, 2, s.DT, 0xFFFF); Decode(s); Seq(s, kSeqIRCIR); }
MR(rmml2) { s.DOB = s.ALU; s.AOB = s.AU; s.AU -= 2; AluFn(s, 2, Hi(RY(s)), 0xFFFF); Seq(s, kSeqWrite); }
MR(rmrl2) { s.AOB = s.AU; s.DOB = Lo(RY(s)); AluFn(s, 1, Lo(RY(s)), 0xFFFF); s.AU = s.PC; Seq(s, kSeqWrite); }
MR(malw2) { s.AOB = HiLo(s.TMP, s.IRC); s.DOB = Lanes(s, s.ALU); s.AU = s.PC + 2; Seq(s, kSeqWriteSized); }
// TRAPV taken: AU is set two below SSP for the first push, ALU holds PC's low word to be written
// first, and the unit enters supervisor state.
MR(trpv3) { s.AU = s.R[M68K_SSP] - 2; AluSet(s, Lo(s.PC)); EnterSupervisor(s); s.IRC = ReadWord(s); End(s); }
MR(mmiw2) { RX(s) = s.AU; s.AOB = s.PC; s.AU = s.PC + 2; Decode(s); Seq(s, kSeqIRCIR); }
MR(mmml2) { s.DOB = s.ALU; s.AOB = s.AU; s.AU -= 2; AluFn(s, 2, s.DT, 0xFFFF); Seq(s, kSeqWrite); }
MR(mmmw2) { RX(s) = s.AU; s.AOB = s.AU; s.DOB = Lanes(s, s.ALU); s.AU = s.PC + 2; Decode(s); Seq(s, kSeqWriteSized); }
MR(mmrw3) { Decode(s); s.IRC = s.IR = ReadWord(s); End(s); }
// MOVEM's indexed form: the sequencer takes "ldmx3" for a word index and
// "ldmx4" for a long one (IR bit 11), as for every other indexed mode, so
// "ldmx3" adds the sign-extended word and "ldmx4" the whole register.
MR(ldmx3) { s.AU += Sx(Lo(RxIR(s))); s.IR = ReadWord(s); End(s); }
MR(mpil3) { s.AOB = s.AU; s.AU += 2; Seq(s, kSeqLanesLow); }
MR(mulm6) {
  // PC is rebuilt from TMP in two halves (mulm4 the low word, here the high one), TMP having kept
  // the address mulm1 or mulr1 saved. The product goes to the register as ALU (high word) over
  // ALUE (low word).
  s.AU = s.TMP + 2; SetHi(s.PC, Hi(s.TMP)); SetLo(RX(s), s.ALUE); SetHi(RX(s), s.ALU);
  AluFn(s, 2, s.ALU, 0xFFFF); Decode(s); End(s);
}
// Each pair of byte reads builds one word in IRC: the high-lane sequence fills bits 15-8, the
// low-lane sequence bits 7-0; this word becomes the register's high half.
MR(mpil4) { s.AOB = s.AU; s.AU += 2; SetHi(RX(s), s.IRC); Seq(s, kSeqLanesHigh); }
MR(mpiw3) { s.AOB = s.AU; s.AU = s.PC + 4; Seq(s, kSeqLanesLow); }
// MOVEP writes from the register's top byte down (bits 31-24, 23-16, 15-8, 7-0), stepping AU by 2
// so every byte goes to every other address.
MR(mpol2) { s.AOB = s.AU; s.AU += 2; s.DOB = BothBytes(RX(s) >> 24); SeqWriteLane(s); }
MR(mpol3) { s.AOB = s.AU; s.AU += 2; s.DOB = BothBytes(RX(s) >> 16); SeqWriteLane(s); }
// UnpackCCR follows WriteSR so the loose flags match the popped status before any later ALU step
// reads X or C.
MR(rtr4) { RX(s) = s.AU; SetHi(s.TMP, s.IRC); WriteSR(s); UnpackCCR(s); s.IRC = ReadWord(s); End(s); }
MR(sftm2) { s.AU = s.TMP; AluFn(s, 10, s.ALU, 0xFFFF); s.IRC = s.IR = ReadWord(s); End(s); }
MR(mpiw4) { s.AOB = s.AU; s.PC = s.AU; s.AU += 2; SetLo(RX(s), s.IRC); Decode(s); Seq(s, kSeqIRCIR); }
MR(srrl5) { AluFn(s, 2, s.DT, 0xFFFF); s.AU = s.PC + 2; Decode(s); End(s); }
MR(stiw2) { AluFn(s, 3, s.DBIN, Lo(RX(s))); End(s); }
MR(stiw3) { s.AU += 2; s.DBIN = s.ALU; End(s); }
MR(stiw4) { WriteSR(s); UnpackCCR(s); End(s); }
// The base is the register plus the sign-extended displacement; MovemScan picks the first register
// of the mask before the transfers begin.
MR(stmd3) { s.PC = s.AU; s.AU = Sx(s.IRC) + RY(s); M68K_MovemScan(s); s.IR = ReadWord(s); End(s); }
MR(stmr2) { s.PC = s.AU; s.AU = RY(s); M68K_MovemScan(s); s.IR = ReadWord(s); End(s); }
MR(stmw2) { s.AU = s.TMP; AluSet(s, s.DBIN); s.IRC = s.IR = ReadWord(s); End(s); }
MR(stmx1) { s.AOB = s.AU; s.AU += 4; s.DBIN = s.IRC; Seq(s, kSeqIRCIR); }
MR(strw2) { SetLo(RY(s), s.DBIN); s.IRC = s.IR = ReadWord(s); End(s); }
MR(swap1) { s.AOB = s.AU; s.PC = s.AU; s.DT = Lo(RY(s)); SetHi(s.TMP, Lo(RY(s))); AluFn(s, 1, Hi(RY(s)), 0xFFFF); End(s); }
// SWAP: the result's high word is the old low word (kept in TMP's high half by swap1) and its low
// word the old high word, passed through ALU function 1; function 2 then adds the flags of the
// second half.
MR(swap2) {
  RY(s) = HiLo(s.TMP, s.ALU); s.AU += 2; AluFn(s, 2, s.DT, 0xFFFF); Decode(s);
  s.IRC = s.IR = ReadWord(s); End(s);
}
// TAS on memory: the byte with bit 7 set is written back at the address in
// TMP; AU keeps the next prefetch address, so the instruction goes on from
// there as the other memory forms do.
MR(tasm1) { AluFn(s, 3, 0x80, s.IRC); End(s); }
// The modified byte goes back to the address in TMP on its lane, while function 1 takes the flags
// from the byte as it was read, before bit 7 was set.
MR(tasm2) { s.AOB = s.TMP; s.DOB = Lanes(s, s.ALU); AluFn(s, 1, s.IRC, 0xFFFF); Seq(s, kSeqWriteSized); }
MR(mpow2) { s.AOB = s.AU; s.AU += 2; s.DOB = BothBytes(RX(s) >> 8); SeqWriteLane(s); }
// After the last byte AU returns to PC + 4, the prefetch address past the displacement word.
MR(mpow3) { s.AOB = s.AU; s.AU = s.PC + 4; s.DOB = BothBytes(RX(s)); SeqWriteLane(s); }
MR(leaa2) { RX(s) = s.TMP; s.AU = s.PC + 2; Decode(s); s.IRC = s.IR = ReadWord(s); End(s); }
MR(rset5) { s.AOB = s.PC; s.AU = s.PC + 2; Decode(s); Seq(s, kSeqIRCIR); }
MR(mrgl2) { SetHi(RX(s), s.ALUE); AluFn(s, 2, s.DT, 0xFFFF); Decode(s); s.IRC = s.IR = ReadWord(s); End(s); }
MR(smal3) { s.AOB = s.AU; s.AU += 2; SetLo(s.TMP, s.IRC); End(s); }
MR(mrgm1) { s.AOB = s.AU; s.PC = s.AU; s.AU += 2; RX(s) = Sx(s.IRC); End(s); }
MR(mulm3) { AluFn(s, 8, s.DT, s.ALU); End(s); }
MR(btsr3) { AluFn(s, 1, Hi(RY(s)), Bit(s)); Decode(s); End(s); }
MR(mstw1) { s.AU -= 2; s.DBIN = s.IRC; End(s); }
MR(dvs07) { AluFn(s, 4, s.DT, Lo(s.TMP)); End(s); }
MR(dvs05) { s.DT = s.ALU; s.AU = 0x10; SetLo(s.TMP, Hi(RX(s))); AluFn(s, 1, Hi(RX(s)), 0xFFFF); End(s); }
MR(mulm1) { s.AOB = s.AU; s.TMP = s.AU; s.AU = 0xF; s.ALUE = s.IRC; s.DT = Lo(RX(s)); AluFn(s, 1, Lo(RX(s)), 0); End(s); }
MR(mulr1) {
  s.AOB = s.AU; s.TMP = s.AU; s.AU = 0xF; s.DT = Lo(RX(s)); s.ALUE = Lo(RY(s)); AluFn(s, 1, Lo(RY(s)), 0); End(s);
}
MR(mmdw1) { s.AOB = s.AU; s.PC = s.AU; s.AU = Sx(s.ALU) + RX(s); AluFn(s, 1, s.IRC, 0xFFFF); Seq(s, kSeqIR); }
MR(mmmw1) { s.AOB = s.AU; s.PC = s.AU; s.AU = RX(s) - StepOf(s, RX(s)); AluFn(s, 1, s.IRC, 0xFFFF); Seq(s, kSeqIRCIR); }
MR(mmrl1) {
  s.PC = s.AU; s.DOB = s.ALUE; s.AOB = RX(s); s.AU = RX(s) + 2; AluFn(s, 1, s.IRC, 0xFFFF); Seq(s, kSeqWrite);
}
// RESET holds the reset line for 124 steps: "rset2" starts AU at 126 - 2,
// and each round of "rset3" (AU -= 2) and "rset4" takes two steps until AU
// reaches 0; then "rset5" goes on with the next instruction.
MR(rset1) { s.PC = s.AU; s.TMP = Sx(s.DBIN); AluSet(s, 126); End(s); }
// STOP: loads SR from its immediate word (the SR write, which also takes a
// request the new mask lets through) and waits, its word dispatching the
// same opcode again. PC stays on the immediate word; when the interrupt
// entry follows, PC moves past it so that the entry pushes the address
// after STOP.
MR(stop1) {
  s.DBIN = s.IRC;
  WriteSR(s);
  AluSet(s, 0);
  s.PC = s.NextMicroAddress == Itlx1Address ? s.AU + 2 : s.AU - 2;
  End(s);
}
// TAS Dn: N and Z from the register's low byte before bit 7 was set.
MR(tasr2) {
  // DT holds the register's low word from tasr1; Sxb puts the byte's sign into bit 15, so the
  // word-size flag step sees the byte's N: 0x0080 gives 0xFF80, N 1; 0x0000 gives Z 1.
  SetLo(RY(s), s.ALU); s.AU += 2; AluFn(s, 1, Lo(Sxb(s.DT)), 0xFFFF); Decode(s);
  s.IRC = s.IR = ReadWord(s); End(s);
}
MR(trap2) { s.AU = s.R[M68K_SSP] - 2; AluSet(s, Lo(s.PC)); EnterSupervisor(s); End(s); }
MR(trap4) {
  s.DOB = s.ALU; s.R[M68K_SSP] = s.AU; s.AOB = s.AU; s.DBIN = ExceptionVector(s); AluSet(s, Hi(s.PC));
  s.AU += 2; Seq(s, kSeqWrite);
}
MR(tsml2) { AluFn(s, 2, s.DT, 0xFFFF); Decode(s); s.IRC = s.IR = ReadWord(s); End(s); }
MR(tsrl2) { AluFn(s, 2, Hi(RY(s)), 0xFFFF); Decode(s); s.IRC = s.IR = ReadWord(s); End(s); }
MR(unlk3) { RX(s) = s.AU; s.AOB = s.PC; s.AU = s.PC + 2; End(s); }
MR(unlk4) { RY(s) = HiLo(s.TMP, s.IRC); Decode(s); s.IRC = s.IR = ReadWord(s); End(s); }
MR(link3) { s.DOB = Hi(s.TMP); s.AOB = s.AU; RY(s) = s.AU; s.AU += 2; Seq(s, kSeqWrite); }
MR(bbci2) { s.AU = s.PC + 2; Decode(s); End(s); }
MR(stmr5) { s.DOB = Lo(RX(s)); s.AOB = s.AU; s.AU += 2; M68K_MovemScan(s); Seq(s, kSeqWrite); }
MR(mrgw1) { s.AOB = s.AU; s.PC = s.AU; s.AU += 2; SetSized(s, RX(s), s.IRC); AluFn(s, 1, s.IRC, 0xFFFF); End(s); }
MR(leaa1) { s.AOB = s.AU; s.PC = s.AU; s.DBIN = s.IRC; s.TMP = RY(s); End(s); }
MR(dvumf) {
  SetHi(RX(s), Lo(s.TMP)); s.DT = s.ALU; AluFn(s, 9, s.ALU, 0xFFFF); s.AOB = s.PC; s.AU = s.PC + 2; End(s);
}
MR(mulm5) { AluFn(s, 5, s.DT, s.ALU); End(s); }
MR(push5) { s.DOB = Lo(RX(s)); s.AOB = s.AU; s.TMP = s.AU; s.AU -= 2; M68K_MovemScan(s); Seq(s, kSeqWrite); }
MR(nbcm1) { s.AOB = s.AU; s.PC = s.AU; AluFn(s, 4, s.IRC, 0); End(s); }
MR(dvum3) { s.AU = 0x10; SetLo(s.TMP, Hi(RX(s))); AluFn(s, 1, Hi(RX(s)), 0xFFFF); End(s); }
MR(nnrl2) { SetLo(RY(s), s.ALU); AluFn(s, 8, Hi(RY(s)), 0); s.IRC = s.IR = ReadWord(s); End(s); }
MR(paal2) { s.AOB = s.AU; s.PC = s.AU; SetLo(s.TMP, s.IRC); s.AU = RX(s) - 4; Seq(s, kSeqIR); }
MR(asxl6) { s.AOB = s.AU; s.TMP = s.AU; RX(s) = s.AU; s.AU += 2; AluFn(s, 4, s.ALU, s.IRC); Seq(s, kSeqIRC); }
MR(asxl7) { s.DOB = s.ALU; s.AOB = s.AU; s.AU = Sx(s.IRC); Seq(s, kSeqWrite); }
MR(asxl8) { s.AOB = s.PC; s.AU = s.TMP; AluFn(s, 8, s.DT, s.IRC); Seq(s, kSeqIRCIR); }
MR(asxw5) { s.AOB = s.PC; s.AU = s.TMP; AluFn(s, 4, s.DT, s.IRC); Seq(s, kSeqIRCIR); }
// Branch target: PC plus the sign-extended 16-bit displacement word.
MR(bbcw1) { s.AU = Sx(s.IRC) + s.PC; End(s); }
// Bit change on memory, first step: function 3 tests the bit in the read byte, and DT keeps the
// byte for the changing step.
MR(bcsm1) { s.AOB = s.AU; s.PC = s.AU; s.AU += 2; s.DT = s.IRC; AluFn(s, 3, s.IRC, ByteBit(s)); Seq(s, kSeqIRCIR); }
// Second step: function 1 changes the bit in the saved byte, and the result is written back at TMP
// on the byte's lane.
MR(bcsm2) { s.AOB = s.TMP; s.DOB = Lanes(s, s.ALU); AluFn(s, 1, s.DT, ByteBit(s)); Decode(s); Seq(s, kSeqWriteSized); }
MR(cmmw4) { RX(s) = s.AU; s.AOB = s.PC; s.AU = s.PC + 2; AluFn(s, 4, s.ALU, s.IRC); Decode(s); Seq(s, kSeqIRCIR); }
MR(cpdl2) { AluFn(s, 8, Hi(RX(s)), s.ALUE); Decode(s); s.IRC = s.IR = ReadWord(s); End(s); }
MR(cpml2) { AluFn(s, 8, s.DT, Hi(RX(s))); s.IRC = s.IR = ReadWord(s); End(s); }
MR(cprl2) { AluFn(s, 8, Hi(RY(s)), Hi(RX(s))); s.IRC = s.IR = ReadWord(s); End(s); }
MR(cprm2) { AluFn(s, 8, Hi(s.TMP), Hi(RX(s))); s.IRC = s.IR = ReadWord(s); End(s); }
// JMP (An): the fetch goes to the target at once, and AU is set to the following word for the next
// prefetch.
MR(jmpa1) { s.AOB = RY(s); s.AU = RY(s) + 2; Seq(s, kSeqIR); }
MR(jsal2) { s.PC = s.AU; SetLo(s.TMP, s.IRC); s.AOB = HiLo(s.TMP, s.IRC); s.AU = RX(s) - 4; Seq(s, kSeqIR); }
MR(malw1) { SetHi(s.TMP, s.ALU); s.AOB = s.AU; s.PC = s.AU; AluFn(s, 1, s.IRC, 0xFFFF); Seq(s, kSeqIRC); }
MR(bbci3) { s.AOB = s.AU; s.AU += 2; Seq(s, kSeqIRCIR); }
MR(stmr4) { s.AOB = s.AU; s.AU += 2; s.DOB = Hi(RX(s)); Seq(s, kSeqWrite); }
MR(trpv2) { s.PC = s.AU; s.AU += 2; Decode(s); s.IRC = s.IR = ReadWord(s); End(s); }
MR(dvs16) { SetHi(s.TMP, Lo(s.TMP)); AluFn(s, 1, s.DT, 0xFFFF); End(s); }
// A divide's overflow: N and V set, C cleared.
MR(dvuma) { s.SR = static_cast<uint16_t>((s.SR | 0xA) & ~1u); Decode(s); s.IRC = s.IR = ReadWord(s); End(s); }
MR(rset3) { s.AU -= 2; End(s); }
MR(paaw1) { s.AOB = s.AU; s.PC = s.AU; s.AU = RX(s) - 4; s.TMP = Sx(s.IRC); Seq(s, kSeqIR); }
MR(ldmx4) { s.AU += RxIR(s); s.IR = ReadWord(s); End(s); }
MR(dvumd) { s.AOB = s.PC; s.AU = s.PC + 2; s.DT = s.ALU; AluFn(s, 12, s.ALU, 0xFFFF); End(s); }
MR(mulm4) { SetLo(s.PC, Lo(s.TMP)); s.AU -= 1; AluFn(s, 11, s.ALU, 0xFFFF); End(s); }
MR(bcsr4) { SetLo(RY(s), s.ALU); AluFn(s, 1, s.DT, Bit(s)); Decode(s); End(s); }
MR(push4) { s.DOB = Lo(RX(s)); s.AOB = s.AU; s.TMP = s.AU; s.AU -= 2; Seq(s, kSeqWrite); }
MR(dvs10) { s.ALUE = s.ALU; AluFn(s, 6, Hi(RX(s)), 0); End(s); }
// A long predecrement: the effective address is An - 4.
MR(pdcl1) { s.AU = RY(s) - 4; AluSet(s, s.IRC); End(s); }
MR(pdcl2) { s.AOB = s.AU; RY(s) = s.AU; s.AU += 2; Seq(s, kSeqIRC); }
MR(asxw2) { s.AOB = s.AU; RY(s) = s.AU; AluSet(s, s.IRC); End(s); }
MR(roaw1) { s.AOB = s.AU; s.PC = s.AU; AluFn(s, 4, Lo(RX(s)), Lo(RY(s))); End(s); }
MR(asxw3) { s.AU = RX(s) - StepOf(s, RX(s)); s.IRC = ReadLanes(s); End(s); }
MR(ldmr2) { s.PC = s.AU; s.AOB = RY(s); s.TMP = RY(s); s.AU = RY(s) + 2; M68K_MovemScan(s); Seq(s, kSeqIRC); }
MR(mmxw1) { s.AOB = s.AU; s.PC = s.AU; s.AU = Sx(s.ALU) + RX(s); End(s); }
MR(nnrw1) { s.AOB = s.AU; s.PC = s.AU; s.AU += 2; AluFn(s, 4, Lo(RY(s)), 0); End(s); }
MR(trap3) { s.DOB = s.ALU; s.AOB = s.AU; s.AU -= 4; AluSet(s, s.DBIN); Seq(s, kSeqWrite); }
// Word index: the low word of the index register (IR bits 15-12) is sign-extended and added;
// M68K_MovemScan runs here too because MOVEM shares the label.
MR(aixw2) { s.AU += Sx(Lo(RxIR(s))); M68K_MovemScan(s); s.IRC = s.IR = ReadWord(s); End(s); }
MR(bsri2) { s.DOB = Hi(s.TMP); RX(s) = s.AU; s.AOB = s.AU; s.AU += 2; Seq(s, kSeqWrite); }
// ALU holds the displacement byte, sign-extended by AluExt in ldmx1: extension word 0x10FE gives
// ALU 0xFFFE, so AU = An - 2, to which the index is added next.
MR(aixw1) { s.AOB = s.AU; s.AU = Sx(s.ALU) + RY(s); End(s); }
// EXG's first step keeps both registers (RY in AU, RX in TMP) so exge2 can write each into the
// other. The bit-instruction labels that share this routine take BitNo from RX's low word here.
MR(exge1) { s.AOB = s.AU; s.PC = s.AU; s.AU = RY(s); s.TMP = RX(s); s.BitNo = Lo(RX(s)); End(s); }
// DBIN := the word just read; for MOVEM this is the register mask that M68K_MovemScan consumes bit
// by bit.
MR(popm1) { s.AOB = s.AU; s.PC = s.AU; s.AU += 2; s.DBIN = s.IRC; Seq(s, kSeqIRCIR); }
MR(rmdw2) {
  s.AOB = s.AU; s.AU = s.PC + 2; s.DOB = Lanes(s, Lo(RY(s))); AluFn(s, 1, Lanes(s, Lo(RY(s))), 0xFFFF);
  Seq(s, kSeqWriteSized);
}
MR(chkr4) { s.PC = s.AU; s.AU += 2; Decode(s); s.IRC = s.IR = ReadWord(s); End(s); }
// Divide by zero: PC is taken from AU and its low word goes to ALU for the first push, then AU =
// SSP - 2 and the unit enters supervisor state.
MR(dvur3) { s.PC = s.AU; AluSet(s, Lo(s.AU)); s.AU = s.R[M68K_SSP] - 2; EnterSupervisor(s); End(s); }
MR(nnml2) { s.DOB = s.ALU; AluFn(s, 8, s.DT, 0); s.AOB = s.TMP; s.AU = s.TMP - 2; Seq(s, kSeqWrite); }
MR(tasr1) { s.AOB = s.AU; s.PC = s.AU; s.DT = Lo(RY(s)); AluFn(s, 3, 0x80, Lo(RY(s))); End(s); }
MR(peax5) { s.AOB = s.AU; s.PC = s.AU; s.AU = RX(s) - 4; Seq(s, kSeqIRCIR); }
MR(mawl3) { s.DOB = Lo(s.TMP); s.AOB = s.AU; s.AU = s.PC + 2; Decode(s); Seq(s, kSeqWrite); }
MR(stmx2) { s.PC = s.AU; s.AU -= 2; SetLo(s.TMP, s.IRC); AluExt(s, s.IRC); End(s); }
MR(ldmd3) { s.TMP = s.AU; s.AU = s.PC + 4; s.IR = ReadWord(s); End(s); }
MR(mpiw2) { s.AOB = s.AU; s.AU += 2; Seq(s, kSeqLanesHigh); }
// Bcc.S: target = PC + the sign-extended opcode byte; opcode 0x66FE gives a displacement of -2.
MR(bbci1) { s.DBIN = Lo(Sxb(s.IRE)); s.AU = Sxb(s.IRE) + s.PC; End(s); }
MR(nnmw1) { s.AOB = s.AU; s.PC = s.AU; s.AU = s.TMP; AluFn(s, 4, s.IRC, 0); Seq(s, kSeqIRCIR); }
// BSR: the return address goes to TMP and its low word to ALU, and AU is set four below RX for the
// long about to be pushed.
MR(bsri1) { s.TMP = s.PC; AluSet(s, Lo(s.PC)); s.AU = RX(s) - 4; End(s); }
MR(bsrw1) { s.TMP = s.AU; AluSet(s, Lo(s.AU)); s.AU = RX(s) - 4; End(s); }
MR(pinw2) { RY(s) = s.AU; s.AU = s.PC + 2; AluSet(s, s.DT); s.IRC = ReadLanes(s); End(s); }
MR(btsr2) { s.AU = s.PC + 2; s.DT = Lo(RY(s)); AluSet(s, Lo(RY(s))); s.IRC = s.IR = ReadWord(s); End(s); }
MR(chkm1) { s.AOB = s.AU; s.AU -= 2; s.DT = Lo(RX(s)); AluFn(s, 4, Lo(RX(s)), s.IRC); End(s); }
MR(chkr1) { s.AOB = s.AU; s.AU -= 2; s.DT = Lo(RX(s)); AluFn(s, 4, Lo(RX(s)), Lo(RY(s))); End(s); }
// CHK: "chkr1" or "chkm1" compares the bound with the register (bound -
// register), "chkr2" tests that (above the bound: the trap, N from the
// register) and takes the register's flags, "chkr3" tests its sign (below
// zero: the trap, N set); only "chkr4", with no trap, reads on.
MR(chkr2) { s.PC = s.AU; s.AU += 2; AluFn(s, 1, s.DT, 0xFFFF); End(s); }
// Divide setup: ALUE takes the dividend's low word, and the divisor goes to TMP's high half and to
// DT.
MR(dvum1) { s.PC = s.AU; s.ALUE = Lo(RX(s)); SetHi(s.TMP, s.IRC); s.DT = s.IRC; AluFn(s, 1, s.IRC, 0xFFFF); End(s); }
MR(adrl1) { AluSet(s, s.IRC); s.AOB = RY(s); s.AU = RY(s) + 2; Seq(s, kSeqIRC); }
MR(dvur1) {
  s.PC = s.AU; s.ALUE = Lo(RX(s)); SetHi(s.TMP, Lo(RY(s))); s.DT = Lo(RY(s)); AluFn(s, 1, Lo(RY(s)), 0xFFFF); End(s);
}
MR(sccb1) { s.AOB = s.AU; s.PC = s.AU; s.BitNo = s.IRC; AluSet(s, 0); End(s); }
// AU is set two below PC, and DBIN takes the SR image to be pushed, captured here before any
// exception changes SR.
MR(dvur2) { s.AU = s.PC - 2; s.DBIN = SRImage(s); End(s); }
// The exception entry: as "dvur2", and an opcode the decoder sends here
// other than TRAP #n (line 1010, line 1111, an illegal opcode) pushes its
// own address rather than the next one.
MR(trap1) {
  const uint16_t op = s.IRE;
  if (M68KTables.A1[op] == Trap1Address && (op & 0xFFF0) != 0x4E40) s.PC -= 2;
  dvur2(s);
}
MR(rorw1) { s.AOB = s.AU; s.PC = s.AU; s.TMP = Sx(Lo(RY(s))); AluFn(s, 4, Lo(RY(s)), Lo(RX(s))); End(s); }
MR(adsw1) { s.AOB = s.AU; s.AU = Sx(s.IRC) + RY(s); Seq(s, kSeqIRCIR); }
MR(romw1) { s.AOB = s.AU; s.PC = s.AU; s.TMP = Sx(s.IRC); AluFn(s, 4, s.IRC, Lo(RX(s))); End(s); }
MR(aixw4) { s.AU += RxIR(s); M68K_MovemScan(s); s.IRC = s.IR = ReadWord(s); End(s); }
MR(ablw1) { s.AOB = s.AU; s.AU += 2; SetHi(s.TMP, s.IRC); Seq(s, kSeqIRC); }
MR(ldmx1) { AluExt(s, s.IRC); End(s); }
MR(mmxw2) { s.AU += Sx(Lo(RxIR(s))); s.IR = ReadWord(s); AluFn(s, 1, s.IRC, 0xFFFF); End(s); }
MR(jsrx2) { s.AU += Sx(Lo(RxIR(s))); End(s); }
MR(asxw4) { s.AOB = s.AU; s.TMP = s.AU; RX(s) = s.AU; s.DT = s.IRC; Seq(s, kSeqLanes); }
// Taken branch: PC becomes the target, the fetch goes there, and AU moves one word on for the next
// prefetch.
MR(b) { s.AOB = s.AU; s.PC = s.AU; s.AU += 2; End(s); }
// The jump target joins TMP's high half, read first, with the low word in IRC.
MR(jmal2) { s.AOB = HiLo(s.TMP, s.IRC); s.AU = HiLo(s.TMP, s.IRC) + 2; Seq(s, kSeqIR); }
MR(dvs11) { SetLo(s.TMP, s.ALU); AluFn(s, 4, s.DT, s.ALU); End(s); }
MR(pinl3) { RY(s) = s.AU; s.AU = s.PC + 2; s.IRC = ReadWord(s); End(s); }
MR(dvum2) { AluFn(s, 4, s.DT, Hi(RX(s))); End(s); }
// (An)+: TMP and AOB take the operand address and AU the incremented register value, by StepOf's
// amount.
MR(pinw1) { s.DT = s.IRC; s.BitNo = Lo(RX(s)); s.AOB = RY(s); s.TMP = RY(s); s.AU = RY(s) + StepOf(s, RY(s)); End(s); }
MR(abll3) { s.AOB = s.AU; AluSet(s, s.IRC); s.AU += 2; Seq(s, kSeqIRC); }
MR(rmmw1) { s.AOB = s.AU; s.PC = s.AU; s.AU = RX(s) - StepOf(s, RX(s)); AluFn(s, 1, Lo(RY(s)), 0xFFFF); Seq(s, kSeqIRCIR); }
MR(ablw2) {
  s.AOB = s.AU; s.PC = s.AU; s.AU = HiLo(s.TMP, s.IRC); SetLo(s.TMP, s.IRC); s.BitNo = Lo(RX(s));
  Seq(s, kSeqIRCIR);
}
MR(rrgl2) { RX(s) = s.TMP; AluFn(s, 2, Hi(RY(s)), 0xFFFF); Decode(s); s.IRC = s.IR = ReadWord(s); End(s); }
MR(rrgm1) { s.AOB = s.AU; s.PC = s.AU; s.TMP = Sx(Lo(RY(s))); s.AU += 2; End(s); }
MR(rrgw2) { SetSized(s, RX(s), s.ALU); s.AU = s.PC + 2; Decode(s); s.IRC = s.IR = ReadWord(s); End(s); }
MR(rset2) { s.AU = Sx(s.ALU) - 2; End(s); }
// AU becomes the vector address from DBIN (0 at reset) and the mask is forced to 7.
MR(rstp2) { s.AU = Sx(s.DBIN); s.SR |= 0x700; End(s); }
// The low word of the initial supervisor stack pointer; rstp3 wrote the high word from the word
// before it.
MR(rstp5) { s.AOB = s.AU; SetLo(s.R[M68K_SSP], s.IRC); s.AU += 2; Seq(s, kSeqIRC); }
MR(rstw1) { s.DBIN = Lo(RY(s)); s.AU -= 2; End(s); }
// RTS: the stack pointer register takes AU, and the fetch goes to the popped address made from
// TMP's high half and IRC.
MR(rts3) { RX(s) = s.AU; s.AOB = HiLo(s.TMP, s.IRC); s.AU = HiLo(s.TMP, s.IRC) + 2; Seq(s, kSeqIR); }
MR(cmmw2) { s.TMP = s.AU; RY(s) = s.AU; s.AU += 2; s.IRC = ReadLanes(s); End(s); }
MR(cpdw1) { s.AOB = s.AU; s.PC = s.AU; s.AU += 2; AluFn(s, 4, Lo(RX(s)), s.IRC); End(s); }
MR(ldmr5) { SetLo(RX(s), s.IRC); s.AOB = s.AU; s.TMP = s.AU; s.AU += 2; M68K_MovemScan(s); Seq(s, kSeqIRC); }
MR(sccb3) { s.PC = s.AU; s.AU = s.TMP; M68K_MovemScan(s); s.IRC = s.IR = ReadWord(s); End(s); }
MR(dvum9) { SetHi(RX(s), s.ALU); AluSet(s, 0); End(s); }
MR(dvs1c) { s.AOB = s.PC; s.AU = s.PC + 2; SetHi(s.TMP, s.ALU); AluFn(s, 1, s.DT, 0xFFFF); End(s); }
MR(dvs13) { SetLo(s.TMP, s.ALU); AluFn(s, 12, s.ALU, 0xFFFF); End(s); }
MR(dvs14) { AluFn(s, 1, Hi(s.TMP), 0xFFFF); End(s); }
MR(dvum0) { SetLo(RX(s), s.ALUE); AluFn(s, 4, s.DT, s.ALUE); Decode(s); s.IRC = s.IR = ReadWord(s); End(s); }
// The predecrement form starts one word below the register, and MovemScan picks the first register
// (reversed order).
MR(push2) { s.PC = s.AU; s.TMP = RY(s); s.AU = RY(s) - 2; M68K_MovemScan(s); Seq(s, kSeqIR); }
MR(eIw1) { s.AOB = s.AU; s.PC = s.AU; s.AU += 2; SetHi(s.TMP, s.IRC); SetLo(RY(s), s.IRC); Seq(s, kSeqIRCIR); }
MR(abww1) {
  s.AOB = s.AU; s.PC = s.AU; s.TMP = Sx(s.IRC); s.AU = Sx(s.IRC); s.BitNo = Lo(RX(s)); Seq(s, kSeqIRCIR);
}
MR(dvs20) { SetLo(s.TMP, s.ALU); s.AOB = s.PC; s.AU = s.PC + 2; AluFn(s, 1, s.ALU, 0xFFFF); End(s); }
MR(adsw2) { s.AOB = s.AU; s.TMP = s.AU; s.AU = s.PC + 4; AluSet(s, s.IRC); End(s); }
MR(srrl4) { SetLo(RY(s), s.ALU); SetHi(RY(s), s.ALUE); s.DT = s.ALUE; End(s); }
MR(jsaw1) { s.AOB = s.TMP; s.PC = s.AU; s.AU = RX(s) - 4; Seq(s, kSeqIR); }
MR(jsaw2) { s.DOB = Hi(s.PC); s.AOB = s.AU; RX(s) = s.AU; s.AU += 2; Seq(s, kSeqWrite); }
MR(jsaw3) { s.DOB = Lo(s.PC); s.AOB = s.AU; s.AU = s.TMP + 2; Seq(s, kSeqWrite); }
// Writes the register at the operation's size: Scc Dn sets only the low
// byte.
MR(nbcr3) { SetSized(s, RY(s), s.ALU); s.AU = s.PC + 2; Decode(s); End(s); }
MR(peaa1) { s.AOB = s.AU; s.PC = s.AU; s.AU = RX(s) - 4; s.TMP = RY(s); AluSet(s, Lo(RY(s))); Seq(s, kSeqIRCIR); }
MR(pead1) { s.AOB = s.AU; s.AU += 2; s.TMP = RY(s); AluSet(s, s.IRC); Seq(s, kSeqIRCIR); }
MR(pinl2) { s.AOB = s.AU; s.TMP = s.AU; s.DT = s.IRC; s.ALUE = s.IRC; s.AU += 2; End(s); }
MR(jsra1) { s.AU = RX(s) - 4; s.AOB = RY(s); s.TMP = RY(s); Seq(s, kSeqIR); }
MR(jsrd2) { s.AOB = s.AU; s.TMP = s.AU; s.AU = s.PC + 2; End(s); }
MR(laaw1) { s.AOB = s.AU; s.AU += 2; RX(s) = Sx(s.IRC); Seq(s, kSeqIR); }
MR(ldmx6) { s.PC = s.AU; s.AU = s.TMP + 2; M68K_MovemScan(s); s.IRC = ReadWord(s); End(s); }
MR(lead2) { RX(s) = s.AU; s.AU = s.PC + 4; s.IR = ReadWord(s); End(s); }
MR(pead2) { s.AOB = s.AU; s.PC = s.AU; s.AU = Sx(s.ALU) + s.TMP; End(s); }
MR(link1) { s.AOB = s.AU; s.AU += 2; s.TMP = RY(s); AluSet(s, Lo(RY(s))); End(s); }
MR(roaw2) { SetSized(s, RY(s), s.ALU); s.AU = s.PC + 2; Decode(s); s.IRC = s.IR = ReadWord(s); End(s); }
MR(dvs08) { AluFn(s, 1, Lo(s.TMP), 0xFFFF); End(s); }
MR(eIl1) { s.AOB = s.AU; s.AU += 2; SetHi(RY(s), s.IRC); Seq(s, kSeqIRC); }
MR(dvs12) { s.AU -= 1; AluFn(s, 9, s.ALU, 0xFFFF); End(s); }
MR(itlx4) { s.DOB = s.ALU; s.AOB = s.AU; s.AU -= 4; s.TMP = Sx(s.DBIN); AluSet(s, s.DT); Seq(s, kSeqWrite); }
MR(dvs06) { AluFn(s, 3, Lo(RX(s)), 0); End(s); }
MR(link4) { s.DOB = s.ALU; s.AOB = s.AU; s.AU = Sx(s.IRC) + RY(s); Seq(s, kSeqWrite); }
MR(dvs15) { s.DT = s.ALUE; AluFn(s, 1, Hi(RX(s)), 0xFFFF); End(s); }
MR(mall1) { s.AOB = s.AU; s.PC = s.AU; SetLo(s.TMP, s.IRC); SetHi(s.TMP, s.ALU); AluSet(s, s.DT); Seq(s, kSeqIRC); }
MR(mall2) {
  s.DOB = s.ALU; s.AOB = HiLo(s.TMP, s.IRC); s.AU = HiLo(s.TMP, s.IRC) + 2; AluFn(s, 1, Lo(s.TMP), 0xFFFF);
  Seq(s, kSeqWrite);
}
MR(mall3) { s.DOB = s.ALU; s.AOB = s.AU; s.AU = s.PC + 2; AluFn(s, 2, s.DT, 0xFFFF); Seq(s, kSeqWrite); }
MR(rstp3) { s.AOB = s.AU; s.AU += 2; SetHi(s.R[M68K_SSP], s.IRC); Seq(s, kSeqIRC); }
MR(rall3) { s.AOB = s.AU; s.AU += 2; s.DT = Hi(RY(s)); s.DOB = Hi(RY(s)); AluFn(s, 2, Hi(RY(s)), 0xFFFF); Seq(s, kSeqWrite); }
MR(ralw2) {
  s.AOB = s.AU; s.PC = s.AU; s.AU = HiLo(s.TMP, s.IRC); SetLo(s.TMP, Lo(RY(s))); AluFn(s, 1, Lo(RY(s)), 0xFFFF);
  Seq(s, kSeqIR);
}
MR(raqw1) { s.AOB = s.AU; s.PC = s.AU; s.DBIN = Quick(s); RX(s) = Quick(s); AluFn(s, 4, Quick(s), Lo(RY(s))); End(s); }
MR(mmxw3) { s.AU += RxIR(s); s.IR = ReadWord(s); AluFn(s, 1, s.IRC, 0xFFFF); End(s); }
MR(jsrx3) { s.AU += RxIR(s); End(s); }
MR(rmrw1) {
  s.PC = s.AU; s.AOB = RX(s); s.AU = RX(s) + StepOf(s, RX(s)); s.DOB = Lanes(s, Lo(RY(s)));
  AluFn(s, 1, Lanes(s, Lo(RY(s))), 0xFFFF); Seq(s, kSeqWriteSized);
}
MR(sccb2) { s.AU = s.TMP; AluFn(s, 3, s.ALU, 0xFFFF); s.IRC = s.IR = ReadWord(s); End(s); }
MR(dvum6) { s.AU -= 1; AluFn(s, 12, s.ALU, 0xFFFF); End(s); }
MR(mmrw2) { s.AOB = s.PC; s.AU = s.PC + 2; End(s); }
MR(dvum8) { SetLo(s.TMP, s.ALU); AluFn(s, 4, s.DT, s.ALU); End(s); }
MR(rmrl1) { s.PC = s.AU; s.AOB = RX(s); s.AU = RX(s) + 2; s.DOB = Hi(RY(s)); s.DT = Hi(RY(s)); Seq(s, kSeqWrite); }
MR(bclr4) { AluFn(s, 9, s.ALU, Bit(s)); End(s); }
MR(dvs1f) { AluFn(s, 4, s.DT, 0); End(s); }
MR(dvs1e) { SetLo(s.TMP, s.ALU); s.DT = s.ALU; AluFn(s, 3, Hi(s.TMP), 0); End(s); }
MR(srrl3) { s.AU -= 1; AluFn(s, 10, s.ALU, 0xFFFF); End(s); }
MR(jsrx1) { s.AU = Sx(s.ALU) + RY(s); End(s); }
MR(ldmd4) { s.PC = s.AU; s.AOB = s.TMP; s.AU = s.TMP + 2; M68K_MovemScan(s); Seq(s, kSeqIRC); }
MR(mmrl2) { s.DOB = s.ALU; s.AOB = s.AU; s.AU += 2; AluFn(s, 2, s.DT, 0xFFFF); Seq(s, kSeqWrite); }
MR(asxl2) { s.AOB = s.AU; s.AU -= 2; s.DT = s.IRC; Seq(s, kSeqIRC); }
MR(sriw1) { s.AOB = s.AU; s.PC = s.AU; s.DBIN = Quick(s); s.AU = Quick(s); AluSet(s, Hi(RY(s))); End(s); }
// The count is taken modulo 64: D1 = 0x41 shifts by 1.
MR(srrw1) { s.AOB = s.AU; s.PC = s.AU; s.AU = Lo(RX(s)) & 0x3Fu; AluSet(s, Hi(RY(s))); End(s); }
// A register shift or rotate by a count of 0 (AU) clears C, but a rotate
// through X copies X into C.
MR(srrw2) {
  const bool none = s.AU == 0;
  s.ALUE = s.ALU; s.AU -= 1; s.IRC = s.IR = ReadWord(s); AluFn(s, 1, Lo(RY(s)), 0xFFFF);
  // Function 10 is the one the shift loop (srrl3) runs, so its operation tells whether this opcode
  // rotates through X.
  const uint8_t op = AluCells[9][s.AluColumn & 31].Op;
  if (none && (op == kRoxl || op == kRoxr)) {
    s.C = s.X;
    s.SR = static_cast<uint16_t>((s.SR & ~1u) | s.X);
  }
  End(s);
}
MR(rmrl3) { s.AOB = s.AU; s.PC = s.AU; s.AU += 2; AluFn(s, 2, s.DT, 0xFFFF); Decode(s); Seq(s, kSeqIRCIR); }
MR(roal2) { SetLo(RY(s), s.ALU); s.IRC = s.IR = ReadWord(s); End(s); }
MR(roal3) { AluFn(s, 8, Hi(RX(s)), Hi(RY(s))); End(s); }
MR(roal4) { SetHi(RY(s), s.ALU); s.AU = s.PC + 2; Decode(s); End(s); }
MR(roml2) { SetLo(RX(s), s.ALU); AluFn(s, 8, s.DT, Hi(RX(s))); s.IRC = s.IR = ReadWord(s); End(s); }
MR(roml3) { SetHi(RX(s), s.ALU); s.AU = s.PC + 2; Decode(s); End(s); }
MR(rorl3) { AluFn(s, 8, Hi(RY(s)), Hi(RX(s))); End(s); }
MR(rorm3) { AluFn(s, 8, Hi(s.TMP), Hi(RX(s))); End(s); }
MR(bclm1) { s.AOB = s.AU; s.DBIN = SRImage(s); s.DT = s.IRC; AluFn(s, 3, s.IRC, ByteBit(s)); End(s); }
MR(jsrd3) { s.PC = s.AU; s.AU = RX(s) - 4; s.IR = ReadWord(s); End(s); }
MR(cmmw1) { s.PC = s.AU; s.AOB = RY(s); s.AU = RY(s) + StepOf(s, RY(s)); End(s); }
MR(rcaw2) { s.AU = s.PC + 2; Decode(s); s.IRC = s.IR = ReadWord(s); End(s); }
MR(bcsr5) { SetHi(RY(s), s.ALU); AluFn(s, 1, s.DT, Bit(s)); Decode(s); End(s); }
MR(bser4) { s.DOB = s.ALU; s.AOB = s.AU; s.AU += 2; s.DBIN = s.IRE; AluSet(s, Hi(s.PC)); Seq(s, kSeqWrite); }
// In the bus-error sequence, which nothing enters; its status word is
// taken as 0.
MR(bser6) { s.DOB = s.ALU; s.AOB = s.AU; s.AU -= 2; s.DBIN = 0; s.PC = s.TMP; AluSet(s, Lo(s.TMP)); Seq(s, kSeqWrite); }
MR(bsri3) { s.DOB = s.ALU; s.AOB = s.AU; s.DBIN = Lo(Sxb(s.IRE)); s.AU = Sxb(s.IRE) + s.PC; Seq(s, kSeqWrite); }
MR(bsrw3) { s.DOB = s.ALU; s.AOB = s.AU; s.AU = Sx(s.IRC) + s.PC; Seq(s, kSeqWrite); }
MR(btsm1) { s.AOB = s.AU; s.PC = s.AU; s.AU += 2; AluFn(s, 1, BothBytes(s.IRC >> 8), ByteBit(s)); End(s); }
MR(cmml3) { RY(s) = s.AU; s.DT = s.IRC; s.AOB = s.TMP; Seq(s, kSeqIRC); }
MR(cmml5) { s.AOB = s.AU; s.AU += 2; s.ALUE = s.IRC; Seq(s, kSeqIRC); }
MR(cmml6) { RX(s) = s.AU; s.AOB = s.PC; s.AU = s.PC + 2; AluFn(s, 4, s.ALU, s.IRC); End(s); }
MR(cmml7) { AluFn(s, 8, s.DT, s.ALUE); Decode(s); s.IRC = s.IR = ReadWord(s); End(s); }
// DT keeps the old SR image that DBIN received in the entry's first step (itlx1 runs dvur2),
// because InterruptSR changes SR now. A7 is re-mapped since the supervisor bit was just set.
MR(itlx2) { s.PC = s.AU; AluSet(s, Lo(s.AU)); s.DT = s.DBIN; InterruptSR(s); M68K_MapA7(s); End(s); }
// DBIN takes the level for ExceptionVector's interrupt case, and AU is set two below SSP for the
// pushes.
MR(itlx3) { s.DBIN = s.IPL & 7; s.AU = s.R[M68K_SSP] - 2; End(s); }
// IPL is cleared once the interrupt is under way, so a later SR write does not take the same
// request again through ExamineInterrupt.
MR(itlx5) { s.AOB = s.TMP; s.IPL = 0; Seq(s, kSeqIR); }
MR(itlx7) { Decode(s); End(s); }
MR(adrl2) { s.AOB = s.AU; s.TMP = s.AU; s.AU = s.PC + 2; s.DT = s.IRC; s.ALUE = s.IRC; Seq(s, kSeqIRC); }
MR(morl2) { s.DOB = s.ALU; s.AOB = s.AU; s.AU -= 2; AluFn(s, 8, Hi(RX(s)), s.ALUE); Seq(s, kSeqWrite); }
MR(strw1) { s.AOB = s.AU; s.PC = s.AU; s.DBIN = SRImage(s); End(s); }
// BTST Dn,#imm: the immediate is a byte operand, so the bit number is taken
// modulo 8 and the test falls on the extension word's low byte.
MR(btsi1) { s.AOB = s.AU; s.PC = s.AU; SetHi(RY(s), Hi(s.TMP)); s.BitNo = Lo(RX(s)) & 7; End(s); }
MR(exge2) { RX(s) = s.AU; RY(s) = s.TMP; s.IRC = s.IR = ReadWord(s); End(s); }
MR(pdcw2) { s.AOB = s.AU; s.TMP = s.AU; RY(s) = s.AU; s.AU = s.PC; AluSet(s, s.DT); Seq(s, kSeqLanes); }
MR(extr1) { s.AOB = s.AU; s.PC = s.AU; s.TMP = Sx(Lo(RY(s))); AluFn(s, 1, Lo(RY(s)), 0xFFFF); End(s); }
MR(extr2) { RY(s) = s.TMP; s.AU = s.PC + 2; Decode(s); s.IRC = s.IR = ReadWord(s); End(s); }
MR(pead3) { s.TMP = s.AU; AluSet(s, Lo(s.AU)); s.AU = RX(s) - 4; s.IRC = s.IR = ReadWord(s); End(s); }
MR(leax4) { RX(s) = s.AU; s.AU = s.PC + 4; End(s); }
MR(peax4) { s.TMP = s.AU; AluSet(s, Lo(s.AU)); s.AU = s.PC + 4; End(s); }
MR(adrw2) { s.BitNo = Lo(RX(s)); s.IRC = ReadLanes(s); End(s); }
MR(bclm2) { s.PC = s.AU; s.AU += 2; AluFn(s, 9, s.ALU, ByteBit(s)); s.IRC = s.IR = ReadWord(s); End(s); }
MR(mawl2) {
  SetLo(s.TMP, s.ALU); s.DOB = s.ALUE; s.AOB = s.AU; s.AU += 2; AluFn(s, 2, s.DT, 0xFFFF); Seq(s, kSeqWrite);
}
MR(lmaw2) { s.AOB = s.AU; s.AU += 2; RY(s) = Sx(s.IRC); Seq(s, kSeqIR); }
MR(ablw3) { s.AOB = s.TMP; s.AU = s.PC + 2; AluSet(s, s.IRC); Seq(s, kSeqLanes); }
MR(lead1) { s.AOB = s.AU; s.AU = Sx(s.IRC) + RY(s); End(s); }
MR(maqw1) {
  s.AOB = s.AU; s.PC = s.AU; s.DBIN = Quick(s); RX(s) = Quick(s); AluFn(s, 4, Quick(s), s.IRC); s.AU = s.TMP;
  Seq(s, kSeqIRCIR);
}
MR(bcsr2) { s.AU = s.PC + 2; s.DT = Lo(RY(s)); AluFn(s, 3, Lo(RY(s)), Bit(s)); s.IRC = s.IR = ReadWord(s); End(s); }
MR(maww1) { s.AOB = s.AU; s.PC = s.AU; s.AU = Sx(s.ALU); AluFn(s, 1, s.IRC, 0xFFFF); Seq(s, kSeqIR); }
MR(mmrw1) {
  s.PC = s.AU; s.AOB = RX(s); s.AU = RX(s) + StepOf(s, RX(s)); s.DOB = Lanes(s, s.IRC); AluFn(s, 1, Lanes(s, s.IRC), 0xFFFF);
  Seq(s, kSeqWriteSized);
}
MR(mmxw0) { AluExt(s, s.ALU); End(s); }
MR(morw1) { s.AOB = s.AU; s.PC = s.AU; s.AU = s.TMP; AluFn(s, 4, Lo(RX(s)), s.IRC); Seq(s, kSeqIRCIR); }
MR(maww2) { s.AOB = s.AU; s.DOB = Lanes(s, s.ALU); s.AU = s.PC + 2; Decode(s); Seq(s, kSeqWriteSized); }
// The pending kind is cleared, PC's low word goes to ALU for the push, and AU is set two below
// SSP.
MR(trac2) { s.PC = s.AU; AluSet(s, Lo(s.AU)); s.PendingException = 0; s.AU = s.R[M68K_SSP] - 2; End(s); }
MR(stmr1) { s.AOB = s.AU; s.AU += 2; s.DBIN = s.IRC; End(s); }
MR(raww1) {
  s.AOB = s.AU; s.PC = s.AU; s.AU = Sx(s.IRC); SetLo(s.TMP, Lo(RY(s))); AluFn(s, 1, Lo(RY(s)), 0xFFFF); Seq(s, kSeqIR);
}
MR(rmdw1) { s.AOB = s.AU; s.PC = s.AU; s.AU = Sx(s.IRC) + RX(s); Seq(s, kSeqIR); }
MR(ldmr4) { RX(s) = Sx(s.IRC); s.AOB = s.AU; s.TMP = s.AU; s.AU += 2; M68K_MovemScan(s); Seq(s, kSeqIRC); }
MR(jsaw0) { s.TMP = Sx(s.IRC); End(s); }
MR(oIw1) { s.AOB = s.AU; s.PC = s.AU; s.AU += 2; SetLo(RX(s), s.IRC); Seq(s, kSeqIRCIR); }
MR(jsrd1) { s.AU = Sx(s.IRC) + RY(s); End(s); }
// -(An): AU is the register less StepOf's amount, and BitNo takes RX's low word for the
// bit-instruction labels that share this routine.
MR(pdcw1) { s.PC = s.AU; s.DT = s.IRC; s.BitNo = Lo(RX(s)); s.AU = RY(s) - StepOf(s, RY(s)); End(s); }
MR(rrgw1) { s.AOB = s.AU; s.PC = s.AU; s.AU += 2; s.TMP = RY(s); AluFn(s, 1, Lo(RY(s)), 0xFFFF); End(s); }
// The decimal correction step: ALU function 7 applies M68K_DecimalAdjust's correction to the
// binary result; it depends on C bits 4 and 5, which the binary step left.
MR(asbb6) { s.AU = s.TMP; AluFn(s, 7, s.ALU, M68K_DecimalAdjust(s)); s.IRC = s.IR = ReadWord(s); End(s); }
MR(cmmw3) { AluSet(s, s.IRC); s.AOB = RX(s); s.AU = RX(s) + StepOf(s, RX(s)); Seq(s, kSeqLanes); }
MR(oIl1) { s.AOB = s.AU; s.AU += 2; SetHi(RX(s), s.IRC); Seq(s, kSeqIRC); }
MR(smaw2) { s.AOB = s.AU; s.AU += 2; s.TMP = Sx(s.IRC); End(s); }
MR(tsmw1) { s.AOB = s.AU; s.PC = s.AU; s.AU += 2; AluFn(s, 1, s.IRC, 0xFFFF); End(s); }
MR(rorl2) { SetLo(RX(s), s.ALU); s.IRC = s.IR = ReadWord(s); End(s); }
// Ends the step with no other change; the labels that share it wait, loop or fall through on the
// sequencer alone.
MR(halt1) { End(s); }
MR(itlx6) { End(s); }
MR(push3) { s.AOB = s.PC; s.AU = s.PC + 2; RY(s) = s.TMP; End(s); }
MR(bcsr3) { s.DT = Hi(RY(s)); AluFn(s, 3, Hi(RY(s)), Bit(s)); End(s); }
// DBcc: "dbcc1" works out the branch target and the count less one; when
// the condition holds (the sequencer's test as "dbcc1" starts), "dbcc8"
// goes on to the next instruction with the register as it was, else
// "dbcc7" writes the count and branches unless it became -1.
MR(dbcc1) { s.AU = Sx(s.IRC) + s.PC; AluFn(s, 6, Lo(RY(s)), 0xFFFF); End(s); }
// Only the low word takes the count: D0 = 0x00010000 decremented becomes 0x0001FFFF.
MR(dbcc2) { s.AOB = s.AU; s.AU += 2; SetLo(RY(s), s.ALU); End(s); }
MR(dbcc3) { s.AU = s.PC + 2; s.IRC = s.IR = ReadWord(s); End(s); }
MR(dbcc4) { s.IRC = s.IR = ReadWord(s); End(s); }
MR(dbcc8) { s.AU = s.PC + 2; End(s); }

#undef MR

// The empty routine of fillers and unused addresses: it does not end the
// step, so the next table entry runs at the next event.
void Empty(S&) {}

// Which words run which routine.
struct TRoutineRow {
  // Each label contributes at most 7 characters, the size of the parse buffer.
  const char* Labels;  // blank-separated
  // The routine stored at the micro address of every label in the row.
  TM68KStep Routine;
};
// clang-format off
constexpr TRoutineRow kRoutines[] = {
    {"rstp1", rstp1}, {"bser1", bser1}, {"adrw1", adrw1}, {"adsl3", adsl3}, {"asbb5", asbb5},
    {"push6", push6}, {"rbrb3", rbrb3}, {"rcal2", rcal2}, {"rlql1", rlql1}, {"rmil2", rmil2},
    {"rmil3", rmil3}, {"rmml2", rmml2}, {"rmrl2", rmrl2}, {"malw2", malw2}, {"trpv3", trpv3},
    {"mmiw2", mmiw2}, {"mmml2", mmml2}, {"mmmw2", mmmw2}, {"mmrw3", mmrw3}, {"ldmx3", ldmx3},
    {"mpil3", mpil3}, {"mulm6", mulm6}, {"mpil4", mpil4}, {"mpiw3", mpiw3}, {"mpol2", mpol2},
    {"mpol3", mpol3}, {"rtr4", rtr4}, {"sftm2", sftm2}, {"mpiw4", mpiw4}, {"srrl5", srrl5},
    {"stiw2", stiw2}, {"stiw3", stiw3}, {"stiw4", stiw4}, {"stmd3", stmd3}, {"stmr2", stmr2},
    {"stmw2", stmw2}, {"stmx1", stmx1}, {"strw2", strw2}, {"swap1", swap1}, {"swap2", swap2},
    {"tasm1", tasm1}, {"tasm2", tasm2}, {"mpow2", mpow2}, {"mpow3", mpow3}, {"leaa2", leaa2},
    {"rset5", rset5}, {"mrgl2", mrgl2}, {"smal3", smal3}, {"mrgm1", mrgm1}, {"mulm3", mulm3},
    {"btsr3", btsr3}, {"mstw1", mstw1}, {"dvs07", dvs07}, {"dvs05", dvs05}, {"mulm1", mulm1},
    {"mulr1", mulr1}, {"mmdw1 mmdl1", mmdw1}, {"mmmw1 mmml1", mmmw1}, {"mmrl1 mmil1", mmrl1},
    {"stop1", stop1}, {"rset1", rset1}, {"tasr2", tasr2}, {"trap2", trap2}, {"trap4", trap4},
    {"tsml2", tsml2}, {"tsrl2", tsrl2}, {"unlk3", unlk3}, {"unlk4", unlk4}, {"link3", link3},
    {"bbci2 bbcw3 rcal3", bbci2}, {"stmr5 stmr6", stmr5}, {"mrgw1 mrgl1", mrgw1}, {"leaa1 lusp1", leaa1},
    {"dvumf", dvumf}, {"mulm5", mulm5}, {"push5", push5}, {"nbcm1", nbcm1}, {"dvum3 dvs04", dvum3},
    {"nnrl2", nnrl2}, {"paal2", paal2}, {"asxl6", asxl6}, {"asxl7", asxl7}, {"asxl8", asxl8},
    {"asxw5", asxw5}, {"bbcw1", bbcw1}, {"bcsm1", bcsm1}, {"bcsm2", bcsm2}, {"cmmw4", cmmw4},
    {"cpdl2", cpdl2}, {"cpml2", cpml2}, {"cprl2", cprl2}, {"cprm2", cprm2}, {"jmpa1", jmpa1},
    {"jsal2", jsal2}, {"malw1", malw1}, {"bbci3", bbci3}, {"stmr4", stmr4}, {"trpv2", trpv2},
    {"dvs16 dvs1d", dvs16}, {"dvuma", dvuma}, {"rset3", rset3}, {"paaw1", paaw1}, {"ldmx4", ldmx4},
    {"dvumd", dvumd}, {"mulm4", mulm4}, {"bcsr4", bcsr4}, {"push4", push4}, {"dvs10", dvs10},
    {"pdcl1", pdcl1}, {"pdcl2", pdcl2}, {"asxw2 asxl3 asbb2", asxw2}, {"roaw1 roal1 rcaw1 rcal1", roaw1},
    {"asxw3 asxl4 asbb3", asxw3}, {"ldmr2 unlk1 popm2", ldmr2}, {"mmxw1 mmxl1 rmxw1 rmxl1", mmxw1},
    {"nnrw1 nnrl1 nbcr1", nnrw1}, {"trap3 bser3 bser5", trap3},
    {"aixw2 aixl2 rmxw2 rmxl2 leax2 peax2 stmx4", aixw2}, {"bsri2 bsrw2 paaw2 peax6", bsri2},
    {"aixw1 aixl1 leax1 peax1 ldmx2 stmx3", aixw1}, {"exge1 btsr1 bclr1 bcsr1 susp1", exge1},
    {"popm1 ldmr1 rtr2 malw3 smal1 lmal1 smaw1 stmd1 ldmx0 lmaw1 ldmd1", popm1}, {"rmdw2 rmdl3", rmdw2},
    {"chkr4", chkr4}, {"dvur3", dvur3}, {"nnml2", nnml2}, {"tasr1", tasr1}, {"peax5", peax5},
    {"mawl3", mawl3}, {"stmx2", stmx2}, {"ldmd3", ldmd3}, {"mpiw2 mpil2", mpiw2}, {"bbci1", bbci1},
    {"nnmw1 nnml1", nnmw1}, {"bsri1", bsri1}, {"bsrw1", bsrw1}, {"pinw2", pinw2}, {"btsr2", btsr2},
    {"chkm1", chkm1}, {"chkr1", chkr1}, {"chkr2", chkr2}, {"dvum1 dvs02", dvum1}, {"adrl1 pinl1", adrl1},
    {"dvur1 dvs01", dvur1}, {"sccb1 sccr1", sccb1}, {"dvur2 trac1 itlx1 stiw1", dvur2}, {"trap1", trap1},
    {"rorw1 rorl1 rorm1 rbrb1 cprw1 cprl1 cprm1", rorw1}, {"adsw1 adsl1 mpow1 mpol1 mpiw1 mpil1", adsw1},
    {"romw1 romm1 roml1 cpmm1 cpmw1 cpml1", romw1}, {"aixw4 aixl5 rmxw3 rmxl3 leax3 peax3 stmx5", aixw4},
    {"ablw1 abll1 ralw1 rall1 jsal1 jmal1 paal1 unlk2 smal2 rts2", ablw1},
    {"ldmx1 aixw0 aixl0 rmxw0 rmxl0 jsrx0 jmpx0 leax0 peax0", ldmx1}, {"mmxw2 mmxl2", mmxw2},
    {"jsrx2 jmpx2", jsrx2}, {"asxw4 asbb4", asxw4}, {"b dbcc5", b}, {"jmal2", jmal2}, {"dvs11", dvs11},
    {"pinl3", pinl3}, {"dvum2", dvum2}, {"pinw1", pinw1}, {"abll3 adsl2", abll3}, {"rmmw1 rmml1", rmmw1},
    {"ablw2 abll2", ablw2}, {"rrgl2", rrgl2}, {"rrgm1", rrgm1}, {"rrgw2", rrgw2}, {"rset2", rset2},
    {"rstp2", rstp2}, {"rstp5", rstp5}, {"rstw1", rstw1}, {"rts3", rts3}, {"cmmw2 cmml2", cmmw2},
    {"cpdw1 cpdl1", cpdw1}, {"ldmr5 popm5", ldmr5}, {"sccb3 smaw3", sccb3}, {"dvum9 dvumc", dvum9},
    {"dvs1c", dvs1c}, {"dvs13", dvs13}, {"dvs14", dvs14}, {"dvum0", dvum0}, {"push2", push2},
    {"e#w1 lmal3", eIw1}, {"abww1 abwl1", abww1}, {"dvs20 dvs17", dvs20}, {"adsw2 ldmx5", adsw2},
    {"srrl4", srrl4}, {"jsaw1", jsaw1}, {"jsaw2", jsaw2}, {"jsaw3", jsaw3}, {"nbcr3", nbcr3},
    {"peaa1", peaa1}, {"pead1", pead1}, {"pinl2", pinl2}, {"jsra1", jsra1}, {"jsrd2", jsrd2},
    {"laaw1", laaw1}, {"ldmx6", ldmx6}, {"lead2", lead2}, {"pead2", pead2}, {"link1", link1},
    {"roaw2", roaw2}, {"dvs08 dvume dvs0f", dvs08}, {"e#l1 lmal2", eIl1}, {"dvs12 dvum5 dvs09", dvs12},
    {"itlx4 trap5", itlx4}, {"dvs06", dvs06}, {"link4", link4}, {"dvs15", dvs15}, {"mall1", mall1},
    {"mall2", mall2}, {"mall3", mall3}, {"rstp3 rstp4", rstp3}, {"rall3 rmdl2", rall3},
    {"ralw2 rall2", ralw2}, {"raqw1 raql1", raqw1}, {"mmxw3 mmxl3", mmxw3}, {"jsrx3 jmpx3", jsrx3},
    {"rmrw1 rmiw1", rmrw1}, {"sccb2 sccr2", sccb2}, {"dvum6 dvs0a", dvum6},
    {"mmrw2 dvum4 dvumz mmaw2", mmrw2}, {"dvum8 dvum7 dvs0c", dvum8}, {"rmrl1 rmil1", rmrl1},
    {"bclr4 bclr5", bclr4}, {"dvs1f dvs03 dvs1a", dvs1f}, {"dvs1e dvs1b", dvs1e}, {"srrl3 srrw3", srrl3},
    {"jsrx1 jmpx1", jsrx1}, {"ldmd4 trap6", ldmd4}, {"mmrl2 mmil2", mmrl2}, {"asxl2 asxl5", asxl2},
    {"sriw1 sril1", sriw1}, {"srrw1 srrl1", srrw1}, {"srrw2 srrl2", srrw2}, {"rmrl3", rmrl3},
    {"roal2", roal2}, {"roal3", roal3}, {"roal4", roal4}, {"roml2", roml2}, {"roml3", roml3},
    {"rorl3", rorl3}, {"rorm3", rorm3}, {"bclm1 trpv1", bclm1}, {"jsrd3 link2", jsrd3},
    {"cmmw1 cmml1", cmmw1}, {"rcaw2", rcaw2}, {"bcsr5", bcsr5}, {"bser4", bser4}, {"bser6", bser6},
    {"bsri3", bsri3}, {"bsrw3", bsrw3}, {"btsm1", btsm1}, {"cmml3", cmml3}, {"cmml5", cmml5},
    {"cmml6", cmml6}, {"cmml7", cmml7}, {"itlx2", itlx2}, {"itlx3", itlx3}, {"itlx5", itlx5},
    {"itlx7", itlx7}, {"adrl2", adrl2}, {"morl2", morl2}, {"strw1 stmw1", strw1}, {"btsi1", btsi1},
    {"exge2", exge2}, {"pdcw2", pdcw2}, {"extr1", extr1}, {"extr2", extr2}, {"pead3", pead3},
    {"leax4", leax4}, {"peax4", peax4}, {"adrw2", adrw2}, {"bclm2", bclm2}, {"mawl2", mawl2},
    {"lmaw2", lmaw2}, {"ablw3", ablw3}, {"lead1 ldmd2", lead1}, {"maqw1 maql1", maqw1},
    {"bcsr2 bclr2", bcsr2}, {"maww1 mawl1", maww1}, {"mmrw1 mmiw1", mmrw1}, {"mmxw0 mmxl0", mmxw0},
    {"morw1 morl1", morw1}, {"maww2 morw2", maww2}, {"trac2 bser2", trac2}, {"stmr1 push1", stmr1},
    {"raww1 rawl1", raww1}, {"rmdw1 rmdl1", rmdw1}, {"ldmr4 popm4", ldmr4}, {"jsaw0 jmaw1", jsaw0},
    {"o#w1 laal2", oIw1}, {"jsrd1 jmpd1", jsrd1}, {"pdcw1 asxw1 asxl1 asbb1", pdcw1},
    {"rrgw1 rrgl1", rrgw1}, {"tsrw1 tsrl1", rrgw1}, {"asbb6 rbrb2 nbcr2", asbb6},
    {"cmmw3 cmml4 rtr1 rts1", cmmw3}, {"o#l1 laal1 ldmr3 popm3", oIl1}, {"smaw2 rtr3 stmd2", smaw2},
    {"tsmw1 tsml1 sftm1", tsmw1}, {"rorl2 rorm2 mulm2", rorl2},
    {"halt1 chkr3 rset4 dvs0e dvumb dvs0d", halt1}, {"itlx6", itlx6}, {"push3 popm6", push3},
    {"bcsr3 bclr3", bcsr3}, {"dbcc1", dbcc1}, {"dbcc2 dbcc7", dbcc2}, {"dbcc8", dbcc8}, {"dbcc3", dbcc3}, {"dbcc4", dbcc4},
};
// clang-format on

// ---- bus-cycle sequences (step slots 1024-1050) ----

void SlotIdle(S&) {}
// The word lands in DBUF; the sequence's next slot moves it into IRC or IR.
void SlotRead(S& s) { ReadWord(s); }
void SlotReadLanes(S& s) { ReadLanes(s); }
// The lane word of the last lanes read: the byte read in both halves.
inline uint16_t LaneWord(const S& s) {
  // ReadLanes records which lane the read used, so the slot after it can pick the byte out: lane 1
  // with DBUF 0x12AB gives 0xABAB.
  if (s.ReadLanes == 1) return BothBytes(s.DBUF);
  if (s.ReadLanes == 2) return BothBytes(s.DBUF >> 8);
  return s.DBUF;
}
void SlotToIRC(S& s) { s.IRC = s.DBUF; End(s); }
void SlotToIR(S& s) { s.IR = s.DBUF; End(s); }
void SlotToIRCIR(S& s) { s.IRC = s.IR = s.DBUF; End(s); }
// Fills only IRC's high byte; MOVEP's read runs this sequence and then the low-byte one to build a
// word in IRC.
void SlotToIRCHigh(S& s) { s.IRC = static_cast<uint16_t>((s.IRC & 0x00FF) | ((LaneWord(s) & 0xFF) << 8)); End(s); }
void SlotToIRCLow(S& s) { s.IRC = static_cast<uint16_t>((s.IRC & 0xFF00) | (LaneWord(s) & 0xFF)); End(s); }
void SlotToIRCLanes(S& s) { s.IRC = LaneWord(s); End(s); }
// The value to write is latched into DBUF one slot before the write.
void SlotLatch(S& s) { s.DBUF = s.DOB; }
// SlotWriteWord forces a word write and SlotWriteEven the even lane; SlotWriteSized keeps the
// BusCycle chosen by Lanes or SeqWriteLane.
void SlotWriteWord(S& s) { s.BusCycle = 0; WriteBus(s); End(s); }
void SlotWriteEven(S& s) { s.BusCycle = 2; WriteBus(s); End(s); }
void SlotWriteSized(S& s) { WriteBus(s); End(s); }

// Three slots per sequence, in the kSeq enum's order: idle, bus access, then the slot that stores
// the result or writes and ends.
constexpr TM68KStep kBusSlots[27] = {
    SlotIdle, SlotRead,      SlotToIRC,      SlotIdle, SlotRead,      SlotToIR,
    SlotIdle, SlotRead,      SlotToIRCIR,    SlotIdle, SlotReadLanes, SlotToIRCHigh,
    SlotIdle, SlotReadLanes, SlotToIRCLow,   SlotIdle, SlotLatch,     SlotWriteWord,
    SlotIdle, SlotLatch,     SlotWriteEven,  SlotIdle, SlotLatch,     SlotWriteSized,
    SlotIdle, SlotReadLanes, SlotToIRCLanes,
};

}  // namespace

void M68K_BuildStepTable() {
  // Every micro address starts as Empty, so an address with no listed label runs nothing and does
  // not end the step.
  for (uint32_t i = 0; i < 1024; i++) M68KStepTable[i] = Empty;
  for (const TRoutineRow& row : kRoutines) {
    const char* p = row.Labels;
    while (*p) {
      char label[8] = {};
      int n = 0;
      while (*p && *p != ' ') {
        // Longer labels are cut to 7 characters, leaving the buffer's last byte as the terminator.
        if (n < 7) label[n++] = *p;
        p++;
      }
      while (*p == ' ') p++;
      // A label the micro-program does not know gives a negative result and is skipped; a label
      // listed in two rows keeps the later row's routine.
      const int32_t a = M68K_FindLabel(label);
      if (a >= 0) M68KStepTable[a] = row.Routine;
    }
  }
  // The bus sequences go after the micro addresses, at the slots Seq computes.
  for (uint32_t i = 0; i < 27; i++) M68KStepTable[1024 + i] = kBusSlots[i];
  for (int n = 0; n < 12; n++) {
    for (int c = 0; c < 16; c++) {
      AluCells[n][c] = M68KAluFunctions[n][c];
      // Columns 16-31 repeat the operation of columns 0-15 without a status suffix, so CopySR
      // leaves SR alone for address-register destinations.
      AluCells[n][c + 16] = {M68KAluFunctions[n][c].Op, kNone};
    }
  }
  // Both addresses are looked up once here; every later comparison uses these copies.
  Itlx1Address = static_cast<uint16_t>(M68K_FindLabel("itlx1"));
  Trap1Address = static_cast<uint16_t>(M68K_FindLabel("trap1"));
}

// The supervisor bit picks which saved stack pointer A7 names; every path that changes that bit
// calls this.
void M68K_MapA7(TM68000State& s) { s.A7 = (s.SR & 0x2000) ? M68K_SSP : M68K_USP; }

// As Decode, but for when IRE is already set: only the decode flags and the ALU column are
// reloaded.
void M68K_DecodeFromIRE(TM68000State& s) {
  s.DecodeFlags = M68KTables.DecodeFlags[s.IRE];
  s.AluColumn = M68KTables.AluColumn[s.IRE];
}

void M68K_Sequence(TM68000State& s, uint16_t address) {
  // Micro addresses are 10 bits; higher bits are dropped.
  address &= 0x3FF;
  s.MicroStep = address;
  s.MicroAddress = address;
  const uint16_t w = M68KTables.MicroRom[address];
  // A conditional word: bit 0 may latch IR into IRD, the condition number is in bits 5-1 and the
  // base in bits 13-6. The next address puts base bits 7-6 at address bits 9-8, the condition's
  // result at 7-6 and base bits 5-0 below. Example: base 0x45 with result 3 gives 0x1C5.
  if (M68KTables.MicroRomFlags[address]) {
    if (w & 1) s.IRD = s.IR;
    const uint16_t base = (w >> 6) & 0xFF;
    const uint16_t r = Condition(s, (w >> 1) & 31);
    s.NextMicroAddress = static_cast<uint16_t>(((base >> 6) << 8) | (r << 6) | (base & 0x3F));
    return;
  }
  // Bits 2-1 of a plain word choose the next address: 0 the direct one in bits 13-4, 1 the start
  // of the next instruction, 2 and 3 the opcode's entries in A2 and A3.
  switch ((w >> 1) & 3) {
    case 0:
      if (w & 9) s.IRD = s.IR;
      s.NextMicroAddress = (w >> 4) & 0x3FF;
      return;
    case 1:
      // The reset vector applies only until the first instruction starts; later exceptions decode
      // their own vector.
      s.ResetVector = false;
      // A pending exception takes precedence over dispatching the opcode in IRD; InstrStart is set
      // only for a real dispatch, so the trace hook does not run for an exception entry.
      if (s.PendingException) {
        s.NextMicroAddress = Itlx1Address;
      } else {
        s.NextMicroAddress = M68KTables.A1[s.IRD];
        s.InstrStart = true;
      }
      return;
    case 2: s.NextMicroAddress = M68KTables.A2[s.IRD]; return;
    default: s.NextMicroAddress = M68KTables.A3[s.IRD]; return;
  }
}

void M68K_EndStep(TM68000State& s) {
  // The flag was set by the previous sequencing, so the hook runs at the end of the new
  // instruction's first routine, before its second address is chosen.
  if (s.InstrStart) {
    s.InstrStart = false;
    // The hook is read through the slot on every instruction, so whoever owns the slot can change
    // or remove it between calls.
    const TTraceHook trace = *s.TraceHook;
    if (trace != Dbg_NoTrace) trace();
  }
  M68K_Sequence(s, s.NextMicroAddress);
}

// The ALU functions, exported for code outside this file with the same column and suffix rules.
void M68K_Alu(TM68000State& s, int n, uint16_t a, uint16_t d) { AluFn(s, n, a, d); }

uint16_t M68K_DecimalAdjust(const TM68000State& s) {
  // C bit 5 marks a subtraction. For an addition the correction depends on the binary result as
  // well as the carries; for a subtraction only on the borrows. Example: SBCD 0x10 - 0x01 gives
  // binary 0x0F with a half borrow, correction 0x06, and the corrected result 0x09.
  uint16_t correction = 0;
  if (!(s.C & 0x20)) {
    if ((s.ALU & 0xFF) > 0x99 || (s.C & 1)) correction += 0x60;
    if ((s.ALU & 0xF) > 9 || (s.C & 0x10)) correction += 0x06;
    return correction;
  }
  if (s.C & 0x10) correction += 0x06;
  if (s.C & 1) correction += 0x60;
  return correction;
}

void M68K_MovemScan(TM68000State& s) {
  // Finds the lowest set mask bit and clears it, so each call moves to the next register. With no
  // bit left k stays 16 and DBIN is unchanged.
  unsigned k = 0;
  while (k < 16 && !(s.DBIN & (1u << k))) k++;
  if (k < 16) s.DBIN = static_cast<uint16_t>(s.DBIN & ~(1u << k));
  // Decode flag 0x200 reverses the order: RX uses the low four bits, so ~k selects 15 - k; mask
  // bit 0 then means A7 and bit 15 D0.
  s.MovemIndex = static_cast<uint16_t>((s.DecodeFlags & 0x200) ? ~k : k);
}

void CPU_68000_Init(TM68000State& s, TM68000Read read, TM68000Write write, TTraceHook* traceSlot) {
  // The whole state is value-initialized before the registers are filled, so no field keeps a
  // value from before.
  s = TM68000State{};
  // All 17 register slots start as 0xFFFFFFFF, including both saved stack pointers.
  for (uint32_t i = 0; i < 17; i++) s.R[i] = 0xFFFFFFFFu;
  s.A7 = M68K_USP;
  s.Read = read;
  s.Write = write;
  // A static default slot, so EndStep can always read through TraceHook even when no slot was
  // given; it holds Dbg_NoTrace, which EndStep skips.
  static TTraceHook noTrace = Dbg_NoTrace;
  s.TraceHook = traceSlot ? traceSlot : &noTrace;
}

void CPU_68000_Reset(TM68000State& s) {
  // Reset drops any pending exception and request level, restarts the micro-program at address 0
  // in supervisor state with mask 7 and trace off, and marks that the next vector is the reset
  // vector. UnpackCCR clears the loose flags to match SR's zero condition bits.
  s.PendingException = 0;
  s.IPL = 0;
  s.NextMicroAddress = 0;
  s.MicroStep = 0;
  s.InstrStart = false;
  s.ResetVector = true;
  s.SR = 0x2700;
  s.A7 = M68K_SSP;
  UnpackCCR(s);
}

void CPU_68000_RequestInterrupt(TM68000State& s, uint8_t level) {
  // The level is stored and then checked against the current mask; a kind that is already pending
  // stays pending even when the new level is 0.
  s.IPL = level;
  ExamineInterrupt(s);
}

void CPU_68000_GetRegisters(const TM68000State& s, T68000Registers& out) {
  // Data registers come from slots 0-7 and address registers A0-A6 from slots 8-14; A7 appears
  // only as USP and SSP.
  for (int i = 0; i < 8; i++) out.D[i] = s.R[i];
  for (int i = 0; i < 7; i++) out.A[i] = s.R[8 + i];
  out.USP = s.R[M68K_USP];
  out.SSP = s.R[M68K_SSP];
  out.AT = s.AT;
  out.PC = s.PC;
  out.AU = s.AU;
  out.AOB = s.AOB;
  out.TMP = s.TMP;
  out.ALU = s.ALU;
  out.ALUE = s.ALUE;
  out.DT = s.DT;
  out.BitNo = s.BitNo;
  out.DBUF = s.DBUF;
  out.IRD = s.IRD;
  out.IR = s.IR;
  out.IRE = s.IRE;
  out.IRC = s.IRC;
  out.DOB = s.DOB;
  out.DBIN = s.DBIN;
  out.SR = s.SR;
  out.MicroAddress = s.MicroAddress;
  out.MovemIndex = s.MovemIndex;
  out.IPL = s.IPL;
  out.PendingException = s.PendingException;
}

void CPU_68000_SetRegisters(TM68000State& s, const T68000Registers& in) {
  // Only the snapshot's fields are written: the loose flags and the A7 mapping keep their values,
  // so the status byte is restored separately through CPU_68000_UnpackStatus.
  for (int i = 0; i < 8; i++) s.R[i] = in.D[i];
  for (int i = 0; i < 7; i++) s.R[8 + i] = in.A[i];
  s.R[M68K_USP] = in.USP;
  s.R[M68K_SSP] = in.SSP;
  s.AT = in.AT;
  s.PC = in.PC;
  s.AU = in.AU;
  s.AOB = in.AOB;
  s.TMP = in.TMP;
  s.ALU = in.ALU;
  s.ALUE = in.ALUE;
  s.DT = in.DT;
  s.BitNo = in.BitNo;
  s.DBUF = in.DBUF;
  s.IRD = in.IRD;
  s.IR = in.IR;
  s.IRE = in.IRE;
  s.IRC = in.IRC;
  s.DOB = in.DOB;
  s.DBIN = in.DBIN;
  s.SR = in.SR;
  s.MicroAddress = in.MicroAddress;
  s.MovemIndex = in.MovemIndex;
  s.IPL = in.IPL;
  s.PendingException = in.PendingException;
}

namespace {
// Little-endian field writers and readers over the packed record.
struct Packer {
  // The write cursor advances by each field's size; the caller's buffer must hold the whole
  // record.
  uint8_t* p;
  void U32(uint32_t v) {
    // Little-endian: 0x12345678 is stored as 78 56 34 12.
    for (int i = 0; i < 4; i++) *p++ = static_cast<uint8_t>(v >> (8 * i));
  }
  void U16(uint16_t v) {
    *p++ = static_cast<uint8_t>(v);
    *p++ = static_cast<uint8_t>(v >> 8);
  }
  void U8(uint8_t v) { *p++ = v; }
};
struct Unpacker {
  const uint8_t* p;
  uint32_t U32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; i++) v |= static_cast<uint32_t>(*p++) << (8 * i);
    return v;
  }
  uint16_t U16() {
    // The low byte comes first, as Packer::U16 wrote it.
    const uint16_t v = static_cast<uint16_t>(p[0] | (p[1] << 8));
    p += 2;
    return v;
  }
  uint8_t U8() { return *p++; }
};
}  // namespace

// The order here must match CPU_68000_LoadRegisters field for field: 22 longs, then 14 words, then
// 2 bytes, 118 bytes in all.
void CPU_68000_StoreRegisters(const T68000Registers& r, uint8_t out[kM68000RegisterBytes]) {
  Packer w{out};
  for (uint32_t v : r.D) w.U32(v);
  for (uint32_t v : r.A) w.U32(v);
  for (uint32_t v : {r.USP, r.SSP, r.AT, r.PC, r.AU, r.AOB, r.TMP}) w.U32(v);
  for (uint16_t v : {r.ALU, r.ALUE, r.DT, r.BitNo, r.DBUF, r.IRD, r.IR, r.IRE, r.IRC, r.DOB, r.DBIN, r.SR,
                     r.MicroAddress, r.MovemIndex})
    w.U16(v);
  w.U8(r.IPL);
  w.U8(r.PendingException);
}

void CPU_68000_LoadRegisters(T68000Registers& r, const uint8_t in[kM68000RegisterBytes]) {
  Unpacker u{in};
  for (uint32_t& v : r.D) v = u.U32();
  for (uint32_t& v : r.A) v = u.U32();
  // Pointers to the fields let the same list style write into the record instead of into copies.
  for (uint32_t* v : {&r.USP, &r.SSP, &r.AT, &r.PC, &r.AU, &r.AOB, &r.TMP}) *v = u.U32();
  for (uint16_t* v : {&r.ALU, &r.ALUE, &r.DT, &r.BitNo, &r.DBUF, &r.IRD, &r.IR, &r.IRE, &r.IRC, &r.DOB, &r.DBIN,
                      &r.SR, &r.MicroAddress, &r.MovemIndex})
    *v = u.U16();
  r.IPL = u.U8();
  r.PendingException = u.U8();
}

uint8_t CPU_68000_PackStatus(const TM68000State& s) {
  // Seven bits: C V Z N X in bits 0-4, then C's half-carry bit (4) in bit 5 and its subtraction
  // mark (5) in bit 6, so a state saved between a binary and a decimal step keeps what
  // M68K_DecimalAdjust needs. Example: C = 0x31 alone packs to 0x61.
  return static_cast<uint8_t>((s.C & 1) | ((s.V & 1) << 1) | ((s.Z & 1) << 2) | ((s.N & 1) << 3) | ((s.X & 1) << 4) |
                              (((s.C >> 4) & 1) << 5) | (((s.C >> 5) & 1) << 6));
}

void CPU_68000_UnpackStatus(TM68000State& s, uint8_t packed) {
  // The inverse of CPU_68000_PackStatus: packed 0x61 restores C = 0x31 with V, Z, N and X clear.
  s.C = static_cast<uint8_t>((packed & 1) | (((packed >> 5) & 1) << 4) | (((packed >> 6) & 1) << 5));
  s.V = (packed >> 1) & 1;
  s.Z = (packed >> 2) & 1;
  s.N = (packed >> 3) & 1;
  s.X = (packed >> 4) & 1;
}
