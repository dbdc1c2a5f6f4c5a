// The Super FX instruction set: one handler per opcode and ALT mode, 1024
// entries, built by SFC_GSU_Init. Register-numbered opcodes have an entry
// per register or immediate (class templates over n), so nothing is decoded
// when an instruction runs.
//
// Every handler starts with R15 one past its opcode and the next byte in
// the pipeline. It reads its register operands first (so R15 as an operand
// is that address), advances R15 past the opcode and each operand byte it
// fetches, then writes its result: a write of R15 replaces the advanced
// value, and the byte already in the pipeline runs before the new address.
// Ordinary completion clears ALT1, ALT2 and B and selects R0 as source and
// destination again; prefixes and branches leave them.
#include <cstdlib>
#include <utility>

#include "frame/sram.h"
#include "sfc/chips/gsu.h"
#include "sfc/sfc_cpu.h"

void (*GSUOpTable[1024])();

namespace {

using THandler = void (*)();

TGSUState& G = GSUState;

inline void Advance() { G.R[15]++; }
inline void Complete() {
  G.SFR &= static_cast<uint16_t>(~(GSU_SFR_ALT1 | GSU_SFR_ALT2 | GSU_SFR_B));
  G.Sreg = G.Dreg = 0;
}
inline bool WithSet() { return (G.SFR & GSU_SFR_B) != 0; }
inline uint16_t Src() { return G.R[G.Sreg]; }
inline void SetZS(uint16_t r) {
  G.Z = r == 0;
  G.S = static_cast<uint8_t>(r >> 15);
}
// A register written by an instruction: R14 asks for a ROM-buffer reload
// before the next instruction.
inline void ToReg(int n, uint16_t v) {
  G.R[n] = v;
  if (n == 14) G.RFlag = 1;
}
inline void ToDest(uint16_t v) { ToReg(G.Dreg, v); }
inline uint16_t Fetch16() {
  const uint8_t low = SFC_GSU_Fetch();
  Advance();
  const uint8_t high = SFC_GSU_Fetch();
  Advance();
  return static_cast<uint16_t>(low | (high << 8));
}

// RAM words: the high byte at the index XOR 1, so at an odd address it lies
// below the low byte.
inline uint16_t ReadWord(uint16_t address) {
  const uint32_t i = SFC_GSU_RAMIndex(address);
  return static_cast<uint16_t>(SRAMBuffer[i] | (SRAMBuffer[i ^ 1] << 8));
}
inline void WriteWord(uint16_t address, uint16_t v) {
  const uint32_t i = SFC_GSU_RAMIndex(address);
  SRAMBuffer[i] = static_cast<uint8_t>(v);
  SRAMBuffer[i ^ 1] = static_cast<uint8_t>(v >> 8);
}
inline uint8_t ReadByte(uint16_t address) { return SRAMBuffer[SFC_GSU_RAMIndex(address)]; }
inline void WriteByte(uint16_t address, uint8_t v) { SRAMBuffer[SFC_GSU_RAMIndex(address)] = v; }

inline uint16_t SignExtend(uint8_t v) { return static_cast<uint16_t>(static_cast<int16_t>(static_cast<int8_t>(v))); }

// ---- control ----

void Stop() {
  G.GO = 0;
  G.StepsLeft = 0;  // the batch ends after this step
  if (!(G.CFGR & 0x80)) {
    G.SFR |= GSU_SFR_IRQ;
    SFCIRQLines |= 1;
    SFC_CPU_WakeFromWait();
  }
  Advance();
  Complete();
}

void Nop() {
  Advance();
  Complete();
}

void Cache() {
  const uint16_t base = G.R[15] & 0xFFF0;
  if (base != G.CBR) {
    G.CBR = base;
    G.CacheValid = 0;
  }
  Advance();
  Complete();
}

template <int Cond>
void Branch() {
  Advance();
  const int8_t e = static_cast<int8_t>(SFC_GSU_Fetch());
  Advance();
  bool taken;
  switch (Cond) {
    case 0: taken = true; break;                 // BRA
    case 1: taken = G.S == G.OV; break;          // BGE
    case 2: taken = G.S != G.OV; break;          // BLT
    case 3: taken = !G.Z; break;                 // BNE
    case 4: taken = G.Z; break;                  // BEQ
    case 5: taken = !G.S; break;                 // BPL
    case 6: taken = G.S; break;                  // BMI
    case 7: taken = !G.CY; break;                // BCC
    case 8: taken = G.CY; break;                 // BCS
    case 9: taken = !G.OV; break;                // BVC
    default: taken = G.OV; break;                // BVS
  }
  // R15 is A + 3 now; the target is A + 2 + e.
  if (taken) G.R[15] = static_cast<uint16_t>(G.R[15] - 1 + e);
}

void Loop() {
  Advance();
  const uint16_t r = static_cast<uint16_t>(G.R[12] - 1);
  G.R[12] = r;
  SetZS(r);
  if (r) G.R[15] = G.R[13];
  Complete();
}

template <int Bits>
void Alt() {
  G.SFR |= static_cast<uint16_t>(Bits << 8);
  Advance();
}

template <int N>
struct Link {
  static void Run() {
    G.R[11] = static_cast<uint16_t>(G.R[15] + N);
    Advance();
    Complete();
  }
};

template <int N>
struct Jmp {
  static void Run() {
    const uint16_t target = G.R[N];
    Advance();
    G.R[15] = target;
    Complete();
  }
};

template <int N>
struct Ljmp {
  static void Run() {
    const uint8_t bank = static_cast<uint8_t>(G.R[N]);
    const uint16_t target = Src();
    Advance();
    G.PBR = bank;
    G.R[15] = target;
    G.CacheValid = 0;
    Complete();
  }
};

// ---- prefixes and moves ----

template <int N>
struct To {
  static void Run() {
    if (WithSet()) {  // MOVE
      const uint16_t v = Src();
      Advance();
      ToReg(N, v);
      Complete();
    } else {
      G.Dreg = N;
      Advance();
    }
  }
};

template <int N>
struct With {
  static void Run() {
    G.Sreg = G.Dreg = N;
    G.SFR |= GSU_SFR_B;
    Advance();
  }
};

template <int N>
struct From {
  static void Run() {
    if (WithSet()) {  // MOVES
      const uint16_t v = G.R[N];
      Advance();
      ToDest(v);
      SetZS(v);
      G.OV = (v >> 7) & 1;
      Complete();
    } else {
      G.Sreg = N;
      Advance();
    }
  }
};

// ---- RAM ----

// STW and STB (Word false): Sreg to the RAM at Rn, n = 0-11.
template <bool Word>
struct Store {
  template <int N>
  struct At {
    static void Run() {
      const uint16_t address = G.R[N];
      const uint16_t v = Src();
      Advance();
      G.RAMAddr = address;
      if (Word) WriteWord(address, v);
      else WriteByte(address, static_cast<uint8_t>(v));
      Complete();
    }
  };
};

// LDW and LDB (Word false, zero-extended): Dreg from the RAM at Rn.
template <bool Word>
struct Load {
  template <int N>
  struct At {
    static void Run() {
      const uint16_t address = G.R[N];
      Advance();
      G.RAMAddr = address;
      ToDest(Word ? ReadWord(address) : ReadByte(address));
      Complete();
    }
  };
};

void Sbk() {
  const uint16_t v = Src();
  Advance();
  WriteWord(G.RAMAddr, v);
  Complete();
}

// LMS (Long false: the operand byte yy, address yy x 2) and LM (the
// operand word xxxx): Rn from the RAM word there.
template <bool Long>
struct LoadFrom {
  template <int N>
  struct At {
    static void Run() {
      Advance();
      uint16_t address;
      if (Long) {
        address = Fetch16();
      } else {
        address = static_cast<uint16_t>(SFC_GSU_Fetch() * 2);
        Advance();
      }
      G.RAMAddr = address;
      ToReg(N, ReadWord(address));
      Complete();
    }
  };
};

// SMS and SM: Rn to the RAM word at the operand address. They read their
// register after the operand bytes, before the last advance: R15 gives the
// address of the next instruction.
template <bool Long>
struct StoreTo {
  template <int N>
  struct At {
    static void Run() {
      Advance();
      uint16_t address = SFC_GSU_Fetch();
      if (Long) {
        Advance();
        address = static_cast<uint16_t>(address | (SFC_GSU_Fetch() << 8));
      } else {
        address = static_cast<uint16_t>(address * 2);
      }
      const uint16_t v = G.R[N];
      Advance();
      G.RAMAddr = address;
      WriteWord(address, v);
      Complete();
    }
  };
};

// ---- immediates and the ROM buffer ----

template <int N>
struct Ibt {
  static void Run() {
    Advance();
    const uint8_t v = SFC_GSU_Fetch();
    Advance();
    G.Operand = static_cast<uint16_t>((G.Operand & 0xFF00) | v);
    ToReg(N, SignExtend(v));
    Complete();
  }
};

template <int N>
struct Iwt {
  static void Run() {
    Advance();
    G.Operand = Fetch16();
    ToReg(N, G.Operand);
    Complete();
  }
};

enum { GETB, GETBH, GETBL, GETBS };

template <int Kind>
void GetB() {
  const uint16_t a = Src();
  Advance();
  const uint8_t b = G.ROMBuffer;
  uint16_t r;
  switch (Kind) {
    case GETB: r = b; break;
    case GETBH: r = static_cast<uint16_t>((a & 0xFF) | (b << 8)); break;
    case GETBL: r = static_cast<uint16_t>((a & 0xFF00) | b); break;
    default: r = SignExtend(b); break;
  }
  ToDest(r);
  Complete();
}

void GetC() {
  Advance();
  SFC_GSU_SetColor(G.ROMBuffer);
  Complete();
}

void RamB() {
  const uint16_t a = Src();
  Advance();
  G.RAMBR = a & 1;
  Complete();
}

void RomB() {
  const uint16_t a = Src();
  Advance();
  G.ROMBR = static_cast<uint8_t>(a);
  Complete();
}

// ---- arithmetic and logic ----

enum { ADD, ADC, SUB, SBC, CMP, AND, BIC, OR, XOR, MULT, UMULT };

template <int Op, bool Imm>
struct Alu {
  template <int N>
  struct At {
    static void Run() {
      const uint32_t a = Src();
      const uint32_t b = Imm ? static_cast<uint32_t>(N) : G.R[N];
      Advance();
      uint32_t r;
      switch (Op) {
        case ADD:
        case ADC:
          r = a + b + (Op == ADC ? G.CY : 0);
          G.OV = ((~(a ^ b) & (a ^ r)) >> 15) & 1;
          G.CY = (r >> 16) & 1;
          break;
        case SUB:
        case SBC:
        case CMP:
          r = a + (b ^ 0xFFFF) + (Op == SBC ? G.CY : 1);
          G.OV = (((a ^ b) & (a ^ r)) >> 15) & 1;
          G.CY = (r >> 16) & 1;
          break;
        case AND: r = a & b; break;
        case BIC: r = a & (b ^ 0xFFFF); break;
        case OR: r = a | b; break;
        case XOR: r = a ^ b; break;
        case MULT:
          r = static_cast<uint32_t>(static_cast<int8_t>(a & 0xFF) * static_cast<int8_t>(b & 0xFF));
          break;
        default: r = (a & 0xFF) * (b & 0xFF); break;  // UMULT
      }
      const uint16_t v = static_cast<uint16_t>(r);
      if (Op != CMP) ToDest(v);
      SetZS(v);
      Complete();
    }
  };
};

// INC and DEC (Delta -1): Rn itself, not Dreg.
template <int Delta>
struct Step {
  template <int N>
  struct At {
    static void Run() {
      const uint16_t v = static_cast<uint16_t>(G.R[N] + Delta);
      Advance();
      ToReg(N, v);
      SetZS(v);
      Complete();
    }
  };
};

// One-operand operations on Sreg, the result to Dreg.
enum { NOT, LSR, ROL, ROR, ASR, DIV2, SWAP, SEX, LOB, HIB };

template <int Op>
void Unary() {
  const uint16_t a = Src();
  Advance();
  uint16_t r;
  switch (Op) {
    case NOT: r = static_cast<uint16_t>(a ^ 0xFFFF); break;
    case LSR: r = a >> 1; G.CY = a & 1; break;
    case ROL: r = static_cast<uint16_t>((a << 1) | G.CY); G.CY = a >> 15; break;
    case ROR: r = static_cast<uint16_t>((a >> 1) | (G.CY << 15)); G.CY = a & 1; break;
    case ASR: r = static_cast<uint16_t>((a >> 1) | (a & 0x8000)); G.CY = a & 1; break;
    case DIV2: r = a == 0xFFFF ? 0 : static_cast<uint16_t>((a >> 1) | (a & 0x8000)); G.CY = a & 1; break;
    case SWAP: r = static_cast<uint16_t>((a >> 8) | (a << 8)); break;
    case SEX: r = SignExtend(static_cast<uint8_t>(a)); break;
    case LOB: r = a & 0xFF; break;
    default: r = a >> 8; break;  // HIB
  }
  ToDest(r);
  if (Op == LOB || Op == HIB) {
    G.Z = r == 0;
    G.S = (r >> 7) & 1;
  } else {
    SetZS(r);
  }
  Complete();
}

void Merge() {
  const uint16_t r = static_cast<uint16_t>((G.R[7] & 0xFF00) | (G.R[8] >> 8));
  Advance();
  ToDest(r);
  G.S = (r & 0x8080) != 0;
  G.OV = (r & 0xC0C0) != 0;
  G.CY = (r & 0xE0E0) != 0;
  G.Z = (r & 0xF0F0) != 0;  // set when the tested bits are not all zero
  Complete();
}

template <bool Long>
void FMult() {
  const int32_t p = static_cast<int16_t>(Src()) * static_cast<int16_t>(G.R[6]);
  Advance();
  const uint32_t u = static_cast<uint32_t>(p);
  if (Long) G.R[4] = static_cast<uint16_t>(u);
  const uint16_t high = static_cast<uint16_t>(u >> 16);
  ToDest(high);
  SetZS(high);
  G.CY = (u >> 15) & 1;
  Complete();
}

// ---- pixels and colour ----

void Plot() {
  Advance();
  G.PlotProc();
  G.R[1]++;
  Complete();
}

void Rpix() {
  Advance();
  const uint8_t c = G.RpixProc();
  ToDest(c);
  G.Z = c == 0;
  G.S = 0;
  Complete();
}

void Color() {
  const uint16_t a = Src();
  Advance();
  SFC_GSU_SetColor(static_cast<uint8_t>(a));
  Complete();
}

void CMode() {
  const uint16_t a = Src();
  Advance();
  G.POR = static_cast<uint8_t>(a);
  Complete();
}

// ---- the table ----

void Put(int alt, int opcode, THandler h) { GSUOpTable[alt * 256 + opcode] = h; }
// One handler for all four ALT modes.
void PutAll(int opcode, THandler h) {
  for (int alt = 0; alt < 4; alt++) Put(alt, opcode, h);
}

// Entries first .. first + count - 1 of one ALT mode from F<Base>,
// F<Base + 1> ...
template <template <int> class F, int Base, size_t... I>
void Fill(int alt, int first, std::index_sequence<I...>) {
  const THandler hs[] = {F<Base + static_cast<int>(I)>::Run...};
  for (size_t i = 0; i < sizeof...(I); i++) Put(alt, first + static_cast<int>(i), hs[i]);
}
template <template <int> class F, int Base, size_t Count>
void Fill(int alt, int first) {
  Fill<F, Base>(alt, first, std::make_index_sequence<Count>());
}
template <template <int> class F, int Base, size_t Count>
void FillAll(int first) {
  for (int alt = 0; alt < 4; alt++) Fill<F, Base, Count>(alt, first);
}

}  // namespace

