/*
 * Runs the PC Engine processor as a scheduler-driven 6502 instance whose eight mapping registers
 * decide the memory map. Init clears the "CPU1" bytes, powers the core on through the shared
 * stepped glue, sets this machine's vectors and registers the block; reset clears MPR7 and
 * reapplies all eight mappings. Each CPUEvent reinserts itself and performs one bus cycle through
 * the slot handlers. After a load the mappings are applied before the registers are restored, so
 * the resumed fetch reads through the loaded map.
 */
#include "systems/pce/pce_cpu.h"

#include "frame/bus.h"
#include "frame/sched.h"
#include "frame/state.h"
#include "frame/trace.h"
#include "systems/pce/pce_map.h"
#include "systems/stepped_6502.h"

TPCECPUState PCECPU;
constinit TTraceHook PCE_TraceHook = Dbg_NoTrace;
constinit TChipRecord PCECPUChip = Chip_Record("PCE-CPU", PCE_CPU_Init, nullptr, PCE_CPU_Reset);

namespace {

TStateBlock stateBlock;

void BeforeSave() { Stepped6502_SaveRegisters(PCECPU.Core, PCECPU.Block.Registers); }

// Every bank number is a valid MPR value: nothing to check.
void AfterLoad() {
  PCE_ApplyMPRs();
  Stepped6502_LoadRegisters(PCECPU.Core, PCECPU.Block.Registers);
}

}  // namespace

void PCE_CPU_Init() {
  PCECPU.Block = TPCECPUBlock{};
  Stepped6502_PowerOn(PCECPU.Core, PCE_TraceHook, PCE_ReadCycle, "6502", PCE_CPU_BusCycle);
  // Set after power-on, so these replace the glue's defaults ($FFFA, $FFFC, $FFFE) before any
  // event runs.
  PCECPU.Core.ResetVector = 0xFFFE;
  PCECPU.Core.NMIVector = 0xFFFC;
  PCECPU.Core.IRQVector = 0xFFF8;
  PCECPU.Core.BRKVector = 0xFFF8;
  State_InitBlock(stateBlock, "CPU1", &PCECPU.Block, sizeof(PCECPU.Block), AfterLoad, BeforeSave);
  State_RegisterBlock(stateBlock);
}

void PCE_CPU_Reset() {
  CPU_6502_Reset(PCECPU.Core);
  // Bank 0 in slot 7 puts the cartridge's first 8 KB at $E000-$FFFF, so the reset vector at $FFFE
  // comes from image offset $1FFE.
  PCECPU.Block.MPR[7] = 0;
  PCE_ApplyMPRs();
}

void PCE_CPU_BusCycle() {
  // Reinserted before the cycle runs, so the event stays scheduled whatever the handlers do.
  Sched_InsertEvent(&CPUEvent);
  Stepped6502_Cycle(PCECPU.Core, PCE_ReadCycle, PCE_WriteCycle, false);
}

void PCE_ReadCycle(uint32_t address) {
  address &= 0xFFFF;
  // Example: $E123 >> 13 = 7, so slot 7's handler gets $E123.
  ReadHandlers[address >> 13](address);
}

void PCE_WriteCycle(uint32_t address) {
  address &= 0xFFFF;
  WriteHandlers[address >> 13](address);
}

void PCE_CPU_SyncInstruction() { Stepped6502_SyncInstruction(); }

void PCE_CPU_GetRegisters(T6502Registers& out) { CPU_6502_GetRegisters(PCECPU.Core, out); }
