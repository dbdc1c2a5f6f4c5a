// APL_CPU: the Apple II's processor, module "APL-CPU": its own 6502
// instance (decimal mode on; vectors $FFFA, $FFFC, $FFFE) on the machine's
// 256 pages, one bus cycle per event of CPUEvent ("CPU1", delay 1).
// Nothing runs it but the debugger's instruction sync.
//
// State block "CPU1", 7 bytes: A, X, Y, stack pointer, PC (low byte
// first), P. The registers are packed from the live processor after it is
// synced to an opcode fetch before a save, and restored after a load,
// where the processor resumes at a fetch.
#pragma once

#include <cstdint>

#include "cpu/cpu_6502.h"
#include "frame/chip.h"
#include "frame/trace.h"

struct TAPLCPUState {
  T6502State Core;
  uint8_t Block[7];  // the "CPU1" bytes
};

extern TAPLCPUState APLCPU;
extern TChipRecord APLCPUChip;
// The slot the instance calls at every opcode fetch; it stays empty (no
// trace writer or breakpoint stop serves this processor).
extern TTraceHook APL_TraceHook;

// Attach: trace slot emptied, "CPU1" cleared, the debug read hook
// (APL_DebugRead), the core powered on, CPUEvent inserted, "CPU1"
// registered.
void APL_CPU_Init();
// Reset: the core's reset sequence (vector at $FFFC, in "apple/ef.bin").
void APL_CPU_Reset();
// CPUEvent's callback: one bus cycle.
void APL_CPU_BusCycle();

// The processor's bus: the page's handler (address bits 15-8) with the
// 16-bit address; a read leaves the byte in DataBus.
void APL_ReadCycle(uint32_t address);
void APL_WriteCycle(uint32_t address);

// The debugger: events until an opcode fetch is pending (at most 4096),
// and the register snapshot.
void APL_CPU_SyncInstruction();
void APL_CPU_GetRegisters(T6502Registers& out);
