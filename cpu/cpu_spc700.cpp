/*
 * Runs the SPC700 one cycle per call by indexing a step table built at compile time. Fetch reads
 * the opcode, and Dispatch reads the following byte and calls that opcode's dispatch routine. That
 * routine either finishes a two-cycle instruction on the spot or points StepIndex at the opcode's
 * body, whose steps pass the operand address and value between cycles in the Address and Data
 * latches. kOps describes each opcode as a dispatch routine plus a list of body steps, and Build
 * lays the fixed steps and each distinct body end to end, so opcodes with identical bodies share
 * one run of entries. The exported functions set up, run, snapshot and restore that state.
 */
#include "cpu/cpu_spc700.h"

#include <type_traits>

// Every routine below is one processor cycle. A body step never ends its
// instruction by itself: the last step of a body is wrapped in Last<>, which
// sets StepIndex := 1 after it, and the conditional steps of the branches end
// the instruction early when the branch is not taken.

namespace {

using S = TSPC700State;
using TDispatch = void (*)(S& s, uint8_t operand);

// ---- helpers ----

inline uint16_t Dp(const S& s, uint32_t offset) {
  // Only the low byte of offset counts and P picks page 0 or 1, so offset $FF + 1 wraps to the
  // start of the same page: with P=1, $1FF is followed by $100, not $200.
  return static_cast<uint16_t>((s.P << 8) | (offset & 0xFF));
}
// SP always addresses page 1: SP=$00 is $0100 and SP=$FF is $01FF.
inline uint16_t StackAddress(const S& s) { return static_cast<uint16_t>(0x100 | s.SP); }
inline void SetNZ(S& s, uint8_t v) {
  s.N = v >> 7;
  s.Z = v == 0;
}
// Push writes before decrementing and Pop increments before reading, so SP points at the next free
// byte and a Pop returns the byte of the last Push.
inline void Push(S& s, uint8_t v) {
  s.Write(StackAddress(s), v);
  s.SP--;
}
inline uint8_t Pop(S& s) {
  s.SP++;
  return s.Read(StackAddress(s));
}
// Overrides the increment already made by CPU_SPC700_Step, so the following cycle is an opcode
// fetch.
inline void Finish(S& s) { s.StepIndex = SPC700_STEP_FETCH; }
void Begin(S& s);  // StepIndex := first body entry of the current opcode

// Finish runs after F, so the last body step ends the instruction whatever F left in StepIndex.
template <TSPC700Step F>
void Last(S& s) {
  F(s);
  Finish(s);
}

// ---- ALU ----

enum class Alu { Or, And, Eor, Cmp, Adc, Sbc, Mov };
enum class Reg { A, X, Y };

// Resolved at compile time; returning a reference lets one step both read and assign the chosen
// register.
template <Reg R>
inline uint8_t& RegOf(S& s) {
  if constexpr (R == Reg::A) return s.A;
  else if constexpr (R == Reg::X) return s.X;
  else return s.Y;
}

// The sum is kept in 32 bits so the carry lands in bit 8. V is set when a and m share a sign that
// r lacks, and H is the carry from bit 3 into bit 4. Example: a=$7F, m=$01, C=0 gives $80 with
// V=1, H=1, C=0, N=1, Z=0.
inline uint8_t AddWithCarry(S& s, uint8_t a, uint8_t m) {
  const uint32_t r = a + m + s.C;
  s.V = ((~(a ^ m) & (a ^ r)) >> 7) & 1;
  s.H = ((a ^ m ^ r) >> 4) & 1;
  s.C = r > 0xFF;
  const uint8_t v = static_cast<uint8_t>(r);
  SetNZ(s, v);
  return v;
}

// dst op src; the result (CMP: dst unchanged).
template <Alu O>
inline uint8_t Apply(S& s, uint8_t dst, uint8_t src) {
  // SBC reuses the adder with the source complemented: a + ~m + C equals a - m - (1 - C), so C=1
  // means no borrow. CMP sets C when no borrow occurs plus N and Z, and leaves V and H alone; for
  // example dst=$10, src=$20 gives C=0, N=1 from the low byte $F0. OR, AND, EOR and MOV change
  // only N and Z.
  uint8_t r = dst;
  if constexpr (O == Alu::Or) r = dst | src;
  else if constexpr (O == Alu::And) r = dst & src;
  else if constexpr (O == Alu::Eor) r = dst ^ src;
  else if constexpr (O == Alu::Mov) r = src;
  else if constexpr (O == Alu::Adc) return AddWithCarry(s, dst, src);
  else if constexpr (O == Alu::Sbc) return AddWithCarry(s, dst, static_cast<uint8_t>(~src));
  else {  // Cmp
    const uint32_t d = dst - src;
    s.C = dst >= src;
    SetNZ(s, static_cast<uint8_t>(d));
    return dst;
  }
  SetNZ(s, r);
  return r;
}

enum class Rmw { Asl, Rol, Lsr, Ror, Inc, Dec };

template <Rmw O>
inline uint8_t Modify(S& s, uint8_t v) {
  // ROL and ROR feed the old C into the vacated bit before C takes the bit shifted out, so those
  // two assignments must stay in this order. INC and DEC leave C untouched, and every form sets N
  // and Z from the result.
  uint8_t r;
  if constexpr (O == Rmw::Asl) {
    s.C = v >> 7;
    r = static_cast<uint8_t>(v << 1);
  } else if constexpr (O == Rmw::Rol) {
    r = static_cast<uint8_t>((v << 1) | s.C);
    s.C = v >> 7;
  } else if constexpr (O == Rmw::Lsr) {
    s.C = v & 1;
    r = v >> 1;
  } else if constexpr (O == Rmw::Ror) {
    r = static_cast<uint8_t>((v >> 1) | (s.C << 7));
    s.C = v & 1;
  } else if constexpr (O == Rmw::Inc) {
    r = static_cast<uint8_t>(v + 1);
  } else {
    r = static_cast<uint8_t>(v - 1);
  }
  SetNZ(s, r);
  return r;
}

// ---- fixed steps ----

void Halt(S& s) { s.StepIndex = SPC700_STEP_HALT; }

// The slot is read again at each fetch, so a hook installed while running takes effect at the next
// instruction. The hook runs before the opcode read, while PC still addresses the opcode.
void Fetch(S& s) {
  const TTraceHook trace = *s.TraceHook;
  if (trace != Dbg_NoTrace) trace();
  s.Opcode = s.Read(s.PC);
  s.PC++;
}

void Dispatch(S& s);

// Reset sequence, run from StepIndex 3 in kFixed order: two dummy reads at PC, three stack reads
// that each lower SP without writing, the flag clear, then the vector at $FFFE/$FFFF. Only I, B
// and P are cleared; the other flags and the registers keep their values.
void ResetDummy(S& s) { s.Read(s.PC); }
void ResetStack(S& s) {
  s.Read(StackAddress(s));
  s.SP--;
}
void ResetFlags(S& s) { s.I = s.B = s.P = 0; }
void ResetVectorLow(S& s) { s.Data = s.Read(0xFFFE); }
void ResetVectorHigh(S& s) { s.PC = static_cast<uint16_t>(s.Data | (s.Read(0xFFFF) << 8)); }
void Idle(S&) {}

// ---- body steps: operands and addresses ----

void ReadHigh(S& s) {
  // Keeps the low address byte latched by DDp and takes the byte at PC as the high byte, stepping
  // PC past the second byte of the absolute operand.
  s.Address = static_cast<uint16_t>((s.Address & 0xFF) | (s.Read(s.PC) << 8));
  s.PC++;
}
// Loads a second operand byte into Address while Data still holds the first, as the two-operand
// direct-page forms need.
void FetchAddress(S& s) {
  s.Address = s.Read(s.PC);
  s.PC++;
}
// The direct-page index wraps in 8 bits so it stays in the page: $F0 + X=$20 gives $10. The 16-bit
// forms below wrap at $FFFF instead.
void IdleAddX(S& s) { s.Address = (s.Address + s.X) & 0xFF; }
void IdleAddY(S& s) { s.Address = (s.Address + s.Y) & 0xFF; }
void IdleAddX16(S& s) { s.Address = static_cast<uint16_t>(s.Address + s.X); }
void IdleAddY16(S& s) { s.Address = static_cast<uint16_t>(s.Address + s.Y); }
// For the indirect forms, the pointer's low byte waits in Data until the high byte arrives. The
// high byte comes from offset + 1 in the same page, so a pointer at $FF takes its high byte from
// $00 of that page.
void ReadPointerLow(S& s) { s.Data = s.Read(Dp(s, s.Address)); }
void ReadPointerHigh(S& s) {
  s.Address = static_cast<uint16_t>(s.Data | (s.Read(Dp(s, s.Address + 1u)) << 8));
}
void ReadDpData(S& s) { s.Data = s.Read(Dp(s, s.Address)); }
void ReadAbsData(S& s) { s.Data = s.Read(s.Address); }
// Dummy reads make the bus access of that cycle and drop the value.
void ReadDpDummy(S& s) { s.Read(Dp(s, s.Address)); }
void ReadAbsDummy(S& s) { s.Read(s.Address); }
void WriteDpData(S& s) { s.Write(Dp(s, s.Address), s.Data); }
void WriteAbsData(S& s) { s.Write(s.Address, s.Data); }
// (X),(Y): the source at (Y) first, then the destination is (X).
void ReadDpYData(S& s) {
  s.Data = s.Read(Dp(s, s.Y));
  s.Address = s.X;
}

template <Reg R, Alu O>
void ReadDpTo(S& s) {
  // The register is both the left operand and the destination. CMP returns the register unchanged,
  // so assigning it back is harmless.
  RegOf<R>(s) = Apply<O>(s, RegOf<R>(s), s.Read(Dp(s, s.Address)));
}
template <Reg R, Alu O>
void ReadAbsTo(S& s) {
  RegOf<R>(s) = Apply<O>(s, RegOf<R>(s), s.Read(s.Address));
}
template <Reg R>
void WriteDpReg(S& s) {
  s.Write(Dp(s, s.Address), RegOf<R>(s));
}
template <Reg R>
void WriteAbsReg(S& s) {
  s.Write(s.Address, RegOf<R>(s));
}
// Memory-destination ALU forms: Data holds the source.
template <Alu O>
void ReadDpCombine(S& s) {
  // The memory byte is the left operand and Data the source. Data receives the result for the
  // following WriteDpData, or for CMP the unchanged memory byte, which the dummy read that ends
  // CMP does not store.
  s.Data = Apply<O>(s, s.Read(Dp(s, s.Address)), s.Data);
}
template <Rmw O>
void ReadDpModify(S& s) {
  s.Data = Modify<O>(s, s.Read(Dp(s, s.Address)));
}
template <Rmw O>
void ReadAbsModify(S& s) {
  s.Data = Modify<O>(s, s.Read(s.Address));
}
template <bool Set>
void ReadDpBit(S& s) {
  // The bit number is the opcode's top three bits: $02 and $12 act on bit 0, $E2 and $F2 on bit 7.
  // The result is left in Data for WriteDpData.
  const uint8_t mask = static_cast<uint8_t>(1u << (s.Opcode >> 5));
  const uint8_t v = s.Read(Dp(s, s.Address));
  s.Data = Set ? (v | mask) : (v & ~mask);
}
// TSET1 / TCLR1: flags from A - M, then M or A / M and not A.
template <bool Set>
void TestAndChange(S& s) {
  // Data already holds the operand from ReadAbsData; this second read is a bus cycle whose value
  // is dropped. Only N and Z change.
  s.Read(s.Address);
  SetNZ(s, static_cast<uint8_t>(s.A - s.Data));
  s.Data = Set ? (s.Data | s.A) : (s.Data & ~s.A);
}

// ---- mem.bit ----

enum class BitOp { Or, OrNot, And, AndNot, Eor, Mov };

// The operand packs a 13-bit address with a bit number in its top three bits: $6123 is bit 3 of
// $0123. P plays no part in these forms.
inline uint16_t BitAddress(const S& s) { return s.Address & 0x1FFF; }
inline uint8_t BitNumber(const S& s) { return s.Address >> 13; }

template <BitOp O>
void ReadBitOp(S& s) {
  // C and bit are each 0 or 1, so |=, &= and ^= act as one-bit logic and bit ^ 1 is the inverted
  // bit.
  const uint8_t bit = (s.Read(BitAddress(s)) >> BitNumber(s)) & 1;
  if constexpr (O == BitOp::Or) s.C |= bit;
  else if constexpr (O == BitOp::OrNot) s.C |= bit ^ 1;
  else if constexpr (O == BitOp::And) s.C &= bit;
  else if constexpr (O == BitOp::AndNot) s.C &= bit ^ 1;
  else if constexpr (O == BitOp::Eor) s.C ^= bit;
  else s.C = bit;
}
void ReadBitData(S& s) { s.Data = s.Read(BitAddress(s)); }
// Data holds the byte read by ReadBitData; only the selected bit is replaced by C.
void WriteBitCarry(S& s) {
  const uint8_t mask = static_cast<uint8_t>(1u << BitNumber(s));
  s.Write(BitAddress(s), static_cast<uint8_t>((s.Data & ~mask) | (s.C ? mask : 0)));
}
void ReadBitInvert(S& s) {
  s.Data = static_cast<uint8_t>(s.Read(BitAddress(s)) ^ (1u << BitNumber(s)));
}
void WriteBitData(S& s) { s.Write(BitAddress(s), s.Data); }

// ---- 16-bit ----

// INCW / DECW: the carry from the low byte travels in N to the high step.
template <bool Inc>
void WordLow(S& s) {
  // Z holds whether the low byte is zero until WordHigh folds in the high byte. Example:
  // incrementing $00FF writes low $00 with N=1, Z=1; the high step then makes $01, Z=0, N=0, and
  // the word becomes $0100.
  const uint8_t low = static_cast<uint8_t>(Inc ? s.Data + 1 : s.Data - 1);
  s.N = Inc ? (low == 0) : (low == 0xFF);
  s.Z = low == 0;
  s.Write(Dp(s, s.Address), low);
}
template <bool Inc>
void WordHigh(S& s) {
  // Z stays set only when both bytes are zero, and N is then taken from the high byte, the sign of
  // the word.
  const uint8_t high = s.Read(Dp(s, s.Address + 1u));
  s.Data = static_cast<uint8_t>(Inc ? high + s.N : high - s.N);
  s.Z = s.Z && s.Data == 0;
  s.N = s.Data >> 7;
}
void WordWriteHigh(S& s) { s.Write(Dp(s, s.Address + 1u), s.Data); }

inline uint16_t WordOperand(S& s) {
  // Data holds the low byte from ReadDpData; the high byte comes from offset + 1, wrapping within
  // the page.
  return static_cast<uint16_t>(s.Data | (s.Read(Dp(s, s.Address + 1u)) << 8));
}
// Y is the high byte and A the low byte.
inline uint16_t YA(const S& s) { return static_cast<uint16_t>((s.Y << 8) | s.A); }
inline void SetYA(S& s, uint16_t v) {
  s.A = static_cast<uint8_t>(v);
  s.Y = static_cast<uint8_t>(v >> 8);
  // N and Z describe the whole 16-bit value.
  s.N = (v >> 15) & 1;
  s.Z = v == 0;
}
void CmpwHigh(S& s) {
  // C is set when YA >= the operand (no borrow); V and H are left unchanged.
  const uint32_t ya = YA(s), w = WordOperand(s);
  const uint32_t r = ya - w;
  s.C = ya >= w;
  s.N = (r >> 15) & 1;
  s.Z = (r & 0xFFFF) == 0;
}
void AddwHigh(S& s) {
  // The incoming C is not added. H is the carry from bit 11 into bit 12. Example: YA=$7FFF plus
  // $0001 gives $8000 with V=1, H=1, C=0.
  const uint32_t ya = YA(s), w = WordOperand(s);
  const uint32_t r = ya + w;
  s.C = r > 0xFFFF;
  s.H = ((ya ^ w ^ r) >> 12) & 1;
  s.V = ((~(ya ^ w) & (ya ^ r)) >> 15) & 1;
  SetYA(s, static_cast<uint16_t>(r));
}
void SubwHigh(S& s) {
  // The incoming C is not subtracted. H is the inverse of the borrow into bit 12, and V is set
  // when the operands differ in sign and the result's sign differs from YA's.
  const uint32_t ya = YA(s), w = WordOperand(s);
  const uint32_t r = ya - w;
  s.C = ya >= w;
  s.H = (((ya ^ w ^ r) >> 12) & 1) ^ 1;
  s.V = (((ya ^ w) & (ya ^ r)) >> 15) & 1;
  SetYA(s, static_cast<uint16_t>(r));
}
void MovwHigh(S& s) { SetYA(s, WordOperand(s)); }
void WriteDpYHigh(S& s) { s.Write(Dp(s, s.Address + 1u), s.Y); }

// ---- multiply, divide, decimal ----

void Mul(S& s) {
  // The full 16-bit product lands in YA, but N and Z come from Y alone: $10 * $10 = $0100 gives
  // A=0 and Y=1, yet Z=0.
  const uint16_t r = static_cast<uint16_t>(s.Y * s.A);
  s.A = static_cast<uint8_t>(r);
  s.Y = static_cast<uint8_t>(r >> 8);
  SetNZ(s, s.Y);
}
void Div(S& s) {
  // Divides YA by X, with V set to Y >= X and H from comparing the low nibbles of Y and X. The
  // plain division runs only when Y < 2X, which also keeps X nonzero there; A keeps the low 8 bits
  // of the quotient, so Y=1, A=0, X=1 gives A=0, Y=0. Otherwise ya - 512x cannot go negative and
  // 256 - x is at least 1. Example: X=0, Y=0, A=5 yields A=255, Y=5.
  const uint32_t ya = YA(s), x = s.X, y = s.Y;
  s.V = y >= x;
  s.H = (y & 15) >= (x & 15);
  if (y < 2 * x) {
    s.A = static_cast<uint8_t>(ya / x);
    s.Y = static_cast<uint8_t>(ya % x);
  } else {
    const uint32_t rest = ya - 512 * x;
    s.A = static_cast<uint8_t>(255 - rest / (256 - x));
    s.Y = static_cast<uint8_t>(x + rest % (256 - x));
  }
  SetNZ(s, s.A);
}
void Xcn(S& s) {
  // Swaps the nibbles: $12 becomes $21.
  s.A = static_cast<uint8_t>((s.A >> 4) | (s.A << 4));
  SetNZ(s, s.A);
}
void Daa(S& s) {
  // Corrects A after an addition, using the C and H that the addition left. Example: A=$0F with
  // C=0, H=0 skips the $60 step, and its low nibble F > 9 adds 6, giving $15.
  if (s.C || s.A > 0x99) {
    s.A = static_cast<uint8_t>(s.A + 0x60);
    s.C = 1;
  }
  if (s.H || (s.A & 15) > 9) s.A = static_cast<uint8_t>(s.A + 6);
  SetNZ(s, s.A);
}
void Das(S& s) {
  // The mirror of Daa for a subtraction: here C=0 and H=0 mean a borrow occurred, so they trigger
  // the $60 and 6 corrections.
  if (!s.C || s.A > 0x99) {
    s.A = static_cast<uint8_t>(s.A - 0x60);
    s.C = 0;
  }
  if (!s.H || (s.A & 15) > 9) s.A = static_cast<uint8_t>(s.A - 6);
  SetNZ(s, s.A);
}

// ---- stack and control transfer ----

template <Reg R>
void PushReg(S& s) {
  Push(s, RegOf<R>(s));
}
void PushPSW(S& s) { Push(s, CPU_SPC700_PackPSW(s)); }
template <Reg R>
void PopReg(S& s) {
  RegOf<R>(s) = Pop(s);
}
// Every flag, B and P included, comes from the popped byte.
void PopPSW(S& s) { CPU_SPC700_UnpackPSW(s, Pop(s)); }
void PopPCL(S& s) { s.Data = Pop(s); }
// The low byte arrives first through Data, so a return pops PCL then PCH, the reverse of the
// PushPCH, PushPCL order.
void PopPCH(S& s) { s.PC = static_cast<uint16_t>(s.Data | (Pop(s) << 8)); }
// A bus read at the current stack address; SP does not move.
void StackDummy(S& s) { s.Read(StackAddress(s)); }
void PushPCH(S& s) { Push(s, static_cast<uint8_t>(s.PC >> 8)); }
void PushPCL(S& s) { Push(s, static_cast<uint8_t>(s.PC)); }
void JumpAddress(S& s) { s.PC = s.Address; }
void JumpHigh(S& s) {
  // The byte at PC becomes PC's high byte directly; the low byte is the DDp operand.
  s.PC = static_cast<uint16_t>((s.Address & 0xFF) | (s.Read(s.PC) << 8));
}
// The target always lies in page $FF: operand $40 jumps to $FF40.
void PcallJump(S& s) { s.PC = static_cast<uint16_t>(0xFF00 | (s.Address & 0xFF)); }
// The opcode's top nibble n picks the vector at $FFC0 + 2*(15-n): $01 reads $FFDE and $F1 reads
// $FFC0.
void TcallVector(S& s) { s.Address = static_cast<uint16_t>(0xFFC0 + 2 * (15 - (s.Opcode >> 4))); }
void BrkFlags(S& s) {
  s.I = 0;
  s.B = 1;
  s.Address = 0xFFDE;
}
void ReadVectorLow(S& s) { s.Data = s.Read(s.Address); }
void ReadVectorHigh(S& s) {
  // The high byte comes from the vector address + 1, wrapping at 16 bits.
  s.PC = static_cast<uint16_t>(s.Data | (s.Read(static_cast<uint16_t>(s.Address + 1)) << 8));
}

// ---- branches: the displacement travels in Data, the condition in Address ----

void BranchAdd(S& s) { s.PC = static_cast<uint16_t>(s.PC + static_cast<int8_t>(s.Data)); }
// A false condition ends the instruction here, so the BranchAdd and Idle cycles after it run only
// for a taken branch, two cycles more.
void BranchIf(S& s) {
  if (!s.Address) Finish(s);
}
template <bool Set>
void FetchRelBit(S& s) {
  const uint8_t rel = s.Read(s.PC);
  s.PC++;
  // Data holds the tested direct-page byte, and the bit number comes from the opcode as in
  // ReadDpBit. Address is no longer needed, so it takes the 0/1 condition, and Data takes the
  // displacement for BranchAdd.
  s.Address = (((s.Data >> (s.Opcode >> 5)) & 1) != 0) == Set;
  s.Data = rel;
}
void FetchRelCbne(S& s) {
  const uint8_t rel = s.Read(s.PC);
  s.PC++;
  // Branches when A differs from the memory byte; no flag changes.
  s.Address = s.A != s.Data;
  s.Data = rel;
}
// The decrement changes no flags; WriteDpData stores it back before the test.
void ReadDpDecrement(S& s) { s.Data = static_cast<uint8_t>(s.Read(Dp(s, s.Address)) - 1); }
void FetchRelDbnz(S& s) {
  const uint8_t rel = s.Read(s.PC);
  s.PC++;
  // PC has already passed the displacement, so ending here on zero leaves PC at the next
  // instruction.
  if (s.Data == 0) {
    Finish(s);
    return;
  }
  s.Data = rel;
}
// No flags change. For $FE, DData has put the displacement in Data.
void DecrementY(S& s) { s.Y--; }
void BranchIfY(S& s) {
  if (s.Y == 0) Finish(s);
}

// ---- dispatch routines (cycle 2; the operand byte is the read at PC) ----

void DBegin(S& s, uint8_t) { Begin(s); }
// Dispatch routines that use the operand byte step PC past it. DBegin and the indirect forms leave
// PC alone, so their read at PC is only a bus cycle.
void DDp(S& s, uint8_t b) {
  s.Address = b;
  s.PC++;
  Begin(s);
}
void DData(S& s, uint8_t b) {
  s.Data = b;
  s.PC++;
  Begin(s);
}
void DIndirectX(S& s, uint8_t) {
  s.Address = s.X;
  Begin(s);
}
// The access uses the X latched into Address; X itself moves on by one afterwards.
void DIndirectXInc(S& s, uint8_t) {
  s.Address = s.X;
  s.X++;
  Begin(s);
}
template <Reg R, Alu O>
void DImm(S& s, uint8_t b) {
  // Immediate forms finish in this cycle, because Dispatch has already set StepIndex to fetch.
  RegOf<R>(s) = Apply<O>(s, RegOf<R>(s), b);
  s.PC++;
}
template <bool (*Cond)(const S&)>
void DBranch(S& s, uint8_t b) {
  // PC always passes the displacement. When the condition is false the preset fetch stands and the
  // branch takes 2 cycles; when it is true, the BranchAdd and Idle body makes it 4.
  s.PC++;
  if (Cond(s)) {
    s.Data = b;
    Begin(s);
  }
}
bool Always(const S&) { return true; }
bool IfN0(const S& s) { return !s.N; }
bool IfN1(const S& s) { return s.N; }
bool IfV0(const S& s) { return !s.V; }
bool IfV1(const S& s) { return s.V; }
bool IfC0(const S& s) { return !s.C; }
bool IfC1(const S& s) { return s.C; }
bool IfZ0(const S& s) { return !s.Z; }
bool IfZ1(const S& s) { return s.Z; }

// Two-cycle implied instructions.
template <void (*F)(S&)>
void DImplied(S& s, uint8_t) {
  F(s);
}
// Three-cycle EI, DI and NOTC run into the shared end step.
template <void (*F)(S&)>
void DImplied3(S& s, uint8_t) {
  F(s);
  // Index 11 holds Last<Idle>, which adds one cycle and then ends the instruction.
  s.StepIndex = SPC700_STEP_END;
}
// Halt at index 0 keeps resetting StepIndex to 0, and StepInstruction returns 0 while halted. Only
// Reset, SetRegisters or a restored StepIndex start the core again.
void DSleep(S& s, uint8_t) { s.StepIndex = SPC700_STEP_HALT; }

void Nop(S&) {}
void Clrp(S& s) { s.P = 0; }
void Setp(S& s) { s.P = 1; }
void Clrc(S& s) { s.C = 0; }
void Setc(S& s) { s.C = 1; }
void Notc(S& s) { s.C ^= 1; }
// H is cleared along with V.
void Clrv(S& s) { s.V = s.H = 0; }
void Ei(S& s) { s.I = 1; }
void Di(S& s) { s.I = 0; }
template <Reg R, Rmw O>
void RegModify(S& s) {
  RegOf<R>(s) = Modify<O>(s, RegOf<R>(s));
}
template <Reg D, Reg Src>
void RegMove(S& s) {
  // N and Z follow the moved value; MovSPX below sets no flags.
  RegOf<D>(s) = RegOf<Src>(s);
  SetNZ(s, RegOf<D>(s));
}
void MovXSP(S& s) {
  s.X = s.SP;
  SetNZ(s, s.X);
}
void MovSPX(S& s) { s.SP = s.X; }

// ---- the opcode map ----

constexpr int kMaxBody = 10;

// D runs in cycle 2. Body holds the N steps for the following cycles, and entries past N stay
// null.
struct TOpDef {
  TDispatch D;
  uint8_t N;
  TSPC700Step Body[kMaxBody];
};

template <class... T>
constexpr TOpDef Op(TDispatch d, T... body) {
  static_assert(sizeof...(body) <= kMaxBody);
  return TOpDef{d, static_cast<uint8_t>(sizeof...(body)), {body...}};
}

// alu arrives as an integral_constant so its value can serve as a template argument here. Row r
// fills columns 4-9 of rows r and r+1: row 0 fills $04-$09 and $14-$19. The CMP memory forms end
// in a dummy read instead of a write, so memory keeps its value.
constexpr void AluRows(TOpDef* t, int row, auto alu) {
  constexpr Alu O = decltype(alu)::value;
  const int e = row << 4, o = (row + 1) << 4;
  t[e | 4] = Op(DDp, Last<ReadDpTo<Reg::A, O>>);
  t[e | 5] = Op(DDp, ReadHigh, Last<ReadAbsTo<Reg::A, O>>);
  t[e | 6] = Op(DIndirectX, Last<ReadDpTo<Reg::A, O>>);
  t[e | 7] = Op(DDp, IdleAddX, ReadPointerLow, ReadPointerHigh, Last<ReadAbsTo<Reg::A, O>>);
  t[e | 8] = Op(DImm<Reg::A, O>);
  if constexpr (O == Alu::Cmp) {
    t[e | 9] = Op(DDp, ReadDpData, FetchAddress, ReadDpCombine<O>, Last<ReadDpDummy>);
    t[o | 8] = Op(DData, FetchAddress, ReadDpCombine<O>, Last<ReadDpDummy>);
    t[o | 9] = Op(DBegin, ReadDpYData, ReadDpCombine<O>, Last<ReadDpDummy>);
  } else {
    t[e | 9] = Op(DDp, ReadDpData, FetchAddress, ReadDpCombine<O>, Last<WriteDpData>);
    t[o | 8] = Op(DData, FetchAddress, ReadDpCombine<O>, Last<WriteDpData>);
    t[o | 9] = Op(DBegin, ReadDpYData, ReadDpCombine<O>, Last<WriteDpData>);
  }
  t[o | 4] = Op(DDp, IdleAddX, Last<ReadDpTo<Reg::A, O>>);
  t[o | 5] = Op(DDp, ReadHigh, IdleAddX16, Last<ReadAbsTo<Reg::A, O>>);
  t[o | 6] = Op(DDp, ReadHigh, IdleAddY16, Last<ReadAbsTo<Reg::A, O>>);
  t[o | 7] = Op(DDp, ReadPointerLow, ReadPointerHigh, IdleAddY16, Last<ReadAbsTo<Reg::A, O>>);
}

template <Alu O>
using AluC = std::integral_constant<Alu, O>;

template <Rmw O>
constexpr void RmwOps(TOpDef* t, int row, TDispatch regForm) {
  t[(row << 4) | 0xB] = Op(DDp, ReadDpModify<O>, Last<WriteDpData>);
  t[((row + 1) << 4) | 0xB] = Op(DDp, IdleAddX, ReadDpModify<O>, Last<WriteDpData>);
  t[(row << 4) | 0xC] = Op(DDp, ReadHigh, ReadAbsModify<O>, Last<WriteAbsData>);
  t[((row + 1) << 4) | 0xC] = Op(regForm);
}

constexpr auto kOps = [] {
  struct Table {
    // Wrapping the array in a struct lets the lambda return it by value in a constant expression.
    TOpDef v[256] = {};
  } t;
  TOpDef* o = t.v;

  // Column 0: flag instructions and branches.
  o[0x00] = Op(DImplied<Nop>);
  o[0x10] = Op(DBranch<IfN0>, BranchAdd, Last<Idle>);
  o[0x20] = Op(DImplied<Clrp>);
  o[0x30] = Op(DBranch<IfN1>, BranchAdd, Last<Idle>);
  o[0x40] = Op(DImplied<Setp>);
  o[0x50] = Op(DBranch<IfV0>, BranchAdd, Last<Idle>);
  o[0x60] = Op(DImplied<Clrc>);
  o[0x70] = Op(DBranch<IfV1>, BranchAdd, Last<Idle>);
  o[0x80] = Op(DImplied<Setc>);
  o[0x90] = Op(DBranch<IfC0>, BranchAdd, Last<Idle>);
  o[0xA0] = Op(DImplied3<Ei>);
  o[0xB0] = Op(DBranch<IfC1>, BranchAdd, Last<Idle>);
  o[0xC0] = Op(DImplied3<Di>);
  o[0xD0] = Op(DBranch<IfZ0>, BranchAdd, Last<Idle>);
  o[0xE0] = Op(DImplied<Clrv>);
  o[0xF0] = Op(DBranch<IfZ1>, BranchAdd, Last<Idle>);

  // Columns 1-3: TCALL, SET1/CLR1, BBS/BBC.
  for (int r = 0; r < 16; r++) {
    // The register-form rows alternate by parity. Even rows set a bit or branch when it is set;
    // odd rows clear a bit or branch when it is clear.
    o[(r << 4) | 1] = Op(DBegin, StackDummy, PushPCH, PushPCL, TcallVector, ReadVectorLow,
                         Last<ReadVectorHigh>);
    if (r & 1) {
      o[(r << 4) | 2] = Op(DDp, ReadDpBit<false>, Last<WriteDpData>);
      o[(r << 4) | 3] =
          Op(DDp, ReadDpData, FetchRelBit<false>, BranchIf, BranchAdd, Last<Idle>);
    } else {
      o[(r << 4) | 2] = Op(DDp, ReadDpBit<true>, Last<WriteDpData>);
      o[(r << 4) | 3] = Op(DDp, ReadDpData, FetchRelBit<true>, BranchIf, BranchAdd, Last<Idle>);
    }
  }

  // Columns 4-9 of rows 0-B: the ALU group.
  AluRows(o, 0x0, AluC<Alu::Or>{});
  AluRows(o, 0x2, AluC<Alu::And>{});
  AluRows(o, 0x4, AluC<Alu::Eor>{});
  AluRows(o, 0x6, AluC<Alu::Cmp>{});
  AluRows(o, 0x8, AluC<Alu::Adc>{});
  AluRows(o, 0xA, AluC<Alu::Sbc>{});

  // Columns 4-9 of rows C-F: moves.
  o[0xC4] = Op(DDp, ReadDpDummy, Last<WriteDpReg<Reg::A>>);
  o[0xC5] = Op(DDp, ReadHigh, ReadAbsDummy, Last<WriteAbsReg<Reg::A>>);
  o[0xC6] = Op(DIndirectX, ReadDpDummy, Last<WriteDpReg<Reg::A>>);
  o[0xC7] = Op(DDp, IdleAddX, ReadPointerLow, ReadPointerHigh, ReadAbsDummy,
               Last<WriteAbsReg<Reg::A>>);
  o[0xC8] = Op(DImm<Reg::X, Alu::Cmp>);
  o[0xC9] = Op(DDp, ReadHigh, ReadAbsDummy, Last<WriteAbsReg<Reg::X>>);
  o[0xD4] = Op(DDp, IdleAddX, ReadDpDummy, Last<WriteDpReg<Reg::A>>);
  o[0xD5] = Op(DDp, ReadHigh, IdleAddX16, ReadAbsDummy, Last<WriteAbsReg<Reg::A>>);
  o[0xD6] = Op(DDp, ReadHigh, IdleAddY16, ReadAbsDummy, Last<WriteAbsReg<Reg::A>>);
  o[0xD7] = Op(DDp, ReadPointerLow, ReadPointerHigh, IdleAddY16, ReadAbsDummy,
               Last<WriteAbsReg<Reg::A>>);
  o[0xD8] = Op(DDp, ReadDpDummy, Last<WriteDpReg<Reg::X>>);
  o[0xD9] = Op(DDp, IdleAddY, ReadDpDummy, Last<WriteDpReg<Reg::X>>);
  o[0xE4] = Op(DDp, Last<ReadDpTo<Reg::A, Alu::Mov>>);
  o[0xE5] = Op(DDp, ReadHigh, Last<ReadAbsTo<Reg::A, Alu::Mov>>);
  o[0xE6] = Op(DIndirectX, Last<ReadDpTo<Reg::A, Alu::Mov>>);
  o[0xE7] = Op(DDp, IdleAddX, ReadPointerLow, ReadPointerHigh, Last<ReadAbsTo<Reg::A, Alu::Mov>>);
  o[0xE8] = Op(DImm<Reg::A, Alu::Mov>);
  o[0xE9] = Op(DDp, ReadHigh, Last<ReadAbsTo<Reg::X, Alu::Mov>>);
  o[0xF4] = Op(DDp, IdleAddX, Last<ReadDpTo<Reg::A, Alu::Mov>>);
  o[0xF5] = Op(DDp, ReadHigh, IdleAddX16, Last<ReadAbsTo<Reg::A, Alu::Mov>>);
  o[0xF6] = Op(DDp, ReadHigh, IdleAddY16, Last<ReadAbsTo<Reg::A, Alu::Mov>>);
  o[0xF7] = Op(DDp, ReadPointerLow, ReadPointerHigh, IdleAddY16, Last<ReadAbsTo<Reg::A, Alu::Mov>>);
  o[0xF8] = Op(DDp, Last<ReadDpTo<Reg::X, Alu::Mov>>);
  o[0xF9] = Op(DDp, IdleAddY, Last<ReadDpTo<Reg::X, Alu::Mov>>);

  // Column A: bit operations and word operations.
  o[0x0A] = Op(DDp, ReadHigh, ReadBitOp<BitOp::Or>, Last<Idle>);
  o[0x1A] = Op(DDp, ReadDpData, WordLow<false>, WordHigh<false>, Last<WordWriteHigh>);
  o[0x2A] = Op(DDp, ReadHigh, ReadBitOp<BitOp::OrNot>, Last<Idle>);
  o[0x3A] = Op(DDp, ReadDpData, WordLow<true>, WordHigh<true>, Last<WordWriteHigh>);
  o[0x4A] = Op(DDp, ReadHigh, Last<ReadBitOp<BitOp::And>>);
  o[0x5A] = Op(DDp, ReadDpData, Last<CmpwHigh>);
  o[0x6A] = Op(DDp, ReadHigh, Last<ReadBitOp<BitOp::AndNot>>);
  o[0x7A] = Op(DDp, ReadDpData, Idle, Last<AddwHigh>);
  o[0x8A] = Op(DDp, ReadHigh, ReadBitOp<BitOp::Eor>, Last<Idle>);
  o[0x9A] = Op(DDp, ReadDpData, Idle, Last<SubwHigh>);
  o[0xAA] = Op(DDp, ReadHigh, Last<ReadBitOp<BitOp::Mov>>);
  o[0xBA] = Op(DDp, ReadDpData, Idle, Last<MovwHigh>);
  o[0xCA] = Op(DDp, ReadHigh, ReadBitData, Idle, Last<WriteBitCarry>);
  o[0xDA] = Op(DDp, ReadDpDummy, WriteDpReg<Reg::A>, Last<WriteDpYHigh>);
  o[0xEA] = Op(DDp, ReadHigh, ReadBitInvert, Last<WriteBitData>);
  o[0xFA] = Op(DDp, ReadDpData, FetchAddress, Last<WriteDpData>);

  // Columns B and C: shifts, rotates, INC and DEC; moves of Y.
  RmwOps<Rmw::Asl>(o, 0x0, DImplied<RegModify<Reg::A, Rmw::Asl>>);
  RmwOps<Rmw::Rol>(o, 0x2, DImplied<RegModify<Reg::A, Rmw::Rol>>);
  RmwOps<Rmw::Lsr>(o, 0x4, DImplied<RegModify<Reg::A, Rmw::Lsr>>);
  RmwOps<Rmw::Ror>(o, 0x6, DImplied<RegModify<Reg::A, Rmw::Ror>>);
  RmwOps<Rmw::Dec>(o, 0x8, DImplied<RegModify<Reg::A, Rmw::Dec>>);
  RmwOps<Rmw::Inc>(o, 0xA, DImplied<RegModify<Reg::A, Rmw::Inc>>);
  o[0xCB] = Op(DDp, ReadDpDummy, Last<WriteDpReg<Reg::Y>>);
  o[0xDB] = Op(DDp, IdleAddX, ReadDpDummy, Last<WriteDpReg<Reg::Y>>);
  o[0xEB] = Op(DDp, Last<ReadDpTo<Reg::Y, Alu::Mov>>);
  o[0xFB] = Op(DDp, IdleAddX, Last<ReadDpTo<Reg::Y, Alu::Mov>>);
  o[0xCC] = Op(DDp, ReadHigh, ReadAbsDummy, Last<WriteAbsReg<Reg::Y>>);
  o[0xDC] = Op(DImplied<RegModify<Reg::Y, Rmw::Dec>>);
  o[0xEC] = Op(DDp, ReadHigh, Last<ReadAbsTo<Reg::Y, Alu::Mov>>);
  o[0xFC] = Op(DImplied<RegModify<Reg::Y, Rmw::Inc>>);

  // Column D: pushes, register moves and increments.
  o[0x0D] = Op(DBegin, PushPSW, Last<Idle>);
  o[0x1D] = Op(DImplied<RegModify<Reg::X, Rmw::Dec>>);
  o[0x2D] = Op(DBegin, PushReg<Reg::A>, Last<Idle>);
  o[0x3D] = Op(DImplied<RegModify<Reg::X, Rmw::Inc>>);
  o[0x4D] = Op(DBegin, PushReg<Reg::X>, Last<Idle>);
  o[0x5D] = Op(DImplied<RegMove<Reg::X, Reg::A>>);
  o[0x6D] = Op(DBegin, PushReg<Reg::Y>, Last<Idle>);
  o[0x7D] = Op(DImplied<RegMove<Reg::A, Reg::X>>);
  o[0x8D] = Op(DImm<Reg::Y, Alu::Mov>);
  o[0x9D] = Op(DImplied<MovXSP>);
  o[0xAD] = Op(DImm<Reg::Y, Alu::Cmp>);
  o[0xBD] = Op(DImplied<MovSPX>);
  o[0xCD] = Op(DImm<Reg::X, Alu::Mov>);
  o[0xDD] = Op(DImplied<RegMove<Reg::A, Reg::Y>>);
  o[0xED] = Op(DImplied3<Notc>);
  o[0xFD] = Op(DImplied<RegMove<Reg::Y, Reg::A>>);

  // Column E.
  o[0x0E] = Op(DDp, ReadHigh, ReadAbsData, TestAndChange<true>, Last<WriteAbsData>);
  o[0x1E] = Op(DDp, ReadHigh, Last<ReadAbsTo<Reg::X, Alu::Cmp>>);
  o[0x2E] = Op(DDp, ReadDpData, FetchRelCbne, BranchIf, BranchAdd, Last<Idle>);
  o[0x3E] = Op(DDp, Last<ReadDpTo<Reg::X, Alu::Cmp>>);
  o[0x4E] = Op(DDp, ReadHigh, ReadAbsData, TestAndChange<false>, Last<WriteAbsData>);
  o[0x5E] = Op(DDp, ReadHigh, Last<ReadAbsTo<Reg::Y, Alu::Cmp>>);
  o[0x6E] = Op(DDp, ReadDpDecrement, WriteDpData, FetchRelDbnz, BranchAdd, Last<Idle>);
  o[0x7E] = Op(DDp, Last<ReadDpTo<Reg::Y, Alu::Cmp>>);
  o[0x8E] = Op(DBegin, Idle, Last<PopPSW>);
  o[0x9E] = Op(DBegin, Idle, Idle, Idle, Idle, Idle, Idle, Idle, Idle, Idle, Last<Div>);
  o[0xAE] = Op(DBegin, Idle, Last<PopReg<Reg::A>>);
  o[0xBE] = Op(DBegin, Last<Das>);
  o[0xCE] = Op(DBegin, Idle, Last<PopReg<Reg::X>>);
  o[0xDE] = Op(DDp, IdleAddX, ReadDpData, FetchRelCbne, BranchIf, BranchAdd, Last<Idle>);
  o[0xEE] = Op(DBegin, Idle, Last<PopReg<Reg::Y>>);
  o[0xFE] = Op(DData, DecrementY, BranchIfY, BranchAdd, Last<Idle>);

  // Column F.
  o[0x0F] = Op(DBegin, PushPCH, PushPCL, PushPSW, BrkFlags, ReadVectorLow, Last<ReadVectorHigh>);
  o[0x1F] = Op(DDp, ReadHigh, IdleAddX16, ReadVectorLow, Last<ReadVectorHigh>);
  o[0x2F] = Op(DBranch<Always>, BranchAdd, Last<Idle>);
  o[0x3F] = Op(DDp, ReadHigh, StackDummy, PushPCH, PushPCL, Idle, Last<JumpAddress>);
  o[0x4F] = Op(DDp, Idle, PushPCH, PushPCL, Last<PcallJump>);
  o[0x5F] = Op(DDp, Last<JumpHigh>);
  o[0x6F] = Op(DBegin, StackDummy, PopPCL, Last<PopPCH>);
  o[0x7F] = Op(DBegin, StackDummy, PopPSW, PopPCL, Last<PopPCH>);
  o[0x8F] = Op(DData, FetchAddress, ReadDpDummy, Last<WriteDpData>);
  o[0x9F] = Op(DBegin, Idle, Idle, Last<Xcn>);
  o[0xAF] = Op(DIndirectXInc, ReadDpDummy, Last<WriteDpReg<Reg::A>>);
  o[0xBF] = Op(DIndirectXInc, ReadDpTo<Reg::A, Alu::Mov>, Last<Idle>);
  o[0xCF] = Op(DBegin, Idle, Idle, Idle, Idle, Idle, Idle, Last<Mul>);
  o[0xDF] = Op(DBegin, Last<Daa>);
  o[0xEF] = Op(DSleep);
  o[0xFF] = Op(DSleep);
  return t;
}();

// ---- the step table: fixed entries, then every distinct body once ----

constexpr TSPC700Step kFixed[12] = {Halt,       Fetch,      Dispatch,      ResetDummy,
                                    ResetDummy, ResetStack, ResetStack,    ResetStack,
                                    ResetFlags, ResetVectorLow, ResetVectorHigh, Last<Idle>};

// Bodies match when their step function pointers match in count and order; dispatch routines are
// not compared.
constexpr bool SameBody(const TOpDef& a, const TOpDef& b) {
  if (a.N != b.N) return false;
  for (int i = 0; i < a.N; i++)
    if (a.Body[i] != b.Body[i]) return false;
  return true;
}
// For every opcode, the first opcode with the same body (or itself).
constexpr auto kFirstSame = [] {
  // Each opcode is compared only with opcodes that are their own representative, so each group
  // points at its lowest member. All empty bodies fall onto $00, and the sixteen TCALLs share
  // $01's body because TcallVector derives the vector from the opcode.
  struct Table {
    uint8_t v[256] = {};
  } t;
  for (int op = 0; op < 256; op++) {
    t.v[op] = static_cast<uint8_t>(op);
    for (int i = 0; i < op; i++)
      if (t.v[i] == i && SameBody(kOps.v[i], kOps.v[op])) {
        t.v[op] = static_cast<uint8_t>(i);
        break;
      }
  }
  return t;
}();
constexpr int FirstSame(int op) { return kFirstSame.v[op]; }
constexpr uint32_t CountSteps() {
  // 12 fixed entries, plus the bodies of representatives only.
  uint32_t n = 12;
  for (int op = 0; op < 256; op++)
    if (FirstSame(op) == op) n += kOps.v[op].N;
  return n;
}
constexpr uint32_t kStepCount = CountSteps();

// Start holds a step index per opcode, Dispatch the cycle-2 routine.
struct TBuilt {
  TSPC700Step Steps[kStepCount];
  uint16_t Start[256];
  TDispatch Dispatch[256];
};

constexpr TBuilt Build() {
  TBuilt b{};
  uint32_t n = 0;
  for (TSPC700Step f : kFixed) b.Steps[n++] = f;
  for (int op = 0; op < 256; op++) {
    const TOpDef& d = kOps.v[op];
    b.Dispatch[op] = d.D;
    const int same = FirstSame(op);
    if (same != op) {
      // same < op, so its Start is already filled.
      b.Start[op] = b.Start[same];
      continue;
    }
    b.Start[op] = static_cast<uint16_t>(n);
    for (int i = 0; i < d.N; i++) b.Steps[n++] = d.Body[i];
  }
  return b;
}
constexpr TBuilt kBuilt = Build();

// Uses the opcode that Fetch latched.
void Begin(S& s) { s.StepIndex = kBuilt.Start[s.Opcode]; }

void Dispatch(S& s) {
  // The byte at PC is read even by routines that ignore it. StepIndex is set to fetch first, so a
  // routine that does not call Begin ends the instruction in this cycle.
  const uint8_t b = s.Read(s.PC);
  s.StepIndex = SPC700_STEP_FETCH;
  kBuilt.Dispatch[s.Opcode](s, b);
}

}  // namespace

