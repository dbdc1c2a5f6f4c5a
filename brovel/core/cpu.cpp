// The dispatch routines, the interrupt entries, power-on and reset, the
// register snapshot and the "SCPU" chunk. The instruction handlers and the
// opcode tables are in cpu_opcodes.cpp.
#include "brovel/core/cpu.h"

#include "brovel/core/cpu_internal.h"
#include "brovel/core/io.h"
#include "frame/common.h"

namespace brovel {

using namespace cpu_detail;

uint8_t Sa1WriteLatch = 0;
constinit TCPUCore SCPU = CPU_SCPUInstance();
constinit TCPUCore SA1CPU = CPU_SA1Instance();

void CPU_PutRegs(const TCPURegs& regs, uint8_t* out) {
  Common_PutLE16(out + 0, regs.A);
  Common_PutLE16(out + 2, regs.X);
  Common_PutLE16(out + 4, regs.Y);
  Common_PutLE16(out + 6, regs.D);
  Common_PutLE16(out + 8, regs.S);
  Common_PutLE16(out + 10, regs.PC);
  out[12] = regs.PB;
  out[13] = regs.DB;
  out[14] = regs.P;
  out[15] = regs.E;
}

TCPURegs CPU_GetRegs(const uint8_t* in) {
  TCPURegs r;
  r.A = Common_GetLE16(in + 0);
  r.X = Common_GetLE16(in + 2);
  r.Y = Common_GetLE16(in + 4);
  r.D = Common_GetLE16(in + 6);
  r.S = Common_GetLE16(in + 8);
  r.PC = Common_GetLE16(in + 10);
  r.PB = in[12];
  r.DB = in[13];
  r.P = in[14];
  r.E = in[15];
  return r;
}

// ---- stepping ----

void CPU_IdleStep(TCPUCore& c) { Spend(c, 2); }

namespace {

// What differs between the emulation family and the native ones.
template <bool Emu>
struct Family {
  static constexpr TCpuStep Fast = Emu ? CPU_ExecuteE : CPU_ExecuteN;
  static constexpr TCpuStep Mode = Emu ? CPU_ModeDispatchE : CPU_ModeDispatchN;
  static constexpr TCpuStep NmiEntry = Emu ? CPU_EnterNMIE : CPU_EnterNMIN;
  static constexpr TCpuStep IrqEntry = Emu ? CPU_EnterIRQE : CPU_EnterIRQN;
  static constexpr uint16_t NmiVector = Emu ? 0xFFFA : 0xFFEA;
  static constexpr uint16_t IrqVector = Emu ? 0xFFFE : 0xFFEE;
};

template <bool Emu>
inline void Execute(TCPUCore& c) {
  const uint8_t opcode = Rd(c, c.PB, c.PC);
  if constexpr (Emu) OpcodeTableE[opcode](c);
  else OpcodeTablesN[c.NativeTableOffset + opcode](c);
}

// The IRQ entry wins over the NMI entry when both are due (it then arms
// the NMI entry itself); then one instruction runs.
template <bool Emu>
inline void ModeDispatch(TCPUCore& c) {
  c.CpuDispatch = Family<Emu>::Fast;
  if (c.NmiPending) c.CpuDispatch = Family<Emu>::NmiEntry;
  if (c.IrqSources & c.IrqEnableMask) c.CpuDispatch = Family<Emu>::IrqEntry;
  Execute<Emu>(c);
}

template <bool Emu>
inline void EnterNMI(TCPUCore& c) {
  c.CpuDispatch = Family<Emu>::Fast;
  c.NmiPending = 0;
  InterruptPush<Emu>(c);
  TakeVector(c, Family<Emu>::NmiVector);
}

// Only the emulation entry acknowledges the request itself (and clears the
// break flag after its push); a native request stays until its source
// clears it.
template <bool Emu>
inline void EnterIRQ(TCPUCore& c) {
  c.CpuDispatch = c.NmiPending ? Family<Emu>::NmiEntry : Family<Emu>::Fast;
  if constexpr (Emu) c.IrqSources = 0;
  InterruptPush<Emu>(c);
  if constexpr (Emu) c.P &= ~kFlagX;
  TakeVector(c, Family<Emu>::IrqVector);
}

// A request while WAI waits points CpuDispatch here. An IRQ (taken when
// not masked) or a NMI is entered in this same step; a masked IRQ only
// ends the wait, and execution resumes after WAI at the next step.
template <bool Emu>
inline void Wake(TCPUCore& c) {
  c.CpuModeDispatch = Family<Emu>::Mode;
  c.CpuWaiting = 0;
  if (c.IrqSources & c.IrqEnableMask) EnterIRQ<Emu>(c);
  else if (c.NmiPending) EnterNMI<Emu>(c);
  else c.CpuDispatch = Family<Emu>::Mode;
}

}  // namespace

void CPU_ExecuteE(TCPUCore& c) { Execute<true>(c); }
void CPU_ExecuteN(TCPUCore& c) { Execute<false>(c); }
void CPU_ModeDispatchE(TCPUCore& c) { ModeDispatch<true>(c); }
void CPU_ModeDispatchN(TCPUCore& c) { ModeDispatch<false>(c); }
void CPU_IrqCheckE(TCPUCore& c) {
  if (c.IrqSources & c.IrqEnableMask) c.CpuDispatch = CPU_EnterIRQE;
  Execute<true>(c);
}
void CPU_EnterNMIE(TCPUCore& c) { EnterNMI<true>(c); }
void CPU_EnterNMIN(TCPUCore& c) { EnterNMI<false>(c); }
void CPU_EnterIRQE(TCPUCore& c) { EnterIRQ<true>(c); }
void CPU_EnterIRQN(TCPUCore& c) { EnterIRQ<false>(c); }
void CPU_WakeE(TCPUCore& c) { Wake<true>(c); }
void CPU_WakeN(TCPUCore& c) { Wake<false>(c); }

// ---- requests ----

void CPU_RaiseNMI(TCPUCore& c) {
  c.NmiPending = 1;
  c.CpuDispatch = c.CpuModeDispatch;
}
void CPU_RaiseTimerIRQ(TCPUCore& c) {
  c.IrqSources |= 1;
  c.CpuDispatch = c.CpuModeDispatch;
}
void CPU_RaiseChipIRQ(TCPUCore& c) {
  c.IrqSources |= 2;
  c.CpuDispatch = c.CpuModeDispatch;
}

// ---- power, registers, flags ----

void CPU_PowerOn(TCPUCore& c) {
  TCPUCore fresh =
      CPU_Instance(c.CycleUnits, c.BankRead, c.BankWrite, c.PageRead, c.PageWrite, c.HighHalf, c.WriteLatch);
  fresh.Clock = c.Clock;
  c = fresh;
  c.P = 0x24;
  c.E = 1;
  c.S = 0x01FF;
  c.CpuModeDispatch = c.CpuDispatch = CPU_ModeDispatchE;
  TakeVector(c, 0xFFFC);
  c.DB = 0;
}

void CPU_Reset(TCPUCore& c) {
  Spend(c, 8);
  c.P = 0x24;
  c.E = 1;
  c.X &= 0x00FF;
  c.Y &= 0x00FF;
  c.S = static_cast<uint16_t>(0x0100 | ((c.S - 3) & 0xFF));
  c.D = 0;
  c.IrqEnableMask = c.IrqSources = c.NmiPending = 0;
  c.CpuModeDispatch = c.CpuDispatch = CPU_ModeDispatchE;
  c.CpuWaiting = 0;
  TakeVector(c, 0xFFFC);
  c.DB = 0;
}

uint16_t CPU_PackFlags(const TCPUCore& c) { return static_cast<uint16_t>(PackP(c) | (c.E << 8)); }

uint8_t CPU_RunState(const TCPUCore& c) {
  const bool stopped = c.CpuDispatch == CPU_IdleStep && c.CpuModeDispatch == CPU_IdleStep;
  return static_cast<uint8_t>((c.CpuWaiting ? 1 : 0) | (stopped ? 2 : 0));
}

void CPU_SetRunState(TCPUCore& c, uint8_t bits) {
  if (bits & 2) {
    c.CpuDispatch = c.CpuModeDispatch = CPU_IdleStep;
    c.CpuWaiting = 0;
  } else if (bits & 1) {
    c.CpuModeDispatch = (c.E & 1) ? CPU_WakeE : CPU_WakeN;
    c.CpuDispatch = CPU_IdleStep;
    c.CpuWaiting = 1;
  } else {
    c.CpuWaiting = 0;
  }
}

namespace {
// Every routine CpuDispatch and CpuModeDispatch point at, by its number in
// a state file.
constexpr TCpuStep kDispatchSteps[] = {CPU_IdleStep,    CPU_ExecuteE,   CPU_ExecuteN,  CPU_ModeDispatchE,
                                       CPU_ModeDispatchN, CPU_IrqCheckE, CPU_EnterNMIE, CPU_EnterNMIN,
                                       CPU_EnterIRQE,   CPU_EnterIRQN,  CPU_WakeE,     CPU_WakeN};
constexpr uint8_t kDispatchStepCount = sizeof(kDispatchSteps) / sizeof(kDispatchSteps[0]);
uint8_t DispatchNumber(TCpuStep step) {
  for (uint8_t i = 0; i < kDispatchStepCount; i++)
    if (kDispatchSteps[i] == step) return i;
  return 0;
}
}  // namespace
void CPU_PutDispatchCells(const TCPUCore& c, uint8_t* out) {
  out[0] = DispatchNumber(c.CpuDispatch);
  out[1] = DispatchNumber(c.CpuModeDispatch);
  out[2] = c.NmiPending;
  out[3] = c.IrqSources;
}
const char* CPU_CheckDispatchCells(const uint8_t* in) {
  if (in[0] >= kDispatchStepCount || in[1] >= kDispatchStepCount) return "dispatch step out of range";
  if (in[2] > 1) return "NMI request not 0 or 1";
  if (in[3] > 3) return "IRQ sources out of range";
  return nullptr;
}
void CPU_SetDispatchCells(TCPUCore& c, const uint8_t* in) {
  c.CpuDispatch = kDispatchSteps[in[0]];
  c.CpuModeDispatch = kDispatchSteps[in[1]];
  c.NmiPending = in[2];
  c.IrqSources = in[3];
}
const char* CPU_CheckRegs(const TCPURegs& regs) {
  if (((regs.E & 1) || (regs.P & kFlagX)) && ((regs.X | regs.Y) & 0xFF00))
    return "index high byte with an 8-bit index";
  return nullptr;
}
void CPU_UnpackFlags(TCPUCore& c, uint16_t word) {
  c.P = static_cast<uint8_t>(word);
  c.E = static_cast<uint8_t>(word >> 8);
  c.FlagC = c.P & 1;
  c.FlagZ = (c.P >> 1) & 1;
  c.FlagV = (c.P >> 6) & 1;
  c.FlagN = c.P >> 7;
  c.IrqEnableMask = (c.P & kFlagI) ? 0 : 3;
  if (c.E & 1) {
    c.CpuDispatch = CPU_ModeDispatchE;
  } else {
    c.CpuDispatch = CPU_ModeDispatchN;
    c.NativeTableOffset = (c.P & 0x30) * 16u;
  }
  c.CpuModeDispatch = c.CpuDispatch;
}

void CPU_GetRegisters(const TCPUCore& c, TCPURegs& out) {
  out.A = c.A;
  out.X = c.X;
  out.Y = c.Y;
  out.D = c.D;
  out.S = c.S;
  out.PC = c.PC;
  out.PB = c.PB;
  out.DB = c.DB;
  const uint16_t flags = CPU_PackFlags(c);
  out.P = static_cast<uint8_t>(flags);
  out.E = static_cast<uint8_t>(flags >> 8);
}

void CPU_SetRegisters(TCPUCore& c, const TCPURegs& in) {
  c.A = in.A;
  c.X = in.X;
  c.Y = in.Y;
  c.D = in.D;
  c.S = in.S;
  c.PC = in.PC;
  c.PB = in.PB;
  c.DB = in.DB;
  CPU_UnpackFlags(c, static_cast<uint16_t>(in.P | (in.E << 8)));
  // Every indexed mode adds the whole 16-bit index register, so a restored
  // 8-bit index width must come with zero high bytes.
  if ((c.E & 1) || (c.P & kFlagX)) {
    c.X &= 0x00FF;
    c.Y &= 0x00FF;
  }
}

// ---- the "SCPU" chunk ----

void CPU_SaveState(uint8_t* out) {
  Common_MoveBytes(out, "SCPU", 4);
  Common_PutLE32(out + 4, kSCPUChunkBody);
  TCPURegs regs;
  CPU_GetRegisters(SCPU, regs);
  CPU_PutRegs(regs, out + 8);
  IO_SaveState(out + 8 + kCPURegsSize);
}

void CPU_LoadState(const uint8_t* body) {
  CPU_SetRegisters(SCPU, CPU_GetRegs(body));
  SCPU.NmiPending = 0;
  SCPU.CpuWaiting = 0;
  IO_LoadState(body + kCPURegsSize);
}
const char* CPU_CheckState(const uint8_t* body) { return CPU_CheckRegs(CPU_GetRegs(body)); }

}  // namespace brovel
