#include "nes/nes_apu.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "frame/blip_buffer.h"
#include "frame/blip_synth.h"
#include "frame/bus.h"
#include "frame/sched.h"
#include "frame/state.h"
#include "nes/nes_cpu.h"
#include "nes/nes_mapper.h"

TAPUStepHook NESAPUStepHook = NESAPU_SynthStep;

constinit TNESAPUState NESAPUState{};

const uint8_t NESAPULengthTable[32] = {
    10, 254, 20, 2,  40, 4,  80, 6,  160, 8,  60, 10, 14, 12, 26, 14,
    12, 16,  24, 18, 48, 20, 96, 22, 192, 24, 72, 26, 16, 28, 32, 30,
};
const uint16_t NESAPUNoisePeriods[16] = {2,   4,   8,   16,  32,  48,  64,   80,
                                         101, 127, 190, 254, 381, 508, 1017, 2034};
const uint16_t NESAPUDMCRatesNTSC[16] = {214, 190, 170, 160, 143, 127, 113, 107,
                                         95,  80,  71,  64,  53,  42,  36,  27};
const uint16_t NESAPUDMCRatesPAL[16] = {199, 183, 158, 148, 133, 118, 105, 99,
                                        88,  74,  66,  59,  49,  39,  33,  25};
const uint8_t NESAPUDMCLevels[128] = {
    0,  0,  1,  2,  2,  3,  3,  4,  5,  5,  6,  7,  7,  8,  8,  9,  10, 10, 11, 11, 12, 13,
    13, 14, 14, 15, 15, 16, 17, 17, 18, 18, 19, 19, 20, 20, 21, 21, 22, 22, 23, 23, 24, 24,
    25, 25, 26, 26, 27, 27, 28, 28, 29, 29, 30, 30, 31, 31, 32, 32, 32, 33, 33, 34, 34, 35,
    35, 35, 36, 36, 37, 37, 38, 38, 38, 39, 39, 40, 40, 40, 41, 41, 42, 42, 42, 43, 43, 44,
    44, 44, 45, 45, 45, 46, 46, 47, 47, 47, 48, 48, 48, 49, 49, 49, 50, 50, 50, 51, 51, 51,
    52, 52, 52, 53, 53, 53, 54, 54, 54, 55, 55, 55, 56, 56, 56, 57, 57, 57,
};

