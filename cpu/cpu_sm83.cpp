#include "cpu/cpu_sm83.h"

#include <cstddef>
#include <utility>

#include "frame/bus.h"

// Every routine below is one machine cycle (a micro-step), or an opcode
// entry or CB entry that runs inside the cycle that fetched its byte. A
// routine that ends an instruction sets Step to 0; one that continues in the
// next slot leaves Step as CPU_SM83_Step set it (its own index + 1); one
// that jumps sets it.

constinit const uint8_t* const CPU_SM83_NoReadPages[256] = {};

namespace {

// F := Z shl 7 or N shl 6 or H shl 5 or C shl 4.
void CPU_SM83_PackF(TSM83State& s);

using S = TSM83State;

// ---- bus ----

inline uint8_t Rd(S& s, uint16_t address) {
  const uint8_t* page = s.ReadPages[address >> 8];
  uint8_t v;
  if (page) {
    AccessClass = 1;
    v = page[address & 0xFF];
  } else {
    v = s.Read(address);
  }
  DataBus = v;
  return v;
}
inline void Wr(S& s, uint16_t address, uint8_t value) {
  DataBus = value;
  s.Write(address, value);
}
inline uint8_t Imm(S& s) { return Rd(s, s.PC++); }

// ---- registers ----

// Operand order of the opcode map: B C D E H L (HL) A.
template <int R>
constexpr uint8_t& Reg(S& s) {
  static_assert(R != 6, "(HL) is not a register");
  if constexpr (R == 0) return s.B;
  else if constexpr (R == 1) return s.C;
  else if constexpr (R == 2) return s.D;
  else if constexpr (R == 3) return s.E;
  else if constexpr (R == 4) return s.H;
  else if constexpr (R == 5) return s.L;
  else return s.A;
}
// Slot offset of a register in the B C D E H L A slot groups.
constexpr int RegSlot(int r) { return r == 7 ? 6 : r; }

constexpr uint16_t HL(const S& s) { return static_cast<uint16_t>(s.H << 8 | s.L); }
inline void SetHL(S& s, uint16_t v) {
  s.H = static_cast<uint8_t>(v >> 8);
  s.L = static_cast<uint8_t>(v);
}
inline uint16_t WZ(const S& s) { return static_cast<uint16_t>(s.W << 8 | s.Z); }

// Pairs of the LD rr,nn / INC rr / ADD HL,rr group: BC DE HL SP.
template <int P>
inline uint16_t Pair(const S& s) {
  if constexpr (P == 0) return static_cast<uint16_t>(s.B << 8 | s.C);
  else if constexpr (P == 1) return static_cast<uint16_t>(s.D << 8 | s.E);
  else if constexpr (P == 2) return HL(s);
  else return s.SP;
}
template <int P>
inline void SetPair(S& s, uint16_t v) {
  if constexpr (P == 0) {
    s.B = static_cast<uint8_t>(v >> 8);
    s.C = static_cast<uint8_t>(v);
  } else if constexpr (P == 1) {
    s.D = static_cast<uint8_t>(v >> 8);
    s.E = static_cast<uint8_t>(v);
  } else if constexpr (P == 2) {
    SetHL(s, v);
  } else {
    s.SP = v;
  }
}
// High and low registers of the PUSH/POP group: BC DE HL AF.
template <int P>
inline uint8_t& High(S& s) {
  if constexpr (P == 0) return s.B;
  else if constexpr (P == 1) return s.D;
  else if constexpr (P == 2) return s.H;
  else return s.A;
}
template <int P>
inline uint8_t& Low(S& s) {
  if constexpr (P == 0) return s.C;
  else if constexpr (P == 1) return s.E;
  else return s.L;  // AF is handled apart
}

// Conditions NZ Z NC C; -1 always.
template <int Cc>
inline bool Cond(const S& s) {
  if constexpr (Cc == 0) return !s.FlagZ;
  else if constexpr (Cc == 1) return s.FlagZ;
  else if constexpr (Cc == 2) return !s.FlagC;
  else if constexpr (Cc == 3) return s.FlagC;
  else return true;
}

// ---- arithmetic and logic ----

// ADD ADC SUB SBC AND XOR OR CP on A.
template <int Op>
constexpr void Alu(S& s, uint8_t v) {
  if constexpr (Op == 0 || Op == 1) {
    const unsigned carry = Op == 1 ? s.FlagC : 0;
    const unsigned r = s.A + v + carry;
    s.FlagH = ((s.A & 0x0F) + (v & 0x0F) + carry) > 0x0F;
    s.FlagC = r > 0xFF;
    s.A = static_cast<uint8_t>(r);
    s.FlagZ = s.A == 0;
    s.FlagN = 0;
  } else if constexpr (Op == 2 || Op == 3 || Op == 7) {
    // H is the borrow out of bit 3.
    const int carry = Op == 3 ? s.FlagC : 0;
    const int r = s.A - v - carry;
    s.FlagH = ((s.A & 0x0F) - (v & 0x0F) - carry) < 0;
    s.FlagC = r < 0;
    const uint8_t result = static_cast<uint8_t>(r);
    s.FlagZ = result == 0;
    s.FlagN = 1;
    if constexpr (Op != 7) s.A = result;
  } else if constexpr (Op == 4) {
    s.A &= v;
    s.FlagZ = s.A == 0;
    s.FlagN = 0;
    s.FlagH = 1;
    s.FlagC = 0;
  } else {
    if constexpr (Op == 5) s.A ^= v;
    else s.A |= v;
    s.FlagZ = s.A == 0;
    s.FlagN = 0;
    s.FlagH = 0;
    s.FlagC = 0;
  }
}

constexpr uint8_t Inc8(S& s, uint8_t v) {
  s.FlagH = (v & 0x0F) == 0x0F;
  v++;
  s.FlagZ = v == 0;
  s.FlagN = 0;
  return v;
}
constexpr uint8_t Dec8(S& s, uint8_t v) {
  s.FlagH = (v & 0x0F) == 0;  // borrow out of bit 3
  v--;
  s.FlagZ = v == 0;
  s.FlagN = 1;
  return v;
}

// CB rotates and shifts: RLC RRC RL RR SLA SRA SWAP SRL.
template <int Op>
inline uint8_t Shift(S& s, uint8_t v) {
  uint8_t r;
  if constexpr (Op == 0) {
    s.FlagC = v >> 7;
    r = static_cast<uint8_t>(v << 1 | v >> 7);
  } else if constexpr (Op == 1) {
    s.FlagC = v & 1;
    r = static_cast<uint8_t>(v >> 1 | v << 7);
  } else if constexpr (Op == 2) {
    r = static_cast<uint8_t>(v << 1 | s.FlagC);
    s.FlagC = v >> 7;
  } else if constexpr (Op == 3) {
    r = static_cast<uint8_t>(v >> 1 | s.FlagC << 7);
    s.FlagC = v & 1;
  } else if constexpr (Op == 4) {
    s.FlagC = v >> 7;
    r = static_cast<uint8_t>(v << 1);
  } else if constexpr (Op == 5) {
    s.FlagC = v & 1;
    r = static_cast<uint8_t>((v >> 1) | (v & 0x80));
  } else if constexpr (Op == 6) {
    s.FlagC = 0;
    r = static_cast<uint8_t>(v << 4 | v >> 4);
  } else {
    s.FlagC = v & 1;
    r = static_cast<uint8_t>(v >> 1);
  }
  s.FlagZ = r == 0;
  s.FlagN = 0;
  s.FlagH = 0;
  return r;
}

inline void Bit(S& s, int bit, uint8_t v) {
  s.FlagZ = ((v >> bit) & 1) == 0;
  s.FlagN = 0;
  s.FlagH = 1;
}

constexpr void DecimalAdjust(S& s) {
  unsigned t = s.A;
  if (!s.FlagN) {
    if (s.FlagH || (s.A & 0x0F) > 9) t += 6;
    if (s.FlagC || s.A > 0x99) t += 0x60;
    s.FlagC = s.FlagC | (t > 0xFF);
  } else {
    if (s.FlagH) t = (t - 6) & 0xFF;
    if (s.FlagC) t -= 0x60;
  }
  s.FlagH = 0;
  s.A = static_cast<uint8_t>(t);
  s.FlagZ = s.A == 0;
}

// SP + signed Z with the flags of the unsigned low-byte addition.
inline uint16_t SPPlusE(S& s) {
  const uint8_t e = s.Z;
  s.FlagH = ((s.SP & 0x0F) + (e & 0x0F)) > 0x0F;
  s.FlagC = ((s.SP & 0xFF) + e) > 0xFF;
  s.FlagZ = 0;
  s.FlagN = 0;
  return static_cast<uint16_t>(s.SP + static_cast<int8_t>(e));
}

// ---- fetch, interrupt entry, HALT ----

void Fetch1(S& s);

void Fetch0(S& s) {
  if (!(s.IntDisable & 1) && *s.Pending) {
    s.Step = SM83_STEP_INTERRUPT;  // no access in this cycle
    return;
  }
  Fetch1(s);
}

[[gnu::hot]] void Fetch1(S& s) {
  const TTraceHook trace = *s.TraceHook;
  if (trace != Dbg_NoTrace) trace();
  const uint8_t op = Rd(s, s.PC);
  s.PC++;
  s.Opcode = op;
  s.Step = 0;
  CPU_SM83_MicroSteps.v[kSM83EntryBase + op](s);
}

void Idle(S&) {}
void End(S& s) { s.Step = 0; }

void DecSP(S& s) { s.SP--; }
void PushPCH(S& s) {
  Wr(s, s.SP, static_cast<uint8_t>(s.PC >> 8));
  s.SP--;
}
void IntVector(S& s) {
  Wr(s, s.SP, static_cast<uint8_t>(s.PC));
  s.IntDisable = 1;
  const uint8_t n = s.Acknowledge();
  s.PC = static_cast<uint16_t>(0x40 | ((n & 7) << 3));
  s.Step = 0;
}

void Halt1(S& s) {
  if (!*s.Pending) return;  // on to slot 238
  if (!(s.IntDisable & 1)) {
    Fetch0(s);
    return;
  }
  // The HALT bug: the next byte is executed without PC moving past it, so
  // it is fetched again afterwards. Both fetches are instructions the slot
  // sees.
  const TTraceHook trace = *s.TraceHook;
  if (trace != Dbg_NoTrace) trace();
  const uint8_t op = Rd(s, s.PC);
  s.Opcode = op;
  s.Step = 0;
  CPU_SM83_MicroSteps.v[kSM83EntryBase + op](s);
}
void Halt2(S& s) {
  if (*s.Pending) {
    s.Step = 0;
    Fetch0(s);
    return;
  }
  s.Step = SM83_STEP_HALTED;
}

void Stop(S& s) { s.Step = SM83_STEP_STOP; }

// ---- operand latch, jumps, calls, returns ----

void ZImm(S& s) { s.Z = Imm(s); }
template <int Cc>
void WImmCond(S& s) {
  s.W = Imm(s);
  if (!Cond<Cc>(s)) s.Step = 0;
}
template <int Cc>
void ZImmCond(S& s) {
  s.Z = Imm(s);
  if (!Cond<Cc>(s)) s.Step = 0;
}
void JumpWZ(S& s) {
  s.PC = WZ(s);
  s.Step = 0;
}
void JumpRelative(S& s) {
  s.PC = static_cast<uint16_t>(s.PC + static_cast<int8_t>(s.Z));
  s.Step = 0;
}
void PushPCLJump(S& s) {
  Wr(s, s.SP, static_cast<uint8_t>(s.PC));
  s.PC = WZ(s);
  s.Step = 0;
}
void PopPCL(S& s) {
  s.PC = static_cast<uint16_t>((s.PC & 0xFF00) | Rd(s, s.SP));
  s.SP++;
}
void PopPCH(S& s) {
  s.PC = static_cast<uint16_t>((s.PC & 0x00FF) | (Rd(s, s.SP) << 8));
  s.SP++;
}
template <int Cc>
void RetCond(S& s) {
  s.Step = Cond<Cc>(s) ? 52 : 0;
}
void RstJump(S& s) {
  Wr(s, s.SP, static_cast<uint8_t>(s.PC));
  s.PC = s.Opcode & 0x38;
  s.Step = 0;
}

// ---- stack ----

template <int P>
void PushHigh(S& s) {
  Wr(s, s.SP, High<P>(s));
  s.SP--;
}
template <int P>
void PushLow(S& s) {
  if constexpr (P == 3) {
    CPU_SM83_PackF(s);
    Wr(s, s.SP, s.F);
  } else {
    Wr(s, s.SP, Low<P>(s));
  }
  s.Step = 0;
}
template <int P>
void PopLow(S& s) {
  const uint8_t v = Rd(s, s.SP);
  if constexpr (P == 3) CPU_SM83_UnpackF(s, v);
  else Low<P>(s) = v;
  s.SP++;
}
template <int P>
void PopHigh(S& s) {
  High<P>(s) = Rd(s, s.SP);
  s.SP++;
  s.Step = 0;
}

// ---- loads ----

template <int P>
void LoadLow(S& s) {
  SetPair<P>(s, static_cast<uint16_t>((Pair<P>(s) & 0xFF00) | Imm(s)));
}
template <int P>
void LoadHigh(S& s) {
  SetPair<P>(s, static_cast<uint16_t>((Pair<P>(s) & 0x00FF) | (Imm(s) << 8)));
  s.Step = 0;
}

// Slots 87-94: LD (BC),A; LD A,(BC); LD (DE),A; LD A,(DE); LD (HL+),A;
// LD A,(HL+); LD (HL-),A; LD A,(HL-).
template <int Y>
void LoadIndirect(S& s) {
  constexpr bool load = (Y & 1) != 0;
  uint16_t address;
  if constexpr (Y < 2) address = Pair<0>(s);
  else if constexpr (Y < 4) address = Pair<1>(s);
  else address = HL(s);
  if constexpr (load) s.A = Rd(s, address);
  else Wr(s, address, s.A);
  if constexpr (Y == 4 || Y == 5) SetHL(s, static_cast<uint16_t>(address + 1));
  if constexpr (Y == 6 || Y == 7) SetHL(s, static_cast<uint16_t>(address - 1));
  s.Step = 0;
}

void WriteHighZ(S& s) {
  Wr(s, static_cast<uint16_t>(0xFF00 | s.Z), s.A);
  s.Step = 0;
}
void ReadHighZ(S& s) {
  s.A = Rd(s, static_cast<uint16_t>(0xFF00 | s.Z));
  s.Step = 0;
}
void WriteHighC(S& s) {
  Wr(s, static_cast<uint16_t>(0xFF00 | s.C), s.A);
  s.Step = 0;
}
void ReadHighC(S& s) {
  s.A = Rd(s, static_cast<uint16_t>(0xFF00 | s.C));
  s.Step = 0;
}
void WriteAAtWZ(S& s) {
  Wr(s, WZ(s), s.A);
  s.Step = 0;
}
void ReadAAtWZ(S& s) {
  s.A = Rd(s, WZ(s));
  s.Step = 0;
}

template <int R>
void LoadRegHL(S& s) {
  Reg<R>(s) = Rd(s, HL(s));
  s.Step = 0;
}
template <int R>
void LoadRegImm(S& s) {
  Reg<R>(s) = Imm(s);
  s.Step = 0;
}
template <int R>
void StoreRegHL(S& s) {
  Wr(s, HL(s), Reg<R>(s));
  s.Step = 0;
}
void WriteZHL(S& s) {
  Wr(s, HL(s), s.Z);
  s.Step = 0;
}

template <int Op>
void AluHL(S& s) {
  Alu<Op>(s, Rd(s, HL(s)));
  s.Step = 0;
}
template <int Op>
void AluImm(S& s) {
  Alu<Op>(s, Imm(s));
  s.Step = 0;
}

// INC rr / DEC rr: the pair's old value is on the address bus for a read.
template <int P>
void IncPair(S& s) {
  const uint16_t v = Pair<P>(s);
  Rd(s, v);
  SetPair<P>(s, static_cast<uint16_t>(v + 1));
  s.Step = 0;
}
template <int P>
void DecPair(S& s) {
  const uint16_t v = Pair<P>(s);
  Rd(s, v);
  SetPair<P>(s, static_cast<uint16_t>(v - 1));
  s.Step = 0;
}

void IncHLRead(S& s) { s.Z = Inc8(s, Rd(s, HL(s))); }
void DecHLRead(S& s) { s.Z = Dec8(s, Rd(s, HL(s))); }

void WriteSPLow(S& s) {
  Wr(s, WZ(s), static_cast<uint8_t>(s.SP));
  const uint16_t next = static_cast<uint16_t>(WZ(s) + 1);
  s.Z = static_cast<uint8_t>(next);
  s.W = static_cast<uint8_t>(next >> 8);
}
void WriteSPHigh(S& s) {
  Wr(s, WZ(s), static_cast<uint8_t>(s.SP >> 8));
  s.Step = 0;
}
void LoadSPHL(S& s) {
  s.SP = HL(s);
  s.Step = 0;
}
template <int P>
void AddHL(S& s) {
  const uint32_t hl = HL(s);
  const uint32_t v = Pair<P>(s);
  s.FlagH = ((hl & 0x0FFF) + (v & 0x0FFF)) > 0x0FFF;
  s.FlagC = (hl + v) > 0xFFFF;
  s.FlagN = 0;
  SetHL(s, static_cast<uint16_t>(hl + v));
  s.Step = 0;
}
void AddSP(S& s) { s.SP = SPPlusE(s); }
void LoadHLSP(S& s) {
  SetHL(s, SPPlusE(s));
  s.Step = 0;
}

// ---- CB prefix ----

void CBPrefix(S& s) {
  const uint8_t op = Imm(s);
  s.Step = 0;
  CPU_SM83_CBTable.v[op](s);
}
template <int Op>
void ShiftHLRead(S& s) {
  s.Z = Shift<Op>(s, Rd(s, HL(s)));
}
template <int B>
void BitHL(S& s) {
  Bit(s, B, Rd(s, HL(s)));
  s.Step = 0;
}
template <int B>
void ResHLRead(S& s) {
  s.Z = static_cast<uint8_t>(Rd(s, HL(s)) & ~(1 << B));
}
template <int B>
void SetHLRead(S& s) {
  s.Z = static_cast<uint8_t>(Rd(s, HL(s)) | (1 << B));
}

template <int Op>
void CBEntry(S& s) {
  constexpr int x = Op >> 6, y = (Op >> 3) & 7, z = Op & 7;
  if constexpr (z == 6) {
    if constexpr (x == 0) s.Step = 174 + 2 * y;
    else if constexpr (x == 1) s.Step = 190 + y;
    else if constexpr (x == 2) s.Step = 198 + 2 * y;
    else s.Step = 214 + 2 * y;
  } else {
    uint8_t& r = Reg<z>(s);
    if constexpr (x == 0) r = Shift<y>(s, r);
    else if constexpr (x == 1) Bit(s, y, r);
    else if constexpr (x == 2) r = static_cast<uint8_t>(r & ~(1 << y));
    else r = static_cast<uint8_t>(r | (1 << y));
  }
}

// ---- opcode entries ----

// The entry of an opcode, run in its fetch cycle: a one-cycle instruction
// completes here, a longer one names its first micro-step. It makes no bus
// access, so it can run at compile time (kFirstSlot).
template <int Op>
constexpr void Entry(S& s) {
  constexpr int x = Op >> 6, y = (Op >> 3) & 7, z = Op & 7, p = y >> 1, q = y & 1;
  if constexpr (Op == 0x76) {
    s.Step = SM83_STEP_HALT;
  } else if constexpr (x == 1) {
    if constexpr (z == 6) s.Step = 107 + RegSlot(y);
    else if constexpr (y == 6) s.Step = 121 + RegSlot(z);
    else Reg<y>(s) = Reg<z>(s);
  } else if constexpr (x == 2) {
    if constexpr (z == 6) s.Step = 130 + 2 * y;
    else Alu<y>(s, Reg<z>(s));
  } else if constexpr (x == 0) {
    if constexpr (z == 0) {
      if constexpr (y == 1) s.Step = 158;       // LD (nn),SP
      else if constexpr (y == 2) s.Step = 172;  // STOP
      else if constexpr (y == 3) s.Step = 17;   // JR e
      else if constexpr (y >= 4) s.Step = 19 + 2 * (y - 4);  // JR cc,e
    } else if constexpr (z == 1) {
      s.Step = q == 0 ? 79 + 2 * p : 163 + p;
    } else if constexpr (z == 2) {
      s.Step = 87 + y;
    } else if constexpr (z == 3) {
      s.Step = q == 0 ? 146 + p : 150 + p;
    } else if constexpr (z == 4) {
      if constexpr (y == 6) s.Step = 154;
      else Reg<y>(s) = Inc8(s, Reg<y>(s));
    } else if constexpr (z == 5) {
      if constexpr (y == 6) s.Step = 156;
      else Reg<y>(s) = Dec8(s, Reg<y>(s));
    } else if constexpr (z == 6) {
      s.Step = y == 6 ? 128 : 114 + RegSlot(y);
    } else {
      if constexpr (y == 0) {  // RLCA
        s.FlagC = s.A >> 7;
        s.A = static_cast<uint8_t>(s.A << 1 | s.A >> 7);
      } else if constexpr (y == 1) {  // RRCA
        s.FlagC = s.A & 1;
        s.A = static_cast<uint8_t>(s.A >> 1 | s.A << 7);
      } else if constexpr (y == 2) {  // RLA
        const uint8_t c = s.FlagC;
        s.FlagC = s.A >> 7;
        s.A = static_cast<uint8_t>(s.A << 1 | c);
      } else if constexpr (y == 3) {  // RRA
        const uint8_t c = s.FlagC;
        s.FlagC = s.A & 1;
        s.A = static_cast<uint8_t>(s.A >> 1 | c << 7);
      } else if constexpr (y == 4) {
        DecimalAdjust(s);
      } else if constexpr (y == 5) {  // CPL
        s.A = static_cast<uint8_t>(~s.A);
        s.FlagN = 1;
        s.FlagH = 1;
      } else if constexpr (y == 6) {  // SCF
        s.FlagN = 0;
        s.FlagH = 0;
        s.FlagC = 1;
      } else {  // CCF
        s.FlagN = 0;
        s.FlagH = 0;
        s.FlagC = s.FlagC ^ 1;
      }
      if constexpr (y < 4) {
        s.FlagZ = 0;
        s.FlagN = 0;
        s.FlagH = 0;
      }
    }
  } else {  // x == 3
    if constexpr (z == 0) {
      if constexpr (y < 4) s.Step = 55 + y;  // RET cc
      else if constexpr (y == 4) s.Step = 95;
      else if constexpr (y == 5) s.Step = 167;
      else if constexpr (y == 6) s.Step = 97;
      else s.Step = 170;
    } else if constexpr (z == 1) {
      if constexpr (q == 0) {
        s.Step = 71 + 2 * p;  // POP
      } else if constexpr (p == 0) {
        s.Step = 52;  // RET
      } else if constexpr (p == 1) {
        s.IntDisable = 0;  // RETI
        s.Step = 52;
      } else if constexpr (p == 2) {
        s.PC = HL(s);  // JP (HL)
      } else {
        s.Step = 162;  // LD SP,HL
      }
    } else if constexpr (z == 2) {
      if constexpr (y < 4) s.Step = 5 + 3 * y;  // JP cc,nn
      else if constexpr (y == 4) s.Step = 99;
      else if constexpr (y == 5) s.Step = 101;
      else if constexpr (y == 6) s.Step = 100;
      else s.Step = 104;
    } else if constexpr (z == 3) {
      if constexpr (y == 0) {
        s.Step = 2;  // JP nn
      } else if constexpr (y == 1) {
        s.Step = 173;  // CB prefix
      } else if constexpr (y == 6) {
        s.IntDisable = 1;  // DI
        s.Step = 1;
      } else if constexpr (y == 7) {
        s.IntDisable = 0;  // EI: the next fetch skips the interrupt test
        s.Step = 1;
      }
      // $D3 $DB $E3 $EB: undefined, one-cycle no-operations
    } else if constexpr (z == 4) {
      if constexpr (y < 4) s.Step = 32 + 5 * y;  // CALL cc,nn
      // $E4 $EC $F4 $FC: undefined
    } else if constexpr (z == 5) {
      if constexpr (q == 0) s.Step = 59 + 3 * p;  // PUSH
      else if constexpr (p == 0) s.Step = 27;     // CALL nn
      // $DD $ED $FD: undefined
    } else if constexpr (z == 6) {
      s.Step = 131 + 2 * y;
    } else {
      s.Step = 230;  // RST
    }
  }
}

// A table of 256 routines, routine(byte) for each byte value (given as an
// integral constant).
struct TByteTable {
  TSM83Step v[256];
};
template <typename F, std::size_t... I>
constexpr TByteTable MakeByteTable(F routine, std::index_sequence<I...>) {
  return TByteTable{{routine(std::integral_constant<int, static_cast<int>(I)>{})...}};
}

constexpr TByteTable kEntries =
    MakeByteTable([](auto op) { return &Entry<decltype(op)::value>; }, std::make_index_sequence<256>{});
constexpr TByteTable kCB =
    MakeByteTable([](auto op) { return &CBEntry<decltype(op)::value>; }, std::make_index_sequence<256>{});

// The micro-step slots 0-238, in slot order.
constexpr TSM83Step kSlots[kSM83StepSlots] = {
    Fetch0, Fetch1,
    // 2-4 JP nn
    ZImm, WImmCond<-1>, JumpWZ,
    // 5-16 JP NZ/Z/NC/C,nn
    ZImm, WImmCond<0>, JumpWZ, ZImm, WImmCond<1>, JumpWZ,
    ZImm, WImmCond<2>, JumpWZ, ZImm, WImmCond<3>, JumpWZ,
    // 17-18 JR e
    ZImm, JumpRelative,
    // 19-26 JR cc,e
    ZImmCond<0>, JumpRelative, ZImmCond<1>, JumpRelative,
    ZImmCond<2>, JumpRelative, ZImmCond<3>, JumpRelative,
    // 27-31 CALL nn
    ZImm, WImmCond<-1>, DecSP, PushPCH, PushPCLJump,
    // 32-51 CALL cc,nn
    ZImm, WImmCond<0>, DecSP, PushPCH, PushPCLJump,
    ZImm, WImmCond<1>, DecSP, PushPCH, PushPCLJump,
    ZImm, WImmCond<2>, DecSP, PushPCH, PushPCLJump,
    ZImm, WImmCond<3>, DecSP, PushPCH, PushPCLJump,
    // 52-54 RET, RETI
    PopPCL, PopPCH, End,
    // 55-58 RET cc
    RetCond<0>, RetCond<1>, RetCond<2>, RetCond<3>,
    // 59-70 PUSH BC DE HL AF
    DecSP, PushHigh<0>, PushLow<0>, DecSP, PushHigh<1>, PushLow<1>,
    DecSP, PushHigh<2>, PushLow<2>, DecSP, PushHigh<3>, PushLow<3>,
    // 71-78 POP BC DE HL AF
    PopLow<0>, PopHigh<0>, PopLow<1>, PopHigh<1>, PopLow<2>, PopHigh<2>, PopLow<3>, PopHigh<3>,
    // 79-86 LD rr,nn
    LoadLow<0>, LoadHigh<0>, LoadLow<1>, LoadHigh<1>, LoadLow<2>, LoadHigh<2>, LoadLow<3>,
    LoadHigh<3>,
    // 87-94 LD (BC),A ... LD A,(HL-)
    LoadIndirect<0>, LoadIndirect<1>, LoadIndirect<2>, LoadIndirect<3>, LoadIndirect<4>,
    LoadIndirect<5>, LoadIndirect<6>, LoadIndirect<7>,
    // 95-98 LDH (n),A; LDH A,(n)
    ZImm, WriteHighZ, ZImm, ReadHighZ,
    // 99-100 LD ($FF00+C),A; LD A,($FF00+C)
    WriteHighC, ReadHighC,
    // 101-106 LD (nn),A; LD A,(nn)
    ZImm, WImmCond<-1>, WriteAAtWZ, ZImm, WImmCond<-1>, ReadAAtWZ,
    // 107-113 LD r,(HL)
    LoadRegHL<0>, LoadRegHL<1>, LoadRegHL<2>, LoadRegHL<3>, LoadRegHL<4>, LoadRegHL<5>,
    LoadRegHL<7>,
    // 114-120 LD r,n
    LoadRegImm<0>, LoadRegImm<1>, LoadRegImm<2>, LoadRegImm<3>, LoadRegImm<4>, LoadRegImm<5>,
    LoadRegImm<7>,
    // 121-127 LD (HL),r
    StoreRegHL<0>, StoreRegHL<1>, StoreRegHL<2>, StoreRegHL<3>, StoreRegHL<4>, StoreRegHL<5>,
    StoreRegHL<7>,
    // 128-129 LD (HL),n
    ZImm, WriteZHL,
    // 130-145 ALU with (HL) and n
    AluHL<0>, AluImm<0>, AluHL<1>, AluImm<1>, AluHL<2>, AluImm<2>, AluHL<3>, AluImm<3>,
    AluHL<4>, AluImm<4>, AluHL<5>, AluImm<5>, AluHL<6>, AluImm<6>, AluHL<7>, AluImm<7>,
    // 146-153 INC rr, DEC rr
    IncPair<0>, IncPair<1>, IncPair<2>, IncPair<3>, DecPair<0>, DecPair<1>, DecPair<2>,
    DecPair<3>,
    // 154-157 INC (HL), DEC (HL)
    IncHLRead, WriteZHL, DecHLRead, WriteZHL,
    // 158-161 LD (nn),SP
    ZImm, WImmCond<-1>, WriteSPLow, WriteSPHigh,
    // 162 LD SP,HL
    LoadSPHL,
    // 163-166 ADD HL,rr
    AddHL<0>, AddHL<1>, AddHL<2>, AddHL<3>,
    // 167-169 ADD SP,e
    ZImm, AddSP, End,
    // 170-171 LD HL,SP+e
    ZImm, LoadHLSP,
    // 172 STOP, 173 CB prefix
    Stop, CBPrefix,
    // 174-189 CB rotates and shifts on (HL)
    ShiftHLRead<0>, WriteZHL, ShiftHLRead<1>, WriteZHL, ShiftHLRead<2>, WriteZHL,
    ShiftHLRead<3>, WriteZHL, ShiftHLRead<4>, WriteZHL, ShiftHLRead<5>, WriteZHL,
    ShiftHLRead<6>, WriteZHL, ShiftHLRead<7>, WriteZHL,
    // 190-197 BIT n,(HL)
    BitHL<0>, BitHL<1>, BitHL<2>, BitHL<3>, BitHL<4>, BitHL<5>, BitHL<6>, BitHL<7>,
    // 198-213 RES n,(HL)
    ResHLRead<0>, WriteZHL, ResHLRead<1>, WriteZHL, ResHLRead<2>, WriteZHL, ResHLRead<3>,
    WriteZHL, ResHLRead<4>, WriteZHL, ResHLRead<5>, WriteZHL, ResHLRead<6>, WriteZHL,
    ResHLRead<7>, WriteZHL,
    // 214-229 SET n,(HL)
    SetHLRead<0>, WriteZHL, SetHLRead<1>, WriteZHL, SetHLRead<2>, WriteZHL, SetHLRead<3>,
    WriteZHL, SetHLRead<4>, WriteZHL, SetHLRead<5>, WriteZHL, SetHLRead<6>, WriteZHL,
    SetHLRead<7>, WriteZHL,
    // 230-232 RST
    DecSP, PushPCH, RstJump,
    // 233-236 interrupt entry
    Idle, DecSP, PushPCH, IntVector,
    // 237-238 HALT
    Halt1, Halt2,
};

}  // namespace

