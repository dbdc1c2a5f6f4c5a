#include "sega/sms/sms_psg.h"

#include <optional>

#include "frame/blip_synth.h"
#include "frame/bus.h"
#include "frame/common.h"

TSMSPSGState SMSPSG;
uint8_t SMSPSGBlock[kSMSPSGBlockSize];
constinit TStateBlock SMSPSGStateBlock = State_Checked(
    State_Block("PSG1", SMSPSGBlock, kSMSPSGBlockSize, SMS_PSG_AfterLoad, SMS_PSG_BeforeSave), SMS_PSG_CheckState);
TSMSPSGStepHook SMSPSGStepHook = SMS_PSG_SynthStep;

constinit TChipRecord SMSPSGChip = Chip_Record("SMS-APU", SMS_PSG_PowerOn, nullptr, SMS_PSG_Reset);

namespace {

constexpr int32_t kClockNTSC = 3579545;
constexpr int32_t kClockPAL = 3546893;

// Tones 0 and 1 share the first synthesiser, tone 2 and the noise the
// second; made once by SMS_PSG_Init.
std::optional<TBlip_Synth> toneSynth, toneNoiseSynth;
double psgVolume = 1.0;

// Cells a step may start in and still leave room for its tail, within the
// cells a state holds: a step past this point (sound time far beyond a
// frame, while the debugger steps the processor and no frame reads the
// buffer out) is dropped.
int32_t StepCells() {
  const int32_t held = static_cast<int32_t>(kSMSPSGCells - kSMSPSGStepMargin);
  const int32_t buffer = SoundBuffer.buffer_size_ - static_cast<int32_t>(kSMSPSGStepMargin);
  return held < buffer ? held : buffer;
}
// The buffer time (16.16) of the first cell past them, taken when the clock
// rate is set (the buffer is sized once, at program start).
uint64_t stepTimeLimit = 0;

int64_t BufferTime(int32_t clock) {
  return static_cast<int64_t>(clock) * SoundBuffer.factor_ + static_cast<uint32_t>(SoundBuffer.offset_);
}
// time >= 0 and in a cell below StepCells(), in one unsigned compare.
bool FitsBuffer(int64_t time) { return static_cast<uint64_t>(time) < stepTimeLimit; }

inline void Output(uint8_t channel, uint8_t& last, uint8_t level) {
  if (level == last) return;
  SMSPSGStepHook(channel, SMSPSG.SoundClock, static_cast<int32_t>(level) - last);
  last = level;
}

inline void ClockTone(uint8_t channel, TSMSTone& t) {
  uint8_t level = 15;
  if (--t.Counter < 0) {
    t.Counter = static_cast<int16_t>(t.Period);
    t.Phase++;
  }
  if (t.Phase & 1) level = t.Attenuation;
  Output(channel, t.Last, level);
}

inline void ClockNoise(TSMSPSGState& s) {
  uint8_t level = 15;
  if (--s.NoiseCounter < 0) {
    static constexpr int16_t kRates[3] = {0x10, 0x20, 0x40};
    const uint8_t rate = s.NoiseControl & 3;
    s.NoiseCounter = rate == 3 ? static_cast<int16_t>(s.Tone[2].Period) : kRates[rate];
    if (s.NoisePhase & 1) {
      uint16_t r = s.NoiseShift;
      if (s.NoiseControl & 4) r = static_cast<uint16_t>((r & ~1u) | ((r ^ (r >> 3)) & 1));
      s.NoiseShift = static_cast<uint16_t>(r >> 1 | (r & 1) << 15);
    }
    s.NoisePhase++;
  }
  if (s.NoiseShift & 1) level = s.NoiseAttenuation;
  Output(3, s.NoiseLast, level);
}

// m clocks of one channel from the one at SoundClock start, every 16 Z80
// clocks: the first as the clock routine runs it (a new attenuation shows
// there), then only the clocks where the counter runs out, which alone can
// change the level; in between the counter only counts down.
template <typename TClock>
void CatchUpChannel(int16_t& counter, int32_t start, uint32_t m, TClock clock) {
  SMSPSG.SoundClock = start;
  clock();
  for (uint32_t j = 1;;) {
    const uint32_t out = j + static_cast<uint32_t>(counter);
    if (out >= m) {
      counter = static_cast<int16_t>(counter - (m - j));
      return;
    }
    counter = 0;
    SMSPSG.SoundClock = start + static_cast<int32_t>(16 * out);
    clock();
    j = out + 1;
  }
}

void SetClockRate(int32_t rate) {
  const int32_t cells = StepCells();
  stepTimeLimit = cells > 0 ? static_cast<uint64_t>(cells) << 16 : 0;
  SoundBuffer.set_clock_rate(rate);
  SoundBuffer.clear(true);
  SMSPSG.SoundClock = 0;
}

}  // namespace

