// CPU: Super Brovel's 65816 core, run twice: as the S-CPU (SCPU) and as the
// SA-1's processor (SA1CPU).
//
// One call of the instance's CpuDispatch is one step: a whole instruction,
// an interrupt entry, or an idle step while the processor waits or is
// stopped. There are no cycles and no micro-steps: a step adds one constant
// to the instance's clock (before the instruction's first operand access,
// so a register read inside the instruction sees it; branches add theirs at
// the end) and every bus access adds what its handler adds.
//
// The handlers come from five constant opcode tables: OpcodeTableE (the
// emulation family) and OpcodeTablesN (N0 M=0 X=0, N1 M=0 X=1, N2 M=1 X=0,
// N3 M=1 X=1, 256 entries each). A family's table fixes every width, so no
// handler tests E, M or X. Interrupts are tested only by the mode dispatch,
// which CpuDispatch points at after something changed (a request, or a
// change of I, E, M or X); it chooses the next step and then runs one more
// instruction, so a due interrupt is entered exactly one instruction later.
//
// Per instance: every register and interrupt cell, the dispatch pointers,
// the clock (LineClock for the S-CPU, Sa1Clock for the SA-1), the view of
// the bus it selects its handlers from (the live tables as BUS_ReadByte /
// BUS_WriteByte use them, or the cartridge view as SA1_ReadByte /
// SA1_WriteByte do; the selection runs inline in the core) and the line
// units per processor cycle (3 for the S-CPU, 1 for the SA-1, so every SA-1
// cost is a third of the S-CPU's). The opcode tables are shared constant
// data: nothing is built at start-up.
#pragma once

#include <array>
#include <cstdint>

#include "brovel/core/bus.h"

