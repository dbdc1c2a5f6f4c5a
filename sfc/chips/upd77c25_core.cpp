/*
 * Interpreter for the µPD77C25 and the µPD96050 DSPs. Both variants share one register set,
 * UPD77C25, and ROM arrays sized for the larger chip; the policy types Small and Large supply the
 * masks, the RAM location and the jump encoding. Each step fetches the word at PC, advances PC,
 * and dispatches on bits 23-22 to the OP, RT, JP or LD handler, which read and write registers
 * through source, destination, ALU and jump tables. A variant's jump table must be built before
 * its first step. The host exchanges bytes through DR, with the SR bits RQM, DRC and DRS
 * sequencing each transfer, and PackRegisters serves both saving and loading.
 */
#include "sfc/chips/upd77c25_core.h"

#include "frame/sram.h"

TUPD77C25State UPD77C25;
uint32_t UPD77C25ProgramROM[kUPD96050ProgramWords];
uint16_t UPD77C25DataROM[kUPD96050DataWords];

namespace {

// Short alias for the shared register set, which every routine below works on.
TUPD77C25State& S = UPD77C25;

// ---- the two variants ----

// The µPD77C25: 2048 program words, 1024 data words, 256 RAM words in the
// chip, an 8-bit DP, the jump target in bits 12-2.
struct Small {
  static constexpr uint32_t ProgramMask = kUPD77C25ProgramWords - 1;
  static constexpr uint32_t DataMask = kUPD77C25DataWords - 1;
  static constexpr uint32_t RAMMask = 0xFF;
  static constexpr uint16_t DPStoreMask = 0xFF;
  static uint8_t* RAM() { return S.RAM; }
  // The µPD77C25 takes its 9-bit condition from bits 21-13 and its 11-bit target from bits 12-2.
  static uint32_t Condition(uint32_t ir) { return (ir >> 13) & 0x1FF; }
  static uint16_t Target(uint32_t ir) { return static_cast<uint16_t>((ir >> 2) & 0x7FF); }
};

// The µPD96050: 16384 program words, 4096 data words, 4096 RAM words in the
// battery store, a 16-bit DP read through 12 bits, the condition in bits
// 8-0 and a 14-bit target in bits 22-9, and jmpso.
struct Large {
  static constexpr uint32_t ProgramMask = kUPD96050ProgramWords - 1;
  static constexpr uint32_t DataMask = kUPD96050DataWords - 1;
  static constexpr uint32_t RAMMask = 0xFFF;
  static constexpr uint16_t DPStoreMask = 0xFFFF;
  // The µPD96050's data RAM lives in the battery store, so it is saved with the cartridge's save
  // RAM, not in the register block.
  static uint8_t* RAM() { return SRAMBuffer; }
  static uint32_t Condition(uint32_t ir) { return ir & 0x1FF; }
  static uint16_t Target(uint32_t ir) { return static_cast<uint16_t>((ir >> 9) & 0x3FFF); }
};
static_assert(kSRAMBufferSize >= kUPD96050RAMBytes, "the µPD96050's RAM lies in the battery store");

template <class V>
uint16_t ReadRAM(uint32_t index) {
  // RAM is held as bytes, two per word, little-endian. The index wraps through the mask; on the
  // small chip, index $1FF reads bytes $1FE and $1FF.
  const uint8_t* p = V::RAM() + 2 * (index & V::RAMMask);
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

template <class V>
void WriteRAM(uint32_t index, uint16_t value) {
  uint8_t* p = V::RAM() + 2 * (index & V::RAMMask);
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
}

template <class V>
uint16_t ReadDataROM() {
  // RP wraps through the data mask, so a reset RP of $3FF reads the small chip's last data word.
  return UPD77C25DataROM[S.RP & V::DataMask];
}

// ---- flags and the ALU ----

using TAcc = TUPD77C25Accumulator;

// Z and S0 always come from the truncated 16-bit result.
inline void SetResult(TAcc& q, uint32_t r) {
  q.Value = static_cast<uint16_t>(r);
  q.S0 = static_cast<uint8_t>((r >> 15) & 1);
  q.Z = q.Value == 0;
}

// Logic, shifts and exchange: C, OV0 and OV1 cleared.
inline void SetPlain(TAcc& q, uint32_t r) {
  SetResult(q, r);
  q.C = 0;
  q.OV0 = 0;
  q.OV1 = 0;
}

// q + p + carry over 16 bits; OV1 and S1 keep their values.
inline void Add(TAcc& q, uint32_t p, uint32_t carry) {
  // C is bit 16 of the unsigned sum and OV0 is the signed overflow. For example, $7FFF + 1 gives
  // $8000 with C 0, OV0 1 and S0 1.
  const uint32_t sum = q.Value + p + carry;
  const int32_t signedSum = static_cast<int16_t>(q.Value) + static_cast<int16_t>(p) + static_cast<int32_t>(carry);
  SetResult(q, sum);
  q.C = static_cast<uint8_t>(sum >> 16);
  q.OV0 = signedSum < -32768 || signedSum > 32767;
}

// q - p - borrow over 16 bits; C is the borrow out.
inline void Sub(TAcc& q, uint32_t p, uint32_t borrow) {
  // For example, 0 - 1 gives $FFFF with C 1 and OV0 0, and $8000 - 1 gives $7FFF with C 0 and OV0
  // 1.
  const int32_t diff = static_cast<int32_t>(q.Value) - static_cast<int32_t>(p) - static_cast<int32_t>(borrow);
  const int32_t signedDiff =
      static_cast<int16_t>(q.Value) - static_cast<int16_t>(p) - static_cast<int32_t>(borrow);
  SetResult(q, static_cast<uint32_t>(diff));
  q.C = diff < 0;
  q.OV0 = signedDiff < -32768 || signedDiff > 32767;
}

using TALURoutine = void (*)(TAcc& q, uint16_t p, uint8_t otherC);

// Routines that use otherC take the carry or borrow of the other accumulator; the rest ignore it.
void AluNone(TAcc&, uint16_t, uint8_t) {}
void AluOr(TAcc& q, uint16_t p, uint8_t) { SetPlain(q, q.Value | p); }
void AluAnd(TAcc& q, uint16_t p, uint8_t) { SetPlain(q, q.Value & p); }
void AluXor(TAcc& q, uint16_t p, uint8_t) { SetPlain(q, q.Value ^ p); }
void AluSub(TAcc& q, uint16_t p, uint8_t) { Sub(q, p, 0); }
void AluAdd(TAcc& q, uint16_t p, uint8_t) { Add(q, p, 0); }
void AluSbb(TAcc& q, uint16_t p, uint8_t c) { Sub(q, p, c); }
void AluAdc(TAcc& q, uint16_t p, uint8_t c) { Add(q, p, c); }
// Decrement and increment ignore p and set flags as a subtraction or addition of 1.
void AluDec(TAcc& q, uint16_t, uint8_t) { Sub(q, 1, 0); }
void AluInc(TAcc& q, uint16_t, uint8_t) { Add(q, 1, 0); }
void AluCmp(TAcc& q, uint16_t, uint8_t) { SetPlain(q, static_cast<uint16_t>(~q.Value)); }
void AluShr1(TAcc& q, uint16_t, uint8_t) {
  const uint8_t out = q.Value & 1;
  // Arithmetic shift: the sign bit is kept and bit 0 moves into C. For example, $8001 gives $C000
  // with C 1.
  SetPlain(q, static_cast<uint32_t>(static_cast<int16_t>(q.Value) >> 1));
  q.C = out;
}
void AluShl1(TAcc& q, uint16_t, uint8_t c) {
  const uint8_t out = static_cast<uint8_t>(q.Value >> 15);
  // The other accumulator's carry fills bit 0, and the old bit 15 becomes the new C.
  SetPlain(q, static_cast<uint32_t>(q.Value << 1) | c);
  q.C = out;
}
// Two- and four-bit shifts fill the vacated bits with ones and leave C clear.
void AluShl2(TAcc& q, uint16_t, uint8_t) { SetPlain(q, static_cast<uint32_t>(q.Value << 2) | 3); }
void AluShl4(TAcc& q, uint16_t, uint8_t) { SetPlain(q, static_cast<uint32_t>(q.Value << 4) | 0xF); }
void AluXchg(TAcc& q, uint16_t, uint8_t) { SetPlain(q, static_cast<uint32_t>((q.Value >> 8) | (q.Value << 8))); }

// Indexed by instruction bits 19-16. Entry 0 is never called, because ExecOP skips the ALU when
// that field is 0.
constexpr TALURoutine kALU[16] = {AluNone, AluOr,  AluAnd,  AluXor,  AluSub,  AluAdd,  AluSbb,  AluAdc,
                                  AluDec,  AluInc, AluCmp,  AluShr1, AluShl1, AluShl2, AluShl4, AluXchg};

// K x L as signed numbers, doubled: M the high word, N the low word.
inline void Multiply() {
  // Signed 16×16 multiply shifted left one bit, which gives a fractional result. For example, K =
  // L = $4000 gives $20000000, so M is $2000 and N is 0.
  const uint32_t product = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(S.K)) *
                                                 static_cast<int32_t>(static_cast<int16_t>(S.L)))
                           << 1;
  S.M = static_cast<uint16_t>(product >> 16);
  S.N = static_cast<uint16_t>(product);
}

