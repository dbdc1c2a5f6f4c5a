// The sound CPU's 256 instruction handlers (brovel/core/apu.h).
//
// Each handler is one instantiation of Execute for its opcode: operands
// are fetched from PC + 1 on through APU_FetchCode, data goes through
// APU_ReadData / APU_WriteData, stack and TCALL vectors through RAM
// directly; the handler leaves PC on the next instruction and returns its
// cycle count from kApuCycles (+2 for a taken branch).
//
// Where these handlers differ from the published instruction set (the
// differential test, tests/brovel/spc700_differential_test.cpp, lists each):
//  - H: ADC sets it when bit 4 of the result is 0, SBC when it is 1; ADDW
//    when bit 8 of the result is 0, SUBW when it is 1; CLRV clears V and H;
//    nothing else touches H.
//  - MUL: Z from the whole product, N its bit 15.
//  - DIV: X = 0 changes nothing but PC; else A := the quotient's low byte,
//    Y := the remainder, V := quotient above 255, N and Z from A.
//  - DAA / DAS decide the low digit's 6 by the digit (DAS: or C clear),
//    never by H.
//  - TSET1 / TCLR1 set N and Z from A AND the byte before the change.
//  - TCALL reads its vector from RAM even under the boot program.
//  - BRK, SLEEP and STOP stay on themselves (8, 3, 3 cycles a step).
//  - Read-modify-write instructions on dp, !abs and dp+X charge one cycle
//    more, JMP !abs, SBC A,dp, MOV (X)+,A and MOV dp,dp likewise; MOVW
//    YA,dp and MOV1 mem.bit,C one less.
#include "brovel/core/apu.h"

