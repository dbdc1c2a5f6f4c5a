// NES_APU: the 2A03/2A07 sound unit. Two pulse channels with envelopes and
// sweep units, the triangle with its linear counter, the noise channel, the
// delta-modulation channel (DMC) and the frame sequencer, registers
// $4000-$4013, $4015 and $4017.
//
// It is clocked once per CPU cycle by the CPU bus event (or runs the cycles it
// owes when asked, see NESAPU_CPUCycle), reports every change
// of a channel's output level as a band-limited step into the shared sound
// buffer, raises the frame and DMC interrupts in bits 6 and 7 of NESIRQLine
// and counts down the frame's CycleBudget. The frame loop sizes each frame
// with NES_APU_ClocksForSamples and reads it out with NES_APU_ReadSamples.
#pragma once

#include <cstdint>

#include "frame/sched.h"

// Channel numbers handed to NESAPUStepHook.
enum : uint8_t {
  APU_PULSE1 = 0,
  APU_PULSE2 = 1,
  APU_TRIANGLE = 2,
  APU_NOISE = 3,
  APU_DMC = 4,
};

struct TNESPulse {
  uint8_t Regs[4];      // $4000-$4003 or $4004-$4007 as written
  int16_t Timer;
  uint16_t Length;
  uint8_t LastLevel;    // last output level sent
  uint8_t EnvDivider;   // $FF: restart at the next quarter frame
  uint8_t EnvVolume;    // 0-15
  uint8_t SweepDivider;
  uint8_t Phase;        // 0-7
  uint16_t Period;      // register 2 plus bits 0-2 of register 3, kept with them
};

struct TNESTriangle {
  uint8_t Regs[4];      // $4008-$400B
  int16_t Timer;
  uint16_t Length;
  uint8_t Linear;       // bit 7: reload request
  uint8_t StepCounter;  // counts down; bits 0-4 used
};

struct TNESNoise {
  uint8_t Regs[4];      // $400C-$400F
  uint8_t EnvDivider;
  uint8_t EnvVolume;
  uint16_t Length;
  int16_t Timer;
  uint16_t Shift;       // 15-bit shift register
  uint8_t Feedback;     // 13, or 8 in short mode
  uint8_t LastLevel;
};

struct TNESDMC {
  uint8_t Regs[4];      // $4010-$4013
  int16_t Timer;
  uint8_t Level;        // 0-127
  uint8_t LastLevel;
  uint16_t Address;     // sample address counter
  uint16_t Remaining;   // bytes remaining
  int16_t Buffer;       // -1: empty
  int16_t ShiftReg;     // -1: silent
  uint8_t BitCounter;
  uint16_t Rate;
};

extern const uint8_t NESAPULengthTable[32];
extern const uint16_t NESAPUNoisePeriods[16];
extern const uint16_t NESAPUDMCRatesNTSC[16];
extern const uint16_t NESAPUDMCRatesPAL[16];
extern const uint8_t NESAPUDMCLevels[128];