constinit const TSM83StepTable CPU_SM83_MicroSteps = []() constexpr {
  TSM83StepTable t{};
  for (int i = 0; i < kSM83StepSlots; i++) t.v[i] = kSlots[i];
  for (int i = 0; i < 256; i++) t.v[kSM83EntryBase + i] = kEntries.v[i];
  return t;
}();

constinit const TSM83CBTable CPU_SM83_CBTable = []() constexpr {
  TSM83CBTable t{};
  for (int i = 0; i < 256; i++) t.v[i] = kCB.v[i];
  return t;
}();

namespace {
// Every slot is filled: a missing initializer above would leave a null.
constexpr bool AllSlotsFilled() {
  for (int i = 0; i < kSM83StepSlots; i++)
    if (kSlots[i] == nullptr) return false;
  return true;
}
static_assert(AllSlotsFilled(), "MicroStepTable slots 0-238 are all defined");
}  // namespace

// ---- whole instructions ----
//
// CPU_SM83_Run takes an instruction from its fetch as one routine of its
// opcode: the entry and the micro-steps after it are direct calls, as long
// as each leaves the step at the next slot. A slot that ends the
// instruction, one that goes elsewhere (RET cc taken, a CB opcode on (HL))
// and the last cycle allowed hand back to the loop, which goes on cycle by
// cycle from the step where the instruction stands.
namespace {

// The slot that an opcode's entry names (0 or 1: the instruction ends in
// its fetch).
template <int Op>
constexpr int kFirstSlot = [] {
  TSM83State s{};
  Entry<Op>(s);
  return s.Step;
}();

// The longest instruction, CALL nn, has five cycles after its fetch.
constexpr int kMostCyclesAfterFetch = 5;

// Slot N in the cycle that Left counts; then, while cycles are left and the
// slot went on to N + 1, the next one (D slots at the most).
template <int N, int D>
[[gnu::always_inline]] inline void Chain(S& s) {
  s.Step = N + 1;
  kSlots[N](s);
  if (--s.Left == 0) return;
  if constexpr (D > 1 && N + 1 < kSM83StepSlots) {
    if (s.Step == N + 1) Chain<N + 1, D - 1>(s);
  }
}

// An opcode after its fetch (PC past it, Opcode set, Step 0): its entry in
// the fetch cycle, then its micro-steps. HALT, STOP and the interrupt entry
// go cycle by cycle.
template <int Op>
[[gnu::flatten]] void Whole(S& s) {
  Entry<Op>(s);
  if (--s.Left == 0) return;
  constexpr int first = kFirstSlot<Op>;
  if constexpr (first > SM83_STEP_FETCH_NO_INT && first != SM83_STEP_STOP && first < SM83_STEP_INTERRUPT)
    Chain<first, kMostCyclesAfterFetch>(s);
}

constexpr TByteTable kWhole =
    MakeByteTable([](auto op) { return &Whole<decltype(op)::value>; }, std::make_index_sequence<256>{});

}  // namespace

