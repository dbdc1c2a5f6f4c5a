// SMS_CPU: the module "SMS-CPU", the Master System's Z80 (cpu/cpu_z80.h)
// driven one T-state per scheduler event. It owns the processor's event (the
// sound chip's clock, one T-state, the sampled interrupt line), the "CPU1"
// state block, the pause button's NMI, the memory and port access through
// the shared handler tables, and the debugger's register snapshot and single
// step.
#pragma once

#include <cstdint>

#include "cpu/cpu_z80.h"
#include "frame/chip.h"
#include "frame/state.h"
#include "frame/trace.h"

extern TZ80State SMSCPU;
// The Z80's trace slot (frame/trace.h), called at the fetch of each
// instruction's first byte.
extern TTraceHook SMS_TraceHook;
extern TChipRecord SMSCPUChip;
// The maskable interrupt line (non-zero = asserted); the video chip drives it.
extern uint8_t SMSInterruptLine;
// Bit 0: the pause button as last set.
extern uint8_t SMSPauseLine;
// While a frame runs: one event runs the T-states up to the next event of
// another unit (SMS_CPU_Event); otherwise one T-state an event.
extern bool SMSCPUBatched;
// Sets SMSCPUBatched; the loop watch starts afresh and the sound chip's
// owed clocks are run.
void SMS_CPU_SetBatched(bool batched);

extern uint8_t SMSCPUStateData[kZ80BlockSize];
extern TStateBlock SMSCPUStateBlock;

// Memory: ReadHandlers / WriteHandlers entry (address bits 15-8) with the
// low 16 bits of the address; ports: entry 256 + (port and $C1) with the
// 16-bit port address. The byte read is left in DataBus (SMS_MemRead is the
// machine's DebugReadHook).
void SMS_MemRead(uint32_t address);
void SMS_MemWrite(uint32_t address, uint8_t value);
void SMS_PortRead(uint32_t port);
void SMS_PortWrite(uint32_t port, uint8_t value);

// Attach (power-on), reset and the processor's event.
void SMS_CPU_PowerOn();
void SMS_CPU_Reset();
void SMS_CPU_Event();
void SMS_CPU_BeforeSave();
void SMS_CPU_AfterLoad();
// What of a "CPU1" record the processor cannot take: a step index that
// names no routine.
const char* SMS_CPU_CheckState(const uint8_t* data, uint32_t size);

// Bit 0: pause button pressed. A change from 0 to 1 requests the Z80's NMI.
void SMS_CPU_SetPauseLine(uint8_t line);

void SMS_CPU_GetRegisters(TZ80Registers& out);
void SMS_CPU_SetRegisters(const TZ80Registers& in);
// The debugger's single step: from the instruction boundary (step index 1)
// runs scheduler events until the index is 2, then until it is 1 again; each
// wait gives up after 4096 events (a HALT no interrupt ends never reaches 1).
void SMS_CPU_StepInstruction();
