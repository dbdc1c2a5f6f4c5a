#include "systems/c64/c64_sid.h"

#include "frame/bus.h"
#include "frame/common.h"
#include "frame/state.h"
#include "systems/c64/c64_map.h"

TC64SID C64SID;

// The states the rate counter reaches from $7FFF in one step less than the
// rate's period (9, 32, 63 ... 31251 cycles).
const uint16_t kC64SIDRates[16] = {127,  12288, 7680, 1632, 386,  21875, 14,    14341,
                                   9252, 8736,  2316, 3789, 270,  9207,  21047, 25768};

namespace {

void AfterLoad();
void BeforeSave();
void ListAfterLoad();
void ListBeforeSave();

uint8_t stateData[kC64SIDStateSize];
constinit TStateBlock stateBlock = State_Block("SID1", stateData, kC64SIDStateSize, AfterLoad, BeforeSave);

// "SIDL": the samples made since the list was last read out: their count
// (which goes on past the list's end), then the samples the list holds. Of
// varying length: no record while the list is empty.
constexpr uint32_t kListBlockSize = 4 + 2 * kC64SIDMaxSamples;
uint8_t listData[kListBlockSize];
const char* CheckList(const uint8_t* data, uint32_t size);
constinit TStateBlock listBlock = State_Checked(
    State_VariableBlock(State_ExtraBlock("SIDL", listData, kListBlockSize, ListAfterLoad, ListBeforeSave)), CheckList);

constexpr uint8_t kNoWrite = 0xFF;
constexpr uint8_t kHold = 0xFF;

inline uint16_t NextRate(uint16_t s) {
  return static_cast<uint16_t>((s >> 1) | (((s ^ (s >> 1)) & 1) << 14));
}
inline uint8_t NextExp(uint8_t s) { return static_cast<uint8_t>((s >> 1) | (((s ^ (s >> 2)) & 1) << 4)); }

// The exponential counter's compare value once the level reaches a
// breakpoint: the 5-bit LFSR state after 2, 4, 8, 16 and 30 steps.
inline void LevelReached(TC64SIDVoice& v) {
  switch (v.Level) {
    case 255:
      v.ExpCompare = 0;
      v.Attack = 0;
      break;
    case 93: v.ExpCompare = 7; break;
    case 54: v.ExpCompare = 17; break;
    case 26: v.ExpCompare = 27; break;
    case 14: v.ExpCompare = 2; break;
    case 6: v.ExpCompare = 30; break;
    case 0: v.ExpCompare = kHold; break;
    default: break;
  }
}

inline void EnvelopeStep(TC64SIDVoice& v) {
  if (v.EnvStep) {
    if (v.Attack)
      v.Level++;
    else if (v.Release || v.Level != (v.SustainRelease >> 4) * 0x11)
      v.Level--;
    v.ExpCounter = 0x1F;
    LevelReached(v);
  }
  v.EnvStep = v.ExpCounter == v.ExpCompare;
  v.RateCounter = NextRate(v.RateCounter);
  if (v.GateSeen == v.Release) {  // the gate changed
    if (v.Release) {
      v.Attack = 0;
    } else {
      v.ExpCompare = 0;
      v.Attack = 1;
    }
    v.GateSeen ^= 1;
  }
  if (v.RateMatch) {
    v.ExpCounter = NextExp(v.ExpCounter);
    v.EnvStep = (v.Attack && v.ExpCompare != kHold) || v.ExpCompare == 0;
    v.RateCounter = 0x7FFF;
  }
  v.RateMatch = v.RateCounter == v.RateCompare;
}

inline void WaveformStep(TC64SIDVoice& v) {
  if (v.Control & 0x08) {
    v.Phase = 0;
  } else {
    if (((v.Phase & 0xFFFFF) + v.Frequency) >> 20) v.Noise = (v.Noise << 1) | (((v.Noise >> 22) ^ (v.Noise >> 17)) & 1);
    v.Phase = (v.Phase + v.Frequency) & 0xFFFFFF;
  }
  const uint8_t waves = v.Control >> 4;
  if (!waves) {
    v.Output = 0;
    return;
  }
  const uint32_t top = v.Phase >> 12;
  uint32_t value = 0xFFF;
  if (waves & 1) value = ((top & 0x800) ? ~top & 0xFFF : top) << 1;
  if (waves & 2) value = top;
  if (waves & 8) {
    const uint32_t n = v.Noise;
    value = (((n >> 20) & 1) << 7 | ((n >> 18) & 1) << 6 | ((n >> 14) & 1) << 5 | ((n >> 11) & 1) << 4 |
             ((n >> 9) & 1) << 3 | ((n >> 5) & 1) << 2 | ((n >> 2) & 1) << 1 | (n & 1))
            << 3;
  }
  if (waves & 4) value = top < (v.PulseWidth & 0xFFFu) ? 0 : 0xFFF;
  v.Output = static_cast<uint16_t>(value & 0xFFF);
}

void ApplyWrite(uint8_t reg, uint8_t value) {
  TC64SID& s = C64SID;
  if (reg < 21) {
    TC64SIDVoice& v = s.Voice[reg / 7];
    switch (reg % 7) {
      case 0: v.Frequency = static_cast<uint16_t>((v.Frequency & 0xFF00) | value); break;
      case 1: v.Frequency = static_cast<uint16_t>((v.Frequency & 0x00FF) | (value << 8)); break;
      case 2: v.PulseWidth = static_cast<uint16_t>((v.PulseWidth & 0xFF00) | value); break;
      case 3: v.PulseWidth = static_cast<uint16_t>((v.PulseWidth & 0x00FF) | (value << 8)); break;
      case 4: v.Control = value; break;
      case 5: v.AttackDecay = value; break;
      default: v.SustainRelease = value; break;
    }
    return;
  }
  switch (reg) {
    case 21: s.FilterLow = value; break;
    case 22: s.FilterHigh = value; break;
    case 23: s.ResonanceRouting = value; break;
    case 24: s.ModeVolume = value; break;
    default: break;  // 25-31 are read-only
  }
}

void Write(uint32_t address) {
  C64SID.PendingReg = address & 0x1F;
  C64SID.PendingValue = DataBus;
}

void Read(uint32_t address) {
  switch (address & 0x1F) {
    case 25: DataBus = C64SID.PaddleX; break;
    case 26: DataBus = C64SID.PaddleY; break;
    case 27: DataBus = static_cast<uint8_t>(C64SID.Voice[2].Output >> 4); break;
    case 28: DataBus = C64SID.Voice[2].Level; break;
    default: break;  // no value of their own
  }
}

void BeforeSave() { State_RunPack(stateData, kC64SIDStateSize, false, C64_SID_PackState); }

// A file without "SIDL" starts an empty sample list (the resampler's place
// comes with the machine's block).
void AfterLoad() {
  State_RunPack(stateData, kC64SIDStateSize, true, C64_SID_PackState);
  C64SID.SampleCount = 0;
}

// A host frame reads the list out at its end, but cycles run before it ends
// (a stop inside the frame, the inspector's run to the next opcode fetch)
// add to it: a state saved then keeps them, so the first frame after a load
// sounds as the one after the save did.
uint32_t StoredSamples(uint32_t count) { return count < kC64SIDMaxSamples ? count : kC64SIDMaxSamples; }

void ListBeforeSave() {
  const uint32_t stored = StoredSamples(C64SID.SampleCount);
  listBlock.Used = C64SID.SampleCount ? 4 + 2 * stored : 0;
  if (!listBlock.Used) return;
  Common_PutLE32(listData, C64SID.SampleCount);
  for (uint32_t i = 0; i < stored; i++) Common_PutLE16(listData + 4 + 2 * i, static_cast<uint16_t>(C64SID.Samples[i]));
}

const char* CheckList(const uint8_t* data, uint32_t size) {
  if (size < 4 || size != 4 + 2 * StoredSamples(Common_GetLE32(data))) return "sample count does not match the record";
  return nullptr;
}

void ListAfterLoad() {
  C64SID.SampleCount = Common_GetLE32(listData);
  const uint32_t stored = StoredSamples(C64SID.SampleCount);
  for (uint32_t i = 0; i < stored; i++) C64SID.Samples[i] = static_cast<int16_t>(Common_GetLE16(listData + 4 + 2 * i));
}

void Attach() {
  C64SID = TC64SID{};
  C64_InstallIO(4, 7, Read, Read, Write);
  State_RegisterBlock(stateBlock);
  State_RegisterBlock(listBlock);
}

void Reset() {
  TC64SID& s = C64SID;
  s.FilterLow = s.FilterHigh = s.ResonanceRouting = s.ModeVolume = 0;
  s.PaddleX = s.PaddleY = 0xFF;
  s.PendingReg = kNoWrite;
  s.PendingValue = 0;
  for (TC64SIDVoice& v : s.Voice) {
    v = TC64SIDVoice{};
    v.Noise = 0xFFFFFFFF;
    v.RateCounter = 0x7FFF;
    v.Release = 1;
    v.ExpCompare = kHold;
    v.RateCompare = kC64SIDRates[0];
  }
}

}  // namespace

