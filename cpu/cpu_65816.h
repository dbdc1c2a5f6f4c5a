// CPU_65816: the 65816 core of the Super Famicom's S-CPU, also run as the
// SA-1 over a second instance.
//
// The core is a micro-step machine. Every call of CPU_65816_Step runs one
// micro-step: one bus access through the instance's read or write routine, or
// one internal cycle. An instruction is a run of micro-steps in the shared
// step table W65StepTable; the instance keeps the index of its next step.
// Index 0 fetches an opcode, index 1 dispatches it through W65DispatchTable
// (5 x 256 handlers: mode selector x 256 + opcode), index 2 begins the reset
// run. The addressing-mode runs end by jumping into one of the shared data
// runs (8- or 16-bit read/write, 8- or 16-bit read-modify-write), whose
// operation the operation index selects.
//
// Each instance owns its registers, flags, bus routines, interrupt lines and
// trace slot; the tables are shared. Vectors are read through the
// instance's read routine (bank 0, $FFE4-$FFFF), so an instance whose
// vectors live elsewhere (the SA-1's come from its registers) answers those
// reads itself.
#pragma once

#include <cstdint>

#include "frame/trace.h"

// The register snapshot the debugger reads and writes (16 bytes).
struct T65816Registers {
  uint16_t A, X, Y, D, S, PC;
  uint8_t PB, DB;
  uint8_t P;  // M (5), X (4), D (3), I (2); N V Z C only when packed
  uint8_t E;  // 1 in emulation mode
};
static_assert(sizeof(T65816Registers) == 16, "register snapshot is 16 bytes");

struct T65816;
using T65816Step = void (*)(T65816& c);
using T65816Read = uint8_t (*)(uint8_t bank, uint16_t address, uint8_t data);
using T65816Write = void (*)(uint8_t bank, uint16_t address, uint8_t data);

struct T65816 {
  // ---- saved state ----
  uint32_t Step;     // index of the next micro-step in W65StepTable
  uint32_t EA;       // bits 0-15 address, 16-23 bank, 24-31 carry out of the bank
  T65816Registers R;
  uint16_t AA;       // address latch
  uint16_t Data;     // data word
  uint8_t Opcode;
  uint8_t Selector;  // M x 2 + X in native mode, 4 in emulation mode
  uint8_t Op;        // operation index 0-15
  uint8_t Latch;     // last byte on the data bus
  uint8_t Pending;   // an interrupt is taken at the next opcode fetch
  // ---- flags, kept apart from P ----
  uint8_t C, Z, V, N;  // each 0 or 1; Z is 1 when the result was zero
  uint8_t InstrStart;  // set by every instruction's last micro-step
  // ---- instance parameters ----
  T65816Read Read;
  T65816Write Write;
  uint8_t* NMILine;   // non-zero: NMI requested; cleared when taken
  uint8_t* IRQLines;  // non-zero: IRQ requested (level)
  TTraceHook* TraceSlot;  // compared with Dbg_NoTrace and called at every opcode fetch
  bool ResetReadsZero;    // the reset run's first dummy read goes to $00:0000, not PB:PC
};

// Number of entries of the shared step table; a saved index must be below it.
extern uint32_t W65StepCount;
constexpr uint32_t kW65StepCapacity = 434;
extern T65816Step W65StepTable[kW65StepCapacity];
extern T65816Step W65DispatchTable[5 * 256];
// Operation index of every opcode (set by the opcode fetch).
extern uint8_t W65OpIndex[256];

// Sets the instance parameters (trace slot nullptr: none); the first call
// builds the shared step and dispatch tables.
void CPU_65816_Init(T65816& c, T65816Read read, T65816Write write, uint8_t* nmiLine,
                    uint8_t* irqLines, TTraceHook* traceSlot, bool resetReadsZero = false);
// One micro-step.
inline void CPU_65816_Step(T65816& c) { W65StepTable[c.Step++](c); }
// Index of the micro-step with which WAI waits for an interrupt.
extern uint32_t W65WaitStep;
// True while the instance stands in WAI: its next micro-step touches no bus
// and only looks at the interrupt lines.
inline bool CPU_65816_Waiting(const T65816& c) { return c.Step == W65WaitStep; }
// True when the next micro-step fetches an opcode (the last instruction has
// issued all its bus cycles; the fetch is step 0 of the table).
inline bool CPU_65816_AtOpcodeFetch(const T65816& c) { return c.Step == 0; }
// A, X, Y, S := 0, flags clear, next step the opcode fetch.
void CPU_65816_PowerOn(T65816& c);
// Clears the NMI line and the pending byte, enters emulation mode (P := $34,
// D := 0, DB := 0, S high := 1) and starts the reset run.
void CPU_65816_Reset(T65816& c);
// P with N V Z C packed in, written to R.P.
uint8_t CPU_65816_PackP(T65816& c);
// C, Z, V, N and the selector from R.P and R.E.
void CPU_65816_UnpackP(T65816& c);
void CPU_65816_GetRegisters(T65816& c, T65816Registers& out);
// Copies the registers in, unpacks P and abandons the current instruction:
// the next micro-step fetches at the new PB:PC.
void CPU_65816_SetRegisters(T65816& c, const T65816Registers& in);
// Runs micro-steps without any clock until an instruction ends (at most
// $100000 of them); false when none ended (WAI or STP waiting).
bool CPU_65816_StepInstruction(T65816& c);
// After a state load: false when a restored index is out of range (the
// caller then resets the unit).
bool CPU_65816_StateValid(const T65816& c);
