#include "systems/c64/c64_cpu.h"

#include "frame/common.h"
#include "frame/sched.h"
#include "systems/c64/c64_cia.h"
#include "systems/c64/c64_map.h"
#include "systems/c64/c64_sid.h"

TC64CPU C64CPU;

namespace {

void Attach();
void Reset();

uint8_t stateData[kC64CPUStateSize];
TStateBlock stateBlock;

void PowerOn() {
  C64CPU = TC64CPU{};
  CPU_6502_Init(C64CPU.Core, &C64CPU.IRQLines, &C64CPU.NMIPending, &C64_TraceHook, true);
  CPU_6502_PowerOn(C64CPU.Core);
}

// The registers are read at an instruction boundary.
void SaveRegisters() {
  C64_CPU_SyncInstruction();
  C64_CPU_PackState(C64CPU, stateData);
}

// The next cycle fetches the opcode at the loaded PC.
void LoadRegisters() {
  CPU_6502_ResumeFetch(C64CPU.Core);
  C64_CPU_UnpackState(C64CPU, stateData);
  C64_UpdateMemoryMap();
}

void Attach() {
  C64_TraceHook = Dbg_NoTrace;
  Common_ZeroBytes(stateData, sizeof(stateData));
  DebugReadHook = C64_DebugRead;
  PowerOn();
  State_InitBlock(stateBlock, "6510", stateData, kC64CPUStateSize, LoadRegisters, SaveRegisters);
  State_RegisterBlock(stateBlock);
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

void C64_CPU_PackState(const TC64CPU& cpu, uint8_t out[kC64CPUStateSize]) {
  T6502Registers r;
  CPU_6502_GetRegisters(cpu.Core, r);
  out[0] = r.A;
  out[1] = r.X;
  out[2] = r.Y;
  out[3] = r.S;
  Common_PutLE16(out + 4, r.PC);
  out[6] = r.P;
  out[7] = cpu.PortDDR;
  out[8] = cpu.PortData;
}

void C64_CPU_UnpackState(TC64CPU& cpu, const uint8_t in[kC64CPUStateSize]) {
  const T6502Registers r{in[0], in[1], in[2], in[3], Common_GetLE16(in + 4), in[6]};
  CPU_6502_SetRegisters(cpu.Core, r);
  cpu.PortDDR = in[7];
  cpu.PortData = in[8];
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