// ---- sources and destinations ----

using TSourceRoutine = uint16_t (*)();
using TDestRoutine = void (*)(uint16_t value);

uint16_t SrcTRB() { return S.TRB; }
uint16_t SrcA() { return S.Acc[0].Value; }
uint16_t SrcB() { return S.Acc[1].Value; }
uint16_t SrcTR() { return S.TR; }
template <class V>
uint16_t SrcDP() {
  return static_cast<uint16_t>(S.DP & V::RAMMask);
}
template <class V>
uint16_t SrcRP() {
  return static_cast<uint16_t>(S.RP & V::DataMask);
}
template <class V>
uint16_t SrcRO() {
  S.RO = ReadDataROM<V>();
  return S.RO;
}
// Reads $8000 when A's S1 is 0 and $7FFF when it is 1.
uint16_t SrcSGN() { return static_cast<uint16_t>(0x8000 - S.Acc[0].S1); }
// Reading DR through this source also raises RQM, so the host sees a request for the next
// transfer.
uint16_t SrcDRAcknowledge() {
  S.SR |= UPD77C25_SR_RQM;
  return S.DR;
}
uint16_t SrcDR() { return S.DR; }
uint16_t SrcSR() { return S.SR; }
// Sources 11 and 12 both use this and always read 0.
uint16_t SrcSerial() { return 0; }
uint16_t SrcK() { return S.K; }
uint16_t SrcL() { return S.L; }
template <class V>
uint16_t SrcMem() {
  return ReadRAM<V>(S.DP);
}

