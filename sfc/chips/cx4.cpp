/*
 * Emulates the coprocessor's registers, data RAM and instruction set, and the register page $7F
 * the S-CPU sees. The S-CPU drives it through WriteControl. A write of $47 copies cartridge bytes
 * into the data RAM, $4C fills CX4ProgramCache from a 24-bit base, and $4F sets the program
 * counter and runs the program to its halt inside that same write. CX4_Run fetches 16-bit words
 * from the cache and dispatches on the high byte through kOps, a compile-time table in which
 * opcode bits 0-1 are often an operand, not part of the operation. Registers are named by 7-bit
 * numbers through Source and Destination, and values are kept to 24 bits.
 */
#include "sfc/chips/cx4.h"

#include <cmath>

#include "frame/bus.h"
#include "frame/common.h"
#include "frame/log.h"
#include "sfc/sfc_bus.h"
#include "sfc/sfc_state.h"

constinit TChipRecord CX4Chip = Chip_Record("Capcom CX4", CX4_Start, nullptr, CX4_ResetChip);
TCX4State CX4;
// Return addresses, used as an eight-entry ring by Push and OpReturn.
uint32_t CX4CallStack[8];
uint16_t CX4ProgramCache[kCX4CacheWords];
uint8_t CX4DataRAM[kCX4DataRAMSize];
uint8_t CX4RegisterFile[256];
// Filled by CX4_BuildDataROM; CX4_ResetChip reads entry 0, so the table must be built first.
uint32_t CX4DataROM[1024];

// Read through the low six address bits by CX4_PatternRead, on reads that no memory answers.
const uint8_t CX4OpenBusPattern[64] = {
    0x00, 0x98, 0x18, 0x98, 0x00, 0x98, 0x18, 0x98, 0x0B, 0x8B, 0x14, 0x88, 0x0B, 0x8B, 0x14, 0x88,
    0x89, 0xCC, 0x98, 0x1A, 0x89, 0xCC, 0x98, 0x1A, 0x19, 0x89, 0xBA, 0x9A, 0x19, 0x89, 0xBA, 0x9A,
    0x99, 0x88, 0x98, 0xA2, 0x99, 0x88, 0x98, 0xA2, 0x0A, 0xBB, 0x5B, 0xA8, 0x0A, 0x9B, 0x53, 0xA8,
    0x89, 0x98, 0xB0, 0x28, 0x89, 0x98, 0xB0, 0x28, 0x11, 0xAB, 0x10, 0xB9, 0x11, 0x89, 0x10, 0x99};

