// The instruction handlers of the 65816 core and the five opcode tables.
//
// Every handler is one opcode in one family and width, built from a
// template per operation group: the family fixes the width (and, in the
// emulation family, the page rules), so the code paths inside a handler are
// only the conditional extra cycles, branch conditions, the decimal test of
// ADC/SBC and the flag bits of REP, SEP, PLP and RTI. The work runs in a
// fixed order: the constant goes onto the clock, PC advances by the length,
// the operand bytes are read (in-bank from PB:PC+1), the effective address
// is formed (with its extra cycle), pointers are read, then the data, then
// registers and flags are set. Internal cycles cost time only: there are no
// dummy reads or writes.
//
// Costs are counted in datasheet cycles and turned into line units by the
// instance (3 per cycle on the S-CPU, 1 on the SA-1).
#include <array>
#include <cstddef>

#include "brovel/core/cpu.h"
#include "brovel/core/cpu_internal.h"

namespace brovel {
namespace {

using namespace cpu_detail;

// ---- addressing ----

enum class Mode : uint8_t {
  Imm, Dp, DpX, DpY, DpInd, DpIndLong, DpXInd, DpIndY, DpIndLongY,
  Abs, AbsX, AbsY, Long, LongX, Sr, SrIndY,
};

// The modes whose emulation handlers follow a page rule of their own.
constexpr bool HasEmulationRule(Mode m) {
  return m == Mode::DpX || m == Mode::DpXInd || m == Mode::DpY || m == Mode::Sr || m == Mode::SrIndY;
}

constexpr uint16_t Length(Mode m, bool wide) {
  switch (m) {
    case Mode::Imm: return wide ? 3 : 2;
    case Mode::Abs: case Mode::AbsX: case Mode::AbsY: return 3;
    case Mode::Long: case Mode::LongX: return 4;
    default: return 2;
  }
}

// Cycles of an 8-bit read (loads, logic, compares, ADC/SBC, BIT) and of an
// 8-bit store; a 16-bit datum adds one. Indexed reads never pay a page
// crossing; indexed stores always pay their write cycle.
constexpr uint32_t ReadCycles(Mode m) {
  switch (m) {
    case Mode::Imm: return 2;
    case Mode::Dp: return 3;
    case Mode::DpX: case Mode::DpY: case Mode::Abs: case Mode::AbsX: case Mode::AbsY: case Mode::Sr: return 4;
    case Mode::DpInd: case Mode::DpIndY: case Mode::Long: case Mode::LongX: return 5;
    case Mode::DpIndLong: case Mode::DpXInd: case Mode::DpIndLongY: return 6;
    case Mode::SrIndY: return 7;
  }
  return 0;
}
constexpr uint32_t StoreCycles(Mode m) {
  return (m == Mode::AbsX || m == Mode::AbsY || m == Mode::DpIndY) ? ReadCycles(m) + 1 : ReadCycles(m);
}
// Read-modify-write in memory, 8-bit; 16-bit adds two.
constexpr uint32_t ModifyCycles(Mode m) {
  switch (m) {
    case Mode::Dp: return 5;
    case Mode::DpX: case Mode::Abs: return 6;
    case Mode::AbsX: return 7;
    default: return 0;
  }
}

inline uint32_t Full(uint8_t bank, uint16_t address) { return (static_cast<uint32_t>(bank) << 16) | address; }
inline uint8_t BankOf(uint32_t ea) { return static_cast<uint8_t>(ea >> 16); }
inline uint16_t OffsetOf(uint32_t ea) { return static_cast<uint16_t>(ea); }
inline uint32_t LongNext(uint32_t ea) { return (ea + 1) & 0xFFFFFF; }
inline uint32_t InBankNext(uint32_t ea) { return (ea & 0xFF0000) | ((ea + 1) & 0xFFFF); }

// Operand byte n of the instruction at pc (in-bank successors of PC).
[[gnu::always_inline]] inline uint8_t Operand(TCPUCore& c, uint16_t pc, int n) { return Rd(c, c.PB, static_cast<uint16_t>(pc + n)); }
[[gnu::always_inline]] inline uint16_t OperandWord(TCPUCore& c, uint16_t pc) {
  const uint8_t lo = Operand(c, pc, 1);
  return static_cast<uint16_t>(lo | (Operand(c, pc, 2) << 8));
}

// Direct page: the operand goes onto D's low byte; a carry out of it steps
// the high byte and costs a cycle.
[[gnu::always_inline]] inline uint16_t Direct(TCPUCore& c, uint8_t operand) {
  if ((c.D & 0xFF) + operand > 0xFF) Spend(c, 1);
  return static_cast<uint16_t>(c.D + operand);
}
// Emulation dp,X and (dp,X): with D's low byte 0 the sum wraps within the
// direct page; otherwise it is the 16-bit sum, and leaving D's page costs a
// cycle.
[[gnu::always_inline]] inline uint16_t DirectXEmulation(TCPUCore& c, uint8_t operand) {
  const uint16_t sum = static_cast<uint16_t>(operand + c.X + c.D);
  if ((c.D & 0xFF) == 0) return static_cast<uint16_t>((c.D & 0xFF00) | (sum & 0xFF));
  if ((sum >> 8) != (c.D >> 8)) Spend(c, 1);
  return sum;
}
[[gnu::always_inline]] inline uint16_t StackRelative(TCPUCore& c, uint8_t operand, bool emulation) {
  if (emulation) return static_cast<uint16_t>((c.S & 0xFF00) | ((c.S + operand) & 0xFF));
  return static_cast<uint16_t>(c.S + operand);
}
[[gnu::always_inline]] inline uint32_t LongPointer(TCPUCore& c, uint16_t at) {
  const uint8_t lo = Rd(c, 0, at);
  const uint8_t hi = Rd(c, 0, static_cast<uint16_t>(at + 1));
  const uint8_t bank = Rd(c, 0, static_cast<uint16_t>(at + 2));
  return Full(bank, static_cast<uint16_t>(lo | (hi << 8)));
}

// The effective address (24 bits) of the instruction at pc; an immediate's
// "address" is its first operand byte.
template <Mode M, bool Emu>
[[gnu::always_inline]] inline uint32_t Address(TCPUCore& c, uint16_t pc) {
  if constexpr (M == Mode::Imm) {
    return Full(c.PB, static_cast<uint16_t>(pc + 1));
  } else if constexpr (M == Mode::Abs || M == Mode::AbsX || M == Mode::AbsY) {
    const uint32_t base = Full(c.DB, OperandWord(c, pc));
    if constexpr (M == Mode::Abs) return base;
    else return (base + (M == Mode::AbsX ? c.X : c.Y)) & 0xFFFFFF;
  } else if constexpr (M == Mode::Long || M == Mode::LongX) {
    const uint16_t word = OperandWord(c, pc);
    const uint32_t base = Full(Operand(c, pc, 3), word);
    if constexpr (M == Mode::Long) return base;
    else return (base + c.X) & 0xFFFFFF;
  } else if constexpr (M == Mode::Sr || M == Mode::SrIndY) {
    const uint16_t at = StackRelative(c, Operand(c, pc, 1), Emu);
    if constexpr (M == Mode::Sr) return at;
    else return (Full(c.DB, RdWord0(c, at)) + c.Y) & 0xFFFFFF;
  } else {
    const uint8_t operand = Operand(c, pc, 1);
    if constexpr (M == Mode::DpX || M == Mode::DpXInd) {
      const uint16_t at = Emu ? DirectXEmulation(c, operand) : static_cast<uint16_t>(Direct(c, operand) + c.X);
      if constexpr (M == Mode::DpX) return at;
      else return Full(c.DB, RdWord0(c, at));
    } else {
      const uint16_t dp = Direct(c, operand);
      if constexpr (M == Mode::Dp) {
        return dp;
      } else if constexpr (M == Mode::DpY) {
        // Emulation (LDX and STX): Y goes onto the low byte only.
        if constexpr (Emu) return static_cast<uint16_t>((dp & 0xFF00) | ((dp + c.Y) & 0xFF));
        else return static_cast<uint16_t>(dp + c.Y);
      } else if constexpr (M == Mode::DpInd) {
        return Full(c.DB, RdWord0(c, dp));
      } else if constexpr (M == Mode::DpIndY) {
        return (Full(c.DB, RdWord0(c, dp)) + c.Y) & 0xFFFFFF;
      } else if constexpr (M == Mode::DpIndLong) {
        return LongPointer(c, dp);
      } else {
        static_assert(M == Mode::DpIndLongY);
        return (LongPointer(c, dp) + c.Y) & 0xFFFFFF;
      }
    }
  }
}

// A datum at ea: the high byte at the long successor, or for ADC/SBC at the
// in-bank successor.
template <bool Wide, bool InBank>
[[gnu::always_inline]] inline uint16_t ReadData(TCPUCore& c, uint32_t ea) {
  const uint8_t lo = Rd(c, BankOf(ea), OffsetOf(ea));
  if constexpr (!Wide) {
    return lo;
  } else {
    const uint32_t next = InBank ? InBankNext(ea) : LongNext(ea);
    return static_cast<uint16_t>(lo | (Rd(c, BankOf(next), OffsetOf(next)) << 8));
  }
}

// ---- flags and arithmetic ----

template <bool Wide>
inline void SetNZ(TCPUCore& c, uint32_t v) {
  if constexpr (Wide) {
    c.FlagZ = (v & 0xFFFF) == 0;
    c.FlagN = (v >> 15) & 1;
  } else {
    c.FlagZ = (v & 0xFF) == 0;
    c.FlagN = (v >> 7) & 1;
  }
}
template <bool Wide>
inline void SetLowOrAll(uint16_t& r, uint16_t v) {
  if constexpr (Wide) r = v;
  else r = static_cast<uint16_t>((r & 0xFF00) | (v & 0xFF));
}

// One decimal byte. ADC: the low digit is corrected when it exceeds 9 or
// carried, the byte when the first sum exceeded $99 or carried. SBC: the
// same downwards. V follows the sum as it stands once the low digit is
// corrected, as Morvane's 65816 core (cpu/cpu_65816) computes it.
inline uint8_t DecimalAddByte(uint8_t a, uint8_t m, uint8_t& carry, uint8_t& overflow) {
  uint32_t low = (a & 0x0F) + (m & 0x0F) + carry;
  if (low > 9) low += 6;
  const uint32_t partial = (a & 0xF0) + (m & 0xF0) + (low > 0x0F ? 0x10 : 0) + (low & 0x0F);
  overflow = (~(a ^ m) & (a ^ partial) & 0x80) ? 1 : 0;

  uint32_t s = a + m + carry;
  const bool c1 = s > 0xFF;
  s &= 0xFF;
  const bool h = (a & 0x0F) + (m & 0x0F) + carry > 0x0F;
  const uint32_t s0 = s;
  if ((s & 0x0F) > 9 || h) s = (s + 6) & 0xFF;
  if (s0 > 0x99 || c1) {
    s = (s + 0x60) & 0xFF;
    carry = 1;
  } else {
    carry = 0;
  }
  return static_cast<uint8_t>(s);
}
// borrow in and out: 1 - carry.
inline uint8_t DecimalSubByte(uint8_t a, uint8_t m, uint8_t& borrow, uint8_t& overflow) {
  const uint8_t n = static_cast<uint8_t>(~m);
  int32_t low = (a & 0x0F) + (n & 0x0F) + (1 - borrow);
  if (low <= 0x0F) low -= 6;
  const int32_t partial = (a & 0xF0) + (n & 0xF0) + (low > 0x0F ? 0x10 : 0) + (low & 0x0F);
  overflow = (~(a ^ n) & (a ^ partial) & 0x80) ? 1 : 0;

  int32_t d = a - m - borrow;
  const bool b1 = a < m + borrow;
  d &= 0xFF;
  const bool h = (a & 0x0F) < (m & 0x0F) + borrow;
  const int32_t d0 = d;
  uint8_t out = 0;
  if ((d & 0x0F) > 9 || h) {
    out = (b1 || d < 6) ? 1 : 0;
    d = (d - 6) & 0xFF;
  }
  if (d0 > 0x99 || b1) {
    d = (d - 0x60) & 0xFF;
    out = 1;
  }
  borrow = out;
  return static_cast<uint8_t>(d);
}

template <bool Wide>
inline void Adc(TCPUCore& c, uint16_t m) {
  if (c.P & kFlagD) {
    uint8_t carry = c.FlagC;
    uint8_t v = 0;
    const uint8_t lo = DecimalAddByte(static_cast<uint8_t>(c.A), static_cast<uint8_t>(m), carry, v);
    if constexpr (Wide) {
      const uint8_t hi = DecimalAddByte(static_cast<uint8_t>(c.A >> 8), static_cast<uint8_t>(m >> 8), carry, v);
      c.A = static_cast<uint16_t>(lo | (hi << 8));
    } else {
      SetLowOrAll<false>(c.A, lo);
    }
    c.FlagC = carry;
    c.FlagV = v;
    SetNZ<Wide>(c, c.A);
    return;
  }
  const uint32_t mask = Wide ? 0xFFFF : 0xFF;
  const uint32_t top = Wide ? 0x8000 : 0x80;
  const uint32_t a = c.A & mask;
  const uint32_t r = a + m + c.FlagC;
  c.FlagC = r > mask;
  c.FlagV = (~(a ^ m) & (a ^ r) & top) ? 1 : 0;
  SetLowOrAll<Wide>(c.A, static_cast<uint16_t>(r));
  SetNZ<Wide>(c, r);
}

template <bool Wide>
inline void Sbc(TCPUCore& c, uint16_t m) {
  if (c.P & kFlagD) {
    uint8_t borrow = 1 - c.FlagC;
    uint8_t v = 0;
    const uint8_t lo = DecimalSubByte(static_cast<uint8_t>(c.A), static_cast<uint8_t>(m), borrow, v);
    if constexpr (Wide) {
      const uint8_t hi = DecimalSubByte(static_cast<uint8_t>(c.A >> 8), static_cast<uint8_t>(m >> 8), borrow, v);
      c.A = static_cast<uint16_t>(lo | (hi << 8));
    } else {
      SetLowOrAll<false>(c.A, lo);
    }
    c.FlagC = 1 - borrow;
    c.FlagV = v;
    SetNZ<Wide>(c, c.A);
    return;
  }
  const uint32_t mask = Wide ? 0xFFFF : 0xFF;
  const uint32_t top = Wide ? 0x8000 : 0x80;
  const uint32_t a = c.A & mask;
  const uint32_t r = (a - m - (1 - c.FlagC)) & mask;
  c.FlagC = a >= m + (1u - c.FlagC);
  c.FlagV = ((a ^ m) & (a ^ r) & top) ? 1 : 0;
  SetLowOrAll<Wide>(c.A, static_cast<uint16_t>(r));
  SetNZ<Wide>(c, r);
}

template <bool Wide>
inline void Compare(TCPUCore& c, uint16_t r, uint16_t m) {
  const uint32_t mask = Wide ? 0xFFFF : 0xFF;
  c.FlagC = (r & mask) >= m;
  SetNZ<Wide>(c, (r - m) & mask);
}

// ---- loads, logic, compares, arithmetic, BIT ----

enum class Op : uint8_t {
  ORA, AND, EOR, ADC, SBC, CMP, LDA, BIT, BITImm, LDX, LDY, CPX, CPY,
  ASL, LSR, ROL, ROR, INC, DEC, TSB, TRB,
};
constexpr bool IndexWidth(Op o) { return o == Op::LDX || o == Op::LDY || o == Op::CPX || o == Op::CPY; }

template <Op O, bool Wide>
[[gnu::always_inline]] inline void Apply(TCPUCore& c, uint16_t m) {
  if constexpr (O == Op::ORA) {
    SetLowOrAll<Wide>(c.A, static_cast<uint16_t>(c.A | m));
    SetNZ<Wide>(c, c.A);
  } else if constexpr (O == Op::AND) {
    SetLowOrAll<Wide>(c.A, static_cast<uint16_t>(c.A & m));
    SetNZ<Wide>(c, c.A);
  } else if constexpr (O == Op::EOR) {
    SetLowOrAll<Wide>(c.A, static_cast<uint16_t>(c.A ^ m));
    SetNZ<Wide>(c, c.A);
  } else if constexpr (O == Op::ADC) {
    Adc<Wide>(c, m);
  } else if constexpr (O == Op::SBC) {
    Sbc<Wide>(c, m);
  } else if constexpr (O == Op::CMP) {
    Compare<Wide>(c, c.A, m);
  } else if constexpr (O == Op::CPX) {
    Compare<Wide>(c, c.X, m);
  } else if constexpr (O == Op::CPY) {
    Compare<Wide>(c, c.Y, m);
  } else if constexpr (O == Op::LDA) {
    SetLowOrAll<Wide>(c.A, m);
    SetNZ<Wide>(c, m);
  } else if constexpr (O == Op::LDX) {
    SetLowOrAll<Wide>(c.X, m);
    SetNZ<Wide>(c, m);
  } else if constexpr (O == Op::LDY) {
    SetLowOrAll<Wide>(c.Y, m);
    SetNZ<Wide>(c, m);
  } else if constexpr (O == Op::BIT) {
    c.FlagZ = (c.A & m & (Wide ? 0xFFFF : 0xFF)) == 0;
    c.FlagN = (m >> (Wide ? 15 : 7)) & 1;
    c.FlagV = (m >> (Wide ? 14 : 6)) & 1;
  } else {
    static_assert(O == Op::BITImm);
    c.FlagZ = (c.A & m & (Wide ? 0xFFFF : 0xFF)) == 0;
  }
}

template <Op O, Mode M, bool Wide, bool Emu>
void ReadOp(TCPUCore& c) {
  Spend(c, ReadCycles(M) + (Wide ? 1 : 0));
  const uint16_t pc = c.PC;
  c.PC = static_cast<uint16_t>(pc + Length(M, Wide));
  const uint32_t ea = Address<M, Emu>(c, pc);
  Apply<O, Wide>(c, ReadData<Wide, O == Op::ADC || O == Op::SBC>(c, ea));
}

// ---- stores ----

enum class Reg : uint8_t { A, X, Y, Zero };

template <Reg R>
inline uint16_t RegValue(const TCPUCore& c) {
  if constexpr (R == Reg::A) return c.A;
  else if constexpr (R == Reg::X) return c.X;
  else if constexpr (R == Reg::Y) return c.Y;
  else return 0;
}

template <Reg R, Mode M, bool Wide, bool Emu>
void StoreOp(TCPUCore& c) {
  Spend(c, StoreCycles(M) + (Wide ? 1 : 0));
  const uint16_t pc = c.PC;
  c.PC = static_cast<uint16_t>(pc + Length(M, Wide));
  const uint32_t ea = Address<M, Emu>(c, pc);
  const uint16_t v = RegValue<R>(c);
  Wr(c, BankOf(ea), OffsetOf(ea), static_cast<uint8_t>(v));
  if constexpr (Wide) {
    const uint32_t next = LongNext(ea);
    Wr(c, BankOf(next), OffsetOf(next), static_cast<uint8_t>(v >> 8));
  }
}

// ---- read-modify-write ----

template <Op O, bool Wide>
[[gnu::always_inline]] inline uint16_t Modify(TCPUCore& c, uint16_t v) {
  const uint32_t mask = Wide ? 0xFFFF : 0xFF;
  const uint32_t top = Wide ? 0x8000 : 0x80;
  uint32_t r = 0;
  if constexpr (O == Op::TSB || O == Op::TRB) {
    c.FlagZ = (c.A & v & mask) == 0;
    return static_cast<uint16_t>(O == Op::TSB ? (v | c.A) & mask : v & ~c.A & mask);
  } else {
    if constexpr (O == Op::ASL) {
      c.FlagC = (v & top) ? 1 : 0;
      r = (v << 1) & mask;
    } else if constexpr (O == Op::LSR) {
      c.FlagC = v & 1;
      r = v >> 1;
    } else if constexpr (O == Op::ROL) {
      r = ((v << 1) | c.FlagC) & mask;
      c.FlagC = (v & top) ? 1 : 0;
    } else if constexpr (O == Op::ROR) {
      r = (v >> 1) | (c.FlagC ? top : 0);
      c.FlagC = v & 1;
    } else if constexpr (O == Op::INC) {
      r = (v + 1) & mask;
    } else {
      static_assert(O == Op::DEC);
      r = (v - 1) & mask;
    }
    SetNZ<Wide>(c, r);
    return static_cast<uint16_t>(r);
  }
}

// 16 bits: low read, high read, then the high byte written first.
template <Op O, Mode M, bool Wide, bool Emu>
void ModifyOp(TCPUCore& c) {
  Spend(c, ModifyCycles(M) + (Wide ? 2 : 0));
  const uint16_t pc = c.PC;
  c.PC = static_cast<uint16_t>(pc + Length(M, Wide));
  const uint32_t ea = Address<M, Emu>(c, pc);
  const uint16_t r = Modify<O, Wide>(c, ReadData<Wide, false>(c, ea));
  if constexpr (Wide) {
    const uint32_t next = LongNext(ea);
    Wr(c, BankOf(next), OffsetOf(next), static_cast<uint8_t>(r >> 8));
  }
  Wr(c, BankOf(ea), OffsetOf(ea), static_cast<uint8_t>(r));
}

template <Op O, bool Wide>
void ModifyA(TCPUCore& c) {
  Spend(c, 2);
  c.PC = static_cast<uint16_t>(c.PC + 1);
  SetLowOrAll<Wide>(c.A, Modify<O, Wide>(c, static_cast<uint16_t>(c.A & (Wide ? 0xFFFF : 0xFF))));
}

template <Reg R, int Delta, bool Wide>
void StepIndex(TCPUCore& c) {
  Spend(c, 2);
  c.PC = static_cast<uint16_t>(c.PC + 1);
  uint16_t& r = R == Reg::X ? c.X : c.Y;
  SetLowOrAll<Wide>(r, static_cast<uint16_t>(r + Delta));
  SetNZ<Wide>(c, r);
}

// ---- branches ----

enum class Cond : uint8_t { NClear, NSet, VClear, VSet, CClear, CSet, ZClear, ZSet, Always };

template <Cond K>
inline bool Taken(const TCPUCore& c) {
  switch (K) {
    case Cond::NClear: return !c.FlagN;
    case Cond::NSet: return c.FlagN;
    case Cond::VClear: return !c.FlagV;
    case Cond::VSet: return c.FlagV;
    case Cond::CClear: return !c.FlagC;
    case Cond::CSet: return c.FlagC;
    case Cond::ZClear: return !c.FlagZ;
    case Cond::ZSet: return c.FlagZ;
    case Cond::Always: return true;
  }
  return false;
}

// Branches pay at the end. A branch not taken reads nothing but its
// opcode. In the emulation family a taken branch whose target leaves the
// page of its offset byte costs a cycle more.
template <Cond K, bool Emu>
void Branch(TCPUCore& c) {
  const uint16_t pc = c.PC;
  c.PC = static_cast<uint16_t>(pc + 2);
  if (!Taken<K>(c)) {
    Spend(c, 2);
    return;
  }
  const uint16_t at = static_cast<uint16_t>(pc + 1);
  c.PC = static_cast<uint16_t>(c.PC + static_cast<int8_t>(Rd(c, c.PB, at)));
  Spend(c, (Emu && (c.PC >> 8) != (at >> 8)) ? 4 : 3);
}

void BRL(TCPUCore& c) {
  Spend(c, 4);
  const uint16_t pc = c.PC;
  c.PC = static_cast<uint16_t>(pc + 3);
  c.PC = static_cast<uint16_t>(c.PC + OperandWord(c, pc));
}

// ---- jumps, calls, returns ----

void JMPAbs(TCPUCore& c) {
  Spend(c, 3);
  c.PC = OperandWord(c, c.PC);
}
void JMLLong(TCPUCore& c) {
  Spend(c, 4);
  const uint16_t pc = c.PC;
  const uint16_t target = OperandWord(c, pc);
  c.PB = Operand(c, pc, 3);
  c.PC = target;
}
// Emulation: the pointer's high byte comes from the same page.
template <bool Emu>
void JMPInd(TCPUCore& c) {
  Spend(c, 5);
  const uint16_t pointer = OperandWord(c, c.PC);
  const uint8_t lo = Rd(c, 0, pointer);
  const uint16_t next = Emu ? static_cast<uint16_t>((pointer & 0xFF00) | ((pointer + 1) & 0xFF))
                            : static_cast<uint16_t>(pointer + 1);
  c.PC = static_cast<uint16_t>(lo | (Rd(c, 0, next) << 8));
}
void JMPIndX(TCPUCore& c) {
  Spend(c, 6);
  const uint16_t pointer = static_cast<uint16_t>(OperandWord(c, c.PC) + c.X);
  const uint8_t lo = Rd(c, c.PB, pointer);
  c.PC = static_cast<uint16_t>(lo | (Rd(c, c.PB, static_cast<uint16_t>(pointer + 1)) << 8));
}
void JMLInd(TCPUCore& c) {
  Spend(c, 6);
  const uint32_t target = LongPointer(c, OperandWord(c, c.PC));
  c.PB = BankOf(target);
  c.PC = OffsetOf(target);
}
// JSR leaves PC on its last byte, which it pushes.
template <bool Emu>
void JSRAbs(TCPUCore& c) {
  Spend(c, 6);
  const uint16_t pc = c.PC;
  c.PC = static_cast<uint16_t>(pc + 2);
  c.JumpTarget[0] = Operand(c, pc, 1);
  c.JumpTarget[1] = Operand(c, pc, 2);
  Push<Emu>(c, static_cast<uint8_t>(c.PC >> 8));
  Push<Emu>(c, static_cast<uint8_t>(c.PC));
  c.PC = static_cast<uint16_t>(c.JumpTarget[0] | (c.JumpTarget[1] << 8));
}
// The pushes come before the pointer reads.
template <bool Emu>
void JSRIndX(TCPUCore& c) {
  Spend(c, 8);
  const uint16_t pc = c.PC;
  c.PC = static_cast<uint16_t>(pc + 2);
  c.JumpTarget[0] = Operand(c, pc, 1);
  c.JumpTarget[1] = Operand(c, pc, 2);
  Push<Emu>(c, static_cast<uint8_t>(c.PC >> 8));
  Push<Emu>(c, static_cast<uint8_t>(c.PC));
  const uint16_t pointer = static_cast<uint16_t>((c.JumpTarget[0] | (c.JumpTarget[1] << 8)) + c.X);
  const uint8_t lo = Rd(c, c.PB, pointer);
  c.PC = static_cast<uint16_t>(lo | (Rd(c, c.PB, static_cast<uint16_t>(pointer + 1)) << 8));
}
template <bool Emu>
void JSL(TCPUCore& c) {
  Spend(c, 8);
  const uint16_t pc = c.PC;
  c.PC = static_cast<uint16_t>(pc + 3);
  c.JumpTarget[0] = Operand(c, pc, 1);
  c.JumpTarget[1] = Operand(c, pc, 2);
  c.JumpTarget[2] = Operand(c, pc, 3);
  Push<Emu>(c, c.PB);
  Push<Emu>(c, static_cast<uint8_t>(c.PC >> 8));
  Push<Emu>(c, static_cast<uint8_t>(c.PC));
  c.PC = static_cast<uint16_t>(c.JumpTarget[0] | (c.JumpTarget[1] << 8));
  c.PB = c.JumpTarget[2];
}
template <bool Emu>
void RTS(TCPUCore& c) {
  Spend(c, 6);
  const uint8_t lo = Pull<Emu>(c);
  const uint8_t hi = Pull<Emu>(c);
  c.PC = static_cast<uint16_t>((lo | (hi << 8)) + 1);
}
template <bool Emu>
void RTL(TCPUCore& c) {
  Spend(c, 6);
  const uint8_t lo = Pull<Emu>(c);
  const uint8_t hi = Pull<Emu>(c);
  c.PB = Pull<Emu>(c);
  c.PC = static_cast<uint16_t>((lo | (hi << 8)) + 1);
}

// A status byte taken from the stack (PLP, RTI): clearing I points the
// dispatch at the mode dispatch; in a native family M and X select the
// table of the very next instruction and X set clears the index high
// bytes. In the emulation family bits 4 and 5 are only stored.
template <bool Emu>
inline void SetPulledP(TCPUCore& c, uint8_t p) {
  c.P = p;
  c.FlagC = p & 1;
  c.FlagZ = (p >> 1) & 1;
  c.FlagV = (p >> 6) & 1;
  c.FlagN = p >> 7;
  c.IrqEnableMask = 0;
  if (!(p & kFlagI)) {
    c.IrqEnableMask = 3;
    c.CpuDispatch = Emu ? CPU_ModeDispatchE : CPU_ModeDispatchN;
  }
  if constexpr (!Emu) {
    if (p & kFlagX) {
      c.X &= 0x00FF;
      c.Y &= 0x00FF;
    }
    c.NativeTableOffset = ((p >> 4) & 3) * 256u;
  }
}

template <bool Emu>
void RTI(TCPUCore& c) {
  Spend(c, Emu ? 6 : 7);
  SetPulledP<Emu>(c, Pull<Emu>(c));
  const uint8_t lo = Pull<Emu>(c);
  const uint8_t hi = Pull<Emu>(c);
  c.PC = static_cast<uint16_t>(lo | (hi << 8));
  if constexpr (!Emu) c.PB = Pull<false>(c);
}

// BRK and COP: the interrupt push is their whole constant. BRK in the
// emulation family sets the break flag after pushing, so the byte pushed
// carries the flag the previous interrupt or BRK left.
template <bool Emu>
void BRK(TCPUCore& c) {
  c.PC = static_cast<uint16_t>(c.PC + 2);
  InterruptPush<Emu>(c);
  if constexpr (Emu) c.P |= kFlagX;
  TakeVector(c, Emu ? 0xFFFE : 0xFFE6);
}
template <bool Emu>
void COP(TCPUCore& c) {
  c.PC = static_cast<uint16_t>(c.PC + 2);
  InterruptPush<Emu>(c);
  TakeVector(c, Emu ? 0xFFF4 : 0xFFE4);
}

// ---- pushes and pulls ----

template <Reg R, bool Wide, bool Emu>
void PushReg(TCPUCore& c) {
  Spend(c, Wide ? 4 : 3);
  c.PC = static_cast<uint16_t>(c.PC + 1);
  const uint16_t v = RegValue<R>(c);
  if constexpr (Wide) Push<Emu>(c, static_cast<uint8_t>(v >> 8));
  Push<Emu>(c, static_cast<uint8_t>(v));
}
template <Reg R, bool Wide, bool Emu>
void PullReg(TCPUCore& c) {
  Spend(c, Wide ? 5 : 4);
  c.PC = static_cast<uint16_t>(c.PC + 1);
  uint16_t v = Pull<Emu>(c);
  if constexpr (Wide) v = static_cast<uint16_t>(v | (Pull<Emu>(c) << 8));
  uint16_t& r = R == Reg::A ? c.A : R == Reg::X ? c.X : c.Y;
  SetLowOrAll<Wide>(r, v);
  SetNZ<Wide>(c, v);
}
template <bool Emu>
void PHP(TCPUCore& c) {
  Spend(c, 3);
  c.PC = static_cast<uint16_t>(c.PC + 1);
  Push<Emu>(c, PackP(c));
}
template <bool Emu>
void PLP(TCPUCore& c) {
  Spend(c, 4);
  c.PC = static_cast<uint16_t>(c.PC + 1);
  SetPulledP<Emu>(c, Pull<Emu>(c));
}
template <bool Emu>
void PHD(TCPUCore& c) {
  Spend(c, 4);
  c.PC = static_cast<uint16_t>(c.PC + 1);
  Push<Emu>(c, static_cast<uint8_t>(c.D >> 8));
  Push<Emu>(c, static_cast<uint8_t>(c.D));
}
template <bool Emu>
void PLD(TCPUCore& c) {
  Spend(c, 5);
  c.PC = static_cast<uint16_t>(c.PC + 1);
  const uint8_t lo = Pull<Emu>(c);
  c.D = static_cast<uint16_t>(lo | (Pull<Emu>(c) << 8));
  SetNZ<true>(c, c.D);
}
template <bool Emu>
void PHK(TCPUCore& c) {
  Spend(c, 3);
  c.PC = static_cast<uint16_t>(c.PC + 1);
  Push<Emu>(c, c.PB);
}
template <bool Emu>
void PHB(TCPUCore& c) {
  Spend(c, 3);
  c.PC = static_cast<uint16_t>(c.PC + 1);
  Push<Emu>(c, c.DB);
}
template <bool Emu>
void PLB(TCPUCore& c) {
  Spend(c, 4);
  c.PC = static_cast<uint16_t>(c.PC + 1);
  c.DB = Pull<Emu>(c);
  SetNZ<false>(c, c.DB);
}
template <bool Emu>
inline void PushWord(TCPUCore& c, uint16_t v) {
  Push<Emu>(c, static_cast<uint8_t>(v >> 8));
  Push<Emu>(c, static_cast<uint8_t>(v));
}
template <bool Emu>
void PEA(TCPUCore& c) {
  Spend(c, 5);
  const uint16_t pc = c.PC;
  c.PC = static_cast<uint16_t>(pc + 3);
  PushWord<Emu>(c, OperandWord(c, pc));
}
template <bool Emu>
void PER(TCPUCore& c) {
  Spend(c, 6);
  const uint16_t pc = c.PC;
  c.PC = static_cast<uint16_t>(pc + 3);
  PushWord<Emu>(c, static_cast<uint16_t>(c.PC + OperandWord(c, pc)));
}
// PEI reads its pointer at D + operand, a plain 16-bit add without the
// direct-page extra.
template <bool Emu>
void PEI(TCPUCore& c) {
  Spend(c, 6);
  const uint16_t pc = c.PC;
  c.PC = static_cast<uint16_t>(pc + 2);
  const uint16_t at = static_cast<uint16_t>(c.D + Operand(c, pc, 1));
  PushWord<Emu>(c, RdWord0(c, at));
}

// ---- transfers ----

enum class Src : uint8_t { A, X, Y, S, D };
template <Src S>
inline uint16_t Source(const TCPUCore& c) {
  if constexpr (S == Src::A) return c.A;
  else if constexpr (S == Src::X) return c.X;
  else if constexpr (S == Src::Y) return c.Y;
  else if constexpr (S == Src::S) return c.S;
  else return c.D;
}
template <Src S>
inline uint16_t& Target(TCPUCore& c) {
  if constexpr (S == Src::A) return c.A;
  else if constexpr (S == Src::X) return c.X;
  else if constexpr (S == Src::Y) return c.Y;
  else if constexpr (S == Src::S) return c.S;
  else return c.D;
}

// At 8 bits only the low byte moves; the target's high byte stays.
template <Src From, Src To, bool Wide>
void Transfer(TCPUCore& c) {
  Spend(c, 2);
  c.PC = static_cast<uint16_t>(c.PC + 1);
  SetLowOrAll<Wide>(Target<To>(c), Source<From>(c));
  SetNZ<Wide>(c, Target<To>(c));
}
// TXS, TCS: no flags; the emulation family moves the low byte only.
template <Src From, bool Emu>
void ToStack(TCPUCore& c) {
  Spend(c, 2);
  c.PC = static_cast<uint16_t>(c.PC + 1);
  SetLowOrAll<!Emu>(c.S, Source<From>(c));
}
void XBA(TCPUCore& c) {
  Spend(c, 3);
  c.PC = static_cast<uint16_t>(c.PC + 1);
  c.A = static_cast<uint16_t>((c.A >> 8) | (c.A << 8));
  SetNZ<false>(c, c.A);
}

// ---- flags and modes ----

template <int Value>
void SetCarry(TCPUCore& c) {
  Spend(c, 2);
  c.PC = static_cast<uint16_t>(c.PC + 1);
  c.FlagC = Value;
}
void CLV(TCPUCore& c) {
  Spend(c, 2);
  c.PC = static_cast<uint16_t>(c.PC + 1);
  c.FlagV = 0;
}
template <int Value>
void SetDecimal(TCPUCore& c) {
  Spend(c, 2);
  c.PC = static_cast<uint16_t>(c.PC + 1);
  c.P = static_cast<uint8_t>(Value ? (c.P | kFlagD) : (c.P & ~kFlagD));
}
void SEI(TCPUCore& c) {
  Spend(c, 2);
  c.PC = static_cast<uint16_t>(c.PC + 1);
  c.P |= kFlagI;
  c.IrqEnableMask = 0;
}
// In the emulation family CLI arms the IRQ-only check; while a NMI is
// pending (its entry chosen by the mode dispatch just before this
// instruction) it arms the full mode dispatch instead, so that NMI is
// entered one instruction later rather than dropped until the next request.
template <bool Emu>
void CLI(TCPUCore& c) {
  Spend(c, 2);
  c.PC = static_cast<uint16_t>(c.PC + 1);
  c.P &= ~kFlagI;
  c.IrqEnableMask = 3;
  if constexpr (Emu) c.CpuDispatch = c.NmiPending ? CPU_ModeDispatchE : CPU_IrqCheckE;
  else c.CpuDispatch = CPU_ModeDispatchN;
}

inline void SetFlagCells(TCPUCore& c, uint8_t bits, uint8_t value) {
  if (bits & 0x01) c.FlagC = value;
  if (bits & 0x02) c.FlagZ = value;
  if (bits & 0x40) c.FlagV = value;
  if (bits & 0x80) c.FlagN = value;
}

template <bool Emu>
void REP(TCPUCore& c) {
  Spend(c, 3);
  const uint16_t pc = c.PC;
  c.PC = static_cast<uint16_t>(pc + 2);
  const uint8_t m = Operand(c, pc, 1);
  c.P &= static_cast<uint8_t>(~m);
  SetFlagCells(c, m, 0);
  if (m & kFlagI) {
    c.CpuDispatch = Emu ? CPU_ModeDispatchE : CPU_ModeDispatchN;
    c.IrqEnableMask = 3;
  }
  if constexpr (!Emu) c.NativeTableOffset = ((c.P >> 4) & 3) * 256u;
}
template <bool Emu>
void SEP(TCPUCore& c) {
  Spend(c, 3);
  const uint16_t pc = c.PC;
  c.PC = static_cast<uint16_t>(pc + 2);
  const uint8_t m = Operand(c, pc, 1);
  c.P |= m;
  SetFlagCells(c, m, 1);
  if (m & kFlagI) c.IrqEnableMask = 0;
  if constexpr (!Emu) {
    if (m & kFlagX) {
      c.X &= 0x00FF;
      c.Y &= 0x00FF;
    }
    c.NativeTableOffset = ((c.P >> 4) & 3) * 256u;
  }
}
template <bool Emu>
void XCE(TCPUCore& c) {
  Spend(c, 2);
  c.PC = static_cast<uint16_t>(c.PC + 1);
  if constexpr (Emu) {
    if (c.FlagC) return;
    c.FlagC = 1;
    c.P |= kFlagX | kFlagM;
    c.E = 0;
    c.NativeTableOffset = 768;
    c.CpuModeDispatch = c.CpuDispatch = CPU_ModeDispatchN;
  } else {
    if (!c.FlagC) return;
    c.FlagC = 0;
    c.X &= 0x00FF;
    c.Y &= 0x00FF;
    c.S = static_cast<uint16_t>(0x0100 | (c.S & 0xFF));
    c.P = static_cast<uint8_t>((c.P & ~kFlagX) | kFlagM);
    c.E = 1;
    c.CpuModeDispatch = c.CpuDispatch = CPU_ModeDispatchE;
  }
}
void NOP(TCPUCore& c) {
  Spend(c, 2);
  c.PC = static_cast<uint16_t>(c.PC + 1);
}
// The signature byte is not read.
void WDM(TCPUCore& c) {
  Spend(c, 2);
  c.PC = static_cast<uint16_t>(c.PC + 2);
}
// WAI waits only while no request is pending: with an IRQ source set
// (masked or not) or a NMI whose entry is already chosen it goes on at the
// next instruction.
template <bool Emu>
void WAI(TCPUCore& c) {
  Spend(c, 3);
  c.PC = static_cast<uint16_t>(c.PC + 1);
  if (c.IrqSources || c.NmiPending) return;
  c.CpuModeDispatch = Emu ? CPU_WakeE : CPU_WakeN;
  c.CpuDispatch = CPU_IdleStep;
  c.CpuWaiting = 1;
}
// STP: PC stays on the opcode; only power-on, reset or a register restore
// leave the stopped state.
void STP(TCPUCore& c) {
  Spend(c, 3);
  c.CpuModeDispatch = c.CpuDispatch = CPU_IdleStep;
}

// Block moves: one byte per step. The first operand byte is the
// destination bank (also loaded into DB), the second the source bank. PC
// stays on the opcode until the byte moved with A = 0, so an interrupt
// between bytes returns into the move.
template <int Delta, bool WideIndex>
void BlockMove(TCPUCore& c) {
  Spend(c, 7);
  const uint16_t pc = c.PC;
  c.DB = Operand(c, pc, 1);
  const uint8_t source = Operand(c, pc, 2);
  Wr(c, c.DB, c.Y, Rd(c, source, c.X));
  SetLowOrAll<WideIndex>(c.X, static_cast<uint16_t>(c.X + Delta));
  SetLowOrAll<WideIndex>(c.Y, static_cast<uint16_t>(c.Y + Delta));
  const uint16_t before = c.A;
  c.A = static_cast<uint16_t>(c.A - 1);
  if (before == 0) c.PC = static_cast<uint16_t>(pc + 3);
}

// ---- the tables ----

// Family F: 0-3 the native tables N0-N3 (index M x 2 + X), 4 emulation.
template <int F> constexpr bool kEmu = F == 4;
template <int F> constexpr bool kWideM = F == 0 || F == 1;
template <int F> constexpr bool kWideX = F == 0 || F == 2;

template <int F, Op O, Mode M>
constexpr TCpuStep Rd() {
  constexpr bool wide = IndexWidth(O) ? kWideX<F> : kWideM<F>;
  return &ReadOp<O, M, wide, kEmu<F> && HasEmulationRule(M)>;
}
template <int F, Reg R, Mode M>
constexpr TCpuStep St() {
  constexpr bool wide = (R == Reg::X || R == Reg::Y) ? kWideX<F> : kWideM<F>;
  return &StoreOp<R, M, wide, kEmu<F> && HasEmulationRule(M)>;
}
template <int F, Op O, Mode M>
constexpr TCpuStep Rmw() {
  return &ModifyOp<O, M, kWideM<F>, kEmu<F> && HasEmulationRule(M)>;
}

// The eight accumulator groups ($00 ORA, $20 AND, $40 EOR, $60 ADC, $80 STA,
// $A0 LDA, $C0 CMP, $E0 SBC) share fifteen modes, chosen by the opcode's low
// five bits; STA has no immediate ($89 is BIT #).
constexpr bool IsGroupMode(int low) {
  switch (low) {
    case 0x01: case 0x03: case 0x05: case 0x07: case 0x09: case 0x0D: case 0x0F: case 0x11:
    case 0x12: case 0x13: case 0x15: case 0x17: case 0x19: case 0x1D: case 0x1F:
      return true;
    default:
      return false;
  }
}
template <Mode M>
struct ModeTag {
  static constexpr Mode Value = M;
};
template <class Make>
constexpr TCpuStep GroupMode(int low, Make make) {
  using enum Mode;
  switch (low) {
    case 0x01: return make(ModeTag<DpXInd>{});
    case 0x03: return make(ModeTag<Sr>{});
    case 0x05: return make(ModeTag<Dp>{});
    case 0x07: return make(ModeTag<DpIndLong>{});
    case 0x09: return make(ModeTag<Imm>{});
    case 0x0D: return make(ModeTag<Abs>{});
    case 0x0F: return make(ModeTag<Long>{});
    case 0x11: return make(ModeTag<DpIndY>{});
    case 0x12: return make(ModeTag<DpInd>{});
    case 0x13: return make(ModeTag<SrIndY>{});
    case 0x15: return make(ModeTag<DpX>{});
    case 0x17: return make(ModeTag<DpIndLongY>{});
    case 0x19: return make(ModeTag<AbsY>{});
    case 0x1D: return make(ModeTag<AbsX>{});
    default: return make(ModeTag<LongX>{});
  }
}
template <int F, Op O>
constexpr TCpuStep ReadGroup(int low) {
  return GroupMode(low, [](auto mode) { return Rd<F, O, decltype(mode)::Value>(); });
}
template <int F>
constexpr TCpuStep Group(int opcode) {
  const int low = opcode & 0x1F;
  switch (opcode >> 5) {
    case 0: return ReadGroup<F, Op::ORA>(low);
    case 1: return ReadGroup<F, Op::AND>(low);
    case 2: return ReadGroup<F, Op::EOR>(low);
    case 3: return ReadGroup<F, Op::ADC>(low);
    case 4: return GroupMode(low, [](auto mode) { return St<F, Reg::A, decltype(mode)::Value>(); });
    case 5: return ReadGroup<F, Op::LDA>(low);
    case 6: return ReadGroup<F, Op::CMP>(low);
    default: return ReadGroup<F, Op::SBC>(low);
  }
}

template <int F>
constexpr TCpuStep Handler(int opcode) {
  constexpr bool e = kEmu<F>;
  constexpr bool m16 = kWideM<F>;
  constexpr bool x16 = kWideX<F>;
  using enum Mode;
  if (IsGroupMode(opcode & 0x1F) && opcode != 0x89) return Group<F>(opcode);
  switch (opcode) {
    case 0x00: return &BRK<e>;
    case 0x02: return &COP<e>;
    case 0x04: return Rmw<F, Op::TSB, Dp>();
    case 0x06: return Rmw<F, Op::ASL, Dp>();
    case 0x08: return &PHP<e>;
    case 0x0A: return &ModifyA<Op::ASL, m16>;
    case 0x0B: return &PHD<e>;
    case 0x0C: return Rmw<F, Op::TSB, Abs>();
    case 0x0E: return Rmw<F, Op::ASL, Abs>();
    case 0x10: return &Branch<Cond::NClear, e>;
    case 0x14: return Rmw<F, Op::TRB, Dp>();
    case 0x16: return Rmw<F, Op::ASL, DpX>();
    case 0x18: return &SetCarry<0>;
    case 0x1A: return &ModifyA<Op::INC, m16>;
    case 0x1B: return &ToStack<Src::A, e>;
    case 0x1C: return Rmw<F, Op::TRB, Abs>();
    case 0x1E: return Rmw<F, Op::ASL, AbsX>();
    case 0x20: return &JSRAbs<e>;
    case 0x22: return &JSL<e>;
    case 0x24: return Rd<F, Op::BIT, Dp>();
    case 0x26: return Rmw<F, Op::ROL, Dp>();
    case 0x28: return &PLP<e>;
    case 0x2A: return &ModifyA<Op::ROL, m16>;
    case 0x2B: return &PLD<e>;
    case 0x2C: return Rd<F, Op::BIT, Abs>();
    case 0x2E: return Rmw<F, Op::ROL, Abs>();
    case 0x30: return &Branch<Cond::NSet, e>;
    case 0x34: return Rd<F, Op::BIT, DpX>();
    case 0x36: return Rmw<F, Op::ROL, DpX>();
    case 0x38: return &SetCarry<1>;
    case 0x3A: return &ModifyA<Op::DEC, m16>;
    case 0x3B: return &Transfer<Src::S, Src::A, true>;
    case 0x3C: return Rd<F, Op::BIT, AbsX>();
    case 0x3E: return Rmw<F, Op::ROL, AbsX>();
    case 0x40: return &RTI<e>;
    case 0x42: return &WDM;
    case 0x44: return &BlockMove<-1, x16>;
    case 0x46: return Rmw<F, Op::LSR, Dp>();
    case 0x48: return &PushReg<Reg::A, m16, e>;
    case 0x4A: return &ModifyA<Op::LSR, m16>;
    case 0x4B: return &PHK<e>;
    case 0x4C: return &JMPAbs;
    case 0x4E: return Rmw<F, Op::LSR, Abs>();
    case 0x50: return &Branch<Cond::VClear, e>;
    case 0x54: return &BlockMove<1, x16>;
    case 0x56: return Rmw<F, Op::LSR, DpX>();
    case 0x58: return &CLI<e>;
    case 0x5A: return &PushReg<Reg::Y, x16, e>;
    case 0x5B: return &Transfer<Src::A, Src::D, true>;
    case 0x5C: return &JMLLong;
    case 0x5E: return Rmw<F, Op::LSR, AbsX>();
    case 0x60: return &RTS<e>;
    case 0x62: return &PER<e>;
    case 0x64: return St<F, Reg::Zero, Dp>();
    case 0x66: return Rmw<F, Op::ROR, Dp>();
    case 0x68: return &PullReg<Reg::A, m16, e>;
    case 0x6A: return &ModifyA<Op::ROR, m16>;
    case 0x6B: return &RTL<e>;
    case 0x6C: return &JMPInd<e>;
    case 0x6E: return Rmw<F, Op::ROR, Abs>();
    case 0x70: return &Branch<Cond::VSet, e>;
    case 0x74: return St<F, Reg::Zero, DpX>();
    case 0x76: return Rmw<F, Op::ROR, DpX>();
    case 0x78: return &SEI;
    case 0x7A: return &PullReg<Reg::Y, x16, e>;
    case 0x7B: return &Transfer<Src::D, Src::A, true>;
    case 0x7C: return &JMPIndX;
    case 0x7E: return Rmw<F, Op::ROR, AbsX>();
    case 0x80: return &Branch<Cond::Always, e>;
    case 0x82: return &BRL;
    case 0x84: return St<F, Reg::Y, Dp>();
    case 0x86: return St<F, Reg::X, Dp>();
    case 0x88: return &StepIndex<Reg::Y, -1, x16>;
    case 0x89: return Rd<F, Op::BITImm, Imm>();
    case 0x8A: return &Transfer<Src::X, Src::A, m16>;
    case 0x8B: return &PHB<e>;
    case 0x8C: return St<F, Reg::Y, Abs>();
    case 0x8E: return St<F, Reg::X, Abs>();
    case 0x90: return &Branch<Cond::CClear, e>;
    case 0x94: return St<F, Reg::Y, DpX>();
    case 0x96: return St<F, Reg::X, DpY>();
    case 0x98: return &Transfer<Src::Y, Src::A, m16>;
    case 0x9A: return &ToStack<Src::X, e>;
    case 0x9B: return &Transfer<Src::X, Src::Y, x16>;
    case 0x9C: return St<F, Reg::Zero, Abs>();
    case 0x9E: return St<F, Reg::Zero, AbsX>();
    case 0xA0: return Rd<F, Op::LDY, Imm>();
    case 0xA2: return Rd<F, Op::LDX, Imm>();
    case 0xA4: return Rd<F, Op::LDY, Dp>();
    case 0xA6: return Rd<F, Op::LDX, Dp>();
    case 0xA8: return &Transfer<Src::A, Src::Y, x16>;
    case 0xAA: return &Transfer<Src::A, Src::X, x16>;
    case 0xAB: return &PLB<e>;
    case 0xAC: return Rd<F, Op::LDY, Abs>();
    case 0xAE: return Rd<F, Op::LDX, Abs>();
    case 0xB0: return &Branch<Cond::CSet, e>;
    case 0xB4: return Rd<F, Op::LDY, DpX>();
    case 0xB6: return Rd<F, Op::LDX, DpY>();
    case 0xB8: return &CLV;
    case 0xBA: return &Transfer<Src::S, Src::X, x16>;
    case 0xBB: return &Transfer<Src::Y, Src::X, x16>;
    case 0xBC: return Rd<F, Op::LDY, AbsX>();
    case 0xBE: return Rd<F, Op::LDX, AbsY>();
    case 0xC0: return Rd<F, Op::CPY, Imm>();
    case 0xC2: return &REP<e>;
    case 0xC4: return Rd<F, Op::CPY, Dp>();
    case 0xC6: return Rmw<F, Op::DEC, Dp>();
    case 0xC8: return &StepIndex<Reg::Y, 1, x16>;
    case 0xCA: return &StepIndex<Reg::X, -1, x16>;
    case 0xCB: return &WAI<e>;
    case 0xCC: return Rd<F, Op::CPY, Abs>();
    case 0xCE: return Rmw<F, Op::DEC, Abs>();
    case 0xD0: return &Branch<Cond::ZClear, e>;
    case 0xD4: return &PEI<e>;
    case 0xD6: return Rmw<F, Op::DEC, DpX>();
    case 0xD8: return &SetDecimal<0>;
    case 0xDA: return &PushReg<Reg::X, x16, e>;
    case 0xDB: return &STP;
    case 0xDC: return &JMLInd;
    case 0xDE: return Rmw<F, Op::DEC, AbsX>();
    case 0xE0: return Rd<F, Op::CPX, Imm>();
    case 0xE2: return &SEP<e>;
    case 0xE4: return Rd<F, Op::CPX, Dp>();
    case 0xE6: return Rmw<F, Op::INC, Dp>();
    case 0xE8: return &StepIndex<Reg::X, 1, x16>;
    case 0xEA: return &NOP;
    case 0xEB: return &XBA;
    case 0xEC: return Rd<F, Op::CPX, Abs>();
    case 0xEE: return Rmw<F, Op::INC, Abs>();
    case 0xF0: return &Branch<Cond::ZSet, e>;
    case 0xF4: return &PEA<e>;
    case 0xF6: return Rmw<F, Op::INC, DpX>();
    case 0xF8: return &SetDecimal<1>;
    case 0xFA: return &PullReg<Reg::X, x16, e>;
    case 0xFB: return &XCE<e>;
    case 0xFC: return &JSRIndX<e>;
    case 0xFE: return Rmw<F, Op::INC, AbsX>();
  }
  return nullptr;
}

template <int F>
constexpr std::array<TCpuStep, 256> Family() {
  std::array<TCpuStep, 256> table{};
  for (int op = 0; op < 256; op++) table[op] = Handler<F>(op);
  return table;
}

template <int... F>
constexpr std::array<TCpuStep, 256 * sizeof...(F)> Families() {
  std::array<TCpuStep, 256 * sizeof...(F)> table{};
  std::size_t at = 0;
  for (const auto& family : {Family<F>()...})
    for (TCpuStep step : family) table[at++] = step;
  return table;
}

template <std::size_t N>
constexpr bool Complete(const std::array<TCpuStep, N>& table) {
  for (TCpuStep s : table)
    if (!s) return false;
  return true;
}

constexpr auto kTableE = Family<4>();
constexpr auto kTablesN = Families<0, 1, 2, 3>();
static_assert(Complete(kTableE) && Complete(kTablesN), "every opcode of every family has a handler");

}  // namespace

// Constant data, placed by the compiler: no start-up code fills them.
constinit const std::array<TCpuStep, 256> OpcodeTableE = kTableE;
constinit const std::array<TCpuStep, 4 * 256> OpcodeTablesN = kTablesN;

}  // namespace brovel
