// CPU_SPC700: the SPC700 core of the Super Famicom sound unit, also run
// bare by the SPC music player and the tests.
//
// The core is a step machine: every call of CPU_SPC700_Step is one processor
// cycle. StepIndex selects the routine of the next cycle in a step table:
// 0 halted, 1 opcode fetch, 2 dispatch (reads the byte after the opcode and
// jumps through the opcode table), 3-10 the reset sequence, 11 an end step,
// and from 12 the instruction bodies, each instruction's remaining cycles in
// consecutive entries. The last cycle of an instruction sets StepIndex := 1.
//
// Each instance owns its registers, flag bytes, latches, trace slot and the
// two memory routines through which every cycle reaches its address space.
#pragma once

#include <cstdint>

#include "frame/trace.h"

using TSPC700Read = uint8_t (*)(uint16_t address);
using TSPC700Write = void (*)(uint16_t address, uint8_t value);

struct TSPC700State {
  uint32_t StepIndex;
  uint8_t A, Y, X, SP;
  uint16_t PC;
  uint8_t Opcode;
  uint16_t Address;  // operand address latch (direct-page offset or 16-bit address)
  uint8_t Data;      // operand value latch
  // Flags, 0 or 1 each; packed into PSW only for pushes, snapshots and saves.
  uint8_t C, Z, I, H, B, P, V, N;
  TSPC700Read Read;
  TSPC700Write Write;
  TTraceHook* TraceHook;  // slot called at every opcode fetch
};

// Register snapshot for the inspector and trace writers: A, Y, X, SP, PC, PSW.
struct TSPC700Registers {
  uint8_t A, Y, X, SP;
  uint16_t PC;
  uint8_t PSW;
};

using TSPC700Step = void (*)(TSPC700State& s);

// Step indices with a fixed meaning.
enum : uint32_t {
  SPC700_STEP_HALT = 0,
  SPC700_STEP_FETCH = 1,
  SPC700_STEP_DISPATCH = 2,
  SPC700_STEP_RESET = 3,
  SPC700_STEP_END = 11,
};

// The step table and its length; a restored StepIndex must stay below it.
extern const TSPC700Step* const SPC700StepTable;
extern const uint32_t SPC700StepCount;

// Sets the memory routines and the trace slot (nullptr: no trace), clears
// registers, flags and latches, SP := $FF, halted.
void CPU_SPC700_Init(TSPC700State& s, TSPC700Read read, TSPC700Write write, TTraceHook* trace);

// Runs one cycle.
inline void CPU_SPC700_Step(TSPC700State& s) {
  const uint32_t i = s.StepIndex++;
  SPC700StepTable[i](s);
}

// Starts the reset sequence (9 cycles until the first opcode fetch).
inline void CPU_SPC700_Reset(TSPC700State& s) { s.StepIndex = SPC700_STEP_RESET; }
// True when the next cycle fetches an opcode.
inline bool CPU_SPC700_AtInstructionStart(const TSPC700State& s) {
  return s.StepIndex == SPC700_STEP_FETCH;
}
// Runs cycles until the next opcode fetch; returns the number run (at most
// limit; a halted core runs none).
uint32_t CPU_SPC700_StepInstruction(TSPC700State& s, uint32_t limit = 64);

// PSW packed from the flag bytes (bit 0 C, 1 Z, 2 I, 3 H, 4 B, 5 P, 6 V, 7 N).
uint8_t CPU_SPC700_PackPSW(const TSPC700State& s);
void CPU_SPC700_UnpackPSW(TSPC700State& s, uint8_t psw);
void CPU_SPC700_GetRegisters(const TSPC700State& s, TSPC700Registers& out);
// Copies the registers in and sets StepIndex := 1.
void CPU_SPC700_SetRegisters(TSPC700State& s, const TSPC700Registers& in);