namespace {

TCX4State& X = CX4;

constexpr uint32_t kMask24 = 0xFFFFFF;
constexpr uint64_t kMask48 = 0xFFFFFFFFFFFFull;
constexpr uint32_t kCacheBytes = 2 * kCX4CacheWords;
// The extra record holds 104 bytes of TCX4State fields, the eight call-stack words, the register
// file and the cache as 16-bit words, in CX4_PackState's order; a change there must change this
// size.
constexpr uint32_t kExtraSize = 104 + 8 * 4 + 256 + kCacheBytes;

uint8_t ExtraData[kExtraSize];

constinit TStateBlock RAMBlock = State_Block("_X4$", CX4DataRAM, kCX4DataRAMSize);

void PackExtra() { State_RunPack(ExtraData, kExtraSize, false, CX4_PackState); }
void UnpackExtra() { State_RunPack(ExtraData, kExtraSize, true, CX4_PackState); }
const char* CheckExtra(const uint8_t* data, uint32_t size);
constinit TStateBlock ExtraBlock =
    State_Checked(State_Block("CX4X", ExtraData, kExtraSize, UnpackExtra, PackExtra), CheckExtra);

// Bit 23 moves into bit 31 and is shifted back, so $800000 becomes -8388608 and $7FFFFF stays
// positive.
inline int32_t Signed24(uint32_t v) { return static_cast<int32_t>(v << 8) >> 8; }

// ---- memory seen by the processor ----

// The cartridge byte at a 24-bit S-CPU address, through the bank map.
inline uint8_t CartByte(uint32_t address) {
  // The index is the bank plus address bit 15, one entry per 32 KB half; then comes the offset
  // within that half.
  return SFCBankMap[(address >> 15) & 0x1FF][address & 0x7FFF];
}

// Data RAM by a 12-bit address: $C00-$FFF holds nothing.
inline uint8_t RAMByte(uint32_t address) {
  address &= 0xFFF;
  return address < kCX4DataRAMSize ? CX4DataRAM[address] : 0;
}
inline void StoreRAMByte(uint32_t address, uint8_t value) {
  address &= 0xFFF;
  if (address < kCX4DataRAMSize) CX4DataRAM[address] = value;
}

// ---- registers ----

uint32_t Source(uint32_t n) {
  static constexpr uint32_t kConstants[16] = {0x000000, 0xFFFFFF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFFFF00,
                                              0x800000, 0x7FFFFF, 0x008000, 0x007FFF, 0xFF7FFF, 0xFFFF7F,
                                              0x010000, 0xFEFFFF, 0x000100, 0x00FEFF};
  // Bit 7 of the number is ignored, so $80-$FF alias $00-$7F; $60-$6F and $70-$7F both name the 16
  // general registers.
  n &= 0x7F;
  if (n >= 0x60) return X.R[n & 15];
  if (n >= 0x50) return kConstants[n & 15];
  switch (n) {
    // The 48-bit product, read in 24-bit halves: high half, then low half.
    case 0x01: return static_cast<uint32_t>(X.Product >> 24) & kMask24;
    case 0x02: return static_cast<uint32_t>(X.Product) & kMask24;
    case 0x03: return X.MDR;
    case 0x08: return X.ROMB;
    case 0x0C: return X.RAMB;
    case 0x13: return X.MAR;
    case 0x1C: return X.DPR;
    // Reads the low byte of PC plus one; Destination $20 replaces PC's low byte, which jumps
    // inside the page.
    case 0x20: return (X.PC + 1) & 0xFF;
    case 0x28: return X.P;
    default: return 0;
  }
}

void Destination(uint32_t n, uint32_t x) {
  n &= 0x7F;
  if (n >= 0x60) {
    // Unlisted numbers drop the value, so the product and ROMB cannot be written this way.
    X.R[n & 15] = x & kMask24;
    return;
  }
  switch (n) {
    case 0x03: X.MDR = static_cast<uint8_t>(x); break;
    case 0x0C: X.RAMB = x & kMask24; break;
    case 0x13: X.MAR = x & kMask24; break;
    case 0x1C: X.DPR = static_cast<uint16_t>(x & 0xFFF); break;
    case 0x20: X.PC = (X.PC & ~0xFFu) | (x & 0xFF); break;
    case 0x28: X.P = static_cast<uint16_t>(x & 0x7FFF); break;
    default: break;
  }
}

// ---- flags and arithmetic ----

inline void SetZN(uint32_t r) {
  X.Z = r == 0;
  X.N = static_cast<uint8_t>((r >> 23) & 1);
}

inline uint32_t AddFlags(uint32_t a, uint32_t b) {
  const uint32_t sum = a + b;
  const uint32_t r = sum & kMask24;
  X.C = static_cast<uint8_t>((sum >> 24) & 1);
  // V is set when both operands share a sign bit and the result's differs: $7FFFFF + 1 gives
  // $800000 with V 1, C 0 and N 1.
  X.V = static_cast<uint8_t>(((~(a ^ b) & (a ^ r)) >> 23) & 1);
  SetZN(r);
  return r;
}

// a - b; C set when no borrow.
inline uint32_t SubFlags(uint32_t a, uint32_t b) {
  const uint32_t r = (a - b) & kMask24;
  // With 24-bit inputs, 5 - 7 gives $FFFFFE with C 0 and N 1.
  X.C = a >= b;
  X.V = static_cast<uint8_t>((((a ^ b) & (a ^ r)) >> 23) & 1);
  SetZN(r);
  return r;
}

// A moved left by the shift field (opcode bits 0-1): 0, 1, 8 or 16 bits.
inline uint32_t ShiftedA(uint32_t ir) {
  static constexpr uint8_t kShift[4] = {0, 1, 8, 16};
  // The shift comes from ir bits 8-9, the opcode's low bits, so a group such as $80-$83 is one
  // operation with four shifts of A.
  return (X.A << kShift[(ir >> 8) & 3]) & kMask24;
}

inline uint32_t Imm(uint32_t ir) { return ir & 0xFF; }

// ---- the operations ----

using TOp = void (*)(uint32_t ir);

void OpNone(uint32_t) {}

void Push() {
  // SP & 7 wraps the ring, so a ninth nested call overwrites the first return address.
  CX4CallStack[X.SP & 7] = X.PC;
  X.SP = static_cast<uint8_t>(X.SP + 1);
}

void NearJump(uint32_t ir) { X.PC = (X.PC & ~0xFFu) | Imm(ir); }
// The page comes from P: P $0012 with immediate $34 jumps to $1234.
void FarJump(uint32_t ir) { X.PC = (static_cast<uint32_t>(X.P) << 8) | Imm(ir); }

// Condition: 0 always, 1 Z, 2 C, 3 N, 4 V.
template <int Cond>
bool Test() {
  if constexpr (Cond == 1) return X.Z;
  if constexpr (Cond == 2) return X.C;
  if constexpr (Cond == 3) return X.N;
  if constexpr (Cond == 4) return X.V;
  return true;
}

template <int Cond, bool Far, bool Call>
void OpJump(uint32_t ir) {
  if (!Test<Cond>()) return;
  // CX4_Run has already advanced PC past this word, so the pushed address is the next instruction.
  if (Call) Push();
  if (Far)
    FarJump(ir);
  else
    NearJump(ir);
}

template <int Cond>
void OpSkip(uint32_t ir) {
  // Skips the next word when the flag equals ir bit 0: $2501 skips when C is set, $2500 when it is
  // clear.
  if (Test<Cond>() == ((ir & 1) != 0)) X.PC = (X.PC + 1) & kMask24;
}

void OpReturn(uint32_t) {
  X.SP = static_cast<uint8_t>(X.SP - 1);
  X.PC = CX4CallStack[X.SP & 7];
}

// Compare forms: 0 src - A, 1 imm - A, 2 A - src, 3 A - imm.
template <int Form>
void OpCompare(uint32_t ir) {
  // Only the flags change; A keeps its value.
  const uint32_t a = ShiftedA(ir);
  if constexpr (Form == 0) SubFlags(Source(ir), a);
  if constexpr (Form == 1) SubFlags(Imm(ir), a);
  if constexpr (Form == 2) SubFlags(a, Source(ir));
  if constexpr (Form == 3) SubFlags(a, Imm(ir));
}

template <bool Immediate>
uint32_t Operand(uint32_t ir) {
  return Immediate ? Imm(ir) : Source(ir);
}

template <bool Immediate>
void OpAdd(uint32_t ir) {
  X.A = AddFlags(ShiftedA(ir), Operand<Immediate>(ir));
}
template <bool Immediate>
void OpSubFrom(uint32_t ir) {
  X.A = SubFlags(Operand<Immediate>(ir), ShiftedA(ir));
}
template <bool Immediate>
void OpSub(uint32_t ir) {
  X.A = SubFlags(ShiftedA(ir), Operand<Immediate>(ir));
}

template <bool Immediate>
void OpMultiply(uint32_t ir) {
  // A is signed and an immediate is an unsigned byte. -1 x 2 stores $FFFFFFFFFFFE, so Source $01
  // then reads $FFFFFF and $02 reads $FFFFFE.
  const int64_t b = Immediate ? static_cast<int64_t>(Imm(ir)) : Signed24(Source(ir));
  X.Product = static_cast<uint64_t>(static_cast<int64_t>(Signed24(X.A)) * b) & kMask48;
}

// Logic: 0 xnor, 1 xor, 2 and, 3 or.
template <int Kind, bool Immediate>
void OpLogic(uint32_t ir) {
  const uint32_t a = ShiftedA(ir);
  const uint32_t b = Operand<Immediate>(ir);
  uint32_t r;
  if constexpr (Kind == 0) r = ~(a ^ b);
  if constexpr (Kind == 1) r = a ^ b;
  if constexpr (Kind == 2) r = a & b;
  if constexpr (Kind == 3) r = a | b;
  // Logic operations set only Z and N; C and V keep their earlier values.
  X.A = r & kMask24;
  SetZN(X.A);
}

// Shifts: 0 logical right, 1 arithmetic right, 2 rotate right, 3 left. The
// count is taken modulo 32; 25-31 leave A as it is.
template <int Kind, bool Immediate>
void OpShift(uint32_t ir) {
  // Shifts use A unshifted: ir bits 8-9 have no effect here.
  const uint32_t count = Operand<Immediate>(ir) & 31;
  const uint32_t a = X.A;
  uint32_t r = a;
  if (count <= 24) {
    if constexpr (Kind == 0) r = a >> count;
    if constexpr (Kind == 1) r = static_cast<uint32_t>(Signed24(a) >> count);
    // The rotation stays inside 24 bits: $000001 rotated right by 4 gives $100000.
    if constexpr (Kind == 2) r = count == 0 || count == 24 ? a : (a >> count) | (a << (24 - count));
    // Bits moved past bit 23 are dropped by the mask below, so a count of 24 leaves 0.
    if constexpr (Kind == 3) r = a << count;
  }
  X.A = r & kMask24;
  SetZN(X.A);
}

template <int Bits>
void OpSignExtend(uint32_t) {
  // Sign-extends from bit Bits - 1: with 8, $000080 becomes $FFFF80.
  X.A = static_cast<uint32_t>(static_cast<int32_t>(X.A << (32 - Bits)) >> (32 - Bits)) & kMask24;
  SetZN(X.A);
}

inline uint32_t RegisterOperand(uint32_t ir) { return X.R[ir & 15]; }
inline bool NamesRegister(uint32_t ir) { return (ir & 0x7F) >= 0x60; }

void OpLoadA(uint32_t ir) { X.A = Source(ir); }
// Unlike MAR and P, MDR takes 0 when the number is not a register.
void OpLoadMDRFromRegister(uint32_t ir) { X.MDR = NamesRegister(ir) ? static_cast<uint8_t>(RegisterOperand(ir)) : 0; }
void OpLoadMARFromRegister(uint32_t ir) { X.MAR = RegisterOperand(ir); }
void OpLoadPFromRegister(uint32_t ir) { X.P = static_cast<uint16_t>(RegisterOperand(ir) & 0x7FFF); }
void OpLoadAImm(uint32_t ir) { X.A = Imm(ir); }
void OpLoadMDRImm(uint32_t ir) { X.MDR = static_cast<uint8_t>(Imm(ir)); }
void OpLoadMARImm(uint32_t ir) { X.MAR = Imm(ir); }
void OpLoadPImm(uint32_t ir) { X.P = static_cast<uint16_t>(Imm(ir)); }

inline void SetRAMBByte(int k, uint8_t b) {
  X.RAMB = (X.RAMB & ~(0xFFu << (8 * k))) | (static_cast<uint32_t>(b) << (8 * k));
}
template <int K>
void OpRAMBFromA(uint32_t) {
  // The data-RAM byte at A's low 12 bits goes into byte K of RAMB; the other two bytes stay.
  SetRAMBByte(K, RAMByte(X.A));
}
template <int K>
void OpRAMBFromDPR(uint32_t ir) {
  SetRAMBByte(K, RAMByte(X.DPR + Imm(ir)));
}
template <int K>
void OpStoreAtA(uint32_t) {
  StoreRAMByte(X.A, static_cast<uint8_t>(X.RAMB >> (8 * K)));
}
template <int K>
void OpStoreAtDPR(uint32_t ir) {
  StoreRAMByte(X.DPR + Imm(ir), static_cast<uint8_t>(X.RAMB >> (8 * K)));
}

void OpROMBFromA(uint32_t) { X.ROMB = CX4DataROM[X.A & 0x3FF]; }
// ir & $3FF includes opcode bits 0-1, so opcodes $74-$77 together reach all 1024 entries.
void OpROMBFromWord(uint32_t ir) { X.ROMB = CX4DataROM[ir & 0x3FF]; }
void OpPLow(uint32_t ir) { X.P = static_cast<uint16_t>((X.P & 0x7F00) | Imm(ir)); }
// P keeps 15 bits, so its high part is only the low 7 bits of ir.
void OpPHigh(uint32_t ir) { X.P = static_cast<uint16_t>((X.P & 0x00FF) | ((ir & 0x7F) << 8)); }
void OpStoreA(uint32_t ir) { Destination(ir, X.A); }
void OpRegisterFromMDR(uint32_t ir) {
  if (NamesRegister(ir)) X.R[ir & 15] = X.MDR;
}
void OpExchange(uint32_t ir) {
  // The register is ir's low 4 bits whatever the number's range.
  const uint32_t r = X.R[ir & 15];
  X.R[ir & 15] = X.A;
  X.A = r;
}
// The flags are left unchanged.
void OpClear(uint32_t) {
  X.A = 0;
  X.DPR = 0;
  X.RAMB = 0;
  X.P = 0;
}

struct TOpTable {
  TOp Ops[256];
};

constexpr void Fill(TOpTable& t, int first, int last, TOp op) {
  for (int i = first; i <= last; i++) t.Ops[i] = op;
}

constexpr TOpTable MakeOps() {
  TOpTable t{};
  // Opcodes without an entry do nothing; CX4_Run does the work of $40 and halts after $FC-$FF.
  Fill(t, 0, 255, OpNone);
  t.Ops[0x08] = OpJump<0, false, false>;
  t.Ops[0x0A] = OpJump<0, true, false>;
  t.Ops[0x0C] = OpJump<1, false, false>;
  t.Ops[0x0E] = OpJump<1, true, false>;
  t.Ops[0x10] = OpJump<2, false, false>;
  t.Ops[0x12] = OpJump<2, true, false>;
  t.Ops[0x14] = OpJump<3, false, false>;
  t.Ops[0x16] = OpJump<3, true, false>;
  t.Ops[0x18] = OpJump<4, false, false>;
  t.Ops[0x1A] = OpJump<4, true, false>;
  t.Ops[0x24] = OpSkip<4>;
  t.Ops[0x25] = OpSkip<2>;
  t.Ops[0x26] = OpSkip<1>;
  t.Ops[0x27] = OpSkip<3>;
  t.Ops[0x28] = OpJump<0, false, true>;
  t.Ops[0x2A] = OpJump<0, true, true>;
  t.Ops[0x2C] = OpJump<1, false, true>;
  t.Ops[0x2E] = OpJump<1, true, true>;
  t.Ops[0x30] = OpJump<2, false, true>;
  t.Ops[0x32] = OpJump<2, true, true>;
  t.Ops[0x34] = OpJump<3, false, true>;
  t.Ops[0x36] = OpJump<3, true, true>;
  t.Ops[0x38] = OpJump<4, false, true>;
  t.Ops[0x3A] = OpJump<4, true, true>;
  Fill(t, 0x3C, 0x3F, OpReturn);
  Fill(t, 0x48, 0x4B, OpCompare<0>);
  Fill(t, 0x4C, 0x4F, OpCompare<1>);
  Fill(t, 0x50, 0x53, OpCompare<2>);
  Fill(t, 0x54, 0x57, OpCompare<3>);
  t.Ops[0x59] = OpSignExtend<8>;
  t.Ops[0x5A] = OpSignExtend<16>;
  t.Ops[0x60] = OpLoadA;
  t.Ops[0x61] = OpLoadMDRFromRegister;
  t.Ops[0x62] = OpLoadMARFromRegister;
  t.Ops[0x63] = OpLoadPFromRegister;
  t.Ops[0x64] = OpLoadAImm;
  t.Ops[0x65] = OpLoadMDRImm;
  t.Ops[0x66] = OpLoadMARImm;
  t.Ops[0x67] = OpLoadPImm;
  t.Ops[0x68] = OpRAMBFromA<0>;
  t.Ops[0x69] = OpRAMBFromA<1>;
  t.Ops[0x6A] = OpRAMBFromA<2>;
  t.Ops[0x6C] = OpRAMBFromDPR<0>;
  t.Ops[0x6D] = OpRAMBFromDPR<1>;
  t.Ops[0x6E] = OpRAMBFromDPR<2>;
  Fill(t, 0x70, 0x73, OpROMBFromA);
  Fill(t, 0x74, 0x77, OpROMBFromWord);
  t.Ops[0x7C] = OpPLow;
  t.Ops[0x7D] = OpPHigh;
  Fill(t, 0x80, 0x83, OpAdd<false>);
  Fill(t, 0x84, 0x87, OpAdd<true>);
  Fill(t, 0x88, 0x8B, OpSubFrom<false>);
  Fill(t, 0x8C, 0x8F, OpSubFrom<true>);
  Fill(t, 0x90, 0x93, OpSub<false>);
  Fill(t, 0x94, 0x97, OpSub<true>);
  Fill(t, 0x98, 0x9B, OpMultiply<false>);
  Fill(t, 0x9C, 0x9F, OpMultiply<true>);
  Fill(t, 0xA0, 0xA3, OpLogic<0, false>);
  Fill(t, 0xA4, 0xA7, OpLogic<0, true>);
  Fill(t, 0xA8, 0xAB, OpLogic<1, false>);
  Fill(t, 0xAC, 0xAF, OpLogic<1, true>);
  Fill(t, 0xB0, 0xB3, OpLogic<2, false>);
  Fill(t, 0xB4, 0xB7, OpLogic<2, true>);
  Fill(t, 0xB8, 0xBB, OpLogic<3, false>);
  Fill(t, 0xBC, 0xBF, OpLogic<3, true>);
  Fill(t, 0xC0, 0xC3, OpShift<0, false>);
  Fill(t, 0xC4, 0xC7, OpShift<0, true>);
  Fill(t, 0xC8, 0xCB, OpShift<1, false>);
  Fill(t, 0xCC, 0xCF, OpShift<1, true>);
  Fill(t, 0xD0, 0xD3, OpShift<2, false>);
  Fill(t, 0xD4, 0xD7, OpShift<2, true>);
  Fill(t, 0xD8, 0xDB, OpShift<3, false>);
  Fill(t, 0xDC, 0xDF, OpShift<3, true>);
  t.Ops[0xE0] = OpStoreA;
  t.Ops[0xE1] = OpRegisterFromMDR;
  t.Ops[0xE8] = OpStoreAtA<0>;
  t.Ops[0xE9] = OpStoreAtA<1>;
  t.Ops[0xEA] = OpStoreAtA<2>;
  t.Ops[0xEC] = OpStoreAtDPR<0>;
  t.Ops[0xED] = OpStoreAtDPR<1>;
  t.Ops[0xEE] = OpStoreAtDPR<2>;
  Fill(t, 0xF0, 0xF3, OpExchange);
  Fill(t, 0xF8, 0xFB, OpClear);
  return t;
}

constexpr TOpTable kOps = MakeOps();

// ---- the register page $7F ----

using TPageRoutine = void (*)(uint32_t address);
// Filled by BuildPage7F at CX4_Start, one routine per low address byte.
TPageRoutine PageRead7F[256];
TPageRoutine PageWrite7F[256];

void ReadZero(uint32_t) { DataBus = 0; }
void ReadRegisterFile(uint32_t address) { DataBus = CX4RegisterFile[address & 0xFF]; }
void IgnoreWrite(uint32_t) {}

// $7F80-$7FAF, mirrored at $7FC0-$7FEF: byte k of register n at 3n + k.
inline void GeneralRegisterByte(uint32_t address, uint32_t*& reg, int& shift) {
  // Masking with $BF folds $C0-$EF onto $80-$AF, giving i from 0 to 47, three bytes per register:
  // $7FC5 gives i 5, byte 2 of R[1].
  const uint32_t i = (address & 0xBF) - 0x80;
  reg = &X.R[i / 3];
  shift = static_cast<int>(8 * (i % 3));
}
void ReadGeneral(uint32_t address) {
  uint32_t* reg;
  int shift;
  GeneralRegisterByte(address, reg, shift);
  DataBus = static_cast<uint8_t>(*reg >> shift);
}
void WriteGeneral(uint32_t address) {
  uint32_t* reg;
  int shift;
  GeneralRegisterByte(address, reg, shift);
  *reg = (*reg & ~(0xFFu << shift)) | (static_cast<uint32_t>(DataBus) << shift);
}

// Bits kept of a written control register.
uint8_t ControlMask(uint32_t low) {
  switch (low) {
    // Written values are stored masked, so they read back masked: $4E keeps 7 bits.
    case 0x48: return 0x01;
    case 0x4C: return 0x03;
    case 0x4E: return 0x7F;
    case 0x50: return 0x77;
    case 0x51: return 0x01;
    case 0x52: return 0x01;
    default: return 0xFF;
  }
}

uint32_t RegisterWord(uint32_t low, int bytes) {
  uint32_t v = 0;
  // Little-endian, from consecutive register-file bytes starting at low.
  for (int i = 0; i < bytes; i++) v |= static_cast<uint32_t>(CX4RegisterFile[low + i]) << (8 * i);
  return v;
}

// Byte i comes from the host page of its bank (bank + the carry out of the
// 15-bit offset), so a copy across a page boundary follows the bank map and
// never leaves the ROM arena; it lands at (destination + i) and $FFF of the
// data RAM, dropped at $C00-$FFF.
void RunDMA() {
  // Parameters: source $40-$41, source bank $42, length $43-$44, destination $45-$46.
  const uint32_t source = RegisterWord(0x40, 2);
  const uint32_t bank = CX4RegisterFile[0x42];
  const uint32_t length = RegisterWord(0x43, 2);
  const uint32_t destination = RegisterWord(0x45, 2);
  // A length of 0 copies nothing. From source $FFF0 the copy starts at offset $7FF0; at i = $10
  // the offset reaches $8000, and the copy moves to offset 0 of the next bank.
  for (uint32_t i = 0; i < length; i++) {
    const uint32_t o = (source & 0x7FFF) + i;
    // Index bank x 2 selects each bank's entry for offsets $0000-$7FFF.
    const uint8_t b = SFCBankMap[((bank + (o >> 15)) & 0xFF) * 2][o & 0x7FFF];
    StoreRAMByte(destination + i, b);
  }
}

void LoadCache() {
  const uint32_t base = RegisterWord(0x49, 3);
  // The base comes from $49-$4B, and the address wraps at 24 bits.
  for (uint32_t i = 0; i < kCX4CacheWords; i++) {
    const uint32_t a = base + 2 * i;
    CX4ProgramCache[i] = static_cast<uint16_t>(CartByte(a & kMask24) | (CartByte((a + 1) & kMask24) << 8));
  }
}

void WriteControl(uint32_t address) {
  const uint32_t low = address & 0xFF;
  // The masked byte is stored first; the trigger registers below act on every write, whatever the
  // value.
  const uint8_t value = DataBus & ControlMask(low);
  CX4RegisterFile[low] = value;
  switch (low) {
    case 0x47: RunDMA(); break;
    case 0x4C: LoadCache(); break;
    case 0x4F:
      // PC keeps bits 16-23, takes bits 8-15 from $4D and the written byte as its low byte, so $4D
      // must be written before $4F.
      X.PC = (X.PC & 0xFF0000) | (static_cast<uint32_t>(CX4RegisterFile[0x4D]) << 8) | value;
      // The program runs to its halt inside this bus write, so the S-CPU sees its results at its
      // next access.
      CX4_Run();
      break;
    default: break;
  }
}

void BuildPage7F() {
  for (uint32_t low = 0; low < 256; low++) {
    TPageRoutine read = ReadZero;
    TPageRoutine write = IgnoreWrite;
    // $00-$3F read the pattern, $40-$7F are the control registers ($58 and $5A read 0), and
    // $80-$AF and $C0-$EF are the general registers; the rest reads 0 and ignores writes.
    if (low < 0x40) {
      read = CX4_PatternRead;
    } else if (low < 0x80) {
      read = low == 0x58 || low == 0x5A ? ReadZero : ReadRegisterFile;
      write = WriteControl;
    } else if (low < 0xB0 || (low >= 0xC0 && low < 0xF0)) {
      read = ReadGeneral;
      write = WriteGeneral;
    }
    PageRead7F[low] = read;
    PageWrite7F[low] = write;
  }
}

// ---- the extra block ----

// Registers wider than the chip's 24 bits (the program counter and stack
// among them), or flags other than 0 and 1.
const char* CheckExtra(const uint8_t* data, uint32_t size) {
  // Checks the record's values against the widths the operations keep: 24 bits for most registers,
  // 12 for DPR, 15 for P, 48 for the product, and 0 or 1 for each flag.
  return SFC_CheckUnpacked(
      data, size, CX4_PackState,
      []() -> const char* {
        bool ok = X.PC <= kMask24 && X.A <= kMask24 && X.RAMB <= kMask24 && X.ROMB <= kMask24 &&
                  X.MAR <= kMask24 && X.DPR <= 0xFFF && X.P <= 0x7FFF && X.Product <= kMask48 && X.V <= 1 &&
                  X.C <= 1 && X.Z <= 1 && X.N <= 1;
        for (uint32_t r : X.R) ok = ok && r <= kMask24;
        for (uint32_t pc : CX4CallStack) ok = ok && pc <= kMask24;
        return ok ? nullptr : "register out of range";
      },
      X, CX4CallStack, CX4RegisterFile, CX4ProgramCache);
}

}  // namespace