// Points at the constant table built above; CPU_SPC700_Step indexes it with StepIndex.
const TSPC700Step* const SPC700StepTable = kBuilt.Steps;
const uint32_t SPC700StepCount = kStepCount;

void CPU_SPC700_Init(TSPC700State& s, TSPC700Read read, TSPC700Write write, TTraceHook* trace) {
  // The whole state is zeroed, and the core starts halted, so nothing runs until CPU_SPC700_Reset
  // or SetRegisters. The static noTrace gives a slot that is never null, because Fetch
  // dereferences it without checking.
  s = TSPC700State{};
  s.SP = 0xFF;
  s.StepIndex = SPC700_STEP_HALT;
  s.Read = read;
  s.Write = write;
  static TTraceHook noTrace = Dbg_NoTrace;
  s.TraceHook = trace ? trace : &noTrace;
}

uint32_t CPU_SPC700_StepInstruction(TSPC700State& s, uint32_t limit) {
  uint32_t n = 0;
  // The do loop runs at least one cycle, so a call made at a fetch runs a whole instruction: a NOP
  // takes fetch and dispatch and returns 2. Reaching limit can stop it mid-instruction.
  if (s.StepIndex == SPC700_STEP_HALT) return 0;
  do {
    CPU_SPC700_Step(s);
    n++;
  } while (n < limit && s.StepIndex != SPC700_STEP_FETCH && s.StepIndex != SPC700_STEP_HALT);
  return n;
}

