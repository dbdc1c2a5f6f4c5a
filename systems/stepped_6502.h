// What the three machines that only the debugger steps (PC Engine, Atari
// 2600, Apple II) share around their 6502 instances: the bus cycle that one
// scheduler event performs, the debugger's instruction sync, and the seven
// register bytes their "CPU1" blocks begin with.
//
// Each machine keeps its own core instance with decimal mode on, its own
// vectors and trace slot; only the glue is common.
#pragma once

#include <cstdint>

#include "cpu/cpu_6502.h"
#include "frame/bus.h"
#include "frame/trace.h"

// One bus cycle: runs the instance's next micro-step, puts the address it
// set up on AddressBus when showAddress is set (the PC Engine leaves
// AddressBus alone) and performs the cycle there (a kind above $40 a read
// through read, $40 a write through write, an idle cycle nothing). The
// caller has re-inserted its event before.
inline void Stepped6502_Cycle(T6502State& core, TBusHandler read, TBusHandler write, bool showAddress) {
  CPU_6502_Step(core);
  if (showAddress) AddressBus = core.Address;
  if (BusCycle > BUS_CYCLE_WRITE)
    read(core.Address);
  else if (BusCycle == BUS_CYCLE_WRITE)
    write(core.Address);
}

// The processor's power-on: its trace slot emptied, DebugReadHook :=
// debugRead, the instance prepared (decimal mode on; vectors $FFFA NMI,
// $FFFC reset, $FFFE IRQ and BRK, which a machine may change before its
// events run) and powered on, and CPUEvent set up (eventName, delay 1,
// busCycle) and inserted.
void Stepped6502_PowerOn(T6502State& core, TTraceHook& slot, TBusHandler debugRead,
                         const char* eventName, void (*busCycle)());

// Runs scheduler events until the next cycle is an opcode fetch, at most
// 4096 events; nothing when one is already pending.
void Stepped6502_SyncInstruction();

// The inspector's Step: the instruction sync, the pending opcode fetch and
// the rest of its instruction, up to the next opcode fetch.
void Stepped6502_StepInstruction();

// The register bytes of a "CPU1" block: A, X, Y, stack pointer, PC low,
// PC high, P (N V 1 B D I Z C).
constexpr uint32_t kStepped6502RegisterBytes = 7;
// The before-save step: the instruction sync, then the registers stored.
void Stepped6502_SaveRegisters(const T6502State& core, uint8_t* out);
// Restores the registers and makes the instance resume at an opcode fetch
// at the loaded PC: the next instruction sync performs that fetch, so the
// debugger sees the processor where it was saved.
void Stepped6502_LoadRegisters(T6502State& core, uint8_t* in);