void CX4_BuildDataROM() {
  const long double pi = 3.14159265358979323846264338327950288L;
  auto entry = [](long double v) -> uint32_t {
    // Truncates and clamps to 0-$FFFFFF: cos(0) x $1000000 would need 25 bits and becomes $FFFFFF.
    if (v >= static_cast<long double>(kMask24)) return kMask24;
    if (v <= 0) return 0;
    return static_cast<uint32_t>(v);
  };
  // Entries 0-255 are $800000 / n (n = 2 gives $400000); n = 0 takes $FFFFFF.
  for (uint32_t n = 0; n < 256; n++) CX4DataROM[n] = n == 0 ? kMask24 : 0x800000 / n;
  // Entries 256-511 are square roots scaled by $100000: n = 4 gives $200000.
  for (uint32_t n = 0; n < 256; n++) CX4DataROM[256 + n] = entry(std::sqrt(static_cast<long double>(n)) * 0x100000);
  for (uint32_t n = 0; n < 128; n++) {
    // n covers a quarter turn in 128 steps, angle n x pi / 256; sine, arc sine of n/128 as a
    // fraction of pi, tangent and cosine fill 512, 640, 768 and 896.
    const long double angle = n * pi / 256;
    CX4DataROM[512 + n] = entry(std::sin(angle) * 0x1000000);
    CX4DataROM[640 + n] = entry(std::asin(n / 128.0L) / pi * 0x1000000);
    // tan(pi / 4) is 1 exactly; the rounding of pi / 4 must not leave it below.
    CX4DataROM[768 + n] = n == 64 ? 0x010000 : entry(std::tan(angle) * 0x10000);
    CX4DataROM[896 + n] = entry(std::cos(angle) * 0x1000000);
  }
}

