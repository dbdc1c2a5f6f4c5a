// SMS_PSG: the module "SMS-APU", the Master System's sound chip: three
// square-wave tones and a noise channel written through ports 0x40/0x41,
// clocked by the Z80 (one call per T-state, the channels every 16th; while a
// frame runs the clocks are owed and run in one go at a port write, a save
// and the frame's end, with the same steps at the same times) and
// rendered as band-limited steps into the shared sound buffer. The frame
// loop sizes each frame by the clocks this chip needs for the host's
// samples and reads them out.
//
// Levels: a channel swings between 15 and its attenuation, so the amplitude
// grows linearly as the attenuation falls (15 is silence).
#pragma once

#include <cstdint>

#include "frame/chip.h"
#include "frame/state.h"
#include "frame/sched.h"

struct TSMSTone {
  int16_t Counter;
  uint16_t Period;  // 10 bits
  uint8_t Phase;
  uint8_t Last;     // level last sent to the synthesiser
  uint8_t Attenuation;
};

struct TSMSPSGState {
  TSMSTone Tone[3];
  int16_t NoiseCounter;
  uint16_t NoiseShift;
  uint8_t NoisePhase;
  uint8_t NoiseLast;
  uint8_t NoiseAttenuation;
  uint8_t NoiseControl;  // bits 0-1 rate, bit 2 white noise
  uint8_t Divider;       // + 16 per Z80 clock
  uint8_t Latched;       // 8-15 after a latch byte
  // Z80 clocks since the last read-out: the time of every step.
  int32_t SoundClock;
  // Z80 clocks run while a frame runs whose channel clocks are still owed
  // (never saved: they are run before a save, a port write and a read-out).
  uint32_t Owed;
};

extern TSMSPSGState SMSPSG;
extern TChipRecord SMSPSGChip;
constexpr uint32_t kSMSPSGBlockSize = 31;
extern uint8_t SMSPSGBlock[kSMSPSGBlockSize];
extern TStateBlock SMSPSGStateBlock;

// The sound buffer's cells a state holds ("PSGX"): the samples not read out
// yet and the tails of their steps. Steps go only below the last
// kSMSPSGStepMargin of them (a later step is dropped, as is the sound of a
// frame that ends past them), so every cell above is empty.
constexpr uint32_t kSMSPSGCells = 4096;
constexpr uint32_t kSMSPSGStepMargin = 64;
// "PSGX": the buffer's time offset (16.16), its integrator and the sound
// clock (not 0 after the debugger's steps), then the cells, little-endian.
constexpr uint32_t kSMSPSGBufferBlockSize = 12 + 2 * kSMSPSGCells;
extern TStateBlock SMSPSGBufferBlock;

// Where a channel's level change goes: channel 0-2 tones, 3 noise; the step
// at SoundClock clock with height delta. The synthesiser by default; tests
// record the steps.
using TSMSPSGStepHook = void (*)(uint8_t channel, int32_t clock, int32_t delta);
extern TSMSPSGStepHook SMSPSGStepHook;
void SMS_PSG_SynthStep(uint8_t channel, int32_t clock, int32_t delta);

void SMS_PSG_PowerOn();
void SMS_PSG_Reset();
void SMS_PSG_BeforeSave();
void SMS_PSG_AfterLoad();
// The fields of "PSG1" in the block's order.
void SMS_PSG_PackState(TStatePack& p);
// What of a "PSG1" record the chip cannot take (nullptr: all of it).
const char* SMS_PSG_CheckState(const uint8_t* data, uint32_t size);
// Makes the two synthesisers (the machine's Init, once at program start).
void SMS_PSG_Init();
// The port write (ports 0x40-0x7F): a latch byte or a data byte.
void SMS_PSG_Write(uint32_t port);
// The four channels' clock (every 16th Z80 clock).
void SMS_PSG_ClockChannels();

// Called once per Z80 clock by the processor's event: every 16th call the
// channels run; then SoundClock + 1 and CycleBudget - 1.
[[gnu::always_inline]] inline void SMS_PSG_Clock() {
  TSMSPSGState& s = SMSPSG;
  const uint8_t before = s.Divider;
  s.Divider = static_cast<uint8_t>(before + 16);
  if (before >= 0xF0) SMS_PSG_ClockChannels();
  s.SoundClock++;
  CycleBudget--;
}

// While a frame runs: n Z80 clocks whose SMS_PSG_Clock calls are owed
// (the budget is taken at once), and the calls run in one go, each channel
// clock at its own time.
inline void SMS_PSG_Owe(uint32_t n) {
  SMSPSG.Owed += n;
  CycleBudget -= static_cast<int32_t>(n);
}
void SMS_PSG_CatchUp();

// Processor clocks still to run for that many host samples in the buffer
// (the clocks this sound frame has run so far count).
int32_t SMS_PSG_ClocksForSamples(int32_t samples);
// Ends the sound frame at SoundClock and reads up to maxSamples stereo
// samples; SoundClock := 0.
int32_t SMS_PSG_ReadSamples(int16_t* dest, int32_t maxSamples);
void SMS_PSG_SetVolume(double v);
// Clock rate 3546893 Hz.
void SMS_PSG_SetPAL();
