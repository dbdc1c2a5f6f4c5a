// VCS_CPU: the Atari 2600's processor, module "VCS-CPU": its own 6502
// instance (decimal mode on; vectors $FFFA, $FFFC, $FFFE) on the machine's
// 13-bit bus, one bus cycle per event of CPUEvent ("6502", delay 1).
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

struct TVCSCPUState {
  T6502State Core;
  uint8_t Block[7];  // the "CPU1" bytes
};

extern TVCSCPUState VCSCPU;
extern TChipRecord VCSCPUChip;
// The slot the instance calls at every opcode fetch; it stays empty (no
// trace writer or breakpoint stop serves this processor).
extern TTraceHook VCS_TraceHook;

// Attach: trace slot emptied, "CPU1" cleared, the debug read hook, the core
// powered on, CPUEvent inserted, "CPU1" registered.
void VCS_CPU_Init();
// Reset: the core's reset sequence (vector at $1FFC, in the cartridge).
void VCS_CPU_Reset();
// CPUEvent's callback: one bus cycle.
void VCS_CPU_BusCycle();

// The processor's bus: the address cut to 13 bits, the handler of its
// 128-byte entry (bits 12-7); a read leaves the byte in DataBus.
// VCS_ReadCycle is also the machine's debug read (no handler of this
// machine has a side effect beyond filling a cartridge page).
void VCS_ReadCycle(uint32_t address);
void VCS_WriteCycle(uint32_t address);

// The debugger: events until an opcode fetch is pending (at most 4096),
// and the register snapshot.
void VCS_CPU_SyncInstruction();
void VCS_CPU_GetRegisters(T6502Registers& out);