// ---- public routines ----

void CPU_SM83_Init(TSM83State& s, TSM83Read read, TSM83Write write, const uint8_t* pending,
                   TSM83Acknowledge acknowledge, TTraceHook* traceSlot) {
  static const uint8_t nothingPending = 0;
  static TTraceHook noTrace = Dbg_NoTrace;
  static const TSM83Acknowledge noAcknowledge = [] { return static_cast<uint8_t>(8); };
  s = TSM83State{};
  s.Read = read;
  s.Write = write;
  s.Pending = pending ? pending : &nothingPending;
  s.Acknowledge = acknowledge ? acknowledge : noAcknowledge;
  s.TraceHook = traceSlot ? traceSlot : &noTrace;
  s.ReadPages = CPU_SM83_NoReadPages;
  s.IntDisable = 1;
}

[[gnu::hot]] void CPU_SM83_Run(TSM83State& s) {
  const bool traced = *s.TraceHook != Dbg_NoTrace;
  for (;;) {
    const int32_t step = s.Step;
    if (!traced && (step == SM83_STEP_FETCH_NO_INT ||
                    (step == SM83_STEP_FETCH && ((s.IntDisable & 1) || !*s.Pending)))) {
      const uint8_t op = Rd(s, s.PC);
      s.PC++;
      s.Opcode = op;
      s.Step = 0;
      kWhole.v[op](s);
      if (s.Left == 0) return;
    } else {
      CPU_SM83_Step(s);
      if (s.Step == SM83_STEP_HALTED || --s.Left == 0) return;
    }
  }
}

