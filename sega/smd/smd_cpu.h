// SMD_CPU: the module "SMD-CPU", the Mega Drive's 68000 (cpu/cpu_68000.h)
// on the machine's page tables. It owns the processor's scheduler event
// (one micro-step every 7 ticks, one unit of the frame's CycleBudget; one
// event runs the steps up to the next other event), the
// "CPU1" state block, the interrupt request of the video chip and the
// debugger's snapshot.
//
// "CPU1" (126 bytes) holds the whole processor: bytes 0-3 the step index,
// 4-121 the register file in snapshot order (cpu/cpu_68000.h), 122-123 the
// next micro address, 124 the ALU status bytes packed, 125 bit 0 the
// trace-slot-due flag, bit 1 A7 on SSP, bits 2-3 the lanes of a write in
// flight, bit 4 the reset sequence's vector mark, bit 7 "filled". The block
// is packed before a save and unpacked after a load; a record with an index,
// the interrupt state or the lanes out of range refuses the file, and one
// without the filled bit (an older record) resets the processor and says so
// in the log.
#pragma once

#include <cstdint>

#include "cpu/cpu_68000.h"
#include "frame/chip.h"
#include "frame/state.h"
#include "frame/trace.h"

extern TM68000State SMDCPU;
// The 68000's trace slot (frame/trace.h), called once per instruction.
extern TTraceHook SMD_TraceHook;
extern TChipRecord SMDCPUChip;

constexpr uint32_t kSMDCPUStateSize = 126;
extern uint8_t SMDCPUStateData[kSMDCPUStateSize];
extern TStateBlock SMDCPUStateBlock;

// Ticks per micro-step.
constexpr uint32_t kSMDTicksPerStep = 7;

void SMD_CPU_PowerOn();
void SMD_CPU_Reset();
void SMD_CPU_Event();
void SMD_CPU_BeforeSave();
void SMD_CPU_AfterLoad();
// What of a "CPU1" record the processor cannot take (nullptr: all of it).
const char* SMD_CPU_CheckState(const uint8_t* data, uint32_t size);
// The video chip's interrupt request (level 6 for the vertical interrupt).
void SMD_CPU_RequestInterrupt(uint8_t level);
void SMD_CPU_GetRegisters(T68000Registers& out);
// The debugger's Step does nothing on the Mega Drive.
void SMD_CPU_StepInstruction();
