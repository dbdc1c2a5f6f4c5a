// IBM_CPU: the IBM PC's processor, module "IBM-CPU": the x86 interpreter
// (cpu/cpu_x86) on the machine's memory and port map, one step per event of
// CPUEvent (delay 1), each step one tick of the frame budget.
//
// State: "CPU1", 256 bytes: the phase (32-bit), the register snapshot
// (TX86Registers, bytes 4-55, FLAGS packed from the live flags before a
// save and unpacked after a load), the MSW at 56, the rest zero. "CPUW", 8
// bytes, carries what a load needs beyond it to go on mid-instruction: the
// opcode, ModRM byte, pending and taken prefix bits, and the effective
// segment and offset (a far jump's target being collected).
#pragma once

#include <cstdint>

#include "cpu/cpu_x86.h"
#include "frame/chip.h"
#include "frame/trace.h"

constexpr uint32_t kIBMCPUStateSize = 256;
constexpr uint32_t kIBMCPUWorkSize = 8;

extern TX86State IBMCPU;
// The x86's trace slot (frame/trace.h), called at every opcode fetch.
extern TTraceHook IBM_TraceHook;
extern TChipRecord IBMCPUChip;
extern uint8_t IBMCPUStateData[kIBMCPUStateSize];

// Attach: DebugReadHook := the machine's memory read, the processor
// stopped with every bit of the register slots set, the event inserted, the
// blocks registered.
void IBM_CPU_Init();
// Reset: CS:IP = FFFF:0000, the flags $0F02, MSW $FFF0, phase 1.
void IBM_CPU_Reset();
void IBM_CPU_Event();

void IBM_CPU_GetRegisters(TX86Registers& out);
// The debugger's step: events until the phase is 2 (opcode fetched), then
// until it is 1 again, at most 4096 events each, and nothing when the
// processor is stopped; the events of the other chips due meanwhile run as
// well. A prefix counts as an instruction.
void IBM_CPU_StepInstruction();

void IBM_CPU_BeforeSave();
// Restores the processor. A file whose phase no step has is refused before
// anything is loaded.
void IBM_CPU_AfterLoad();
