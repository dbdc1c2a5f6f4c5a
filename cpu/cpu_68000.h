// CPU_68000: the Mega Drive's processor, emulated below the instruction
// level by a micro-sequencer.
//
// A micro-program of 546 words (cpu_68000_microcode.cpp) runs one micro-word
// per step. Each word has a routine (its register transfers, ALU work and
// at most one inline word read) and a successor: a fixed address, a choice
// of four made by one of the sequencer's conditions, or a dispatch through
// the opcode's decode tables (A1 starts an instruction, A2 and A3 continue
// it after its effective address). A word whose routine starts a bus cycle
// takes three more steps (the bus-cycle sequences, step slots 1024-1050).
//
// The decode tables (per opcode: A1, A2, A3, the decode flags and the ALU
// column) are built once by M68K_BuildTables, from the bit patterns of the
// decoder; every instance shares them.
//
// Each machine owns one TM68000State with its own bus routines and trace
// slot. Reads go one byte at a time, a word as the even byte then the odd
// byte (the second address wraps inside the 64 KB page); writes go once per
// access with the even address, the 16-bit value and the lanes: 0 word,
// 1 odd (low) byte, 2 even (high) byte, the byte in both halves.
#pragma once

#include <cstdint>

#include "frame/trace.h"

using TM68000Read = uint8_t (*)(uint32_t address);
using TM68000Write = void (*)(uint32_t address, uint16_t value, uint8_t lanes);

// Register slots: 0-7 D0-D7, 8-14 A0-A6, then the two stack pointers.
enum : uint8_t { M68K_USP = 15, M68K_SSP = 16 };

struct TM68000State {
  uint32_t R[17];  // D0-D7, A0-A6, USP, SSP
  uint32_t AT;     // temporary address register of the micro-program
  uint32_t PC;     // two bytes past the opcode while it runs
  uint32_t AU;     // address-unit result: next prefetch address
  uint32_t AOB;    // address of the next bus cycle (24 bits used)
  uint32_t TMP;
  uint16_t ALU, ALUE, DT, BitNo, DBUF;
  uint16_t IRD;  // opcode the sequencer dispatches on
  uint16_t IR;   // opcode fetched for the next instruction
  uint16_t IRE;  // executing opcode (register, size and condition fields)
  uint16_t IRC;  // prefetched extension word / data word read
  uint16_t DOB;  // data of the next write
  uint16_t DBIN;  // immediate data, SR images, vector offsets, MOVEM masks
  uint16_t SR;
  uint16_t MicroAddress;  // micro-word being run (for the debugger)
  uint16_t MovemIndex;
  uint8_t IPL;               // last requested interrupt level
  uint8_t PendingException;  // 0 none, 6 interrupt waiting for a boundary
  // ALU status, bit 0 the flag; C also holds the half carry or borrow in
  // bit 4 and, after a subtraction, 1 in bit 5 (the decimal adjust reads
  // them).
  uint8_t X, N, Z, V, C;
  uint8_t A7;  // slot of the active A7: M68K_USP or M68K_SSP
  uint16_t NextMicroAddress;
  uint16_t DecodeFlags;
  uint8_t AluColumn;
  bool InstrStart;     // the trace slot is due at the end of this step
  bool ResetVector;    // the reset sequence is running: vector 0
  uint8_t BusCycle;    // lanes of the current access (0 word, 1 odd, 2 even)
  uint8_t ReadLanes;   // lanes of the read in progress (for bus loggers)
  uint32_t MicroStep;  // step slot the next event runs (0-1050)
  TM68000Read Read;
  TM68000Write Write;
  TTraceHook* TraceHook;  // compared with Dbg_NoTrace and called once per instruction
};

// The register file as the debugger and the state block see it, in this
// order (118 bytes packed, little-endian).
struct T68000Registers {
  uint32_t D[8];
  uint32_t A[7];
  uint32_t USP, SSP, AT, PC, AU, AOB, TMP;
  uint16_t ALU, ALUE, DT, BitNo, DBUF, IRD, IR, IRE, IRC, DOB, DBIN, SR;
  uint16_t MicroAddress, MovemIndex;
  uint8_t IPL, PendingException;
};
constexpr uint32_t kM68000RegisterBytes = 118;