void SMS_PSG_SynthStep(uint8_t channel, int32_t clock, int32_t delta) {
  const int64_t time = BufferTime(clock);
  if (!FitsBuffer(time)) return;
  (channel < 2 ? *toneSynth : *toneNoiseSynth).offset(static_cast<int32_t>(time), delta, &SoundBuffer);
}

void SMS_PSG_ClockChannels() {
  TSMSPSGState& s = SMSPSG;
  ClockTone(0, s.Tone[0]);
  ClockTone(1, s.Tone[1]);
  ClockTone(2, s.Tone[2]);
  ClockNoise(s);
}

void SMS_PSG_CatchUp() {
  TSMSPSGState& s = SMSPSG;
  const uint32_t n = s.Owed;
  if (!n) return;
  s.Owed = 0;
  const int32_t base = s.SoundClock;
  // The channels run in the clocks whose divider stood at 0xF0 or more.
  const uint32_t first = (15u - (s.Divider >> 4)) & 15u;
  if (first < n) {
    const uint32_t m = (n - 1 - first) / 16 + 1;
    const int32_t start = base + static_cast<int32_t>(first);
    for (uint8_t c = 0; c < 3; c++) CatchUpChannel(s.Tone[c].Counter, start, m, [&] { ClockTone(c, s.Tone[c]); });
    CatchUpChannel(s.NoiseCounter, start, m, [&] { ClockNoise(s); });
  }
  s.Divider = static_cast<uint8_t>(s.Divider + 16 * n);
  s.SoundClock = base + static_cast<int32_t>(n);
}

void SMS_PSG_Write(uint32_t) {
  SMS_PSG_CatchUp();
  TSMSPSGState& s = SMSPSG;
  const uint8_t v = DataBus;
  uint8_t entry;
  if (v & 0x80) {
    s.Latched = static_cast<uint8_t>(v >> 4);
    entry = s.Latched;
  } else {
    entry = s.Latched & 7;
  }
  switch (entry) {
    case 8: case 10: case 12: {
      TSMSTone& t = s.Tone[(entry - 8) >> 1];
      t.Period = static_cast<uint16_t>((t.Period & 0x3F0) | (v & 0x0F));
      break;
    }
    case 0: case 2: case 4: {
      TSMSTone& t = s.Tone[entry >> 1];
      t.Period = static_cast<uint16_t>((t.Period & 0x00F) | (v & 0x3F) << 4);
      break;
    }
    case 1: case 9: s.Tone[0].Attenuation = v & 0x0F; break;
    case 3: case 11: s.Tone[1].Attenuation = v & 0x0F; break;
    case 5: case 13: s.Tone[2].Attenuation = v & 0x0F; break;
    case 6: case 14: s.NoiseControl = v & 0x0F; break;
    default: s.NoiseAttenuation = v & 0x0F; break;  // 7, 15
  }
}

void SMS_PSG_PowerOn() {
  SMSPSG = TSMSPSGState{};
  WriteHandlers[256 + 0x40] = SMS_PSG_Write;
  WriteHandlers[256 + 0x41] = SMS_PSG_Write;
  SMS_PSG_SetVolume(psgVolume);
  SetClockRate(kClockNTSC);
  State_RegisterBlock(SMSPSGStateBlock);
}

void SMS_PSG_Reset() {
  TSMSPSGState& s = SMSPSG;
  for (TSMSTone& t : s.Tone) {
    t.Counter = 0;
    t.Period = 0;
    t.Phase = 0;
    t.Attenuation = 15;
  }
  s.NoiseCounter = 0;
  s.NoiseControl = 0x0F;
  s.NoiseShift = 0xFFFF;
  s.NoiseAttenuation = 15;
  s.NoisePhase = 0;
}

void SMS_PSG_Init() {
  toneSynth.emplace(3, 15);
  toneNoiseSynth.emplace(3, 15);
}

void SMS_PSG_SetPAL() { SetClockRate(kClockPAL); }

void SMS_PSG_SetVolume(double v) {
  psgVolume = v;
  toneSynth->volume(v * 0.125);
  toneNoiseSynth->volume(v * 0.125);
}

int32_t SMS_PSG_ClocksForSamples(int32_t samples) {
  return SoundBuffer.count_clocks(samples) - SMSPSG.SoundClock - static_cast<int32_t>(SMSPSG.Owed);
}

