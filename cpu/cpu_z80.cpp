#include "cpu/cpu_z80.h"

#include <array>
#include <cstring>
#include <utility>

// Every routine below is one T-state. A routine that ends an instruction
// sets Step to 0 (the next T-state is T1 of the next opcode fetch); one that
// continues leaves Step as Z80_MicroStep set it (its own index + 1); the
// decode routines of the five tables run inside T4 of the fetch and either
// finish the instruction there or set Step to the start of a sequence.
//
// Sequences are shared between opcodes: the routines pick the register, the
// pair, the ALU or CB operation and the condition from the opcode latch at
// run time. Those that work on HL, H or L exist three times (HL, IX, IY),
// so that the step index alone says which register a saved state was using.

namespace {

// Power-on: the register file's first 32 bytes $FF (every flag set), the
// work bytes, bus record and lines cleared, step 0.
void CPU_Z80_PowerOn(TZ80State& s);

using S = TZ80State;

// ---- the register file ----

// Offsets in the register file.
enum : int {
  kF = 0, kA = 1, kC = 4, kB = 5, kE = 8, kD = 9, kL = 12, kH = 13,
  kIXL = 16, kIXH = 17, kIYL = 18, kIYH = 19, kData = 29,
  kBC = 4, kDE = 8, kHL = 12, kIX = 16, kIY = 18, kSP = 20,
};
static_assert(offsetof(TZ80State, C) == kC && offsetof(TZ80State, B) == kB &&
              offsetof(TZ80State, L) == kL && offsetof(TZ80State, SP) == kSP &&
              offsetof(TZ80State, Data) == kData);

// Register codes of the opcode map: B C D E H L (HL) A. After DD or FD, H and
// L are the index register's halves (except beside an (IX+d) operand).
// Code 6 names the data latch.
constexpr int kReg[3][8] = {
    {kB, kC, kD, kE, kH, kL, kData, kA},
    {kB, kC, kD, kE, kIXH, kIXL, kData, kA},
    {kB, kC, kD, kE, kIYH, kIYL, kData, kA},
};
// Pairs of LD rr,nn / INC rr / ADD HL,rr: BC DE HL SP (HL is IX or IY after
// a prefix). PUSH and POP use AF in place of SP.
constexpr int kPair[3][4] = {{kBC, kDE, kHL, kSP}, {kBC, kDE, kIX, kSP}, {kBC, kDE, kIY, kSP}};
constexpr int kIndexPair[3] = {kHL, kIX, kIY};

inline uint8_t* Bytes(S& s) { return reinterpret_cast<uint8_t*>(&s); }
inline uint8_t& Reg8(S& s, int offset) { return Bytes(s)[offset]; }
inline uint16_t Get16(S& s, int offset) {
  uint16_t v;
  std::memcpy(&v, Bytes(s) + offset, 2);
  return v;
}
inline void Set16(S& s, int offset, uint16_t v) { std::memcpy(Bytes(s) + offset, &v, 2); }
inline uint16_t BC(S& s) { return Get16(s, kBC); }
inline uint16_t DE(S& s) { return Get16(s, kDE); }
inline uint16_t HL(S& s) { return Get16(s, kHL); }
inline uint16_t IR(const S& s) { return static_cast<uint16_t>(s.I << 8 | s.R); }

// ---- flags ----

constexpr std::array<uint8_t, 256> kParity = [] {
  std::array<uint8_t, 256> t{};
  for (int v = 0; v < 256; v++) t[v] = (std::popcount(static_cast<unsigned>(v)) & 1) == 0;
  return t;
}();

// S and Z from v, and v as the source of bits 5 and 3.
inline void SZ(S& s, uint8_t v) {
  s.FlagS = v >> 7;
  s.FlagZ = v == 0;
  s.F = v;
}
inline void SZP(S& s, uint8_t v) {
  SZ(s, v);
  s.FlagPV = kParity[v];
}

// Conditions NZ Z NC C PO PE P M.
inline bool Cond(const S& s, int cc) {
  switch (cc) {
    case 0: return !s.FlagZ;
    case 1: return s.FlagZ;
    case 2: return !s.FlagC;
    case 3: return s.FlagC;
    case 4: return !s.FlagPV;
    case 5: return s.FlagPV;
    case 6: return !s.FlagS;
    default: return s.FlagS;
  }
}

// ---- arithmetic and logic ----

// ADD ADC SUB SBC AND XOR OR CP on A.
template <int Op>
inline void Alu(S& s, uint8_t v) {
  const unsigned a = s.A;
  if constexpr (Op == 0 || Op == 1) {
    const unsigned c = Op == 1 ? s.FlagC : 0;
    const unsigned r = a + v + c;
    s.FlagH = ((a & 15) + (v & 15) + c) >> 4;
    s.FlagPV = ((a ^ r) & (v ^ r) & 0x80) >> 7;
    s.FlagC = r >> 8;
    s.FlagN = 0;
    s.A = static_cast<uint8_t>(r);
    SZ(s, s.A);
  } else if constexpr (Op == 2 || Op == 3 || Op == 7) {
    const unsigned c = Op == 3 ? s.FlagC : 0;
    const unsigned r = a - v - c;  // bit 8 is the borrow
    s.FlagH = (((a & 15) - (v & 15) - c) >> 4) & 1;
    s.FlagPV = ((a ^ v) & (a ^ r) & 0x80) >> 7;
    s.FlagC = (r >> 8) & 1;
    s.FlagN = 1;
    const uint8_t result = static_cast<uint8_t>(r);
    if constexpr (Op == 7) {
      // CP: bits 5 and 3 come from the operand.
      s.FlagS = result >> 7;
      s.FlagZ = result == 0;
      s.F = v;
    } else {
      s.A = result;
      SZ(s, result);
    }
  } else {
    if constexpr (Op == 4) s.A = static_cast<uint8_t>(a & v);
    else if constexpr (Op == 5) s.A = static_cast<uint8_t>(a ^ v);
    else s.A = static_cast<uint8_t>(a | v);
    SZP(s, s.A);
    s.FlagH = Op == 4;
    s.FlagN = 0;
    s.FlagC = 0;
  }
}

void AluBy(S& s, int op, uint8_t v) {
  switch (op & 7) {
    case 0: Alu<0>(s, v); break;
    case 1: Alu<1>(s, v); break;
    case 2: Alu<2>(s, v); break;
    case 3: Alu<3>(s, v); break;
    case 4: Alu<4>(s, v); break;
    case 5: Alu<5>(s, v); break;
    case 6: Alu<6>(s, v); break;
    default: Alu<7>(s, v); break;
  }
}

inline uint8_t Inc8(S& s, uint8_t v) {
  const uint8_t r = static_cast<uint8_t>(v + 1);
  s.FlagH = (v & 15) == 15;
  s.FlagPV = v == 0x7F;
  s.FlagN = 0;
  SZ(s, r);
  return r;
}
inline uint8_t Dec8(S& s, uint8_t v) {
  const uint8_t r = static_cast<uint8_t>(v - 1);
  s.FlagH = (v & 15) == 0;
  s.FlagPV = v == 0x80;
  s.FlagN = 1;
  SZ(s, r);
  return r;
}

// The CB rotates and shifts: RLC RRC RL RR SLA SRA SLL SRL (the first four
// also as RLCA RRCA RLA RRA, which keep S, Z and P/V).
template <int Op>
inline uint8_t Rotate(S& s, uint8_t v) {
  unsigned r, c;
  if constexpr (Op == 0) {
    c = v >> 7;
    r = v << 1 | c;
  } else if constexpr (Op == 1) {
    c = v & 1;
    r = v >> 1 | c << 7;
  } else if constexpr (Op == 2) {
    c = v >> 7;
    r = v << 1 | s.FlagC;
  } else if constexpr (Op == 3) {
    c = v & 1;
    r = v >> 1 | s.FlagC << 7;
  } else if constexpr (Op == 4) {
    c = v >> 7;
    r = v << 1;
  } else if constexpr (Op == 5) {
    c = v & 1;
    r = v >> 1 | (v & 0x80);
  } else if constexpr (Op == 6) {
    c = v >> 7;
    r = v << 1 | 1;
  } else {
    c = v & 1;
    r = v >> 1;
  }
  s.FlagC = static_cast<uint8_t>(c);
  s.FlagH = 0;
  s.FlagN = 0;
  return static_cast<uint8_t>(r);
}
template <int Op>
inline uint8_t Shift(S& s, uint8_t v) {
  const uint8_t r = Rotate<Op>(s, v);
  SZP(s, r);
  return r;
}

// BIT n: Z and P/V from the bit, S for bit 7; bits 5 and 3 from source.
inline void BitTest(S& s, int n, uint8_t v, uint8_t source) {
  const uint8_t clear = ((v >> n) & 1) == 0;
  s.FlagZ = clear;
  s.FlagPV = clear;
  s.FlagS = n == 7 && !clear;
  s.FlagH = 1;
  s.FlagN = 0;
  s.F = source;
}

// A CB operation other than BIT on a memory byte, by the opcode's bits 7-3.
uint8_t CBOperate(S& s, uint8_t op, uint8_t v) {
  const int y = (op >> 3) & 7;
  switch (op >> 6) {
    case 0:
      switch (y) {
        case 0: return Shift<0>(s, v);
        case 1: return Shift<1>(s, v);
        case 2: return Shift<2>(s, v);
        case 3: return Shift<3>(s, v);
        case 4: return Shift<4>(s, v);
        case 5: return Shift<5>(s, v);
        case 6: return Shift<6>(s, v);
        default: return Shift<7>(s, v);
      }
    case 2: return static_cast<uint8_t>(v & ~(1 << y));
    default: return static_cast<uint8_t>(v | (1 << y));
  }
}

void Daa(S& s) {
  const unsigned a = s.A;
  unsigned correction = 0;
  uint8_t carry = s.FlagC;
  if (a > 0x99 || s.FlagC) {
    correction = 0x60;
    carry = 1;
  }
  if ((a & 15) > 9 || s.FlagH) correction += 6;
  unsigned r;
  if (s.FlagN) {
    r = a - correction;
    s.FlagH = (((a & 15) - (correction & 15)) >> 4) & 1;
  } else {
    r = a + correction;
    s.FlagH = ((a & 15) + (correction & 15)) >> 4;
  }
  s.A = static_cast<uint8_t>(r);
  s.FlagC = carry;
  SZP(s, s.A);
}

void ExAF(S& s) {
  Z80_PackF(s);
  std::swap(s.A, s.A2);
  std::swap(s.F, s.F2);
  Z80_UnpackF(s);
}

void Exx(S& s) {
  std::swap(s.B, s.B2);
  std::swap(s.C, s.C2);
  std::swap(s.D, s.D2);
  std::swap(s.E, s.E2);
  std::swap(s.H, s.H2);
  std::swap(s.L, s.L2);
}

// ---- bus ----

inline void MemRead(S& s, uint16_t address) {
  s.Address = address;
  s.Kind = Z80_KIND_READ;
  s.BusData = s.Links.Read(address);
}
// T1 of a memory write: address and data on the bus.
inline void WriteSetup(S& s, uint16_t address, uint8_t value) {
  s.Address = address;
  s.BusData = value;
  s.Kind = Z80_KIND_WRITE_ADDRESS;
}
inline void FetchRead(S& s) {
  s.Address = s.PC;
  s.Kind = Z80_KIND_FETCH;
  s.BusData = s.Links.Read(s.PC);
}
// A HALT ends (or never starts waiting) on an NMI, or on the interrupt line
// with IFF1 set.
inline bool HaltWakes(const S& s) { return s.NMIRequest || ((s.IFF & 1) && *s.Links.IntLine); }

// ---- T-state routines of the sequences ----

void Idle(S& s) { s.Kind = Z80_KIND_INTERNAL; }
void End(S& s) {
  s.Kind = Z80_KIND_INTERNAL;
  s.Step = 0;
}

// Memory reads, T1.
void RdPC(S& s) { MemRead(s, s.PC); }
void RdHL(S& s) { MemRead(s, HL(s)); }
void RdWZ(S& s) { MemRead(s, s.WZ); }
void RdSP(S& s) { MemRead(s, s.SP); }
void RdSP1(S& s) { MemRead(s, static_cast<uint16_t>(s.SP + 1)); }
// LD A,(BC) / LD A,(DE): the pair is the operand address.
void RdPairWZ(S& s) {
  s.WZ = (s.Opcode & 0x10) ? DE(s) : BC(s);
  MemRead(s, s.WZ);
}
// T2 steps.
void IncPC(S& s) { s.PC++; }
void IncWZ(S& s) { s.WZ++; }
void IncSP(S& s) { s.SP++; }
void DecSP(S& s) {
  s.Kind = Z80_KIND_INTERNAL;
  s.SP--;
}
// T3: the byte read goes where the instruction wants it.
void LatchZ(S& s) {
  s.Kind = Z80_KIND_INTERNAL;
  s.WZ = static_cast<uint16_t>((s.WZ & 0xFF00) | s.BusData);
}
void LatchW(S& s) {
  s.Kind = Z80_KIND_INTERNAL;
  s.WZ = static_cast<uint16_t>((s.WZ & 0x00FF) | s.BusData << 8);
}
void LatchData(S& s) {
  s.Kind = Z80_KIND_INTERNAL;
  s.Data = s.BusData;
}
void LatchWork0(S& s) {
  s.Kind = Z80_KIND_INTERNAL;
  s.Work[0] = s.BusData;
}
void LatchWork1(S& s) {
  s.Kind = Z80_KIND_INTERNAL;
  s.Work[1] = s.BusData;
}
void LatchOpcode(S& s) {
  s.Kind = Z80_KIND_INTERNAL;
  s.Opcode = s.BusData;
}
void ToAEnd(S& s) {
  s.A = s.BusData;
  End(s);
}
template <int X>
void ToRegEnd(S& s) {
  Reg8(s, kReg[X][(s.Opcode >> 3) & 7]) = s.BusData;
  End(s);
}
template <int X>
void ToPairLow(S& s) {
  s.Kind = Z80_KIND_INTERNAL;
  Reg8(s, kPair[X][(s.Opcode >> 4) & 3]) = s.BusData;
}
template <int X>
void ToPairHighEnd(S& s) {
  Reg8(s, kPair[X][(s.Opcode >> 4) & 3] + 1) = s.BusData;
  End(s);
}
void AluEnd(S& s) {
  AluBy(s, s.Opcode >> 3, s.BusData);
  End(s);
}

// Memory writes: T1 (address and data), T2 (the write), T3.
void WrDo(S& s) {
  s.Links.Write(s.Address, s.BusData);
  s.Kind = Z80_KIND_WRITE;
}
void WrDoIncWZ(S& s) {
  WrDo(s);
  s.WZ++;
}
// LD (BC),A / LD (DE),A.
void WrPairA(S& s) {
  s.WZ = (s.Opcode & 0x10) ? DE(s) : BC(s);
  WriteSetup(s, s.WZ, s.A);
}
void WrHLData(S& s) { WriteSetup(s, HL(s), s.Data); }
void WrHLReg(S& s) { WriteSetup(s, HL(s), Reg8(s, kReg[0][s.Opcode & 7])); }
void WrWZData(S& s) { WriteSetup(s, s.WZ, s.Data); }
void WrWZReg(S& s) { WriteSetup(s, s.WZ, Reg8(s, kReg[0][s.Opcode & 7])); }
void WrWZWork0(S& s) { WriteSetup(s, s.WZ, s.Work[0]); }
void WrWZA(S& s) { WriteSetup(s, s.WZ, s.A); }
void WrDEData(S& s) { WriteSetup(s, DE(s), s.Data); }
template <int X>
void WrWZPairLow(S& s) {
  WriteSetup(s, s.WZ, Reg8(s, kPair[X][(s.Opcode >> 4) & 3]));
}
template <int X>
void WrWZPairHigh(S& s) {
  WriteSetup(s, s.WZ, Reg8(s, kPair[X][(s.Opcode >> 4) & 3] + 1));
}
void WrSPPCH(S& s) { WriteSetup(s, s.SP, static_cast<uint8_t>(s.PC >> 8)); }
void WrSPPCL(S& s) { WriteSetup(s, s.SP, static_cast<uint8_t>(s.PC)); }

// INC (HL) / DEC (HL) and their indexed forms ($34 / $35).
void IncDecData(S& s) {
  s.Kind = Z80_KIND_INTERNAL;
  s.Data = (s.Opcode & 1) ? Dec8(s, s.Data) : Inc8(s, s.Data);
}

// ---- jumps, calls, returns ----

// The fifth T-state of DJNZ's fetch.
void DecB(S& s) {
  s.Kind = Z80_KIND_INTERNAL;
  s.B--;
}
// DJNZ, JR and JR cc after reading d: not taken ends the instruction.
void JrDecide(S& s) {
  s.Kind = Z80_KIND_INTERNAL;
  s.Data = s.BusData;
  const uint8_t op = s.Opcode;
  const bool taken = op == 0x10 ? s.B != 0 : op == 0x18 ? true : Cond(s, (op >> 3) & 3);
  if (!taken) s.Step = 0;
}
void JumpRelEnd(S& s) {
  s.WZ = static_cast<uint16_t>(s.PC + static_cast<int8_t>(s.Data));
  s.PC = s.WZ;
  End(s);
}
// JP nn ($C3) and JP cc,nn (even opcodes): nn is read either way.
void JpEnd(S& s) {
  LatchW(s);
  if ((s.Opcode & 1) || Cond(s, (s.Opcode >> 3) & 7)) s.PC = s.WZ;
  End(s);
}
// CALL nn ($CD) and CALL cc,nn (even opcodes): not taken ends here.
void CallDecide(S& s) {
  LatchW(s);
  if (!(s.Opcode & 1) && !Cond(s, (s.Opcode >> 3) & 7)) s.Step = 0;
}
void JumpWZEnd(S& s) {
  s.PC = s.WZ;
  End(s);
}
// RET cc decides in its first extra T-state.
void RetDecide(S& s) {
  s.Kind = Z80_KIND_INTERNAL;
  if (!Cond(s, (s.Opcode >> 3) & 7)) s.Step = 0;
}
// RET loads PC directly; WZ is not touched.
void RetEnd(S& s) {
  s.PC = static_cast<uint16_t>(s.Work[0] | s.BusData << 8);
  End(s);
}

// ---- stack ----

// PUSH and POP pairs: BC DE HL AF (HL is IX or IY after a prefix).
template <int X>
void PopLow(S& s) {
  s.Kind = Z80_KIND_INTERNAL;
  const int p = (s.Opcode >> 4) & 3;
  if (p == 3) {
    s.F = s.BusData;
    Z80_UnpackF(s);
  } else {
    Reg8(s, kPair[X][p]) = s.BusData;
  }
}
template <int X>
void PopHighEnd(S& s) {
  const int p = (s.Opcode >> 4) & 3;
  if (p == 3)
    s.A = s.BusData;
  else
    Reg8(s, kPair[X][p] + 1) = s.BusData;
  End(s);
}
template <int X>
void WrSPPushHigh(S& s) {
  const int p = (s.Opcode >> 4) & 3;
  WriteSetup(s, s.SP, p == 3 ? s.A : Reg8(s, kPair[X][p] + 1));
}
template <int X>
void WrSPPushLow(S& s) {
  const int p = (s.Opcode >> 4) & 3;
  if (p == 3) Z80_PackF(s);
  WriteSetup(s, s.SP, p == 3 ? s.F : Reg8(s, kPair[X][p]));
}
// EX (SP),HL: the old (SP) pair is in the work bytes.
template <int X>
void WrSP1High(S& s) {
  WriteSetup(s, static_cast<uint16_t>(s.SP + 1), Reg8(s, kIndexPair[X] + 1));
}
template <int X>
void WrSPLow(S& s) {
  WriteSetup(s, s.SP, Reg8(s, kIndexPair[X]));
}
template <int X>
void ExSPEnd(S& s) {
  Set16(s, kIndexPair[X], static_cast<uint16_t>(s.Work[0] | s.Work[1] << 8));
  End(s);
}

// ---- ports ----

// IN A,(n) / OUT (n),A: the port address is A:n.
void LatchPortN(S& s) {
  s.Kind = Z80_KIND_INTERNAL;
  s.WZ = static_cast<uint16_t>(s.A << 8 | s.BusData);
}
// T1 of an I/O cycle.
void IoAddr(S& s) {
  s.Kind = Z80_KIND_INTERNAL;
  s.Address = s.WZ;
}
void IoAddrBC(S& s) {
  s.WZ = BC(s);
  IoAddr(s);
}
// T2: the port access.
void InBus(S& s) {
  s.Kind = Z80_KIND_PORT_READ;
  s.BusData = s.Links.In(s.WZ);
}
inline void PortWrite(S& s, uint8_t v) {
  s.Kind = Z80_KIND_PORT_WRITE;
  s.BusData = v;
  s.Links.Out(s.WZ, v);
}
void OutA(S& s) { PortWrite(s, s.A); }
void OutData(S& s) { PortWrite(s, s.Data); }
// OUT (C),r; code 6 ($ED $71) writes $FF.
void OutReg(S& s) {
  const int y = (s.Opcode >> 3) & 7;
  PortWrite(s, y == 6 ? 0xFF : Reg8(s, kReg[0][y]));
}
// T3.
void IoIncWZ(S& s) {
  s.Kind = Z80_KIND_INTERNAL;
  s.WZ++;
}
// IN r,(C): flags from the byte; code 6 ($ED $70) keeps only the flags.
void InRegEnd(S& s) {
  const uint8_t v = s.BusData;
  SZP(s, v);
  s.FlagH = 0;
  s.FlagN = 0;
  const int y = (s.Opcode >> 3) & 7;
  if (y != 6) Reg8(s, kReg[0][y]) = v;
  End(s);
}

// ---- indexed addressing and CB operations on memory ----

// WZ (IX or IY, set at decode) + d, d in the data latch.
void AddDisp(S& s) {
  s.Kind = Z80_KIND_INTERNAL;
  s.WZ = static_cast<uint16_t>(s.WZ + static_cast<int8_t>(s.Data));
}
// The CB operation on the data latch; BIT ends the instruction (bits 5 and 3
// from the high byte of WZ).
void CBOpDecide(S& s) {
  s.Kind = Z80_KIND_INTERNAL;
  const uint8_t op = s.Opcode;
  if ((op >> 6) == 1) {
    BitTest(s, (op >> 3) & 7, s.Data, static_cast<uint8_t>(s.WZ >> 8));
    s.Step = 0;
    return;
  }
  s.Data = CBOperate(s, op, s.Data);
}

// ---- 16-bit arithmetic ----

// ADD HL,rr: H and C from the high byte, S, Z and P/V kept.
template <int X>
void AddPairEnd(S& s) {
  const int dst = kIndexPair[X];
  const unsigned a = Get16(s, dst);
  const unsigned b = Get16(s, kPair[X][(s.Opcode >> 4) & 3]);
  const unsigned r = a + b;
  s.FlagH = ((a & 0xFFF) + (b & 0xFFF)) >> 12;
  s.FlagC = r >> 16;
  s.FlagN = 0;
  s.F = static_cast<uint8_t>(r >> 8);
  Set16(s, dst, static_cast<uint16_t>(r));
  End(s);
}
// ADC HL,rr ($ED $4A ...) and SBC HL,rr ($ED $42 ...).
void AdcSbcEnd(S& s) {
  const unsigned a = HL(s);
  const unsigned b = Get16(s, kPair[0][(s.Opcode >> 4) & 3]);
  const unsigned c = s.FlagC;
  unsigned r;
  if (s.Opcode & 8) {
    r = a + b + c;
    s.FlagH = ((a & 0xFFF) + (b & 0xFFF) + c) >> 12;
    s.FlagPV = ((a ^ r) & (b ^ r) & 0x8000) >> 15;
    s.FlagN = 0;
  } else {
    r = a - b - c;
    s.FlagH = (((a & 0xFFF) - (b & 0xFFF) - c) >> 12) & 1;
    s.FlagPV = ((a ^ b) & (a ^ r) & 0x8000) >> 15;
    s.FlagN = 1;
  }
  s.FlagC = (r >> 16) & 1;
  s.FlagS = (r >> 15) & 1;
  s.FlagZ = (r & 0xFFFF) == 0;
  s.F = static_cast<uint8_t>(r >> 8);
  Set16(s, kHL, static_cast<uint16_t>(r));
  End(s);
}

// RRD ($ED $67) and RLD ($ED $6F) on the byte in the data latch.
void RldRrd(S& s) {
  s.Kind = Z80_KIND_INTERNAL;
  const uint8_t m = s.Data;
  const uint8_t a = s.A;
  if (s.Opcode & 8) {
    s.Data = static_cast<uint8_t>(m << 4 | (a & 15));
    s.A = static_cast<uint8_t>((a & 0xF0) | m >> 4);
  } else {
    s.Data = static_cast<uint8_t>(a << 4 | m >> 4);
    s.A = static_cast<uint8_t>((a & 0xF0) | (m & 15));
  }
  SZP(s, s.A);
  s.FlagH = 0;
  s.FlagN = 0;
}

// ---- block instructions ----
// Opcode bit 3: decrement; bit 4: repeat. The repeat adds 5 T-states after
// the decide step; the decide step ends the instruction when it does not
// repeat.

inline void StepHL(S& s) { Set16(s, kHL, static_cast<uint16_t>(HL(s) + ((s.Opcode & 8) ? -1 : 1))); }
inline uint16_t DecBC(S& s) {
  const uint16_t bc = static_cast<uint16_t>(BC(s) - 1);
  Set16(s, kBC, bc);
  return bc;
}

// LDI, LDD, LDIR, LDDR: BC - 1, P/V := BC <> 0, H = N = 0; the F byte is
// left as it was.
void LdiDecide(S& s) {
  s.Kind = Z80_KIND_INTERNAL;
  StepHL(s);
  Set16(s, kDE, static_cast<uint16_t>(DE(s) + ((s.Opcode & 8) ? -1 : 1)));
  const uint16_t bc = DecBC(s);
  s.FlagPV = bc != 0;
  s.FlagH = 0;
  s.FlagN = 0;
  if (!((s.Opcode & 0x10) && bc != 0)) s.Step = 0;
}
// CPI, CPD, CPIR, CPDR: S, Z, H from A - (HL), N = 1, P/V := BC <> 0, C and
// the F byte kept.
void CpiDecide(S& s) {
  s.Kind = Z80_KIND_INTERNAL;
  const unsigned a = s.A, v = s.Data;
  const uint8_t r = static_cast<uint8_t>(a - v);
  s.FlagS = r >> 7;
  s.FlagZ = r == 0;
  s.FlagH = (((a & 15) - (v & 15)) >> 4) & 1;
  s.FlagN = 1;
  StepHL(s);
  const uint16_t bc = DecBC(s);
  s.FlagPV = bc != 0;
  if (!((s.Opcode & 0x10) && bc != 0 && !s.FlagZ)) s.Step = 0;
}
// INI, IND, INIR, INDR, and OUTI ... OTDR: B - 1 first; S, Z and the F byte
// from B, C = H = 0.
void DecBFlags(S& s) {
  s.Kind = Z80_KIND_INTERNAL;
  s.B--;
  SZ(s, s.B);
  s.FlagC = 0;
  s.FlagH = 0;
}
// The port address of INI/IND is BC before the decrement.
void IniSetup(S& s) {
  s.WZ = BC(s);
  DecBFlags(s);
}
void IniLatch(S& s) {
  s.Kind = Z80_KIND_INTERNAL;
  s.Data = s.BusData;
  s.FlagN = s.Data >> 7;
}
void BlockIoDecide(S& s) {
  s.Kind = Z80_KIND_INTERNAL;
  if (!((s.Opcode & 0x10) && s.B != 0)) s.Step = 0;
}
void IniDecide(S& s) {
  StepHL(s);
  BlockIoDecide(s);
}
// OUTI ...: the byte read from (HL), then the port write at the new BC.
void OutiLatch(S& s) {
  IniLatch(s);
  StepHL(s);
  s.WZ = BC(s);
}
// The repeat: WZ := PC, WZ - 2 in two steps, PC := WZ (the instruction's
// own address).
void RepeatWZ(S& s) {
  s.Kind = Z80_KIND_INTERNAL;
  s.WZ = s.PC;
}
void RepeatDecWZ(S& s) {
  s.Kind = Z80_KIND_INTERNAL;
  s.WZ--;
}
void RepeatEnd(S& s) {
  s.WZ--;
  s.PC = s.WZ;
  End(s);
}

// ---- the sequences ----

#define Z80_REPEAT Idle, RepeatWZ, Idle, RepeatDecWZ, RepeatEnd

template <int X>
constexpr TZ80Step kSeqLdRRnn[] = {RdPC, IncPC, ToPairLow<X>, RdPC, IncPC, ToPairHighEnd<X>};
template <int X>
constexpr TZ80Step kSeqAddHL[] = {Idle, Idle, Idle, Idle, Idle, Idle, AddPairEnd<X>};
template <int X>
constexpr TZ80Step kSeqLdNNrr[] = {RdPC,         IncPC,     LatchZ, RdPC,          IncPC,     LatchW,
                                   WrWZPairLow<X>, WrDoIncWZ, Idle,   WrWZPairHigh<X>, WrDoIncWZ, End};
template <int X>
constexpr TZ80Step kSeqLdrrNN[] = {RdPC, IncPC, LatchZ,       RdPC, IncPC, LatchW,
                                   RdWZ, IncWZ, ToPairLow<X>, RdWZ, IncWZ, ToPairHighEnd<X>};
template <int X>
constexpr TZ80Step kSeqLdRn[] = {RdPC, IncPC, ToRegEnd<X>};
template <int X>
constexpr TZ80Step kSeqPop[] = {RdSP, IncSP, PopLow<X>, RdSP, IncSP, PopHighEnd<X>};
template <int X>
constexpr TZ80Step kSeqPush[] = {DecSP, WrSPPushHigh<X>, WrDo, DecSP, WrSPPushLow<X>, WrDo, End};
template <int X>
constexpr TZ80Step kSeqExSP[] = {RdSP,         Idle,  LatchWork0, RdSP1,       Idle, LatchWork1, Idle, WrSP1High<X>,
                                 WrDo,         Idle,  WrSPLow<X>, WrDo,        Idle, Idle,       ExSPEnd<X>};

constexpr TZ80Step kSeqIdle2[] = {Idle, End};
constexpr TZ80Step kSeqEnd1[] = {End};
constexpr TZ80Step kSeqLdIndA[] = {WrPairA, WrDoIncWZ, End};
constexpr TZ80Step kSeqLdAInd[] = {RdPairWZ, IncWZ, ToAEnd};
constexpr TZ80Step kSeqIncDecHL[] = {RdHL, Idle, LatchData, IncDecData, WrHLData, WrDo, End};
constexpr TZ80Step kSeqLdHLn[] = {RdPC, IncPC, LatchData, WrHLData, WrDo, End};
// DJNZ starts at 0, JR and JR cc at 1.
constexpr TZ80Step kSeqJr[] = {DecB, RdPC, IncPC, JrDecide, Idle, Idle, Idle, Idle, JumpRelEnd};
constexpr TZ80Step kSeqLdNNA[] = {RdPC, IncPC, LatchZ, RdPC, IncPC, LatchW, WrWZA, WrDoIncWZ, End};
constexpr TZ80Step kSeqLdANN[] = {RdPC, IncPC, LatchZ, RdPC, IncPC, LatchW, RdWZ, IncWZ, ToAEnd};
constexpr TZ80Step kSeqLdRHL[] = {RdHL, Idle, ToRegEnd<0>};
constexpr TZ80Step kSeqLdHLR[] = {WrHLReg, WrDo, End};
constexpr TZ80Step kSeqAluHL[] = {RdHL, Idle, AluEnd};
constexpr TZ80Step kSeqAluN[] = {RdPC, IncPC, AluEnd};
// RET cc starts at 0; RET, RETN and RETI at 1.
constexpr TZ80Step kSeqRet[] = {RetDecide, RdSP, IncSP, LatchWork0, RdSP, IncSP, RetEnd};
constexpr TZ80Step kSeqJp[] = {RdPC, IncPC, LatchZ, RdPC, IncPC, JpEnd};
// CALL and CALL cc start at 0; RST, the NMI and the interrupt at 6 (the push
// of PC and the jump to WZ).
constexpr TZ80Step kSeqCall[] = {RdPC, IncPC,   LatchZ, RdPC,  IncPC,   CallDecide, DecSP,
                                 WrSPPCH, WrDo, DecSP,  WrSPPCL, WrDo, JumpWZEnd};
constexpr TZ80Step kSeqOutNA[] = {RdPC, IncPC, LatchPortN, IoAddr, OutA, IoIncWZ, End};
constexpr TZ80Step kSeqInAN[] = {RdPC, IncPC, LatchPortN, IoAddr, InBus, IoIncWZ, ToAEnd};
// (IX+d) forms: read d, five internal T-states forming WZ + d, then the
// operand's cycles.
#define Z80_DISPLACEMENT RdPC, IncPC, LatchData, Idle, Idle, AddDisp, Idle, Idle
constexpr TZ80Step kSeqIdxLdR[] = {Z80_DISPLACEMENT, RdWZ, Idle, ToRegEnd<0>};
constexpr TZ80Step kSeqIdxLdMR[] = {Z80_DISPLACEMENT, WrWZReg, WrDo, End};
constexpr TZ80Step kSeqIdxAlu[] = {Z80_DISPLACEMENT, RdWZ, Idle, AluEnd};
constexpr TZ80Step kSeqIdxIncDec[] = {Z80_DISPLACEMENT, RdWZ, Idle, LatchData, IncDecData, WrWZData, WrDo, End};
// LD (IX+d),n reads n during the addition.
constexpr TZ80Step kSeqIdxLdN[] = {RdPC, IncPC, LatchData, RdPC, IncPC, LatchWork0,
                                   AddDisp, Idle, WrWZWork0, WrDo, End};
// DD CB d op: the operation byte is read during the addition (no refresh).
constexpr TZ80Step kSeqIdxCB[] = {RdPC, IncPC, LatchData,  RdPC,       IncPC,    LatchOpcode, AddDisp, Idle,
                                  RdWZ, Idle,  LatchData, CBOpDecide, WrWZData, WrDo,        End};
#undef Z80_DISPLACEMENT
constexpr TZ80Step kSeqCBHL[] = {RdHL, Idle, LatchData, CBOpDecide, WrHLData, WrDo, End};
constexpr TZ80Step kSeqInC[] = {IoAddrBC, InBus, IoIncWZ, InRegEnd};
constexpr TZ80Step kSeqOutC[] = {IoAddrBC, OutReg, IoIncWZ, End};
constexpr TZ80Step kSeqAdcSbc[] = {Idle, Idle, Idle, Idle, Idle, Idle, AdcSbcEnd};
constexpr TZ80Step kSeqRld[] = {RdHL, Idle, LatchData, Idle, Idle, Idle, RldRrd, WrHLData, WrDo, End};
constexpr TZ80Step kSeqLdi[] = {RdHL, Idle, LatchData, WrDEData, WrDo, Idle, Idle, LdiDecide, Z80_REPEAT};
constexpr TZ80Step kSeqCpi[] = {RdHL, Idle, LatchData, Idle, Idle, Idle, Idle, CpiDecide, Z80_REPEAT};
constexpr TZ80Step kSeqIni[] = {IniSetup, IoAddr, InBus, IoIncWZ, IniLatch, WrHLData, WrDo, IniDecide, Z80_REPEAT};
constexpr TZ80Step kSeqOuti[] = {DecBFlags, RdHL, Idle, OutiLatch, IoAddr, OutData, IoIncWZ, BlockIoDecide, Z80_REPEAT};
#undef Z80_REPEAT

enum : int {
  SEQ_LD_RR_NN = 0,     // 3 variants: HL, IX, IY
  SEQ_ADD_HL = 3,
  SEQ_LD_NN_RR = 6,
  SEQ_LD_RR_INDIRECT = 9,
  SEQ_LD_R_N = 12,
  SEQ_POP = 15,
  SEQ_PUSH = 18,
  SEQ_EX_SP = 21,
  SEQ_IDLE2 = 24,
  SEQ_END1,
  SEQ_LD_IND_A,
  SEQ_LD_A_IND,
  SEQ_INCDEC_HL,
  SEQ_LD_HL_N,
  SEQ_JR,
  SEQ_LD_NN_A,
  SEQ_LD_A_NN,
  SEQ_LD_R_HL,
  SEQ_LD_HL_R,
  SEQ_ALU_HL,
  SEQ_ALU_N,
  SEQ_RET,
  SEQ_JP,
  SEQ_CALL,
  SEQ_OUT_N_A,
  SEQ_IN_A_N,
  SEQ_IDX_LD_R,
  SEQ_IDX_LD_MR,
  SEQ_IDX_ALU,
  SEQ_IDX_INCDEC,
  SEQ_IDX_LD_N,
  SEQ_IDX_CB,
  SEQ_CB_HL,
  SEQ_IN_C,
  SEQ_OUT_C,
  SEQ_ADC_SBC,
  SEQ_RLD,
  SEQ_LDI,
  SEQ_CPI,
  SEQ_INI,
  SEQ_OUTI,
  SEQ_COUNT
};

struct TSeqRef {
  const TZ80Step* Steps;
  uint32_t Count;
};
template <size_t N>
constexpr TSeqRef Ref(const TZ80Step (&a)[N]) {
  return {a, N};
}

constexpr std::array<TSeqRef, SEQ_COUNT> kSeqs = [] {
  std::array<TSeqRef, SEQ_COUNT> t{};
  t[SEQ_LD_RR_NN] = Ref(kSeqLdRRnn<0>);
  t[SEQ_LD_RR_NN + 1] = Ref(kSeqLdRRnn<1>);
  t[SEQ_LD_RR_NN + 2] = Ref(kSeqLdRRnn<2>);
  t[SEQ_ADD_HL] = Ref(kSeqAddHL<0>);
  t[SEQ_ADD_HL + 1] = Ref(kSeqAddHL<1>);
  t[SEQ_ADD_HL + 2] = Ref(kSeqAddHL<2>);
  t[SEQ_LD_NN_RR] = Ref(kSeqLdNNrr<0>);
  t[SEQ_LD_NN_RR + 1] = Ref(kSeqLdNNrr<1>);
  t[SEQ_LD_NN_RR + 2] = Ref(kSeqLdNNrr<2>);
  t[SEQ_LD_RR_INDIRECT] = Ref(kSeqLdrrNN<0>);
  t[SEQ_LD_RR_INDIRECT + 1] = Ref(kSeqLdrrNN<1>);
  t[SEQ_LD_RR_INDIRECT + 2] = Ref(kSeqLdrrNN<2>);
  t[SEQ_LD_R_N] = Ref(kSeqLdRn<0>);
  t[SEQ_LD_R_N + 1] = Ref(kSeqLdRn<1>);
  t[SEQ_LD_R_N + 2] = Ref(kSeqLdRn<2>);
  t[SEQ_POP] = Ref(kSeqPop<0>);
  t[SEQ_POP + 1] = Ref(kSeqPop<1>);
  t[SEQ_POP + 2] = Ref(kSeqPop<2>);
  t[SEQ_PUSH] = Ref(kSeqPush<0>);
  t[SEQ_PUSH + 1] = Ref(kSeqPush<1>);
  t[SEQ_PUSH + 2] = Ref(kSeqPush<2>);
  t[SEQ_EX_SP] = Ref(kSeqExSP<0>);
  t[SEQ_EX_SP + 1] = Ref(kSeqExSP<1>);
  t[SEQ_EX_SP + 2] = Ref(kSeqExSP<2>);
  t[SEQ_IDLE2] = Ref(kSeqIdle2);
  t[SEQ_END1] = Ref(kSeqEnd1);
  t[SEQ_LD_IND_A] = Ref(kSeqLdIndA);
  t[SEQ_LD_A_IND] = Ref(kSeqLdAInd);
  t[SEQ_INCDEC_HL] = Ref(kSeqIncDecHL);
  t[SEQ_LD_HL_N] = Ref(kSeqLdHLn);
  t[SEQ_JR] = Ref(kSeqJr);
  t[SEQ_LD_NN_A] = Ref(kSeqLdNNA);
  t[SEQ_LD_A_NN] = Ref(kSeqLdANN);
  t[SEQ_LD_R_HL] = Ref(kSeqLdRHL);
  t[SEQ_LD_HL_R] = Ref(kSeqLdHLR);
  t[SEQ_ALU_HL] = Ref(kSeqAluHL);
  t[SEQ_ALU_N] = Ref(kSeqAluN);
  t[SEQ_RET] = Ref(kSeqRet);
  t[SEQ_JP] = Ref(kSeqJp);
  t[SEQ_CALL] = Ref(kSeqCall);
  t[SEQ_OUT_N_A] = Ref(kSeqOutNA);
  t[SEQ_IN_A_N] = Ref(kSeqInAN);
  t[SEQ_IDX_LD_R] = Ref(kSeqIdxLdR);
  t[SEQ_IDX_LD_MR] = Ref(kSeqIdxLdMR);
  t[SEQ_IDX_ALU] = Ref(kSeqIdxAlu);
  t[SEQ_IDX_INCDEC] = Ref(kSeqIdxIncDec);
  t[SEQ_IDX_LD_N] = Ref(kSeqIdxLdN);
  t[SEQ_IDX_CB] = Ref(kSeqIdxCB);
  t[SEQ_CB_HL] = Ref(kSeqCBHL);
  t[SEQ_IN_C] = Ref(kSeqInC);
  t[SEQ_OUT_C] = Ref(kSeqOutC);
  t[SEQ_ADC_SBC] = Ref(kSeqAdcSbc);
  t[SEQ_RLD] = Ref(kSeqRld);
  t[SEQ_LDI] = Ref(kSeqLdi);
  t[SEQ_CPI] = Ref(kSeqCpi);
  t[SEQ_INI] = Ref(kSeqIni);
  t[SEQ_OUTI] = Ref(kSeqOuti);
  return t;
}();

// Fixed entries: 0-19 the fetches, then the T1 without interrupt checks, the
// NMI, the interrupt response and the HALT loop.
enum : uint32_t {
  kStepFetchNoCheck = 20,
  kStepNMI = 21,        // 3 entries after the NMI's T1
  kStepInterrupt = 24,  // 5 entries after the interrupt's T1
  kStepHalt = 29,       // 4 entries, repeated while halted
  kFixedCount = 33,
};

constexpr std::array<uint32_t, SEQ_COUNT + 1> kStarts = [] {
  std::array<uint32_t, SEQ_COUNT + 1> t{};
  t[0] = kFixedCount;
  for (int i = 0; i < SEQ_COUNT; i++) t[i + 1] = t[i] + kSeqs[i].Count;
  return t;
}();
static_assert(kStarts[SEQ_COUNT] == kZ80StepCount, "kZ80StepCount is the table's size");

template <int Id, uint32_t Offset = 0>
inline void Go(S& s) {
  s.Step = kStarts[Id] + Offset;
}

// ---- the decode tables ----

void Halt(S& s) { s.Step = HaltWakes(s) ? 0 : uint32_t{kStepHalt}; }

// The main table (X = 0) and the DD and FD tables (X = 1, 2): every use of
// HL, H, L and (HL) becomes IX, IXh, IXl and (IX+d) (IY ...); H and L beside
// an (IX+d) operand stay H and L.
template <int X, int Op>
void MainOp(S& s) {
  constexpr int x = Op >> 6, y = (Op >> 3) & 7, z = Op & 7, p = y >> 1, q = y & 1;
  constexpr int hl = kIndexPair[X];
  if constexpr (Op == 0x76) {
    Halt(s);
  } else if constexpr (x == 1) {
    if constexpr (z == 6) {
      if constexpr (X == 0) {
        Go<SEQ_LD_R_HL>(s);
      } else {
        s.WZ = Get16(s, hl);
        Go<SEQ_IDX_LD_R>(s);
      }
    } else if constexpr (y == 6) {
      if constexpr (X == 0) {
        Go<SEQ_LD_HL_R>(s);
      } else {
        s.WZ = Get16(s, hl);
        Go<SEQ_IDX_LD_MR>(s);
      }
    } else {
      Reg8(s, kReg[X][y]) = Reg8(s, kReg[X][z]);
    }
  } else if constexpr (x == 2) {
    if constexpr (z == 6) {
      if constexpr (X == 0) {
        Go<SEQ_ALU_HL>(s);
      } else {
        s.WZ = Get16(s, hl);
        Go<SEQ_IDX_ALU>(s);
      }
    } else {
      Alu<y>(s, Reg8(s, kReg[X][z]));
    }
  } else if constexpr (x == 0) {
    if constexpr (z == 0) {
      if constexpr (y == 1) ExAF(s);
      else if constexpr (y == 2) Go<SEQ_JR>(s);
      else if constexpr (y >= 3) Go<SEQ_JR, 1>(s);
      // y = 0: NOP
    } else if constexpr (z == 1) {
      if constexpr (q == 0) Go<SEQ_LD_RR_NN + X>(s);
      else Go<SEQ_ADD_HL + X>(s);
    } else if constexpr (z == 2) {
      if constexpr (q == 0) {
        if constexpr (p < 2) Go<SEQ_LD_IND_A>(s);
        else if constexpr (p == 2) Go<SEQ_LD_NN_RR + X>(s);
        else Go<SEQ_LD_NN_A>(s);
      } else {
        if constexpr (p < 2) Go<SEQ_LD_A_IND>(s);
        else if constexpr (p == 2) Go<SEQ_LD_RR_INDIRECT + X>(s);
        else Go<SEQ_LD_A_NN>(s);
      }
    } else if constexpr (z == 3) {
      constexpr int pair = kPair[X][p];
      Set16(s, pair, static_cast<uint16_t>(Get16(s, pair) + (q ? -1 : 1)));
      Go<SEQ_IDLE2>(s);
    } else if constexpr (z == 4 || z == 5) {
      if constexpr (y == 6) {
        if constexpr (X == 0) {
          Go<SEQ_INCDEC_HL>(s);
        } else {
          s.WZ = Get16(s, hl);
          Go<SEQ_IDX_INCDEC>(s);
        }
      } else {
        uint8_t& r = Reg8(s, kReg[X][y]);
        r = z == 4 ? Inc8(s, r) : Dec8(s, r);
      }
    } else if constexpr (z == 6) {
      if constexpr (y != 6) {
        Go<SEQ_LD_R_N + X>(s);
      } else if constexpr (X == 0) {
        Go<SEQ_LD_HL_N>(s);
      } else {
        s.WZ = Get16(s, hl);
        Go<SEQ_IDX_LD_N>(s);
      }
    } else {
      // RLCA RRCA RLA RRA keep S, Z and P/V; bits 5 and 3 from the result.
      if constexpr (y < 4) {
        s.A = Rotate<y>(s, s.A);
        s.F = s.A;
      } else if constexpr (y == 4) {
        Daa(s);
      } else if constexpr (y == 5) {
        s.A = static_cast<uint8_t>(~s.A);
        s.FlagH = 1;
        s.FlagN = 1;
        s.F = s.A;
      } else if constexpr (y == 6) {
        s.FlagC = 1;
        s.FlagH = 0;
        s.FlagN = 0;
        s.F = s.A;
      } else {
        s.FlagH = s.FlagC;
        s.FlagC = !s.FlagC;
        s.FlagN = 0;
        s.F = s.A;
      }
    }
  } else {
    if constexpr (z == 0) {
      Go<SEQ_RET>(s);
    } else if constexpr (z == 1) {
      if constexpr (q == 0) {
        Go<SEQ_POP + X>(s);
      } else if constexpr (p == 0) {
        Go<SEQ_RET, 1>(s);
      } else if constexpr (p == 1) {
        Exx(s);
      } else if constexpr (p == 2) {
        s.PC = Get16(s, hl);  // JP (HL)
      } else {
        s.SP = Get16(s, hl);  // LD SP,HL
        Go<SEQ_IDLE2>(s);
      }
    } else if constexpr (z == 2) {
      Go<SEQ_JP>(s);
    } else if constexpr (z == 3) {
      if constexpr (y == 0) {
        Go<SEQ_JP>(s);
      } else if constexpr (y == 1) {
        if constexpr (X == 0) {
          s.Step = 4;
        } else {
          s.WZ = Get16(s, hl);
          Go<SEQ_IDX_CB>(s);
        }
      } else if constexpr (y == 2) {
        Go<SEQ_OUT_N_A>(s);
      } else if constexpr (y == 3) {
        Go<SEQ_IN_A_N>(s);
      } else if constexpr (y == 4) {
        Go<SEQ_EX_SP + X>(s);
      } else if constexpr (y == 5) {
        // EX DE,HL exchanges DE and HL even after a prefix.
        std::swap(s.D, s.H);
        std::swap(s.E, s.L);
      } else {
        // DI, EI: no interrupt is taken before the next instruction.
        s.IFF = y == 7 ? 3 : 0;
        s.Step = kStepFetchNoCheck;
      }
    } else if constexpr (z == 4) {
      Go<SEQ_CALL>(s);
    } else if constexpr (z == 5) {
      if constexpr (q == 0) Go<SEQ_PUSH + X>(s);
      else if constexpr (p == 0) Go<SEQ_CALL>(s);
      else if constexpr (p == 1) s.Step = 12;  // DD
      else if constexpr (p == 2) s.Step = 8;   // ED
      else s.Step = 16;                        // FD
    } else if constexpr (z == 6) {
      Go<SEQ_ALU_N>(s);
    } else {
      s.WZ = Op & 0x38;  // RST
      Go<SEQ_CALL, 6>(s);
    }
  }
}

template <int Op>
void CBOp(S& s) {
  constexpr int x = Op >> 6, y = (Op >> 3) & 7, z = Op & 7;
  if constexpr (z == 6) {
    Go<SEQ_CB_HL>(s);
  } else {
    uint8_t& r = Reg8(s, kReg[0][z]);
    if constexpr (x == 0) r = Shift<y>(s, r);
    else if constexpr (x == 1) BitTest(s, y, r, r);
    else if constexpr (x == 2) r = static_cast<uint8_t>(r & ~(1 << y));
    else r = static_cast<uint8_t>(r | (1 << y));
  }
}

template <int Op>
void EDOp(S& s) {
  constexpr int x = Op >> 6, y = (Op >> 3) & 7, z = Op & 7;
  if constexpr (x == 1) {
    if constexpr (z == 0) {
      Go<SEQ_IN_C>(s);
    } else if constexpr (z == 1) {
      Go<SEQ_OUT_C>(s);
    } else if constexpr (z == 2) {
      Go<SEQ_ADC_SBC>(s);
    } else if constexpr (z == 3) {
      if constexpr ((y & 1) == 0) Go<SEQ_LD_NN_RR>(s);
      else Go<SEQ_LD_RR_INDIRECT>(s);
    } else if constexpr (z == 4) {
      const uint8_t v = s.A;  // NEG
      s.A = 0;
      Alu<2>(s, v);
    } else if constexpr (z == 5) {
      // RETN: IFF1 := IFF1 or IFF2; RETI ($4D) leaves the flip-flops.
      if constexpr (y != 1) s.IFF = static_cast<uint8_t>(s.IFF | ((s.IFF >> 1) & 1));
      Go<SEQ_RET, 1>(s);
    } else if constexpr (z == 6) {
      s.IM = (y & 3) == 3 ? 2 : (y & 3) == 2 ? 1 : 0;
    } else {
      if constexpr (y == 0) {
        s.I = s.A;
        Go<SEQ_END1>(s);
      } else if constexpr (y == 1) {
        s.R = s.A;
        Go<SEQ_END1>(s);
      } else if constexpr (y == 2 || y == 3) {
        s.A = y == 2 ? s.I : s.R;
        SZ(s, s.A);
        s.FlagH = 0;
        s.FlagN = 0;
        s.FlagPV = (s.IFF >> 1) & 1;
        Go<SEQ_END1>(s);
      } else if constexpr (y == 4 || y == 5) {
        Go<SEQ_RLD>(s);
      }
      // $77, $7F: no operation
    }
  } else if constexpr (x == 2 && y >= 4 && z <= 3) {
    if constexpr (z == 0) Go<SEQ_LDI>(s);
    else if constexpr (z == 1) Go<SEQ_CPI>(s);
    else if constexpr (z == 2) Go<SEQ_INI>(s);
    else Go<SEQ_OUTI>(s);
  }
  // Every other opcode: an 8-T-state no operation.
}

using TDecodeTable = std::array<TZ80Step, 256>;
template <int X, size_t... I>
constexpr TDecodeTable MainTable(std::index_sequence<I...>) {
  return {{MainOp<X, static_cast<int>(I)>...}};
}
template <size_t... I>
constexpr TDecodeTable CBTable(std::index_sequence<I...>) {
  return {{CBOp<static_cast<int>(I)>...}};
}
template <size_t... I>
constexpr TDecodeTable EDTable(std::index_sequence<I...>) {
  return {{EDOp<static_cast<int>(I)>...}};
}
constexpr TDecodeTable kMain = MainTable<0>(std::make_index_sequence<256>{});
constexpr TDecodeTable kDD = MainTable<1>(std::make_index_sequence<256>{});
constexpr TDecodeTable kFD = MainTable<2>(std::make_index_sequence<256>{});
constexpr TDecodeTable kCB = CBTable(std::make_index_sequence<256>{});
constexpr TDecodeTable kED = EDTable(std::make_index_sequence<256>{});

// ---- the fetches, the NMI, the interrupt response, HALT ----

// T1 with the interrupt checks.
[[gnu::hot]] void FetchT1(S& s) {
  if (s.NMIRequest) [[unlikely]] {
    // The opcode at PC is read, but PC stays and the trace hook is not
    // called.
    s.NMIRequest = 0;
    s.IFF &= 2;
    FetchRead(s);
    s.Step = kStepNMI;
    return;
  }
  if (s.IntSampled && (s.IFF & 1)) [[unlikely]] {
    // The console's bus answers the acknowledge with $FF: RST 38h.
    s.IFF = 0;
    s.Address = s.PC;
    s.Kind = Z80_KIND_INT_ACK;
    s.Data = 0xFF;
    s.Step = kStepInterrupt;
    return;
  }
  FetchRead(s);
}
void FetchT1NoCheck(S& s) {
  FetchRead(s);
  s.Step = 1;
}
[[gnu::hot]] void FetchT2(S& s) {
  const TTraceHook trace = *s.Links.TraceHook;
  if (trace != Dbg_NoTrace) trace();
  s.PC++;
  s.Data = s.BusData;
}
void PrefixT2(S& s) {
  s.PC++;
  s.Data = s.BusData;
}
// T3: the refresh, R + 1 (all eight bits).
[[gnu::hot]] void FetchT3(S& s) {
  s.Opcode = s.Data;
  s.Address = IR(s);
  s.Kind = Z80_KIND_REFRESH;
  s.R++;
}
template <const TDecodeTable& Table>
[[gnu::hot]] void Decode(S& s) {
  s.Kind = Z80_KIND_DECODE;
  s.Step = 0;
  Table[s.Opcode](s);
}

void NMIRefresh(S& s) {
  s.Address = IR(s);
  s.Kind = Z80_KIND_REFRESH;
  s.R++;
}
void NMIDecode(S& s) {
  s.Kind = Z80_KIND_DECODE;
  s.WZ = 0x0066;
  Go<SEQ_CALL, 6>(s);
}

void InterruptWait(S& s) { s.Kind = Z80_KIND_INT_WAIT; }
void InterruptRefresh(S& s) {
  s.Opcode = s.Data;  // $FF
  s.Address = IR(s);
  s.Kind = Z80_KIND_REFRESH;
  s.R++;
}

void HaltFetch(S& s) {
  s.Address = s.PC;
  s.Kind = Z80_KIND_HALT_FETCH;
  s.BusData = s.Links.Read(s.PC);
}
void HaltRefresh(S& s) {
  s.Address = IR(s);
  s.Kind = Z80_KIND_HALT_REFRESH;
  s.R++;
}
void HaltCheck(S& s) {
  s.Kind = Z80_KIND_HALT_CHECK;
  s.Step = HaltWakes(s) ? 0 : uint32_t{kStepHalt};
}

constexpr TZ80Step kFixed[kFixedCount] = {
    // 0-3 the unprefixed fetch
    FetchT1, FetchT2, FetchT3, Decode<kMain>,
    // 4-7, 8-11, 12-15, 16-19 the byte after CB, ED, DD, FD
    FetchRead, PrefixT2, FetchT3, Decode<kCB>,
    FetchRead, PrefixT2, FetchT3, Decode<kED>,
    FetchRead, PrefixT2, FetchT3, Decode<kDD>,
    FetchRead, PrefixT2, FetchT3, Decode<kFD>,
    // 20 T1 without the interrupt checks (after EI and DI)
    FetchT1NoCheck,
    // 21-23 the NMI after its T1
    Idle, NMIRefresh, NMIDecode,
    // 24-28 the interrupt response after its T1
    Idle, InterruptWait, Idle, InterruptRefresh, Decode<kMain>,
    // 29-32 HALT
    HaltFetch, Idle, HaltRefresh, HaltCheck,
};

constexpr std::array<TZ80Step, kZ80StepCount> kTable = [] {
  std::array<TZ80Step, kZ80StepCount> t{};
  for (uint32_t i = 0; i < kFixedCount; i++) t[i] = kFixed[i];
  for (int id = 0; id < SEQ_COUNT; id++)
    for (uint32_t i = 0; i < kSeqs[id].Count; i++) t[kStarts[id] + i] = kSeqs[id].Steps[i];
  return t;
}();

constexpr bool AllEntriesFilled() {
  for (TZ80Step f : kTable)
    if (f == nullptr) return false;
  return true;
}
static_assert(AllEntriesFilled(), "every entry of the step table holds a routine");

}  // namespace