// The sound unit's state: the channels and the frame sequencer.
struct TNESAPUState {
  TNESPulse Pulse1, Pulse2;
  TNESTriangle Triangle;
  TNESNoise Noise;
  TNESDMC DMC;
  uint8_t Enable = 0;       // last $4015 write
  uint8_t FrameMode = 0;    // last $4017 write
  uint8_t Step = 4;         // sequencer step 0-3; 4 = idle until the next step
  uint16_t Timer = 0;       // sequencer timer
  uint16_t Period = 3729;   // quarter-frame period in sound-unit cycles
  uint8_t Status = 0;       // bits 0-4 channel active, 5 half frame now, 6-7 IRQs
  uint32_t Parity = 0;      // CPU cycle counter; odd cycles clock the sound unit
  int32_t Elapsed = 0;      // CPU cycles since the last NES_APU_ReadSamples
  // Set whenever something a pulse or noise level depends on (length,
  // register 0, envelope volume, phase) may have changed other than by the
  // channel's own timer; cleared after every sound-unit cycle. Between such
  // changes a channel recomputes its level only when its timer moves it on.
  bool LevelsDirty = true;
  bool NoiseShifted = true;
  // Status bits 0-4 (channels whose length counter, or the DMC's bytes
  // remaining, is above 0) as the counters stand now. Every routine that
  // changes one of those counters recomputes it; the status byte takes it
  // over at the start of each CPU cycle.
  uint8_t ActiveChannels = 0;
  const uint16_t* DMCRates = NESAPUDMCRatesNTSC;  // of the NTSC or PAL unit
  // CPU cycles the sound unit has not run yet (see NESAPU_CPUCycle), and how
  // many it may owe before the next cycle that must run in its place.
  uint32_t Owed = 0;
  uint32_t Slack = 0;
};
extern TNESAPUState NESAPUState;
inline TNESPulse& NESPulse1 = NESAPUState.Pulse1;
inline TNESPulse& NESPulse2 = NESAPUState.Pulse2;
inline TNESTriangle& NESTriangle = NESAPUState.Triangle;
inline TNESNoise& NESNoise = NESAPUState.Noise;
inline TNESDMC& NESDMC = NESAPUState.DMC;
inline uint8_t& NESAPUEnable = NESAPUState.Enable;
inline uint8_t& NESAPUFrameMode = NESAPUState.FrameMode;
inline uint8_t& NESAPUStep = NESAPUState.Step;
inline uint16_t& NESAPUTimer = NESAPUState.Timer;
inline uint16_t& NESAPUPeriod = NESAPUState.Period;
inline uint8_t& NESAPUStatus = NESAPUState.Status;
inline uint32_t& NESAPUParity = NESAPUState.Parity;
inline int32_t& NESAPUElapsed = NESAPUState.Elapsed;

// Where each channel's level changes go: (channel, CPU clock of the frame,
// delta). The default draws the step with the channel's synthesizer into the
// shared sound buffer; tests record the steps instead.
using TAPUStepHook = void (*)(uint8_t channel, int32_t clock, int32_t delta);
extern TAPUStepHook NESAPUStepHook;
void NESAPU_SynthStep(uint8_t channel, int32_t clock, int32_t delta);

// Program start: builds the channels' synthesizers.
void NESAPU_Init();
// One CPU cycle of sound time; takes one clock from CycleBudget.
void NESAPU_Clock();
// Runs the cycles the sound unit owes. Whatever reads or changes its state
// calls it first: its registers ($4000-$40FF), the peek, the frame's end.
void NESAPU_CatchUp();
// The CPU cycle's clock while the sound unit may owe cycles: the owed cycles,
// then this one, then the number of cycles it may owe from here.
void NESAPU_ClockOwed();

// One CPU cycle of sound time as the CPU's bus cycle takes it: one clock
// from CycleBudget, and the sound unit's cycle run now or owed. A cycle is
// owed only where nothing outside the unit can tell: before the cycle of the
// next frame-sequencer step, before the next DMC timer expiry while a sample
// plays, and never while an interrupt flag is being passed to the CPU's IRQ
// line. Owed cycles run later exactly as they would have (level steps carry
// their own clock), so sound and state come out the same.
inline void NESAPU_CPUCycle() {
  CycleBudget--;
  if (NESAPUState.Owed < NESAPUState.Slack) {
    NESAPUState.Owed++;
    return;
  }
  NESAPU_ClockOwed();
}
// $4015 as a read would give it, without clearing the frame IRQ.
uint8_t NESAPU_PeekStatus();
// Power-on for the NTSC or PAL machine: register handlers, rate table and
// sequencer period, the sound buffer's clock rate, channel registers.
void NESAPU_PowerNTSC();
void NESAPU_PowerPAL();
void NESAPU_Reset();
// The unit as power-on and its reset leave it, with the sound buffer empty:
// what a state file without the unit's block finds.
void NESAPU_LoadDefaults();
void NESAPU_SetVolume(double v);

// CPU cycles still to run for `samples` host samples in the buffer (the
// cycles this sound frame has run so far count).
int32_t NES_APU_ClocksForSamples(int32_t samples);
// Ends the sound frame and reads up to maxSamples stereo samples.
int32_t NES_APU_ReadSamples(int16_t* dest, int32_t maxSamples);

