// NES_CPU: the 2A03 (NTSC) / 2A07 (PAL) processor in the NES. Wires the 6502
// core to the machine: the bus event that turns each scheduler event into one
// bus cycle, page dispatch through ReadHandlers/WriteHandlers, the 2 KB work
// RAM at $0000-$1FFF, the $4000-$40FF I/O page with its two handler tables,
// sprite DMA ($4014), the controller ports ($4016/$4017) and the processor's
// save block.
#pragma once

#include <cstdint>

#include "frame/trace.h"
#include "frame/bus.h"
#include "frame/chip.h"
#include "frame/state.h"
#include "cpu/cpu_6502.h"

using TNESCycleProc = void (*)();

// The NES processor's core instance (decimal mode off, NES_TraceHook).
extern T6502State NESCPU;
// Its trace slot (frame/trace.h), called at every opcode decode.
extern TTraceHook NES_TraceHook;

void NES_CPU_StepCore();

// The processor unit's own state around the core.
struct TNESCPUState {
  // NMI latch of the processor: the picture unit sets it to 1, the core
  // clears it when it takes the NMI.
  uint8_t NMILine = 0;
  // Address of the pending cycle, written by NES_CPU_StepCore (from the
  // core) and by the DMA sequence.
  uint16_t BusAddress = 0;
  // Sprite DMA source: page in the high byte, byte counter in the low byte.
  uint16_t DMAAddress = 0;
  // What the bus event runs to produce the next cycle: NES_CPU_StepCore, or
  // the sprite DMA sequence while a DMA is in progress.
  TNESCycleProc CycleProc = NES_CPU_StepCore;
};
extern TNESCPUState NESCPUState;
inline uint8_t& NESNMILine = NESCPUState.NMILine;
inline uint16_t& NESCPUBusAddress = NESCPUState.BusAddress;
inline uint16_t& NESDMAAddress = NESCPUState.DMAAddress;
inline TNESCycleProc& NESCPUCycleProc = NESCPUState.CycleProc;

// Handlers of page $40, indexed by the low address byte.
extern TBusHandler NESIOWriteTable[256];
extern TBusHandler NESIOReadTable[256];

// The two processor modules, both named "NES-CPU".
extern TChipRecord NESCPUChip2A03;
extern TChipRecord NESCPUChip2A07;

// Save block "2A03" / "2A07": A, X, Y, stack pointer, PC (little-endian), P,
// NESIRQLine, the NMI latch, the pending-interrupt flag, then zeros (the
// latch and the pending flag sit in bytes that older files leave zero).
constexpr uint32_t kNESCPUStateSize = 85;
extern uint8_t NESCPUStateData[kNESCPUStateSize];
extern TStateBlock NESCPUStateBlock;
// Moves the registers, the interrupt lines and the pending flag to or from
// the block's bytes.
void NES_CPU_PackState(TStatePack& p);
// Registers "NCPU", the machine between two cycles: the core's micro-step,
// the sprite DMA, the bus, the controller latch, and the time and order of
// every event of the machine. The machine's attach calls it after the
// picture unit's: its events come back after each unit's own block has set
// them as a file without "NCPU" finds them.
void NES_CPU_RegisterCycleBlock();

// One CPU cycle: the callback of CPUEvent. While the dot event is the next
// one due and no other event comes first, it goes on with a batch of dots and
// cycles in the scheduler's order without the scheduler (see nes_cpu.cpp).
void NES_CPU_BusEvent();
// While set, every dot and every CPU cycle is a scheduler event of its own:
// NES_CPU_SyncInstruction sets it for its run, and tests compare both ways.
extern bool NESOneEventAStep;
// The pending access through the page tables (page = AddressBus shr 8).
void NES_ReadByte();
void NES_WriteByte();
// DebugReadHook of the NES: the page's read handler, with its side effects.
void NES_DebugRead(uint32_t address);

void NES_WRAMRead(uint32_t address);
void NES_WRAMWrite(uint32_t address);
// Loads "nes/wram.bin" when present, installs the work-RAM handlers on pages
// $00-$1F and registers "WRAM" (2048 bytes).
void NESWRAM_Attach();

void NES_IORead(uint32_t address);
void NES_IOWrite(uint32_t address);
void NES_WriteOAMDMA(uint32_t address);
// $4016 write and $4016/$4017 reads (declared for the shell in nes/nes.h too).
void NES_Write4016(uint32_t address);
void NES_Read4016(uint32_t address);
void NES_Read4017(uint32_t address);
void NES_CPU_InstallIO();

// The sprite DMA sequence (513 cycles), run by the bus event in place of the
// core.
void NES_SpriteDMA();

// Program start: the I/O page's tables and the core's wiring.
void NES_CPU_Init();
void NES_CPU_PowerOn();
void NES_CPU_AttachCommon();
void NES_CPU_Attach2A03();
void NES_CPU_Attach2A07();
void NES_CPU_Reset();
void NES_CPU_BeforeSave();
void NES_CPU_AfterLoad();

void NES_CPU_GetRegisters(T6502Registers& out);
void NES_CPU_SetRegisters(const T6502Registers& in);
// Runs scheduler events until the next cycle is an opcode fetch (at most
// 4096 events); nothing when already there.
void NES_CPU_SyncInstruction();
