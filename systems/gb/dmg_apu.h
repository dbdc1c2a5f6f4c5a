// DMG_APU: the Game Boy's sound unit, module "DMG-APU": two
// pulse channels (the first with frequency sweep), the wave channel, the
// noise channel, the 512 Hz frame sequencer with its length, sweep and
// envelope clocks, NR10-NR52 and wave RAM. Each change of a channel's level
// becomes a band-limited step in the shared sound buffer (frame/blip_*.h).
//
// The unit is clocked once per machine cycle (DMG_APU_Clock, from the
// processor's event), which counts CycleBudget down and steps the frame
// sequencer. The channels themselves run behind, in whole spans: they are
// brought up to the current clock before anything reads or changes them
// (register access, frame sequencer step, end of frame, state save), and a
// span is computed period by period, level change by level change, with the
// same result as stepping them once per clock.
#pragma once

#include <cstdint>

#include "frame/chip.h"
#include "frame/sched.h"
#include "frame/state.h"

extern TChipRecord DMGAPUChip;

struct TDMGSquare {
  uint16_t Reserved;  // 2048 after a reset
  uint16_t Counter;   // counts up; reloads when its low 11 bits wrap to 0
  uint16_t Freq;
  uint16_t Length;
  uint8_t LenEnable;
  int8_t Last;        // level last sent to the buffer
  uint8_t Volume;
  uint8_t Muted;
  uint8_t Enabled;
  uint16_t EnvPeriod;
  uint16_t EnvCounter;
  uint8_t EnvDir;
  uint8_t SweepPeriod;
  uint8_t SweepCounter;
  uint16_t Shadow;
  uint8_t Shift;
  uint8_t Negate;
  uint8_t SweepEnabled;
  uint8_t DutyThreshold;  // 1, 2, 4 or 6
  uint8_t DutyStep;
};

struct TDMGNoise {
  uint16_t Period;
  uint16_t Counter;  // counts down
  uint16_t Reserved;
  uint16_t Length;
  uint8_t LenEnable;
  int8_t Last;
  uint8_t Volume;
  uint8_t Muted;
  uint8_t Enabled;
  uint16_t EnvPeriod;
  uint16_t EnvCounter;
  uint8_t EnvDir;
  uint16_t LFSR;
  uint8_t FeedbackShift;  // 13, or 6 for the 7-bit register
};

struct TDMGWave {
  uint16_t Reserved;
  uint16_t Counter;
  uint16_t Freq;
  uint16_t Length;
  uint8_t LenEnable;
  int8_t Last;
  uint8_t VolumeCode;  // NR32 bits 6-5
  uint8_t Muted;
  uint8_t Enabled;
  uint8_t Sample;
  uint8_t SampleShift;  // 7, 0, 1, 2 for codes 0-3
  uint8_t Position;     // 0-31
  uint8_t RAM[16];
};

constexpr int kDMGAPURegisterCount = 21;  // NR10-NR52 without the gaps

// The unit's state: one record.
struct TDMGAPUState {
  uint8_t Registers[kDMGAPURegisterCount];  // register copies, NR10 first
  TDMGSquare Square1, Square2;
  TDMGNoise Noise;
  TDMGWave Wave;
  uint8_t SequencerStep;
  uint8_t VolumeRight, VolumeLeft;
  int32_t ChannelTime;  // clocks of this frame the channels have run
  uint8_t Powered;      // NR52 bit 7
  // The frame sequencer's clock count (low 11 bits; it steps the clock
  // that finds it at 0) as the state block holds it; while running the
  // sequencer counts SeqLeft instead.
  uint16_t SeqCount;
  int32_t SoundClock;   // clocks of the current host frame
  // Clocks up to and including the one that steps the sequencer next
  // (1-2048); a count s gives SeqLeft ((2048 - s) and 2047) + 1.
  int32_t SeqLeft = 1;
};
extern TDMGAPUState DMGAPUState;
inline int32_t& DMGSoundClock = DMGAPUState.SoundClock;
inline uint8_t& DMGAPUPowered = DMGAPUState.Powered;
inline int32_t& DMGAPUSeqLeft = DMGAPUState.SeqLeft;

// "APU1" (133 bytes): the register copies, then each channel's fields in
// its record's order (16-bit fields little-endian), the sequencer step and
// count and the two master volumes. Its check refuses values the channels
// cannot take. "DMGS" beside it holds the sound buffer (the samples not yet
// read, the step tails, the time of the next sample, the bass filter) and
// the frame's sound clock; a file without it starts the sound afresh.
constexpr uint32_t kDMGAPUStateSize = 133;
extern uint8_t DMGAPUStateData[kDMGAPUStateSize];
void DMG_APU_PackState(TStatePack& p);

// Program start: builds the synthesizers.
void DMG_APU_Init();
void DMG_APU_Attach();
void DMG_APU_PowerOff();
void DMG_APU_SequencerStep();
// One sound clock: the frame sequencer (512 Hz), SoundClock + 1 and
// CycleBudget - 1.
[[gnu::always_inline]] inline void DMG_APU_Clock() {
  if (DMGAPUPowered && --DMGAPUSeqLeft == 0) {
    DMG_APU_SequencerStep();
    DMGAPUSeqLeft = 0x800;
  }
  DMGSoundClock++;
  CycleBudget--;
}
// Clocks before the next frame sequencer step (0: this clock steps it).
inline int32_t DMG_APU_ClocksToSequencer() {
  return DMGAPUPowered ? DMGAPUSeqLeft - 1 : 0x7FFFFFFF;
}
// clocks sound clocks in which the frame sequencer does not step.
inline void DMG_APU_Advance(int32_t clocks) {
  if (DMGAPUPowered) DMGAPUSeqLeft -= clocks;
  DMGSoundClock += clocks;
  CycleBudget -= clocks;
}
// Sound clocks still to run for that many host samples in the buffer (the
// clocks this sound frame has run so far count).
int32_t DMG_APU_ClocksForSamples(int32_t samples);
int32_t DMG_APU_ReadSamples(int16_t* dest, int32_t maxSamples);
// One step of the noise channel's shift register (narrow: the 7-bit form).
uint16_t DMG_APU_NoiseStep(uint16_t r, bool narrow);
// The registers the boot program leaves (channel 1 on and silent).
void DMG_APU_PostBoot();