// Indexed by instruction bits 7-4.
template <class V>
constexpr TSourceRoutine kSources[16] = {SrcTRB,    SrcA,   SrcB,           SrcTR,  SrcDP<V>,   SrcRP<V>,
                                         SrcRO<V>,  SrcSGN, SrcDRAcknowledge, SrcDR, SrcSR,      SrcSerial,
                                         SrcSerial, SrcK,   SrcL,           SrcMem<V>};

void DstNone(uint16_t) {}
void DstA(uint16_t v) { S.Acc[0].Value = v; }
void DstB(uint16_t v) { S.Acc[1].Value = v; }
void DstTR(uint16_t v) { S.TR = v; }
template <class V>
void DstDP(uint16_t v) {
  // The small chip keeps only 8 DP bits; the large one keeps all 16 bits, though RAM accesses use
  // only 12 of them.
  S.DP = v & V::DPStoreMask;
}
void DstRP(uint16_t v) { S.RP = v; }
void DstDR(uint16_t v) {
  S.DR = v;
  S.SR |= UPD77C25_SR_RQM;
}
// SR bits 15 and 12 keep their values, and every other bit comes from the value written.
void DstSR(uint16_t v) { S.SR = static_cast<uint16_t>((S.SR & 0x9000) | (v & 0x6FFF)); }
void DstSO(uint16_t v) { S.SO = v; }
void DstK(uint16_t v) { S.K = v; }
template <class V>
void DstKLoadL(uint16_t v) {
  S.K = v;
  // Writing K also loads L, through RO, from the data ROM at RP in the same step.
  S.RO = ReadDataROM<V>();
  S.L = S.RO;
}
template <class V>
void DstLLoadK(uint16_t v) {
  S.L = v;
  // Writing L also loads K from RAM at DP with bit 6 forced on.
  S.K = ReadRAM<V>(S.DP | 0x40);
}
void DstL(uint16_t v) { S.L = v; }
void DstTRB(uint16_t v) { S.TRB = v; }
template <class V>
void DstMem(uint16_t v) {
  WriteRAM<V>(S.DP, v);
}

// Indexed by instruction bits 3-0. Entries 8 and 9 both write SO.
template <class V>
constexpr TDestRoutine kDestinations[16] = {DstNone, DstA,  DstB,         DstTR,        DstDP<V>, DstRP,
                                            DstDR,   DstSR, DstSO,        DstSO,        DstK,     DstKLoadL<V>,
                                            DstLLoadK<V>, DstL, DstTRB, DstMem<V>};

