#include "systems/c64/c64_cpu.h"

#include "frame/common.h"
#include "frame/sched.h"
#include "systems/c64/c64_cia.h"
#include "systems/c64/c64_map.h"
#include "systems/c64/c64_sid.h"

TC64CPU C64CPU;
constinit TTraceHook C64_TraceHook = Dbg_NoTrace;

namespace {

void Attach();
void Reset();

void SaveRegisters();
void LoadRegisters();
void SaveProgress();
void LoadProgress();

uint8_t stateData[kC64CPUStateSize];
constinit TStateBlock stateBlock = State_Block("6510", stateData, kC64CPUStateSize, LoadRegisters, SaveRegisters);
uint8_t progressData[kCPU6502ProgressSize];
constinit TStateBlock progressBlock = State_Checked(
    State_ExtraBlock("CPUW", progressData, kCPU6502ProgressSize, LoadProgress, SaveProgress),
    CPU_6502_CheckProgress);

void PowerOn() {
  C64CPU = TC64CPU{};
  CPU_6502_Init(C64CPU.Core, &C64CPU.IRQLines, &C64CPU.NMIPending, &C64_TraceHook, true);
  CPU_6502_PowerOn(C64CPU.Core);
}

// The registers as they stand, between two bus cycles: "CPUW" holds where
// the instruction is.
void SaveRegisters() { State_RunPack(stateData, kC64CPUStateSize, false, C64_CPU_PackState); }

// A file without "CPUW" was saved at an opcode fetch: the next cycle fetches
// the opcode at the loaded PC again, no interrupt waiting, the bus idle and
// holding 0. "CPUW", when the file has it, comes after and replaces that.
void LoadRegisters() {
  CPU_6502_ResumeFetch(C64CPU.Core);
  State_RunPack(stateData, kC64CPUStateSize, true, C64_CPU_PackState);
  DataBus = 0;
  BusCycle = BUS_CYCLE_IDLE;
  AddressBus = C64CPU.Core.PC;
  C64_UpdateMemoryMap();
}

void PackProgress(TStatePack& p) { CPU_6502_PackProgress(p, C64CPU.Core); }
void SaveProgress() { State_RunPack(progressData, kCPU6502ProgressSize, false, PackProgress); }
void LoadProgress() {
  State_RunPack(progressData, kCPU6502ProgressSize, true, PackProgress);
  AddressBus = C64CPU.Core.Address;
}

void Attach() {
  C64_TraceHook = Dbg_NoTrace;
  Common_ZeroBytes(stateData, sizeof(stateData));
  DebugReadHook = C64_DebugRead;
  PowerOn();
  State_RegisterBlock(stateBlock);
  State_RegisterBlock(progressBlock);
}

// The port registers keep their values; the memory map follows them again.
void Reset() {
  Sched_CancelEvent(CPUEvent);
  CPU_6502_Reset(C64CPU.Core);
  C64_UpdateMemoryMap();
  Sched_SetupEvent(CPUEvent, "6510", kC64CycleTicks, C64_CPU_Event);
  Sched_AddEvent(CPUEvent);
}

}  // namespace

constinit TChipRecord C64CPUChip = Chip_Record("C64-CPU", Attach, nullptr, Reset);

void C64_CPU_PackState(TStatePack& p) {
  T6502Registers r{};
  if (!p.Unpacking()) C64_CPU_GetRegisters(r);
  for (uint8_t* b : {&r.A, &r.X, &r.Y, &r.S}) p.Field(*b);
  p.Field(r.PC);
  p.Field(r.P);
  p.Field(C64CPU.PortDDR);
  p.Field(C64CPU.PortData);
  if (p.Unpacking()) C64_CPU_SetRegisters(r);
}

void C64_SetIRQ(uint8_t source, bool active) {
  if (active)
    C64CPU.IRQLines |= source;
  else
    C64CPU.IRQLines &= static_cast<uint8_t>(~source);
}

void C64_SetNMI(uint8_t source, bool active) {
  if (!active) {
    C64CPU.NMILines &= static_cast<uint8_t>(~source);
    return;
  }
  if (C64CPU.NMILines == 0) C64CPU.NMIPending = 1;
  C64CPU.NMILines |= source;
}

// One processor cycle: the core sets up the cycle, the SID and both CIAs
// run their cycle, then the cycle's read or write is performed. Work RAM is
// read inline: it is most of what a program reads.
[[gnu::hot]] void C64_CPU_Event() {
  T6502State& core = C64CPU.Core;
  core.Step(core);
  const uint32_t address = core.Address;
  AddressBus = address;
  C64_SID_Cycle();
  C64_CIA_Tick(C64CIA[0]);
  C64_CIA_Tick(C64CIA[1]);
  CycleBudget--;
  Sched_InsertEvent(&CPUEvent);
  const uint8_t kind = BusCycle;
  if (kind > BUS_CYCLE_WRITE) {
    const TBusHandler read = ReadHandlers[address >> 8];
    if (read == C64_RAMRead)
      DataBus = WorkRAM[address];
    else
      read(address);
  } else if (kind == BUS_CYCLE_WRITE) {
    WriteHandlers[address >> 8](address);
  }
}

void C64_CPU_GetRegisters(T6502Registers& out) { CPU_6502_GetRegisters(C64CPU.Core, out); }

void C64_CPU_SetRegisters(const T6502Registers& in) { CPU_6502_SetRegisters(C64CPU.Core, in); }

void C64_CPU_SyncInstruction() {
  for (int i = 0; i < 4096 && BusCycle != BUS_CYCLE_OPCODE; i++) Sched_RunNext();
}
