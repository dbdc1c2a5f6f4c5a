// CPU_6502: the 6502 core shared by the NES (2A03/2A07) and the other
// machines that run a 6502 (PC Engine, Atari 2600, Apple II, Commodore 64).
//
// The core is a step machine. Every call of an instance's step pointer is one
// bus cycle: the step first consumes the result of the previous cycle (the
// byte in DataBus after a read), updates the registers and then sets up the
// next cycle: its kind in BusCycle, its address in the instance's Address
// and, for a write, the value in DataBus. The machine's bus event performs the
// read or write after the step returns.
//
// Each machine owns one T6502State with its own vectors, interrupt lines,
// trace-hook slot and step pointer; BusCycle and DataBus are shared.
#pragma once

#include <cstdint>

#include "frame/bus.h"
#include "frame/trace.h"

struct T6502State;
class TStatePack;
using T6502Step = void (*)(T6502State& s);
// The data operation of an instruction; it works on the state's Data byte
// (the operand read, the byte being modified, or the byte to store).
using T6502Operation = void (*)(T6502State& s);

struct T6502State {
  uint8_t A;
  uint16_t X, Y;   // high byte always 0
  uint16_t S;      // $100 + stack pointer
  uint16_t PC;
  uint16_t EA;     // effective address or pointer being assembled
  uint8_t Status;  // P with I, D, B and bit 5 in place; C, Z, V, N unused
  uint8_t C, Z, V, N;  // 0 or 1 each
  uint8_t Pending;     // 1: take an interrupt at the next opcode decode
  uint8_t Data;        // operand byte of the instruction in progress
  uint8_t Decimal;     // 1: ADC and SBC honour the D flag
  T6502Operation Operation;
  T6502Step Step;      // the next micro-step
  uint16_t Address;    // address of the cycle the last step set up
  uint16_t Vector;     // vector of the interrupt sequence in progress
  uint16_t NMIVector, IRQVector, ResetVector, BRKVector;
  uint8_t* IRQLines;   // non-zero: IRQ asserted (level-sensitive)
  uint8_t* NMILine;    // non-zero: NMI latched; the core clears it when taken
  TTraceHook* TraceHook;  // slot called at every opcode decode
  // Line bytes for machines that have no cells of their own.
  uint8_t OwnIRQLines, OwnNMILine;
};

// Register snapshot: the inspector's and trace writers' view.
struct T6502Registers {
  uint8_t A, X, Y;
  uint8_t S;    // stack pointer (S - $100)
  uint16_t PC;
  uint8_t P;    // N V 1 B D I Z C
};

struct T6502Opcode {
  T6502Step Start;  // first step of the addressing-mode or control sequence
  T6502Operation Operation;
};
extern const T6502Opcode CPU_6502_OpcodeTable[256];

// Prepares an instance: vectors $FFFA/$FFFE/$FFFC (BRK $FFFE), the line
// pointers (nullptr: the instance's own bytes), the trace slot (nullptr: no
// trace) and whether ADC/SBC honour D. Registers are set by PowerOn.
void CPU_6502_Init(T6502State& s, uint8_t* irqLines, uint8_t* nmiLine, TTraceHook* traceSlot,
                   bool decimal);

// Runs one micro-step (one bus cycle).
inline void CPU_6502_Step(T6502State& s) { s.Step(s); }

// A, X, Y := 0, S := $100, flags from $30, then CPU_6502_Reset.
void CPU_6502_PowerOn(T6502State& s);
// Clears Pending and both lines, marks the bus idle and starts the reset
// sequence (idle, three stack reads, the reset vector; the seventh cycle is
// the first opcode fetch). A, X, Y and P survive; S drops by 3.
void CPU_6502_Reset(T6502State& s);
// Clears Pending; the next step is an opcode fetch at PC (after a state load).
void CPU_6502_ResumeFetch(T6502State& s);
// P as N V 1 B D I Z C (B, D, I from Status).
uint8_t CPU_6502_PackFlags(const T6502State& s);
void CPU_6502_GetRegisters(const T6502State& s, T6502Registers& out);
// S := $100 + stack pointer; P unpacked into Status and C, Z, V, N.
void CPU_6502_SetRegisters(T6502State& s, const T6502Registers& in);
// The seven register bytes as the machines' save blocks hold them: A, X, Y,
// stack pointer, PC (low byte first), P.
void CPU_6502_PackRegisters(TStatePack& p, T6502Registers& r);

// The instance between two bus cycles as a save block keeps it, beside the
// registers: the next step's number (2 bytes), the operation (as the first
// opcode that has it), EA, Data, the address of the cycle set up and the
// vector of an interrupt sequence (10 bytes). Unpacking a number this core
// does not know leaves Step nullptr, for the block's check to refuse.
constexpr uint32_t kCPU6502CycleSize = 10;
void CPU_6502_PackCycle(TStatePack& p, T6502State& s);

// The same followed by Pending and the bus as the last cycle left it
// (DataBus, BusCycle), for a machine whose bus is the core's alone: the next
// step takes the byte of the previous read from DataBus.
constexpr uint32_t kCPU6502ProgressSize = kCPU6502CycleSize + 3;
void CPU_6502_PackProgress(TStatePack& p, T6502State& s);
// Looks at such bytes: nullptr when the core can go on from them, else what
// it cannot take.
const char* CPU_6502_CheckProgress(const uint8_t* data, uint32_t size);

// The step that sets up an opcode fetch at PC, and the step that runs after
// it (the opcode byte is in DataBus).
void CPU_6502_Fetch(T6502State& s);
void CPU_6502_Decode(T6502State& s);

// True when the instance's next step decodes an opcode just fetched.
inline bool CPU_6502_AtDecode(const T6502State& s) { return s.Step == CPU_6502_Decode; }
