// C64_APU: the SID, module "C64-APU". Three voices, each a 24-bit phase
// accumulator with triangle, sawtooth, pulse and noise outputs and an
// envelope generator whose rates come from the chip's linear-feedback
// counters, mixed with the master volume into one sample per processor
// cycle. Filter, ring modulation, oscillator sync and the voice 3 mute bit
// are not emulated (their registers are kept). Once a host frame the
// collected samples are point-sampled to the host rate.
//
// A register write takes effect at the end of the SID's next cycle.
// Readable: $19/$1A paddles ($FF), $1B voice 3's waveform (OSC3), $1C voice
// 3's envelope (ENV3); other reads leave the data bus as it was.
//
// Save block "SID1" (95 bytes): $D415-$D41A, the pending write (register,
// $FF none; value), then three voice records of 29 bytes: attack/decay,
// sustain/release, rate counter, rate compare (16-bit), exponential counter
// and compare, envelope level, gate as last seen, attack, release,
// envelope-step and rate-match flags, frequency, pulse width (16-bit),
// phase accumulator, noise register (32-bit), waveform output (16-bit),
// control register; multi-byte fields low byte first. Extra block "SIDL"
// (of varying length, no record while the list is empty): the count of
// samples not yet read out (32-bit), then the samples the list holds of
// them (16-bit, at most 32768).
#pragma once

#include <cstdint>

#include "frame/chip.h"
#include "frame/state.h"

struct TC64SIDVoice {
  uint8_t AttackDecay, SustainRelease;
  uint16_t RateCounter;   // 15-bit LFSR state
  uint16_t RateCompare;   // the LFSR state that ends the current rate period
  uint8_t ExpCounter;     // 5-bit LFSR state
  uint8_t ExpCompare;     // 0: a step every rate period; $FF: hold
  uint8_t Level;          // envelope 0-255
  uint8_t GateSeen;
  uint8_t Attack, Release, EnvStep, RateMatch;
  uint16_t Frequency, PulseWidth;
  uint32_t Phase;         // bits 23-0
  uint32_t Noise;
  uint16_t Output;        // 12 bits
  uint8_t Control;        // gate, test, waveform bits
};

constexpr uint32_t kC64SIDMaxSamples = 32768;

struct TC64SID {
  uint8_t FilterLow, FilterHigh, ResonanceRouting, ModeVolume;  // $D415-$D418
  uint8_t PaddleX, PaddleY;
  uint8_t PendingReg, PendingValue;  // $FF: no write pending
  TC64SIDVoice Voice[3];
  // The samples not yet read out ("SIDL") and the resampler ("C64E").
  uint32_t SampleCount;  // keeps counting past the list's end
  uint32_t ResamplePos;
  int16_t Held;
  int16_t Samples[kC64SIDMaxSamples];
};
extern TC64SID C64SID;

extern TChipRecord C64APUChip;

// The rate compare values (LFSR states) of the 16 envelope rates.
extern const uint16_t kC64SIDRates[16];

constexpr uint32_t kC64SIDStateSize = 95;
// The "SID1" block's fields. Every value is one the chip runs with: flags
// are kept to their bit, the phase to its 24 bits and the output to 12.
void C64_SID_PackState(TStatePack& p);

// One SID cycle (the processor event runs it once per cycle).
void C64_SID_Cycle();

// Writes count stereo samples of the frame's output (both channels equal)
// and empties the list.
void C64_SID_ReadSamples(int16_t* dest, int32_t count);