namespace brovel {

namespace {

// ---- operands and memory ----

struct TOperands {
  uint16_t PC;
  uint8_t Byte() { return APU_FetchCode(PC++); }
  uint16_t Word() {
    const uint8_t lo = Byte();
    return static_cast<uint16_t>(lo | (Byte() << 8));
  }
};

inline uint16_t Dp(uint8_t offset) { return static_cast<uint16_t>((Apu.P << 8) | offset); }
inline uint8_t Read(uint16_t a) { return APU_ReadData(a); }
inline void Write(uint16_t a, uint8_t v) { APU_WriteData(a, v); }
inline uint16_t ReadWord(uint16_t a) {
  const uint8_t lo = Read(a);
  return static_cast<uint16_t>(lo | (Read(static_cast<uint16_t>(a + 1)) << 8));
}
inline uint16_t YA() { return static_cast<uint16_t>(Apu.A | (Apu.Y << 8)); }
inline void SetYA(uint16_t v) {
  Apu.A = static_cast<uint8_t>(v);
  Apu.Y = static_cast<uint8_t>(v >> 8);
}

inline void Push(uint8_t v) {
  Apu.Ram[0x100 | Apu.SP] = v;
  Apu.SP--;
}
inline uint8_t Pop() {
  Apu.SP++;
  return Apu.Ram[0x100 | Apu.SP];
}

inline uint8_t NZ(uint8_t v) {
  Apu.N = v >> 7;
  Apu.Z = v == 0;
  return v;
}
inline void NZ16(uint16_t v) {
  Apu.N = static_cast<uint8_t>(v >> 15);
  Apu.Z = v == 0;
}

// ---- arithmetic ----

inline uint8_t Adc(uint8_t a, uint8_t b) {
  const unsigned r = a + b + Apu.C;
  const uint8_t r8 = static_cast<uint8_t>(r);
  Apu.C = r > 0xFF;
  Apu.V = ((~(a ^ b) & (a ^ r8)) >> 7) & 1;
  Apu.H = !(r8 & 0x10);
  return NZ(r8);
}
inline uint8_t Sbc(uint8_t a, uint8_t b) {
  const uint8_t nb = static_cast<uint8_t>(~b);
  const unsigned r = a + nb + Apu.C;
  const uint8_t r8 = static_cast<uint8_t>(r);
  Apu.C = r > 0xFF;
  Apu.V = ((~(a ^ nb) & (a ^ r8)) >> 7) & 1;
  Apu.H = (r8 >> 4) & 1;
  return NZ(r8);
}
inline void Cmp(uint8_t a, uint8_t b) {
  Apu.C = a >= b;
  NZ(static_cast<uint8_t>(a - b));
}

// The ALU of rows 0-B, columns 4-9: by (opcode >> 5).
template <int Kind>
inline uint8_t Alu(uint8_t a, uint8_t b) {
  if constexpr (Kind == 0) return NZ(a | b);
  if constexpr (Kind == 1) return NZ(a & b);
  if constexpr (Kind == 2) return NZ(a ^ b);
  if constexpr (Kind == 3) {
    Cmp(a, b);
    return a;
  }
  if constexpr (Kind == 4) return Adc(a, b);
  return Sbc(a, b);
}

inline uint8_t Asl(uint8_t v) {
  Apu.C = v >> 7;
  return NZ(static_cast<uint8_t>(v << 1));
}
inline uint8_t Rol(uint8_t v) {
  const uint8_t c = Apu.C;
  Apu.C = v >> 7;
  return NZ(static_cast<uint8_t>((v << 1) | c));
}
inline uint8_t Lsr(uint8_t v) {
  Apu.C = v & 1;
  return NZ(static_cast<uint8_t>(v >> 1));
}
inline uint8_t Ror(uint8_t v) {
  const uint8_t c = Apu.C;
  Apu.C = v & 1;
  return NZ(static_cast<uint8_t>((v >> 1) | (c << 7)));
}
// Shifts and steps of rows 0-B, columns B and C: by (opcode >> 5).
template <int Kind>
inline uint8_t Modify(uint8_t v) {
  if constexpr (Kind == 0) return Asl(v);
  if constexpr (Kind == 1) return Rol(v);
  if constexpr (Kind == 2) return Lsr(v);
  if constexpr (Kind == 3) return Ror(v);
  if constexpr (Kind == 4) return NZ(static_cast<uint8_t>(v - 1));
  return NZ(static_cast<uint8_t>(v + 1));
}

// A 13-bit address and a bit number.
struct TMemBit {
  uint16_t Address;
  uint8_t Bit;
};
inline TMemBit MemBit(TOperands& o) {
  const uint16_t w = o.Word();
  return {static_cast<uint16_t>(w & 0x1FFF), static_cast<uint8_t>(w >> 13)};
}
inline uint8_t BitOf(TMemBit m) { return (Read(m.Address) >> m.Bit) & 1; }

// Branch: the displacement is added to the next instruction's address.
inline uint8_t Branch(TOperands& o, bool taken, uint8_t cycles) {
  const int8_t d = static_cast<int8_t>(o.Byte());
  if (!taken) return cycles;
  o.PC = static_cast<uint16_t>(o.PC + d);
  return static_cast<uint8_t>(cycles + 2);
}

// Effective addresses of the ALU group's columns.
template <int Op>
inline uint16_t AluAddress(TOperands& o) {
  constexpr int col = Op & 15;
  constexpr bool odd = Op & 0x10;
  if constexpr (col == 4) return odd ? Dp(static_cast<uint8_t>(o.Byte() + Apu.X)) : Dp(o.Byte());
  if constexpr (col == 5) return odd ? static_cast<uint16_t>(o.Word() + Apu.X) : o.Word();
  if constexpr (col == 6) return odd ? static_cast<uint16_t>(o.Word() + Apu.Y) : Dp(Apu.X);
  if constexpr (col == 7) {
    if constexpr (odd) return static_cast<uint16_t>(ReadWord(Dp(o.Byte())) + Apu.Y);
    return ReadWord(Dp(static_cast<uint8_t>(o.Byte() + Apu.X)));
  }
  return 0;
}

template <int Op>
[[gnu::always_inline]] inline uint8_t Execute() {
  TOperands o{static_cast<uint16_t>(Apu.PC + 1)};
  constexpr uint8_t cycles = kApuCycles[Op];
  constexpr int col = Op & 15;
  constexpr int row = Op >> 4;
  uint8_t spent = cycles;

  if constexpr (col == 1) {  // TCALL n
    const uint16_t at = static_cast<uint16_t>(0xFFDE - 2 * row);
    Push(static_cast<uint8_t>(o.PC >> 8));
    Push(static_cast<uint8_t>(o.PC));
    o.PC = static_cast<uint16_t>(Apu.Ram[at] | (Apu.Ram[at + 1] << 8));
  } else if constexpr (col == 2) {  // SET1 / CLR1 dp.bit
    const uint16_t a = Dp(o.Byte());
    const uint8_t mask = static_cast<uint8_t>(1u << (row >> 1));
    const uint8_t v = Read(a);
    Write(a, (row & 1) ? static_cast<uint8_t>(v & ~mask) : static_cast<uint8_t>(v | mask));
  } else if constexpr (col == 3) {  // BBS / BBC dp.bit,rel
    const uint8_t v = Read(Dp(o.Byte()));
    const bool set = (v >> (row >> 1)) & 1;
    spent = Branch(o, (row & 1) ? !set : set, cycles);
  } else if constexpr (col == 0 && (row & 1)) {  // conditional branches
    bool taken;
    switch (row >> 1) {
      case 0: taken = !Apu.N; break;
      case 1: taken = Apu.N; break;
      case 2: taken = !Apu.V; break;
      case 3: taken = Apu.V; break;
      case 4: taken = !Apu.C; break;
      case 5: taken = Apu.C; break;
      case 6: taken = !Apu.Z; break;
      default: taken = Apu.Z; break;
    }
    spent = Branch(o, taken, cycles);
  } else if constexpr (row < 0xC && col >= 4 && col <= 7) {  // A op memory
    Apu.A = Alu<(Op >> 5)>(Apu.A, Read(AluAddress<Op>(o)));
  } else if constexpr (row < 0xC && col == 8) {
    if constexpr (row & 1) {  // dp,#imm
      const uint8_t imm = o.Byte();
      const uint16_t a = Dp(o.Byte());
      const uint8_t r = Alu<(Op >> 5)>(Read(a), imm);
      if constexpr ((Op >> 5) != 3) Write(a, r);
    } else {  // A,#imm
      Apu.A = Alu<(Op >> 5)>(Apu.A, o.Byte());
    }
  } else if constexpr (row < 0xC && col == 9) {
    uint16_t dst;
    uint8_t src;
    if constexpr (row & 1) {  // (X),(Y)
      src = Read(Dp(Apu.Y));
      dst = Dp(Apu.X);
    } else {  // dp(d),dp(s): the source comes first
      src = Read(Dp(o.Byte()));
      dst = Dp(o.Byte());
    }
    const uint8_t r = Alu<(Op >> 5)>(Read(dst), src);
    if constexpr ((Op >> 5) != 3) Write(dst, r);
  } else if constexpr (row < 0xC && col == 0xB) {  // shifts and steps on dp / dp+X
    const uint8_t offset = o.Byte();
    const uint16_t a = (row & 1) ? Dp(static_cast<uint8_t>(offset + Apu.X)) : Dp(offset);
    Write(a, Modify<(Op >> 5)>(Read(a)));
  } else if constexpr (row < 0xC && col == 0xC) {
    if constexpr (row & 1) {  // on A
      Apu.A = Modify<(Op >> 5)>(Apu.A);
    } else {  // on !abs
      const uint16_t a = o.Word();
      Write(a, Modify<(Op >> 5)>(Read(a)));
    }
  } else {
    switch (Op) {
      // ---- column 0 ----
      case 0x00: break;  // NOP
      case 0x20: Apu.P = 0; break;
      case 0x40: Apu.P = 1; break;
      case 0x60: Apu.C = 0; break;
      case 0x80: Apu.C = 1; break;
      case 0xA0: Apu.I = 1; break;
      case 0xC0: Apu.I = 0; break;
      case 0xE0: Apu.V = Apu.H = 0; break;
      // ---- rows C-F, columns 4-9: moves ----
      case 0xC4: Write(Dp(o.Byte()), Apu.A); break;
      case 0xD4: Write(Dp(static_cast<uint8_t>(o.Byte() + Apu.X)), Apu.A); break;
      case 0xC5: Write(o.Word(), Apu.A); break;
      case 0xD5: Write(static_cast<uint16_t>(o.Word() + Apu.X), Apu.A); break;
      case 0xC6: Write(Dp(Apu.X), Apu.A); break;
      case 0xD6: Write(static_cast<uint16_t>(o.Word() + Apu.Y), Apu.A); break;
      case 0xC7: Write(ReadWord(Dp(static_cast<uint8_t>(o.Byte() + Apu.X))), Apu.A); break;
      case 0xD7: Write(static_cast<uint16_t>(ReadWord(Dp(o.Byte())) + Apu.Y), Apu.A); break;
      case 0xE4: case 0xF4: case 0xE5: case 0xF5: case 0xE6: case 0xF6: case 0xE7: case 0xF7:
        Apu.A = NZ(Read(AluAddress<Op - 0xE0>(o)));
        break;
      case 0xC8: Cmp(Apu.X, o.Byte()); break;
      case 0xD8: Write(Dp(o.Byte()), Apu.X); break;
      case 0xE8: Apu.A = NZ(o.Byte()); break;
      case 0xF8: Apu.X = NZ(Read(Dp(o.Byte()))); break;
      case 0xC9: Write(o.Word(), Apu.X); break;
      case 0xD9: Write(Dp(static_cast<uint8_t>(o.Byte() + Apu.Y)), Apu.X); break;
      case 0xE9: Apu.X = NZ(Read(o.Word())); break;
      case 0xF9: Apu.X = NZ(Read(Dp(static_cast<uint8_t>(o.Byte() + Apu.Y)))); break;
      // ---- column A ----
      case 0x0A: { const TMemBit m = MemBit(o); Apu.C |= BitOf(m); break; }
      case 0x2A: { const TMemBit m = MemBit(o); Apu.C |= BitOf(m) ^ 1; break; }
      case 0x4A: { const TMemBit m = MemBit(o); Apu.C &= BitOf(m); break; }
      case 0x6A: { const TMemBit m = MemBit(o); Apu.C &= BitOf(m) ^ 1; break; }
      case 0x8A: { const TMemBit m = MemBit(o); Apu.C ^= BitOf(m); break; }
      case 0xAA: { const TMemBit m = MemBit(o); Apu.C = BitOf(m); break; }
      case 0xCA: {
        const TMemBit m = MemBit(o);
        const uint8_t v = Read(m.Address);
        const uint8_t mask = static_cast<uint8_t>(1u << m.Bit);
        Write(m.Address, Apu.C ? static_cast<uint8_t>(v | mask) : static_cast<uint8_t>(v & ~mask));
        break;
      }
      case 0xEA: {
        const TMemBit m = MemBit(o);
        Write(m.Address, static_cast<uint8_t>(Read(m.Address) ^ (1u << m.Bit)));
        break;
      }
      case 0x1A: case 0x3A: {  // DECW / INCW dp
        const uint16_t a = Dp(o.Byte());
        const uint16_t v = static_cast<uint16_t>(ReadWord(a) + (Op == 0x3A ? 1 : -1));
        Write(a, static_cast<uint8_t>(v));
        Write(static_cast<uint16_t>(a + 1), static_cast<uint8_t>(v >> 8));
        NZ16(v);
        break;
      }
      case 0x5A: {  // CMPW YA,dp
        const uint16_t m = ReadWord(Dp(o.Byte()));
        const uint16_t ya = YA();
        Apu.C = ya >= m;
        NZ16(static_cast<uint16_t>(ya - m));
        break;
      }
      case 0x7A: case 0x9A: {  // ADDW / SUBW YA,dp
        const uint16_t m = ReadWord(Dp(o.Byte()));
        const uint16_t ya = YA();
        const uint16_t b = Op == 0x7A ? m : static_cast<uint16_t>(~m);
        const uint32_t r = ya + b + (Op == 0x7A ? 0 : 1);
        const uint16_t r16 = static_cast<uint16_t>(r);
        Apu.C = r > 0xFFFF;
        Apu.V = ((~(ya ^ b) & (ya ^ r16)) >> 15) & 1;
        Apu.H = Op == 0x7A ? !((r16 >> 8) & 1) : ((r16 >> 8) & 1);
        NZ16(r16);
        SetYA(r16);
        break;
      }
      case 0xBA: {  // MOVW YA,dp
        const uint16_t v = ReadWord(Dp(o.Byte()));
        SetYA(v);
        NZ16(v);
        break;
      }
      case 0xDA: {  // MOVW dp,YA
        const uint16_t a = Dp(o.Byte());
        Write(a, Apu.A);
        Write(static_cast<uint16_t>(a + 1), Apu.Y);
        break;
      }
      case 0xFA: {  // MOV dp(d),dp(s)
        const uint8_t v = Read(Dp(o.Byte()));
        Write(Dp(o.Byte()), v);
        break;
      }
      // ---- rows C-F, columns B and C ----
      case 0xCB: Write(Dp(o.Byte()), Apu.Y); break;
      case 0xDB: Write(Dp(static_cast<uint8_t>(o.Byte() + Apu.X)), Apu.Y); break;
      case 0xEB: Apu.Y = NZ(Read(Dp(o.Byte()))); break;
      case 0xFB: Apu.Y = NZ(Read(Dp(static_cast<uint8_t>(o.Byte() + Apu.X)))); break;
      case 0xCC: Write(o.Word(), Apu.Y); break;
      case 0xDC: Apu.Y = NZ(static_cast<uint8_t>(Apu.Y - 1)); break;
      case 0xEC: Apu.Y = NZ(Read(o.Word())); break;
      case 0xFC: Apu.Y = NZ(static_cast<uint8_t>(Apu.Y + 1)); break;
      // ---- column D ----
      case 0x0D: Push(APU_PackPSW()); break;
      case 0x2D: Push(Apu.A); break;
      case 0x4D: Push(Apu.X); break;
      case 0x6D: Push(Apu.Y); break;
      case 0x1D: Apu.X = NZ(static_cast<uint8_t>(Apu.X - 1)); break;
      case 0x3D: Apu.X = NZ(static_cast<uint8_t>(Apu.X + 1)); break;
      case 0x5D: Apu.X = NZ(Apu.A); break;
      case 0x7D: Apu.A = NZ(Apu.X); break;
      case 0x8D: Apu.Y = NZ(o.Byte()); break;
      case 0x9D: Apu.X = NZ(Apu.SP); break;
      case 0xAD: Cmp(Apu.Y, o.Byte()); break;
      case 0xBD: Apu.SP = Apu.X; break;
      case 0xCD: Apu.X = NZ(o.Byte()); break;
      case 0xDD: Apu.A = NZ(Apu.Y); break;
      case 0xED: Apu.C ^= 1; break;
      case 0xFD: Apu.Y = NZ(Apu.A); break;
      // ---- column E ----
      case 0x0E: case 0x4E: {  // TSET1 / TCLR1 !abs
        const uint16_t a = o.Word();
        const uint8_t v = Read(a);
        NZ(Apu.A & v);
        Write(a, Op == 0x0E ? static_cast<uint8_t>(v | Apu.A) : static_cast<uint8_t>(v & ~Apu.A));
        break;
      }
      case 0x1E: Cmp(Apu.X, Read(o.Word())); break;
      case 0x3E: Cmp(Apu.X, Read(Dp(o.Byte()))); break;
      case 0x5E: Cmp(Apu.Y, Read(o.Word())); break;
      case 0x7E: Cmp(Apu.Y, Read(Dp(o.Byte()))); break;
      case 0x2E: {  // CBNE dp,rel
        const uint8_t v = Read(Dp(o.Byte()));
        spent = Branch(o, v != Apu.A, cycles);
        break;
      }
      case 0xDE: {  // CBNE dp+X,rel
        const uint8_t v = Read(Dp(static_cast<uint8_t>(o.Byte() + Apu.X)));
        spent = Branch(o, v != Apu.A, cycles);
        break;
      }
      case 0x6E: {  // DBNZ dp,rel
        const uint16_t a = Dp(o.Byte());
        const uint8_t v = static_cast<uint8_t>(Read(a) - 1);
        Write(a, v);
        spent = Branch(o, v != 0, cycles);
        break;
      }
      case 0xFE:  // DBNZ Y,rel
        Apu.Y--;
        spent = Branch(o, Apu.Y != 0, cycles);
        break;
      case 0x8E: APU_UnpackPSW(Pop()); break;
      case 0xAE: Apu.A = Pop(); break;
      case 0xCE: Apu.X = Pop(); break;
      case 0xEE: Apu.Y = Pop(); break;
      case 0x9E: {  // DIV YA,X
        if (Apu.X == 0) break;
        const uint16_t ya = YA();
        const unsigned q = ya / Apu.X;
        Apu.Y = static_cast<uint8_t>(ya % Apu.X);
        Apu.A = NZ(static_cast<uint8_t>(q));
        Apu.V = q > 0xFF;
        break;
      }
      case 0xBE: {  // DAS
        const uint8_t a = Apu.A;
        uint8_t r = a;
        if ((a & 15) > 9 || !Apu.C) r = static_cast<uint8_t>(r - 6);
        const bool high = !Apu.C || a > 0x99;
        if (high) r = static_cast<uint8_t>(r - 0x60);
        Apu.C = !high;
        Apu.A = NZ(r);
        break;
      }
      // ---- column F ----
      case 0x0F: case 0xEF: case 0xFF: o.PC = Apu.PC; break;  // BRK, SLEEP, STOP
      case 0x1F: o.PC = ReadWord(static_cast<uint16_t>(o.Word() + Apu.X)); break;
      case 0x2F: spent = static_cast<uint8_t>(Branch(o, true, cycles) - 2); break;
      case 0x3F: {  // CALL !abs
        const uint16_t target = o.Word();
        Push(static_cast<uint8_t>(o.PC >> 8));
        Push(static_cast<uint8_t>(o.PC));
        o.PC = target;
        break;
      }
      case 0x4F: {  // PCALL up
        const uint8_t up = o.Byte();
        Push(static_cast<uint8_t>(o.PC >> 8));
        Push(static_cast<uint8_t>(o.PC));
        o.PC = static_cast<uint16_t>(0xFF00 | up);
        break;
      }
      case 0x5F: o.PC = o.Word(); break;
      case 0x6F: {  // RET
        const uint8_t lo = Pop();
        o.PC = static_cast<uint16_t>(lo | (Pop() << 8));
        break;
      }
      case 0x7F: {  // RETI
        APU_UnpackPSW(Pop());
        const uint8_t lo = Pop();
        o.PC = static_cast<uint16_t>(lo | (Pop() << 8));
        break;
      }
      case 0x8F: {  // MOV dp,#imm
        const uint8_t imm = o.Byte();
        Write(Dp(o.Byte()), imm);
        break;
      }
      case 0x9F: Apu.A = NZ(static_cast<uint8_t>((Apu.A >> 4) | (Apu.A << 4))); break;
      case 0xAF: Write(Dp(Apu.X++), Apu.A); break;
      case 0xBF: Apu.A = NZ(Read(Dp(Apu.X++))); break;
      case 0xCF: {  // MUL YA
        const uint16_t p = static_cast<uint16_t>(Apu.Y * Apu.A);
        SetYA(p);
        NZ16(p);
        break;
      }
      case 0xDF: {  // DAA
        const uint8_t a = Apu.A;
        uint8_t r = a;
        if ((a & 15) > 9) r = static_cast<uint8_t>(r + 6);
        const bool high = Apu.C || a > 0x99;
        if (high) r = static_cast<uint8_t>(r + 0x60);
        Apu.C = high;
        Apu.A = NZ(r);
        break;
      }
      default: break;
    }
  }
  Apu.PC = o.PC;
  return spent;
}

template <int Op>
uint8_t Handler() {
  return Execute<Op>();
}

}  // namespace

#define APU_H4(n) Handler<(n)>, Handler<(n) + 1>, Handler<(n) + 2>, Handler<(n) + 3>
#define APU_H16(n) APU_H4(n), APU_H4((n) + 4), APU_H4((n) + 8), APU_H4((n) + 12)
#define APU_H64(n) APU_H16(n), APU_H16((n) + 16), APU_H16((n) + 32), APU_H16((n) + 48)
constinit const TApuHandler kApuHandlers[256] = {APU_H64(0), APU_H64(64), APU_H64(128), APU_H64(192)};
#undef APU_H64
#undef APU_H16
#undef APU_H4

}  // namespace brovel