// ---- the four instruction types ----

// DPL: 1 increment, 2 decrement (both within bits 0-3), 3 clear.
inline void ModifyPointers(uint32_t ir) {
  // Bit 8 decrements RP. Bits 12-9 are XORed into DP bits 7-4 before bits 14-13 act on DPL. For
  // example, DP $2F with both fields 1 becomes $3F and then $30. DP bits above 7 pass through
  // unchanged.
  S.RP = static_cast<uint16_t>(S.RP - ((ir >> 8) & 1));
  uint16_t dp = static_cast<uint16_t>(S.DP ^ (((ir >> 9) & 0xF) << 4));
  uint16_t dpl = dp & 0xF;
  switch ((ir >> 13) & 3) {
    case 1: dpl = (dpl + 1) & 0xF; break;
    case 2: dpl = (dpl - 1) & 0xF; break;
    case 3: dpl = 0; break;
    default: break;
  }
  S.DP = static_cast<uint16_t>((dp & ~0xF) | dpl);
}

template <class V>
void ExecOP(uint32_t ir) {
  // The source is read once, before anything else, so its side effects happen exactly once and the
  // same value reaches both the ALU and the destination.
  const uint16_t idb = kSources<V>[(ir >> 4) & 0xF]();
  const uint32_t alu = (ir >> 16) & 0xF;
  const uint32_t psel = (ir >> 20) & 3;
  // The product is formed from K and L before this instruction's destination can change them, and
  // only when the ALU input selects M or N.
  if (psel >= 2) Multiply();
  if (alu) {
    uint16_t p;
    switch (psel) {
      case 0: p = ReadRAM<V>(S.DP); break;
      case 1: p = idb; break;
      case 2: p = S.M; break;
      default: p = S.N; break;
    }
    const uint32_t which = (ir >> 15) & 1;
    // Bit 15 picks the accumulator, and the other accumulator's carry goes along for ADC, SBB and
    // SHL1.
    kALU[alu](S.Acc[which], p, S.Acc[which ^ 1].C);
  }
  // The destination is written after the ALU, so a destination of A or B overrides the ALU's value
  // while keeping its flags.
  kDestinations<V>[ir & 0xF](idb);
  // Pointer changes come last, so RAM reads and writes in this instruction use the DP from before
  // them.
  if (ir & 0x7F00) ModifyPointers(ir);
}

inline void Return() {
  // Pops the four-level stack; the bottom level keeps its value and is also copied up.
  S.PC = S.Stack[0];
  S.Stack[0] = S.Stack[1];
  S.Stack[1] = S.Stack[2];
  S.Stack[2] = S.Stack[3];
}

template <class V>
void ExecRT(uint32_t ir) {
  // PC is replaced before the OP half runs, so the OP half cannot move the return target.
  Return();
  ExecOP<V>(ir);
}

template <class V>
void ExecLD(uint32_t ir) {
  // The 16-bit immediate is taken from bits 21-6.
  kDestinations<V>[ir & 0xF](static_cast<uint16_t>(ir >> 6));
}

// ---- jumps ----

using TJumpRoutine = void (*)(uint16_t target);
// Zero until UPD77C25_BuildJumpTable or UPD96050_BuildJumpTable fills them; ExecJP calls through
// them unchecked.
TJumpRoutine SmallJumps[512];
TJumpRoutine LargeJumps[512];

template <class V>
TJumpRoutine* JumpTable();
template <>
TJumpRoutine* JumpTable<Small>() {
  return SmallJumps;
}
template <>
TJumpRoutine* JumpTable<Large>() {
  return LargeJumps;
}

template <class V>
void ExecJP(uint32_t ir) {
  JumpTable<V>()[V::Condition(ir)](V::Target(ir));
}

void NoJump(uint16_t) {}
void Jump(uint16_t target) { S.PC = target; }
// The pushed PC already points past the call, because Step advances it before execution. The
// deepest level is lost.
void Call(uint16_t target) {
  S.Stack[3] = S.Stack[2];
  S.Stack[2] = S.Stack[1];
  S.Stack[1] = S.Stack[0];
  S.Stack[0] = S.PC;
  S.PC = target;
}
// jmpso ignores the encoded target and jumps to SO.
void JumpToSO(uint16_t) { S.PC = S.SO; }

