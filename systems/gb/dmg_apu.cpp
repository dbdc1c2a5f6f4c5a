#include "systems/gb/dmg_apu.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <initializer_list>

#include "frame/blip_buffer.h"
#include "frame/blip_synth.h"
#include "frame/bus.h"
#include "frame/common.h"
#include "frame/sched.h"
#include "frame/state.h"
#include "systems/gb/dmg.h"
#include "systems/gb/dmg_cpu.h"

namespace {
// Brings the channels up to the current clock.
void DMG_APU_Sync();
// NR52 and the channel-on bits, as $FF26 reads.
uint8_t DMG_APU_ReadNR52();
}  // namespace

constinit TChipRecord DMGAPUChip = Chip_Record("DMG-APU", DMG_APU_Attach, nullptr, DMG_APU_PowerOff);
constinit TDMGAPUState DMGAPUState{};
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

static_assert(kRegCount == kDMGAPURegisterCount);
uint8_t (&regs)[kRegCount] = DMGAPUState.Registers;
TDMGSquare& sq1 = DMGAPUState.Square1;
TDMGSquare& sq2 = DMGAPUState.Square2;
TDMGNoise& noise = DMGAPUState.Noise;
TDMGWave& wave = DMGAPUState.Wave;
uint8_t& seqStep = DMGAPUState.SequencerStep;
uint8_t& volRight = DMGAPUState.VolumeRight;
uint8_t& volLeft = DMGAPUState.VolumeLeft;
int32_t& apuTime = DMGAPUState.ChannelTime;
bool synthReady = false;

// Built by DMG_APU_Init at program start.
std::optional<TBlip_Synth> squareSynth, waveNoiseSynth;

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

