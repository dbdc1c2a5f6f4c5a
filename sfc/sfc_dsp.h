// SFC_DSP: the S-DSP beside the SPC700 ("SFC-DSP"). Eight voices play BRR
// samples from APU RAM through Gaussian interpolation and ADSR or GAIN
// envelopes, a noise generator, main and echo mixing and an echo unit with an
// 8-tap filter over a delay line in APU RAM. SFC_DSP_Step runs one of 32
// fixed steps per output sample; each sample goes into the output ring that
// SFC_DSP_ResampleFrame turns into the host's block once per frame.
#pragma once

#include <cstdint>

#include "frame/chip.h"
#include "frame/state.h"

// Register addresses.
enum : uint8_t {
  DSP_VOLL = 0x0, DSP_VOLR = 0x1, DSP_PITCHL = 0x2, DSP_PITCHH = 0x3, DSP_SRCN = 0x4,
  DSP_ADSR1 = 0x5, DSP_ADSR2 = 0x6, DSP_GAIN = 0x7, DSP_ENVX = 0x8, DSP_OUTX = 0x9,
  DSP_MVOLL = 0x0C, DSP_MVOLR = 0x1C, DSP_EVOLL = 0x2C, DSP_EVOLR = 0x3C, DSP_KON = 0x4C,
  DSP_KOFF = 0x5C, DSP_FLG = 0x6C, DSP_ENDX = 0x7C, DSP_EFB = 0x0D, DSP_PMON = 0x2D,
  DSP_NON = 0x3D, DSP_EON = 0x4D, DSP_DIR = 0x5D, DSP_ESA = 0x6D, DSP_EDL = 0x7D,
  DSP_C0 = 0x0F,  // filter coefficient k at $0F + 16 x k
};

struct TDSPVoice {
  int16_t Buffer[12];     // decoded samples, oldest first
  uint16_t PitchCounter;  // bits 12 up: first interpolated sample; bits 4-11: fraction
  uint16_t BRRAddress;
  uint16_t BRROffset;     // 1, 3, 5, 7
  uint16_t Envelope;      // 0 to $7FF
  uint8_t EnvelopeMode;   // 0 release, 1 attack, 2 decay, 3 sustain
};

// Registers copied at fixed steps; the voices read these, not the registers.
struct TDSPLatches {
  uint8_t VOLL, VOLR, PitchL, PitchH, SRCN, ADSR1, ADSR2, GAIN, ENVX, OUTX, ENDXBUF, FLG, KON,
      KOFF, EDL, ESA, DIR, EON, NON, PMON;
};

struct TDSPState {
  uint8_t Registers[128];
  uint8_t Address;      // written at $F2
  uint8_t StepCounter;  // bits 0-4 next step, 5-7 count samples
  uint16_t Noise;
  uint16_t GlobalCounter;  // 30719 down to 0
  uint16_t EntryAddress;   // directory entry of the last lookup
  uint8_t VoiceBit;
  uint8_t Header;
  int16_t Out;
  int16_t MainL, MainR, EchoInL, EchoInR, EchoL, EchoR;
  int16_t HistoryL[8], HistoryR[8];
  uint16_t EchoOffset;
  int16_t EchoLength;
  TDSPLatches L;
  TDSPVoice Voice[8];
};

constexpr uint32_t kDSPBlockSize = 472;
constexpr int kDSPOutputRingSize = 1470;

extern TDSPState DSP;
extern const int16_t DSPShiftTable[16];
extern const uint16_t DSPGaussTable[512];
extern const uint16_t DSPRateTable[32];
extern const uint16_t DSPRateOffsets[32];
extern TChipRecord SFCDSPChip;

extern int16_t SFCDSPOutputRing[kDSPOutputRingSize][2];
extern int32_t SFCDSPOutputCount;

void SFC_DSP_Start();
void SFC_DSP_Reset();

// $F2 / $F3 from the SPC700. PeekRegister is ReadRegister for memory views.
uint8_t SFC_DSP_ReadAddress();
void SFC_DSP_WriteAddress(uint8_t value);
uint8_t SFC_DSP_ReadRegister();
inline uint8_t SFC_DSP_PeekRegister() { return SFC_DSP_ReadRegister(); }
void SFC_DSP_WriteRegister(uint8_t value);
uint8_t* SFC_DSP_Registers();

// One of the 32 steps of a sample.
using TDSPStep = void (*)();
extern const TDSPStep* const SFCDSPSteps;
inline void SFC_DSP_Step() {
  const uint8_t step = DSP.StepCounter & 31;
  DSP.StepCounter++;
  SFCDSPSteps[step]();
}

// Pieces of the voice step, exposed for the tests.
void SFC_DSP_RunVoice(TDSPVoice& v, int number);
void SFC_DSP_DecodeBRR(TDSPVoice& v);
int16_t SFC_DSP_Gauss(uint8_t fraction, int16_t s0, int16_t s1, int16_t s2, int16_t s3);
void SFC_DSP_Envelope(TDSPVoice& v);
bool SFC_DSP_RateFires(uint8_t rate);
uint16_t SFC_DSP_NoiseStep(uint16_t noise);
uint16_t SFC_DSP_DirectoryLookup(uint8_t srcn);
// Zeroes the delay line given by the EDL and ESA registers.
void SFC_DSP_ClearEcho();

// Converts the frame's output ring into count stereo samples (left, right).
void SFC_DSP_ResampleFrame(int16_t* dest, int32_t count);
// Empties the frame's output.
void SFC_DSP_ClearOutput();

// The save block "SDSP", packed before a save and unpacked after a load (a
// record with a value the unit cannot take refuses the file before anything
// is applied). Exposed for the tests.
extern uint8_t DSPBlock[kDSPBlockSize];
void SFC_DSP_PackBlock();
void SFC_DSP_UnpackBlock();
const char* SFC_DSP_CheckBlock(const uint8_t* data, uint32_t size);
// The extra block "SDSO" (5894 bytes): the last sample and the resampler's
// phase and last pair, the output ring's count and its samples so far in
// the frame. A file without it leaves them at their power-on values.
constexpr uint32_t kDSPOutputBlockSize = 14 + 4 * kDSPOutputRingSize;
void SFC_DSP_PackOutputBlock(TStatePack& p);
