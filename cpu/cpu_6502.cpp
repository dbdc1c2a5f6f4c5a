#include "cpu/cpu_6502.h"

#include "frame/bus.h"
#include "frame/state.h"

// Every step below runs at the start of one bus cycle: it takes the byte of
// the previous read from DataBus, then sets up the cycle that the machine's
// bus event performs right after the step returns.

namespace {

using S = T6502State;

// Pending := NMI latched, or IRQ asserted with I clear.
void CPU_6502_PollInterrupts(T6502State& s);
// Status := P (all eight bits); C, Z, V, N from bits 0, 1, 6, 7.
void CPU_6502_UnpackStatus(T6502State& s, uint8_t p);

// ---- cycle set-up ----

inline void Setup(S& s, uint8_t kind, uint16_t address, T6502Step next) {
  BusCycle = kind;
  s.Address = address;
  s.Step = next;
}
inline void ReadAt(S& s, uint16_t address, T6502Step next) {
  Setup(s, BUS_CYCLE_READ, address, next);
}
inline void WriteAt(S& s, uint16_t address, uint8_t value, T6502Step next) {
  DataBus = value;
  Setup(s, BUS_CYCLE_WRITE, address, next);
}
inline void Idle(S& s, uint16_t address, T6502Step next) {
  Setup(s, BUS_CYCLE_IDLE, address, next);
}
inline void FetchOperand(S& s, T6502Step next) {
  Setup(s, BUS_CYCLE_OPERAND, s.PC, next);
  s.PC++;
}
// A program-byte read that does not advance PC.
inline void DummyFetch(S& s, T6502Step next) { Setup(s, BUS_CYCLE_OPERAND, s.PC, next); }
inline void SetupFetch(S& s) { Setup(s, BUS_CYCLE_OPCODE, s.PC, CPU_6502_Decode); }

inline uint16_t StackDown(uint16_t sp) { return 0x100 | ((sp - 1) & 0xFF); }
inline uint16_t StackUp(uint16_t sp) { return 0x100 | ((sp + 1) & 0xFF); }

inline void SetZN(S& s, uint8_t v) {
  s.Z = v == 0;
  s.N = v >> 7;
}

constexpr uint8_t kFlagI = 0x04;
constexpr uint8_t kFlagD = 0x08;
constexpr uint8_t kFlagB = 0x10;

// ---- interrupt, BRK and reset sequences ----

void IntVectorDone(S& s) {
  s.PC = static_cast<uint16_t>(s.Data | (DataBus << 8));
  SetupFetch(s);
}
void IntVectorHigh(S& s) {
  s.Data = DataBus;
  Setup(s, BUS_CYCLE_VECTOR, static_cast<uint16_t>(s.Vector + 1), IntVectorDone);
}
void IntVectorLow(S& s) {
  s.Status |= kFlagI;
  Setup(s, BUS_CYCLE_VECTOR, s.Vector, IntVectorHigh);
}
void IntPushP(S& s) {
  WriteAt(s, s.S, CPU_6502_PackFlags(s) | 0x20, IntVectorLow);
  s.S = StackDown(s.S);
}
void IntPushPCL(S& s) {
  WriteAt(s, s.S, s.PC & 0xFF, IntPushP);
  s.S = StackDown(s.S);
}
void IntPushPCH(S& s) {
  WriteAt(s, s.S, s.PC >> 8, IntPushPCL);
  s.S = StackDown(s.S);
}

// Replaces the decode of the opcode just fetched (which is discarded, PC not
// advanced): cycle 2 of the 7-cycle sequence.
void StartInterrupt(S& s) {
  s.Pending = 0;
  if (*s.NMILine) {
    *s.NMILine = 0;
    s.Vector = s.NMIVector;
  } else {
    s.Vector = s.IRQVector;
  }
  s.Status &= ~kFlagB;
  Idle(s, s.PC, IntPushPCH);
}

void Brk(S& s) {
  FetchOperand(s, IntPushPCH);
  s.Status |= kFlagB;
  s.Vector = s.BRKVector;
}

// The reset sequence: the pushes are performed as reads, so nothing is
// written.
void ResetVectorHigh(S& s) {
  s.Data = DataBus;
  Setup(s, BUS_CYCLE_VECTOR, static_cast<uint16_t>(s.ResetVector + 1), IntVectorDone);
}
void ResetVectorLow(S& s) {
  s.Status |= kFlagI;
  Setup(s, BUS_CYCLE_VECTOR, s.ResetVector, ResetVectorHigh);
}
void ResetStack3(S& s) {
  ReadAt(s, s.S, ResetVectorLow);
  s.S = StackDown(s.S);
}
void ResetStack2(S& s) {
  ReadAt(s, s.S, ResetStack3);
  s.S = StackDown(s.S);
}
void ResetStack1(S& s) {
  ReadAt(s, s.S, ResetStack2);
  s.S = StackDown(s.S);
}
void ResetIdle(S& s) {
  s.Status &= ~kFlagB;
  Idle(s, s.PC, ResetStack1);
}

// JAM: every cycle from here on is idle and decodes the opcode still on the
// data bus again, so only an interrupt or a reset ends it.
void Jam(S& s) { Idle(s, s.PC, CPU_6502_Decode); }

// ---- data cycles shared by the addressing modes ----

enum class Acc { Read, Write, Modify };

void ReadDone(S& s) {
  s.Data = DataBus;
  s.Operation(s);
  SetupFetch(s);
}
void FetchNext(S& s) { SetupFetch(s); }
void ModifyWrite(S& s) {
  s.Operation(s);
  WriteAt(s, s.EA, s.Data, FetchNext);
}
// Read-modify-write: the unchanged byte is written back first.
void ModifyWriteBack(S& s) {
  s.Data = DataBus;
  WriteAt(s, s.EA, s.Data, ModifyWrite);
}

template <Acc K>
void DataCycle(S& s) {
  if constexpr (K == Acc::Read) {
    ReadAt(s, s.EA, ReadDone);
  } else if constexpr (K == Acc::Write) {
    s.Operation(s);  // may move EA (the SHx group)
    WriteAt(s, s.EA, s.Data, FetchNext);
  } else {
    ReadAt(s, s.EA, ModifyWriteBack);
  }
}

// After base + index: reads go straight on unless the low byte carried;
// writes and read-modify-writes always read the uncarried address first.
template <Acc K>
void IndexedTail(S& s, uint16_t base, uint16_t index) {
  s.EA = static_cast<uint16_t>(base + index);
  const uint16_t uncarried = static_cast<uint16_t>((base & 0xFF00) | (s.EA & 0xFF));
  if (K == Acc::Read && uncarried == s.EA) {
    DataCycle<K>(s);
    return;
  }
  ReadAt(s, uncarried, DataCycle<K>);
}

// ---- addressing modes ----

void ImpliedDone(S& s) {
  s.Operation(s);
  SetupFetch(s);
}
void Implied(S& s) { Idle(s, s.PC, ImpliedDone); }
void Immediate(S& s) { FetchOperand(s, ReadDone); }

template <Acc K>
void Zp2(S& s) {
  s.EA = DataBus;
  DataCycle<K>(s);
}
template <Acc K>
void Zp(S& s) {
  FetchOperand(s, Zp2<K>);
}

template <Acc K, bool UseY>
void ZpIdx3(S& s) {
  s.EA = (s.EA + (UseY ? s.Y : s.X)) & 0xFF;
  DataCycle<K>(s);
}
template <Acc K, bool UseY>
void ZpIdx2(S& s) {
  s.EA = DataBus;
  ReadAt(s, s.EA, ZpIdx3<K, UseY>);
}
template <Acc K, bool UseY>
void ZpIdx(S& s) {
  FetchOperand(s, ZpIdx2<K, UseY>);
}

template <Acc K>
void Abs3(S& s) {
  s.EA = static_cast<uint16_t>(s.EA | (DataBus << 8));
  DataCycle<K>(s);
}
template <Acc K>
void Abs2(S& s) {
  s.EA = DataBus;
  FetchOperand(s, Abs3<K>);
}
template <Acc K>
void Abs(S& s) {
  FetchOperand(s, Abs2<K>);
}

template <Acc K, bool UseY>
void AbsIdx3(S& s) {
  IndexedTail<K>(s, static_cast<uint16_t>(s.EA | (DataBus << 8)), UseY ? s.Y : s.X);
}
template <Acc K, bool UseY>
void AbsIdx2(S& s) {
  s.EA = DataBus;
  FetchOperand(s, AbsIdx3<K, UseY>);
}
template <Acc K, bool UseY>
void AbsIdx(S& s) {
  FetchOperand(s, AbsIdx2<K, UseY>);
}

// (zp,X)
template <Acc K>
void IndX5(S& s) {
  s.EA = static_cast<uint16_t>(s.Data | (DataBus << 8));
  DataCycle<K>(s);
}
template <Acc K>
void IndX4(S& s) {
  s.Data = DataBus;
  ReadAt(s, (s.EA + 1) & 0xFF, IndX5<K>);
}
template <Acc K>
void IndX3(S& s) {
  s.EA = (s.EA + s.X) & 0xFF;
  ReadAt(s, s.EA, IndX4<K>);
}
template <Acc K>
void IndX2(S& s) {
  s.EA = DataBus;
  ReadAt(s, s.EA, IndX3<K>);
}
template <Acc K>
void IndX(S& s) {
  FetchOperand(s, IndX2<K>);
}

// (zp),Y
template <Acc K>
void IndY4(S& s) {
  IndexedTail<K>(s, static_cast<uint16_t>(s.Data | (DataBus << 8)), s.Y);
}
template <Acc K>
void IndY3(S& s) {
  s.Data = DataBus;
  ReadAt(s, (s.EA + 1) & 0xFF, IndY4<K>);
}
template <Acc K>
void IndY2(S& s) {
  s.EA = DataBus;
  ReadAt(s, s.EA, IndY3<K>);
}
template <Acc K>
void IndY(S& s) {
  FetchOperand(s, IndY2<K>);
}

// ---- jumps, branches and stack instructions ----

void JmpAbs3(S& s) {
  s.PC = static_cast<uint16_t>(s.EA | (DataBus << 8));
  SetupFetch(s);
}
void JmpAbs2(S& s) {
  s.EA = DataBus;
  FetchOperand(s, JmpAbs3);
}
void JmpAbs(S& s) { FetchOperand(s, JmpAbs2); }

// JMP (abs): the pointer's high byte comes from the same page.
void JmpInd5(S& s) {
  s.PC = static_cast<uint16_t>(s.Data | (DataBus << 8));
  SetupFetch(s);
}
void JmpInd4(S& s) {
  s.Data = DataBus;
  ReadAt(s, static_cast<uint16_t>((s.EA & 0xFF00) | ((s.EA + 1) & 0xFF)), JmpInd5);
}
void JmpInd3(S& s) {
  s.EA = static_cast<uint16_t>(s.EA | (DataBus << 8));
  ReadAt(s, s.EA, JmpInd4);
}
void JmpInd2(S& s) {
  s.EA = DataBus;
  FetchOperand(s, JmpInd3);
}
void JmpInd(S& s) { FetchOperand(s, JmpInd2); }

// Branches: the operation leaves the condition in Data. EA holds the target.
void Branch4(S& s) {
  s.PC = s.EA;
  SetupFetch(s);
}
void Branch3(S& s) {
  const uint16_t sameHigh = static_cast<uint16_t>((s.PC & 0xFF00) | (s.EA & 0xFF));
  s.PC = sameHigh;
  if (sameHigh == s.EA) {
    SetupFetch(s);
    return;
  }
  Idle(s, sameHigh, Branch4);  // PC high corrected in the next step
}
void Branch2(S& s) {
  const int8_t offset = static_cast<int8_t>(DataBus);
  s.Operation(s);
  if (!s.Data) {
    SetupFetch(s);
    return;
  }
  s.EA = static_cast<uint16_t>(s.PC + offset);
  Idle(s, s.PC, Branch3);
}
void Branch(S& s) { FetchOperand(s, Branch2); }

// JSR: PC points at the high operand byte while it is pushed.
void Jsr6(S& s) {
  s.PC = static_cast<uint16_t>(s.Data | (DataBus << 8));
  SetupFetch(s);
}
void Jsr5(S& s) { DummyFetch(s, Jsr6); }
void Jsr4(S& s) {
  WriteAt(s, s.S, s.PC & 0xFF, Jsr5);
  s.S = StackDown(s.S);
}
void Jsr3(S& s) {
  WriteAt(s, s.S, s.PC >> 8, Jsr4);
  s.S = StackDown(s.S);
}
void Jsr2(S& s) {
  s.Data = DataBus;
  ReadAt(s, s.S, Jsr3);
}
void Jsr(S& s) { FetchOperand(s, Jsr2); }

void Rts6(S& s) {
  s.PC++;
  SetupFetch(s);
}
void Rts5(S& s) {
  s.PC = static_cast<uint16_t>(s.Data | (DataBus << 8));
  ReadAt(s, s.PC, Rts6);
}
void Rts4(S& s) {
  s.Data = DataBus;
  s.S = StackUp(s.S);
  ReadAt(s, s.S, Rts5);
}
void Rts3(S& s) {
  s.S = StackUp(s.S);
  ReadAt(s, s.S, Rts4);
}
void Rts2(S& s) { ReadAt(s, s.S, Rts3); }
void Rts(S& s) { DummyFetch(s, Rts2); }

// RTI polls the interrupt lines with the restored I flag, so a cleared I
// lets a waiting IRQ in before the next instruction.
void Rti6(S& s) {
  s.PC = static_cast<uint16_t>(s.Data | (DataBus << 8));
  SetupFetch(s);
}
void Rti5(S& s) {
  s.Data = DataBus;
  CPU_6502_PollInterrupts(s);
  s.S = StackUp(s.S);
  ReadAt(s, s.S, Rti6);
}
void Rti4(S& s) {
  CPU_6502_UnpackStatus(s, DataBus);
  s.S = StackUp(s.S);
  ReadAt(s, s.S, Rti5);
}
void Rti3(S& s) {
  s.S = StackUp(s.S);
  ReadAt(s, s.S, Rti4);
}
void Rti2(S& s) { ReadAt(s, s.S, Rti3); }
void Rti(S& s) { DummyFetch(s, Rti2); }

// PHA, PHP: the operation leaves the byte to push in Data.
void Push2(S& s) {
  s.Operation(s);
  WriteAt(s, s.S, s.Data, FetchNext);
  s.S = StackDown(s.S);
}
void Push(S& s) { DummyFetch(s, Push2); }

// PLA, PLP: the pulled byte reaches the operation through ReadDone.
void Pull3(S& s) {
  s.S = StackUp(s.S);
  ReadAt(s, s.S, ReadDone);
}
void Pull2(S& s) { ReadAt(s, s.S, Pull3); }
void Pull(S& s) { DummyFetch(s, Pull2); }

// ---- operations ----

void DoADC(S& s, uint8_t m) {
  const unsigned a = s.A;
  const unsigned sum = a + m + s.C;
  if (s.Decimal && (s.Status & kFlagD)) {
    // NMOS decimal mode: Z from the binary sum, N and V from the sum after
    // the low-digit adjustment, C from the full adjustment.
    unsigned lo = (a & 0x0F) + (m & 0x0F) + s.C;
    if (lo >= 0x0A) lo = ((lo + 0x06) & 0x0F) + 0x10;
    unsigned r = (a & 0xF0) + (m & 0xF0) + lo;
    s.Z = (sum & 0xFF) == 0;
    s.N = (r >> 7) & 1;
    s.V = ((a ^ r) & (m ^ r) & 0x80) ? 1 : 0;
    if (r >= 0xA0) r += 0x60;
    s.C = r >= 0x100;
    s.A = static_cast<uint8_t>(r);
    return;
  }
  s.V = ((a ^ sum) & (m ^ sum) & 0x80) ? 1 : 0;
  s.C = sum > 0xFF;
  s.A = static_cast<uint8_t>(sum);
  SetZN(s, s.A);
}

void DoSBC(S& s, uint8_t m) {
  const int a = s.A;
  const int borrow = 1 - s.C;
  const int diff = a - m - borrow;
  const uint8_t result = static_cast<uint8_t>(diff);
  // The flags are those of the binary subtraction in both modes.
  s.V = ((a ^ m) & (a ^ result) & 0x80) ? 1 : 0;
  s.C = diff >= 0;
  SetZN(s, result);
  if (s.Decimal && (s.Status & kFlagD)) {
    int lo = (a & 0x0F) - (m & 0x0F) - borrow;
    if (lo < 0) lo = ((lo - 0x06) & 0x0F) - 0x10;
    int r = (a & 0xF0) - (m & 0xF0) + lo;
    if (r < 0) r -= 0x60;
    s.A = static_cast<uint8_t>(r);
    return;
  }
  s.A = result;
}

void DoCompare(S& s, uint8_t reg, uint8_t m) {
  s.C = reg >= m;
  SetZN(s, static_cast<uint8_t>(reg - m));
}

uint8_t DoASL(S& s, uint8_t v) {
  s.C = v >> 7;
  v = static_cast<uint8_t>(v << 1);
  SetZN(s, v);
  return v;
}
uint8_t DoLSR(S& s, uint8_t v) {
  s.C = v & 1;
  v >>= 1;
  SetZN(s, v);
  return v;
}
uint8_t DoROL(S& s, uint8_t v) {
  const uint8_t carry = s.C;
  s.C = v >> 7;
  v = static_cast<uint8_t>((v << 1) | carry);
  SetZN(s, v);
  return v;
}
uint8_t DoROR(S& s, uint8_t v) {
  const uint8_t carry = s.C;
  s.C = v & 1;
  v = static_cast<uint8_t>((v >> 1) | (carry << 7));
  SetZN(s, v);
  return v;
}

// Loads, logic and arithmetic on the operand (read form).
void OpLDA(S& s) { SetZN(s, s.A = s.Data); }
void OpLDX(S& s) {
  s.X = s.Data;
  SetZN(s, s.Data);
}
void OpLDY(S& s) {
  s.Y = s.Data;
  SetZN(s, s.Data);
}
void OpLAX(S& s) {
  s.A = s.Data;
  s.X = s.Data;
  SetZN(s, s.Data);
}
void OpORA(S& s) { SetZN(s, s.A |= s.Data); }
void OpAND(S& s) { SetZN(s, s.A &= s.Data); }
void OpEOR(S& s) { SetZN(s, s.A ^= s.Data); }
void OpADC(S& s) { DoADC(s, s.Data); }
void OpSBC(S& s) { DoSBC(s, s.Data); }
void OpCMP(S& s) { DoCompare(s, s.A, s.Data); }
void OpCPX(S& s) { DoCompare(s, static_cast<uint8_t>(s.X), s.Data); }
void OpCPY(S& s) { DoCompare(s, static_cast<uint8_t>(s.Y), s.Data); }
void OpBIT(S& s) {
  s.Z = (s.A & s.Data) == 0;
  s.V = (s.Data >> 6) & 1;
  s.N = s.Data >> 7;
}
void OpNOP(S&) {}
void OpANC(S& s) {
  SetZN(s, s.A &= s.Data);
  s.C = s.N;
}
void OpALR(S& s) {
  const uint8_t t = s.A & s.Data;
  s.C = t & 1;
  SetZN(s, s.A = t >> 1);
}
void OpARR(S& s) {
  const uint8_t t = s.A & s.Data;
  s.A = static_cast<uint8_t>((s.C << 7) | (t >> 1));
  s.C = t >> 7;
  s.V = ((s.A >> 6) ^ (s.A >> 5)) & 1;
  SetZN(s, s.A);
}
void OpAXS(S& s) {
  const uint8_t ax = s.A & static_cast<uint8_t>(s.X);
  s.C = ax >= s.Data;
  s.X = static_cast<uint8_t>(ax - s.Data);
  SetZN(s, static_cast<uint8_t>(s.X));
}
void OpLAS(S& s) {
  const uint8_t v = s.Data & static_cast<uint8_t>(s.S);
  s.A = v;
  s.X = v;
  s.S = 0x100 | v;
  SetZN(s, v);
}

// Read-modify-write operations: Data in, Data out.
void OpASL(S& s) { s.Data = DoASL(s, s.Data); }
void OpLSR(S& s) { s.Data = DoLSR(s, s.Data); }
void OpROL(S& s) { s.Data = DoROL(s, s.Data); }
void OpROR(S& s) { s.Data = DoROR(s, s.Data); }
void OpINC(S& s) { SetZN(s, ++s.Data); }
void OpDEC(S& s) { SetZN(s, --s.Data); }
void OpSLO(S& s) {
  s.Data = DoASL(s, s.Data);
  SetZN(s, s.A |= s.Data);
}
void OpRLA(S& s) {
  s.Data = DoROL(s, s.Data);
  SetZN(s, s.A &= s.Data);
}
void OpSRE(S& s) {
  s.Data = DoLSR(s, s.Data);
  SetZN(s, s.A ^= s.Data);
}
void OpRRA(S& s) {
  s.Data = DoROR(s, s.Data);
  DoADC(s, s.Data);
}
void OpDCP(S& s) {
  s.Data--;
  DoCompare(s, s.A, s.Data);
}
void OpISC(S& s) {
  s.Data++;
  DoSBC(s, s.Data);
}

// Stores: the operation leaves the byte to write in Data. The SHx group
// writes the register AND H (the high byte of base + index) at the uncarried
// address in its absolute-indexed forms.
inline uint16_t Uncarried(uint16_t ea, uint16_t index) {
  const uint16_t base = static_cast<uint16_t>(ea - index);
  return static_cast<uint16_t>((base & 0xFF00) | (ea & 0xFF));
}
void OpSTA(S& s) { s.Data = s.A; }
void OpSTX(S& s) { s.Data = static_cast<uint8_t>(s.X); }
void OpSTY(S& s) { s.Data = static_cast<uint8_t>(s.Y); }
void OpSAX(S& s) { s.Data = s.A & static_cast<uint8_t>(s.X); }
void OpSHAInd(S& s) { s.Data = s.A & static_cast<uint8_t>(s.X) & (s.EA >> 8); }
void OpSHAAbs(S& s) {
  s.Data = s.A & static_cast<uint8_t>(s.X) & (s.EA >> 8);
  s.EA = Uncarried(s.EA, s.Y);
}
void OpSHX(S& s) {
  s.Data = static_cast<uint8_t>(s.X) & (s.EA >> 8);
  s.EA = Uncarried(s.EA, s.Y);
}
void OpSHY(S& s) {
  s.Data = static_cast<uint8_t>(s.Y) & (s.EA >> 8);
  s.EA = Uncarried(s.EA, s.X);
}
void OpTAS(S& s) {
  s.Data = s.A & static_cast<uint8_t>(s.X) & (s.EA >> 8);
  s.S = 0x100 | s.Data;
  s.EA = Uncarried(s.EA, s.Y);
}

// Implied and accumulator operations.
void OpASLA(S& s) { s.A = DoASL(s, s.A); }
void OpLSRA(S& s) { s.A = DoLSR(s, s.A); }
void OpROLA(S& s) { s.A = DoROL(s, s.A); }
void OpRORA(S& s) { s.A = DoROR(s, s.A); }
void OpCLC(S& s) { s.C = 0; }
void OpSEC(S& s) { s.C = 1; }
void OpCLV(S& s) { s.V = 0; }
void OpCLI(S& s) { s.Status &= ~kFlagI; }
void OpSEI(S& s) { s.Status |= kFlagI; }
void OpCLD(S& s) { s.Status &= ~kFlagD; }
void OpSED(S& s) { s.Status |= kFlagD; }
void OpTAX(S& s) { SetZN(s, static_cast<uint8_t>(s.X = s.A)); }
void OpTAY(S& s) { SetZN(s, static_cast<uint8_t>(s.Y = s.A)); }
void OpTXA(S& s) { SetZN(s, s.A = static_cast<uint8_t>(s.X)); }
void OpTYA(S& s) { SetZN(s, s.A = static_cast<uint8_t>(s.Y)); }
void OpTSX(S& s) { SetZN(s, static_cast<uint8_t>(s.X = s.S & 0xFF)); }
void OpTXS(S& s) { s.S = 0x100 | s.X; }
void OpINX(S& s) { SetZN(s, static_cast<uint8_t>(s.X = (s.X + 1) & 0xFF)); }
void OpINY(S& s) { SetZN(s, static_cast<uint8_t>(s.Y = (s.Y + 1) & 0xFF)); }
void OpDEX(S& s) { SetZN(s, static_cast<uint8_t>(s.X = (s.X - 1) & 0xFF)); }
void OpDEY(S& s) { SetZN(s, static_cast<uint8_t>(s.Y = (s.Y - 1) & 0xFF)); }

// Stack operations.
void OpPHA(S& s) { s.Data = s.A; }
void OpPHP(S& s) { s.Data = CPU_6502_PackFlags(s) | 0x30; }
void OpPLA(S& s) { SetZN(s, s.A = s.Data); }
// The lines are polled before P changes, so a new I flag acts one
// instruction later.
void OpPLP(S& s) {
  CPU_6502_PollInterrupts(s);
  CPU_6502_UnpackStatus(s, s.Data);
}

// Branch conditions.
void OpBPL(S& s) { s.Data = !s.N; }
void OpBMI(S& s) { s.Data = s.N; }
void OpBVC(S& s) { s.Data = !s.V; }
void OpBVS(S& s) { s.Data = s.V; }
void OpBCC(S& s) { s.Data = !s.C; }
void OpBCS(S& s) { s.Data = s.C; }
void OpBNE(S& s) { s.Data = !s.Z; }
void OpBEQ(S& s) { s.Data = s.Z; }

// ---- mode shorthands for the opcode table ----
constexpr auto R = Acc::Read;
constexpr auto W = Acc::Write;
constexpr auto M = Acc::Modify;

constexpr T6502Step IMP = Implied;
constexpr T6502Step IMM = Immediate;
constexpr T6502Step ZPR = Zp<R>, ZPW = Zp<W>, ZPM = Zp<M>;
constexpr T6502Step ZXR = ZpIdx<R, false>, ZXW = ZpIdx<W, false>, ZXM = ZpIdx<M, false>;
constexpr T6502Step ZYR = ZpIdx<R, true>, ZYW = ZpIdx<W, true>;
constexpr T6502Step ABR = Abs<R>, ABW = Abs<W>, ABM = Abs<M>;
constexpr T6502Step AXR = AbsIdx<R, false>, AXW = AbsIdx<W, false>, AXM = AbsIdx<M, false>;
constexpr T6502Step AYR = AbsIdx<R, true>, AYW = AbsIdx<W, true>, AYM = AbsIdx<M, true>;
constexpr T6502Step IXR = IndX<R>, IXW = IndX<W>, IXM = IndX<M>;
constexpr T6502Step IYR = IndY<R>, IYW = IndY<W>, IYM = IndY<M>;
constexpr T6502Step REL = Branch;

// The bus cycle kinds a saved bus can hold.
bool BusCycleKind(uint8_t kind) {
  switch (kind) {
    case BUS_CYCLE_IDLE: case BUS_CYCLE_WRITE: case BUS_CYCLE_READ:
    case BUS_CYCLE_VECTOR: case BUS_CYCLE_OPERAND: case BUS_CYCLE_OPCODE:
      return true;
    default:
      return false;
  }
}

}  // namespace