constinit const TZ80StepTable CPU_Z80_Steps = [] {
  TZ80StepTable t{};
  for (uint32_t i = 0; i < kZ80StepCount; i++) t.v[i] = kTable[i];
  return t;
}();

// ---- public routines ----

void CPU_Z80_Init(TZ80State& s, const TZ80Links& links) {
  static const uint8_t lineLow = 0;
  static TTraceHook noTrace = Dbg_NoTrace;
  s.Links = links;
  if (!s.Links.IntLine) s.Links.IntLine = &lineLow;
  if (!s.Links.TraceHook) s.Links.TraceHook = &noTrace;
  CPU_Z80_PowerOn(s);
}

namespace {

void CPU_Z80_PowerOn(TZ80State& s) {
  const TZ80Links links = s.Links;
  s = TZ80State{};
  s.Links = links;
  std::memset(&s, 0xFF, 32);
  Z80_UnpackF(s);
}

}  // namespace

void CPU_Z80_Reset(TZ80State& s) {
  s.IFF = 0;
  s.R = 0;
  s.I = 0;
  s.PC = 0;
  s.IM = 0;
  s.Kind = Z80_KIND_INTERNAL;
  s.Step = 0;
}

void Z80_PackF(TZ80State& s) {
  s.F = static_cast<uint8_t>((s.FlagS & 1) << 7 | (s.FlagZ & 1) << 6 | (s.F & 0x28) | (s.FlagH & 1) << 4 |
                             (s.FlagPV & 1) << 2 | (s.FlagN & 1) << 1 | (s.FlagC & 1));
}