namespace {

// Register handlers (entries of NESIOWriteTable / NESIOReadTable).
void NESAPU_WritePulse1(uint32_t address);  // $4000-$4003
void NESAPU_WritePulse2(uint32_t address);  // $4004-$4007
void NESAPU_WriteTriangle(uint32_t address);  // $4008-$400B
void NESAPU_WriteNoise(uint32_t address);   // $400C-$400F
void NESAPU_WriteDMC(uint32_t address);     // $4010-$4013
void NESAPU_WriteStatus(uint32_t address);  // $4015
void NESAPU_ReadStatus(uint32_t address);   // $4015
void NESAPU_WriteFrame(uint32_t address);   // $4017

// One synthesizer per channel kind; the two pulses share theirs. NESAPU_Init
// builds them at program start. Their volumes are applied at the first
// power-on (the step tables they compute need the frame's equalization set
// up first).
std::optional<TBlip_Synth> synths[4];
TBlip_Synth* channelSynths[5] = {};
double apuVolume = 1.0;

// Cells a step may start in and still leave room for its tail: steps past
// this point (sound time far beyond one frame, e.g. while the debugger steps
// the processor and no frame reads the buffer out) are dropped.
constexpr int32_t kBufferMargin = 64;

// Buffer position (16.16) of a clock of the current frame, in 64 bits so
// that a long run without read-out cannot wrap.
int64_t BufferTime(int32_t clock) {
  return static_cast<int64_t>(clock) * SoundBuffer.factor_ +
         static_cast<uint32_t>(SoundBuffer.offset_);
}
bool FitsBuffer(int64_t time) {
  return (time >> 16) < SoundBuffer.buffer_size_ - kBufferMargin;
}

bool& levelsDirty = NESAPUState.LevelsDirty;
bool& noiseShifted = NESAPUState.NoiseShifted;
uint8_t& activeChannels = NESAPUState.ActiveChannels;
const uint16_t*& dmcRates = NESAPUState.DMCRates;

// The unit's save block "NAPU" (see the end of this file).
void StateAfterLoad();
void StateBeforeSave();
const char* CheckState(const uint8_t* data, uint32_t size);
constexpr uint32_t kSoundCells = 2048;  // cells of the sound buffer a state keeps
constexpr uint32_t kStateSize = 97 + 8 + 2 * kSoundCells;
uint8_t stateData[kStateSize];
constinit TStateBlock stateBlock = State_Checked(
    State_ExtraBlock("NAPU", stateData, kStateSize, StateAfterLoad, StateBeforeSave), CheckState);

void UpdateActiveChannels() {
  activeChannels = static_cast<uint8_t>((NESPulse1.Length != 0) | ((NESPulse2.Length != 0) << 1) |
                                        ((NESTriangle.Length != 0) << 2) |
                                        ((NESNoise.Length != 0) << 3) |
                                        ((NESDMC.Remaining != 0) << 4));
}

// Phases 0-7 in which each duty setting is high (bit n = phase n).
constexpr uint8_t kDutyPhases[4] = {0x01, 0x03, 0x0F, 0xFC};

// ---- envelopes, lengths, sweeps ----

void EnvelopeClock(uint8_t reg0, uint8_t& divider, uint8_t& volume) {
  if (static_cast<int8_t>(divider) <= 0) {
    if (divider & 0x80) {
      volume = 15;
    } else if ((reg0 & 0x20) || volume != 0) {
      volume = (volume - 1) & 15;
    }
    divider = reg0 & 15;
  } else {
    divider--;
  }
}

uint8_t EnvelopeOutput(uint8_t reg0, uint16_t length, uint8_t volume) {
  if (length == 0) return 0;
  return (reg0 & 0x10) ? (reg0 & 15) : volume;
}

void LengthClock(uint16_t& length, bool halt) {
  if (!halt && length > 0) length--;
}

void SweepClock(TNESPulse& p, int extra) {
  p.SweepDivider--;
  if (static_cast<int8_t>(p.SweepDivider) >= 0) return;
  if ((p.Regs[1] & 0x87) > 0x80) {
    int c = p.Regs[2] | ((p.Regs[3] & 7) << 8);
    const int d = c >> (p.Regs[1] & 7);
    c = (p.Regs[1] & 8) ? c - d - extra : c + d;
    if (c < 8 || c >= 0x800) {
      p.Length = 0;
    } else {
      p.Regs[2] = static_cast<uint8_t>(c);
      p.Regs[3] = static_cast<uint8_t>((p.Regs[3] & 0xF8) | (c >> 8));
      p.Period = static_cast<uint16_t>(c);
    }
  }
  p.SweepDivider = (p.Regs[1] >> 4) & 7;
}

void QuarterFrame() {
  levelsDirty = true;
  EnvelopeClock(NESPulse1.Regs[0], NESPulse1.EnvDivider, NESPulse1.EnvVolume);
  EnvelopeClock(NESPulse2.Regs[0], NESPulse2.EnvDivider, NESPulse2.EnvVolume);
  EnvelopeClock(NESNoise.Regs[0], NESNoise.EnvDivider, NESNoise.EnvVolume);
  if (NESTriangle.Linear & 0x80) {
    NESTriangle.Linear = NESTriangle.Regs[0];
  } else if (NESTriangle.Linear > 0) {
    NESTriangle.Linear--;
  }
}

void HalfFrame() {
  levelsDirty = true;
  LengthClock(NESPulse1.Length, NESPulse1.Regs[0] & 0x20);
  LengthClock(NESPulse2.Length, NESPulse2.Regs[0] & 0x20);
  LengthClock(NESNoise.Length, NESNoise.Regs[0] & 0x20);
  LengthClock(NESTriangle.Length, NESTriangle.Regs[0] & 0x80);
  SweepClock(NESPulse1, 1);
  SweepClock(NESPulse2, 0);
  NESAPUStatus |= 0x20;
  UpdateActiveChannels();
}

// ---- channels ----

// The level check of a pulse channel, with the clock of its cycle.
void PulseLevel(TNESPulse& p, uint8_t channel, int32_t clock) {
  if (p.Length == 0 && p.LastLevel == 0) return;  // silent and staying silent
  const uint8_t v = EnvelopeOutput(p.Regs[0], p.Length, p.EnvVolume);
  const uint8_t level = ((kDutyPhases[p.Regs[0] >> 6] >> p.Phase) & 1) ? v : 0;
  if (level != p.LastLevel) {
    NESAPUStepHook(channel, clock, level - p.LastLevel);
    p.LastLevel = level;
  }
}

void PulseCycle(TNESPulse& p, uint8_t channel) {
  bool moved = false;
  if (--p.Timer < 0) {
    p.Timer = static_cast<int16_t>(p.Period);
    p.Phase = (p.Phase + 1) & 7;
    moved = true;
  }
  if (!moved && !levelsDirty) return;
  PulseLevel(p, channel, NESAPUElapsed);
}

// The triangle is drawn as unit steps: 15 down, a pause, 15 up, a pause.
// One step of its sequence, made at `clock`; returns the timer's reload.
int32_t TriangleStep(int32_t clock) {
  TNESTriangle& t = NESTriangle;
  const uint8_t s = t.StepCounter;
  if (s & 15) NESAPUStepHook(APU_TRIANGLE, clock, (s & 0x10) ? -1 : 1);
  t.StepCounter = s - 1;
  return t.Regs[2] | ((t.Regs[3] & 7) << 8);
}

void TriangleCycle() {
  TNESTriangle& t = NESTriangle;
  if (t.Length == 0 || (t.Linear & 0x7F) == 0) return;
  if (--t.Timer < 0) {
    t.Timer = static_cast<int16_t>(TriangleStep(NESAPUElapsed));
  }
}

// Advances the shift register; returns the timer's reload.
int32_t NoiseShift() {
  TNESNoise& n = NESNoise;
  const uint16_t feedback = (n.Shift ^ (n.Shift >> (14 - n.Feedback))) & 1;
  n.Shift = static_cast<uint16_t>((n.Shift >> 1) | (feedback << 14));
  noiseShifted = true;
  return NESAPUNoisePeriods[n.Regs[2] & 15];
}

void NoiseLevel(int32_t clock) {
  TNESNoise& n = NESNoise;
  const uint8_t v = EnvelopeOutput(n.Regs[0], n.Length, n.EnvVolume);
  const uint8_t level = (n.Shift & 1) ? v : 0;
  if (level != n.LastLevel) {
    NESAPUStepHook(APU_NOISE, clock, level - n.LastLevel);
    n.LastLevel = level;
  }
}

// The level follows shift-register bit 0 as it stood before this cycle's
// advance.
void NoiseCycle() {
  TNESNoise& n = NESNoise;
  // A silent channel that stays silent has no level to send.
  if ((n.Length != 0 || n.LastLevel != 0) && (levelsDirty || noiseShifted)) {
    noiseShifted = false;
    NoiseLevel(NESAPUElapsed);
  }
  if (n.Timer == 0) n.Timer = static_cast<int16_t>(NoiseShift());
  n.Timer--;
}

void DMCRestart() {
  NESDMC.Address = static_cast<uint16_t>(NESDMC.Regs[2] * 64);
  NESDMC.Remaining = static_cast<uint16_t>(NESDMC.Regs[3] * 16 + 1);
}

// The sample byte is read untimed through the machine's read handlers.
void DMCFetch() {
  TNESDMC& d = NESDMC;
  if (d.Remaining < 1) return;
  d.Buffer = Bus_DebugRead(d.Address | 0xC000);
  d.Address++;
  if (--d.Remaining == 0) {
    if (d.Regs[0] & 0x40) {
      DMCRestart();
    } else if (d.Regs[0] & 0x80) {
      NESAPUStatus |= 0x80;
    }
  }
  UpdateActiveChannels();
}

// The timer's expiry: the next bit of the shift register (a new byte from
// the buffer every eight), the output moved by 2. Returns the reload.
int32_t DMCExpiry() {
  TNESDMC& d = NESDMC;
  if ((d.BitCounter & 7) == 0) {
    d.ShiftReg = d.Buffer;
    d.Buffer = -1;
    DMCFetch();
  }
  d.BitCounter++;
  if (d.ShiftReg != -1) {
    const int t = d.Level + ((d.ShiftReg & 1) ? 2 : -2);
    if (static_cast<int8_t>(t) >= 0) d.Level = static_cast<uint8_t>(t);
    d.ShiftReg = static_cast<int16_t>(d.ShiftReg >> 1);
  }
  return d.Rate;
}

void DMCLevel(int32_t clock) {
  TNESDMC& d = NESDMC;
  if (d.Level != d.LastLevel) {
    NESAPUStepHook(APU_DMC, clock, d.Level - d.LastLevel);
    d.LastLevel = static_cast<uint8_t>(d.Level);
  }
}

void DMCCycle() {
  TNESDMC& d = NESDMC;
  if (d.Timer == 0) d.Timer = static_cast<int16_t>(DMCExpiry());
  d.Timer--;
  DMCLevel(NESAPUElapsed);
}

// Every other CPU cycle; kept out of line so that NESAPU_Clock, which runs
// every cycle, stays small. Both are marked hot like the other routines that
// run on every event.
[[gnu::noinline, gnu::hot]] void SoundUnitCycle() {
  NESAPUStatus &= 0x1F;
  if (NESAPUTimer == 0) {
    NESAPUTimer = NESAPUPeriod;
    if (NESAPUStep < 4) {
      switch (NESAPUStep) {
        case 0:
          if ((NESAPUFrameMode & 0xC0) == 0) NESAPUStatus |= 0x40;
          HalfFrame();
          break;
        case 1:
          NESAPUTimer--;
          break;
        case 2:
          HalfFrame();
          break;
        case 3:
          if (NESAPUFrameMode & 0x80) NESAPUTimer += NESAPUPeriod - 3;
          break;
      }
      QuarterFrame();
    }
    NESAPUStep = (NESAPUStep + 1) & 3;
  }
  NoiseCycle();
  DMCCycle();
  PulseCycle(NESPulse1, APU_PULSE1);
  PulseCycle(NESPulse2, APU_PULSE2);
  NESAPUTimer--;
  levelsDirty = false;
}

// ---- register writes ----

// A length load is skipped for a disabled channel, and when a half-frame
// clock in this very cycle already met a non-zero counter.
bool LengthLoadAllowed(uint8_t channelBit, uint16_t length) {
  return (NESAPUEnable & channelBit) && !((NESAPUStatus & 0x20) && length != 0);
}

void WritePulse(TNESPulse& p, uint8_t channelBit, uint32_t reg) {
  const uint8_t v = DataBus;
  levelsDirty = true;
  p.Regs[reg] = v;
  p.Period = static_cast<uint16_t>(p.Regs[2] | ((p.Regs[3] & 7) << 8));
  if (reg == 1) {
    p.SweepDivider = (v >> 4) & 7;
  } else if (reg == 3 && LengthLoadAllowed(channelBit, p.Length)) {
    p.Phase = 7;
    p.Length = NESAPULengthTable[v >> 3];
    p.EnvDivider = 0xFF;
    UpdateActiveChannels();
  }
}

// The unit's record at power-on, before the reset.
void PowerState(const uint16_t* rates, uint16_t period) {
  NESAPUState = TNESAPUState{};
  dmcRates = rates;
  NESAPUPeriod = period;
  NESPulse1.Regs[0] = NESPulse2.Regs[0] = 0x10;
  NESTriangle.Regs[0] = NESNoise.Regs[0] = NESDMC.Regs[0] = 0x10;
  UpdateActiveChannels();
}

void PowerCommon(const uint16_t* rates, uint16_t period, int32_t clockRate) {
  for (uint32_t i = 0; i < 0x14; i++) {
    TBusHandler h;
    if (i < 4) {
      h = NESAPU_WritePulse1;
    } else if (i < 8) {
      h = NESAPU_WritePulse2;
    } else if (i < 0x0C) {
      h = NESAPU_WriteTriangle;
    } else if (i < 0x10) {
      h = NESAPU_WriteNoise;
    } else {
      h = NESAPU_WriteDMC;
    }
    NESIOWriteTable[i] = h;
  }
  NESIOWriteTable[0x15] = NESAPU_WriteStatus;
  NESIOWriteTable[0x17] = NESAPU_WriteFrame;
  NESIOReadTable[0x15] = NESAPU_ReadStatus;
  // A new machine starts from silence: no channel state and no samples of
  // the previous image carry over.
  PowerState(rates, period);
  NESAPU_SetVolume(apuVolume);
  SoundBuffer.set_clock_rate(clockRate);
  SoundBuffer.clear(true);
  State_RegisterBlock(stateBlock);
}

}  // namespace

