/*
 * Interprets a subset of real-mode x86 opcodes, with one handler per opcode byte that completes in
 * a single step. Step advances Phase: a fetch step reads the opcode at CS:IP, and the execute step
 * moves pending prefixes into Taken and calls the handler from kOpcodes. Far JMP and REP STOSB go
 * on through extra phases, while unsupported opcodes and operand forms set the stopped phase.
 * Memory is read through ReadPages when present, or otherwise through the Read callback; writes
 * use Write and ports use the port callbacks. Register snapshots pack into a 52-byte little-endian
 * layout.
 */
#include "cpu/cpu_x86.h"

#include <array>

namespace {

// The FLAGS word of the live flags: bits 12-15 set, 3 and 5 clear.
uint16_t CPU_X86_PackFlags(const TX86State& s);

using TOpcode = void (*)(TX86State& s);

// ---- registers ----

uint16_t Reg16(const TX86State& s, int r) { return static_cast<uint16_t>(s.R[r & 7]); }
// R slots are 32 bits and the upper half is kept. Callers pass ModRM or Opcode whole, and the mask
// keeps their low three bits: $43 selects slot 3.
void SetReg16(TX86State& s, int r, uint32_t v) { s.R[r & 7] = (s.R[r & 7] & 0xFFFF0000u) | (v & 0xFFFF); }
// Byte registers: AL CL DL BL AH CH DH BH.
uint8_t Reg8(const TX86State& s, int r) {
  // Bit 2 picks the high byte: r=4 is the high byte of slot 0, r=5 of slot 1. Callers pass ModRM,
  // or ModRM >> 3 for the reg field.
  return static_cast<uint8_t>(s.R[r & 3] >> ((r & 4) ? 8 : 0));
}
void SetReg8(TX86State& s, int r, uint32_t v) {
  const int shift = (r & 4) ? 8 : 0;
  uint32_t& slot = s.R[r & 3];
  slot = (slot & ~(0xFFu << shift)) | ((v & 0xFF) << shift);
}

void Stop(TX86State& s) { s.Phase = X86_PHASE_STOPPED; }

// ---- memory ----

uint8_t ReadByte(TX86State& s, uint16_t seg, uint16_t off) {
  const uint32_t a = CPU_X86_Physical(seg, off);
  // Memory is split into 32 KiB pages. A page pointer for a >> 15 serves the read at a & $7FFF,
  // and a null table or null page falls back to Read. Writes always go through Write.
  if (s.ReadPages) {
    if (const uint8_t* page = s.ReadPages[a >> 15]) return page[a & 0x7FFF];
  }
  return s.Read(a);
}
void WriteByte(TX86State& s, uint16_t seg, uint16_t off, uint8_t v) {
  s.Write(CPU_X86_Physical(seg, off), v);
}
// A word is two bytes, the second at offset + 1 in the same segment.
uint16_t ReadWord(TX86State& s, uint16_t seg, uint16_t off) {
  // The low byte is read first. The second byte wraps within the segment, so a word at offset
  // $FFFF takes its high byte from offset $0000.
  const uint8_t lo = ReadByte(s, seg, off);
  return static_cast<uint16_t>(lo | ReadByte(s, seg, static_cast<uint16_t>(off + 1)) << 8);
}
void WriteWord(TX86State& s, uint16_t seg, uint16_t off, uint16_t v) {
  WriteByte(s, seg, off, static_cast<uint8_t>(v));
  WriteByte(s, seg, static_cast<uint16_t>(off + 1), static_cast<uint8_t>(v >> 8));
}

// Reads at CS:IP and steps IP past each byte.
uint8_t Fetch(TX86State& s) { return ReadByte(s, s.Seg[X86_CS], s.IP++); }
uint16_t FetchWord(TX86State& s) {
  const uint8_t lo = Fetch(s);
  return static_cast<uint16_t>(lo | Fetch(s) << 8);
}

// Forms of the ModRM memory operand that exist here: mod 00 with every r/m
// (r/m 6 a direct 16-bit address) and mod 01 with r/m 4 ([SI + disp8]).
// Sets EffSeg and EffOff; false (the processor stopped) for any other form.
bool EffectiveAddress(TX86State& s) {
  // BP-based forms default to SS and the others to DS, and a taken segment override keeps the
  // EffSeg its prefix set. The direct and disp8 forms fetch from the instruction stream, so
  // callers must run this before fetching any immediate that follows. Example: SI=$0010 with disp8
  // $F0 gives offset $0000.
  const int mod = s.ModRM >> 6;
  const int rm = s.ModRM & 7;
  int seg = X86_DS;
  uint16_t off = 0;
  if (mod == 0) {
    switch (rm) {
      case 0: off = static_cast<uint16_t>(Reg16(s, X86_BX) + Reg16(s, X86_SI)); break;
      case 1: off = static_cast<uint16_t>(Reg16(s, X86_BX) + Reg16(s, X86_DI)); break;
      case 2: off = static_cast<uint16_t>(Reg16(s, X86_BP) + Reg16(s, X86_SI)); seg = X86_SS; break;
      case 3: off = static_cast<uint16_t>(Reg16(s, X86_BP) + Reg16(s, X86_DI)); seg = X86_SS; break;
      case 4: off = Reg16(s, X86_SI); break;
      case 5: off = Reg16(s, X86_DI); break;
      case 6: off = FetchWord(s); break;
      default: off = Reg16(s, X86_BX); break;
    }
  } else if (mod == 1 && rm == 4) {
    off = static_cast<uint16_t>(Reg16(s, X86_SI) + static_cast<int8_t>(Fetch(s)));
  } else {
    Stop(s);
    return false;
  }
  if (!(s.Taken & X86_PREFIX_SEGMENT)) s.EffSeg = s.Seg[seg];
  s.EffOff = off;
  return true;
}

// ---- flags ----

// PF of every low byte: 1 for an even number of set bits.
constexpr std::array<uint8_t, 256> BuildParity() {
  // $03 maps to 1 and $01 to 0.
  std::array<uint8_t, 256> t{};
  for (int v = 0; v < 256; v++) {
    int bits = 0;
    for (int b = 0; b < 8; b++) bits += (v >> b) & 1;
    t[v] = (bits & 1) == 0;
  }
  return t;
}
constexpr std::array<uint8_t, 256> kParity = BuildParity();

uint8_t Parity(uint32_t v) { return kParity[v & 0xFF]; }

template <int Bits>
void ResultFlags(TX86State& s, uint32_t r) {
  constexpr uint32_t mask = (1u << Bits) - 1;
  // ZF ignores the carry bits above the width, SF is the width's top bit, and PF looks only at the
  // low byte.
  s.ZF = (r & mask) == 0;
  s.SF = (r >> (Bits - 1)) & 1;
  s.PF = Parity(r);
}

// The eight operations by their 3-bit field: ADD OR ADC SBB AND SUB XOR
// CMP. Returns the result (CMP's is not stored by the callers).
template <int Bits>
[[gnu::always_inline]] inline uint32_t Alu(TX86State& s, int op, uint32_t a, uint32_t b) {
  constexpr uint32_t mask = (1u << Bits) - 1;
  constexpr uint32_t sign = 1u << (Bits - 1);
  uint32_t r;
  // Sums and differences keep 32 bits, so bit Bits holds the carry, or after a borrow the wrapped
  // high bits: 8-bit $00 - $01 is $FFFFFFFF, giving CF=1 and result $FF. AF is the carry or borrow
  // across bit 4. For addition, OF means the result's sign differs from both operands; for
  // subtraction, the operands differ in sign and the result's sign differs from a's.
  switch (op & 7) {
    case 1: r = a | b; break;
    case 4: r = a & b; break;
    case 6: r = a ^ b; break;
    case 0:
    case 2:
      r = a + b + (op == 2 ? s.CF : 0);
      s.CF = (r >> Bits) & 1;
      s.OF = ((a ^ r) & (b ^ r) & sign) != 0;
      s.AF = ((a ^ b ^ r) & 0x10) != 0;
      ResultFlags<Bits>(s, r);
      return r & mask;
    default:  // 3 SBB, 5 SUB, 7 CMP
      r = a - b - (op == 3 ? s.CF : 0);
      s.CF = (r >> Bits) & 1;
      s.OF = ((a ^ b) & (a ^ r) & sign) != 0;
      s.AF = ((a ^ b ^ r) & 0x10) != 0;
      ResultFlags<Bits>(s, r);
      return r & mask;
  }
  // OR, AND, XOR: CF and OF cleared, AF kept.
  s.CF = 0;
  s.OF = 0;
  ResultFlags<Bits>(s, r);
  return r;
}

// INC and DEC: CF kept.
template <int Bits>
uint32_t IncDec(TX86State& s, uint32_t a, bool dec) {
  constexpr uint32_t mask = (1u << Bits) - 1;
  constexpr uint32_t sign = 1u << (Bits - 1);
  // OF is set when INC reaches the sign value ($7F to $80) or DEC leaves it ($80 to $7F). AF is
  // set when the low nibble carries into or borrows from bit 4.
  const uint32_t r = (dec ? a - 1 : a + 1) & mask;
  s.OF = dec ? a == sign : r == sign;
  s.AF = dec ? (a & 0xF) == 0 : (r & 0xF) == 0;
  ResultFlags<Bits>(s, r);
  return r;
}

// ---- instructions ----

void Unimplemented(TX86State& s) { Stop(s); }

// Prefixes: a segment override makes its segment the effective one.
template <int Segment>
void SegmentPrefix(TX86State& s) {
  // Taken holds any earlier prefixes, so a chain keeps them all. The execute step clears Prefix
  // after moving it into Taken, so the set applies only to the next non-prefix instruction. The
  // EffSeg set here is the segment EffectiveAddress and MovALMem later use.
  s.Prefix = s.Taken | X86_PREFIX_SEGMENT;
  s.EffSeg = s.Seg[Segment];
}
void RepPrefix(TX86State& s) { s.Prefix = s.Taken | X86_PREFIX_REP; }

// x2/x3 with a register operand by the reg field and r/m as the source.
// ADD r8, r/m8 (02) also takes the mod 00 memory form; OR, XOR and CMP r8
// (0A, 32, 3A) and every r16 form only registers.
void AluReg8RM(TX86State& s) {
  s.ModRM = Fetch(s);
  // The operation comes from opcode bits 3-5: $02 ADD, $0A OR, $32 XOR, $3A CMP. CMP (7) only sets
  // flags.
  const int reg = (s.ModRM >> 3) & 7;
  const int op = (s.Opcode >> 3) & 7;
  uint8_t src;
  if (s.ModRM >= 0xC0) {
    src = Reg8(s, s.ModRM);
  } else if (s.Opcode == 0x02 && s.ModRM < 0x40) {
    if (!EffectiveAddress(s)) return;
    src = ReadByte(s, s.EffSeg, s.EffOff);
  } else {
    Stop(s);
    return;
  }
  const uint32_t r = Alu<8>(s, op, Reg8(s, reg), src);
  if (op != 7) SetReg8(s, reg, r);
}
void AluReg16RM(TX86State& s) {
  s.ModRM = Fetch(s);
  // The table routes $03, $0B and so on through $3B here.
  if (s.ModRM < 0xC0) {
    Stop(s);
    return;
  }
  const int reg = (s.ModRM >> 3) & 7;
  const int op = (s.Opcode >> 3) & 7;
  const uint32_t r = Alu<16>(s, op, Reg16(s, reg), Reg16(s, s.ModRM));
  if (op != 7) SetReg16(s, reg, r);
}
void AluALImm(TX86State& s) {
  // Routed from $04, $0C and so on through $3C; AluAXImm gets $05 through $3D. The immediate
  // follows the opcode.
  const int op = (s.Opcode >> 3) & 7;
  const uint32_t r = Alu<8>(s, op, Reg8(s, X86_AX), Fetch(s));
  if (op != 7) SetReg8(s, X86_AX, r);
}
void AluAXImm(TX86State& s) {
  const int op = (s.Opcode >> 3) & 7;
  const uint32_t r = Alu<16>(s, op, Reg16(s, X86_AX), FetchWord(s));
  if (op != 7) SetReg16(s, X86_AX, r);
}

void PushES(TX86State& s) {
  // SP is lowered first, and the word goes to SS:new SP with its low byte at the lower address.
  const uint16_t sp = static_cast<uint16_t>(Reg16(s, X86_SP) - 2);
  SetReg16(s, X86_SP, sp);
  WriteWord(s, s.Seg[X86_SS], sp, s.Seg[X86_ES]);
}

// The register comes from the opcode's low three bits: $40-$47 INC, $48-$4F DEC. CF is kept.
void IncReg16(TX86State& s) { SetReg16(s, s.Opcode, IncDec<16>(s, Reg16(s, s.Opcode), false)); }
void DecReg16(TX86State& s) { SetReg16(s, s.Opcode, IncDec<16>(s, Reg16(s, s.Opcode), true)); }

void JumpBy(TX86State& s, uint8_t displacement) {
  // The displacement is sign-extended and added to the IP after the operand: IP $0102 with $FE
  // gives $0100.
  s.IP = static_cast<uint16_t>(s.IP + static_cast<int8_t>(displacement));
}

// 70-75 and 78-7B: the condition by the low nibble (odd: negated).
void JumpShort(TX86State& s) {
  // The displacement is fetched even when not taken, so IP always passes it. Opcode bits 1-3
  // choose the flag: $70/$71 OF, $72/$73 CF, $74/$75 ZF, $78/$79 SF, $7A/$7B PF. $75 with ZF=0
  // compares 0 with 1 and jumps.
  const uint8_t d = Fetch(s);
  bool c;
  switch ((s.Opcode >> 1) & 7) {
    case 0: c = s.OF; break;
    case 1: c = s.CF; break;
    case 2: c = s.ZF; break;
    case 4: c = s.SF; break;
    default: c = s.PF; break;  // 5
  }
  if (c != (s.Opcode & 1)) JumpBy(s, d);
}

// 80 and 82: ALU r/m8, imm8, register form.
void Group80(TX86State& s) {
  // The reg field is the operation and r/m the register; the imm8 follows ModRM.
  s.ModRM = Fetch(s);
  if (s.ModRM < 0xC0) {
    Stop(s);
    return;
  }
  const int op = (s.ModRM >> 3) & 7;
  const uint32_t r = Alu<8>(s, op, Reg8(s, s.ModRM), Fetch(s));
  if (op != 7) SetReg8(s, s.ModRM, r);
}

// 81: ALU r/m16, imm16: every operation on a register; on memory (mod 00)
// only CMP.
void Group81(TX86State& s) {
  // EffectiveAddress runs before the immediate fetch, because a direct address precedes the
  // immediate. The CMP result is dropped and memory is not written.
  s.ModRM = Fetch(s);
  const int op = (s.ModRM >> 3) & 7;
  if (s.ModRM >= 0xC0) {
    const uint32_t r = Alu<16>(s, op, Reg16(s, s.ModRM), FetchWord(s));
    if (op != 7) SetReg16(s, s.ModRM, r);
    return;
  }
  if (s.ModRM >= 0x40 || op != 7) {
    Stop(s);
    return;
  }
  if (!EffectiveAddress(s)) return;
  const uint16_t imm = FetchWord(s);
  Alu<16>(s, 7, ReadWord(s, s.EffSeg, s.EffOff), imm);
}

// 83: stops once its ModRM byte is fetched.
void Group83(TX86State& s) {
  // IP has already passed the ModRM byte when the core stops.
  s.ModRM = Fetch(s);
  Stop(s);
}

void MovReg8RM(TX86State& s) {
  s.ModRM = Fetch(s);
  if (s.ModRM < 0xC0) {
    Stop(s);
    return;
  }
  // ModRM >> 3 brings the reg field down to the bits SetReg8 masks.
  SetReg8(s, s.ModRM >> 3, Reg8(s, s.ModRM));
}

// 8B: register, mod 00 and [SI + disp8].
void MovReg16RM(TX86State& s) {
  s.ModRM = Fetch(s);
  uint16_t v;
  if (s.ModRM >= 0xC0) {
    v = Reg16(s, s.ModRM);
  } else {
    // Only the memory forms that EffectiveAddress accepts get through; any other stops there.
    if (!EffectiveAddress(s)) return;
    v = ReadWord(s, s.EffSeg, s.EffOff);
  }
  SetReg16(s, s.ModRM >> 3, v);
}

void MovRM16Sreg(TX86State& s) {
  s.ModRM = Fetch(s);
  if (s.ModRM < 0xC0) {
    Stop(s);
    return;
  }
  // The low two bits of the reg field index Seg.
  SetReg16(s, s.ModRM, s.Seg[(s.ModRM >> 3) & 3]);
}

// 8E: register form and mod 00.
void MovSregRM16(TX86State& s) {
  s.ModRM = Fetch(s);
  uint16_t v;
  if (s.ModRM >= 0xC0) {
    v = Reg16(s, s.ModRM);
  } else if (s.ModRM < 0x40) {
    if (!EffectiveAddress(s)) return;
    v = ReadWord(s, s.EffSeg, s.EffOff);
  } else {
    Stop(s);
    return;
  }
  s.Seg[(s.ModRM >> 3) & 3] = v;
}

void Nop(TX86State&) {}

void XchgAX(TX86State& s) {
  // The opcode's low bits, $91-$97, pick the register; $90 is Nop.
  const uint16_t ax = Reg16(s, X86_AX);
  SetReg16(s, X86_AX, Reg16(s, s.Opcode));
  SetReg16(s, s.Opcode, ax);
}

// AL is sign-extended: $80 becomes $FF80.
void Cbw(TX86State& s) { SetReg16(s, X86_AX, static_cast<uint16_t>(static_cast<int8_t>(Reg8(s, X86_AX)))); }
void Cwd(TX86State& s) { SetReg16(s, X86_DX, (Reg16(s, X86_AX) & 0x8000) ? 0xFFFF : 0); }

void Sahf(TX86State& s) {
  // AH bits 0, 1, 2, 4, 6 and 7 load CF, Bit1, PF, AF, ZF and SF; bits 3 and 5 are ignored.
  const uint8_t ah = Reg8(s, 4);
  s.CF = ah & 1;
  s.Bit1 = (ah >> 1) & 1;
  s.PF = (ah >> 2) & 1;
  s.AF = (ah >> 4) & 1;
  s.ZF = (ah >> 6) & 1;
  s.SF = (ah >> 7) & 1;
}
// SetReg8 keeps only the low byte of the packed FLAGS, so AH receives bits 0-7 with bits 3 and 5
// clear.
void Lahf(TX86State& s) { SetReg8(s, 4, CPU_X86_PackFlags(s)); }

// A0: MOV AL, [moffs16]; a segment override applies.
void MovALMem(TX86State& s) {
  const uint16_t off = FetchWord(s);
  // EffSeg is used only with a taken override, since otherwise it may hold a value left by an
  // earlier instruction.
  const uint16_t seg = (s.Taken & X86_PREFIX_SEGMENT) ? s.EffSeg : s.Seg[X86_DS];
  SetReg8(s, X86_AX, ReadByte(s, seg, off));
}

// AND (op 4) only sets flags; AL is kept.
void TestALImm(TX86State& s) { Alu<8>(s, 4, Reg8(s, X86_AX), Fetch(s)); }

// DF=0 counts up and DF=1 down; SetReg16 wraps $0000 - 1 to $FFFF.
void StepDI(TX86State& s) { SetReg16(s, X86_DI, Reg16(s, X86_DI) + (s.DF ? -1 : 1)); }

// AA: STOSB; with REP the loop of phases 9-11.
void Stosb(TX86State& s) {
  // With REP nothing is stored here. REP_CHECK ends the loop when CX=0; otherwise REP_STORE stores
  // AL at ES:DI and steps DI, and REP_COUNT lowers CX and returns to the check. CX=2 takes seven
  // steps after execute: check, store, count, check, store, count, check.
  if (s.Taken & X86_PREFIX_REP) {
    s.Phase = X86_PHASE_REP_CHECK;
    return;
  }
  WriteByte(s, s.Seg[X86_ES], Reg16(s, X86_DI), Reg8(s, X86_AX));
  StepDI(s);
}

// AC: LODSB from DS:SI; neither an override nor REP applies.
void Lodsb(TX86State& s) {
  // SI steps by DF in the same way as DI in StepDI.
  SetReg8(s, X86_AX, ReadByte(s, s.Seg[X86_DS], Reg16(s, X86_SI)));
  SetReg16(s, X86_SI, Reg16(s, X86_SI) + (s.DF ? -1 : 1));
}

void MovReg8Imm(TX86State& s) { SetReg8(s, s.Opcode, Fetch(s)); }
void MovReg16Imm(TX86State& s) { SetReg16(s, s.Opcode, FetchWord(s)); }

// E0-E2: LOOPNZ, LOOPZ, LOOP.
void Loop(TX86State& s) {
  const uint8_t d = Fetch(s);
  // CX is decremented before the test, with no flag changes. CX=1 falls through, while CX=0 wraps
  // to $FFFF and jumps. LOOPNZ and LOOPZ also require ZF clear or set.
  const uint16_t cx = static_cast<uint16_t>(Reg16(s, X86_CX) - 1);
  SetReg16(s, X86_CX, cx);
  bool jump = cx != 0;
  if (s.Opcode == 0xE0) jump = jump && !s.ZF;
  if (s.Opcode == 0xE1) jump = jump && s.ZF;
  if (jump) JumpBy(s, d);
}
void Jcxz(TX86State& s) {
  const uint8_t d = Fetch(s);
  // CX is only tested, not changed.
  if (Reg16(s, X86_CX) == 0) JumpBy(s, d);
}

// The immediate port number is one byte, zero-extended; the DX forms use all 16 bits.
void InALImm(TX86State& s) { SetReg8(s, X86_AX, s.PortRead(Fetch(s))); }
void InALDX(TX86State& s) { SetReg8(s, X86_AX, s.PortRead(Reg16(s, X86_DX))); }
void OutImmAL(TX86State& s) { s.PortWrite(Fetch(s), Reg8(s, X86_AX)); }
void OutDXAL(TX86State& s) { s.PortWrite(Reg16(s, X86_DX), Reg8(s, X86_AX)); }

void JumpNear(TX86State& s) {
  // The 16-bit add wraps, so $FFFE moves IP back two.
  const uint16_t d = FetchWord(s);
  s.IP = static_cast<uint16_t>(s.IP + d);
}
void JumpShortAlways(TX86State& s) { JumpBy(s, Fetch(s)); }

// EA: the offset's low byte now, the other three bytes in phases 4-6.
void JumpFar(TX86State& s) {
  // CS and IP change only at the last byte's phase, which also returns to fetch. EffOff and EffSeg
  // act as latches in between, so any override value in EffSeg is overwritten.
  s.EffOff = Fetch(s);
  s.Phase = X86_PHASE_FAR_OFFSET_HIGH;
}

void Cmc(TX86State& s) { s.CF ^= 1; }
void Clc(TX86State& s) { s.CF = 0; }
void Stc(TX86State& s) { s.CF = 1; }
void Cli(TX86State& s) { s.IF = 0; }
void Sti(TX86State& s) { s.IF = 1; }
void Cld(TX86State& s) { s.DF = 0; }
void Std(TX86State& s) { s.DF = 1; }

// FE: INC r8 (/0), DEC r8 (/1), register form.
void GroupFE(TX86State& s) {
  s.ModRM = Fetch(s);
  const int op = (s.ModRM >> 3) & 7;
  if (s.ModRM < 0xC0 || op > 1) {
    Stop(s);
    return;
  }
  SetReg8(s, s.ModRM, IncDec<8>(s, Reg8(s, s.ModRM), op == 1));
}

// FF: JMP r16 (/4), register form.
void GroupFF(TX86State& s) {
  s.ModRM = Fetch(s);
  if (s.ModRM < 0xC0 || ((s.ModRM >> 3) & 7) != 4) {
    Stop(s);
    return;
  }
  s.IP = Reg16(s, s.ModRM);
}

// 0F 01 ModRM: E0 is SMSW AX, any other ModRM does nothing; any other
// second byte stops.
void TwoByte(TX86State& s) {
  // AX receives MSW, which CPU_X86_Reset sets to $FFF0.
  if (Fetch(s) != 0x01) {
    Stop(s);
    return;
  }
  s.ModRM = Fetch(s);
  if (s.ModRM == 0xE0) SetReg16(s, X86_AX, s.MSW);
}

constexpr std::array<TOpcode, 256> BuildOpcodes() {
  // Every entry starts as Unimplemented; the loops run first, so the single assignments after them
  // take precedence.
  std::array<TOpcode, 256> t{};
  for (auto& e : t) e = Unimplemented;
  for (int op = 0; op < 8; op++) {
    t[op * 8 + 3] = AluReg16RM;
    t[op * 8 + 4] = AluALImm;
    t[op * 8 + 5] = AluAXImm;
  }
  t[0x02] = t[0x0A] = t[0x32] = t[0x3A] = AluReg8RM;
  t[0x06] = PushES;
  t[0x0F] = TwoByte;
  t[0x26] = SegmentPrefix<X86_ES>;
  t[0x2E] = SegmentPrefix<X86_CS>;
  t[0x36] = SegmentPrefix<X86_SS>;
  t[0x3E] = SegmentPrefix<X86_DS>;
  t[0x64] = SegmentPrefix<X86_FS>;
  t[0x65] = SegmentPrefix<X86_GS>;
  t[0xF3] = RepPrefix;
  for (int r = 0; r < 8; r++) {
    t[0x40 + r] = IncReg16;
    t[0x48 + r] = DecReg16;
    t[0xB0 + r] = MovReg8Imm;
    t[0xB8 + r] = MovReg16Imm;
  }
  for (int c : {0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x78, 0x79, 0x7A, 0x7B}) t[c] = JumpShort;
  t[0x80] = t[0x82] = Group80;
  t[0x81] = Group81;
  t[0x83] = Group83;
  t[0x8A] = MovReg8RM;
  t[0x8B] = MovReg16RM;
  t[0x8C] = MovRM16Sreg;
  t[0x8E] = MovSregRM16;
  t[0x90] = Nop;
  for (int r = 1; r < 8; r++) t[0x90 + r] = XchgAX;
  t[0x98] = Cbw;
  t[0x99] = Cwd;
  t[0x9E] = Sahf;
  t[0x9F] = Lahf;
  t[0xA0] = MovALMem;
  t[0xA8] = TestALImm;
  t[0xAA] = Stosb;
  t[0xAC] = Lodsb;
  t[0xE0] = t[0xE1] = t[0xE2] = Loop;
  t[0xE3] = Jcxz;
  t[0xE4] = InALImm;
  t[0xEC] = InALDX;
  t[0xE6] = OutImmAL;
  t[0xEE] = OutDXAL;
  t[0xE9] = JumpNear;
  t[0xEA] = JumpFar;
  t[0xEB] = JumpShortAlways;
  t[0xF5] = Cmc;
  t[0xF8] = Clc;
  t[0xF9] = Stc;
  t[0xFA] = Cli;
  t[0xFB] = Sti;
  t[0xFC] = Cld;
  t[0xFD] = Std;
  t[0xFE] = GroupFE;
  t[0xFF] = GroupFF;
  return t;
}

constexpr std::array<TOpcode, 256> kOpcodes = BuildOpcodes();

}  // namespace