const T6502Opcode CPU_6502_OpcodeTable[256] = {
    // 0x
    {Brk, OpNOP}, {IXR, OpORA}, {Jam, OpNOP}, {IXM, OpSLO},
    {ZPR, OpNOP}, {ZPR, OpORA}, {ZPM, OpASL}, {ZPM, OpSLO},
    {Push, OpPHP}, {IMM, OpORA}, {IMP, OpASLA}, {IMM, OpANC},
    {ABR, OpNOP}, {ABR, OpORA}, {ABM, OpASL}, {ABM, OpSLO},
    // 1x
    {REL, OpBPL}, {IYR, OpORA}, {Jam, OpNOP}, {IYM, OpSLO},
    {ZXR, OpNOP}, {ZXR, OpORA}, {ZXM, OpASL}, {ZXM, OpSLO},
    {IMP, OpCLC}, {AYR, OpORA}, {IMP, OpNOP}, {AYM, OpSLO},
    {AXR, OpNOP}, {AXR, OpORA}, {AXM, OpASL}, {AXM, OpSLO},
    // 2x
    {Jsr, OpNOP}, {IXR, OpAND}, {Jam, OpNOP}, {IXM, OpRLA},
    {ZPR, OpBIT}, {ZPR, OpAND}, {ZPM, OpROL}, {ZPM, OpRLA},
    {Pull, OpPLP}, {IMM, OpAND}, {IMP, OpROLA}, {IMM, OpANC},
    {ABR, OpBIT}, {ABR, OpAND}, {ABM, OpROL}, {ABM, OpRLA},
    // 3x
    {REL, OpBMI}, {IYR, OpAND}, {Jam, OpNOP}, {IYM, OpRLA},
    {ZXR, OpNOP}, {ZXR, OpAND}, {ZXM, OpROL}, {ZXM, OpRLA},
    {IMP, OpSEC}, {AYR, OpAND}, {IMP, OpNOP}, {AYM, OpRLA},
    {AXR, OpNOP}, {AXR, OpAND}, {AXM, OpROL}, {AXM, OpRLA},
    // 4x
    {Rti, OpNOP}, {IXR, OpEOR}, {Jam, OpNOP}, {IXM, OpSRE},
    {ZPR, OpNOP}, {ZPR, OpEOR}, {ZPM, OpLSR}, {ZPM, OpSRE},
    {Push, OpPHA}, {IMM, OpEOR}, {IMP, OpLSRA}, {IMM, OpALR},
    {JmpAbs, OpNOP}, {ABR, OpEOR}, {ABM, OpLSR}, {ABM, OpSRE},
    // 5x
    {REL, OpBVC}, {IYR, OpEOR}, {Jam, OpNOP}, {IYM, OpSRE},
    {ZXR, OpNOP}, {ZXR, OpEOR}, {ZXM, OpLSR}, {ZXM, OpSRE},
    {IMP, OpCLI}, {AYR, OpEOR}, {IMP, OpNOP}, {AYM, OpSRE},
    {AXR, OpNOP}, {AXR, OpEOR}, {AXM, OpLSR}, {AXM, OpSRE},
    // 6x
    {Rts, OpNOP}, {IXR, OpADC}, {Jam, OpNOP}, {IXM, OpRRA},
    {ZPR, OpNOP}, {ZPR, OpADC}, {ZPM, OpROR}, {ZPM, OpRRA},
    {Pull, OpPLA}, {IMM, OpADC}, {IMP, OpRORA}, {IMM, OpARR},
    {JmpInd, OpNOP}, {ABR, OpADC}, {ABM, OpROR}, {ABM, OpRRA},
    // 7x
    {REL, OpBVS}, {IYR, OpADC}, {Jam, OpNOP}, {IYM, OpRRA},
    {ZXR, OpNOP}, {ZXR, OpADC}, {ZXM, OpROR}, {ZXM, OpRRA},
    {IMP, OpSEI}, {AYR, OpADC}, {IMP, OpNOP}, {AYM, OpRRA},
    {AXR, OpNOP}, {AXR, OpADC}, {AXM, OpROR}, {AXM, OpRRA},
    // 8x
    {IMM, OpNOP}, {IXW, OpSTA}, {IMM, OpNOP}, {IXW, OpSAX},
    {ZPW, OpSTY}, {ZPW, OpSTA}, {ZPW, OpSTX}, {ZPW, OpSAX},
    {IMP, OpDEY}, {IMM, OpNOP}, {IMP, OpTXA}, {IMM, OpNOP},  // XAA #: nothing happens
    {ABW, OpSTY}, {ABW, OpSTA}, {ABW, OpSTX}, {ABW, OpSAX},
    // 9x
    {REL, OpBCC}, {IYW, OpSTA}, {Jam, OpNOP}, {IYW, OpSHAInd},
    {ZXW, OpSTY}, {ZXW, OpSTA}, {ZYW, OpSTX}, {ZYW, OpSAX},
    {IMP, OpTYA}, {AYW, OpSTA}, {IMP, OpTXS}, {AYW, OpTAS},
    {AXW, OpSHY}, {AXW, OpSTA}, {AYW, OpSHX}, {AYW, OpSHAAbs},
    // Ax
    {IMM, OpLDY}, {IXR, OpLDA}, {IMM, OpLDX}, {IXR, OpLAX},
    {ZPR, OpLDY}, {ZPR, OpLDA}, {ZPR, OpLDX}, {ZPR, OpLAX},
    {IMP, OpTAY}, {IMM, OpLDA}, {IMP, OpTAX}, {IMM, OpLAX},
    {ABR, OpLDY}, {ABR, OpLDA}, {ABR, OpLDX}, {ABR, OpLAX},
    // Bx
    {REL, OpBCS}, {IYR, OpLDA}, {Jam, OpNOP}, {IYR, OpLAX},
    {ZXR, OpLDY}, {ZXR, OpLDA}, {ZYR, OpLDX}, {ZYR, OpLAX},
    {IMP, OpCLV}, {AYR, OpLDA}, {IMP, OpTSX}, {AYR, OpLAS},
    {AXR, OpLDY}, {AXR, OpLDA}, {AYR, OpLDX}, {AYR, OpLAX},
    // Cx
    {IMM, OpCPY}, {IXR, OpCMP}, {IMM, OpNOP}, {IXM, OpDCP},
    {ZPR, OpCPY}, {ZPR, OpCMP}, {ZPM, OpDEC}, {ZPM, OpDCP},
    {IMP, OpINY}, {IMM, OpCMP}, {IMP, OpDEX}, {IMM, OpAXS},
    {ABR, OpCPY}, {ABR, OpCMP}, {ABM, OpDEC}, {ABM, OpDCP},
    // Dx
    {REL, OpBNE}, {IYR, OpCMP}, {Jam, OpNOP}, {IYM, OpDCP},
    {ZXR, OpNOP}, {ZXR, OpCMP}, {ZXM, OpDEC}, {ZXM, OpDCP},
    {IMP, OpCLD}, {AYR, OpCMP}, {IMP, OpNOP}, {AYM, OpDCP},
    {AXR, OpNOP}, {AXR, OpCMP}, {AXM, OpDEC}, {AXM, OpDCP},
    // Ex
    {IMM, OpCPX}, {IXR, OpSBC}, {IMM, OpNOP}, {IXM, OpISC},
    {ZPR, OpCPX}, {ZPR, OpSBC}, {ZPM, OpINC}, {ZPM, OpISC},
    {IMP, OpINX}, {IMM, OpSBC}, {IMP, OpNOP}, {IMM, OpSBC},
    {ABR, OpCPX}, {ABR, OpSBC}, {ABM, OpINC}, {ABM, OpISC},
    // Fx
    {REL, OpBEQ}, {IYR, OpSBC}, {Jam, OpNOP}, {IYM, OpISC},
    {ZXR, OpNOP}, {ZXR, OpSBC}, {ZXM, OpINC}, {ZXM, OpISC},
    {IMP, OpSED}, {AYR, OpSBC}, {IMP, OpNOP}, {AYM, OpISC},
    {AXR, OpNOP}, {AXR, OpSBC}, {AXM, OpINC}, {AXM, OpISC},
};

