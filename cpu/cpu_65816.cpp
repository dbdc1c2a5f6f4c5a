/*
 * Emulates a 65816 processor one bus cycle at a time, using a flat table of micro-step functions.
 * Each instruction starts at step 0, where FetchOpcode reads the opcode and Dispatch calls a
 * handler picked by the width/mode selector and the opcode. That handler either finishes the
 * instruction or points Step at a run of further steps, which BuildSteps appends to the shared
 * table. Steps share scratch fields on the CPU: AA for an operand address, EA for the 24-bit
 * effective address, Data for a value in flight and Op for the operation index. The last step of
 * each run calls End, which samples interrupts and sends control back to step 0. CPU_65816_Init
 * builds the shared tables, so it must run before Reset or any stepping.
 */
#include "cpu/cpu_65816.h"

#include <cstdlib>
#include <initializer_list>

// Holds every micro-step of every run, appended in order by Add; Step indexes into it.
T65816Step W65StepTable[kW65StepCapacity];
// Count of filled entries. Add appends past it, and StateValid rejects any Step at or above it.
uint32_t W65StepCount = 0;
// Once BuildSteps has run, holds the index of the WAI waiting step; before that, the all-ones
// value matches no filled entry.
uint32_t W65WaitStep = 0xFFFFFFFF;  // set when the table is built
// Has one row of 256 handlers for each selector value 0 to 4. BuildDispatch fills all five rows
// with the same handlers, so width differences are decided inside the handlers.
T65816Step W65DispatchTable[5 * 256];
// Operation index for each opcode, copied into Op at fetch. It is an OP_ value for data
// instructions and an RMW_ value (read with and 7) for memory read-modify-write ones.
uint8_t W65OpIndex[256];