uint8_t CPU_SPC700_PackPSW(const TSPC700State& s) {
  // Each flag must be 0 or 1, or the bits would overlap.
  return static_cast<uint8_t>(s.C | (s.Z << 1) | (s.I << 2) | (s.H << 3) | (s.B << 4) |
                              (s.P << 5) | (s.V << 6) | (s.N << 7));
}

void CPU_SPC700_UnpackPSW(TSPC700State& s, uint8_t psw) {
  s.C = psw & 1;
  s.Z = (psw >> 1) & 1;
  s.I = (psw >> 2) & 1;
  s.H = (psw >> 3) & 1;
  s.B = (psw >> 4) & 1;
  s.P = (psw >> 5) & 1;
  s.V = (psw >> 6) & 1;
  s.N = (psw >> 7) & 1;
}

void CPU_SPC700_GetRegisters(const TSPC700State& s, TSPC700Registers& out) {
  out.A = s.A;
  out.Y = s.Y;
  out.X = s.X;
  out.SP = s.SP;
  out.PC = s.PC;
  out.PSW = CPU_SPC700_PackPSW(s);
}

void CPU_SPC700_SetRegisters(TSPC700State& s, const TSPC700Registers& in) {
  s.A = in.A;
  s.Y = in.Y;
  s.X = in.X;
  s.SP = in.SP;
  s.PC = in.PC;
  CPU_SPC700_UnpackPSW(s, in.PSW);
  // Setting fetch drops any half-run instruction and wakes a halted core, so the next cycle
  // fetches at the new PC.
  s.StepIndex = SPC700_STEP_FETCH;
}