void CPU_X86_Init(TX86State& s, TX86Read read, TX86Write write, TX86PortRead portRead,
                  TX86PortWrite portWrite, TTraceHook* traceSlot) {
  // The hook pointer is never null: the static noTrace stands in when no slot is given, because
  // Step and Run dereference the slot at every fetch without checking.
  s = TX86State{};
  s.Read = read;
  s.Write = write;
  s.PortRead = portRead;
  s.PortWrite = portWrite;
  static TTraceHook noTrace = Dbg_NoTrace;
  s.TraceHook = traceSlot ? traceSlot : &noTrace;
}

void CPU_X86_Reset(TX86State& s) {
  // Execution resumes at CS=$FFFF, IP=0. Pending prefixes are cleared so none carry into the first
  // instruction, and R is left as it was.
  for (uint16_t& seg : s.Seg) seg = 0;
  s.Seg[X86_CS] = 0xFFFF;
  s.IP = 0;
  s.MSW = 0xFFF0;
  CPU_X86_UnpackFlags(s, 0x0F02);
  s.Prefix = 0;
  s.Taken = 0;
  s.Phase = X86_PHASE_FETCH;
}

namespace {
[[gnu::always_inline]] inline void Step(TX86State& s) {
  // Phase is advanced before the switch, so a case that does not set it passes to the next
  // numbered phase: fetch to execute, far offset high to segment low to segment high, and rep
  // check to store to count.
  const int32_t phase = s.Phase;
  s.Phase = phase + 1;
  switch (phase) {
    case X86_PHASE_FETCH:
      if (*s.TraceHook != Dbg_NoTrace) (*s.TraceHook)();
      s.Opcode = Fetch(s);
      return;
    case X86_PHASE_EXECUTE:
      // Phase is set to fetch before the handler, so a handler that leaves it alone takes one
      // step, while JumpFar, Stosb and Stop override it. The handler sees the prefixes in Taken,
      // and Prefix is cleared so only a prefix handler refills it.
      s.Phase = X86_PHASE_FETCH;
      s.Taken = s.Prefix;
      s.Prefix = 0;
      kOpcodes[s.Opcode](s);
      return;
    case X86_PHASE_FAR_OFFSET_HIGH:
      s.EffOff = static_cast<uint16_t>(s.EffOff | Fetch(s) << 8);
      return;
    case X86_PHASE_FAR_SEGMENT_LOW:
      s.EffSeg = Fetch(s);
      return;
    case X86_PHASE_FAR_SEGMENT_HIGH:
      s.EffSeg = static_cast<uint16_t>(s.EffSeg | Fetch(s) << 8);
      s.IP = s.EffOff;
      s.Seg[X86_CS] = s.EffSeg;
      s.Phase = X86_PHASE_FETCH;
      return;
    case X86_PHASE_REP_CHECK:
      // CX=0 returns to fetch; otherwise the next phase stores.
      if (Reg16(s, X86_CX) == 0) s.Phase = X86_PHASE_FETCH;
      return;
    case X86_PHASE_REP_STORE:
      WriteByte(s, s.Seg[X86_ES], Reg16(s, X86_DI), Reg8(s, X86_AX));
      StepDI(s);
      return;
    case X86_PHASE_REP_COUNT:
      SetReg16(s, X86_CX, Reg16(s, X86_CX) - 1);
      s.Phase = X86_PHASE_REP_CHECK;
      return;
    default:  // stopped, or a phase no step has: stay stopped
      s.Phase = X86_PHASE_STOPPED;
      return;
  }
}
}  // namespace