namespace {

using C = T65816;

// Operation indices of the data steps.
enum : uint8_t {
  // For ORA through SBC the order follows the top three opcode bits: 0x61 has bits 011, giving
  // OP_ADC. DataWide relies on every index-register operation sitting at OP_STY or above.
  OP_ORA, OP_AND, OP_EOR, OP_ADC, OP_STA, OP_LDA, OP_CMP, OP_SBC,
  OP_BIT, OP_STZ, OP_STY, OP_STX, OP_LDY, OP_LDX, OP_CPY, OP_CPX,
};
// Read-modify-write operations (index and 7).
enum : uint8_t { RMW_ASL, RMW_ROL, RMW_LSR, RMW_ROR, RMW_TSB, RMW_TRB, RMW_DEC, RMW_INC };

constexpr uint8_t kFlagD = 0x08;
constexpr uint8_t kFlagI = 0x04;

// Where an addressing-mode run goes once its effective address is formed.
enum Tail { TAIL_DATA = 0, TAIL_RMW = 1, TAIL_NEXT = 2 };
enum Reg { REG_X = 0, REG_Y = 1 };

// Start indices of the runs, set when the table is built.
struct Runs {
  // Each field is the table index of a run's first step. The two-entry arrays are indexed by Tail:
  // 0 for the data tail, 1 for the read-modify-write tail.
  uint32_t Reset, D8, D16, M8, M16, ImmHi, BitImmHi;
  uint32_t Abs[2], Long, LongX, AbsX[2], AbsY;
  uint32_t DirDL[2], DirX[2], DirXE[2], DirY, DirYE;
  uint32_t DirInd, DirXInd, DirXIndE, DirIndY, DirLong, DirLongY, SR, SRIndY;
  uint32_t BrN, BrE, BRL, JMP, JML, JMPInd, JMPIndX, JMLInd, JSR, JSL, JSRX;
  uint32_t RTS, RTL, RTIN, RTIE, IntN, IntE;
  uint32_t Push16, Push8, PEA, PEI, PER;
  uint32_t PullA16, PullA8, PullX16, PullX8, PullY16, PullY8, PLP, PLB, PLD;
  uint32_t REP, SEP, XBA, MVN, MVP, WAI, STP;
};
// Filled once by BuildSteps and shared by every CPU instance.
Runs R;

// ---- bus ----

inline uint8_t Rd(C& c, uint8_t bank, uint16_t address) {
  // The previous bus value is handed to Read, and its return becomes the new Latch.
  c.Latch = c.Read(bank, address, c.Latch);
  return c.Latch;
}
inline void Wr(C& c, uint8_t bank, uint16_t address, uint8_t v) {
  // A write also leaves its byte as the last bus value.
  c.Latch = v;
  c.Write(bank, address, v);
}
// Reads the next instruction byte from PB:PC. PC is 16 bits, so it wraps inside the program bank.
inline uint8_t Operand(C& c) { return Rd(c, c.R.PB, c.R.PC++); }
// EA keeps the bank in bits 16 to 23 and the address below them; the cast to the bank byte drops
// anything above bit 23.
inline uint8_t RdEA(C& c) { return Rd(c, static_cast<uint8_t>(c.EA >> 16), static_cast<uint16_t>(c.EA)); }
inline void WrEA(C& c, uint8_t v) { Wr(c, static_cast<uint8_t>(c.EA >> 16), static_cast<uint16_t>(c.EA), v); }

// Selector packs the widths: bit 0 is X and bit 1 is M (P bits 4 and 5), and 4 means emulation,
// where both are 8-bit. So M8 holds for 2, 3 and 4, and X8 holds for 1, 3 and 4.
inline bool M8(const C& c) { return c.Selector >= 2; }
inline bool X8(const C& c) { return (c.Selector & 1) != 0 || c.Selector == 4; }
// The result is a plain sum, so an index added later can carry into the next bank. Example: DB
// 0x7E with address 0xFFF0 plus 0x20 gives 0x7F0010.
inline uint32_t DBAddress(const C& c, uint32_t address) { return (static_cast<uint32_t>(c.R.DB) << 16) + address; }
inline uint16_t IndexValue(const C& c, int reg) { return reg == REG_X ? c.R.X : c.R.Y; }

inline void SetLow(uint16_t& r, uint8_t v) { r = static_cast<uint16_t>((r & 0xFF00) | v); }
inline void SetHigh(uint16_t& r, uint8_t v) { r = static_cast<uint16_t>((r & 0x00FF) | (v << 8)); }

// ---- stack: 16 bits in native mode, the low byte only in emulation ----

inline void SDown(C& c) {
  // In emulation only the low byte moves, so the stack wraps within its page: S 0x0100 becomes
  // 0x01FF.
  c.R.S = c.R.E ? static_cast<uint16_t>((c.R.S & 0xFF00) | ((c.R.S - 1) & 0xFF))
                : static_cast<uint16_t>(c.R.S - 1);
}
inline void SUp(C& c) {
  c.R.S = c.R.E ? static_cast<uint16_t>((c.R.S & 0xFF00) | ((c.R.S + 1) & 0xFF))
                : static_cast<uint16_t>(c.R.S + 1);
}
inline void Push(C& c, uint8_t v) {
  // The byte is stored at S before S moves down, so S always names the next free byte. Pulls must
  // therefore move S up before reading.
  Wr(c, 0, c.R.S, v);
  SDown(c);
}
// Does not move S; the pull runs place SUp or StackUp around it.
inline uint8_t PullByte(C& c) { return Rd(c, 0, c.R.S); }

// ---- flags ----

inline void NZ8(C& c, uint32_t v) {
  // Only the low byte counts, so callers may pass a 16-bit register whose high byte differs.
  c.Z = (v & 0xFF) == 0;
  c.N = (v >> 7) & 1;
}
inline void NZ16(C& c, uint32_t v) {
  c.Z = (v & 0xFFFF) == 0;
  c.N = (v >> 15) & 1;
}

// The end of an instruction: sampled at the start of its last micro-step.
inline void End(C& c) {
  c.InstrStart = 1;
  c.Pending = static_cast<uint8_t>(*c.NMILine | ((c.R.P & kFlagI) ? 0 : *c.IRQLines));
  // Step 0 is FetchOpcode, so the next cycle starts a new instruction.
  c.Step = 0;
}

// New P: flags, selector, and in native mode the index high bytes when X
// becomes 1. Emulation keeps M and X at 1.
void SetP(C& c, uint8_t p) {
  if (c.R.E) p |= 0x30;
  c.R.P = p;
  c.C = p & 1;
  c.Z = (p >> 1) & 1;
  c.V = (p >> 6) & 1;
  c.N = p >> 7;
  // Setting X truncates X and Y to 8 bits; clearing X again does not bring the dropped bytes back.
  if (p & 0x10) {
    c.R.X &= 0xFF;
    c.R.Y &= 0xFF;
  }
  c.Selector = c.R.E ? 4 : static_cast<uint8_t>((p >> 4) & 3);
}

// ---- arithmetic ----

// One decimal byte of ADC, digit by digit: a digit above 9 is corrected by
// 6 and carries into the next; V comes from the sum once its low digit is
// corrected, C from the corrected high digit.
uint8_t DecimalAdd(uint8_t a, uint8_t m, uint8_t& carry, uint8_t& overflow) {
  // Example: 0x19 + 0x28 with no carry gives low = 9 + 8 = 17, above 9, so 23 (0x17). Then r =
  // 0x10 + 0x20 + 0x10 + 0x7 = 0x47, which is under 0xA0, so the result is 0x47 with carry 0.
  uint32_t low = (a & 0x0F) + (m & 0x0F) + carry;
  if (low > 9) low += 6;
  uint32_t r = (a & 0xF0) + (m & 0xF0) + (low > 0x0F ? 0x10 : 0) + (low & 0x0F);
  overflow = (~(a ^ m) & (a ^ r) & 0x80) != 0;
  if (r > 0x9F) r += 0x60;
  carry = r > 0xFF;
  return static_cast<uint8_t>(r);
}

// One decimal byte of SBC: the complement added with carry; a digit that
// borrowed is adjusted downwards by 6 without borrowing from the next one.
uint8_t DecimalSub(uint8_t a, uint8_t m, uint8_t& carry, uint8_t& overflow) {
  // Subtraction runs as a + ~m + carry, where carry 1 means no borrow.
  uint8_t n = static_cast<uint8_t>(~m);
  int32_t low = (a & 0x0F) + (n & 0x0F) + carry;
  // Example: 0x42 - 0x15 with carry 1 gives n = 0xEA and low = 2 + 10 + 1 = 13. That is not above
  // 15, so the digit borrowed and low becomes 7. Then r = 0x40 + 0xE0 + 7 = 0x127, so the result
  // is 0x27 with carry 1.
  if (low <= 0x0F) low -= 6;  // the low digit borrowed
  int32_t r = (a & 0xF0) + (n & 0xF0) + (low > 0x0F ? 0x10 : 0) + (low & 0x0F);
  overflow = (~(a ^ n) & (a ^ r) & 0x80) != 0;
  // Example: 0x10 - 0x20 with carry 1 gives r = 0xF0, not above 0xFF, so r becomes 0x90 with carry
  // 0: the decimal result wraps to 90 with a borrow.
  if (r <= 0xFF) r -= 0x60;  // the byte borrowed
  carry = r > 0xFF;
  return static_cast<uint8_t>(r);
}

void ADC8(C& c, uint8_t m) {
  uint8_t a = static_cast<uint8_t>(c.R.A);
  uint8_t r;
  // Decimal mode is read straight from the D bit of P on every call.
  if (c.R.P & kFlagD) {
    r = DecimalAdd(a, m, c.C, c.V);
  } else {
    uint32_t b = a + m + c.C;
    // V is set when both inputs share a sign and the sum's sign differs: 0x7F + 0x01 gives 0x80
    // with V 1.
    c.V = (~(a ^ m) & (a ^ b) & 0x80) != 0;
    c.C = b > 0xFF;
    r = static_cast<uint8_t>(b);
  }
  // In 8-bit mode only A's low byte changes; the high byte is kept.
  SetLow(c.R.A, r);
  NZ8(c, r);
}

void SBC8(C& c, uint8_t m) {
  if (c.R.P & kFlagD) {
    uint8_t r = DecimalSub(static_cast<uint8_t>(c.R.A), m, c.C, c.V);
    SetLow(c.R.A, r);
    NZ8(c, r);
  } else {
    // Binary subtraction adds the one's complement plus the current carry. Example: 0x05 - 0x03
    // with carry 1 adds 0xFC + 1 to 0x05, giving 0x02 and carry 1.
    ADC8(c, static_cast<uint8_t>(~m));
  }
}

void ADC16(C& c, uint16_t m) {
  uint16_t a = c.R.A;
  uint16_t r;
  if (c.R.P & kFlagD) {
    uint8_t v;
    // The low byte's carry feeds the high byte through c.C. The low byte's overflow goes to a
    // throwaway, so V comes only from the high byte.
    uint8_t lo = DecimalAdd(a & 0xFF, m & 0xFF, c.C, v);
    uint8_t hi = DecimalAdd(a >> 8, m >> 8, c.C, c.V);
    r = static_cast<uint16_t>(lo | (hi << 8));
  } else {
    uint32_t b = a + m + c.C;
    c.V = (~(a ^ m) & (a ^ b) & 0x8000) != 0;
    c.C = b > 0xFFFF;
    r = static_cast<uint16_t>(b);
  }
  c.R.A = r;
  NZ16(c, r);
}

void SBC16(C& c, uint16_t m) {
  if (c.R.P & kFlagD) {
    uint8_t v;
    // As in ADC16, the borrow chains through c.C and only the high byte sets V.
    uint8_t lo = DecimalSub(c.R.A & 0xFF, m & 0xFF, c.C, v);
    uint8_t hi = DecimalSub(c.R.A >> 8, m >> 8, c.C, c.V);
    c.R.A = static_cast<uint16_t>(lo | (hi << 8));
    NZ16(c, c.R.A);
  } else {
    ADC16(c, static_cast<uint16_t>(~m));
  }
}

inline void Compare8(C& c, uint8_t r, uint8_t m) {
  // C means no borrow: it is set when the register is at least the operand, unsigned. N and Z come
  // from the wrapped difference, so 0x10 against 0x20 gives C 0 and N 1 (from 0xF0).
  c.C = r >= m;
  NZ8(c, static_cast<uint8_t>(r - m));
}
inline void Compare16(C& c, uint16_t r, uint16_t m) {
  c.C = r >= m;
  NZ16(c, static_cast<uint16_t>(r - m));
}

inline bool IsStore(uint8_t op) { return op == OP_STA || op == OP_STZ || op == OP_STY || op == OP_STX; }
// STY and every later operation take the X width; ORA through STZ, including BIT, take the M
// width.
inline bool UsesIndexWidth(uint8_t op) { return op >= OP_STY; }
inline bool DataWide(const C& c) { return UsesIndexWidth(c.Op) ? !X8(c) : !M8(c); }

// STZ falls to the default and writes zero.
uint16_t StoreValue(const C& c) {
  switch (c.Op) {
    case OP_STA: return c.R.A;
    case OP_STY: return c.R.Y;
    case OP_STX: return c.R.X;
    default: return 0;  // STZ
  }
}

void ReadOp8(C& c, uint8_t v) {
  switch (c.Op) {
    // A's high byte is kept; flags come from the low byte.
    case OP_ORA: SetLow(c.R.A, (c.R.A | v) & 0xFF); NZ8(c, c.R.A); break;
    case OP_AND: SetLow(c.R.A, c.R.A & v & 0xFF); NZ8(c, c.R.A); break;
    case OP_EOR: SetLow(c.R.A, (c.R.A ^ v) & 0xFF); NZ8(c, c.R.A); break;
    case OP_ADC: ADC8(c, v); break;
    case OP_LDA: SetLow(c.R.A, v); NZ8(c, v); break;
    case OP_CMP: Compare8(c, c.R.A & 0xFF, v); break;
    case OP_SBC: SBC8(c, v); break;
    case OP_BIT:
      // BIT copies N and V from the operand's top two bits, takes only Z from the AND with A, and
      // leaves A unchanged.
      c.Z = (c.R.A & v & 0xFF) == 0;
      c.N = v >> 7;
      c.V = (v >> 6) & 1;
      break;
    // Loading an 8-bit index fills the whole register, so its high byte becomes zero.
    case OP_LDY: c.R.Y = v; NZ8(c, v); break;
    case OP_LDX: c.R.X = v; NZ8(c, v); break;
    case OP_CPY: Compare8(c, c.R.Y & 0xFF, v); break;
    case OP_CPX: Compare8(c, c.R.X & 0xFF, v); break;
    default: break;
  }
}

void ReadOp16(C& c, uint16_t v) {
  switch (c.Op) {
    case OP_ORA: c.R.A |= v; NZ16(c, c.R.A); break;
    case OP_AND: c.R.A &= v; NZ16(c, c.R.A); break;
    case OP_EOR: c.R.A ^= v; NZ16(c, c.R.A); break;
    case OP_ADC: ADC16(c, v); break;
    case OP_LDA: c.R.A = v; NZ16(c, v); break;
    case OP_CMP: Compare16(c, c.R.A, v); break;
    case OP_SBC: SBC16(c, v); break;
    case OP_BIT:
      c.Z = (c.R.A & v) == 0;
      c.N = v >> 15;
      c.V = (v >> 14) & 1;
      break;
    case OP_LDY: c.R.Y = v; NZ16(c, v); break;
    case OP_LDX: c.R.X = v; NZ16(c, v); break;
    case OP_CPY: Compare16(c, c.R.Y, v); break;
    case OP_CPX: Compare16(c, c.R.X, v); break;
    default: break;
  }
}

// Read-modify-write operation on an 8- or 16-bit value.
uint16_t ModifyOp(C& c, uint8_t op, uint16_t v, bool wide) {
  // Picks the width: bit 15 and 0xFFFF for 16-bit data, bit 7 and 0xFF for 8-bit.
  const uint32_t msb = wide ? 0x8000 : 0x80;
  const uint32_t mask = wide ? 0xFFFF : 0xFF;
  const uint32_t a = c.R.A & mask;
  uint32_t r = v;
  switch (op & 7) {
    case RMW_ASL: c.C = (v & msb) != 0; r = (v << 1) & mask; break;
    // The old carry enters bit 0 before C is replaced by the outgoing top bit; ROR mirrors this.
    case RMW_ROL: r = ((v << 1) | c.C) & mask; c.C = (v & msb) != 0; break;
    case RMW_LSR: c.C = v & 1; r = v >> 1; break;
    case RMW_ROR: r = (v >> 1) | (c.C ? msb : 0); c.C = v & 1; break;
    // TSB and TRB change only Z and return before N and Z are set below. Example: 8-bit TSB with A
    // 0x0F and value 0xF0 sets Z to 1 and returns 0xFF.
    case RMW_TSB: c.Z = (a & v) == 0; return static_cast<uint16_t>(v | a);
    case RMW_TRB: c.Z = (a & v) == 0; return static_cast<uint16_t>(v & ~a & mask);
    // INC and DEC leave C alone.
    case RMW_DEC: r = (v - 1) & mask; break;
    case RMW_INC: r = (v + 1) & mask; break;
  }
  if (wide) NZ16(c, r); else NZ8(c, r);
  return static_cast<uint16_t>(r);
}

template <int K>
inline void GoTail(C& c) {
  // TAIL_NEXT sets no Step, so the run goes on to its next entry. The data tail picks the 8- or
  // 16-bit data run by the operation's width; the read-modify-write tail picks by M.
  if constexpr (K == TAIL_DATA) c.Step = DataWide(c) ? R.D16 : R.D8;
  else if constexpr (K == TAIL_RMW) c.Step = M8(c) ? R.M8 : R.M16;
}

// ---- fetch and dispatch (indices 0 and 1) ----

void FetchOpcode(C& c) {
  // The opcode byte is read even when an interrupt is pending, so the cycle still appears on the
  // bus.
  uint8_t v = Rd(c, c.R.PB, c.R.PC);
  // A pending interrupt replaces the opcode with 0 and leaves PC on the interrupted instruction.
  // Dispatch then runs H_BRK, which tells an interrupt from a real BRK, and the pushed PC resumes
  // the instruction that never ran.
  if (c.Pending) {
    c.Opcode = 0;
    return;
  }
  c.Opcode = v;
  c.Op = W65OpIndex[v];
  // The hook runs only for real fetches, with PC still on the opcode.
  const TTraceHook trace = *c.TraceSlot;
  if (trace != Dbg_NoTrace) trace();
  c.R.PC++;
}

// Step 1, right after the fetch. Selector times 256 picks the row; every row holds the same
// handlers.
void Dispatch(C& c) { W65DispatchTable[c.Selector * 256u + c.Opcode](c); }

void Idle(C&) {}

// ---- reset run ----

void RstDummy(C& c) { Rd(c, c.R.PB, c.R.PC); }
void RstVector(C& c) { c.EA = 0xFFFC; }
void RstStack(C& c) {
  Rd(c, 0, c.R.S);
  c.R.S = static_cast<uint16_t>((c.R.S & 0xFF00) | ((c.R.S - 1) & 0xFF));
}
// The vector comes from bank 0 at EA and EA+1; VecHigh also sets PB to 0.
void VecLow(C& c) { SetLow(c.AA, Rd(c, 0, static_cast<uint16_t>(c.EA))); }
void VecHigh(C& c) {
  End(c);
  SetHigh(c.AA, Rd(c, 0, static_cast<uint16_t>(c.EA + 1)));
  c.R.PC = c.AA;
  c.R.PB = 0;
}

// ---- data runs ----

void D8(C& c) {
  // One 8-bit access: End is called first, then one read or write at EA.
  End(c);
  if (IsStore(c.Op)) WrEA(c, static_cast<uint8_t>(StoreValue(c)));
  else ReadOp8(c, RdEA(c));
}
void D16Low(C& c) {
  if (IsStore(c.Op)) WrEA(c, static_cast<uint8_t>(StoreValue(c)));
  else SetLow(c.Data, RdEA(c));
  // EA is a 24-bit sum, so the second byte of an access at 0x12FFFF comes from 0x130000.
  c.EA++;
}
void D16High(C& c) {
  End(c);
  if (IsStore(c.Op)) {
    WrEA(c, static_cast<uint8_t>(StoreValue(c) >> 8));
  } else {
    SetHigh(c.Data, RdEA(c));
    ReadOp16(c, c.Data);
  }
}
// The 8-bit run reads, modifies in an extra cycle with no bus access, then writes back.
void M8Read(C& c) { c.Data = RdEA(c); }
void M8Modify(C& c) { c.Data = ModifyOp(c, c.Op, c.Data & 0xFF, false); }
void M8Write(C& c) {
  End(c);
  WrEA(c, static_cast<uint8_t>(c.Data));
}
void M16ReadLow(C& c) {
  SetLow(c.Data, RdEA(c));
  c.EA++;
}
void M16ReadHigh(C& c) { SetHigh(c.Data, RdEA(c)); }
void M16Modify(C& c) { c.Data = ModifyOp(c, c.Op, c.Data, true); }
// The 16-bit write-back stores the high byte at EA+1 first, then steps EA back and writes the low
// byte.
void M16WriteHigh(C& c) {
  WrEA(c, static_cast<uint8_t>(c.Data >> 8));
  c.EA--;
}
void M16WriteLow(C& c) {
  End(c);
  WrEA(c, static_cast<uint8_t>(c.Data));
}

// ---- immediate ----

void ImmHigh(C& c) {
  End(c);
  // The low byte was put into Data by H_Imm one cycle earlier.
  SetHigh(c.Data, Operand(c));
  ReadOp16(c, c.Data);
}
void BitImmHigh(C& c) {
  End(c);
  SetHigh(c.Data, Operand(c));
  // BIT immediate changes only Z; unlike BIT on memory, it leaves N and V as they are.
  c.Z = (c.R.A & c.Data) == 0;
}
void H_Imm(C& c) {
  // The width follows DataWide: LDX, LDY, CPX and CPY use X, and the others use M.
  if (DataWide(c)) {
    SetLow(c.Data, Operand(c));
    c.Step = R.ImmHi;
  } else {
    End(c);
    ReadOp8(c, Operand(c));
  }
}
void H_BitImm(C& c) {
  if (!M8(c)) {
    SetLow(c.Data, Operand(c));
    c.Step = R.BitImmHi;
  } else {
    End(c);
    c.Z = (c.R.A & Operand(c) & 0xFF) == 0;
  }
}

// ---- absolute forms ----

template <int K>
void AbsHigh(C& c) {
  SetHigh(c.AA, Operand(c));
  // Absolute addresses lie in the data bank, for data and read-modify-write forms alike.
  c.EA = DBAddress(c, c.AA);
  GoTail<K>(c);
}
template <int K>
void H_Abs(C& c) {
  c.AA = Operand(c);
  c.Step = R.Abs[K];
}

void AddrHigh(C& c) { SetHigh(c.AA, Operand(c)); }
// Does not advance PC, so a later push or PC replacement still sees PC on this byte.
void AddrHighNoPC(C& c) { SetHigh(c.AA, Rd(c, c.R.PB, c.R.PC)); }

template <int Indexed>
void LongBank(C& c) {
  uint8_t bank = Operand(c);
  // The bank byte and the 16-bit address form a 24-bit address, and X is added across all of it:
  // 0x12:FFFF plus X 2 gives 0x130001.
  c.EA = ((static_cast<uint32_t>(bank) << 16) | c.AA) + (Indexed ? c.R.X : 0);
  GoTail<TAIL_DATA>(c);
}
void H_Long(C& c) {
  c.AA = Operand(c);
  c.Step = R.Long;
}
void H_LongX(C& c) {
  c.AA = Operand(c);
  c.Step = R.LongX;
}

// The index cycle: always with 16-bit index registers, with 8-bit ones only
// when the low byte carries; skipped, the mode's tail follows at once.
template <int K, int Rg>
inline void IndexOrSkip(C& c) {
  uint16_t idx = IndexValue(c, Rg);
  // Returning leaves the run on its next entry, IndexCycle, which costs a cycle. This happens
  // always with 16-bit indexes, and with 8-bit ones when the low bytes carry. Example with 8-bit Y
  // 0x20: address 0x12F0 gives 0xF0 + 0x20 = 0x110, so the cycle runs; address 0x1210 skips it.
  if (!X8(c) || (c.AA & 0xFF) + (idx & 0xFF) > 0xFF) return;  // next: IndexCycle
  // Skipped: the address is formed here, exactly as IndexCycle would form it.
  c.EA = DBAddress(c, c.AA) + idx;
  GoTail<K>(c);
}
template <int K, int Rg>
void IndexCycle(C& c) {
  c.EA = DBAddress(c, c.AA) + IndexValue(c, Rg);
  GoTail<K>(c);
}
template <int K, int Rg>
void AbsHighIndexed(C& c) {
  SetHigh(c.AA, Operand(c));
  IndexOrSkip<K, Rg>(c);
}
template <int K, int Rg>
void H_AbsIdx(C& c) {
  c.AA = Operand(c);
  // Only the X form has a read-modify-write variant; every Y form goes to the data tail.
  c.Step = Rg == REG_Y ? R.AbsY : R.AbsX[K];
}

// ---- direct-page forms ----

inline bool DLSet(const C& c) { return (c.R.D & 0xFF) != 0; }
// Direct-page address: D plus the operand byte, wrapping at 16 bits, always in bank 0. D 0xFFF0
// with operand 0x20 gives 0x0010.
inline void FormDirect(C& c) { c.EA = static_cast<uint16_t>(c.R.D + (c.AA & 0xFF)); }

template <int K>
void DirectCycle(C& c) {
  FormDirect(c);
  GoTail<K>(c);
}
template <int K>
void H_Dir(C& c) {
  c.AA = Operand(c);
  // A nonzero low byte of D costs one extra cycle, run as DirectCycle; otherwise the address is
  // formed now and the tail follows.
  if (DLSet(c)) {
    c.Step = R.DirDL[K];
  } else {
    FormDirect(c);
    GoTail<K>(c);
  }
}

// Enters a run whose first entry is the [DL] cycle: skips it when DL is 0.
inline void EnterAfterDL(C& c, uint32_t run) {
  if (DLSet(c)) {
    c.Step = run;
  } else {
    FormDirect(c);
    // Every run passed here starts with DirectCycle<TAIL_NEXT>, so run + 1 is its second entry.
    c.Step = run + 1;
  }
}

template <int K, int Rg>
void DirIndexCycle(C& c) {
  // The index is added to the whole 16-bit direct address, wrapping within bank 0.
  c.EA = static_cast<uint16_t>(c.EA + IndexValue(c, Rg));
  GoTail<K>(c);
}
// Emulation with DL = 0: the index wraps within the direct page.
template <int K, int Rg>
void DirIndexWrap(C& c) {
  // Example: D 0x0000 with operand 0xF0 and X 0x20 gives EA 0x0010, not 0x0110.
  c.EA = (c.R.D & 0xFF00) | ((c.AA + IndexValue(c, Rg)) & 0xFF);
  GoTail<K>(c);
}
template <int K, int Rg>
void H_DirIdx(C& c) {
  c.AA = Operand(c);
  uint32_t run = Rg == REG_Y ? R.DirY : R.DirX[K];
  // Emulation with DL 0 uses a one-step run that forms the page-wrapped address.
  if (c.R.E && !DLSet(c)) c.Step = Rg == REG_Y ? R.DirYE : R.DirXE[K];
  else EnterAfterDL(c, run);
}

void PtrLow(C& c) {
  // Pointer bytes come from bank 0, and the 16-bit increment wraps, so a pointer at 0xFFFF takes
  // its next byte from 0x0000.
  SetLow(c.AA, Rd(c, 0, static_cast<uint16_t>(c.EA)));
  c.EA = static_cast<uint16_t>(c.EA + 1);
}
void PtrHighDB(C& c) {
  SetHigh(c.AA, Rd(c, 0, static_cast<uint16_t>(c.EA)));
  c.EA = DBAddress(c, c.AA);
  GoTail<TAIL_DATA>(c);
}
void PtrHigh(C& c) { SetHigh(c.AA, Rd(c, 0, static_cast<uint16_t>(c.EA))); }
void PtrHighNext(C& c) {
  SetHigh(c.AA, Rd(c, 0, static_cast<uint16_t>(c.EA)));
  c.EA = static_cast<uint16_t>(c.EA + 1);
}
void PtrHighIndexY(C& c) {
  SetHigh(c.AA, Rd(c, 0, static_cast<uint16_t>(c.EA)));
  // As with absolute indexed, IndexOrSkip decides whether the Y cycle is taken.
  IndexOrSkip<TAIL_DATA, REG_Y>(c);
}
template <int Indexed>
void PtrBank(C& c) {
  uint8_t bank = Rd(c, 0, static_cast<uint16_t>(c.EA));
  // Long pointers carry their own bank, and the Y form adds Y across all 24 bits.
  c.EA = ((static_cast<uint32_t>(bank) << 16) | c.AA) + (Indexed ? c.R.Y : 0);
  GoTail<TAIL_DATA>(c);
}

void H_DirInd(C& c) {
  c.AA = Operand(c);
  EnterAfterDL(c, R.DirInd);
}
void H_DirXInd(C& c) {
  c.AA = Operand(c);
  if (c.R.E && !DLSet(c)) c.Step = R.DirXIndE;
  else EnterAfterDL(c, R.DirXInd);
}
void H_DirIndY(C& c) {
  c.AA = Operand(c);
  EnterAfterDL(c, R.DirIndY);
}
void H_DirLong(C& c) {
  c.AA = Operand(c);
  EnterAfterDL(c, R.DirLong);
}
void H_DirLongY(C& c) {
  c.AA = Operand(c);
  EnterAfterDL(c, R.DirLongY);
}

// ---- stack relative ----

template <int K>
void StackRelCycle(C& c) {
  // S plus the operand byte. In emulation the sum wraps within the stack page, so S 0x01F0 with
  // operand 0x20 gives 0x0110; in native mode it wraps within bank 0.
  c.EA = c.R.E ? static_cast<uint32_t>((c.R.S & 0xFF00) | ((c.R.S + (c.AA & 0xFF)) & 0xFF))
               : static_cast<uint16_t>(c.R.S + (c.AA & 0xFF));
  GoTail<K>(c);
}
void H_SR(C& c) {
  c.AA = Operand(c);
  c.Step = R.SR;
}
void H_SRIndY(C& c) {
  c.AA = Operand(c);
  c.Step = R.SRIndY;
}

// ---- read-modify-write on the accumulator, implied and transfers ----

template <uint8_t Op>
void H_AccModify(C& c) {
  // The operation comes from the template, not from Op, whose default mapping would not fit: INC A
  // at 0x1A maps to 0.
  End(c);
  if (M8(c)) SetLow(c.R.A, static_cast<uint8_t>(ModifyOp(c, Op, c.R.A & 0xFF, false)));
  else c.R.A = ModifyOp(c, Op, c.R.A, true);
}

inline void NZByX(C& c, uint16_t v) {
  if (X8(c)) NZ8(c, v); else NZ16(c, v);
}
inline void NZByM(C& c, uint16_t v) {
  if (M8(c)) NZ8(c, v); else NZ16(c, v);
}
inline uint16_t ToIndexWidth(const C& c, uint32_t v) {
  return static_cast<uint16_t>(X8(c) ? (v & 0xFF) : (v & 0xFFFF));
}
inline void ToA(C& c, uint16_t v) {
  if (M8(c)) SetLow(c.R.A, static_cast<uint8_t>(v));
  else c.R.A = v;
  NZByM(c, v);
}
inline void SetS(C& c, uint16_t v) {
  // In emulation S is forced into page 1, so TXS with X 0x0042 gives S 0x0142.
  c.R.S = c.R.E ? static_cast<uint16_t>(0x100 | (v & 0xFF)) : v;
}

void H_CLC(C& c) { End(c); c.C = 0; }
void H_SEC(C& c) { End(c); c.C = 1; }
void H_CLI(C& c) { End(c); c.R.P &= ~kFlagI; }
void H_SEI(C& c) { End(c); c.R.P |= kFlagI; }
void H_CLD(C& c) { End(c); c.R.P &= ~kFlagD; }
void H_SED(C& c) { End(c); c.R.P |= kFlagD; }
void H_CLV(C& c) { End(c); c.V = 0; }
void H_NOP(C& c) { End(c); }
// TCS copies all 16 bits of A whatever M says, and sets no flags.
void H_TCS(C& c) { End(c); SetS(c, c.R.A); }
// TSC, TCD and TDC move 16 bits regardless of M and set N and Z from 16 bits.
void H_TSC(C& c) { End(c); c.R.A = c.R.S; NZ16(c, c.R.A); }
void H_TCD(C& c) { End(c); c.R.D = c.R.A; NZ16(c, c.R.D); }
void H_TDC(C& c) { End(c); c.R.A = c.R.D; NZ16(c, c.R.A); }
void H_TXS(C& c) { End(c); SetS(c, c.R.X); }
// The copy is cut to the X width: with 8-bit indexes, TAX with A 0x1234 gives X 0x0034.
void H_TSX(C& c) { End(c); c.R.X = ToIndexWidth(c, c.R.S); NZByX(c, c.R.X); }
void H_TAX(C& c) { End(c); c.R.X = ToIndexWidth(c, c.R.A); NZByX(c, c.R.X); }
void H_TAY(C& c) { End(c); c.R.Y = ToIndexWidth(c, c.R.A); NZByX(c, c.R.Y); }
void H_TXA(C& c) { End(c); ToA(c, c.R.X); }
void H_TYA(C& c) { End(c); ToA(c, c.R.Y); }
void H_TXY(C& c) { End(c); c.R.Y = c.R.X; NZByX(c, c.R.Y); }
void H_TYX(C& c) { End(c); c.R.X = c.R.Y; NZByX(c, c.R.X); }
// Results wrap at the index width: INX with 8-bit X 0xFF gives 0x00 and sets Z.
void H_INX(C& c) { End(c); c.R.X = ToIndexWidth(c, c.R.X + 1u); NZByX(c, c.R.X); }
void H_DEX(C& c) { End(c); c.R.X = ToIndexWidth(c, c.R.X - 1u); NZByX(c, c.R.X); }
void H_INY(C& c) { End(c); c.R.Y = ToIndexWidth(c, c.R.Y + 1u); NZByX(c, c.R.Y); }
void H_DEY(C& c) { End(c); c.R.Y = ToIndexWidth(c, c.R.Y - 1u); NZByX(c, c.R.Y); }
void H_XCE(C& c) {
  End(c);
  // XCE swaps C and E; when they already match, nothing changes.
  if (c.C == c.R.E) return;
  if (c.C) {
    c.R.E = 1;
    // C takes the old E, which was 0.
    c.C = 0;
    c.R.X &= 0xFF;
    c.R.Y &= 0xFF;
    c.R.S = static_cast<uint16_t>(0x100 | (c.R.S & 0xFF));
    c.R.P |= 0x30;
    c.Selector = 4;
  } else {
    c.R.E = 0;
    c.C = 1;
    // Selector 3 matches the M and X bits that emulation kept set in P.
    c.Selector = 3;
  }
}
void H_WDM(C& c) {
  End(c);
  // The signature byte is read and ignored.
  Operand(c);
}

void XBAEnd(C& c) {
  End(c);
  // The swapped A sets N and Z from its new low byte, whatever M says.
  c.R.A = static_cast<uint16_t>((c.R.A >> 8) | (c.R.A << 8));
  NZ8(c, c.R.A);
}
void H_XBA(C& c) { c.Step = R.XBA; }

void REPEnd(C& c) {
  End(c);
  // PackP first folds the separate flags into P so the mask acts on current values; SetP then
  // splits them back out and updates the selector. Example: native P 0x30 with REP #0x30 gives P
  // 0x00 and Selector 0.
  CPU_65816_PackP(c);
  SetP(c, static_cast<uint8_t>(c.R.P & ~c.Data));
}
void SEPEnd(C& c) {
  End(c);
  CPU_65816_PackP(c);
  SetP(c, static_cast<uint8_t>(c.R.P | c.Data));
}
void H_REP(C& c) {
  // The mask waits in Data and is applied in the following step.
  c.Data = Operand(c);
  c.Step = R.REP;
}
void H_SEP(C& c) {
  c.Data = Operand(c);
  c.Step = R.SEP;
}

// ---- branches ----

void BranchNative(C& c) {
  End(c);
  // A taken native branch costs one extra cycle, and the target wraps within the program bank.
  c.R.PC = static_cast<uint16_t>(c.R.PC + static_cast<int8_t>(c.AA));
}
void BranchEmuLow(C& c) {
  // In emulation, a target on the same page ends here. Crossing a page sets only PC's low byte now
  // and loads the full target from Data a cycle later. Example: PC 0x10F0 with offset 0x20 targets
  // 0x1110, and PC reads 0x1010 until BranchEmuHigh.
  uint16_t target = static_cast<uint16_t>(c.R.PC + static_cast<int8_t>(c.AA));
  if ((target & 0xFF00) == (c.R.PC & 0xFF00)) {
    End(c);
    c.R.PC = target;
  } else {
    c.Data = target;
    SetLow(c.R.PC, static_cast<uint8_t>(target));
  }
}
void BranchEmuHigh(C& c) {
  End(c);
  c.R.PC = c.Data;
}
template <int Flag, int Value>
void H_Branch(C& c) {
  bool taken;
  // Flags 0 to 3 test N, V, C and Z against Value; 4 is the unconditional branch.
  switch (Flag) {
    case 0: taken = c.N == Value; break;
    case 1: taken = c.V == Value; break;
    case 2: taken = c.C == Value; break;
    case 3: taken = c.Z == Value; break;
    default: taken = true; break;
  }
  if (!taken) {
    // Even when not taken, the offset byte is read, only to move PC past it.
    End(c);
    Operand(c);
    return;
  }
  c.AA = Operand(c);
  c.Step = c.R.E ? R.BrE : R.BrN;
}

void BRLEnd(C& c) {
  End(c);
  // AA holds the 16-bit displacement (high byte from AddrHigh), added to the PC after the operand
  // with wrap inside the bank.
  c.R.PC = static_cast<uint16_t>(c.R.PC + c.AA);
}
void H_BRL(C& c) {
  c.AA = Operand(c);
  c.Step = R.BRL;
}

// ---- jumps, calls and returns ----

void JMPHigh(C& c) {
  End(c);
  // Reads without advancing PC, since PC is replaced at once.
  SetHigh(c.AA, Rd(c, c.R.PB, c.R.PC));
  c.R.PC = c.AA;
}
void JMLBank(C& c) {
  End(c);
  uint8_t bank = Rd(c, c.R.PB, c.R.PC);
  c.R.PC = c.AA;
  c.R.PB = bank;
}
void IndPCLow0(C& c) {
  // The pointer is read from bank 0, and PC takes each byte as it arrives.
  SetLow(c.R.PC, Rd(c, 0, c.AA));
  c.AA++;
}
void IndPCHigh0(C& c) {
  End(c);
  SetHigh(c.R.PC, Rd(c, 0, c.AA));
}
void IndPCHigh0Next(C& c) {
  SetHigh(c.R.PC, Rd(c, 0, c.AA));
  c.AA++;
}
void IndPBEnd(C& c) {
  End(c);
  // The third pointer byte becomes the program bank.
  c.R.PB = Rd(c, 0, c.AA);
}
// The sum wraps at 16 bits, and IndXPCLow then reads the pointer from the program bank, not bank
// 0.
void AddXToAA(C& c) { c.AA = static_cast<uint16_t>(c.AA + c.R.X); }
void IndXPCLow(C& c) {
  // The low byte waits in Data so PC stays whole until both bytes are in.
  c.Data = Rd(c, c.R.PB, c.AA);
  c.AA++;
}
void IndXPCHigh(C& c) {
  End(c);
  uint8_t hi = Rd(c, c.R.PB, c.AA);
  c.R.PC = static_cast<uint16_t>((c.Data & 0xFF) | (hi << 8));
}
void PushPB(C& c) { Push(c, c.R.PB); }
void PushPCH(C& c) { Push(c, static_cast<uint8_t>(c.R.PC >> 8)); }
void PushPCL(C& c) { Push(c, static_cast<uint8_t>(c.R.PC)); }
// PC still names the last operand byte when pushed; RTSEnd adds one after pulling.
void JSRPushLow(C& c) {
  End(c);
  Push(c, static_cast<uint8_t>(c.R.PC));
  c.R.PC = c.AA;
}
// Reads without advancing, so the pushed return address names this bank byte, as RTLEnd expects.
void JSLBank(C& c) { c.Data = Rd(c, c.R.PB, c.R.PC); }
void JSLPushLow(C& c) {
  End(c);
  Push(c, static_cast<uint8_t>(c.R.PC));
  c.R.PC = c.AA;
  c.R.PB = static_cast<uint8_t>(c.Data);
}
void H_JMP(C& c) { c.AA = Operand(c); c.Step = R.JMP; }
void H_JML(C& c) { c.AA = Operand(c); c.Step = R.JML; }
void H_JMPInd(C& c) { c.AA = Operand(c); c.Step = R.JMPInd; }
void H_JMPIndX(C& c) { c.AA = Operand(c); c.Step = R.JMPIndX; }
void H_JMLInd(C& c) { c.AA = Operand(c); c.Step = R.JMLInd; }
void H_JSR(C& c) { c.AA = Operand(c); c.Step = R.JSR; }
void H_JSL(C& c) { c.AA = Operand(c); c.Step = R.JSL; }
// JSR (a,X) pushes PC first, while it names the high operand byte, and then reads that byte with
// AddrHighNoPC.
void H_JSRX(C& c) { c.AA = Operand(c); c.Step = R.JSRX; }

void StackUp(C& c) { SUp(c); }
void PullPCL(C& c) {
  SetLow(c.R.PC, PullByte(c));
  SUp(c);
}
// S is left on this last pulled byte, which the next push overwrites.
void PullPCH(C& c) { SetHigh(c.R.PC, PullByte(c)); }
void PullPCHUp(C& c) {
  SetHigh(c.R.PC, PullByte(c));
  SUp(c);
}
void RTSEnd(C& c) {
  End(c);
  // The pulled PC named the call's last byte, so one is added here.
  c.R.PC++;
}
void RTLEnd(C& c) {
  End(c);
  c.R.PB = PullByte(c);
  c.R.PC++;
}
void PullPUp(C& c) {
  // SetP also applies the pulled widths and may truncate X and Y.
  SetP(c, PullByte(c));
  SUp(c);
}
void RTIPBEnd(C& c) {
  End(c);
  c.R.PB = PullByte(c);
}
void RTIPCHEnd(C& c) {
  End(c);
  SetHigh(c.R.PC, PullByte(c));
}
void H_RTS(C& c) { c.Step = R.RTS; }
void H_RTL(C& c) { c.Step = R.RTL; }
// Native RTI also pulls PB; emulation stops after PC.
void H_RTI(C& c) { c.Step = c.R.E ? R.RTIE : R.RTIN; }

// ---- interrupts, BRK and COP ----

void PushPInterrupt(C& c) {
  uint8_t p = CPU_65816_PackP(c);
  // In emulation, bit 4 of the pushed byte is set only for BRK (Data 1), which tells BRK from IRQ
  // since both use the same vector there.
  if (c.R.E) p = c.Data ? (p | 0x10) : (p & ~0x10);
  Push(c, p);
  if (c.R.E) {
    c.R.P = 0x34;
  } else {
    c.R.P = static_cast<uint8_t>((c.R.P & ~kFlagD) | kFlagI);
  }
}
void EnterInterrupt(C& c, uint16_t nativeVector, uint16_t emuVector, uint8_t isBRK) {
  // Clearing Pending lets the next fetch run normally.
  c.Pending = 0;
  c.Data = isBRK;
  // VecLow and VecHigh read the vector from EA at the end of the run.
  c.EA = c.R.E ? emuVector : nativeVector;
  c.Step = c.R.E ? R.IntE : R.IntN;
}
void H_BRK(C& c) {
  // Opcode 0 also arrives from FetchOpcode when an interrupt is pending. An NMI is served first
  // and its line cleared, then a pending IRQ; only with neither is this a real BRK, which skips
  // its signature byte.
  if (*c.NMILine) {
    *c.NMILine = 0;
    EnterInterrupt(c, 0xFFEA, 0xFFFA, 0);
  } else if (c.Pending) {
    EnterInterrupt(c, 0xFFEE, 0xFFFE, 0);
  } else {
    Operand(c);
    EnterInterrupt(c, 0xFFE6, 0xFFFE, 1);
  }
}
void H_COP(C& c) {
  Operand(c);
  EnterInterrupt(c, 0xFFE4, 0xFFF4, 0);
}

// ---- pushes and pulls ----

void PushHigh(C& c) { Push(c, static_cast<uint8_t>(c.Data >> 8)); }
// Pushes run high byte first, so the low byte lands at the lower address.
void PushLowEnd(C& c) {
  End(c);
  Push(c, static_cast<uint8_t>(c.Data));
}
void H_PHA(C& c) { c.Data = c.R.A; c.Step = M8(c) ? R.Push8 : R.Push16; }
void H_PHX(C& c) { c.Data = c.R.X; c.Step = X8(c) ? R.Push8 : R.Push16; }
void H_PHY(C& c) { c.Data = c.R.Y; c.Step = X8(c) ? R.Push8 : R.Push16; }
// PHP pushes P with the separate flags packed in.
void H_PHP(C& c) { c.Data = CPU_65816_PackP(c); c.Step = R.Push8; }
void H_PHB(C& c) { c.Data = c.R.DB; c.Step = R.Push8; }
void H_PHK(C& c) { c.Data = c.R.PB; c.Step = R.Push8; }
void H_PHD(C& c) { c.Data = c.R.D; c.Step = R.Push16; }
void PEAHigh(C& c) {
  SetHigh(c.AA, Operand(c));
  c.Data = c.AA;
}
void H_PEA(C& c) { c.AA = Operand(c); c.Step = R.PEA; }
void PEIHigh(C& c) {
  SetHigh(c.AA, Rd(c, 0, static_cast<uint16_t>(c.EA)));
  c.Data = c.AA;
}
void H_PEI(C& c) {
  c.AA = Operand(c);
  EnterAfterDL(c, R.PEI);
}
// PC is already past the operand, so the displacement counts from the next instruction.
void PERAdd(C& c) { c.Data = static_cast<uint16_t>(c.AA + c.R.PC); }
void H_PER(C& c) { c.AA = Operand(c); c.Step = R.PER; }

void PullLowUp(C& c) {
  SetLow(c.Data, PullByte(c));
  SUp(c);
}
enum PullReg { PULL_A, PULL_X, PULL_Y, PULL_D, PULL_DB, PULL_P };
template <int Rg>
void PullHighEnd(C& c) {
  End(c);
  // The low byte was left in Data by PullLowUp; the default case loads D.
  SetHigh(c.Data, PullByte(c));
  switch (Rg) {
    case PULL_A: c.R.A = c.Data; break;
    case PULL_X: c.R.X = c.Data; break;
    case PULL_Y: c.R.Y = c.Data; break;
    default: c.R.D = c.Data; break;
  }
  NZ16(c, c.Data);
}
template <int Rg>
void Pull8End(C& c) {
  End(c);
  uint8_t v = PullByte(c);
  switch (Rg) {
    case PULL_A: SetLow(c.R.A, v); NZ8(c, v); break;
    case PULL_X: c.R.X = v; NZ8(c, v); break;
    case PULL_Y: c.R.Y = v; NZ8(c, v); break;
    case PULL_DB: c.R.DB = v; NZ8(c, v); break;
    // PLP takes every flag, and the widths, from the pulled byte through SetP.
    default: SetP(c, v); break;
  }
}
void H_PLA(C& c) { c.Step = M8(c) ? R.PullA8 : R.PullA16; }
void H_PLX(C& c) { c.Step = X8(c) ? R.PullX8 : R.PullX16; }
void H_PLY(C& c) { c.Step = X8(c) ? R.PullY8 : R.PullY16; }
void H_PLP(C& c) { c.Step = R.PLP; }
void H_PLB(C& c) { c.Step = R.PLB; }
void H_PLD(C& c) { c.Step = R.PLD; }

// ---- block moves ----

void MoveSourceBank(C& c) { SetHigh(c.AA, Operand(c)); }
void MoveRead(C& c) { c.Data = Rd(c, static_cast<uint8_t>(c.AA >> 8), c.R.X); }
void MoveWrite(C& c) { Wr(c, c.R.DB, c.R.Y, static_cast<uint8_t>(c.Data)); }
template <int Step>
void MoveEnd(C& c) {
  End(c);
  // X and Y step by one in the template's direction, wrapping at the index width.
  c.R.X = ToIndexWidth(c, c.R.X + static_cast<uint32_t>(Step));
  c.R.Y = ToIndexWidth(c, c.R.Y + static_cast<uint32_t>(Step));
  uint16_t before = c.R.A;
  c.R.A--;
  // A counts the bytes left minus one. While it was nonzero, PC moves back to the opcode so the
  // instruction runs again, and End has already sampled interrupts between bytes. A 2 moves three
  // bytes and ends with A 0xFFFF.
  if (before != 0) c.R.PC = static_cast<uint16_t>(c.R.PC - 3);
}
void H_MVN(C& c) { c.R.DB = Operand(c); c.Step = R.MVN; }
void H_MVP(C& c) { c.R.DB = Operand(c); c.Step = R.MVP; }

// ---- WAI, STP ----

void WAIWait(C& c) {
  if (*c.NMILine || *c.IRQLines) End(c);
  else c.Step--;
}
// Only CPU_65816_Reset, by setting Step to the reset run, leaves this wait.
void STPWait(C& c) { c.Step--; }
void H_WAI(C& c) { c.Step = R.WAI; }
void H_STP(C& c) { c.Step = R.STP; }

// ---- tables ----

uint32_t Add(std::initializer_list<T65816Step> steps) {
  // Returns the index of the first appended step.
  uint32_t start = W65StepCount;
  for (T65816Step s : steps) {
    if (W65StepCount >= kW65StepCapacity) std::abort();  // a build fault, caught by every test
    W65StepTable[W65StepCount++] = s;
  }
  return start;
}

void BuildSteps() {
  // Entries 0 and 1 must be FetchOpcode and Dispatch, since End sets Step to 0.
  W65StepCount = 0;
  Add({FetchOpcode, Dispatch});
  R.Reset = Add({RstDummy, RstVector, RstStack, RstStack, RstStack, VecLow, VecHigh});
  R.D8 = Add({D8});
  R.D16 = Add({D16Low, D16High});
  R.M8 = Add({M8Read, M8Modify, M8Write});
  R.M16 = Add({M16ReadLow, M16ReadHigh, M16Modify, M16WriteHigh, M16WriteLow});
  R.ImmHi = Add({ImmHigh});
  R.BitImmHi = Add({BitImmHigh});
  R.Abs[0] = Add({AbsHigh<TAIL_DATA>});
  R.Abs[1] = Add({AbsHigh<TAIL_RMW>});
  R.Long = Add({AddrHigh, LongBank<0>});
  R.LongX = Add({AddrHigh, LongBank<1>});
  R.AbsX[0] = Add({AbsHighIndexed<TAIL_DATA, REG_X>, IndexCycle<TAIL_DATA, REG_X>});
  R.AbsX[1] = Add({AbsHighIndexed<TAIL_RMW, REG_X>, IndexCycle<TAIL_RMW, REG_X>});
  R.AbsY = Add({AbsHighIndexed<TAIL_DATA, REG_Y>, IndexCycle<TAIL_DATA, REG_Y>});
  R.DirDL[0] = Add({DirectCycle<TAIL_DATA>});
  R.DirDL[1] = Add({DirectCycle<TAIL_RMW>});
  R.DirX[0] = Add({DirectCycle<TAIL_NEXT>, DirIndexCycle<TAIL_DATA, REG_X>});
  R.DirX[1] = Add({DirectCycle<TAIL_NEXT>, DirIndexCycle<TAIL_RMW, REG_X>});
  R.DirXE[0] = Add({DirIndexWrap<TAIL_DATA, REG_X>});
  R.DirXE[1] = Add({DirIndexWrap<TAIL_RMW, REG_X>});
  R.DirY = Add({DirectCycle<TAIL_NEXT>, DirIndexCycle<TAIL_DATA, REG_Y>});
  R.DirYE = Add({DirIndexWrap<TAIL_DATA, REG_Y>});
  R.DirInd = Add({DirectCycle<TAIL_NEXT>, PtrLow, PtrHighDB});
  R.DirXInd = Add({DirectCycle<TAIL_NEXT>, DirIndexCycle<TAIL_NEXT, REG_X>, PtrLow, PtrHighDB});
  R.DirXIndE = Add({DirIndexWrap<TAIL_NEXT, REG_X>, PtrLow, PtrHighDB});
  R.DirIndY = Add({DirectCycle<TAIL_NEXT>, PtrLow, PtrHighIndexY, IndexCycle<TAIL_DATA, REG_Y>});
  R.DirLong = Add({DirectCycle<TAIL_NEXT>, PtrLow, PtrHighNext, PtrBank<0>});
  R.DirLongY = Add({DirectCycle<TAIL_NEXT>, PtrLow, PtrHighNext, PtrBank<1>});
  R.SR = Add({StackRelCycle<TAIL_DATA>});
  R.SRIndY = Add({StackRelCycle<TAIL_NEXT>, PtrLow, PtrHigh, IndexCycle<TAIL_DATA, REG_Y>});
  R.BrN = Add({BranchNative});
  R.BrE = Add({BranchEmuLow, BranchEmuHigh});
  R.BRL = Add({AddrHigh, BRLEnd});
  R.JMP = Add({JMPHigh});
  R.JML = Add({AddrHigh, JMLBank});
  R.JMPInd = Add({AddrHigh, IndPCLow0, IndPCHigh0});
  R.JMPIndX = Add({AddrHigh, AddXToAA, IndXPCLow, IndXPCHigh});
  R.JMLInd = Add({AddrHigh, IndPCLow0, IndPCHigh0Next, IndPBEnd});
  R.JSR = Add({AddrHighNoPC, Idle, PushPCH, JSRPushLow});
  R.JSL = Add({AddrHigh, PushPB, Idle, JSLBank, PushPCH, JSLPushLow});
  R.JSRX = Add({PushPCH, PushPCL, AddrHighNoPC, AddXToAA, IndXPCLow, IndXPCHigh});
  R.RTS = Add({StackUp, PullPCL, PullPCH, RTSEnd});
  R.RTL = Add({StackUp, PullPCL, PullPCHUp, RTLEnd});
  R.RTIN = Add({StackUp, PullPUp, PullPCL, PullPCHUp, RTIPBEnd});
  R.RTIE = Add({StackUp, PullPUp, PullPCL, RTIPCHEnd});
  R.IntN = Add({PushPB, PushPCH, PushPCL, PushPInterrupt, VecLow, VecHigh});
  R.IntE = Add({PushPCH, PushPCL, PushPInterrupt, VecLow, VecHigh});
  R.Push16 = Add({PushHigh, PushLowEnd});
  R.Push8 = Add({PushLowEnd});
  R.PEA = Add({PEAHigh, PushHigh, PushLowEnd});
  R.PEI = Add({DirectCycle<TAIL_NEXT>, PtrLow, PEIHigh, PushHigh, PushLowEnd});
  R.PER = Add({AddrHigh, PERAdd, PushHigh, PushLowEnd});
  R.PullA16 = Add({StackUp, PullLowUp, PullHighEnd<PULL_A>});
  R.PullA8 = Add({StackUp, Pull8End<PULL_A>});
  R.PullX16 = Add({StackUp, PullLowUp, PullHighEnd<PULL_X>});
  R.PullX8 = Add({StackUp, Pull8End<PULL_X>});
  R.PullY16 = Add({StackUp, PullLowUp, PullHighEnd<PULL_Y>});
  R.PullY8 = Add({StackUp, Pull8End<PULL_Y>});
  R.PLP = Add({StackUp, Pull8End<PULL_P>});
  R.PLB = Add({StackUp, Pull8End<PULL_DB>});
  R.PLD = Add({StackUp, PullLowUp, PullHighEnd<PULL_D>});
  R.REP = Add({REPEnd});
  R.SEP = Add({SEPEnd});
  R.XBA = Add({XBAEnd});
  R.MVN = Add({MoveSourceBank, MoveRead, MoveWrite, Idle, MoveEnd<1>});
  R.MVP = Add({MoveSourceBank, MoveRead, MoveWrite, Idle, MoveEnd<-1>});
  R.WAI = Add({WAIWait});
  W65WaitStep = R.WAI;
  R.STP = Add({STPWait});
}

void BuildDispatch() {
  T65816Step h[256] = {};
  // By default the operation is the top three bits. ADC at 0x61 gives 3; the memory shifts 0x06,
  // 0x26, 0x46 and 0x66 give 0 to 3 (ASL to ROR), and 0xC6 and 0xE6 give 6 and 7 (DEC, INC).
  for (int op = 0; op < 256; op++) W65OpIndex[op] = static_cast<uint8_t>(op >> 5);
  // The eight arithmetic and load/store groups: the operation is the top three bits.
  for (int g = 0; g < 8; g++) {
    int b = g << 5;
    h[b | 0x01] = H_DirXInd;
    h[b | 0x03] = H_SR;
    h[b | 0x05] = H_Dir<TAIL_DATA>;
    h[b | 0x07] = H_DirLong;
    h[b | 0x09] = H_Imm;
    h[b | 0x0D] = H_Abs<TAIL_DATA>;
    h[b | 0x0F] = H_Long;
    h[b | 0x11] = H_DirIndY;
    h[b | 0x12] = H_DirInd;
    h[b | 0x13] = H_SRIndY;
    h[b | 0x15] = H_DirIdx<TAIL_DATA, REG_X>;
    h[b | 0x17] = H_DirLongY;
    h[b | 0x19] = H_AbsIdx<TAIL_DATA, REG_Y>;
    h[b | 0x1D] = H_AbsIdx<TAIL_DATA, REG_X>;
    h[b | 0x1F] = H_LongX;
  }
  // 0x89 sits in the STA group's immediate slot but is BIT immediate.
  h[0x89] = H_BitImm;
  // Read-modify-write on memory: ASL ROL LSR ROR (top bits), DEC INC.
  for (int b : {0x00, 0x20, 0x40, 0x60, 0xC0, 0xE0}) {
    h[b | 0x06] = H_Dir<TAIL_RMW>;
    h[b | 0x0E] = H_Abs<TAIL_RMW>;
    h[b | 0x16] = H_DirIdx<TAIL_RMW, REG_X>;
    h[b | 0x1E] = H_AbsIdx<TAIL_RMW, REG_X>;
  }
  // TSB and TRB reuse the read-modify-write runs with their own operation index.
  h[0x04] = H_Dir<TAIL_RMW>;  W65OpIndex[0x04] = RMW_TSB;
  h[0x0C] = H_Abs<TAIL_RMW>;  W65OpIndex[0x0C] = RMW_TSB;
  h[0x14] = H_Dir<TAIL_RMW>;  W65OpIndex[0x14] = RMW_TRB;
  h[0x1C] = H_Abs<TAIL_RMW>;  W65OpIndex[0x1C] = RMW_TRB;
  // Other loads, stores and compares.
  struct Data { uint8_t opcode; T65816Step handler; uint8_t op; };
  const Data data[] = {
      {0x24, H_Dir<TAIL_DATA>, OP_BIT},  {0x2C, H_Abs<TAIL_DATA>, OP_BIT},
      {0x34, H_DirIdx<TAIL_DATA, REG_X>, OP_BIT}, {0x3C, H_AbsIdx<TAIL_DATA, REG_X>, OP_BIT},
      {0x89, H_BitImm, OP_BIT},
      {0x64, H_Dir<TAIL_DATA>, OP_STZ},  {0x74, H_DirIdx<TAIL_DATA, REG_X>, OP_STZ},
      {0x9C, H_Abs<TAIL_DATA>, OP_STZ},  {0x9E, H_AbsIdx<TAIL_DATA, REG_X>, OP_STZ},
      {0x84, H_Dir<TAIL_DATA>, OP_STY},  {0x8C, H_Abs<TAIL_DATA>, OP_STY},
      {0x94, H_DirIdx<TAIL_DATA, REG_X>, OP_STY},
      {0x86, H_Dir<TAIL_DATA>, OP_STX},  {0x8E, H_Abs<TAIL_DATA>, OP_STX},
      {0x96, H_DirIdx<TAIL_DATA, REG_Y>, OP_STX},
      {0xA0, H_Imm, OP_LDY}, {0xA4, H_Dir<TAIL_DATA>, OP_LDY}, {0xAC, H_Abs<TAIL_DATA>, OP_LDY},
      {0xB4, H_DirIdx<TAIL_DATA, REG_X>, OP_LDY}, {0xBC, H_AbsIdx<TAIL_DATA, REG_X>, OP_LDY},
      {0xA2, H_Imm, OP_LDX}, {0xA6, H_Dir<TAIL_DATA>, OP_LDX}, {0xAE, H_Abs<TAIL_DATA>, OP_LDX},
      {0xB6, H_DirIdx<TAIL_DATA, REG_Y>, OP_LDX}, {0xBE, H_AbsIdx<TAIL_DATA, REG_Y>, OP_LDX},
      {0xC0, H_Imm, OP_CPY}, {0xC4, H_Dir<TAIL_DATA>, OP_CPY}, {0xCC, H_Abs<TAIL_DATA>, OP_CPY},
      {0xE0, H_Imm, OP_CPX}, {0xE4, H_Dir<TAIL_DATA>, OP_CPX}, {0xEC, H_Abs<TAIL_DATA>, OP_CPX},
  };
  // These assignments override the group defaults set above.
  for (const Data& d : data) {
    h[d.opcode] = d.handler;
    W65OpIndex[d.opcode] = d.op;
  }
  // Control, stack, implied.
  const struct { uint8_t opcode; T65816Step handler; } other[] = {
      {0x00, H_BRK}, {0x02, H_COP}, {0x08, H_PHP}, {0x0A, H_AccModify<RMW_ASL>}, {0x0B, H_PHD},
      {0x10, H_Branch<0, 0>}, {0x18, H_CLC}, {0x1A, H_AccModify<RMW_INC>}, {0x1B, H_TCS},
      {0x20, H_JSR}, {0x22, H_JSL}, {0x28, H_PLP}, {0x2A, H_AccModify<RMW_ROL>}, {0x2B, H_PLD},
      {0x30, H_Branch<0, 1>}, {0x38, H_SEC}, {0x3A, H_AccModify<RMW_DEC>}, {0x3B, H_TSC},
      {0x40, H_RTI}, {0x42, H_WDM}, {0x44, H_MVP}, {0x48, H_PHA}, {0x4A, H_AccModify<RMW_LSR>},
      {0x4B, H_PHK}, {0x4C, H_JMP},
      {0x50, H_Branch<1, 0>}, {0x54, H_MVN}, {0x58, H_CLI}, {0x5A, H_PHY}, {0x5B, H_TCD},
      {0x5C, H_JML},
      {0x60, H_RTS}, {0x62, H_PER}, {0x68, H_PLA}, {0x6A, H_AccModify<RMW_ROR>}, {0x6B, H_RTL},
      {0x6C, H_JMPInd},
      {0x70, H_Branch<1, 1>}, {0x78, H_SEI}, {0x7A, H_PLY}, {0x7B, H_TDC}, {0x7C, H_JMPIndX},
      {0x80, H_Branch<4, 0>}, {0x82, H_BRL}, {0x88, H_DEY}, {0x8A, H_TXA}, {0x8B, H_PHB},
      {0x90, H_Branch<2, 0>}, {0x98, H_TYA}, {0x9A, H_TXS}, {0x9B, H_TXY},
      {0xA8, H_TAY}, {0xAA, H_TAX}, {0xAB, H_PLB},
      {0xB0, H_Branch<2, 1>}, {0xB8, H_CLV}, {0xBA, H_TSX}, {0xBB, H_TYX},
      {0xC2, H_REP}, {0xC8, H_INY}, {0xCA, H_DEX}, {0xCB, H_WAI},
      {0xD0, H_Branch<3, 0>}, {0xD4, H_PEI}, {0xD8, H_CLD}, {0xDA, H_PHX}, {0xDB, H_STP},
      {0xDC, H_JMLInd},
      {0xE2, H_SEP}, {0xE8, H_INX}, {0xEA, H_NOP}, {0xEB, H_XBA},
      {0xF0, H_Branch<3, 1>}, {0xF4, H_PEA}, {0xF8, H_SED}, {0xFA, H_PLX}, {0xFB, H_XCE},
      {0xFC, H_JSRX},
  };
  for (const auto& o : other) h[o.opcode] = o.handler;
  for (int sel = 0; sel < 5; sel++)
    for (int op = 0; op < 256; op++) {
      if (!h[op]) std::abort();  // every opcode has a handler
      // Each selector row gets the same 256 handlers.
      W65DispatchTable[sel * 256 + op] = h[op];
    }
}

void BuildTables() {
  // The tables are shared by every instance and built on the first Init; later calls return at
  // once.
  static bool built = false;
  if (built) return;
  built = true;
  BuildSteps();
  BuildDispatch();
}

}  // namespace

