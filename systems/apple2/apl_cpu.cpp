/*
 * Drives the Apple II's 6502 one bus cycle per run of CPUEvent and sends each cycle to the handler
 * of its 256-byte page. The registers reach the 7-byte "CPU1" block only around saves and loads.
 */
#include "systems/apple2/apl_cpu.h"

#include "frame/bus.h"
#include "frame/common.h"
#include "frame/sched.h"
#include "frame/state.h"
#include "frame/trace.h"
#include "systems/apple2/apl_map.h"
#include "systems/stepped_6502.h"

TAPLCPUState APLCPU;
constinit TTraceHook APL_TraceHook = Dbg_NoTrace;
constinit TChipRecord APLCPUChip = Chip_Record("APL-CPU", APL_CPU_Init, nullptr, APL_CPU_Reset);

namespace {

TStateBlock stateBlock;

// Before a save the live registers are packed into Block, the bytes the block writes; after a
// load, AfterLoad unpacks them back into the core.
void BeforeSave() { Stepped6502_SaveRegisters(APLCPU.Core, APLCPU.Block); }

void AfterLoad() { Stepped6502_LoadRegisters(APLCPU.Core, APLCPU.Block); }

}  // namespace

void APL_CPU_Init() {
  Common_ZeroBytes(APLCPU.Block, sizeof(APLCPU.Block));
  Stepped6502_PowerOn(APLCPU.Core, APL_TraceHook, APL_DebugRead, "CPU1", APL_CPU_BusCycle);
  State_InitBlock(stateBlock, "CPU1", APLCPU.Block, sizeof(APLCPU.Block), AfterLoad, BeforeSave);
  State_RegisterBlock(stateBlock);
}

void APL_CPU_Reset() { CPU_6502_Reset(APLCPU.Core); }

void APL_CPU_BusCycle() {
  // The event is queued again before the cycle runs, so each run schedules the next.
  Sched_InsertEvent(&CPUEvent);
  Stepped6502_Cycle(APLCPU.Core, APL_ReadCycle, APL_WriteCycle, true);
}

void APL_ReadCycle(uint32_t address) {
  // Masking to 16 bits keeps the page index below 256: $1C0FF reaches page $C0.
  address &= 0xFFFF;
  ReadHandlers[address >> 8](address);
}

void APL_WriteCycle(uint32_t address) {
  address &= 0xFFFF;
  WriteHandlers[address >> 8](address);
}

void APL_CPU_SyncInstruction() { Stepped6502_SyncInstruction(); }

void APL_CPU_GetRegisters(T6502Registers& out) { CPU_6502_GetRegisters(APLCPU.Core, out); }
