// SFC_SMP: the sound unit's SPC700 with its view of APU RAM, the 64-byte
// boot program at $FFC0, the $F0-$FF registers, the three timers and the
// four ports to the S-CPU ($2140-$217F). The module "SFC-SMP" is attached by
// "SFC-APU"; the sound unit's step runs one SPC700 cycle per S-DSP step.
#pragma once

#include <cstdint>

#include "frame/trace.h"
#include "cpu/cpu_spc700.h"
#include "frame/chip.h"
#include "frame/state.h"
#include "sfc/sfc_smp_boot.h"

// Registers and latches of the unit around the core.
struct TSMPIO {
  uint8_t Test;        // $0A after reset; writes to $F0 are ignored
  uint8_t Control;     // $F1: bits 0-2 timer enables, bit 7 boot program visible
  uint8_t PortOut[4];  // written at $F4-$F7, read by the S-CPU
  uint8_t Aux[2];      // $F8, $F9
  uint8_t PortIn[4];   // written by the S-CPU, read at $F4-$F7
  uint8_t TimerStage[3];
  uint8_t TimerOutput[3];  // 4-bit counters read (and cleared) at $FD-$FF
  uint8_t Target[3];       // $FA-$FC; 0 divides by 256
};

constexpr uint32_t kSMPBlockSize = 41;

extern TSPC700State SMPCore;
// The SPC700's trace slot (frame/trace.h), called at every opcode fetch.
extern TTraceHook SMP_TraceHook;
extern TSMPIO SMPIO;
extern TChipRecord SFCSMPChip;

void SFC_SMP_Start();
void SFC_SMP_Reset();
// Runs at the end of every SPC700 reset (Chip_NoHook after attach). A user
// reset runs the reset hooks oldest first, so the SPC player, attached
// before the chips, reloads its song here to have the last word.
extern TChipHook SMPResetFollowUp;

// The SPC700's own read: $F0-$FF through the register table (a read of
// $FD-$FF clears that timer output), the boot program at $FFC0-$FFFF while
// Control bit 7 is set, RAM elsewhere.
uint8_t SFC_SMP_ReadByte(uint16_t address);
// Set by the SPC700's reads of the ports ($F4-$F7): it may be waiting for
// the S-CPU in a loop (SFC_APU_CatchUp looks, and clears it when not).
extern bool SFCSMPPollHint;
// Whether the SPC700, at an opcode fetch, stands at pc at a loop of the
// boot program that waits on a port: CMP dp,#imm on one of $F4-$F7 (direct
// page 0), then BNE back to it, with the boot program shown and no trace.
// A pass reads only the boot program and the port.
bool SFC_SMP_AtPortLoop(uint16_t pc);
// The same view without side effects, for memory views.
uint8_t SFC_SMP_PeekByte(uint16_t address);
// Stores into APU RAM, then runs the register's write routine at $F0-$FF.
void SFC_SMP_WriteByte(uint16_t address, uint8_t value);
void SFC_SMP_WriteControl(uint8_t value);
// DebugReadHook form of SFC_SMP_PeekByte (the address's low 16 bits).
void SFC_SMP_DebugRead(uint32_t address);

void SFC_SMP_TickTimer0();
void SFC_SMP_TickTimer1();
void SFC_SMP_TickTimer2();

// SPC700 cycles run since program start (wrapping), for the speed monitor.
extern uint32_t SMPCycleCounter;
inline void SFC_SMP_Step() {
  SMPCycleCounter++;
  CPU_SPC700_Step(SMPCore);
}
inline bool SFC_SMP_AtInstructionStart() { return CPU_SPC700_AtInstructionStart(SMPCore); }
void SFC_SMP_GetRegisters(TSPC700Registers& out);
void SFC_SMP_SetRegisters(const TSPC700Registers& in);

// The save block "SMP2": packed before a save, unpacked after a load (a
// step index past the table refuses the file before anything is applied).
// Exposed for the tests.
extern uint8_t SMPBlock[kSMPBlockSize];
void SFC_SMP_PackBlock();
void SFC_SMP_UnpackBlock();
const char* SFC_SMP_CheckBlock(const uint8_t* data, uint32_t size);
// The block's one field list: step index, A, Y, X, SP, PC, PSW, opcode,
// address and data latches, 5 zero bytes, then the registers, ports and
// timers of TSMPIO (stage and output interleaved per timer).
void SFC_SMP_PackState(TStatePack& p);

// ---- the S-CPU side of the ports ----
// Plain latches: a write is seen by the SPC700's next read of that port and
// the other way round; the order of the two sides is the scheduler's.
uint8_t SFC_APU_ReadPort(uint8_t port);
void SFC_APU_WritePort(uint8_t port, uint8_t value);
// B-bus handlers for $2140-$217F (low address byte; port = address and 3).
void SFC_APU_PortRead(uint32_t address);
void SFC_APU_PortWrite(uint32_t address);