// A jump on one flag of one accumulator.
template <int Which, uint8_t TAcc::*Flag, uint8_t Want>
void JumpOnFlag(uint16_t target) {
  if (S.Acc[Which].*Flag == Want) S.PC = target;
}
template <bool Zero>
void JumpOnDPL0(uint16_t target) {
  if (((S.DP & 0xF) == 0) == Zero) S.PC = target;
}
template <bool Full>
void JumpOnDPLF(uint16_t target) {
  if (((S.DP & 0xF) == 0xF) == Full) S.PC = target;
}
template <uint16_t Want>
void JumpOnRQM(uint16_t target) {
  if ((S.SR & UPD77C25_SR_RQM) == Want) S.PC = target;
}

// The flag conditions from $080: for each flag (C, Z, OV0, OV1, S0, S1) the
// four entries "A clear", "A set", "B clear", "B set", two apart.
template <uint8_t TAcc::*Flag>
void FillFlag(TJumpRoutine* table, uint32_t first) {
  // For the carry at $080, that gives $080 A clear, $082 A set, $084 B clear and $086 B set; the
  // odd slots stay NoJump.
  table[first + 0] = JumpOnFlag<0, Flag, 0>;
  table[first + 2] = JumpOnFlag<0, Flag, 1>;
  table[first + 4] = JumpOnFlag<1, Flag, 0>;
  table[first + 6] = JumpOnFlag<1, Flag, 1>;
}

void FillJumps(TJumpRoutine* table, bool jumpToSO) {
  // Every condition not filled below falls through without jumping.
  for (int i = 0; i < 512; i++) table[i] = NoJump;
  FillFlag<&TAcc::C>(table, 0x080);
  FillFlag<&TAcc::Z>(table, 0x088);
  FillFlag<&TAcc::OV0>(table, 0x090);
  FillFlag<&TAcc::OV1>(table, 0x098);
  FillFlag<&TAcc::S0>(table, 0x0A0);
  FillFlag<&TAcc::S1>(table, 0x0A8);
  table[0x0B0] = JumpOnDPL0<true>;
  table[0x0B1] = JumpOnDPL0<false>;
  table[0x0B2] = JumpOnDPLF<true>;
  table[0x0B3] = JumpOnDPLF<false>;
  table[0x0BC] = JumpOnRQM<0>;
  table[0x0BE] = JumpOnRQM<UPD77C25_SR_RQM>;
  // $100 is the unconditional jump and $140 the call. $000 becomes jmpso only in the µPD96050's
  // table.
  table[0x100] = Jump;
  table[0x140] = Call;
  if (jumpToSO) table[0x000] = JumpToSO;
}

// ---- the step ----

using TExecRoutine = void (*)(uint32_t ir);
template <class V>
constexpr TExecRoutine kTypes[4] = {ExecOP<V>, ExecRT<V>, ExecJP<V>, ExecLD<V>};

template <class V>
inline void Step() {
  // The fetch wraps through the program mask, while PC itself counts on to 16 bits.
  const uint32_t ir = UPD77C25ProgramROM[S.PC & V::ProgramMask];
  S.IR = ir;
  S.PC = static_cast<uint16_t>(S.PC + 1);
  kTypes<V>[(ir >> 22) & 3](ir);
}

// Only PC, DR, SR, RP and the flags are reset. Accumulator values, DP, the stack and the other
// registers keep what they held.
void ResetCore(uint16_t rp) {
  S.PC = 0;
  S.DR = 0;
  S.SR = 0;
  S.RP = rp;
  for (TAcc& a : S.Acc) a.OV0 = a.OV1 = a.Z = a.C = a.S0 = a.S1 = 0;
}

}  // namespace

// Each must run before the first step of its variant, because ExecJP calls through the table.
void UPD77C25_BuildJumpTable() { FillJumps(SmallJumps, false); }
void UPD96050_BuildJumpTable() { FillJumps(LargeJumps, true); }

void UPD77C25_Step() { Step<Small>(); }
void UPD96050_Step() { Step<Large>(); }

// RP starts at the last data word of each variant: $3FF for 1024 words, $FFF for 4096.
void UPD77C25_Reset() { ResetCore(0x3FF); }
void UPD96050_Reset() { ResetCore(0xFFF); }

// The host sees only SR's high byte, which holds RQM, DRC and DRS.
uint8_t UPD77C25_ReadStatus() { return static_cast<uint8_t>(S.SR >> 8); }