// ---- the micro-step in progress, by number ----

namespace {

// Every step an instance can stand before between two bus cycles, and the
// first steps of the opcode table, by the number a save block keeps for it.
// The numbers are in files: new steps go at the end.
constexpr T6502Step kStepNumbers[] = {
    CPU_6502_Fetch, CPU_6502_Decode,
    // interrupts, BRK, reset, JAM
    IntVectorDone, IntVectorHigh, IntVectorLow, IntPushP, IntPushPCL, IntPushPCH, Brk,
    ResetVectorHigh, ResetVectorLow, ResetStack3, ResetStack2, ResetStack1, ResetIdle, Jam,
    // data cycles
    ReadDone, FetchNext, ModifyWrite, ModifyWriteBack, DataCycle<R>, DataCycle<W>, DataCycle<M>,
    // addressing modes
    ImpliedDone, Implied, Immediate,
    Zp<R>, Zp<W>, Zp<M>, Zp2<R>, Zp2<W>, Zp2<M>,
    ZpIdx<R, false>, ZpIdx<W, false>, ZpIdx<M, false>, ZpIdx<R, true>, ZpIdx<W, true>,
    ZpIdx2<R, false>, ZpIdx2<W, false>, ZpIdx2<M, false>, ZpIdx2<R, true>, ZpIdx2<W, true>,
    ZpIdx3<R, false>, ZpIdx3<W, false>, ZpIdx3<M, false>, ZpIdx3<R, true>, ZpIdx3<W, true>,
    Abs<R>, Abs<W>, Abs<M>, Abs2<R>, Abs2<W>, Abs2<M>, Abs3<R>, Abs3<W>, Abs3<M>,
    AbsIdx<R, false>, AbsIdx<W, false>, AbsIdx<M, false>, AbsIdx<R, true>, AbsIdx<W, true>, AbsIdx<M, true>,
    AbsIdx2<R, false>, AbsIdx2<W, false>, AbsIdx2<M, false>, AbsIdx2<R, true>, AbsIdx2<W, true>, AbsIdx2<M, true>,
    AbsIdx3<R, false>, AbsIdx3<W, false>, AbsIdx3<M, false>, AbsIdx3<R, true>, AbsIdx3<W, true>, AbsIdx3<M, true>,
    IndX<R>, IndX<W>, IndX<M>, IndX2<R>, IndX2<W>, IndX2<M>, IndX3<R>, IndX3<W>, IndX3<M>,
    IndX4<R>, IndX4<W>, IndX4<M>, IndX5<R>, IndX5<W>, IndX5<M>,
    IndY<R>, IndY<W>, IndY<M>, IndY2<R>, IndY2<W>, IndY2<M>, IndY3<R>, IndY3<W>, IndY3<M>,
    IndY4<R>, IndY4<W>, IndY4<M>,
    // jumps, branches, stack
    JmpAbs, JmpAbs2, JmpAbs3, JmpInd, JmpInd2, JmpInd3, JmpInd4, JmpInd5,
    Branch, Branch2, Branch3, Branch4,
    Jsr, Jsr2, Jsr3, Jsr4, Jsr5, Jsr6, Rts, Rts2, Rts3, Rts4, Rts5, Rts6,
    Rti, Rti2, Rti3, Rti4, Rti5, Rti6, Push, Push2, Pull, Pull2, Pull3,
};
constexpr uint16_t kStepCount = sizeof(kStepNumbers) / sizeof(kStepNumbers[0]);

// The micro-step an instance stands before, by number (kStepCount for a
// step the table lacks).
uint16_t StepNumber(const T6502State& s) {
  for (uint16_t n = 0; n < kStepCount; n++)
    if (kStepNumbers[n] == s.Step) return n;
  return kStepCount;
}

}  // namespace

