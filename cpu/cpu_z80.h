// CPU_Z80: the Master System's processor, emulated one T-state (clock) per
// call.
//
// Every instruction is a run of T-state routines. The four-T opcode fetch
// (M1) is common to all: its fourth T-state decodes the opcode through one of
// five 256-entry tables (main, CB, ED, DD, FD), and the decode routine either
// finishes the instruction in that T-state or points the step index at the
// first routine of a sequence in CPU_Z80_Steps: memory reads and writes of 3
// T-states, I/O cycles of 4, internal T-states of 1. The last routine of a
// sequence sets the index back to 0, so the next T-state is T1 of the next
// opcode fetch, where interrupts are taken. The step index is a number rather
// than a routine pointer because it is saved in state files ("CPU1").
//
// Fixed entries of the step table: 0 is T1 of an opcode fetch with the
// interrupt checks, 1-3 are T2-T4 of the unprefixed fetch (3 decodes through
// the main table); 4-7, 8-11, 12-15 and 16-19 are the fetches of the byte
// after a CB, ED, DD and FD prefix. Index 1 is the instruction boundary: the
// opcode has just been read and PC still points at it.
//
// Each machine owns one TZ80State with its own bus routines (memory and
// ports), interrupt line and trace-hook slot. The register file lies at the
// start of the state in the byte order of TZ80Registers, so a snapshot is a
// copy; the flags live in six bytes while running, and the F byte keeps the
// value whose bits 5 and 3 are the two undocumented flags.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "frame/trace.h"

static_assert(std::endian::native == std::endian::little,
              "the Z80 register file is addressed byte by byte in little-endian order");

struct TZ80State;
using TZ80Step = void (*)(TZ80State& s);
using TZ80Read = uint8_t (*)(uint16_t address);
using TZ80Write = void (*)(uint16_t address, uint8_t value);

// Kinds of the bus record (TZ80State::Kind).
enum : uint8_t {
  Z80_KIND_FETCH = 0xEA,         // opcode fetch T1
  Z80_KIND_REFRESH = 0xFC,       // refresh (T3 of M1)
  Z80_KIND_DECODE = 0xFD,        // decode (T4 of M1)
  Z80_KIND_READ = 0xFA,          // memory read
  Z80_KIND_WRITE_ADDRESS = 0xFE, // memory write, address phase
  Z80_KIND_WRITE = 0xF6,         // memory write performed
  Z80_KIND_PORT_READ = 0xDB,
  Z80_KIND_PORT_WRITE = 0xD7,
  Z80_KIND_INT_ACK = 0xEF,       // interrupt acknowledge T1
  Z80_KIND_INT_WAIT = 0xCF,      // interrupt acknowledge wait state
  Z80_KIND_HALT_FETCH = 0x6A,    // HALT: dummy fetch, refresh, check
  Z80_KIND_HALT_REFRESH = 0x7C,
  Z80_KIND_HALT_CHECK = 0x7D,
  Z80_KIND_INTERNAL = 0xFF,
};

// What the core reaches outside itself.
struct TZ80Links {
  TZ80Read Read;
  TZ80Write Write;
  TZ80Read In;    // port read at the 16-bit port address
  TZ80Write Out;  // port write
  const uint8_t* IntLine;  // the maskable interrupt line, non-zero = asserted
  TTraceHook* TraceHook;   // called at T2 of each instruction's first fetch
};

struct TZ80State {
  // The register file (34 bytes, TZ80Registers order): F, A, F', A',
  // C, B, C', B', E, D, E', D', L, H, L', H', IX, IY, SP, WZ, R, I, PC,
  // opcode latch, data latch, interrupt mode, flip-flops (bit 0 IFF1,
  // bit 1 IFF2), two work bytes.
  uint8_t F, A, F2, A2, C, B, C2, B2, E, D, E2, D2, L, H, L2, H2;
  uint16_t IX, IY, SP, WZ;
  uint8_t R, I;
  uint16_t PC;
  uint8_t Opcode, Data, IM, IFF;
  uint8_t Work[2];
  // The live flags, each 0 or 1.
  uint8_t FlagC, FlagN, FlagPV, FlagH, FlagZ, FlagS;
  // The bus record: address, data byte and kind of the current T-state.
  uint16_t Address;
  uint8_t BusData;
  uint8_t Kind;
  uint32_t Step;       // the T-state routine the next call runs
  uint8_t IntSampled;  // the interrupt line as it stood after the last T-state
  uint8_t NMIRequest;  // 1: an NMI is waiting (cleared when it is taken)
  // Counts the steps whose effect a second pass of a loop could not repeat
  // unchanged: memory writes, port accesses and reads of R (never saved).
  uint32_t Effects;
  TZ80Links Links;
};
static_assert(offsetof(TZ80State, IX) == 16 && offsetof(TZ80State, R) == 24 &&
                  offsetof(TZ80State, PC) == 26 && offsetof(TZ80State, Work) == 32,
              "the register file keeps the snapshot's byte order");