int32_t SMS_PSG_ReadSamples(int16_t* dest, int32_t maxSamples) {
  SMS_PSG_CatchUp();
  TSMSPSGState& s = SMSPSG;
  if (!FitsBuffer(BufferTime(s.SoundClock))) {
    // More sound time than the buffer holds: drop it and start afresh.
    SoundBuffer.clear(true);
    s.SoundClock = 0;
    if (maxSamples > 0) Common_ZeroBytes(dest, static_cast<size_t>(maxSamples) * 4);
    return 0;
  }
  SoundBuffer.end_frame(s.SoundClock);
  const int32_t count = SoundBuffer.read_samples(dest, maxSamples);
  s.SoundClock = 0;
  return count;
}

// ---- save state ----

namespace {

void PackPSG(TStatePack& p, TSMSPSGState& s) {
  for (TSMSTone& t : s.Tone) {
    p.Field(t.Counter);
    p.Field(t.Period);
    p.Field(t.Phase);
    p.Field(t.Last);
    p.Field(t.Attenuation);
  }
  p.Field(s.NoiseCounter);
  p.Field(s.NoiseShift);
  p.Field(s.NoisePhase);
  p.Field(s.NoiseLast);
  p.Field(s.NoiseAttenuation);
  p.Field(s.NoiseControl);
  p.Field(s.Divider);
  p.Field(s.Latched);
}

// "PSGX": the buffer's offset and integrator, the sound clock and the cells
// below kSMSPSGCells.
uint8_t bufferBlock[kSMSPSGBufferBlockSize];

void PackBuffer(TStatePack& p) {
  TBlip_Buffer& b = SoundBuffer;
  p.Field(b.offset_);
  p.Field(b.accumulator);
  p.Field(SMSPSG.SoundClock);
  // Cells past the end of a smaller buffer (the shared one is far larger)
  // are written as zeros and not read.
  const uint32_t cells = b.buffer_ ? static_cast<uint32_t>(b.buffer_size_ + kBlipWidestImpulse) : 0;
  for (uint32_t i = 0; i < kSMSPSGCells; i++) {
    if (i < cells)
      p.Field(b.buffer_[i]);
    else
      p.Zeros(2);
  }
}

void BufferBeforeSave() { State_RunPack(bufferBlock, kSMSPSGBufferBlockSize, false, PackBuffer); }

// "PSG1", applied first, left the buffer empty; the cells above those the
// record holds stay so.
void BufferAfterLoad() { State_RunPack(bufferBlock, kSMSPSGBufferBlockSize, true, PackBuffer); }

// The samples waiting in the buffer lie where steps may go; the sound clock
// counts up from 0.
const char* CheckBuffer(const uint8_t* data, uint32_t) {
  const uint32_t offset = Common_GetLE32(data);
  if (static_cast<int32_t>(offset >> 16) >= StepCells()) return "more waiting samples than the buffer holds";
  if (Common_GetLE32(data + 8) >> 31) return "sound clock out of range";
  return nullptr;
}

}  // namespace

constinit TStateBlock SMSPSGBufferBlock = State_Checked(
    State_ExtraBlock("PSGX", bufferBlock, kSMSPSGBufferBlockSize, BufferAfterLoad, BufferBeforeSave), CheckBuffer);

void SMS_PSG_PackState(TStatePack& p) { PackPSG(p, SMSPSG); }

void SMS_PSG_BeforeSave() {
  SMS_PSG_CatchUp();
  State_RunPack(SMSPSGBlock, kSMSPSGBlockSize, false, SMS_PSG_PackState);
}

const char* SMS_PSG_CheckState(const uint8_t* data, uint32_t size) {
  TSMSPSGState s{};
  // An unpacking pack only reads the bytes.
  TStatePack p(const_cast<uint8_t*>(data), size, true);
  PackPSG(p, s);
  for (const TSMSTone& t : s.Tone) {
    if (t.Period > 0x3FF || t.Counter < 0) return "tone period or counter out of range";
    if (t.Last > 15 || t.Attenuation > 15) return "tone level out of range";
  }
  if (s.NoiseCounter < 0) return "noise counter out of range";
  if (s.NoiseLast > 15 || s.NoiseAttenuation > 15 || s.NoiseControl > 15) return "noise level or control out of range";
  if (s.Latched > 15) return "latched register out of range";
  return nullptr;
}

// The values were checked before the file was applied. A loaded state
// starts its sound from an empty buffer, which "PSGX" then fills as it was
// saved; without it the frames after a load still do not depend on what
// was queued before it.
void SMS_PSG_AfterLoad() {
  TSMSPSGState& s = SMSPSG;
  State_RunPack(SMSPSGBlock, kSMSPSGBlockSize, true, SMS_PSG_PackState);
  SoundBuffer.clear(true);
  s.SoundClock = 0;
  s.Owed = 0;
}