void CPU_6502_PackCycle(TStatePack& p, T6502State& s) {
  uint16_t step = 0;
  uint8_t opcode = 0;
  if (!p.Unpacking()) {
    step = StepNumber(s);
    // The operation as the first opcode that has it.
    while (opcode < 0xFF && CPU_6502_OpcodeTable[opcode].Operation != s.Operation) opcode++;
  }
  p.Field(step);
  p.Field(opcode);
  p.Field(s.EA);
  p.Field(s.Data);
  p.Field(s.Address);
  p.Field(s.Vector);
  if (!p.Unpacking()) return;
  s.Step = step < kStepCount ? kStepNumbers[step] : nullptr;
  s.Operation = CPU_6502_OpcodeTable[opcode].Operation;
}

// ---- public routines ----

void CPU_6502_Init(T6502State& s, uint8_t* irqLines, uint8_t* nmiLine, TTraceHook* traceSlot,
                   bool decimal) {
  s = T6502State{};
  s.NMIVector = 0xFFFA;
  s.IRQVector = 0xFFFE;
  s.ResetVector = 0xFFFC;
  s.BRKVector = 0xFFFE;
  s.IRQLines = irqLines ? irqLines : &s.OwnIRQLines;
  s.NMILine = nmiLine ? nmiLine : &s.OwnNMILine;
  static TTraceHook noTrace = Dbg_NoTrace;
  s.TraceHook = traceSlot ? traceSlot : &noTrace;
  s.Decimal = decimal ? 1 : 0;
  s.S = 0x100;
  s.Operation = OpNOP;
  s.Step = CPU_6502_Fetch;
}

