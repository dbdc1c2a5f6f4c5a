// The sound unit as a whole ("SFC-APU": APU RAM, the S-DSP and the SPC700
// clocked by one scheduler event) and the SPC music player ("SPC-PLAYER")
// that loads an SPC file into it and steps it directly.
#pragma once

#include <cstdint>

#include "frame/chip.h"
#include "frame/sched.h"
#include "sfc/sfc_dsp.h"
#include "sfc/sfc_smp.h"

constexpr uint32_t kAPURAMSize = 0x10000;
// Ticks of one sound-unit step (one SPC700 cycle and one S-DSP step).
constexpr uint32_t kSFCAPUDelay = 85646;
// An SPC file must hold the header, the 64 KB of RAM and the 128 S-DSP
// registers; the 64 bytes of RAM under the boot program at $101C0 are
// optional (RAM $FFC0-$FFFF is then taken from the 64 KB image).
constexpr uint32_t kSPCMinimumSize = 0x10180;
constexpr uint32_t kSPCFullSize = 0x10200;

extern uint8_t APURAM[kAPURAMSize];
extern TSchedEvent SFCAPUEvent;
extern TChipRecord SFCAPUChip;
extern TChipRecord SPCPlayerChip;

void SFC_APU_Start();
void SFC_APU_Tick();

// While a frame (or a line) of the machine runs, the sound unit's steps
// need not run at their own events: nothing but the S-CPU's port accesses
// sees the unit before the frame ends. The frame routine takes the event
// out of the scheduler (SFC_APU_BeginBlocks), the port handlers run the
// steps due up to the access (SFC_APU_CatchUp), and the frame's end runs
// the rest and queues the event again at its next step
// (SFC_APU_EndBlocks). The steps that run are the ones the event would
// have run, in the same order with the S-CPU's bus cycles.
extern bool SFCAPUBlocks;
// Passes of the SPC700's port-waiting loop that SFC_APU_CatchUp moved over
// without running the SPC700 (they would have repeated the pass before
// exactly); for the tests.
extern uint32_t SFCSMPPolledPasses;
void SFC_APU_BeginBlocks();
// The steps due up to `now`. A step due at `now` itself came before an
// S-CPU event due then when the step's event was queued before that
// event's run began (at runStart), as the scheduler orders equal times.
void SFC_APU_CatchUp(uint32_t now, uint32_t runStart);
// runStart: when the S-CPU run that ended last was queued; pendingRunStart:
// when its queued run was.
void SFC_APU_EndBlocks(uint32_t runStart, uint32_t pendingRunStart);
// One S-DSP step followed by one SPC700 step, without the scheduler.
inline void SFC_APU_Step() {
  SFC_DSP_Step();
  SFC_SMP_Step();
}

// False, with the refusal logged (Log_Refusal), when an SPC file of size
// bytes is too short to hold the RAM and the S-DSP registers.
bool SPC_FileFits(uint32_t size);
// The loaded SPC file the player takes its state from. False (logged) when
// SPC_FileFits refuses it.
bool SPC_Player_SetFile(const uint8_t* data, uint32_t size);
void SPC_Player_Start();
// Loads RAM, registers, I/O and S-DSP registers from the file (the reset
// hook: a reset restarts the song).
void SPC_Player_Load();
