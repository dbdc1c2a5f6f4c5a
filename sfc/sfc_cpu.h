// SFC_CPU: the S-CPU side of the Super Famicom: the 65816 instance and the
// chip logic around it. One S-CPU clock is 8192 scheduler units (two master
// clocks); one run of CPUEvent stands for one or more of them. The core
// takes its next micro-step whenever the current bus cycle's length has run
// out. Also here: the line
// events, NMI and the H/V timer IRQ, the multiplier and divider, the
// automatic controller read, the registers $4016-$4017 and $4200-$421F, the
// module "SFC-CPU" and its state block "CPU1", which carries the core and the
// DMA machine (sfc/sfc_dma.h) too.
#pragma once

#include <cstdint>

#include "frame/trace.h"
#include "cpu/cpu_65816.h"
#include "frame/chip.h"
#include "frame/sched.h"
#include "frame/state.h"
#include "sfc/sfc_ppu.h"

using TSFCHook = void (*)();

// Scheduler ticks of one S-CPU clock.
constexpr uint32_t kSFCClockTicks = 8192;
// True: every S-CPU clock is an event of its own, never a run of several
// (the tests compare the two).
extern bool SFCSingleClocks;
// Passes of HVBJOY polling loops the clock moved over without running them
// (they would have repeated the pass before exactly); for the tests.
extern uint32_t SFCPolledPasses;
// Scheduler time at which the clock's current run was queued (the run that
// is running, or else the one that is queued), and the one before it. The
// sound unit orders its steps against the S-CPU's by them when it runs
// behind (sfc/sfc_apu.h).
extern uint32_t SFCCPURunStart, SFCCPUDoneRunStart;
// A cartridge processor's event that takes turns with the S-CPU at every
// run (nullptr: none). When it is the next event the S-CPU's event runs it
// itself and goes on, as the line routine's loop would have done, without
// the return to that loop in between.
extern TSchedEvent* SFCTurnEvent;

extern T65816 SFCCPU;
// The S-CPU's trace slot (frame/trace.h), called at every opcode fetch.
extern TTraceHook SFC_TraceHook;
extern TChipRecord SFCCPUChip;

void SFC_CPU_Execute();
void SFC_CPU_Idle();

// Hook slots of the clock: start of every clock, end of a bus cycle, then
// the HDMA and multiply/divide steps after it. Read through the names
// below; set only through SFC_SetHook, which keeps SFCClocksPlain up to
// date.
enum TSFCHookSlot : uint8_t { kSFCClockHook, kSFCStepProc, kSFCHDMAHook, kSFCMulDivHook };
extern TSFCHook SFCHookSlots[4];
inline const TSFCHook& SFCClockHook = SFCHookSlots[kSFCClockHook];
inline const TSFCHook& SFCStepProc = SFCHookSlots[kSFCStepProc];
inline const TSFCHook& SFCHDMAHook = SFCHookSlots[kSFCHDMAHook];
inline const TSFCHook& SFCMulDivHook = SFCHookSlots[kSFCMulDivHook];

// The S-CPU's chip logic around the core: one record.
struct TSFCCPUState {
  uint8_t NMILine = 0;   // 1: NMI pending for the core
  uint8_t IRQLines = 0;  // bit 7 the H/V timer, bits 0-3 cartridge chips
  uint8_t ClockCounter = 0;
  uint8_t VMatch = 0;
  uint16_t DotCounter = 0, VCounter = 0;
  // Written values of $4200-$420D.
  uint8_t NMITIMEN = 0, WRIO = 0xFF, WRMPYA = 0xFF, WRMPYB = 0xFF, WRDIVB = 0xFF, MDMAEN = 0,
          HDMAEN = 0, MEMSEL = 0;
  uint16_t WRDIV = 0xFFFF, HTIME = 0x1FF, VTIME = 0x1FF;
  // $4210-$421F.
  uint8_t RDNMI = 0, TIMEUP = 0, HVBJOY = 0, RDIO = 0xFF;
  uint16_t RDDIV = 0x00FF, RDMPY = 0;
  uint16_t Joy[4] = {};
  // Multiplier and divider in progress.
  uint32_t MulDivOperand = 0;
  uint8_t MulDivKind = 0, MulDivStepsLeft = 0;
  uint8_t TimerCondition = 0;  // remembered H/V timer condition
  uint8_t NMICondition = 0;    // remembered NMI condition
  uint8_t DotPhase = 0;
  uint8_t RegisterImage[32] = {};  // $4200-$421F as the debugger shows them
};
extern TSFCCPUState SFCCPUState;
inline uint8_t& SFCNMILine = SFCCPUState.NMILine;
inline uint8_t& SFCIRQLines = SFCCPUState.IRQLines;
inline uint8_t& SFCClockCounter = SFCCPUState.ClockCounter;
// Set by SFC_CPU_UpdateVMatch only (it keeps SFCClocksPlain up to date).
inline const uint8_t& SFCVMatch = SFCCPUState.VMatch;
inline uint16_t& SFCDotCounter = SFCCPUState.DotCounter;
inline uint16_t& SFCVCounterCPU = SFCCPUState.VCounter;
inline uint8_t& NMITIMEN = SFCCPUState.NMITIMEN;
inline uint8_t& WRIO = SFCCPUState.WRIO;
inline uint8_t& WRMPYA = SFCCPUState.WRMPYA;
inline uint8_t& WRMPYB = SFCCPUState.WRMPYB;
inline uint8_t& WRDIVB = SFCCPUState.WRDIVB;
inline uint8_t& MDMAEN = SFCCPUState.MDMAEN;
inline uint8_t& HDMAEN = SFCCPUState.HDMAEN;
inline uint8_t& MEMSEL = SFCCPUState.MEMSEL;
inline uint16_t& WRDIV = SFCCPUState.WRDIV;
inline uint16_t& HTIME = SFCCPUState.HTIME;
inline uint16_t& VTIME = SFCCPUState.VTIME;
inline uint8_t& RDNMI = SFCCPUState.RDNMI;
inline uint8_t& TIMEUP = SFCCPUState.TIMEUP;
inline uint8_t& HVBJOY = SFCCPUState.HVBJOY;
inline uint8_t& RDIO = SFCCPUState.RDIO;
inline uint16_t& RDDIV = SFCCPUState.RDDIV;
inline uint16_t& RDMPY = SFCCPUState.RDMPY;
inline uint16_t (&SFCJoy)[4] = SFCCPUState.Joy;
inline uint32_t& MulDivOperand = SFCCPUState.MulDivOperand;
inline uint8_t& MulDivKind = SFCCPUState.MulDivKind;
inline uint8_t& MulDivStepsLeft = SFCCPUState.MulDivStepsLeft;
inline uint8_t (&SFCCPURegisterImage)[32] = SFCCPUState.RegisterImage;