void NESAPU_SynthStep(uint8_t channel, int32_t clock, int32_t delta) {
  const int64_t time = BufferTime(clock);
  if (!FitsBuffer(time)) return;
  channelSynths[channel]->offset(static_cast<int32_t>(time), delta, &SoundBuffer);
}

namespace {

// One CPU cycle of the sound unit.
[[gnu::hot]] inline void Cycle() {
  const uint8_t interrupts = NESAPUStatus & 0xC0;
  NESAPUStatus = interrupts | activeChannels;
  if (interrupts) NESIRQLine |= interrupts;
  if (NESAPUParity & 1) SoundUnitCycle();
  TriangleCycle();
  NESAPUParity++;
  NESAPUElapsed++;
}

// CPU cycles from the next one on that may be owed: up to the cycle of the
// sequencer's next step (its timer reaching 0) and, while a sample plays,
// of the DMC timer's next expiry (a fetch, perhaps the end of the sample);
// none while an interrupt flag is still being passed on. Sound-unit cycles
// run on the CPU cycles with odd parity.
uint32_t CyclesThatMayBeOwed() {
  if (NESAPUStatus & 0xC0) return 0;
  const uint32_t first = (NESAPUParity & 1) ? 0 : 1;
  if (NESDMC.Timer < 0 || NESNoise.Timer < 0) return 0;
  uint32_t slack = first + 2u * NESAPUTimer;
  if (NESDMC.Remaining != 0)
    slack = std::min(slack, first + 2u * static_cast<uint32_t>(NESDMC.Timer));
  return slack;
}

// ---- owed cycles, channel by channel ----
//
// Owed cycles hold no frame-sequencer step, no DMC fetch and no interrupt
// flag (see CyclesThatMayBeOwed): the envelopes, lengths, sweeps and the
// channel-active bits stay as they are, and each channel runs on its own
// from one timer expiry to the next. A level step carries the clock of the
// cycle that made it, as it would have had when run in its cycle; steps of
// different channels land in the buffer in another order, which adds up to
// the same samples.

// n CPU cycles of the triangle from clock e0 on.
void TriangleOwed(uint32_t n, int32_t e0) {
  TNESTriangle& t = NESTriangle;
  if (t.Length == 0 || (t.Linear & 0x7F) == 0) return;
  int32_t timer = t.Timer;
  uint32_t at = 0;
  for (;;) {
    // Cycle at + timer takes the timer below 0.
    const uint32_t wrap = at + static_cast<uint32_t>(std::max<int32_t>(timer, 0));
    if (wrap >= n) {
      timer -= static_cast<int32_t>(n - at);
      break;
    }
    timer = TriangleStep(e0 + static_cast<int32_t>(wrap));
    at = wrap + 1;
  }
  t.Timer = static_cast<int16_t>(timer);
}

// m sound-unit cycles of a pulse channel; cycle j has the clock base + 2j.
void PulseOwed(TNESPulse& p, uint8_t channel, uint32_t m, int32_t base) {
  int32_t timer = p.Timer;
  if (p.Length == 0 && p.LastLevel == 0) {
    // Silent and staying silent over owed cycles (no length step among
    // them): no level to look at, so only the timer and the phase move. The
    // first expiry comes after the timer's count, each further one after
    // Period + 1 cycles.
    const uint32_t first = static_cast<uint32_t>(std::max<int32_t>(timer, 0));
    if (first >= m) {
      p.Timer = static_cast<int16_t>(timer - static_cast<int32_t>(m));
      return;
    }
    const uint32_t rest = m - first - 1;
    const uint32_t span = static_cast<uint32_t>(p.Period) + 1;
    const uint32_t more = rest / span;
    p.Phase = static_cast<uint8_t>((p.Phase + 1 + more) & 7);
    p.Timer = static_cast<int16_t>(p.Period - (rest - more * span));
    return;
  }
  uint32_t at = 0;
  for (;;) {
    const uint32_t wrap = at + static_cast<uint32_t>(std::max<int32_t>(timer, 0));
    if (wrap >= m) {
      timer -= static_cast<int32_t>(m - at);
      // A changed input is looked at in the first cycle even without a move.
      if (levelsDirty && at == 0 && m != 0) PulseLevel(p, channel, base);
      break;
    }
    if (levelsDirty && at == 0 && wrap != 0) PulseLevel(p, channel, base);
    timer = p.Period;
    p.Phase = (p.Phase + 1) & 7;
    PulseLevel(p, channel, base + 2 * static_cast<int32_t>(wrap));
    at = wrap + 1;
  }
  p.Timer = static_cast<int16_t>(timer);
}

// m sound-unit cycles of the noise channel.
void NoiseOwed(uint32_t m, int32_t base) {
  TNESNoise& n = NESNoise;
  int32_t timer = n.Timer;
  bool shifted = noiseShifted;
  uint32_t j = 0;
  while (j < m) {
    const bool audible = n.Length != 0 || n.LastLevel != 0;
    if (audible && ((levelsDirty && j == 0) || shifted)) {
      shifted = false;
      NoiseLevel(base + 2 * static_cast<int32_t>(j));
    }
    if (timer == 0) {
      timer = NoiseShift();
      shifted = true;
    }
    timer--;
    j++;
    // Cycles that only count the timer down: no level to look at, no shift.
    if (!(shifted && (n.Length != 0 || n.LastLevel != 0)) && timer > 0) {
      const uint32_t skip = std::min(static_cast<uint32_t>(timer), m - j);
      timer -= static_cast<int32_t>(skip);
      j += skip;
    }
  }
  n.Timer = static_cast<int16_t>(timer);
  noiseShifted = shifted;
}

// m sound-unit cycles of the DMC: expiries only while no sample plays, so
// the fetch finds nothing to read.
void DMCOwed(uint32_t m, int32_t base) {
  TNESDMC& d = NESDMC;
  int32_t timer = d.Timer;
  uint32_t j = 0;
  while (j < m) {
    if (timer == 0) timer = DMCExpiry();
    timer--;
    DMCLevel(base + 2 * static_cast<int32_t>(j));
    j++;
    if (timer > 0) {
      const uint32_t skip = std::min(static_cast<uint32_t>(timer), m - j);
      timer -= static_cast<int32_t>(skip);
      j += skip;
    }
  }
  d.Timer = static_cast<int16_t>(timer);
}

// n owed CPU cycles, the same as n calls of Cycle.
void RunOwed(uint32_t n) {
  if (n == 0) return;
  const int32_t e0 = NESAPUElapsed;
  const uint32_t first = (NESAPUParity & 1) ? 0 : 1;
  const uint32_t m = n > first ? (n - first + 1) / 2 : 0;  // sound-unit cycles
  NESAPUStatus = activeChannels;
  TriangleOwed(n, e0);
  if (m != 0) {
    const int32_t base = e0 + static_cast<int32_t>(first);
    NoiseOwed(m, base);
    DMCOwed(m, base);
    PulseOwed(NESPulse1, APU_PULSE1, m, base);
    PulseOwed(NESPulse2, APU_PULSE2, m, base);
    NESAPUTimer = static_cast<uint16_t>(NESAPUTimer - m);
    levelsDirty = false;
  }
  NESAPUParity += n;
  NESAPUElapsed = e0 + static_cast<int32_t>(n);
}

}  // namespace