namespace brovel {

// The registers as they leave and enter the core (snapshots, the "SCPU"
// chunk, real-time saves): a 16-byte little-endian file record, P packed
// (bit 0 C, 1 Z, 2 I, 3 D, 4 X, 5 M, 6 V, 7 N).
struct TCPURegs {
  uint16_t A, X, Y, D, S, PC;
  uint8_t PB, DB, P, E;
};
static_assert(sizeof(TCPURegs) == 16, "TCPURegs is 16 bytes");
constexpr uint32_t kCPURegsSize = 16;
void CPU_PutRegs(const TCPURegs& regs, uint8_t* out16);
TCPURegs CPU_GetRegs(const uint8_t* in16);

struct TCPUCore;
using TCpuStep = void (*)(TCPUCore& c);

struct TCPUCore {
  // ---- registers ----
  uint16_t A;  // high byte: the B accumulator
  uint16_t X, Y;  // high bytes 0 while the index width is 8 bits
  uint16_t D, S, PC;
  uint8_t PB, DB;
  uint8_t P;  // I (2), D (3), X or the emulation break flag (4), M (5); bits 0, 1, 6, 7 unused
  uint8_t E;  // bit 0: emulation mode
  uint8_t FlagC, FlagZ, FlagV, FlagN;  // 0 or 1; FlagZ 1 when the result was zero
  // ---- interrupts and dispatch ----
  uint8_t NmiPending;     // 1 after a NMI request, until its entry
  uint8_t IrqSources;     // bit 0 H/V timer (SA-1: every request), bit 1 cartridge chip
  uint8_t IrqEnableMask;  // 3 while I = 0, else 0
  uint8_t CpuWaiting;     // 1 while WAI waits (the S-CPU's trace skips those steps)
  uint32_t NativeTableOffset;  // ((P >> 4) & 3) x 256
  TCpuStep CpuDispatch;        // what the next step runs
  TCpuStep CpuModeDispatch;    // the checking dispatch of the current state
  uint8_t JumpTarget[3];       // scratch of JSR and JSL, not state
  // ---- time ----
  uint16_t Clock;  // line units; the line runner takes 680 off at every line end
  // ---- instance parameters (kept by power-on and reset) ----
  uint8_t CycleUnits;  // line units per datasheet cycle
  // The bus view (BUS_Select): bank tables, page tables, where $8000-$FFFF
  // start in the bank tables, and where a write's value goes first
  // (OpenBusValue for the S-CPU; the SA-1's writes leave it alone).
  TBusReadHandler* BankRead;
  TBusWriteHandler* BankWrite;
  TBusReadHandler* PageRead;
  TBusWriteHandler* PageWrite;
  uint32_t HighHalf;
  uint8_t* WriteLatch;
};

// A powered-off instance with its parameters (idle until powered on).
void CPU_IdleStep(TCPUCore& c);
constexpr TCPUCore CPU_Instance(uint8_t cycleUnits, TBusReadHandler* bankRead, TBusWriteHandler* bankWrite,
                                TBusReadHandler* pageRead, TBusWriteHandler* pageWrite, uint32_t highHalf,
                                uint8_t* writeLatch) {
  TCPUCore c{};
  c.S = 0x01FF;
  c.E = 1;
  c.P = 0x24;
  c.CpuDispatch = CPU_IdleStep;
  c.CpuModeDispatch = CPU_IdleStep;
  c.CycleUnits = cycleUnits;
  c.BankRead = bankRead;
  c.BankWrite = bankWrite;
  c.PageRead = pageRead;
  c.PageWrite = pageWrite;
  c.HighHalf = highHalf;
  c.WriteLatch = writeLatch;
  return c;
}
// The two instances as the machine has them: the S-CPU on the live tables,
// 3 units a cycle; the SA-1 on the cartridge view, 1 unit a cycle.
extern uint8_t Sa1WriteLatch;
constexpr TCPUCore CPU_SCPUInstance() {
  return CPU_Instance(3, Bus.BankRead, Bus.BankWrite, Bus.SysPageRead, Bus.SysPageWrite, 256, &Bus.OpenBusValue);
}
constexpr TCPUCore CPU_SA1Instance() {
  return CPU_Instance(1, Bus.CartBankRead, Bus.CartBankWrite, Bus.CartPageRead, Bus.CartPageWrite, 0, &Sa1WriteLatch);
}

extern TCPUCore SCPU;
extern TCPUCore SA1CPU;
// The S-CPU's clock is the line position every bus handler adds to.
inline constexpr uint16_t& LineClock = SCPU.Clock;
inline constexpr uint16_t& Sa1Clock = SA1CPU.Clock;

// ---- the opcode tables and the dispatch routines ----

extern const std::array<TCpuStep, 256> OpcodeTableE;
extern const std::array<TCpuStep, 4 * 256> OpcodeTablesN;

// Fast paths: fetch the opcode at PB:PC and run its handler.
void CPU_ExecuteE(TCPUCore& c);
void CPU_ExecuteN(TCPUCore& c);
// Mode dispatch: choose the next step by the interrupt cells (IRQ over
// NMI), then fetch and run one instruction.
void CPU_ModeDispatchE(TCPUCore& c);
void CPU_ModeDispatchN(TCPUCore& c);
// After CLI in the emulation family: the IRQ test alone, then one
// instruction; stays in place until an entry or a dispatch change.
void CPU_IrqCheckE(TCPUCore& c);
void CPU_EnterNMIE(TCPUCore& c);
void CPU_EnterNMIN(TCPUCore& c);
void CPU_EnterIRQE(TCPUCore& c);
void CPU_EnterIRQN(TCPUCore& c);
// Wake-up checks while WAI waits.
void CPU_WakeE(TCPUCore& c);
void CPU_WakeN(TCPUCore& c);
// CPU_IdleStep (above): 2 cycles and nothing else (WAI waiting, STP).

// One step of an instance.
inline void CPU_Step(TCPUCore& c) { c.CpuDispatch(c); }

// ---- requests ----

void CPU_RaiseNMI(TCPUCore& c);
void CPU_RaiseTimerIRQ(TCPUCore& c);  // IrqSources bit 0
void CPU_RaiseChipIRQ(TCPUCore& c);   // IrqSources bit 1

// ---- power, registers, flags ----

// Power-on values; PC from the word at $00:FFFC.
void CPU_PowerOn(TCPUCore& c);
// The reset command: 8 cycles, emulation mode, S high := $01 and low -= 3,
// D := 0, requests cleared, PC from $00:FFFC; A, the low bytes of X and Y
// and the flag cells kept.
void CPU_Reset(TCPUCore& c);
// Low byte the packed P, high byte E.
uint16_t CPU_PackFlags(const TCPUCore& c);
// Whether the instance waits (WAI, bit 0) or is stopped (STP, bit 1), for
// the state chunks that keep it; the setter arms the wake-up check of the
// current mode for a waiting instance and leaves a running one as it is.
uint8_t CPU_RunState(const TCPUCore& c);
void CPU_SetRunState(TCPUCore& c, uint8_t bits);
// The interrupt and dispatch cells a register snapshot leaves out, for the
// state chunks that keep them ("SRUX" for the S-CPU, "SAX2" for the SA-1),
// so that an interrupt entry already chosen is taken at the very step it
// would have been: 0 the step CpuDispatch runs, 1 the step CpuModeDispatch
// runs (each a number for one of the dispatch routines), 2 NmiPending,
// 3 IrqSources. The check says why 4 bytes cannot be taken (nullptr when
// they can); the setter takes bytes the check passed.
void CPU_PutDispatchCells(const TCPUCore& c, uint8_t* out);
const char* CPU_CheckDispatchCells(const uint8_t* in);
void CPU_SetDispatchCells(TCPUCore& c, const uint8_t* in);
// Why a register snapshot cannot be taken: an 8-bit index width (E or X
// set) with an index high byte that is not 0; nullptr when it can.
const char* CPU_CheckRegs(const TCPURegs& regs);
// P and E from the word, the flag cells, the IRQ mask and the family's
// mode dispatch (which becomes CpuDispatch too).
void CPU_UnpackFlags(TCPUCore& c, uint16_t word);
void CPU_GetRegisters(const TCPUCore& c, TCPURegs& out);
// Loads the registers as they stand, then CPU_UnpackFlags; with an 8-bit
// index width (E, or X set) the high bytes of X and Y become 0.
void CPU_SetRegisters(TCPUCore& c, const TCPURegs& in);

// ---- the S-CPU ----

inline void CPU_RaiseNMI() { CPU_RaiseNMI(SCPU); }
inline void CPU_RaiseTimerIRQ() { CPU_RaiseTimerIRQ(SCPU); }
inline void CPU_RaiseChipIRQ() { CPU_RaiseChipIRQ(SCPU); }
inline void CPU_PowerOn() { CPU_PowerOn(SCPU); }
inline void CPU_Reset() { CPU_Reset(SCPU); }
inline void CPU_GetRegisters(TCPURegs& out) { CPU_GetRegisters(SCPU, out); }
inline void CPU_SetRegisters(const TCPURegs& in) { CPU_SetRegisters(SCPU, in); }

// The "SCPU" state chunk: the 8-byte chunk header (tag, body length 46),
// the 16 register bytes, then the 30 bytes of the CPU I/O registers
// (IO_SaveState).
constexpr uint32_t kSCPUChunkBody = 46;
constexpr uint32_t kSCPUChunkSize = 8 + kSCPUChunkBody;
void CPU_SaveState(uint8_t* out);  // kSCPUChunkSize bytes
// body: the kSCPUChunkBody bytes after the header. The cells the chunk
// leaves out start as a running processor's ("SRUN" and "SRUX" bring
// theirs): not waiting, no NMI request, the mode dispatch; IO_Restore
// re-derives the I/O side.
void CPU_LoadState(const uint8_t* body);
// Why the body cannot be taken (CPU_CheckRegs), or nullptr.
const char* CPU_CheckState(const uint8_t* body);

// ---- the SA-1 instance ----
// Its unit (the SA-1 registers, memory map and interrupts) drives it: it
// resets the instance when the S-CPU releases the SA-1 and raises its
// requests; the line runner steps it while Sa1Clock < LineClock. Its
// vectors are read through SA1_ReadByte, where the SA-1 unit answers
// $FFEA-$FFEF and $FFFA-$FFFF from its registers.
inline void SA1CPU_RaiseNMI() { CPU_RaiseNMI(SA1CPU); }
inline void SA1CPU_RaiseTimerIRQ() { CPU_RaiseTimerIRQ(SA1CPU); }
inline void SA1CPU_Reset() { CPU_Reset(SA1CPU); }
inline void SA1CPU_GetRegisters(TCPURegs& out) { CPU_GetRegisters(SA1CPU, out); }
inline void SA1CPU_SetRegisters(const TCPURegs& in) { CPU_SetRegisters(SA1CPU, in); }

}  // namespace brovel