constexpr int kM68KMicroWordCount = 546;
constexpr uint32_t kM68KStepSlots = 1051;  // 1024 micro addresses + 27 bus slots
constexpr uint16_t kM68KNoMicroWord = 1023;

// ---- decode tables (cpu_68000_decode.cpp) ----

struct TM68KDecodeTables {
  uint8_t Labels[1024][8];  // length byte and up to 7 characters
  uint16_t MicroRom[1024];
  uint8_t MicroRomFlags[1024];  // 1: conditional word
  uint16_t A1[65536], A2[65536], A3[65536];
  uint16_t DecodeFlags[65536];
  // 0-15; 16 more where the ALU functions leave SR's condition codes alone
  // (the destination is an address register).
  uint8_t AluColumn[65536];
  bool Illegal[65536];
};
extern TM68KDecodeTables M68KTables;

// Builds the decode tables and the step table; later calls do nothing.
void M68K_BuildTables();
bool M68K_MatchPattern(const char* pattern, uint16_t opcode);
// The highest micro address whose label equals label, or -1.
int32_t M68K_FindLabel(const char* label);
// Encodes one micro-word (control: bit 7 conditional, bit 4 load-IRD flag,
// bit 5 second load-IRD flag, bits 1-0 dispatch A1/A2/A3). An unknown
// label writes "label not found " and the label to standard output.
void M68K_DefineMicroWord(const char* label, const char* successor, uint8_t condition,
                          uint8_t control);

// ---- execution unit (cpu_68000.cpp) ----

using TM68KStep = void (*)(TM68000State& s);
// 1051 entries: the micro-routines by micro address, then the nine
// bus-cycle sequences of three slots each.
extern TM68KStep M68KStepTable[kM68KStepSlots];

// Prepares an instance: bus routines and trace slot; registers at their
// power-on values (D, A and both stack pointers $FFFFFFFF), step 0.
void CPU_68000_Init(TM68000State& s, TM68000Read read, TM68000Write write, TTraceHook* traceSlot);
// The processor's reset: the next steps run the reset sequence, which
// loads SSP and PC from the long words at 0 and 4.
void CPU_68000_Reset(TM68000State& s);

// One micro-step.
[[gnu::always_inline]] inline void CPU_68000_Step(TM68000State& s) {
  const uint32_t i = s.MicroStep;
  s.MicroStep = i + 1;
  M68KStepTable[i](s);
}

// An interrupt request of level 0-7: taken at the next instruction boundary
// when above the mask (or 7); the level is kept, and a later SR write that
// lowers the mask takes it then.
void CPU_68000_RequestInterrupt(TM68000State& s, uint8_t level);

// Ends the current micro-step: the trace slot when an instruction starts,
// then the sequencer.
void M68K_EndStep(TM68000State& s);
void M68K_Sequence(TM68000State& s, uint16_t address);
// A7 onto SSP or USP by SR bit 13.
void M68K_MapA7(TM68000State& s);
// The decode values of the executing opcode from IRE (after a state load).
void M68K_DecodeFromIRE(TM68000State& s);

void CPU_68000_GetRegisters(const TM68000State& s, T68000Registers& out);
void CPU_68000_SetRegisters(TM68000State& s, const T68000Registers& in);
void CPU_68000_StoreRegisters(const T68000Registers& r, uint8_t out[kM68000RegisterBytes]);
void CPU_68000_LoadRegisters(T68000Registers& r, const uint8_t in[kM68000RegisterBytes]);

// The ALU status bytes as one byte (bit 0 C, 1 V, 2 Z, 3 N, 4 X, 5 C's half
// carry, 6 C's subtract mark) and back.
uint8_t CPU_68000_PackStatus(const TM68000State& s);
void CPU_68000_UnpackStatus(TM68000State& s, uint8_t packed);

// The ALU function n (1-12) of the executing opcode's column, for tests.
void M68K_Alu(TM68000State& s, int n, uint16_t a, uint16_t d);
// The decimal correction from the status of the last addition/subtraction.
uint16_t M68K_DecimalAdjust(const TM68000State& s);
void M68K_MovemScan(TM68000State& s);
