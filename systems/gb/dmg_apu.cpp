#include "systems/gb/dmg_apu.h"

#include <cstring>

#include "frame/blip_buffer.h"
#include "frame/blip_synth.h"
#include "frame/bus.h"
#include "frame/common.h"
#include "frame/sched.h"
#include "frame/state.h"
#include "systems/gb/dmg.h"

constinit TChipRecord DMGAPUChip = Chip_Record("DMG-APU", DMG_APU_Attach, nullptr, DMG_APU_PowerOff);
int32_t DMGSoundClock = 0;
uint8_t DMGAPUPowered = 0;
uint16_t DMGAPUSeqCount = 0;
uint8_t DMGAPUStateData[kDMGAPUStateSize];

namespace {

constexpr int32_t kClockRate = 1048576;
// Steps closer than this to the end of the buffer are dropped (a frame far
// longer than the buffer, which the frame loop never asks for).
constexpr int32_t kBufferMargin = 64;

// Register copies, in the order of the state block.
enum : int {
  NR10, NR11, NR12, NR13, NR14,
  NR21, NR22, NR23, NR24,
  NR30, NR31, NR32, NR33, NR34,
  NR41, NR42, NR43, NR44,
  NR50, NR51, NR52,
  kRegCount
};

struct TSquare {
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

struct TNoise {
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

struct TWave {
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

uint8_t regs[kRegCount];
TSquare sq1, sq2;
TNoise noise;
TWave wave;
uint8_t seqStep = 0;
uint8_t volRight = 0, volLeft = 0;
int32_t apuTime = 0;  // clocks of this frame the channels have run
bool synthReady = false;

TBlip_Synth squareSynth(3, 15);
TBlip_Synth waveNoiseSynth(3, 15);
void AfterLoad();
void BeforeSave();
constinit TStateBlock apuBlock =
    State_Block("APU1", DMGAPUStateData, kDMGAPUStateSize, AfterLoad, BeforeSave);

constexpr uint8_t kInitialWave[16] = {0x0C, 0x9E, 0x6C, 0xCC, 0x20, 0xFF, 0x83, 0xFF,
                                      0x72, 0x95, 0x2E, 0xDF, 0x10, 0x0E, 0xB8, 0xCD};
constexpr uint8_t kDutyThresholds[4] = {1, 2, 4, 6};

inline bool Powered() { return (regs[NR52] & 0x80) != 0; }

// ---- output ----

inline void Emit(const TBlip_Synth& synth, int8_t& last, int level, int32_t clock) {
  if (level == last) return;
  const int64_t time =
      static_cast<int64_t>(clock) * SoundBuffer.factor_ + static_cast<uint32_t>(SoundBuffer.offset_);
  if ((time >> 16) < SoundBuffer.buffer_size_ - kBufferMargin)
    synth.offset(static_cast<int32_t>(time), level - last, &SoundBuffer);
  last = static_cast<int8_t>(level);
}

// ---- channel spans ----

void RunSquare(TSquare& c, int32_t t, int32_t n) {
  if (!c.Enabled) {
    Emit(squareSynth, c.Last, 0, t);
    return;
  }
  const int high = c.Muted ? 0 : c.Volume;
  while (n > 0) {
    Emit(squareSynth, c.Last, c.DutyStep < c.DutyThreshold ? high : 0, t);
    const int32_t k = 2048 - (c.Counter & 0x7FF);
    if (k > n) {
      c.Counter = static_cast<uint16_t>(c.Counter + n);
      return;
    }
    c.Counter = c.Freq;
    c.DutyStep = (c.DutyStep + 1) & 7;
    t += k;
    n -= k;
  }
}

// Two steps per clock; both steps of a clock emit at that clock.
void RunWave(int32_t t, int32_t n) {
  TWave& c = wave;
  if (!c.Enabled) {
    Emit(waveNoiseSynth, c.Last, 0, t);
    return;
  }
  int32_t halves = 2 * n;
  int32_t h = 0;
  while (halves > 0) {
    Emit(waveNoiseSynth, c.Last, c.Muted ? 0 : (c.Sample >> c.SampleShift), t + (h >> 1));
    const int32_t k = 2048 - (c.Counter & 0x7FF);
    if (k > halves) {
      c.Counter = static_cast<uint16_t>(c.Counter + halves);
      return;
    }
    c.Counter = c.Freq;
    c.Position = (c.Position + 1) & 31;
    const uint8_t byte = c.RAM[c.Position >> 1];
    c.Sample = (c.Position & 1) ? (byte & 0x0F) : (byte >> 4);
    h += k;
    halves -= k;
  }
}

inline uint16_t NoiseStep(uint16_t r, bool narrow) { return DMG_APU_NoiseStep(r, narrow); }

void RunNoise(int32_t t, int32_t n) {
  TNoise& c = noise;
  if (!c.Enabled) {
    Emit(waveNoiseSynth, c.Last, 0, t);
    return;
  }
  const int high = c.Muted ? 0 : c.Volume;
  const bool narrow = c.FeedbackShift == 6;
  while (n > 0) {
    Emit(waveNoiseSynth, c.Last, ((c.LFSR >> 14) & 1) ? high : 0, t);
    const int32_t k = c.Counter;  // clocks that only count down
    if (k >= n) {
      c.Counter = static_cast<uint16_t>(c.Counter - n);
      return;
    }
    // Clock t + k finds the counter at 0: reload and step.
    c.Counter = static_cast<uint16_t>(c.Period - 1);
    c.LFSR = NoiseStep(c.LFSR, narrow);
    t += k + 1;
    n -= k + 1;
  }
}

// ---- frame sequencer clocks ----

template <typename C>
void LengthClock(C& c) {
  if (c.LenEnable && c.Length > 0) {
    c.Length--;
    if (c.Length == 0) c.Enabled = 0;
  }
}

template <typename C>
void EnvelopeClock(C& c) {
  if (c.EnvCounter == 0) return;
  c.EnvCounter--;
  if (c.EnvCounter != 0) return;
  c.EnvCounter = c.EnvPeriod;
  if (c.EnvDir) {
    if (c.Volume < 15) c.Volume++;
  } else if (c.Volume > 0) {
    c.Volume--;
  }
}

// The frequency the sweep would set next; above 2047 turns channel 1 off.
uint16_t SweepNext() {
  const uint16_t delta = static_cast<uint16_t>(sq1.Shadow >> sq1.Shift);
  const int next = sq1.Negate ? sq1.Shadow - delta : sq1.Shadow + delta;
  if (next > 2047) sq1.Enabled = 0;
  return static_cast<uint16_t>(next & 0xFFFF);
}

void SweepClock() {
  if (!sq1.SweepEnabled) return;
  sq1.SweepCounter = static_cast<uint8_t>(sq1.SweepCounter - 1);
  if (sq1.SweepCounter & 7) return;
  sq1.Freq = sq1.Shadow & 0x7FF;
  sq1.SweepCounter = sq1.SweepPeriod;
  if (sq1.SweepPeriod > 0 && sq1.Shift > 0) {
    const uint16_t next = SweepNext();
    if (next <= 2047) sq1.Shadow = next;
    SweepNext();
  }
}

void SequencerStep() {
  DMG_APU_Sync();
  seqStep++;
  if ((seqStep & 1) == 0) {
    LengthClock(sq1);
    LengthClock(sq2);
    LengthClock(wave);
    LengthClock(noise);
  }
  if ((seqStep & 3) == 0) SweepClock();
  if ((seqStep & 7) == 7) {
    EnvelopeClock(sq1);
    EnvelopeClock(sq2);
    EnvelopeClock(noise);
  }
}

// ---- resets ----

void ResetSquare(TSquare& c, bool emit) {
  if (emit) Emit(squareSynth, c.Last, 0, DMGSoundClock);
  const uint16_t length = c.Length;
  const uint8_t sweepEnabled = c.SweepEnabled, muted = c.Muted;
  c = TSquare{};
  c.Length = length;
  c.SweepEnabled = sweepEnabled;
  c.Muted = muted;
  c.DutyThreshold = 1;
  c.Reserved = 2048;
}

void ResetWave(bool emit) {
  if (emit) Emit(waveNoiseSynth, wave.Last, 0, DMGSoundClock);
  uint8_t ram[16];
  std::memcpy(ram, wave.RAM, 16);
  const uint16_t length = wave.Length;
  const uint8_t muted = wave.Muted;
  wave = TWave{};
  std::memcpy(wave.RAM, ram, 16);
  wave.Length = length;
  wave.Muted = muted;
  wave.Reserved = 2048;
}

void ResetNoise(bool emit) {
  if (emit) Emit(waveNoiseSynth, noise.Last, 0, DMGSoundClock);
  const uint16_t length = noise.Length;
  const uint8_t muted = noise.Muted;
  noise = TNoise{};
  noise.Length = length;
  noise.Muted = muted;
  noise.LFSR = 1;
  noise.FeedbackShift = 13;
  noise.Period = 2048;
}

// ---- register writes ----

inline bool EvenStep() { return (seqStep & 1) == 0; }

template <typename C>
void WriteEnvelope(C& c, uint8_t v) {
  c.EnvPeriod = v & 7;
  c.EnvDir = (v >> 3) & 1;
  c.Volume = v >> 4;
  if ((v & 0xF8) == 0) c.Enabled = 0;
}

// Length enable from bit 6 with the extra length clock, then the trigger.
template <typename C>
bool WriteControl(C& c, uint8_t v, uint16_t fullLength) {
  const uint8_t wasEnabled = c.LenEnable;
  c.LenEnable = (v >> 6) & 1;
  if (!wasEnabled && c.LenEnable && EvenStep()) LengthClock(c);
  if (!(v & 0x80)) return false;
  if (c.Length == 0) {
    c.Length = fullLength;
    if (c.LenEnable && EvenStep()) LengthClock(c);
  }
  return true;
}

void TriggerSquare(TSquare& c, uint8_t envelopeReg) {
  c.EnvCounter = c.EnvPeriod;
  c.Enabled = (envelopeReg & 0xF8) != 0;
}

void WriteSquare(TSquare& c, int base, int which, uint8_t v) {
  // which: 1 NRx1, 2 NRx2, 3 NRx3, 4 NRx4
  switch (which) {
    case 1:
      c.DutyThreshold = kDutyThresholds[v >> 6];
      c.Length = static_cast<uint16_t>(64 - (v & 0x3F));
      break;
    case 2:
      WriteEnvelope(c, v);
      break;
    case 3:
      c.Freq = static_cast<uint16_t>((c.Freq & 0x700) | v);
      break;
    case 4:
      c.Freq = static_cast<uint16_t>((c.Freq & 0xFF) | ((v & 7) << 8));
      if (WriteControl(c, v, 64)) {
        TriggerSquare(c, regs[base + 2]);
        if (&c == &sq1) {
          sq1.SweepCounter = sq1.SweepPeriod;
          sq1.Shadow = sq1.Freq;
          sq1.SweepEnabled = (regs[NR10] & 0x77) != 0;
          if (sq1.Shift > 0) SweepNext();
        }
      }
      break;
    default:
      break;
  }
}

void UpdateMuted() {
  const uint8_t nr51 = regs[NR51];
  sq1.Muted = (nr51 & 0x11) == 0;
  sq2.Muted = (nr51 & 0x22) == 0;
  wave.Muted = (nr51 & 0x44) == 0;
  noise.Muted = (nr51 & 0x88) == 0;
}

void WriteRegister(uint32_t address) {
  const uint8_t v = DataBus;
  DMG_APU_Sync();
  const uint32_t a = address & 0xFF;
  if (a >= 0x30) {
    wave.RAM[a & 15] = v;
    return;
  }
  if (a == 0x26) {
    const bool was = Powered();
    regs[NR52] = v;
    DMGAPUPowered = (v & 0x80) ? 1 : 0;
    if (!(v & 0x80)) DMG_APU_PowerOff();
    else if (!was) DMGAPUSeqCount = 0;
    return;
  }
  if (!Powered()) {
    // Only the length parts are taken while the unit is off.
    if (a == 0x11) sq1.Length = static_cast<uint16_t>(64 - (v & 0x3F));
    else if (a == 0x16) sq2.Length = static_cast<uint16_t>(64 - (v & 0x3F));
    else if (a == 0x1B) wave.Length = static_cast<uint16_t>(256 - v);
    else if (a == 0x20) noise.Length = static_cast<uint16_t>(64 - (v & 0x3F));
    return;
  }
  switch (a) {
    case 0x10:
      regs[NR10] = v;
      sq1.Shift = v & 7;
      sq1.Negate = (v >> 3) & 1;
      sq1.SweepPeriod = (v >> 4) & 7;
      if ((v & 0x77) == 0) sq1.SweepEnabled = 0;
      break;
    case 0x11: case 0x12: case 0x13: case 0x14:
      regs[NR11 + (a - 0x11)] = v;
      WriteSquare(sq1, NR10, static_cast<int>(a - 0x10), v);
      break;
    case 0x16: case 0x17: case 0x18: case 0x19:
      regs[NR21 + (a - 0x16)] = v;
      WriteSquare(sq2, NR21 - 1, static_cast<int>(a - 0x15), v);
      break;
    case 0x1A:
      regs[NR30] = v;
      if (!(v & 0x80)) wave.Enabled = 0;
      break;
    case 0x1B:
      wave.Length = static_cast<uint16_t>(256 - v);
      break;
    case 0x1C:
      regs[NR32] = v;
      wave.VolumeCode = (v >> 5) & 3;
      wave.SampleShift = static_cast<uint8_t>((wave.VolumeCode - 1) & 7);
      break;
    case 0x1D:
      regs[NR33] = v;
      wave.Freq = static_cast<uint16_t>((wave.Freq & 0x700) | v);
      break;
    case 0x1E:
      regs[NR34] = v;
      wave.Freq = static_cast<uint16_t>((wave.Freq & 0xFF) | ((v & 7) << 8));
      if (WriteControl(wave, v, 256)) {
        wave.Position = 0;
        wave.Enabled = (regs[NR30] & 0x80) != 0;
      }
      break;
    case 0x20:
      noise.Length = static_cast<uint16_t>(64 - (v & 0x3F));
      break;
    case 0x21:
      regs[NR42] = v;
      WriteEnvelope(noise, v);
      break;
    case 0x22: {
      regs[NR43] = v;
      noise.FeedbackShift = (v & 0x08) ? 6 : 13;
      const uint16_t divisor = (v & 7) ? static_cast<uint16_t>((v & 7) * 4) : 2;
      noise.Period = static_cast<uint16_t>(divisor << (v >> 4));
      break;
    }
    case 0x23:
      regs[NR44] = v;
      if (WriteControl(noise, v, 64)) {
        noise.EnvCounter = noise.EnvPeriod;
        noise.Enabled = (regs[NR42] & 0xF8) != 0;
      }
      break;
    case 0x24:
      regs[NR50] = v;
      volRight = v & 7;
      volLeft = (v >> 4) & 7;
      break;
    case 0x25:
      regs[NR51] = v;
      UpdateMuted();
      break;
    default:
      break;
  }
}

void ReadRegister(uint32_t address) {
  DMG_APU_Sync();
  const uint32_t a = address & 0xFF;
  if (a >= 0x30) {
    DataBus = wave.Enabled ? wave.RAM[wave.Position >> 1] : wave.RAM[a & 15];
    return;
  }
  switch (a) {
    case 0x10: DataBus = regs[NR10] | 0x80; break;
    case 0x11: DataBus = regs[NR11] | 0x3F; break;
    case 0x12: DataBus = regs[NR12]; break;
    case 0x14: DataBus = regs[NR14] | 0xBF; break;
    case 0x16: DataBus = regs[NR21] | 0x3F; break;
    case 0x17: DataBus = regs[NR22]; break;
    case 0x19: DataBus = regs[NR24] | 0xBF; break;
    case 0x1A: DataBus = regs[NR30] | 0x7F; break;
    case 0x1C: DataBus = regs[NR32] | 0x9F; break;
    case 0x1E: DataBus = regs[NR34] | 0xBF; break;
    case 0x21: DataBus = regs[NR42]; break;
    case 0x22: DataBus = regs[NR43]; break;
    case 0x23: DataBus = regs[NR44] | 0xBF; break;
    case 0x24: DataBus = regs[NR50]; break;
    case 0x25: DataBus = regs[NR51]; break;
    case 0x26: DataBus = DMG_APU_ReadNR52(); break;
    default: break;  // NR13, NR23, NR31, NR33, NR41 and the gaps: $FF
  }
}

// ---- state block ----

template <typename C>
void PutCommon(uint8_t* p, const C& c, uint16_t first, uint16_t second, uint16_t third) {
  Common_PutLE16(p + 0, first);
  Common_PutLE16(p + 2, second);
  Common_PutLE16(p + 4, third);
  Common_PutLE16(p + 6, c.Length);
  p[8] = c.LenEnable;
  p[9] = static_cast<uint8_t>(c.Last);
  p[11] = c.Muted;
  p[12] = c.Enabled;
}

void PutEnvelope(uint8_t* p, uint16_t period, uint16_t counter, uint8_t dir) {
  Common_PutLE16(p + 13, period);
  Common_PutLE16(p + 15, counter);
  p[17] = dir;
}

// The fields PutCommon and PutEnvelope write, read back and kept in range
// (each channel limits its length itself).
template <class C>
void GetCommon(const uint8_t* p, C& c) {
  c.Length = Common_GetLE16(p + 6);
  c.LenEnable = p[8] & 1;
  c.Last = static_cast<int8_t>(p[9]);
  c.Muted = p[11] & 1;
  c.Enabled = p[12] & 1;
}

template <class C>
void GetEnvelope(const uint8_t* p, C& c) {
  c.EnvPeriod = Common_GetLE16(p + 13) & 7;
  c.EnvCounter = Common_GetLE16(p + 15) & 7;
  c.EnvDir = p[17] & 1;
}

void PackSquare(uint8_t* p, const TSquare& c) {
  PutCommon(p, c, c.Reserved, c.Counter, c.Freq);
  p[10] = c.Volume;
  PutEnvelope(p, c.EnvPeriod, c.EnvCounter, c.EnvDir);
  p[18] = c.SweepPeriod;
  p[19] = c.SweepCounter;
  Common_PutLE16(p + 20, c.Shadow);
  p[22] = c.Shift;
  p[23] = c.Negate;
  p[24] = c.SweepEnabled;
  p[25] = c.DutyThreshold;
  p[26] = c.DutyStep;
}

void UnpackSquare(const uint8_t* p, TSquare& c) {
  c.Reserved = Common_GetLE16(p + 0);
  c.Counter = Common_GetLE16(p + 2);
  c.Freq = Common_GetLE16(p + 4) & 0x7FF;
  GetCommon(p, c);
  c.Length &= 0x7F;
  c.Volume = p[10] & 15;
  GetEnvelope(p, c);
  c.SweepPeriod = p[18] & 7;
  c.SweepCounter = p[19];
  c.Shadow = Common_GetLE16(p + 20);
  c.Shift = p[22] & 7;
  c.Negate = p[23] & 1;
  c.SweepEnabled = p[24] & 1;
  c.DutyThreshold = p[25];
  if (c.DutyThreshold != 1 && c.DutyThreshold != 2 && c.DutyThreshold != 4 && c.DutyThreshold != 6)
    c.DutyThreshold = 1;
  c.DutyStep = p[26] & 7;
}

void PackState() {
  uint8_t* d = DMGAPUStateData;
  std::memset(d, 0, kDMGAPUStateSize);
  std::memcpy(d, regs, kRegCount);
  PackSquare(d + 21, sq1);
  PackSquare(d + 48, sq2);
  uint8_t* n = d + 75;
  PutCommon(n, noise, noise.Period, noise.Counter, noise.Reserved);
  n[10] = noise.Volume;
  PutEnvelope(n, noise.EnvPeriod, noise.EnvCounter, noise.EnvDir);
  Common_PutLE16(n + 18, noise.LFSR);
  n[20] = noise.FeedbackShift;
  uint8_t* w = d + 96;
  PutCommon(w, wave, wave.Reserved, wave.Counter, wave.Freq);
  w[10] = wave.VolumeCode;
  w[13] = wave.Sample;
  w[14] = wave.SampleShift;
  w[15] = wave.Position;
  std::memcpy(w + 16, wave.RAM, 16);
  d[128] = seqStep;
  Common_PutLE16(d + 129, DMGAPUSeqCount);
  d[131] = volRight;
  d[132] = volLeft;
}

// Every restored index and level is checked: duty step 0-7, sample position
// 0-31, sample shift 0-7, levels and volumes 0-15.
void UnpackState() {
  const uint8_t* d = DMGAPUStateData;
  std::memcpy(regs, d, kRegCount);
  DMGAPUPowered = (regs[NR52] & 0x80) ? 1 : 0;
  UnpackSquare(d + 21, sq1);
  UnpackSquare(d + 48, sq2);
  const uint8_t* n = d + 75;
  noise.Period = Common_GetLE16(n + 0);
  if (noise.Period == 0) noise.Period = 2048;
  noise.Counter = Common_GetLE16(n + 2);
  noise.Reserved = Common_GetLE16(n + 4);
  GetCommon(n, noise);
  noise.Length &= 0x7F;
  noise.Volume = n[10] & 15;
  GetEnvelope(n, noise);
  noise.LFSR = Common_GetLE16(n + 18) & 0x7FFF;
  noise.FeedbackShift = n[20] == 6 ? 6 : 13;
  const uint8_t* w = d + 96;
  wave.Reserved = Common_GetLE16(w + 0);
  wave.Counter = Common_GetLE16(w + 2);
  wave.Freq = Common_GetLE16(w + 4) & 0x7FF;
  GetCommon(w, wave);
  if (wave.Length > 256) wave.Length = 256;
  wave.VolumeCode = w[10] & 3;
  wave.Sample = w[13] & 15;
  wave.SampleShift = w[14] & 7;
  wave.Position = w[15] & 31;
  std::memcpy(wave.RAM, w + 16, 16);
  seqStep = d[128];
  DMGAPUSeqCount = Common_GetLE16(d + 129) & 0x7FF;
  volRight = d[131] & 7;
  volLeft = d[132] & 7;
  int8_t* levels[4] = {&sq1.Last, &sq2.Last, &wave.Last, &noise.Last};
  for (int i = 0; i < 4; i++) {
    if (*levels[i] < 0 || *levels[i] > 15) *levels[i] = 0;
  }
  // A load starts the sound afresh: the buffer is emptied (so the clocks of
  // the frames that follow do not depend on what was left in it) and the
  // loaded levels are stepped up from silence.
  SoundBuffer.clear(true);
  int8_t before[4] = {0, 0, 0, 0};
  const TBlip_Synth* synths[4] = {&squareSynth, &squareSynth, &waveNoiseSynth, &waveNoiseSynth};
  for (int i = 0; i < 4; i++) Emit(*synths[i], before[i], *levels[i], DMGSoundClock);
  apuTime = DMGSoundClock;
}

void BeforeSave() {
  DMG_APU_Sync();
  PackState();
}

void AfterLoad() { UnpackState(); }

}  // namespace

// ---- public routines ----

// 15-bit register: bit 0 xor bit 1 into bit 14. 7-bit register (feedback
// shift 6): the same bit also into bit 6, which gives the period 127 (taking
// bit 0 xor bit 8 into bit 14 instead would keep the 15-bit period).
uint16_t DMG_APU_NoiseStep(uint16_t r, bool narrow) {
  const uint16_t x = (r ^ (r >> 1)) & 1;
  r = static_cast<uint16_t>((r >> 1) | (x << 14));
  if (narrow) r = static_cast<uint16_t>((r & ~0x40) | (x << 6));
  return r;
}

void DMG_APU_Sync() {
  const int32_t n = DMGSoundClock - apuTime;
  if (n <= 0) return;
  const int32_t t = apuTime;
  RunWave(t, n);
  RunSquare(sq1, t, n);
  RunSquare(sq2, t, n);
  RunNoise(t, n);
  apuTime = DMGSoundClock;
}

void DMG_APU_SequencerStep() { SequencerStep(); }

int32_t DMG_APU_ClocksToSequencer() {
  if (!DMGAPUPowered) return 0x7FFFFFFF;
  return (0x800 - DMGAPUSeqCount) & 0x7FF;
}

void DMG_APU_Advance(int32_t clocks) {
  if (DMGAPUPowered) DMGAPUSeqCount = static_cast<uint16_t>((DMGAPUSeqCount + clocks) & 0x7FF);
  DMGSoundClock += clocks;
  CycleBudget -= clocks;
}

uint8_t DMG_APU_ReadNR52() {
  return static_cast<uint8_t>((regs[NR52] & 0x80) | 0x70 | (sq1.Enabled ? 1 : 0) |
                              (sq2.Enabled ? 2 : 0) | (wave.Enabled ? 4 : 0) |
                              (noise.Enabled ? 8 : 0));
}

void DMG_APU_PowerOff() {
  DMG_APU_Sync();
  std::memset(regs, 0, NR52);
  ResetSquare(sq1, true);
  ResetSquare(sq2, true);
  ResetWave(true);
  ResetNoise(true);
  UpdateMuted();
  seqStep = 0;
  DMGAPUSeqCount = 0;
}

void DMG_APU_Attach() {
  if (!synthReady) {
    squareSynth.volume(0.125);
    waveNoiseSynth.volume(0.125);
    synthReady = true;
  }
  std::memset(regs, 0, sizeof(regs));
  DMGAPUPowered = 0;
  sq1 = TSquare{};
  sq2 = TSquare{};
  noise = TNoise{};
  wave = TWave{};
  ResetSquare(sq1, false);
  ResetSquare(sq2, false);
  ResetWave(false);
  ResetNoise(false);
  UpdateMuted();
  std::memcpy(wave.RAM, kInitialWave, 16);
  seqStep = 0;
  DMGAPUSeqCount = 0;
  volRight = volLeft = 0;
  DMGSoundClock = 0;
  apuTime = 0;
  for (uint32_t a = 0xFF10; a <= 0xFF3F; a++) {
    if (a >= 0xFF27 && a <= 0xFF2F) continue;
    DMGHighReadHandlers[a & 0x1FF] = ReadRegister;
    DMGHighWriteHandlers[a & 0x1FF] = WriteRegister;
  }
  DMGHighReadHandlers[0xFF15 & 0x1FF] = DMG_HighNoRead;
  DMGHighWriteHandlers[0xFF15 & 0x1FF] = Bus_DefaultWrite;
  DMGHighReadHandlers[0xFF1F & 0x1FF] = DMG_HighNoRead;
  DMGHighWriteHandlers[0xFF1F & 0x1FF] = Bus_DefaultWrite;
  SoundBuffer.set_clock_rate(kClockRate);
  SoundBuffer.clear(true);
  State_RegisterBlock(apuBlock);
}

int32_t DMG_APU_ClocksForSamples(int32_t samples) { return SoundBuffer.count_clocks(samples); }

int32_t DMG_APU_ReadSamples(int16_t* dest, int32_t maxSamples) {
  DMG_APU_Sync();
  SoundBuffer.end_frame(DMGSoundClock);
  const int32_t count = SoundBuffer.read_samples(dest, maxSamples);
  DMGSoundClock = 0;
  apuTime = 0;
  return count;
}

void DMG_APU_PostBoot() {
  auto write = [](uint32_t address, uint8_t value) {
    DataBus = value;
    WriteRegister(address);
  };
  write(0xFF26, 0x80);
  write(0xFF24, 0x77);
  write(0xFF25, 0xF3);
  write(0xFF10, 0x80);
  write(0xFF11, 0xBF);
  write(0xFF12, 0xF3);
  write(0xFF13, 0xFF);
  write(0xFF16, 0x3F);
  write(0xFF17, 0x00);
  write(0xFF18, 0xFF);
  write(0xFF1A, 0x7F);
  write(0xFF1B, 0xFF);
  write(0xFF1C, 0x9F);
  write(0xFF1D, 0xFF);
  write(0xFF20, 0xFF);
  write(0xFF21, 0x00);
  write(0xFF22, 0x00);
  // The boot sound has played out: channel 1 is on, its envelope at 0.
  sq1.Enabled = 1;
  sq1.Volume = 0;
  sq1.EnvCounter = 0;
}