void NESAPU_CatchUp() {
  const uint32_t owed = NESAPUState.Owed;
  NESAPUState.Owed = 0;
  NESAPUState.Slack = 0;  // the next cycle runs in place and looks again
  RunOwed(owed);
}

[[gnu::hot]] void NESAPU_ClockOwed() {
  NESAPU_CatchUp();
  Cycle();
  NESAPUState.Slack = CyclesThatMayBeOwed();
}

void NESAPU_Clock() {
  NESAPU_CatchUp();
  Cycle();
  CycleBudget--;
}

void NESAPU_PowerNTSC() { PowerCommon(NESAPUDMCRatesNTSC, 3729, 1789772); }
void NESAPU_PowerPAL() { PowerCommon(NESAPUDMCRatesPAL, 4157, 1662607); }

namespace {

// What a reset sets, before the cycles it takes.
void ResetChannels() {
  levelsDirty = true;
  NESAPUFrameMode = 0;
  NESAPUEnable = 0;
  NESAPUStatus = 0;
  NESAPUStep = 4;
  NESAPUTimer = 0;

  NESNoise.EnvDivider = 0;
  NESNoise.EnvVolume = 0;
  NESNoise.Length = 0;
  NESNoise.Timer = 0;
  NESNoise.Shift = 0x7FFF;
  NESNoise.Feedback = 13;

  NESTriangle.Length = 0;
  NESTriangle.Linear = 0;
  NESTriangle.StepCounter = 31;

  NESDMC.Address = 0;
  NESDMC.Remaining = 0;
  NESDMC.Timer = 0;
  NESDMC.ShiftReg = -1;
  NESDMC.Buffer = -1;
  NESDMC.Level = 0;
  NESDMC.Rate = dmcRates[15];
  NESDMC.BitCounter = 0;

  for (TNESPulse* p : {&NESPulse1, &NESPulse2}) {
    p->Timer = 0;
    p->Length = 0;
    p->LastLevel = 0;
    p->EnvDivider = 0;
    p->EnvVolume = 0;
    p->SweepDivider = 0;
    p->Phase = 7;
  }
  UpdateActiveChannels();
}

}  // namespace