void CPU_SM83_ResetCore(TSM83State& s) {
  s.IntDisable = 1;
  s.PC = 0x0000;
  s.Step = 0;
}

namespace {

void CPU_SM83_PackF(TSM83State& s) {
  s.F = static_cast<uint8_t>((s.FlagZ & 1) << 7 | (s.FlagN & 1) << 6 | (s.FlagH & 1) << 5 |
                             (s.FlagC & 1) << 4);
}

}  // namespace

void CPU_SM83_UnpackF(TSM83State& s, uint8_t f) {
  s.F = f & 0xF0;
  s.FlagZ = (f >> 7) & 1;
  s.FlagN = (f >> 6) & 1;
  s.FlagH = (f >> 5) & 1;
  s.FlagC = (f >> 4) & 1;
}

void CPU_SM83_GetRegisters(TSM83State& s, TSM83Registers& out) {
  CPU_SM83_PackF(s);
  out.AF = static_cast<uint16_t>(s.A << 8 | s.F);
  out.BC = static_cast<uint16_t>(s.B << 8 | s.C);
  out.DE = static_cast<uint16_t>(s.D << 8 | s.E);
  out.HL = static_cast<uint16_t>(s.H << 8 | s.L);
  out.SP = s.SP;
  out.PC = s.PC;
  out.Z = s.Z;
  out.W = s.W;
  out.Opcode = s.Opcode;
  out.IntDisable = s.IntDisable;
}