void CX4_PatternRead(uint32_t address) { DataBus = CX4OpenBusPattern[address & 0x3F]; }
void CX4_RAMRead(uint32_t address) { DataBus = RAMByte(address); }
void CX4_RAMWrite(uint32_t address) { StoreRAMByte(address, DataBus); }
void CX4_PageRead7F(uint32_t address) { PageRead7F[address & 0xFF](address); }
void CX4_PageWrite7F(uint32_t address) { PageWrite7F[address & 0xFF](address); }

// Power-on: nothing of an earlier cartridge's run is left in the memories.
void CX4_Start() {
  Common_ZeroBytes(CX4DataRAM, sizeof(CX4DataRAM));
  Common_ZeroBytes(CX4ProgramCache, sizeof(CX4ProgramCache));
  Common_ZeroBytes(CX4CallStack, sizeof(CX4CallStack));
  Common_ZeroBytes(CX4RegisterFile, sizeof(CX4RegisterFile));
  // The register-file bytes $50 and $52 start non-zero.
  CX4RegisterFile[0x50] = 0x33;
  CX4RegisterFile[0x52] = 0x01;
  // All of $60-$7F first read the pattern; the calls below replace the RAM pages and page $7F, so
  // only $6C-$6F and $7C-$7E keep it.
  Bus_SetHandlers(0x60, 0x7F, CX4_PatternRead, nullptr);
  Bus_SetHandlers(0x60, 0x6B, CX4_RAMRead, CX4_RAMWrite);
  Bus_SetHandlers(0x70, 0x7B, CX4_RAMRead, CX4_RAMWrite);
  BuildPage7F();
  Bus_SetHandlers(0x7F, 0x7F, CX4_PageRead7F, CX4_PageWrite7F);
  State_RegisterBlock(RAMBlock);
  State_RegisterBlock(ExtraBlock);
}

