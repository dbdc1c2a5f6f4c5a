// CPU_SM83: the Game Boy's processor (the SM83, an 8080/Z80-like 8-bit CPU),
// emulated one machine cycle at a time.
//
// The core is a step machine like the 6502 core beside it: every call of
// CPU_SM83_Step is one machine cycle and makes at most one bus access through
// the instance's read and write routines. The instance's step counter names
// the micro-step that the next call runs: an index into CPU_SM83_MicroSteps
// (slots 0-238 are the micro-steps, 239-494 the opcode entries run in the
// fetch cycle). The counter is a number rather than a routine pointer
// because it is saved in state files ("CPU1", systems/gb/dmg_cpu.h).
//
// Each machine owns one TSM83State with its own bus routines, interrupt
// lines (the pending byte and the acknowledge routine) and trace-hook slot.
// Every access also leaves its byte in the shared DataBus, so DataBus holds
// the value of the processor's last access (the debugger's step relies on
// it).
#pragma once

#include <cstdint>

#include "frame/trace.h"

struct TSM83State;
using TSM83Step = void (*)(TSM83State& s);
using TSM83Read = uint8_t (*)(uint16_t address);
using TSM83Write = void (*)(uint16_t address, uint8_t value);
// Clears the highest-priority pending request and returns its number 0-4,
// or 8 when nothing is pending any more.
using TSM83Acknowledge = uint8_t (*)();

struct TSM83State {
  // The register file, in the byte order of TSM83Registers: AF, BC, DE and
  // HL little-endian with the first-named register in the high byte. F is
  // up to date only after a register snapshot; the flag bytes below are the
  // live flags.
  uint8_t F, A, C, B, E, D, L, H;
  uint16_t SP, PC;
  uint8_t Z, W;        // operand latch (Z low, W high)
  uint8_t Opcode;      // last opcode fetched (RST takes its vector from it)
  uint8_t IntDisable;  // bit 0: 1 = interrupts off (IME = 0)
  uint8_t FlagC, FlagH, FlagN, FlagZ;  // 0 or 1 each
  int32_t Step;        // slot the next cycle runs; 0 = fetch with the interrupt test
  // Cycles CPU_SM83_Run may still run, the current one counted: each cycle
  // takes one off; a bus routine may set it to 1 to make its cycle the
  // last. Not part of the register file (a state holds none).
  int32_t Left;
  TSM83Read Read;
  TSM83Write Write;
  const uint8_t* Pending;  // non-zero: IF and IE and $1F is non-zero
  TSM83Acknowledge Acknowledge;
  TTraceHook* TraceHook;   // called at every opcode fetch (slots 0 and 1)
  // 256 entries, one a page: the page's bytes when the processor may read
  // it as plain memory of the external bus (AccessClass 1, Read not
  // called), nullptr when it reads through Read. Init points it at
  // CPU_SM83_NoReadPages.
  const uint8_t* const* ReadPages;
};
extern const uint8_t* const CPU_SM83_NoReadPages[256];

// Register snapshot: the debugger's and the state block's view, 16 bytes in
// this order: F, A, C, B, E, D, L, H, SP, PC (little-endian), Z, W, opcode
// latch, interrupt-disable flag. Read as words: AF, BC, DE, HL, SP, PC.
struct TSM83Registers {
  uint16_t AF, BC, DE, HL, SP, PC;
  uint8_t Z, W, Opcode, IntDisable;
};
static_assert(sizeof(TSM83Registers) == 16, "the SM83 register snapshot is 16 bytes");

constexpr int kSM83StepSlots = 239;    // micro-step slots 0-238
constexpr int kSM83EntryBase = 239;    // slot of opcode 0's entry
constexpr int kSM83TableSize = 495;
// Slots of note.
enum : int32_t {
  SM83_STEP_FETCH = 0,          // fetch with the interrupt test
  SM83_STEP_FETCH_NO_INT = 1,   // fetch without it (after EI and DI)
  SM83_STEP_STOP = 172,
  SM83_STEP_INTERRUPT = 233,
  SM83_STEP_HALT = 237,
  SM83_STEP_HALTED = 238,
};

// The core's MicroStepTable: the slots and the opcode entries.
struct TSM83StepTable {
  TSM83Step v[kSM83TableSize];
};
// SM83CBTable: the entries of the byte after $CB.
struct TSM83CBTable {
  TSM83Step v[256];
};
extern const TSM83StepTable CPU_SM83_MicroSteps;
extern const TSM83CBTable CPU_SM83_CBTable;

// Prepares an instance: its bus routines, the pending byte, the acknowledge
// routine and the trace slot (nullptr: no trace); no page read as plain
// memory. Registers are zero,
// interrupts off, the step counter 0.
void CPU_SM83_Init(TSM83State& s, TSM83Read read, TSM83Write write, const uint8_t* pending,
                   TSM83Acknowledge acknowledge, TTraceHook* traceSlot);

// Runs one machine cycle.
[[gnu::always_inline]] inline void CPU_SM83_Step(TSM83State& s) {
  const int32_t index = s.Step;
  s.Step = index + 1;
  CPU_SM83_MicroSteps.v[index](s);
}

// Runs Left machine cycles (Left >= 1), each as CPU_SM83_Step would, and
// stops early after a cycle that halts the processor (Step HALTED, Left
// still counting that cycle). Instructions from their fetch run as one
// routine each; with the trace slot set when the run starts, every cycle
// goes through CPU_SM83_Step. Left is 0 after the last cycle allowed.
void CPU_SM83_Run(TSM83State& s);

// Interrupts off, PC $0000, step 0 (the reset of the Game Boy processor).
void CPU_SM83_ResetCore(TSM83State& s);
// The flag bytes from F's bits 7-4 (F keeps the value given, low bits cut).
void CPU_SM83_UnpackF(TSM83State& s, uint8_t f);
// Packs F and copies the register file out.
void CPU_SM83_GetRegisters(TSM83State& s, TSM83Registers& out);
// Copies the register file in and unpacks F.
void CPU_SM83_SetRegisters(TSM83State& s, const TSM83Registers& in);
// The snapshot as its 16 bytes and back, field by field, little-endian.
void CPU_SM83_StoreRegisters(const TSM83Registers& r, uint8_t out[16]);
void CPU_SM83_LoadRegisters(TSM83Registers& r, const uint8_t in[16]);

// True when the next cycle fetches an opcode (slot 0 or 1).
inline bool CPU_SM83_AtFetch(const TSM83State& s) { return s.Step == 0 || s.Step == 1; }
// True for a step counter that a state may hold: a micro-step slot (0-238).
// Entries (239-494) run only inside the fetch cycle and are never saved.
inline bool CPU_SM83_StepValid(int32_t step) { return step >= 0 && step < kSM83StepSlots; }