void CPU_SM83_SetRegisters(TSM83State& s, const TSM83Registers& in) {
  s.A = static_cast<uint8_t>(in.AF >> 8);
  CPU_SM83_UnpackF(s, static_cast<uint8_t>(in.AF));
  s.B = static_cast<uint8_t>(in.BC >> 8);
  s.C = static_cast<uint8_t>(in.BC);
  s.D = static_cast<uint8_t>(in.DE >> 8);
  s.E = static_cast<uint8_t>(in.DE);
  s.H = static_cast<uint8_t>(in.HL >> 8);
  s.L = static_cast<uint8_t>(in.HL);
  s.SP = in.SP;
  s.PC = in.PC;
  s.Z = in.Z;
  s.W = in.W;
  s.Opcode = in.Opcode;
  s.IntDisable = in.IntDisable & 1;
}

void CPU_SM83_StoreRegisters(const TSM83Registers& r, uint8_t out[16]) {
  const uint16_t words[6] = {r.AF, r.BC, r.DE, r.HL, r.SP, r.PC};
  for (int i = 0; i < 6; i++) {
    out[2 * i] = static_cast<uint8_t>(words[i]);
    out[2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
  }
  out[12] = r.Z;
  out[13] = r.W;
  out[14] = r.Opcode;
  out[15] = r.IntDisable;
}

void CPU_SM83_LoadRegisters(TSM83Registers& r, const uint8_t in[16]) {
  auto word = [&](int i) { return static_cast<uint16_t>(in[2 * i] | in[2 * i + 1] << 8); };
  r.AF = word(0);
  r.BC = word(1);
  r.DE = word(2);
  r.HL = word(3);
  r.SP = word(4);
  r.PC = word(5);
  r.Z = in[12];
  r.W = in[13];
  r.Opcode = in[14];
  r.IntDisable = in[15];
}