void SFC_GSU_BuildOpTable() {
  for (auto& h : GSUOpTable) h = nullptr;
  PutAll(0x00, Stop);
  PutAll(0x01, Nop);
  PutAll(0x02, Cache);
  PutAll(0x03, Unary<LSR>);
  PutAll(0x04, Unary<ROL>);
  const THandler branches[11] = {Branch<0>, Branch<1>, Branch<2>, Branch<3>, Branch<4>, Branch<5>,
                                 Branch<6>, Branch<7>, Branch<8>, Branch<9>, Branch<10>};
  for (int i = 0; i < 11; i++) PutAll(0x05 + i, branches[i]);
  FillAll<To, 0, 16>(0x10);
  FillAll<With, 0, 16>(0x20);
  for (int alt = 0; alt < 4; alt++) {
    if (alt & 1) {
      Fill<Store<false>::At, 0, 12>(alt, 0x30);
      Fill<Load<false>::At, 0, 12>(alt, 0x40);
      Put(alt, 0x4C, Rpix);
      Put(alt, 0x4E, CMode);
      Put(alt, 0x96, Unary<DIV2>);
      Fill<Ljmp, 8, 6>(alt, 0x98);
      Put(alt, 0x9F, FMult<true>);
      Fill<LoadFrom<false>::At, 0, 16>(alt, 0xA0);
      Fill<LoadFrom<true>::At, 0, 16>(alt, 0xF0);
    } else {
      Fill<Store<true>::At, 0, 12>(alt, 0x30);
      Fill<Load<true>::At, 0, 12>(alt, 0x40);
      Put(alt, 0x4C, Plot);
      Put(alt, 0x4E, Color);
      Put(alt, 0x96, Unary<ASR>);
      Fill<Jmp, 8, 6>(alt, 0x98);
      Put(alt, 0x9F, FMult<false>);
    }
  }
  Fill<Ibt, 0, 16>(0, 0xA0);
  Fill<StoreTo<false>::At, 0, 16>(2, 0xA0);
  Fill<Iwt, 0, 16>(0, 0xF0);
  Fill<StoreTo<true>::At, 0, 16>(2, 0xF0);
  PutAll(0x3C, Loop);
  PutAll(0x3D, Alt<1>);
  PutAll(0x3E, Alt<2>);
  PutAll(0x3F, Alt<3>);
  PutAll(0x4D, Unary<SWAP>);
  PutAll(0x4F, Unary<NOT>);
  Fill<Alu<ADD, false>::At, 0, 16>(0, 0x50);
  Fill<Alu<ADC, false>::At, 0, 16>(1, 0x50);
  Fill<Alu<ADD, true>::At, 0, 16>(2, 0x50);
  Fill<Alu<ADC, true>::At, 0, 16>(3, 0x50);
  Fill<Alu<SUB, false>::At, 0, 16>(0, 0x60);
  Fill<Alu<SBC, false>::At, 0, 16>(1, 0x60);
  Fill<Alu<SUB, true>::At, 0, 16>(2, 0x60);
  Fill<Alu<CMP, false>::At, 0, 16>(3, 0x60);
  PutAll(0x70, Merge);
  Fill<Alu<AND, false>::At, 1, 15>(0, 0x71);
  Fill<Alu<BIC, false>::At, 1, 15>(1, 0x71);
  Fill<Alu<AND, true>::At, 1, 15>(2, 0x71);
  Fill<Alu<BIC, true>::At, 1, 15>(3, 0x71);
  Fill<Alu<MULT, false>::At, 0, 16>(0, 0x80);
  Fill<Alu<UMULT, false>::At, 0, 16>(1, 0x80);
  Fill<Alu<MULT, true>::At, 0, 16>(2, 0x80);
  Fill<Alu<UMULT, true>::At, 0, 16>(3, 0x80);
  PutAll(0x90, Sbk);
  FillAll<Link, 1, 4>(0x91);
  PutAll(0x95, Unary<SEX>);
  PutAll(0x97, Unary<ROR>);
  PutAll(0x9E, Unary<LOB>);
  FillAll<From, 0, 16>(0xB0);
  PutAll(0xC0, Unary<HIB>);
  Fill<Alu<OR, false>::At, 1, 15>(0, 0xC1);
  Fill<Alu<XOR, false>::At, 1, 15>(1, 0xC1);
  Fill<Alu<OR, true>::At, 1, 15>(2, 0xC1);
  Fill<Alu<XOR, true>::At, 1, 15>(3, 0xC1);
  FillAll<Step<1>::At, 0, 15>(0xD0);
  Put(0, 0xDF, GetC);
  Put(1, 0xDF, GetC);
  Put(2, 0xDF, RamB);
  Put(3, 0xDF, RomB);
  FillAll<Step<-1>::At, 0, 15>(0xE0);
  Put(0, 0xEF, GetB<GETB>);
  Put(1, 0xEF, GetB<GETBH>);
  Put(2, 0xEF, GetB<GETBL>);
  Put(3, 0xEF, GetB<GETBS>);
  for (auto h : GSUOpTable)
    if (!h) std::abort();  // every slot has a handler
}