void CPU_X86_Step(TX86State& s) { Step(s); }

// Nothing happens between the steps of a run, so an opcode fetch and its
// execution are taken together when both fit.
[[gnu::hot]] void CPU_X86_Run(TX86State& s, int32_t count) {
  // count is in steps, and a fused fetch and execute costs 2, the same as two Step calls with the
  // same trace call. With one step left at a fetch, Step runs only the fetch, and execute follows
  // at the next call.
  while (count > 0) {
    if (s.Phase == X86_PHASE_FETCH && count >= 2) {
      if (*s.TraceHook != Dbg_NoTrace) (*s.TraceHook)();
      s.Opcode = Fetch(s);
      s.Taken = s.Prefix;
      s.Prefix = 0;
      kOpcodes[s.Opcode](s);
      count -= 2;
      continue;
    }
    Step(s);
    count--;
  }
}

namespace {

uint16_t CPU_X86_PackFlags(const TX86State& s) {
  return static_cast<uint16_t>(0xF000 | s.CF | s.Bit1 << 1 | s.PF << 2 | s.AF << 4 | s.ZF << 6 |
                               s.SF << 7 | s.TF << 8 | s.IF << 9 | s.DF << 10 | s.OF << 11);
}

}  // namespace

void CPU_X86_UnpackFlags(TX86State& s, uint16_t f) {
  // Bits 3, 5 and 12-15 are dropped.
  s.CF = f & 1;
  s.Bit1 = (f >> 1) & 1;
  s.PF = (f >> 2) & 1;
  s.AF = (f >> 4) & 1;
  s.ZF = (f >> 6) & 1;
  s.SF = (f >> 7) & 1;
  s.TF = (f >> 8) & 1;
  s.IF = (f >> 9) & 1;
  s.DF = (f >> 10) & 1;
  s.OF = (f >> 11) & 1;
}