void CX4_ResetChip() {
  X = TCX4State{};
  // MAR and A start with all 24 bits set, and ROMB starts at the data ROM's first entry, so
  // CX4_BuildDataROM must have run.
  X.MAR = kMask24;
  X.A = kMask24;
  X.P = 0x00FF;
  X.ROMB = CX4DataROM[0];
}

// Runs one word without advancing PC and without CX4_Run's $40 fetch or halt check.
void CX4_Execute(uint16_t ir) { kOps.Ops[ir >> 8](ir); }

void CX4_Run() {
  // Every run starts with an empty call stack; SP is not reset here.
  Common_ZeroBytes(CX4CallStack, sizeof(CX4CallStack));
  for (uint32_t count = 1;; count++) {
    // Pages past the 16 of the cache wrap to them.
    const uint16_t ir = CX4ProgramCache[X.PC & 0xFFF];
    X.IR = ir;
    // PC advances before the operation, so jumps overwrite it and calls push the following word.
    X.PC = (X.PC + 1) & kMask24;
    kOps.Ops[ir >> 8](ir);
    // Opcode $40 has no table entry. Its work happens here: MDR takes the cartridge byte at MAR,
    // which then advances.
    if ((ir >> 8) == 0x40) {
      X.MDR = CartByte(X.MAR);
      X.MAR = (X.MAR + 1) & kMask24;
    }
    // Words $FC00 and up halt after their empty operation.
    if (ir >= 0xFC00) return;
    // A program that never halts is cut off after kCX4RunLimit words, so the bus write returns.
    if (count == kCX4RunLimit) {
      Log_ColourLine(12, "Capcom CX4: no halt after 4194304 instructions, the run is ended");
      return;
    }
  }
}

void CX4_PackState(TStatePack& p) {
  // This field order is the extra block's layout and must match kExtraSize.
  p.Field(X.PC);
  p.Field(X.IR);
  p.Field(X.P);
  p.Field(X.A);
  p.Field(X.SP);
  p.Field(X.V);
  p.Field(X.C);
  p.Field(X.Z);
  p.Field(X.N);
  p.Field(X.MDR);
  p.Field(X.Product);
  p.Field(X.DPR);
  p.Field(X.RAMB);
  p.Field(X.ROMB);
  p.Field(X.MAR);
  for (uint32_t& r : X.R) p.Field(r);
  for (uint32_t& pc : CX4CallStack) p.Field(pc);
  p.Bytes(CX4RegisterFile, sizeof(CX4RegisterFile));
  for (uint16_t& w : CX4ProgramCache) p.Field(w);
}