// Register snapshot: the debugger's and the state block's view, 34 bytes,
// 16-bit words little-endian: AF, AF', BC, BC', DE, DE', HL, HL', IX, IY,
// SP, WZ, IR (R low, I high), PC, then opcode latch, data latch, interrupt
// mode, flip-flops and the two work bytes. F is packed from the flags.
struct TZ80Registers {
  uint16_t AF, AF2, BC, BC2, DE, DE2, HL, HL2, IX, IY, SP, WZ, IR, PC;
  uint8_t Opcode, Data, IM, IFF;
  uint8_t Work[2];
};
static_assert(sizeof(TZ80Registers) == 34, "the Z80 register snapshot is 34 bytes");

// The step table: fixed entries 0-19 (and the T1 without interrupt checks,
// the NMI, the interrupt response and the HALT loop), then the sequences.
constexpr uint32_t kZ80StepCount = 496;
struct TZ80StepTable {
  TZ80Step v[kZ80StepCount];
};
extern const TZ80StepTable CPU_Z80_Steps;

// Prepares an instance: its links (a null trace slot or line: none), the
// registers as at power-on.
void CPU_Z80_Init(TZ80State& s, const TZ80Links& links);

// Runs the T-state routine of the step index after incrementing the index
// (the routine may set it).
[[gnu::always_inline]] inline void Z80_MicroStep(TZ80State& s) {
  const uint32_t index = s.Step;
  s.Step = index + 1;
  CPU_Z80_Steps.v[index](s);
}
// One T-state: the routine, then the interrupt line sampled for the next T1.
[[gnu::always_inline]] inline void CPU_Z80_Step(TZ80State& s) {
  Z80_MicroStep(s);
  s.IntSampled = *s.Links.IntLine;
}

// Reset: IFF1 = IFF2 = 0, R = I = 0, PC = 0, interrupt mode 0, kind
// internal, step 0; the other registers keep their values.
void CPU_Z80_Reset(TZ80State& s);

// F := S(7) Z(6) F bit 5, H(4) F bit 3, P/V(2) N(1) C(0).
void Z80_PackF(TZ80State& s);
// The six flag bytes from F (bits 0, 1, 2, 4, 6, 7).
void Z80_UnpackF(TZ80State& s);

// Packs F and copies the register file out; copies it in and unpacks F.
void CPU_Z80_GetRegisters(TZ80State& s, TZ80Registers& out);
void CPU_Z80_SetRegisters(TZ80State& s, const TZ80Registers& in);

// The 42-byte save block: step index (4), bus address (2), bus data (1),
// kind (1), then the 34 register bytes, little-endian.
constexpr uint32_t kZ80BlockSize = 42;
void CPU_Z80_SaveBlock(TZ80State& s, uint8_t out[kZ80BlockSize]);
// Restores the block. A step index that names no routine of the table
// starts the processor at the opcode fetch instead; false then.
bool CPU_Z80_LoadBlock(TZ80State& s, const uint8_t in[kZ80BlockSize]);

// ---- running whole instructions ----
//
// CPU_Z80_Run gives the T-states of one call each of CPU_Z80_Step, without
// the per-T-state bookkeeping, for a stretch in which nothing outside the
// processor changes: the interrupt line and the NMI request stand still, and
// the trace slot is empty. A caller that needs a T-state at its own time (a
// port access, whose moment another unit may observe) gets it back: the run
// stops before it, and before any routines of an instruction that would not
// all fit in the T-states given, with the step index where one-T-state steps
// go on.
//
// Within a run it moves over whole passes of a loop by arithmetic: when an
// instruction jumps back to the address where an earlier pass began and
// the registers (but R) stand as they stood then, with no memory write, port
// access or read of R in between, every further pass repeats that one, so
// the passes that fit are counted (T-states, R) instead of run. A HALT's
// waiting passes are counted the same way.

// The loop watch of a caller's runs: where the last candidate pass began
// and the processor's state there. T-states the caller runs itself, one at
// a time, go into Clock as well; Forget before a run that follows anything
// else that may have changed memory or the registers (a new frame, a load).
struct TZ80LoopWatch {
  uint32_t Head = ~0u;  // the pass's first address, or none
  uint32_t Clock = 0;   // T-states run so far
  uint32_t Since = 0;   // Clock at Head
  uint32_t Effects = 0;
  uint8_t R = 0;
  uint8_t Snapshot[48] = {};
  void Forget() { Head = ~0u; }
};

// Runs at most tstates T-states from the current step index and returns how
// many ran. Stops early (with Step where the one-T-state steps go on) before
// a port access and before routines that do not fit; IntSampled is the line
// after the last T-state run.
uint32_t CPU_Z80_Run(TZ80State& s, TZ80LoopWatch& watch, uint32_t tstates);

// The routines from the current step index to the end of the instruction
// (the next fetch, also the one after EI and DI, or HALT's loop) in one
// call, when they fit in tstates: returns the T-states run, 0 when none
// fitted; stops before a port access as CPU_Z80_Run does. IntSampled is
// left as it was.
uint32_t CPU_Z80_RunInstruction(TZ80State& s, uint32_t tstates);

// True for a step index the table holds a routine for.
bool CPU_Z80_StepValid(uint32_t step);
// True at the instruction boundary (the opcode has just been read).
inline bool CPU_Z80_AtBoundary(const TZ80State& s) { return s.Step == 1; }