constinit TChipRecord C64APUChip = Chip_Record("C64-APU", Attach, nullptr, Reset);

void C64_SID_PackState(TStatePack& p) {
  TC64SID& s = C64SID;
  for (uint8_t* b : {&s.FilterLow, &s.FilterHigh, &s.ResonanceRouting, &s.ModeVolume, &s.PaddleX, &s.PaddleY,
                     &s.PendingReg, &s.PendingValue})
    p.Field(*b);
  for (TC64SIDVoice& v : s.Voice) {
    p.Field(v.AttackDecay);
    p.Field(v.SustainRelease);
    p.Field(v.RateCounter);
    p.Field(v.RateCompare);
    for (uint8_t* b : {&v.ExpCounter, &v.ExpCompare, &v.Level, &v.GateSeen, &v.Attack, &v.Release, &v.EnvStep,
                       &v.RateMatch})
      p.Field(*b);
    p.Field(v.Frequency);
    p.Field(v.PulseWidth);
    p.Field(v.Phase);
    p.Field(v.Noise);
    p.Field(v.Output);
    p.Field(v.Control);
    if (p.Unpacking()) {
      for (uint8_t* flag : {&v.GateSeen, &v.Attack, &v.Release, &v.EnvStep, &v.RateMatch}) *flag &= 1;
      v.Phase &= 0xFFFFFF;
      v.Output &= 0xFFF;
    }
  }
}