void NESAPU_Reset() {
  NESAPU_CatchUp();
  ResetChannels();
  for (int i = 0; i < 3; i++) NESAPU_Clock();
}

void NESAPU_LoadDefaults() {
  PowerState(dmcRates, NESAPUPeriod);
  ResetChannels();
  SoundBuffer.clear(true);
}

void NESAPU_Init() {
  synths[0].emplace(3, 15);
  synths[1].emplace(3, 15);
  synths[2].emplace(2, 15);
  synths[3].emplace(2, 127);
  TBlip_Synth* const byChannel[5] = {&*synths[0], &*synths[0], &*synths[1], &*synths[2],
                                     &*synths[3]};
  std::copy(byChannel, byChannel + 5, channelSynths);
}

void NESAPU_SetVolume(double v) {
  apuVolume = v;
  channelSynths[APU_PULSE1]->volume(0.1128 * v);
  channelSynths[APU_TRIANGLE]->volume(0.12765 * v);
  channelSynths[APU_NOISE]->volume(0.0741 * v);
  channelSynths[APU_DMC]->volume(0.42545 * v);
}

int32_t NES_APU_ClocksForSamples(int32_t samples) {
  return SoundBuffer.count_clocks(samples) - NESAPUElapsed - static_cast<int32_t>(NESAPUState.Owed);
}