void CPU_6502_PowerOn(T6502State& s) {
  s.A = 0;
  s.X = 0;
  s.Y = 0;
  s.S = 0x100;
  CPU_6502_UnpackStatus(s, 0x30);
  CPU_6502_Reset(s);
}

void CPU_6502_Reset(T6502State& s) {
  s.Pending = 0;
  *s.IRQLines = 0;
  *s.NMILine = 0;
  BusCycle = BUS_CYCLE_IDLE;
  s.Step = ResetIdle;
}

void CPU_6502_ResumeFetch(T6502State& s) {
  s.Pending = 0;
  s.Step = CPU_6502_Fetch;
}

namespace {

void CPU_6502_PollInterrupts(T6502State& s) {
  s.Pending = (*s.NMILine != 0) || (*s.IRQLines != 0 && !(s.Status & kFlagI));
}

}  // namespace

uint8_t CPU_6502_PackFlags(const T6502State& s) {
  return static_cast<uint8_t>((s.N << 7) | (s.V << 6) | 0x20 | (s.Status & 0x1C) | (s.Z << 1) |
                              s.C);
}

namespace {

void CPU_6502_UnpackStatus(T6502State& s, uint8_t p) {
  s.Status = p;
  s.C = p & 1;
  s.Z = (p >> 1) & 1;
  s.V = (p >> 6) & 1;
  s.N = p >> 7;
}

}  // namespace