// True while the clocks are plain: nothing but the core's own bus cycles
// (the core's step in SFCStepProc, no DMA machine, HDMA or multiply/divide
// step in the other slots) and the H/V timer unable to fire on this line.
// The clock tests this one flag between bus cycles; everything that sets a
// hook slot or SFCVMatch brings it up to date.
extern bool SFCClocksPlain;
// The same worked out from the slots themselves.
inline bool SFC_CPU_SlotsPlain() {
  return SFCClockHook == SFC_CPU_Idle && SFCHDMAHook == SFC_CPU_Idle && SFCMulDivHook == SFC_CPU_Idle &&
         SFCStepProc == SFC_CPU_Execute && !SFCVMatch;
}
inline void SFC_CPU_UpdatePlain() { SFCClocksPlain = SFC_CPU_SlotsPlain(); }
inline void SFC_SetHook(TSFCHookSlot slot, TSFCHook hook) {
  SFCHookSlots[slot] = hook;
  SFC_CPU_UpdatePlain();
}

// The block "CPU1" (232 bytes): the core, the DMA machine and this record,
// little-endian; the block "CPUX" (8 bytes): the work-RAM port address and
// the DMA unit index, which "CPU1" lacks; the block "CPUT" (19 bytes): the
// routine in each hook slot (an index in the slot's list of routines), the
// timer's dot phase and remembered condition, the NMI line, the idle-cycle
// length of the queued run, the control byte the DMA channel's routines
// were chosen with, the clocks of the queued run, and the ticks since the
// current and the last run were queued. A file without "CPUT" loads as one
// written between frames. The time of the clock's event travels with the
// machine's other events in "SFCM" (sfc/sfc_machine.cpp).
constexpr uint32_t kSFCCPUStateSize = 232;
constexpr uint32_t kSFCCPUTimingSize = 19;
extern uint8_t SFCCPUStateData[kSFCCPUStateSize];
void SFC_CPU_PackBlock(TStatePack& p);
void SFC_CPU_PackExtraBlock(TStatePack& p);
void SFC_CPU_PackTimingBlock(TStatePack& p);

// Program start: wires the 65816 core to the bus and the interrupt lines.
void SFC_CPU_Init();
void SFC_CPU_Start();
void SFC_CPU_Reset();
void SFC_CPU_PowerOn();
void SFC_CPU_Clock();
// A cartridge chip raised a line of SFCIRQLines in its own event: a run of
// clocks through WAI that would last past now ends at the next clock, where
// the core sees the line.
void SFC_CPU_WakeFromWait();
// Page $40 and $42 dispatchers and their register handlers, and $43xx.
void SFC_CPU_InstallHandlers();
// $43xx: the DMA registers (low address byte), also for the inspector.
void SFC_CPU_ReadDMARegister(uint32_t low);
void SFC_CPU_WriteDMARegister(uint32_t low);

// Line events.
uint16_t SFC_CPU_RefreshPoint();
void SFC_CPU_Refresh();
void SFC_CPU_HBlankStart();
void SFC_CPU_LineEnd();
void SFC_CPU_AutoJoypadStart();
void SFC_CPU_AutoJoypadEnd();
void SFC_CPU_UpdateVMatch();
void SFC_CPU_SetVBlank(uint8_t flag);
void SFC_CPU_UpdateNMI();
void SFC_CPU_UpdateTimerIRQLine();
void SFC_CPU_UpdateMEMSEL();
void SFC_MulDiv_Restore();
void SFC_CPU_UpdateRegisterImage(int full);

// Debugger.
void SFC_CPU_GetRegisters(T65816Registers& out);
void SFC_CPU_SetRegisters(const T65816Registers& in);
bool SFC_CPU_StepInstruction();
// Runs the 65816 on to the start of its next instruction (nothing when it
// stands there), at most $100000 micro-steps.
void SFC_CPU_SyncInstruction();

// "CPU1": packing before a save, unpacking after a load (a record with a
// value the unit cannot take refuses the file before anything is applied).
void SFC_CPU_PackState();
void SFC_CPU_AfterLoad();