void CPU_65816_Init(T65816& c, T65816Read read, T65816Write write, uint8_t* nmiLine,
                    uint8_t* irqLines, TTraceHook* traceSlot) {
  BuildTables();
  c.Read = read;
  c.Write = write;
  c.NMILine = nmiLine;
  c.IRQLines = irqLines;
  static TTraceHook noTrace = Dbg_NoTrace;
  // Without a slot, a static one holding Dbg_NoTrace is used, so FetchOpcode can always read
  // through TraceSlot.
  c.TraceSlot = traceSlot ? traceSlot : &noTrace;
}

void CPU_65816_PowerOn(T65816& c) {
  // Clears A, X, Y, S and the separate flags and points Step at the fetch; CPU_65816_Reset sets
  // the mode and the vector start.
  c.R.A = c.R.X = c.R.Y = c.R.S = 0;
  c.C = c.Z = c.V = c.N = 0;
  c.Step = 0;
}

void CPU_65816_Reset(T65816& c) {
  *c.NMILine = 0;
  c.Pending = 0;
  c.R.X &= 0xFF;
  c.R.Y &= 0xFF;
  c.R.S = static_cast<uint16_t>(0x100 | (c.R.S & 0xFF));
  c.Opcode = 0;
  c.Selector = 4;
  c.R.D = 0;
  c.R.P = 0x34;
  c.R.E = 1;
  c.R.DB = 0;
  // R.Reset is valid only after Init has built the tables.
  c.Step = R.Reset;
}