int32_t NES_APU_ReadSamples(int16_t* dest, int32_t maxSamples) {
  NESAPU_CatchUp();
  if (!FitsBuffer(BufferTime(NESAPUElapsed))) {
    // More sound time than the buffer holds: drop it and start afresh.
    SoundBuffer.clear(true);
    NESAPUElapsed = 0;
    if (maxSamples > 0) std::memset(dest, 0, static_cast<size_t>(maxSamples) * 4);
    return 0;
  }
  SoundBuffer.end_frame(NESAPUElapsed);
  const int32_t count = SoundBuffer.read_samples(dest, maxSamples);
  NESAPUElapsed = 0;
  return count;
}

// ---- register handlers ----

namespace {
void NESAPU_WritePulse1(uint32_t address) { WritePulse(NESPulse1, 0x01, address & 3); }
void NESAPU_WritePulse2(uint32_t address) { WritePulse(NESPulse2, 0x02, address & 3); }

void NESAPU_WriteTriangle(uint32_t address) {
  const uint32_t reg = address & 3;
  const uint8_t v = DataBus;
  NESTriangle.Regs[reg] = v;
  if (reg == 3 && LengthLoadAllowed(0x04, NESTriangle.Length)) {
    NESTriangle.Length = NESAPULengthTable[v >> 3];
    NESTriangle.Linear |= 0x80;
    UpdateActiveChannels();
  }
}

void NESAPU_WriteNoise(uint32_t address) {
  const uint32_t reg = address & 3;
  const uint8_t v = DataBus;
  levelsDirty = true;
  NESNoise.Regs[reg] = v;
  if (reg == 2) {
    NESNoise.Feedback = (v & 0x80) ? 8 : 13;
  } else if (reg == 3 && LengthLoadAllowed(0x08, NESNoise.Length)) {
    NESNoise.Length = NESAPULengthTable[v >> 3];
    NESNoise.EnvDivider = 0xFF;
    UpdateActiveChannels();
  }
}

void NESAPU_WriteDMC(uint32_t address) {
  const uint32_t reg = address & 3;
  const uint8_t v = DataBus;
  switch (reg) {
    case 0:
      if (!(v & 0x80)) NESIRQLine &= ~0x80;
      NESDMC.Regs[0] = v;
      NESDMC.Rate = dmcRates[v & 15];
      break;
    case 1: {
      // The output jumps by the table step between the two levels; the
      // channel draws that step at its next cycle.
      const uint8_t n = v & 0x7F;
      NESDMC.Regs[1] = v;
      NESDMC.LastLevel = static_cast<uint8_t>(NESAPUDMCLevels[NESDMC.Level] -
                                              NESAPUDMCLevels[n] + n);
      NESDMC.Level = n;
      break;
    }
    default:
      NESDMC.Regs[reg] = v;
      break;
  }
}

void NESAPU_WriteStatus(uint32_t) {
  const uint8_t v = DataBus;
  levelsDirty = true;
  NESIRQLine &= ~0x80;
  if (!(v & 0x01)) NESPulse1.Length = 0;
  if (!(v & 0x02)) NESPulse2.Length = 0;
  if (!(v & 0x04)) NESTriangle.Length = 0;
  if (!(v & 0x08)) NESNoise.Length = 0;
  if (!(v & 0x10)) {
    NESDMC.Remaining = 0;
  } else if (NESDMC.Remaining == 0) {
    DMCRestart();
    if (NESDMC.Buffer == -1) DMCFetch();
  }
  NESAPUEnable = v;
  UpdateActiveChannels();
}

void NESAPU_ReadStatus(uint32_t) {
  DataBus = static_cast<uint8_t>((DataBus & 0x20) | (NESIRQLine & 0xC0) | (NESAPUStatus & 0xDF));
  NESIRQLine &= ~0x40;
}

// The sequencer restarts from its timer: with bit 7 set the next sound-unit
// cycle runs step 0 (clocking everything at once), with bit 7 clear it only
// moves to step 1, so the first quarter-frame clock comes one period later.
void NESAPU_WriteFrame(uint32_t) {
  const uint8_t v = DataBus;
  if (v & 0x40) NESIRQLine &= ~0xC0;
  NESAPUFrameMode = v;
  NESAPUTimer = 0;
  NESAPUStep = (v & 0x80) ? 0 : 4;
}
}  // namespace