[[gnu::hot]] void C64_SID_Cycle() {
  TC64SID& s = C64SID;
  int32_t mix = 0;
  for (TC64SIDVoice& v : s.Voice) {
    EnvelopeStep(v);
    v.Release = !(v.Control & 1);
    const uint8_t rate = v.Release ? (v.SustainRelease & 0x0F)
                                   : (v.Attack ? (v.AttackDecay >> 4) : (v.AttackDecay & 0x0F));
    v.RateCompare = kC64SIDRates[rate];
    WaveformStep(v);
    mix += v.Output * v.Level;
  }
  const int32_t sample = ((mix >> 8) * (s.ModeVolume & 0x0F)) >> 4;
  if (s.SampleCount < kC64SIDMaxSamples) s.Samples[s.SampleCount] = static_cast<int16_t>(sample);
  s.SampleCount++;
  if (s.PendingReg < 32) {
    ApplyWrite(s.PendingReg, s.PendingValue);
    s.PendingReg = kNoWrite;
  }
}

// Point sampling: each host sample is the last SID sample of its stretch
// of N / n (N samples collected, n asked for); the position carries over
// to the next frame.
void C64_SID_ReadSamples(int16_t* dest, int32_t count) {
  TC64SID& s = C64SID;
  const uint32_t stored = s.SampleCount < kC64SIDMaxSamples ? s.SampleCount : kC64SIDMaxSamples;
  uint32_t next = 0;
  int64_t position = s.ResamplePos;
  for (int32_t i = 0; i < count; i++) {
    position -= stored;
    while (position < 0) {
      if (next < stored) s.Held = s.Samples[next++];
      position += count;
    }
    dest[2 * i] = s.Held;
    dest[2 * i + 1] = s.Held;
  }
  s.ResamplePos = static_cast<uint32_t>(position);
  s.SampleCount = 0;
}
