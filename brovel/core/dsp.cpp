/*
 * Emulates the sound unit's register file and mixer. Register writes through DSP_WriteData are
 * stored and then turned into derived voice and global settings. Eight voices decode 4-bit sample
 * blocks from Apu.Ram. Each output sample, OneSample runs every keyed voice's envelope routine
 * from a table indexed by EnvelopeStep and sums the voices into 16-bit stereo Output and a 32-bit
 * echo memory. DSP_MixLine and FrameEnd are hooked into the line runner by DSP_Init. The save,
 * check and load routines keep the registers and the working state in tagged chunks, and Rederive
 * rebuilds the derived fields from the registers alone.
 */
#include "brovel/core/dsp.h"

#include "brovel/core/apu.h"
#include "brovel/core/frameloop.h"
#include "frame/common.h"

namespace brovel {

// The single unit state that every routine here and the header's callers share; DSP_Init
// value-initialises it.
TDspState Dsp;

namespace {

// Global registers.
constexpr uint8_t kMVOLL = 0x0C, kMVOLR = 0x1C, kEVOLL = 0x2C, kEVOLR = 0x3C, kKON = 0x4C, kKOFF = 0x5C,
                  kFLG = 0x6C, kENDX = 0x7C, kEFB = 0x0D, kEON = 0x4D, kDIR = 0x5D, kEDL = 0x7D;

// Output samples between attack steps of +512, indexed by the ADSR1 low nibble: index 0 waits 1536
// samples per step, so 64 steps to full take 98304 samples, and index 15 steps every sample.
constexpr uint16_t kAttackPeriods[16] = {1536, 1024, 640, 384, 256, 160, 96, 64, 40, 24, 16, 10, 6, 4, 2, 1};
// Decay step periods, indexed by ADSR1 bits 4-6.
constexpr uint16_t kDecayPeriods[8] = {48, 32, 20, 12, 8, 5, 3, 1};
// Step periods for sustain (ADSR2 bits 0-4) and for the GAIN modes (GAIN bits 0-4); index 0 waits
// 4096 samples and index 31 steps every sample.
constexpr uint16_t kRatePeriods[32] = {4096, 2048, 1536, 1280, 1024, 768, 640, 512, 384, 320, 256,
                                       192,  160,  128,  96,   80,   64,  48,  40,  32,  24,  20,
                                       16,   12,   10,   8,    6,    5,   4,   3,   2,   1};
// Pitch counts added per output sample for one source sample: pitch 5648 plays one source sample
// per output sample. Pitch 4096 starts at -5648, stays negative after one sample (-1552), then
// goes positive (2544) and advances.
constexpr int32_t kPitchUnit = 5648;

// Reinterprets the byte as two's complement, so 0x80 gives -128 and 0x7F gives 127.
inline int32_t Signed(uint8_t v) { return static_cast<int8_t>(v); }
// The address wraps to 64 KiB, so block and directory reads past the top continue from 0.
inline uint8_t Ram(uint32_t address) { return Apu.Ram[address & 0xFFFF]; }
// Little-endian, with the high byte at address + 1, which also wraps.
inline uint16_t RamWord(uint32_t address) { return static_cast<uint16_t>(Ram(address) | (Ram(address + 1) << 8)); }
// Saturates to the int16 range; DecodeBlock and the output stage depend on it.
inline int32_t Clamp16(int64_t v) { return v < -32768 ? -32768 : v > 32767 ? 32767 : static_cast<int32_t>(v); }
inline int32_t Clamp32(int64_t v) {
  return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
}

// ---- envelope steps ----

// Counts the period down; true when it runs out (the caller reloads).
inline bool AtPeriod(TDspVoice& v) { return --v.PeriodCounter == 0; }

// Adds 512 each time the period runs out; past 32767 it clamps and picks the next phase.
void Attack(int, TDspVoice& v) {
  if (!AtPeriod(v)) return;
  v.PeriodCounter = v.AttackPeriod;
  v.Envelope += 512;
  if (v.Envelope <= 32767) return;
  v.Envelope = 32767;
  // SustainLevel is (SL + 1) x 4096, so SL 7 gives 32768, a level the envelope can never fall to;
  // that case skips decay and goes straight to sustain.
  if (v.SustainLevel == 32768) {
    v.EnvelopeStep = kStepSustain;
    v.PeriodCounter = v.SustainPeriod;
  } else {
    v.EnvelopeStep = kStepDecay;
    v.PeriodCounter = v.DecayPeriod;
  }
}
// Chosen by key-on. It loads the full attack period and runs Attack in the same sample, so with
// period 1 the first +512 lands at once. Later samples run Attack.
void AttackStart(int n, TDspVoice& v) {
  v.PeriodCounter = v.AttackPeriod;
  v.EnvelopeStep = kStepAttack;
  Attack(n, v);
}
// Exponential fall, env -= env >> 8, once per DecayPeriod: 32767 becomes 32640. Below 256 the step
// is 0, so the envelope stops falling.
void Decay(int, TDspVoice& v) {
  if (!AtPeriod(v)) return;
  // The level test comes before the subtraction, so the switch to sustain happens one period after
  // the envelope reaches the level.
  if (static_cast<int16_t>(v.Envelope) <= static_cast<int16_t>(v.SustainLevel)) {
    v.EnvelopeStep = kStepSustain;
    v.PeriodCounter = v.SustainPeriod;
    return;
  }
  v.Envelope -= v.Envelope >> 8;
  v.PeriodCounter = v.DecayPeriod;
}
// The same exponential fall as Decay, with no end phase; it settles at 255 once env >> 8 is 0.
void Sustain(int, TDspVoice& v) {
  if (!AtPeriod(v)) return;
  v.PeriodCounter = v.SustainPeriod;
  v.Envelope -= v.Envelope >> 8;
}
// Runs every sample with no period: from 32767 it goes below 0 after 256 samples. It then clears
// Output (so OUTX reads 0) and drops the voice's KeyLatch bit, so OneSample skips it from then on.
void Release(int n, TDspVoice& v) {
  v.Envelope -= 128;
  if (v.Envelope >= 0) return;
  v.Envelope = 0;
  v.Output = 0;
  Dsp.KeyLatch = static_cast<uint8_t>(Dsp.KeyLatch & ~(1u << n));
}
// GAIN register bit 7 clear (mode 0-3) sets the level directly each sample from the live register,
// e.g. 0x40 gives 16384. Otherwise the modes step once per GainPeriod.
void Gain(int n, TDspVoice& v) {
  if (v.GainMode < 4) {
    v.Envelope = Dsp.Registers[n * 16 + 7] * 256;
    return;
  }
  if (!AtPeriod(v)) return;
  v.PeriodCounter = v.GainPeriod;
  // 4: linear down 512 to 0; 5: exponential down; 6: linear up 512 to 32767; 7: +512 below 0x6000
  // and +128 from there, to 32767.
  switch (v.GainMode) {
    case 4: v.Envelope = v.Envelope > 512 ? v.Envelope - 512 : 0; break;
    case 5: v.Envelope -= v.Envelope >> 8; break;
    case 6: v.Envelope = v.Envelope + 512 < 32767 ? v.Envelope + 512 : 32767; break;
    default: {
      const int32_t e = v.Envelope + (v.Envelope < 0x6000 ? 512 : 128);
      v.Envelope = e < 32767 ? e : 32767;
      break;
    }
  }
}

using TEnvelopeRoutine = void (*)(int voice, TDspVoice& v);
// Indexed by TDspVoice::EnvelopeStep, so the order must follow TEnvelopeStep.
constinit const TEnvelopeRoutine kEnvelopeSteps[kStepCount] = {AttackStart, Attack, Decay, Sustain, Release, Gain};

// ---- samples ----

void DecodeBlock(TDspVoice& v) {
  // A block is 9 bytes: a header byte, then 16 nibbles, high nibble first. The header's bits 4-7
  // are the shift and bits 2-3 the filter. p1 and p2 start from the previous block's last two
  // samples, so the filters continue across blocks.
  const uint16_t at = v.BlockAddress;
  const uint8_t header = Ram(at);
  v.BlockHeader = header;
  const int range = header >> 4;
  const int filter = (header >> 2) & 3;
  int32_t p1 = v.Samples[15], p2 = v.Samples[14];
  for (int i = 0; i < 16; i++) {
    const uint8_t byte = Ram(at + 1u + (i >> 1));
    const int nibble = (i & 1) ? (byte & 15) : (byte >> 4);
    // (n ^ 8) - 8 sign-extends the nibble: 0x9 gives -7, and with shift 4 that is -112.
    const int32_t d = ((nibble ^ 8) - 8) * (1 << range);
    int32_t s = d;
    switch (filter) {
      case 1: s += (p1 * 15) >> 4; break;
      case 2: s += ((p1 * 61) >> 5) - ((p2 * 15) >> 4); break;
      case 3: s += ((p1 * 115) >> 6) - ((p2 * 13) >> 4); break;
      default: break;
    }
    // Large shifts (up to 1 << 15 times -8) exceed 16 bits and are clamped here; the saved-state
    // check relies on samples staying within 16 bits.
    s = Clamp16(s);
    v.Samples[i] = s;
    p2 = p1;
    p1 = s;
  }
  // The next block follows directly; the uint16 address wraps at 64 KiB.
  v.BlockAddress = static_cast<uint16_t>(at + 9);
}

// Sample x envelope / 32768, to the nearest (ties to even).
inline int32_t Scale(int32_t sample, int32_t envelope) {
  // The product is at most 32767 x 32767 and fits int32. q is floor(p / 32768), and r lies in
  // 0..32767. Sample 3 with envelope 16384: p 49152, q 1, r 16384, q odd, so the result is 2.
  // Sample 1 with the same envelope gives 0.
  const int32_t p = sample * envelope;
  const int32_t q = p >> 15;
  const int32_t r = p - q * 32768;
  if (r > 16384 || (r == 16384 && (q & 1))) return q + 1;
  return q;
}

// Only the named voices restart. Envelope and Samples are left as they stand, so an ADSR attack
// begins from the current level.
void KeyOn(uint8_t bits) {
  Dsp.KeyLatch |= bits;
  for (int n = 0; n < 8; n++) {
    if (!(bits & (1u << n))) continue;
    TDspVoice& v = Dsp.Voice[n];
    // Each directory entry is 4 bytes at DirectoryBase + SRCN x 4; its first word is the start
    // block.
    v.BlockAddress = RamWord(static_cast<uint32_t>(Dsp.DirectoryBase) + v.SourceOffset);
    v.PitchCounter = -kPitchUnit;
    // Header 0 keeps the end-flag test in OneSample from firing before the first block is decoded.
    v.BlockHeader = 0;
    // Position 64 forces the first block's decode on the voice's next output sample.
    v.Position = 64;
    v.EnvelopeStep = kStepAttackStart;
    if (!(Dsp.Registers[n * 16 + 5] & 0x80)) {
      v.EnvelopeStep = kStepGain;
      // GAIN bit 6 clear with bit 7 set (modes 4 and 5) starts from full level, so those modes
      // fall from 32767.
      if (!(Dsp.Registers[n * 16 + 7] & 0x40)) v.Envelope = 32767;
    }
  }
  // Starting a voice clears its end flag in ENDX.
  Dsp.Registers[kENDX] &= static_cast<uint8_t>(~bits);
}

// Only the step changes: the voice keeps sounding and keeps its KeyLatch bit until Release brings
// the envelope below 0.
void ReleaseVoices(uint8_t bits) {
  for (int n = 0; n < 8; n++)
    if (bits & (1u << n)) Dsp.Voice[n].EnvelopeStep = kStepRelease;
}

// The settings a voice register holds, taken from its byte.
void ApplyVoiceRegister(int n, int reg, uint8_t value) {
  // Registers 2 and 3 (pitch) and 8 and 9 are not derived: OneSample reads pitch straight from
  // Registers.
  TDspVoice& v = Dsp.Voice[n];
  switch (reg) {
    case 0: v.VolumeLeft = Signed(value); break;
    case 1: v.VolumeRight = Signed(value); break;
    case 4: v.SourceOffset = static_cast<uint16_t>(value * 4); break;
    case 5:
      v.AttackPeriod = kAttackPeriods[value & 15];
      v.DecayPeriod = kDecayPeriods[(value >> 4) & 7];
      // Setting bit 7 again leaves the step as it is; only the next key-on picks ADSR.
      if (!(value & 0x80) && v.EnvelopeStep != kStepRelease) v.EnvelopeStep = kStepGain;
      break;
    case 6:
      // SL 0 gives 4096 and SL 7 gives 32768.
      v.SustainLevel = static_cast<uint16_t>(((value >> 5) + 1) * 4096);
      v.SustainPeriod = kRatePeriods[value & 31];
      break;
    case 7:
      v.GainPeriod = kRatePeriods[value & 31];
      v.GainMode = value >> 5;
      break;
    default: break;
  }
}

// The settings a global register holds; false for KON, KOFF, FLG and
// ENDX, whose writes act rather than set.
void ApplyGlobalRegister(uint8_t reg, uint8_t value) {
  // Registers not listed are only stored; EON and FLG are read from Registers when each sample is
  // mixed.
  switch (reg) {
    case kMVOLL: Dsp.MasterLeft = Signed(value); break;
    case kMVOLR: Dsp.MasterRight = Signed(value); break;
    case kEVOLL: Dsp.EchoLeft = Signed(value); break;
    case kEVOLR: Dsp.EchoRight = Signed(value); break;
    case kEFB: Dsp.EchoFeedback = Signed(value); break;
    // The page number: 0x04 gives directory base 0x0400.
    case kDIR: Dsp.DirectoryBase = static_cast<uint16_t>(value << 8); break;
    // EDL 0 gives 64 bytes, i.e. 16 stereo entries at 4 bytes per sample; EDL 15 gives 1024 bytes,
    // all 256 entries of each echo memory.
    case kEDL: Dsp.EchoLength = static_cast<uint16_t>(((value & 15) + 1) * 64); break;
    default: break;
  }
}

// One stereo output sample. Voices not in KeyLatch are skipped entirely: no envelope step and no
// pitch advance.
void OneSample() {
  int64_t left = 0, right = 0, echoLeft = 0, echoRight = 0;
  const uint8_t eon = Dsp.Registers[kEON];
  for (int n = 0; n < 8; n++) {
    const uint8_t bit = static_cast<uint8_t>(1u << n);
    if (!(Dsp.KeyLatch & bit)) continue;
    TDspVoice& v = Dsp.Voice[n];
    // The block is used up. The end flag (bit 0) of the block just played sets ENDX. Without the
    // loop flag (bit 1) the voice is released and the old samples play on while it fades; with it,
    // decoding continues from the directory entry's second word.
    if (v.Position >= 64) {
      bool decode = true;
      if (v.BlockHeader & 1) {
        Dsp.Registers[kENDX] |= bit;
        if (!(v.BlockHeader & 2)) {
          v.EnvelopeStep = kStepRelease;
          decode = false;
        } else {
          v.BlockAddress = RamWord(static_cast<uint32_t>(Dsp.DirectoryBase) + v.SourceOffset + 2);
        }
      }
      if (decode) DecodeBlock(v);
      // Pitch at most 0x3FFF advances at most 12 per sample, so the position stays below 76 before
      // this subtraction, and the index below stays within the 16 samples.
      v.Position = static_cast<uint16_t>(v.Position - 64);
    }
    v.Output = Scale(v.Samples[v.Position >> 2], v.Envelope);
    // Output (up to ±32767) times a volume (up to ±128) fits easily in 64 bits.
    const int64_t l = static_cast<int64_t>(v.Output) * v.VolumeLeft;
    const int64_t r = static_cast<int64_t>(v.Output) * v.VolumeRight;
    left += l;
    right += r;
    if (eon & bit) {
      echoLeft += l;
      echoRight += r;
    }
    // The step runs after Output was taken, so its change is heard from the next sample.
    kEnvelopeSteps[v.EnvelopeStep](n, v);
    // A 14-bit pitch: writes store register 3 masked to 0x3F.
    const int pitch = Dsp.Registers[n * 16 + 2] | (Dsp.Registers[n * 16 + 3] << 8);
    int32_t counter = v.PitchCounter + pitch;
    while (counter > 0) {
      v.Position = static_cast<uint16_t>(v.Position + 4);
      counter -= kPitchUnit;
    }
    // The loop leaves the counter in -5647..0, which fits int16.
    v.PitchCounter = static_cast<int16_t>(counter);
  }
  // One voice at Output 16384 with volume 127 and master 127: 16384 x 127 x 127 >> 14 = 16129.
  int64_t outLeft = (left * Dsp.MasterLeft) >> 14;
  int64_t outRight = (right * Dsp.MasterRight) >> 14;
  // FLG bit 5 set turns echo off; DSP_Reset stores 0xE0, so echo starts off.
  const bool echo = !(Dsp.Registers[kFLG] & 0x20);
  if (echo) {
    // Wrapping happens before the read, so a shorter EDL takes effect on the next sample. With
    // length 0 the position is reset every sample.
    if (Dsp.EchoPosition >= Dsp.EchoLength) Dsp.EchoPosition = 0;
    outLeft += (static_cast<int64_t>(Dsp.EchoMemoryLeft[Dsp.EchoPosition >> 2]) * Dsp.EchoLeft) >> 7;
    outRight += (static_cast<int64_t>(Dsp.EchoMemoryRight[Dsp.EchoPosition >> 2]) * Dsp.EchoRight) >> 7;
  }
  // Once the 32768-byte buffer is full, further samples are dropped until FrameEnd rewinds.
  if (Dsp.OutputPos + 4 <= sizeof(Dsp.Output)) {
    Dsp.Output[Dsp.OutputPos >> 1] = static_cast<int16_t>(Clamp16(outLeft));
    Dsp.Output[(Dsp.OutputPos >> 1) + 1] = static_cast<int16_t>(Clamp16(outRight));
    Dsp.OutputPos += 4;
  }
  // The write follows the read, so each value comes back EchoLength / 4 samples later; the new
  // value is (old x EFB + echo input) >> 7.
  if (echo) {
    int32_t& ml = Dsp.EchoMemoryLeft[Dsp.EchoPosition >> 2];
    int32_t& mr = Dsp.EchoMemoryRight[Dsp.EchoPosition >> 2];
    ml = Clamp32((static_cast<int64_t>(ml) * Dsp.EchoFeedback + echoLeft) >> 7);
    mr = Clamp32((static_cast<int64_t>(mr) * Dsp.EchoFeedback + echoRight) >> 7);
    Dsp.EchoPosition = static_cast<uint16_t>(Dsp.EchoPosition + 4);
  }
}

void FrameEnd() {
  // FrameBytes takes the count before the position rewinds for the next frame.
  Dsp.FrameBytes = Dsp.OutputPos;
  Dsp.OutputPos = 0;
}

// Every setting the registers hold, from the registers; voices and echo
// silent, with nothing left of what they played before (a key-on takes
// the last samples and the period counter as they stand).
void Rederive() {
  for (int n = 0; n < 8; n++) {
    TDspVoice& v = Dsp.Voice[n];
    v = TDspVoice{};
    v.EnvelopeStep = kStepRelease;
    // Zeroing first leaves Position, PitchCounter and Envelope at 0 and the step at Release;
    // KeyLatch 0 below keeps every voice silent until a key-on.
    for (int reg : {0, 1, 4, 5, 6, 7}) ApplyVoiceRegister(n, reg, Dsp.Registers[n * 16 + reg]);
  }
  for (uint8_t reg : {kMVOLL, kMVOLR, kEVOLL, kEVOLR, kEFB, kDIR, kEDL}) ApplyGlobalRegister(reg, Dsp.Registers[reg]);
  Dsp.Address = 0;
  Dsp.KeyLatch = 0;
  Dsp.EchoPosition = 0;
  Dsp.OutputPos = 0;
  Common_ZeroBytes(Dsp.EchoMemoryLeft, sizeof(Dsp.EchoMemoryLeft));
  Common_ZeroBytes(Dsp.EchoMemoryRight, sizeof(Dsp.EchoMemoryRight));
}

// 128 is allowed because DSP_Reset stores it, although Signed can give only -128..127.
bool InVolumeRange(int32_t v) { return v >= -128 && v <= 128; }

}  // namespace

void DSP_WriteAddress(uint8_t value) { Dsp.Address = value; }
uint8_t DSP_ReadAddress() { return Dsp.Address; }

void DSP_WriteData(uint8_t value) {
  // Addresses 0x80-0xFF reach the same 128 registers.
  const uint8_t reg = Dsp.Address & 0x7F;
  Dsp.Registers[reg] = value;
  const int low = reg & 15;
  // A low nibble of 0-9 is a voice register with the voice in the high nibble; the globals sit at
  // low nibbles C and D.
  if (low <= 9) {
    const int n = reg >> 4;
    if (low == 3) Dsp.Registers[reg] = value & 0x3F;
    ApplyVoiceRegister(n, low, value);
    return;
  }
  switch (reg) {
    case kKON: KeyOn(value); break;
    case kKOFF: ReleaseVoices(value); break;
    case kFLG:
      // FLG bits 6 or 7 release every voice, but only when written; the stored bits do nothing
      // afterwards.
      if (value & 0xC0) ReleaseVoices(0xFF);
      break;
    // Any value written to ENDX clears all of it.
    case kENDX: Dsp.Registers[kENDX] = 0; break;
    default: ApplyGlobalRegister(reg, value); break;
  }
}

uint8_t DSP_ReadData() {
  const uint8_t reg = Dsp.Address & 0x7F;
  const TDspVoice& v = Dsp.Voice[reg >> 4];
  // Low nibbles 8 and 9 return the live envelope and output high bytes; whatever was written there
  // is stored but never returned.
  if ((reg & 15) == 8) return static_cast<uint8_t>(v.Envelope >> 8);
  if ((reg & 15) == 9) return static_cast<uint8_t>(v.Output >> 8);
  return Dsp.Registers[reg];
}

void DSP_MixLine() {
  // Three samples per line call.
  OneSample();
  OneSample();
  OneSample();
}

// The derived fields are set directly rather than taken from the registers; voice positions,
// counters and steps are left as they stand.
void DSP_Reset() {
  Dsp.Address = 0;
  Common_ZeroBytes(Dsp.Registers, sizeof(Dsp.Registers));
  for (int n = 0; n < 8; n++) Dsp.Registers[n * 16] = Dsp.Registers[n * 16 + 1] = 0x80;
  Dsp.Registers[kMVOLL] = Dsp.Registers[kMVOLR] = 0x80;
  Dsp.Registers[kFLG] = 0xE0;
  Dsp.MasterLeft = Dsp.MasterRight = 128;
  Dsp.EchoLength = Dsp.EchoPosition = 0;
  Dsp.EchoFeedback = Dsp.EchoLeft = Dsp.EchoRight = 0;
  Common_ZeroBytes(Dsp.EchoMemoryLeft, sizeof(Dsp.EchoMemoryLeft));
  Common_ZeroBytes(Dsp.EchoMemoryRight, sizeof(Dsp.EchoMemoryRight));
  Dsp.KeyLatch = 0;
  Dsp.DirectoryBase = 0;
  for (TDspVoice& v : Dsp.Voice) {
    v.VolumeLeft = v.VolumeRight = 128;
    v.SourceOffset = 0;
    v.GainPeriod = 4096;
    v.Envelope = 0;
    v.Output = 0;
    v.AttackPeriod = 1536;
    v.DecayPeriod = 48;
    v.SustainLevel = 4096;
    v.SustainPeriod = 4096;
    for (int32_t& s : v.Samples) s = 0;
    v.GainMode = 0;
  }
}

// out needs 8 + 128 bytes: the tag, the LE32 body length, then the registers.
void DSP_SaveState(uint8_t* out) {
  Common_MoveBytes(out, "SDSP", 4);
  Common_PutLE32(out + 4, kSDSPChunkBody);
  Common_MoveBytes(out + 8, Dsp.Registers, 128);
}

// nullptr accepts the body; otherwise the reason is returned. The test checks each voice's pitch
// high byte, which writes mask to 6 bits.
const char* DSP_CheckState(const uint8_t* body) {
  for (int n = 0; n < 8; n++)
    if (body[n * 16 + 3] > 0x3F) return "pitch past 14 bits";
  return nullptr;
}

void DSP_LoadState(const uint8_t* body) {
  Common_MoveBytes(Dsp.Registers, body, 128);
  // Derived settings are rebuilt and voices silenced, as the header describes.
  Rederive();
}

// Offsets follow the header's layout. The body is zeroed first, so byte 95 of each voice and any
// unused byte save as 0. Signed values are stored as their two's-complement bit patterns.
void DSP_SaveExtra(uint8_t* out) {
  Common_MoveBytes(out, "SDSX", 4);
  Common_PutLE32(out + 4, kSDSXChunkBody);
  uint8_t* p = out + 8;
  Common_ZeroBytes(p, kSDSXChunkBody);
  p[0] = Dsp.Address;
  p[1] = Dsp.KeyLatch;
  const int32_t mixer[5] = {Dsp.MasterLeft, Dsp.MasterRight, Dsp.EchoLeft, Dsp.EchoRight, Dsp.EchoFeedback};
  for (int i = 0; i < 5; i++) Common_PutLE32(p + 2 + 4 * i, static_cast<uint32_t>(mixer[i]));
  Common_PutLE16(p + 22, Dsp.EchoLength);
  Common_PutLE16(p + 24, Dsp.EchoPosition);
  Common_PutLE16(p + 26, Dsp.DirectoryBase);
  Common_PutLE32(p + 28, Dsp.OutputPos);
  for (int i = 0; i < 256; i++) {
    Common_PutLE32(p + 32 + 4 * i, static_cast<uint32_t>(Dsp.EchoMemoryLeft[i]));
    Common_PutLE32(p + 1056 + 4 * i, static_cast<uint32_t>(Dsp.EchoMemoryRight[i]));
  }
  for (int n = 0; n < 8; n++) {
    const TDspVoice& v = Dsp.Voice[n];
    uint8_t* q = p + 2080 + n * kDspVoiceBytes;
    Common_PutLE32(q + 0, static_cast<uint32_t>(v.VolumeLeft));
    Common_PutLE32(q + 4, static_cast<uint32_t>(v.VolumeRight));
    Common_PutLE16(q + 8, static_cast<uint16_t>(v.PitchCounter));
    Common_PutLE16(q + 10, v.SourceOffset);
    Common_PutLE16(q + 12, v.BlockAddress);
    q[14] = v.BlockHeader;
    q[15] = v.EnvelopeStep;
    for (int i = 0; i < 16; i++) Common_PutLE32(q + 16 + 4 * i, static_cast<uint32_t>(v.Samples[i]));
    Common_PutLE16(q + 80, v.Position);
    Common_PutLE32(q + 82, static_cast<uint32_t>(v.Output));
    Common_PutLE16(q + 86, v.PeriodCounter);
    Common_PutLE16(q + 88, v.GainPeriod);
    Common_PutLE32(q + 90, static_cast<uint32_t>(v.Envelope));
    q[94] = v.GainMode;
    Common_PutLE16(q + 96, v.AttackPeriod);
    Common_PutLE16(q + 98, v.DecayPeriod);
    Common_PutLE16(q + 100, v.SustainLevel);
    Common_PutLE16(q + 102, v.SustainPeriod);
  }
}

const char* DSP_CheckExtra(const uint8_t* p) {
  for (int i = 0; i < 5; i++)
    if (!InVolumeRange(static_cast<int32_t>(Common_GetLE32(p + 2 + 4 * i)))) return "volume out of range";
  const uint16_t echoLength = Common_GetLE16(p + 22), echoPosition = Common_GetLE16(p + 24);
  // Length 0 (the reset state) passes. A position at or past the length passes too, because
  // OneSample wraps it to 0 before use. A position below 1024 and a multiple of 4 indexes within
  // the 256 entries.
  if (echoLength > 1024 || echoLength % 64 || echoPosition >= 1024 || echoPosition % 4)
    return "echo length or position out of range";
  const uint32_t output = Common_GetLE32(p + 28);
  // A multiple of 4 up to the 32768-byte buffer keeps OneSample's pair writes whole.
  if (output > sizeof(Dsp.Output) || output % 4) return "output position out of range";
  for (int n = 0; n < 8; n++) {
    const uint8_t* q = p + 2080 + n * kDspVoiceBytes;
    const int32_t left = static_cast<int32_t>(Common_GetLE32(q)), right = static_cast<int32_t>(Common_GetLE32(q + 4));
    if (!InVolumeRange(left) || !InVolumeRange(right)) return "voice volume out of range";
    for (int i = 0; i < 16; i++) {
      const int32_t sample = static_cast<int32_t>(Common_GetLE32(q + 16 + 4 * i));
      if (sample < -32768 || sample > 32767) return "sample past 16 bits";
    }
    const int32_t envelope = static_cast<int32_t>(Common_GetLE32(q + 90));
    // A step below kStepCount indexes within kEnvelopeSteps. A position below 128 is brought under
    // 64 before indexing, so the sample index stays within 16. The gain mode fits 3 bits.
    if (q[15] >= kStepCount || Common_GetLE16(q + 80) >= 128 || envelope < 0 || envelope > 32767 || q[94] > 7)
      return "voice envelope or position out of range";
  }
  return nullptr;
}

// Expects a body DSP_CheckExtra accepted; its offsets must match DSP_SaveExtra's.
void DSP_LoadExtra(const uint8_t* p) {
  Dsp.Address = p[0];
  Dsp.KeyLatch = p[1];
  int32_t* mixer[5] = {&Dsp.MasterLeft, &Dsp.MasterRight, &Dsp.EchoLeft, &Dsp.EchoRight, &Dsp.EchoFeedback};
  for (int i = 0; i < 5; i++) *mixer[i] = static_cast<int32_t>(Common_GetLE32(p + 2 + 4 * i));
  Dsp.EchoLength = Common_GetLE16(p + 22);
  Dsp.EchoPosition = Common_GetLE16(p + 24);
  Dsp.DirectoryBase = Common_GetLE16(p + 26);
  Dsp.OutputPos = Common_GetLE32(p + 28);
  // Silences the part of the frame already written; an "SDSO" chunk loaded afterwards fills it
  // back.
  Common_ZeroBytes(Dsp.Output, Dsp.OutputPos);
  for (int i = 0; i < 256; i++) {
    Dsp.EchoMemoryLeft[i] = static_cast<int32_t>(Common_GetLE32(p + 32 + 4 * i));
    Dsp.EchoMemoryRight[i] = static_cast<int32_t>(Common_GetLE32(p + 1056 + 4 * i));
  }
  for (int n = 0; n < 8; n++) {
    TDspVoice& v = Dsp.Voice[n];
    const uint8_t* q = p + 2080 + n * kDspVoiceBytes;
    v.VolumeLeft = static_cast<int32_t>(Common_GetLE32(q + 0));
    v.VolumeRight = static_cast<int32_t>(Common_GetLE32(q + 4));
    v.PitchCounter = static_cast<int16_t>(Common_GetLE16(q + 8));
    v.SourceOffset = Common_GetLE16(q + 10);
    v.BlockAddress = Common_GetLE16(q + 12);
    v.BlockHeader = q[14];
    v.EnvelopeStep = q[15];
    for (int i = 0; i < 16; i++) v.Samples[i] = static_cast<int32_t>(Common_GetLE32(q + 16 + 4 * i));
    v.Position = Common_GetLE16(q + 80);
    v.Output = static_cast<int32_t>(Common_GetLE32(q + 82));
    v.PeriodCounter = Common_GetLE16(q + 86);
    v.GainPeriod = Common_GetLE16(q + 88);
    v.Envelope = static_cast<int32_t>(Common_GetLE32(q + 90));
    v.GainMode = q[94];
    v.AttackPeriod = Common_GetLE16(q + 96);
    v.DecayPeriod = Common_GetLE16(q + 98);
    v.SustainLevel = Common_GetLE16(q + 100);
    v.SustainPeriod = Common_GetLE16(q + 102);
  }
}

// Bytes written to Output so far this frame.
uint32_t DSP_OutputBytes() { return Dsp.OutputPos; }

// out needs 8 + OutputPos bytes.
void DSP_SaveOutput(uint8_t* out) {
  Common_MoveBytes(out, "SDSO", 4);
  Common_PutLE32(out + 4, Dsp.OutputPos);
  Common_MoveBytes(out + 8, Dsp.Output, Dsp.OutputPos);
}

const char* DSP_CheckOutput(uint32_t length, const uint8_t* extra) {
  // Without an "SDSX" body any "SDSO" is refused. The length must equal the position that chunk
  // restores, so the loaded bytes cover exactly what DSP_LoadExtra zeroed.
  if (!extra || length != Common_GetLE32(extra + 28)) return "sample count not the output position's";
  return nullptr;
}

void DSP_LoadOutput(const uint8_t* body, uint32_t length) { Common_MoveBytes(Dsp.Output, body, length); }

// Everything goes to zero (DSP_Reset is separate), then the mixer and frame end are hooked into
// the line runner.
void DSP_Init() {
  Dsp = TDspState{};
  LineUnits.DspMixLine = DSP_MixLine;
  LineUnits.SoundFrameEnd = FrameEnd;
}

}  // namespace brovel
