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
#include "sfc/sfc_ppu.h"

using TSFCHook = void (*)();

// Scheduler ticks of one S-CPU clock.
constexpr uint32_t kSFCClockTicks = 8192;
// True: every S-CPU clock is an event of its own, never a run of several
// (the tests compare the two).
extern bool SFCSingleClocks;

extern T65816 SFCCPU;
// The S-CPU's trace slot (frame/trace.h), called at every opcode fetch.
extern TTraceHook SFC_TraceHook;
extern TChipRecord SFCCPUChip;

// Hook slots of the clock: start of every clock, end of a bus cycle, then
// the HDMA and multiply/divide steps after it.
extern TSFCHook SFCClockHook, SFCStepProc, SFCHDMAHook, SFCMulDivHook;

extern uint8_t SFCNMILine;   // 1: NMI pending for the core
extern uint8_t SFCIRQLines;  // bit 7 the H/V timer, bits 0-3 cartridge chips
extern uint8_t SFCClockCounter;
extern uint8_t SFCVMatch;
extern uint16_t SFCDotCounter, SFCVCounterCPU;

// Written values of $4200-$420D.
extern uint8_t NMITIMEN, WRIO, WRMPYA, WRMPYB, WRDIVB, MDMAEN, HDMAEN, MEMSEL;
extern uint16_t WRDIV, HTIME, VTIME;
// $4210-$421F.
extern uint8_t RDNMI, TIMEUP, HVBJOY, RDIO;
extern uint16_t RDDIV, RDMPY;
extern uint16_t SFCJoy[4];
// Multiplier and divider in progress.
extern uint32_t MulDivOperand;
extern uint8_t MulDivKind, MulDivStepsLeft;

extern uint8_t SFCCPURegisterImage[32];

constexpr uint32_t kSFCCPUStateSize = 232;
extern uint8_t SFCCPUStateData[kSFCCPUStateSize];

void SFC_CPU_Start();
void SFC_CPU_Reset();
void SFC_CPU_PowerOn();
void SFC_CPU_Clock();
void SFC_CPU_Execute();
void SFC_CPU_Idle();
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
// Untimed read for memory views: the registers whose reads have side effects
// ($4210, $4211, the work-RAM port $2180) are peeked without them.
void SFC_CPU_DebugRead(uint32_t address24);
uint8_t SFC_CPU_PeekRegister(uint8_t low42);

// State block packing (before save) and checking (after load).
void SFC_CPU_PackState();
void SFC_CPU_AfterLoad();