void CPU_X86_GetRegisters(const TX86State& s, TX86Registers& out) {
  // The snapshot is zeroed first, so its spare fields read as 0.
  out = TX86Registers{};
  for (int i = 0; i < 8; i++) out.R[i] = s.R[i];
  out.Flags = CPU_X86_PackFlags(s);
  out.IP = s.IP;
  out.ES = s.Seg[X86_ES];
  out.CS = s.Seg[X86_CS];
  out.SS = s.Seg[X86_SS];
  out.DS = s.Seg[X86_DS];
  out.FS = s.Seg[X86_FS];
  out.GS = s.Seg[X86_GS];
}

void CPU_X86_SetRegisters(TX86State& s, const TX86Registers& in) {
  // Phase, prefixes and MSW are left as they are.
  for (int i = 0; i < 8; i++) s.R[i] = in.R[i];
  CPU_X86_UnpackFlags(s, in.Flags);
  s.IP = in.IP;
  s.Seg[X86_ES] = in.ES;
  s.Seg[X86_CS] = in.CS;
  s.Seg[X86_SS] = in.SS;
  s.Seg[X86_DS] = in.DS;
  s.Seg[X86_FS] = in.FS;
  s.Seg[X86_GS] = in.GS;
}

namespace {
// The snapshot's 16-bit fields after the register slots, in byte order.
template <class R, class Visit>
void VisitWords(R& r, Visit v) {
  // Store and load share this list, so both use the same offsets. The register slots fill bytes
  // 0-31 and these words fill 32-51, each low byte first.
  v(r.Flags, 32);
  v(r.Spare0, 34);
  v(r.IP, 36);
  v(r.Spare1, 38);
  v(r.ES, 40);
  v(r.CS, 42);
  v(r.SS, 44);
  v(r.DS, 46);
  v(r.FS, 48);
  v(r.GS, 50);
}
}  // namespace

void CPU_X86_StoreRegisters(const TX86Registers& r, uint8_t out[52]) {
  for (int i = 0; i < 8; i++) {
    // Each slot is stored low byte first.
    for (int b = 0; b < 4; b++) out[4 * i + b] = static_cast<uint8_t>(r.R[i] >> (8 * b));
  }
  VisitWords(r, [out](const uint16_t& w, int at) {
    out[at] = static_cast<uint8_t>(w);
    out[at + 1] = static_cast<uint8_t>(w >> 8);
  });
}

void CPU_X86_LoadRegisters(TX86Registers& r, const uint8_t in[52]) {
  for (int i = 0; i < 8; i++)
    r.R[i] = in[4 * i] | in[4 * i + 1] << 8 | in[4 * i + 2] << 16 | static_cast<uint32_t>(in[4 * i + 3]) << 24;
  VisitWords(r, [in](uint16_t& w, int at) { w = static_cast<uint16_t>(in[at] | in[at + 1] << 8); });
}