// DRC set: the low byte, and the transfer is done. DRC clear: the low byte
// first (DRS marks it), then the high byte, which ends the transfer.
uint8_t UPD77C25_ReadData() {
  if (S.SR & UPD77C25_SR_DRC) {
    S.SR &= static_cast<uint16_t>(~(UPD77C25_SR_RQM | UPD77C25_SR_DRS));
    return static_cast<uint8_t>(S.DR);
  }
  if (S.SR & UPD77C25_SR_DRS) {
    S.SR &= static_cast<uint16_t>(~(UPD77C25_SR_RQM | UPD77C25_SR_DRS));
    return static_cast<uint8_t>(S.DR >> 8);
  }
  S.SR |= UPD77C25_SR_DRS;
  return static_cast<uint8_t>(S.DR);
}

// The mirror of UPD77C25_ReadData: with DRC set one byte replaces the low half and ends the
// transfer; with DRC clear the low byte comes first, marked by DRS, and then the high byte.
void UPD77C25_WriteData(uint8_t value) {
  if (S.SR & UPD77C25_SR_DRC) {
    S.DR = static_cast<uint16_t>((S.DR & 0xFF00) | value);
    S.SR &= static_cast<uint16_t>(~(UPD77C25_SR_RQM | UPD77C25_SR_DRS));
    return;
  }
  if (S.SR & UPD77C25_SR_DRS) {
    S.DR = static_cast<uint16_t>((S.DR & 0x00FF) | (value << 8));
    S.SR &= static_cast<uint16_t>(~(UPD77C25_SR_RQM | UPD77C25_SR_DRS));
    return;
  }
  S.DR = static_cast<uint16_t>((S.DR & 0xFF00) | value);
  S.SR |= UPD77C25_SR_DRS;
}

// The index is eight bits wide, which matches the small chip's 256-word RAM.
uint16_t UPD77C25_ReadRAM(uint8_t index) { return ReadRAM<Small>(index); }
void UPD77C25_WriteRAM(uint16_t value, uint8_t index) { WriteRAM<Small>(index, value); }

// Bits 0-5 hold OV0, OV1, Z, C, S0 and S1, one byte per accumulator in the saved block.
uint8_t UPD77C25_PackFlags(const TUPD77C25Accumulator& a) {
  return static_cast<uint8_t>((a.OV0 & 1) | (a.OV1 & 1) << 1 | (a.Z & 1) << 2 | (a.C & 1) << 3 | (a.S0 & 1) << 4 |
                              (a.S1 & 1) << 5);
}

void UPD77C25_UnpackFlags(TUPD77C25Accumulator& a, uint8_t packed) {
  a.OV0 = packed & 1;
  a.OV1 = (packed >> 1) & 1;
  a.Z = (packed >> 2) & 1;
  a.C = (packed >> 3) & 1;
  a.S0 = (packed >> 4) & 1;
  a.S1 = (packed >> 5) & 1;
}

// Save and load both run this sequence, so changing the order or size of any field changes the
// block layout and breaks existing saves. Each field is written when packing and read back when
// unpacking.
void UPD77C25_PackRegisters(TStatePack& p, bool dpTimes16) {
  p.Field(S.IR);
  p.Field(S.PC);
  for (uint16_t& level : S.Stack) p.Field(level);
  p.Field(S.RP);
  p.Field(S.RO);
  // DPL and DPH moved up by 4 bits in the µPD77C25's block; the bits above
  // them mean nothing there.
  uint16_t dp = dpTimes16 ? static_cast<uint16_t>(S.DP << 4) : S.DP;
  p.Field(dp);
  if (p.Unpacking()) S.DP = dpTimes16 ? static_cast<uint16_t>((dp >> 4) & 0xFF) : dp;
  p.Field(S.Acc[0].Value);
  p.Field(S.Acc[1].Value);
  p.Field(S.K);
  p.Field(S.L);
  p.Field(S.M);
  p.Field(S.N);
  p.Field(S.TR);
  p.Field(S.TRB);
  // Four zero bytes keep the layout's place.
  p.Zeros(4);
  p.Field(S.SO);
  p.Field(S.DR);
  p.Field(S.SR);
  for (TAcc& a : S.Acc) {
    uint8_t packed = UPD77C25_PackFlags(a);
    p.Field(packed);
    // Flags are unpacked only on load, since they live in separate fields of the accumulator.
    if (p.Unpacking()) UPD77C25_UnpackFlags(a, packed);
  }
}