void RunSquare(TDMGSquare& c, int32_t t, int32_t n) {
  if (!c.Enabled) {
    Emit(*squareSynth, c.Last, 0, t);
    return;
  }
  const int high = c.Muted ? 0 : c.Volume;
  if (high == 0 && !DMGOneEventAStep) {
    // Silent: every period sends level 0, so after the first only the
    // counter and the duty step move, as the loop below leaves them.
    Emit(*squareSynth, c.Last, 0, t);
    const int32_t first = 2048 - (c.Counter & 0x7FF);
    if (first > n) {
      c.Counter = static_cast<uint16_t>(c.Counter + n);
      return;
    }
    const int32_t period = 2048 - c.Freq;
    const int32_t after = n - first;
    c.DutyStep = static_cast<uint8_t>((c.DutyStep + 1 + after / period) & 7);
    c.Counter = static_cast<uint16_t>(c.Freq + after % period);
    return;
  }
  while (n > 0) {
    Emit(*squareSynth, c.Last, c.DutyStep < c.DutyThreshold ? high : 0, t);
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
  TDMGWave& c = wave;
  if (!c.Enabled) {
    Emit(*waveNoiseSynth, c.Last, 0, t);
    return;
  }
  int32_t halves = 2 * n;
  int32_t h = 0;
  while (halves > 0) {
    Emit(*waveNoiseSynth, c.Last, c.Muted ? 0 : (c.Sample >> c.SampleShift), t + (h >> 1));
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
  TDMGNoise& c = noise;
  if (!c.Enabled) {
    Emit(*waveNoiseSynth, c.Last, 0, t);
    return;
  }
  const int high = c.Muted ? 0 : c.Volume;
  const bool narrow = c.FeedbackShift == 6;
  const int32_t reload = static_cast<uint16_t>(c.Period - 1);
  if (high == 0 && !DMGOneEventAStep) {
    // Silent: every step sends level 0, so after the first only the
    // register and the counter move, as the loop below leaves them.
    Emit(*waveNoiseSynth, c.Last, 0, t);
    if (c.Counter >= n) {
      c.Counter = static_cast<uint16_t>(c.Counter - n);
      return;
    }
    const int32_t after = n - (c.Counter + 1);  // clocks after the first step
    const int32_t period = reload + 1;
    uint16_t lfsr = NoiseStep(c.LFSR, narrow);
    for (int32_t steps = after / period; steps > 0; steps--) lfsr = NoiseStep(lfsr, narrow);
    c.LFSR = lfsr;
    c.Counter = static_cast<uint16_t>(reload - after % period);
    return;
  }
  const TBlip_Synth& synth = *waveNoiseSynth;
  // The register, counter and level in locals: the steps' stores into the
  // buffer's cells could otherwise alias them, and each step would wait
  // for the last one's stores.
  uint16_t lfsr = c.LFSR;
  int32_t counter = c.Counter;
  int8_t last = c.Last;
  while (n > 0) {
    Emit(synth, last, ((lfsr >> 14) & 1) ? high : 0, t);
    const int32_t k = counter;  // clocks that only count down
    if (k >= n) {
      counter -= n;
      break;
    }
    // Clock t + k finds the counter at 0: reload and step.
    counter = reload;
    lfsr = NoiseStep(lfsr, narrow);
    t += k + 1;
    n -= k + 1;
  }
  c.LFSR = lfsr;
  c.Counter = static_cast<uint16_t>(counter);
  c.Last = last;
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

void ResetSquare(TDMGSquare& c, bool emit) {
  if (emit) Emit(*squareSynth, c.Last, 0, DMGSoundClock);
  const uint16_t length = c.Length;
  const uint8_t sweepEnabled = c.SweepEnabled, muted = c.Muted;
  c = TDMGSquare{};
  c.Length = length;
  c.SweepEnabled = sweepEnabled;
  c.Muted = muted;
  c.DutyThreshold = 1;
  c.Reserved = 2048;
}

void ResetWave(bool emit) {
  if (emit) Emit(*waveNoiseSynth, wave.Last, 0, DMGSoundClock);
  uint8_t ram[16];
  std::memcpy(ram, wave.RAM, 16);
  const uint16_t length = wave.Length;
  const uint8_t muted = wave.Muted;
  wave = TDMGWave{};
  std::memcpy(wave.RAM, ram, 16);
  wave.Length = length;
  wave.Muted = muted;
  wave.Reserved = 2048;
}

void ResetNoise(bool emit) {
  if (emit) Emit(*waveNoiseSynth, noise.Last, 0, DMGSoundClock);
  const uint16_t length = noise.Length;
  const uint8_t muted = noise.Muted;
  noise = TDMGNoise{};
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

void TriggerSquare(TDMGSquare& c, uint8_t envelopeReg) {
  c.EnvCounter = c.EnvPeriod;
  c.Enabled = (envelopeReg & 0xF8) != 0;
}

void WriteSquare(TDMGSquare& c, int base, int which, uint8_t v) {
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
    else if (!was) DMGAPUSeqLeft = 1;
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

// Only wave RAM's byte depends on how far the channels have run (the play
// position); the registers and NR52's channel bits change at writes and
// frame sequencer steps, never inside a span, so reading them runs none.
void ReadRegister(uint32_t address) {
  const uint32_t a = address & 0xFF;
  if (a >= 0x30) {
    DMG_APU_Sync();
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

// ---- state blocks ----

// Whether every value of a record can be taken: nullptr, else what cannot
// (the file is then refused before anything of it is applied).
template <class C>
const char* CommonFault(const C& c, uint16_t fullLength) {
  if (c.LenEnable > 1 || c.Muted > 1 || c.Enabled > 1) return "channel flag neither 0 nor 1";
  if (c.Length > fullLength) return "length counter out of range";
  if (c.Last < 0 || c.Last > 15) return "output level out of range";
  return nullptr;
}

template <class C>
const char* EnvelopeFault(const C& c) {
  if (c.Volume > 15) return "volume out of range";
  if (c.EnvPeriod > 7 || c.EnvCounter > 7 || c.EnvDir > 1) return "envelope out of range";
  return nullptr;
}

const char* SquareFault(const TDMGSquare& c) {
  if (c.Freq > 0x7FF) return "frequency out of range";
  if (const char* fault = CommonFault(c, 64)) return fault;
  if (const char* fault = EnvelopeFault(c)) return fault;
  if (c.SweepPeriod > 7 || c.Shift > 7 || c.Negate > 1 || c.SweepEnabled > 1) return "sweep out of range";
  if (c.DutyThreshold != 1 && c.DutyThreshold != 2 && c.DutyThreshold != 4 && c.DutyThreshold != 6)
    return "duty out of range";
  if (c.DutyStep > 7) return "duty step out of range";
  return nullptr;
}

const char* StateFault(const TDMGAPUState& s) {
  for (const TDMGSquare* c : {&s.Square1, &s.Square2})
    if (const char* fault = SquareFault(*c)) return fault;
  const TDMGNoise& n = s.Noise;
  if (const char* fault = CommonFault(n, 64)) return fault;
  if (const char* fault = EnvelopeFault(n)) return fault;
  if (n.LFSR > 0x7FFF) return "noise register out of range";
  if (n.FeedbackShift != 6 && n.FeedbackShift != 13) return "noise width out of range";
  const TDMGWave& w = s.Wave;
  if (w.Freq > 0x7FF) return "frequency out of range";
  if (const char* fault = CommonFault(w, 256)) return fault;
  if (w.VolumeCode > 3 || w.SampleShift > 7) return "wave volume out of range";
  if (w.Sample > 15) return "wave sample out of range";
  if (w.Position > 31) return "wave position out of range";
  if (s.SeqCount > 0x7FF) return "frame sequencer count out of range";
  if (s.VolumeRight > 7 || s.VolumeLeft > 7) return "master volume out of range";
  return nullptr;
}

void PackRecord(TStatePack& p, TDMGAPUState& s);

const char* CheckRecord(const uint8_t* data, uint32_t size) {
  TDMGAPUState s{};
  TStatePack p(const_cast<uint8_t*>(data), size, true);
  PackRecord(p, s);
  return StateFault(s);
}

// A load starts the sound afresh: the buffer is emptied and the frame's
// sound clock set to 0 (so the clocks of the frames that follow do not
// depend on what was left in it or how far the frame had run), and the
// loaded levels are stepped up from silence. "DMGS", when the file holds
// it, then puts back the buffer and the clock as they were at the save.
void StartSoundAfresh() {
  SoundBuffer.clear(true);
  DMGSoundClock = 0;
  const int8_t* levels[4] = {&sq1.Last, &sq2.Last, &wave.Last, &noise.Last};
  const TBlip_Synth* synths[4] = {&*squareSynth, &*squareSynth, &*waveNoiseSynth, &*waveNoiseSynth};
  for (int i = 0; i < 4; i++) {
    int8_t before = 0;
    Emit(*synths[i], before, *levels[i], DMGSoundClock);
  }
  apuTime = DMGSoundClock;
}

void BeforeSave() {
  DMG_APU_Sync();
  State_RunPack(DMGAPUStateData, kDMGAPUStateSize, false, DMG_APU_PackState);
}

void AfterLoad() {
  State_RunPack(DMGAPUStateData, kDMGAPUStateSize, true, DMG_APU_PackState);
  DMGAPUPowered = (regs[NR52] & 0x80) ? 1 : 0;
  DMGAPUSeqLeft = ((0x800 - DMGAPUState.SeqCount) & 0x7FF) + 1;
  StartSoundAfresh();
}

constinit TStateBlock apuBlock =
    State_Checked(State_Block("APU1", DMGAPUStateData, kDMGAPUStateSize, AfterLoad, BeforeSave), CheckRecord);

// "DMGS": the sound buffer beyond the channels, so that the samples after a
// load are those after the save: the sound clock of the frame, the buffer's
// time of clock 0 (whole samples and the fraction), the bass filter's
// accumulator and the buffer's first cells, which hold the samples not yet
// read and the tails of the steps so far: room for a whole frame's samples
// (about 740 at 44.1 kHz) and more. Kept is 0 when more cells were in use
// than the block holds (the debugger stepped frames on without one shown):
// such a file starts the sound afresh as one without the block.
constexpr int32_t kKeptCells = 2048;
struct TBufferState {
  uint8_t Kept;
  int32_t SoundClock;
  int32_t Offset;
  int32_t Accumulator;
  uint16_t Cells[kKeptCells];
};
TBufferState bufferState;
constexpr uint32_t kBufferStateSize = 1 + 3 * 4 + 2 * kKeptCells;
uint8_t bufferStateData[kBufferStateSize];

void PackBufferState(TStatePack& p, TBufferState& b) {
  p.Field(b.Kept);
  p.Field(b.SoundClock);
  p.Field(b.Offset);
  p.Field(b.Accumulator);
  for (uint16_t& cell : b.Cells) p.Field(cell);
}
void PackBuffer(TStatePack& p) { PackBufferState(p, bufferState); }

// The cells in use when clock `clock` of the frame is the latest time a
// step was sent at: the samples up to it and the widest step's tail.
uint64_t CellsInUse(int32_t offset, int32_t clock) {
  const uint64_t time = static_cast<uint32_t>(offset) + static_cast<uint64_t>(static_cast<uint32_t>(clock)) *
                                                          static_cast<uint32_t>(SoundBuffer.factor_);
  return (time >> kBlipBufferAccuracy) + kBlipWidestImpulse;
}

// The cells both the block and the buffer have.
int32_t BufferCells() { return std::min(kKeptCells, SoundBuffer.buffer_size_ + kBlipWidestImpulse); }

const char* CheckBuffer(const uint8_t* data, uint32_t size) {
  TBufferState b{};
  TStatePack p(const_cast<uint8_t*>(data), size, true);
  PackBufferState(p, b);
  if (b.Kept > 1) return "buffer flag neither 0 nor 1";
  if (b.Kept && (b.SoundClock < 0 || b.Offset < 0 || CellsInUse(b.Offset, b.SoundClock) > kKeptCells))
    return "sound buffer time out of range";
  return nullptr;
}

void BufferBeforeSave() {
  bufferState = TBufferState{};
  bufferState.Kept = SoundBuffer.buffer_ && CellsInUse(SoundBuffer.offset_, DMGSoundClock) <= static_cast<uint64_t>(BufferCells());
  if (bufferState.Kept) {
    bufferState.SoundClock = DMGSoundClock;
    bufferState.Offset = SoundBuffer.offset_;
    bufferState.Accumulator = SoundBuffer.accumulator;
    std::copy_n(SoundBuffer.buffer_, BufferCells(), bufferState.Cells);
  }
  State_RunPack(bufferStateData, kBufferStateSize, false, PackBuffer);
}

void BufferAfterLoad() {
  State_RunPack(bufferStateData, kBufferStateSize, true, PackBuffer);
  if (!bufferState.Kept || !SoundBuffer.buffer_) return;
  SoundBuffer.clear(true);
  SoundBuffer.offset_ = bufferState.Offset;
  SoundBuffer.accumulator = bufferState.Accumulator;
  std::copy_n(bufferState.Cells, BufferCells(), SoundBuffer.buffer_);
  DMGSoundClock = bufferState.SoundClock;
  apuTime = DMGSoundClock;
}

constinit TStateBlock bufferBlock = State_Checked(
    State_ExtraBlock("DMGS", bufferStateData, kBufferStateSize, BufferAfterLoad, BufferBeforeSave), CheckBuffer);

}  // namespace

// ---- public routines ----

void DMG_APU_PackState(TStatePack& p) { PackRecord(p, DMGAPUState); }

namespace {
void PackRecord(TStatePack& p, TDMGAPUState& s) {
  p.Bytes(s.Registers, sizeof(s.Registers));
  for (TDMGSquare* c : {&s.Square1, &s.Square2}) {
    for (uint16_t* f : {&c->Reserved, &c->Counter, &c->Freq, &c->Length}) p.Field(*f);
    p.Field(c->LenEnable);
    p.Field(c->Last);
    for (uint8_t* f : {&c->Volume, &c->Muted, &c->Enabled}) p.Field(*f);
    p.Field(c->EnvPeriod);
    p.Field(c->EnvCounter);
    for (uint8_t* f : {&c->EnvDir, &c->SweepPeriod, &c->SweepCounter}) p.Field(*f);
    p.Field(c->Shadow);
    for (uint8_t* f : {&c->Shift, &c->Negate, &c->SweepEnabled, &c->DutyThreshold, &c->DutyStep})
      p.Field(*f);
  }
  TDMGNoise& noise = s.Noise;
  for (uint16_t* f : {&noise.Period, &noise.Counter, &noise.Reserved, &noise.Length}) p.Field(*f);
  p.Field(noise.LenEnable);
  p.Field(noise.Last);
  for (uint8_t* f : {&noise.Volume, &noise.Muted, &noise.Enabled}) p.Field(*f);
  p.Field(noise.EnvPeriod);
  p.Field(noise.EnvCounter);
  p.Field(noise.EnvDir);
  p.Field(noise.LFSR);
  p.Field(noise.FeedbackShift);
  TDMGWave& wave = s.Wave;
  for (uint16_t* f : {&wave.Reserved, &wave.Counter, &wave.Freq, &wave.Length}) p.Field(*f);
  p.Field(wave.LenEnable);
  p.Field(wave.Last);
  for (uint8_t* f : {&wave.VolumeCode, &wave.Muted, &wave.Enabled, &wave.Sample, &wave.SampleShift,
                     &wave.Position})
    p.Field(*f);
  p.Bytes(wave.RAM, sizeof(wave.RAM));
  p.Field(s.SequencerStep);
  if (!p.Unpacking()) s.SeqCount = static_cast<uint16_t>((0x801 - s.SeqLeft) & 0x7FF);
  p.Field(s.SeqCount);
  p.Field(s.VolumeRight);
  p.Field(s.VolumeLeft);
}
}  // namespace

// 15-bit register: bit 0 xor bit 1 into bit 14. 7-bit register (feedback
// shift 6): the same bit also into bit 6, which gives the period 127 (taking
// bit 0 xor bit 8 into bit 14 instead would keep the 15-bit period).
uint16_t DMG_APU_NoiseStep(uint16_t r, bool narrow) {
  const uint16_t x = (r ^ (r >> 1)) & 1;
  r = static_cast<uint16_t>((r >> 1) | (x << 14));
  if (narrow) r = static_cast<uint16_t>((r & ~0x40) | (x << 6));
  return r;
}

namespace {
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
}  // namespace

void DMG_APU_SequencerStep() { SequencerStep(); }

namespace {
uint8_t DMG_APU_ReadNR52() {
  return static_cast<uint8_t>((regs[NR52] & 0x80) | 0x70 | (sq1.Enabled ? 1 : 0) |
                              (sq2.Enabled ? 2 : 0) | (wave.Enabled ? 4 : 0) |
                              (noise.Enabled ? 8 : 0));
}
}  // namespace

void DMG_APU_PowerOff() {
  DMG_APU_Sync();
  std::memset(regs, 0, NR52);
  ResetSquare(sq1, true);
  ResetSquare(sq2, true);
  ResetWave(true);
  ResetNoise(true);
  UpdateMuted();
  seqStep = 0;
  DMGAPUSeqLeft = 1;
}

void DMG_APU_Init() {
  squareSynth.emplace(3, 15);
  waveNoiseSynth.emplace(3, 15);
}

void DMG_APU_Attach() {
  if (!synthReady) {
    squareSynth->volume(0.125);
    waveNoiseSynth->volume(0.125);
    synthReady = true;
  }
  DMGAPUState = TDMGAPUState{};
  ResetSquare(sq1, false);
  ResetSquare(sq2, false);
  ResetWave(false);
  ResetNoise(false);
  UpdateMuted();
  std::memcpy(wave.RAM, kInitialWave, 16);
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
  State_RegisterBlock(bufferBlock);
}

int32_t DMG_APU_ClocksForSamples(int32_t samples) { return SoundBuffer.count_clocks(samples) - DMGSoundClock; }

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
