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

extern TChipRecord DMGAPUChip;
// Clocks of the current host frame (SoundClock).
extern int32_t DMGSoundClock;

constexpr uint32_t kDMGAPUStateSize = 133;
extern uint8_t DMGAPUStateData[kDMGAPUStateSize];

void DMG_APU_Attach();
void DMG_APU_PowerOff();
// NR52 bit 7, and the frame sequencer's clock count (low 11 bits).
extern uint8_t DMGAPUPowered;
extern uint16_t DMGAPUSeqCount;
void DMG_APU_SequencerStep();
// One sound clock: the frame sequencer (512 Hz), SoundClock + 1 and
// CycleBudget - 1.
[[gnu::always_inline]] inline void DMG_APU_Clock() {
  if (DMGAPUPowered) {
    if (DMGAPUSeqCount == 0) DMG_APU_SequencerStep();
    DMGAPUSeqCount = (DMGAPUSeqCount + 1) & 0x7FF;
  }
  DMGSoundClock++;
  CycleBudget--;
}
// Clocks before the next frame sequencer step (0: this clock steps it).
int32_t DMG_APU_ClocksToSequencer();
// clocks sound clocks in which the frame sequencer does not step.
void DMG_APU_Advance(int32_t clocks);
int32_t DMG_APU_ClocksForSamples(int32_t samples);
int32_t DMG_APU_ReadSamples(int16_t* dest, int32_t maxSamples);
// Brings the channels up to the current clock.
void DMG_APU_Sync();
// NR52 and the channel-on bits, as $FF26 reads.
uint8_t DMG_APU_ReadNR52();
// One step of the noise channel's shift register (narrow: the 7-bit form).
uint16_t DMG_APU_NoiseStep(uint16_t r, bool narrow);
// The registers the boot program leaves (channel 1 on and silent).
void DMG_APU_PostBoot();
