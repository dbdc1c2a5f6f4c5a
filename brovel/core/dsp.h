// DSP: Super Brovel's sound generator behind the sound CPU's $F2/$F3: 128
// registers, eight voices playing BRR samples from sound RAM with a pitch
// stepper and ADSR or GAIN envelopes, master and echo volumes and an echo
// delay with feedback (its memory is the unit's own, not sound RAM). It has
// no noise source, no pitch modulation and no echo filter (PMON, NON, ESA
// and the FIR registers are only stored).
//
// It mixes straight at 44100 Hz: at each line end below SoundLineLimit the
// line runner calls DSP_MixLine, which appends three stereo samples to
// Output; the frame end puts the write position back to 0 (FrameBytes then
// says how much the frame left). No interpolation: a voice plays the sample
// its position stands on. Decoded samples are limited to 16 bits; the mix's
// products and sums are 64-bit and each stored echo value is kept within 32
// bits, so no volume setting overflows.
#pragma once

#include <cstdint>

namespace brovel {

// What a voice's envelope does each output sample (an index into the
// routine table; the routine in force changes at phase changes).
enum TEnvelopeStep : uint8_t {
  kStepAttackStart,
  kStepAttack,
  kStepDecay,
  kStepSustain,
  kStepRelease,
  kStepGain,
  kStepCount
};

struct TDspVoice {
  int32_t VolumeLeft, VolumeRight;
  int16_t PitchCounter;
  uint16_t SourceOffset;  // SRCN x 4
  uint16_t BlockAddress;  // the next block
  uint8_t BlockHeader;
  int32_t Samples[16];    // the current block, decoded
  uint16_t Position;      // 4 per sample; 64 or more: the block is used up
  int32_t Output;         // sample x envelope / 32768; OUTX its bits 8-15
  uint16_t PeriodCounter;
  uint16_t GainPeriod;
  int32_t Envelope;       // 0-32767; ENVX its bits 8-15
  uint8_t EnvelopeStep;   // TEnvelopeStep
  uint8_t GainMode;       // GAIN bits 5-7
  uint16_t AttackPeriod, DecayPeriod, SustainLevel, SustainPeriod;
};

constexpr uint32_t kDspOutputPairs = 8192;

struct TDspState {
  uint8_t Address;  // $F2
  uint8_t Registers[128];
  int32_t MasterLeft, MasterRight, EchoLeft, EchoRight, EchoFeedback;
  uint16_t EchoLength;    // bytes: ((EDL & 15) + 1) x 64, 0 after reset
  uint16_t EchoPosition;  // bytes, a multiple of 4
  int32_t EchoMemoryLeft[256], EchoMemoryRight[256];
  uint8_t KeyLatch;  // bit v: voice v sounds
  uint16_t DirectoryBase;
  TDspVoice Voice[8];
  // The frame's samples, left and right; OutputPos in bytes.
  int16_t Output[kDspOutputPairs * 2];
  uint32_t OutputPos;
  // At the frame end: the bytes the frame left in Output.
  uint32_t FrameBytes;
};
extern TDspState Dsp;

void DSP_WriteAddress(uint8_t value);
uint8_t DSP_ReadAddress();
// The register at (Address & $7F): stored, then its write routine.
void DSP_WriteData(uint8_t value);
// The register, or the live ENVX / OUTX.
uint8_t DSP_ReadData();
// Three output samples.
void DSP_MixLine();
void DSP_Reset();

// "SDSP": the 128 registers. Loading it also takes the settings the
// registers hold back from them (volumes, pitch sources, envelope tables,
// directory, echo) and silences every voice (its samples, position and
// counters 0) and the echo, with the register address and the output
// position 0: a file without "SDSX" does not go on with another moment's
// voices. A pitch with bits 14-15 set is refused.
constexpr uint32_t kSDSPChunkBody = 128;
void DSP_SaveState(uint8_t* out);
const char* DSP_CheckState(const uint8_t* body);
void DSP_LoadState(const uint8_t* body);
// "SDSX": the working state, so that a state goes on sounding as it
// would have. Read after "SDSP".
//   0 Address                1 KeyLatch
//   2 master L, R, echo L, R, feedback (4 each)
//  22 echo length (2)       24 echo position (2)
//  26 directory base (2)    28 output position (4)
//  32 echo memory left, right (256 x 4 each)
//  2080 the eight voices, 104 bytes each:
//     0 volume L, R (4 each)    8 pitch counter (2)  10 source offset (2)
//    12 block address (2)      14 block header       15 envelope step
//    16 samples (16 x 4)       80 position (2)       82 output (4)
//    86 period counter (2)     88 gain period (2)    90 envelope (4)
//    94 gain mode              95 0
//    96 attack, decay periods, sustain level, sustain period (2 each)
// Values the unit cannot take are refused (DSP_CheckExtra): a volume
// outside -128..128, an echo length or position past the memory or not
// whole, an output position past the buffer or not whole, a sample past 16
// bits, an envelope step, envelope, position or gain mode out of range.
constexpr uint32_t kDspVoiceBytes = 104;
constexpr uint32_t kSDSXChunkBody = 2080 + 8 * kDspVoiceBytes;
void DSP_SaveExtra(uint8_t* out);
const char* DSP_CheckExtra(const uint8_t* body);
// Also clears the output's samples before the position it takes: a file
// without "SDSO" keeps them silent.
void DSP_LoadExtra(const uint8_t* body);

// The "SDSO" chunk: the output's samples of the frame in progress, the
// OutputPos bytes before the write position as they stand; written only
// inside a frame (FrameLoop.InFrame) while the position is not 0, after
// "SDSX". Its length
// must be the position "SDSX" holds (DSP_CheckOutput, with that chunk's
// body or nullptr).
constexpr uint32_t kSDSOChunkLimit = kDspOutputPairs * 4;
uint32_t DSP_OutputBytes();
void DSP_SaveOutput(uint8_t* out);
const char* DSP_CheckOutput(uint32_t length, const uint8_t* extra);
void DSP_LoadOutput(const uint8_t* body, uint32_t length);

// Program start: the line runner's DSP line and frame end.
void DSP_Init();

}  // namespace brovel