void Z80_UnpackF(TZ80State& s) {
  const uint8_t f = s.F;
  s.FlagC = f & 1;
  s.FlagN = (f >> 1) & 1;
  s.FlagPV = (f >> 2) & 1;
  s.FlagH = (f >> 4) & 1;
  s.FlagZ = (f >> 6) & 1;
  s.FlagS = f >> 7;
}

void CPU_Z80_GetRegisters(TZ80State& s, TZ80Registers& out) {
  Z80_PackF(s);
  std::memcpy(&out, &s, sizeof(out));
}

void CPU_Z80_SetRegisters(TZ80State& s, const TZ80Registers& in) {
  std::memcpy(&s, &in, sizeof(in));
  Z80_UnpackF(s);
}

bool CPU_Z80_StepValid(uint32_t step) { return step < kZ80StepCount && CPU_Z80_Steps.v[step] != nullptr; }

void CPU_Z80_SaveBlock(TZ80State& s, uint8_t out[kZ80BlockSize]) {
  Z80_PackF(s);
  for (int i = 0; i < 4; i++) out[i] = static_cast<uint8_t>(s.Step >> (8 * i));
  out[4] = static_cast<uint8_t>(s.Address);
  out[5] = static_cast<uint8_t>(s.Address >> 8);
  out[6] = s.BusData;
  out[7] = s.Kind;
  std::memcpy(out + 8, &s, 34);
}

bool CPU_Z80_LoadBlock(TZ80State& s, const uint8_t in[kZ80BlockSize]) {
  uint32_t step = 0;
  for (int i = 0; i < 4; i++) step |= static_cast<uint32_t>(in[i]) << (8 * i);
  s.Address = static_cast<uint16_t>(in[4] | in[5] << 8);
  s.BusData = in[6];
  s.Kind = in[7];
  std::memcpy(&s, in + 8, 34);
  Z80_UnpackF(s);
  if (!CPU_Z80_StepValid(step)) {
    s.Step = 0;
    return false;
  }
  s.Step = step;
  return true;
}
