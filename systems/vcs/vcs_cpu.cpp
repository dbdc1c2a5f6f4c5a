/*
 * Runs the Atari 2600 processor as a scheduler-driven 6502 instance through the shared stepped
 * glue, keeping its seven register bytes as "CPU1". Init powers the core on with CPUEvent, whose
 * callback reinserts the event and performs one bus cycle that also puts its address on
 * AddressBus. Save and load go through the glue's sync, pack and resume steps.
 */
#include "systems/vcs/vcs_cpu.h"

#include "frame/bus.h"
#include "frame/common.h"
#include "frame/sched.h"
#include "frame/state.h"
#include "frame/trace.h"
#include "systems/stepped_6502.h"

TVCSCPUState VCSCPU;
constinit TTraceHook VCS_TraceHook = Dbg_NoTrace;
constinit TChipRecord VCSCPUChip = Chip_Record("VCS-CPU", VCS_CPU_Init, nullptr, VCS_CPU_Reset);

namespace {

TStateBlock stateBlock;

void BeforeSave() { Stepped6502_SaveRegisters(VCSCPU.Core, VCSCPU.Block); }

void AfterLoad() { Stepped6502_LoadRegisters(VCSCPU.Core, VCSCPU.Block); }

}  // namespace

void VCS_CPU_Init() {
  Common_ZeroBytes(VCSCPU.Block, sizeof(VCSCPU.Block));
  Stepped6502_PowerOn(VCSCPU.Core, VCS_TraceHook, VCS_ReadCycle, "6502", VCS_CPU_BusCycle);
  State_InitBlock(stateBlock, "CPU1", VCSCPU.Block, sizeof(VCSCPU.Block), AfterLoad, BeforeSave);
  State_RegisterBlock(stateBlock);
}

void VCS_CPU_Reset() { CPU_6502_Reset(VCSCPU.Core); }

void VCS_CPU_BusCycle() {
  // Reinserted before the cycle, so the event stays scheduled whatever the handlers do.
  Sched_InsertEvent(&CPUEvent);
  Stepped6502_Cycle(VCSCPU.Core, VCS_ReadCycle, VCS_WriteCycle, true);
}

void VCS_ReadCycle(uint32_t address) {
  // Example: $FFFC becomes $1FFC, entry 63 in the cartridge, whose first read fills the page.
  address &= 0x1FFF;
  ReadHandlers[address >> 7](address);
}

void VCS_WriteCycle(uint32_t address) {
  address &= 0x1FFF;
  WriteHandlers[address >> 7](address);
}

void VCS_CPU_SyncInstruction() { Stepped6502_SyncInstruction(); }

void VCS_CPU_GetRegisters(T6502Registers& out) { CPU_6502_GetRegisters(VCSCPU.Core, out); }