uint8_t CPU_65816_PackP(T65816& c) {
  // P keeps only bits 2 to 5 (I, D, X, M); C, Z, V and N are rebuilt from the separate fields,
  // which hold the live values.
  c.R.P = static_cast<uint8_t>((c.R.P & 0x3C) | c.C | (c.Z << 1) | (c.V << 6) | (c.N << 7));
  return c.R.P;
}

void CPU_65816_UnpackP(T65816& c) {
  c.C = c.R.P & 1;
  c.Z = (c.R.P >> 1) & 1;
  c.V = (c.R.P >> 6) & 1;
  c.N = c.R.P >> 7;
  c.Selector = c.R.E ? 4 : static_cast<uint8_t>((c.R.P >> 4) & 3);
}

void CPU_65816_GetRegisters(T65816& c, T65816Registers& out) {
  // Packing first makes the copied P match the live flags.
  CPU_65816_PackP(c);
  out = c.R;
}

void CPU_65816_SetRegisters(T65816& c, const T65816Registers& in) {
  c.R = in;
  // E is normalised to 0 or 1 because H_XCE compares it with C.
  c.R.E = in.E ? 1 : 0;
  if (c.R.E) {
    // Restores emulation's rules: M and X set, S in page 1.
    c.R.P |= 0x30;
    c.R.S = static_cast<uint16_t>(0x100 | (c.R.S & 0xFF));
  }
  if (c.R.P & 0x10) {
    c.R.X &= 0xFF;
    c.R.Y &= 0xFF;
  }
  CPU_65816_UnpackP(c);
  // The next step is a fresh fetch, abandoning any run in progress.
  c.Step = 0;
}

bool CPU_65816_StepInstruction(T65816& c) {
  c.InstrStart = 0;
  // Runs steps until one calls End and raises InstrStart. It gives up after 0x100000 steps and
  // returns false, as for STP or a WAI with no interrupt.
  for (uint32_t i = 0; i < 0x100000; i++) {
    CPU_65816_Step(c);
    if (c.InstrStart) return true;
  }
  return false;
}

bool CPU_65816_StateValid(const T65816& c) {
  // Op must not exceed 15, the largest value W65OpIndex holds.
  return c.Step < W65StepCount && c.Selector <= 4 && c.Op <= 15;
}
