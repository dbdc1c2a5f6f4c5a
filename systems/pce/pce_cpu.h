// PCE_CPU: the PC Engine's processor, module "PCE-CPU": its own 6502
// instance (decimal mode on; reset vector $FFFE, NMI $FFFC, IRQ and BRK
// $FFF8) on the machine's eight 8 KB slots, one bus cycle per event of
// CPUEvent ("6502", delay 1). Nothing runs it but the debugger's
// instruction sync.
//
// The core executes the 6502 set only, so no instruction reaches the
// mapping registers: they change through a state load alone.
//
// State block "CPU1", 15 bytes: A, X, Y, stack pointer, PC (low byte
// first), P, then MPR0-MPR7. The registers are packed from the live
// processor after it is synced to an opcode fetch before a save, and
// restored after a load, where the processor resumes at a fetch and the
// eight mappings are applied again.
#pragma once

#include <cstdint>

#include "cpu/cpu_6502.h"
#include "frame/chip.h"
#include "frame/trace.h"

struct TPCECPUBlock {
  uint8_t Registers[7];  // A, X, Y, S, PC low, PC high, P
  uint8_t MPR[8];
};
static_assert(sizeof(TPCECPUBlock) == 15, "the PC Engine's \"CPU1\" is 15 bytes");

struct TPCECPUState {
  T6502State Core;
  TPCECPUBlock Block;  // the "CPU1" bytes; the MPRs live here
};

extern TPCECPUState PCECPU;
extern TChipRecord PCECPUChip;
// The slot the instance calls at every opcode fetch; it stays empty (no
// trace writer or breakpoint stop serves this processor).
extern TTraceHook PCE_TraceHook;

// Attach: trace slot emptied, "CPU1" cleared (every MPR 0), the debug read
// hook, the core powered on, CPUEvent inserted, "CPU1" registered.
void PCE_CPU_Init();
// Reset: the core's reset sequence, MPR7 := 0, the mappings applied.
void PCE_CPU_Reset();
// CPUEvent's callback: one bus cycle.
void PCE_CPU_BusCycle();

// The processor's bus: the slot's handler (address bits 15-13) with the
// 16-bit address; a read leaves the byte in DataBus. PCE_ReadCycle is also
// the machine's debug read (no handler of this machine has a side effect).
void PCE_ReadCycle(uint32_t address);
void PCE_WriteCycle(uint32_t address);

// The debugger: events until an opcode fetch is pending (at most 4096),
// and the register snapshot.
void PCE_CPU_SyncInstruction();
void PCE_CPU_GetRegisters(T6502Registers& out);
