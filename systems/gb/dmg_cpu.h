// DMG_CPU: the module "DMG-CPU". It owns the processor's
// scheduler event, which runs the timer, the sound clock and one SM83 micro-
// step (cpu/cpu_sm83.h) per machine cycle (several cycles in a row while no
// other event is due between them), and the registers beside the
// processor: P1, SB/SC, DIV/TIMA/TMA/TAC, IF, IE, high RAM and the boot-ROM
// switch. It keeps the "CPU1" state block and the debugger's single step.
//
// Two additions mend faults of the plain design:
// - "DMG-BOOT", attached last by the machine (so its reset runs after every
//   other unit's): without "dmg/boot.rom" it puts the machine into the
//   documented post-boot state (boot page off, AF $01B0, BC $0013, DE $00D8,
//   HL $014D, SP $FFFE, PC $0100 and the post-boot I/O registers) and logs
//   it, at power-on and after every reset.
// - The event block "DMGE": the machine's scheduler events (due times
//   relative to SchedTime, queue order, the picture unit's routine indexes
//   and window line counter) are saved with a state and re-inserted when it
//   is loaded, so a loaded state runs on exactly as the saved one did (the
//   drawing under way is in the picture unit's "DMGD"). A file without
//   "DMGE" gets its events rebuilt from the loaded registers (the
//   processor's a cycle on; LCD on/off, LY and mode; a DMA in progress; a
//   serial transfer).
// Every block's check refuses a file with a value the unit cannot take
// (a step counter outside the micro-step slots, TIMA past its pending
// overflow, an unknown event order, an event further off or queued beside
// others otherwise than its unit queues it) before anything of it is
// applied.
#pragma once

#include <cstdint>

#include "frame/trace.h"
#include "cpu/cpu_sm83.h"
#include "frame/chip.h"
#include "frame/sched.h"
#include "frame/state.h"

extern TSM83State DMGCPU;
// While set, every machine cycle is an event of its own, the picture unit
// draws every dot on its own and scans OAM at every line, and the sound
// unit runs a silent square channel period by period: the reference that
// the batched paths (runs of cycles, quiet stretches, whole instructions,
// spans of dots, the OAM scan's table, silent spans) are tested against.
extern bool DMGOneEventAStep;
// The SM83's trace slot (frame/trace.h), called at every opcode fetch.
extern TTraceHook DMG_TraceHook;
// (IF and IE and $1F) <> 0, kept up to date by every change of IF or IE.
extern uint8_t DMG_InterruptPending;
extern TChipRecord DMGCPUChip;
extern TChipRecord DMGBootChip;
// True when "dmg/boot.rom" was read at the last power-on.
extern bool DMGBootFound;

// A run of quiet cycles inside the processor's event: cycles in which the
// timer only counts, the frame sequencer does not step, the frame's budget
// lasts and no other event is due, so each is the micro-step alone. While a
// run is active SchedTime stays at the run's first cycle and the timer's
// counter, the sound clock, the sequencer's count and CycleBudget lag
// behind: they stand before the cycle at time Base. Anything that may
// queue an event (every write to $FE00-$FF7F and $FFFF, EndRun) first calls
// DMG_CPU_SyncRun, which brings them and SchedTime up to the current cycle
// and ends the run after it; every read there first calls
// DMG_CPU_SyncRunForRead, which brings them up to the current cycle and
// lets the run go on (a read changes nothing that made its cycles quiet).
// The processor's cycles left in the run, the current one counted, are its
// Left (CPU_SM83_Run).
struct TDMGRun {
  uint32_t Base;   // time of the first cycle not yet counted
  uint32_t End;    // time of the cycle after the run's last one
  uint8_t Active;
};

// The registers of the unit, live (the "CPU1" block is packed from them
// before a save and unpacked after a load).
struct TDMGIO {
  uint8_t HighRAM[128];  // $FF80-$FFFF (the last byte is not reachable)
  uint8_t P1;            // the byte last written
  uint8_t SB, SC;
  uint16_t Counter;      // +1 per machine cycle; DIV = (Counter shr 6) and $FF
  uint16_t TIMA;         // above $FF: an overflow waiting for its reload
  uint8_t TMA, TAC, IF, IE;
  uint8_t BootOff;       // 1 after a write to $FF50
  uint8_t TimerLevel;    // last (enable and selected counter bit), 0 or 1
  uint8_t TimerMask;     // counter bit selected by TAC (not saved)
  // 1 while the timer is stopped and settled (TAC bit 2 clear, level 1, no
  // overflow waiting): its cycle only counts (not saved).
  uint8_t TimerIdle;
  TDMGRun Run;  // the run of the processor's event under way (not saved)
};
extern TDMGIO DMGIO;
void DMG_CPU_FlushRun();
void DMG_CPU_CountRun();
inline void DMG_CPU_SyncRun() {
  if (DMGIO.Run.Active) DMG_CPU_FlushRun();
}
inline void DMG_CPU_SyncRunForRead() {
  if (DMGIO.Run.Active) DMG_CPU_CountRun();
}

constexpr uint32_t kDMGCPUStateSize = 161;
extern uint8_t DMGCPUStateData[kDMGCPUStateSize];
extern TStateBlock DMGCPUStateBlock;

// Keys of the pad as the P1 groups see them, 1 = down: bits 0-3 Right,
// Left, Up, Down; bits 4-7 A, B, Select, Start. Taken once per host frame
// from the device on controller port 1 (DMG_PollJoypad).
extern uint8_t DMGPadKeys;

constexpr uint32_t kDMGSerialTicks = 16384;
// The unit's two events: the processor ("DMG-CPU", every 16 ticks) and the
// serial transfer.
extern TSchedEvent DMGSerialEvent;

void DMG_CPU_PowerOn();
void DMG_CPU_Reset();
void DMG_CPU_Event();
void DMG_CPU_AfterLoad();
void DMG_CPU_BeforeSave();
// "CPU1": the micro-step index, the registers (16 bytes), high RAM and the
// I/O registers of TDMGIO but those marked not saved, little-endian.
void DMG_CPU_PackState(TStatePack& p);

void DMG_RequestInterrupt(uint8_t mask);
void DMG_UpdatePending();
uint8_t DMG_AcknowledgeInterrupt();
// One cycle of the timer: the reload of an overflow, the edge test, the
// counter.
void DMG_TimerTick();
void DMG_SerialDone();
uint8_t DMG_ReadPad();
void DMG_PollJoypad();
// The debugger's single step: returns at the next opcode fetch after the
// processor made an access of a value other than $FF (at most 4,096 events).
void DMG_CPU_StepInstruction();
void DMG_CPU_GetRegisters(TSM83Registers& out);
void DMG_CPU_SetRegisters(const TSM83Registers& in);

