// CPU_X86: a partial interpreter of the 16-bit x86 instruction set in real
// mode, with the register file of a later processor (FS and GS and their
// override prefixes, the machine status word that SMSW reads).
//
// It knows the instructions a BIOS runs first: moves, the ALU operations in
// register forms and a few memory forms, jumps and loops, flag instructions,
// byte port input and output and byte string stores. Every other opcode, and
// every addressing form an instruction does not accept, stops the processor
// (phase 0) until the next reset.
//
// The interpreter advances in small steps, one per call of CPU_X86_Step: an
// opcode fetch, its execution, and the extra steps of a far jump and of a
// REP STOSB loop. Prefix bytes are instructions of their own (a fetch and an
// execute step each) whose bits accumulate until the next opcode takes them.
//
// Each machine owns one TX86State with its own memory and port routines and
// trace slot. Memory routines take a 20-bit physical address.
#pragma once

#include <cstdint>

#include "frame/trace.h"

using TX86Read = uint8_t (*)(uint32_t physical);
using TX86Write = void (*)(uint32_t physical, uint8_t value);
using TX86PortRead = uint8_t (*)(uint16_t port);
using TX86PortWrite = void (*)(uint16_t port, uint8_t value);

// Register slots in encoding order; the byte registers AL-BL are byte 0 and
// AH-BH byte 1 of the first four slots.
enum : int { X86_AX = 0, X86_CX, X86_DX, X86_BX, X86_SP, X86_BP, X86_SI, X86_DI };
// Segment registers in the order of the register snapshot.
enum : int { X86_ES = 0, X86_CS, X86_SS, X86_DS, X86_FS, X86_GS };

// Phases: the step the next call runs. Only these values run; any other
// stops the processor.
enum : int32_t {
  X86_PHASE_STOPPED = 0,
  X86_PHASE_FETCH = 1,
  X86_PHASE_EXECUTE = 2,
  X86_PHASE_FAR_OFFSET_HIGH = 4,  // far jump: high byte of the target offset
  X86_PHASE_FAR_SEGMENT_LOW = 5,
  X86_PHASE_FAR_SEGMENT_HIGH = 6,  // then CS:IP := the target
  X86_PHASE_REP_CHECK = 9,         // REP STOSB: done when CX = 0
  X86_PHASE_REP_STORE = 10,        // AL to ES:DI, DI stepped by DF
  X86_PHASE_REP_COUNT = 11,        // CX - 1, back to the check
};

// Pending prefix bits.
enum : uint8_t {
  X86_PREFIX_SEGMENT = 0x01,  // a segment override is present
  X86_PREFIX_REP = 0xC0,
};

struct TX86State {
  int32_t Phase;
  uint32_t R[8];     // the low 16 bits are the register; no instruction changes the upper 16
  uint16_t IP;
  uint16_t Seg[6];   // ES, CS, SS, DS, FS, GS
  uint16_t MSW;
  // The live flags, 0 or 1 each; Bit1 is the reserved bit 1 as SAHF and a
  // loaded FLAGS word leave it.
  uint8_t CF, Bit1, PF, AF, ZF, SF, TF, IF, DF, OF;
  // Working state of the instruction being run.
  uint8_t Opcode;
  uint8_t ModRM;
  uint8_t Prefix;  // bits collected by prefix instructions for the next opcode
  uint8_t Taken;   // the bits the running opcode took
  uint16_t EffSeg, EffOff;  // effective segment and offset (and a far jump's target)
  // Pages of 32 KB the processor may read directly (nullptr: through
  // Read); nullptr for none.
  const uint8_t* const* ReadPages;
  TX86Read Read;
  TX86Write Write;
  TX86PortRead PortRead;
  TX86PortWrite PortWrite;
  TTraceHook* TraceHook;  // compared with Dbg_NoTrace and called at every opcode fetch
};

// The register snapshot: 52 bytes, the debugger's view and bytes 4-55 of a
// machine's processor state block.
struct TX86Registers {
  uint32_t R[8];
  uint16_t Flags, Spare0;
  uint16_t IP, Spare1;
  uint16_t ES, CS, SS, DS, FS, GS;
};
static_assert(sizeof(TX86Registers) == 52, "the x86 register snapshot is 52 bytes");

// Prepares an instance: everything zero (stopped), the given routines.
void CPU_X86_Init(TX86State& s, TX86Read read, TX86Write write, TX86PortRead portRead,
                  TX86PortWrite portWrite, TTraceHook* traceSlot);
// ES, SS, DS, FS, GS := 0, CS := $FFFF, IP := 0, MSW := $FFF0, the flags
// from $0F02 (bit 1, TF, IF, DF and OF set), phase 1; the general registers
// keep their values.
void CPU_X86_Reset(TX86State& s);

// One step.
void CPU_X86_Step(TX86State& s);
// count steps in a row (the machine's run up to its next event).
void CPU_X86_Run(TX86State& s, int32_t count);

void CPU_X86_UnpackFlags(TX86State& s, uint16_t flags);
void CPU_X86_GetRegisters(const TX86State& s, TX86Registers& out);
void CPU_X86_SetRegisters(TX86State& s, const TX86Registers& in);
// The snapshot as its 52 bytes and back, field by field, little-endian.
void CPU_X86_StoreRegisters(const TX86Registers& r, uint8_t out[52]);
void CPU_X86_LoadRegisters(TX86Registers& r, const uint8_t in[52]);

// True for a phase the step runs (a state may hold it).
inline bool CPU_X86_PhaseValid(int32_t phase) {
  switch (phase) {
    case X86_PHASE_STOPPED: case X86_PHASE_FETCH: case X86_PHASE_EXECUTE:
    case X86_PHASE_FAR_OFFSET_HIGH: case X86_PHASE_FAR_SEGMENT_LOW: case X86_PHASE_FAR_SEGMENT_HIGH:
    case X86_PHASE_REP_CHECK: case X86_PHASE_REP_STORE: case X86_PHASE_REP_COUNT:
      return true;
    default:
      return false;
  }
}

// 20-bit physical address of segment:offset.
inline uint32_t CPU_X86_Physical(uint16_t segment, uint16_t offset) {
  return ((static_cast<uint32_t>(segment) << 4) + offset) & 0xFFFFF;
}