void CPU_6502_GetRegisters(const T6502State& s, T6502Registers& out) {
  out.A = s.A;
  out.X = static_cast<uint8_t>(s.X);
  out.Y = static_cast<uint8_t>(s.Y);
  out.S = static_cast<uint8_t>(s.S);
  out.PC = s.PC;
  out.P = CPU_6502_PackFlags(s);
}

void CPU_6502_SetRegisters(T6502State& s, const T6502Registers& in) {
  s.A = in.A;
  s.X = in.X;
  s.Y = in.Y;
  s.S = 0x100 | in.S;
  s.PC = in.PC;
  CPU_6502_UnpackStatus(s, in.P);
}

void CPU_6502_PackRegisters(TStatePack& p, T6502Registers& r) {
  p.Field(r.A);
  p.Field(r.X);
  p.Field(r.Y);
  p.Field(r.S);
  p.Field(r.PC);
  p.Field(r.P);
}

void CPU_6502_Fetch(T6502State& s) { SetupFetch(s); }

// Marked hot: it runs at every instruction of every machine with this core.
[[gnu::hot]] void CPU_6502_Decode(T6502State& s) {
  if (s.Pending) {
    StartInterrupt(s);
    return;
  }
  // The slot is tested first: with no trace writer installed the decode
  // pays a compare instead of a call.
  const TTraceHook trace = *s.TraceHook;
  if (trace != Dbg_NoTrace) trace();
  CPU_6502_PollInterrupts(s);
  s.PC++;
  s.Address = s.PC;
  const T6502Opcode& entry = CPU_6502_OpcodeTable[DataBus];
  s.Operation = entry.Operation;
  entry.Start(s);
}

// ---- the instruction in progress with the bus ----

void CPU_6502_PackProgress(TStatePack& p, T6502State& s) {
  CPU_6502_PackCycle(p, s);
  p.Field(s.Pending);
  p.Field(DataBus);
  p.Field(BusCycle);
}

const char* CPU_6502_CheckProgress(const uint8_t* data, uint32_t size) {
  if (size < kCPU6502ProgressSize) return "record too short";
  // Only the core's own bytes are unpacked: the shared bus stays as it is.
  T6502State s{};
  TStatePack p(const_cast<uint8_t*>(data), kCPU6502CycleSize, true);
  CPU_6502_PackCycle(p, s);
  if (!s.Step) return "processor step out of range";
  if (data[kCPU6502CycleSize] > 1) return "interrupt flag out of range";
  if (!BusCycleKind(data[kCPU6502CycleSize + 2])) return "bus cycle kind out of range";
  return nullptr;
}