uint8_t NESAPU_PeekStatus() {
  NESAPU_CatchUp();
  return static_cast<uint8_t>((NESIRQLine & 0xC0) | (NESAPUStatus & 0xDF));
}

// ---- the save block "NAPU" ----
//
// Every channel, the frame sequencer, the cycle counters, the cycles owed,
// and the sound buffer's position, filter and the cells from its start that
// hold steps not yet read out. A file without it finds the unit as it stands
// after power-on and the buffer empty (NESAPU_LoadDefaults).

namespace {

void PackPulse(TStatePack& p, TNESPulse& c) {
  p.Bytes(c.Regs, sizeof(c.Regs));
  p.Field(c.Timer);
  p.Field(c.Length);
  p.Field(c.LastLevel);
  p.Field(c.EnvDivider);
  p.Field(c.EnvVolume);
  p.Field(c.SweepDivider);
  p.Field(c.Phase);
  p.Field(c.Period);
}

// The unit's record, and the sound buffer's values with its cells.
struct TSoundBufferState {
  int32_t Offset = 0;
  int32_t Accumulator = 0;
  uint16_t Cells[kSoundCells];
};

void PackState(TStatePack& p, TNESAPUState& a, TSoundBufferState& b) {
  PackPulse(p, a.Pulse1);
  PackPulse(p, a.Pulse2);
  TNESTriangle& t = a.Triangle;
  p.Bytes(t.Regs, sizeof(t.Regs));
  p.Field(t.Timer);
  p.Field(t.Length);
  p.Field(t.Linear);
  p.Field(t.StepCounter);
  TNESNoise& n = a.Noise;
  p.Bytes(n.Regs, sizeof(n.Regs));
  p.Field(n.EnvDivider);
  p.Field(n.EnvVolume);
  p.Field(n.Length);
  p.Field(n.Timer);
  p.Field(n.Shift);
  p.Field(n.Feedback);
  p.Field(n.LastLevel);
  TNESDMC& d = a.DMC;
  p.Bytes(d.Regs, sizeof(d.Regs));
  p.Field(d.Timer);
  p.Field(d.Level);
  p.Field(d.LastLevel);
  p.Field(d.Address);
  p.Field(d.Remaining);
  p.Field(d.Buffer);
  p.Field(d.ShiftReg);
  p.Field(d.BitCounter);
  p.Field(d.Rate);
  p.Field(a.Enable);
  p.Field(a.FrameMode);
  p.Field(a.Step);
  p.Field(a.Timer);
  p.Field(a.Status);
  p.Field(a.Parity);
  p.Field(a.Elapsed);
  p.Field(a.LevelsDirty);
  p.Field(a.NoiseShifted);
  p.Field(a.Owed);
  p.Field(a.Slack);
  p.Field(b.Offset);
  p.Field(b.Accumulator);
  for (uint16_t& cell : b.Cells) p.Field(cell);
}

// The buffer's values on their way to or from a file.
TSoundBufferState scratch;

// The unit's record and the buffer's values as a file holds them, over the
// unit as it stands.
TNESAPUState Unpack(const uint8_t* data, uint32_t size, TSoundBufferState& b) {
  TNESAPUState a = NESAPUState;
  TStatePack p(const_cast<uint8_t*>(data), size, true);
  PackState(p, a, b);
  return a;
}

void StateBeforeSave() {
  TNESAPUState a = NESAPUState;
  TSoundBufferState& b = scratch;
  b.Offset = SoundBuffer.offset_;
  b.Accumulator = SoundBuffer.accumulator;
  // The cells past the buffer's end are not there to keep: empty ones.
  for (uint32_t i = 0; i < kSoundCells; i++)
    b.Cells[i] = static_cast<int32_t>(i) < SoundBuffer.buffer_size_ + kBlipWidestImpulse && SoundBuffer.buffer_
                     ? SoundBuffer.buffer_[i]
                     : static_cast<uint16_t>(kBlipSampleBias);
  TStatePack p(stateData, kStateSize, false);
  PackState(p, a, b);
}

bool InRange(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

const char* CheckState(const uint8_t* data, uint32_t size) {
  TSoundBufferState& b = scratch;
  const TNESAPUState a = Unpack(data, size, b);
  for (const TNESPulse* c : {&a.Pulse1, &a.Pulse2})
    if (c->Phase > 7 || c->EnvVolume > 15 || c->LastLevel > 15 || c->Period > 0x7FF)
      return "pulse channel out of range";
  if (a.Noise.EnvVolume > 15 || a.Noise.LastLevel > 15 || (a.Noise.Feedback != 8 && a.Noise.Feedback != 13))
    return "noise channel out of range";
  if (a.DMC.Level > 127 || !InRange(a.DMC.Buffer, -1, 255) || !InRange(a.DMC.ShiftReg, -1, 255) ||
      std::find(dmcRates, dmcRates + 16, a.DMC.Rate) == dmcRates + 16)
    return "delta channel out of range";
  for (int16_t timer : {a.Pulse1.Timer, a.Pulse2.Timer, a.Triangle.Timer, a.Noise.Timer, a.DMC.Timer})
    if (!InRange(timer, 0, 0x7FF)) return "channel timer out of range";
  if (a.Step > 4) return "sequencer step out of range";
  // The sound clock stands inside the buffer.
  const int64_t time = static_cast<int64_t>(a.Elapsed) * SoundBuffer.factor_ + static_cast<uint32_t>(b.Offset);
  if (a.Elapsed < 0 || !FitsBuffer(time)) return "sound clock out of range";
  if (a.Owed > a.Slack || a.Slack > 1 + 2u * a.Timer) return "owed cycles out of range";
  // The samples not yet read lie in the cells the file holds.
  if ((static_cast<uint32_t>(b.Offset) >> kBlipBufferAccuracy) + kBlipWidestImpulse > kSoundCells)
    return "sound buffer position out of range";
  return nullptr;
}

void StateAfterLoad() {
  TSoundBufferState& b = scratch;
  NESAPUState = Unpack(stateData, kStateSize, b);
  UpdateActiveChannels();
  SoundBuffer.clear(true);
  SoundBuffer.offset_ = b.Offset;
  SoundBuffer.accumulator = b.Accumulator;
  if (SoundBuffer.buffer_) {
    const int32_t cells = std::min<int32_t>(kSoundCells, SoundBuffer.buffer_size_ + kBlipWidestImpulse);
    std::copy(b.Cells, b.Cells + cells, SoundBuffer.buffer_);
  }
}

}  // namespace
