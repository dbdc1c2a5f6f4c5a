// The Master System's sound chip, attached on its own, against a recording
// synthesiser: register-write scripts give steps at the times and with the
// heights the channels' clocks make; periodic noise after the reset makes
// none; a frame is 735 samples in NTSC and PAL; steps past the buffer are
// dropped.
#include <gtest/gtest.h>

#include <vector>

#include "frame/blip_buffer.h"
#include "frame/bus.h"
#include "frame/chip.h"
#include "frame/sched.h"
#include "loader/gamepak.h"
#include "sega/sms/sms_psg.h"

namespace {

struct TStep {
  int Channel;
  int32_t Clock;
  int32_t Delta;
  bool operator==(const TStep& o) const { return Channel == o.Channel && Clock == o.Clock && Delta == o.Delta; }
};
void PrintTo(const TStep& s, std::ostream* os) { *os << "{" << s.Channel << ", " << s.Clock << ", " << s.Delta << "}"; }

std::vector<TStep> steps;
void Record(uint8_t channel, int32_t clock, int32_t delta) { steps.push_back({channel, clock, delta}); }

class SMSSound : public ::testing::Test {
 protected:
  void SetUp() override {
    GamePak_Dismantle();
    Bus_ResetHandlers();
    Chip_Attach(SMSPSGChip);
    SMSPSGStepHook = Record;
    steps.clear();
  }
  void TearDown() override {
    SMSPSGStepHook = SMS_PSG_SynthStep;
    GamePak_Dismantle();
  }
  void Write(std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) {
      DataBus = b;
      SMS_PSG_Write(0x7F);
    }
  }
  void Clocks(int n) {
    for (int i = 0; i < n; i++) SMS_PSG_Clock();
  }
  // Past the first channel clock, where every channel's level leaves the
  // power-on 0 for 15; the steps so far forgotten.
  void Settle() {
    Clocks(16);
    steps.clear();
  }
};

// The first channel clock comes with the 16th Z80 clock; from power-on every
// channel steps up to level 15 there.
TEST_F(SMSSound, PowerOnLevelsStepToFifteen) {
  Clocks(16);
  EXPECT_EQ(steps, (std::vector<TStep>{{0, 15, 15}, {1, 15, 15}, {2, 15, 15}, {3, 15, 15}}));
  steps.clear();
  Clocks(16 * 100);
  EXPECT_TRUE(steps.empty()) << "attenuation 15 is silence";
}

// A tone flips every period + 1 channel clocks (16 Z80 clocks each) between
// 15 and its attenuation.
TEST_F(SMSSound, ToneScripts) {
  struct Row {
    const char* Name;
    std::vector<uint8_t> Writes;
    int Clocks;
    std::vector<TStep> Steps;
  } rows[] = {
      {"tone 0, period 2, attenuation 0",
       {0x82, 0x00, 0x90},
       16 * 10,
       {{0, 31 + 16 * 3, -15}, {0, 31 + 16 * 6, 15}, {0, 31 + 16 * 9, -15}}},
      {"tone 1, period $011, attenuation 5: steps of 10",
       {0xA1, 0x01, 0xB5},
       16 * 40,
       {{1, 31 + 16 * 18, -10}, {1, 31 + 16 * 36, 10}}},
      {"tone 2, period 0 (a flip every channel clock), attenuation 10",
       {0xD0, 0xC0, 0x00, 0xDA},  // the data byte after $C0 sets bits 4-9
       16 * 3,
       {{2, 47, -5}, {2, 63, 5}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    SetUp();
    Settle();
    for (uint8_t b : r.Writes) Write({b});
    Clocks(r.Clocks);
    EXPECT_EQ(steps, r.Steps);
  }
}

// A latch of attenuation 15 silences the tone: no further steps.
TEST_F(SMSSound, AttenuationFifteenSilencesATone) {
  Settle();
  Write({0x80, 0x00, 0x90});  // period 0: a flip every channel clock
  Clocks(16 * 5);
  EXPECT_EQ(steps.size(), 4u);
  Write({0x9F});
  steps.clear();
  Clocks(16 * 2);
  EXPECT_LE(steps.size(), 1u) << "at most the step back to 15";
  steps.clear();
  Clocks(16 * 50);
  EXPECT_TRUE(steps.empty());
}

// Periodic noise right after the reset rotates a register of 1 bits: its
// level never changes, so after the step to the new attenuation there are
// no steps; white noise mixes the bits and steps.
TEST_F(SMSSound, PeriodicNoiseAfterResetMakesNoSteps) {
  Settle();
  Write({0xE0, 0xF0});  // periodic, rate 0; attenuation 0
  Clocks(16 * 2000);
  EXPECT_EQ(steps, (std::vector<TStep>{{3, 31, -15}}));
  SetUp();
  Settle();
  Write({0xE4, 0xF0});  // white noise
  Clocks(16 * 20000);
  EXPECT_GT(steps.size(), 100u);
}

// Rate 3 reloads the noise counter from tone 2's period at each reload, and
// the register shifts once every two reloads.
TEST_F(SMSSound, NoiseRateThreeFollowsToneTwo) {
  Settle();
  Write({0xC4, 0x00});  // tone 2 period 4
  Write({0xE7, 0xF0});  // white noise, rate 3; attenuation 0
  Clocks(16 * 2000);
  ASSERT_GE(steps.size(), 10u);
  // Every noise step lies on a shift: 2 x (period + 1) channel clocks apart
  // or a multiple of it.
  for (size_t i = 1; i < steps.size(); i++) {
    if (steps[i].Channel != 3) continue;
    EXPECT_EQ((steps[i].Clock - steps[0].Clock) % (16 * 2 * 5), 0) << i;
  }
  SMSPSG.Tone[2].Period = 0x3FF;
  SMSPSG.NoiseCounter = 0;
  Clocks(16 * 2);
  EXPECT_EQ(SMSPSG.NoiseCounter, 0x3FF - 1) << "reloaded from the current period";
}

// A data byte after a latch of the noise control sets the control again
// from its low 4 bits; writing the control does not reload the register.
TEST_F(SMSSound, NoiseControlDataByte) {
  SMSPSG.NoiseShift = 0x1234;
  Write({0xE0});
  EXPECT_EQ(SMSPSG.NoiseControl, 0);
  Write({0x05});
  EXPECT_EQ(SMSPSG.NoiseControl, 5);
  Write({0x7E});
  EXPECT_EQ(SMSPSG.NoiseControl, 0x0E);
  EXPECT_EQ(SMSPSG.NoiseShift, 0x1234);
}

// A frame is the clocks the buffer needs for 735 samples at 3579545 Hz
// (3546893 Hz PAL), and gives 735 samples frame after frame.
TEST_F(SMSSound, SevenHundredThirtyFiveSamplesAFrame) {
  SMSPSGStepHook = SMS_PSG_SynthStep;
  Write({0x88, 0x08, 0x92});
  std::vector<int16_t> samples(2 * 735);
  for (int pal = 0; pal < 2; pal++) {
    if (pal) SMS_PSG_SetPAL();
    const int64_t expected = (pal ? 3546893LL : 3579545LL) * 735 / 44100;
    for (int frame = 0; frame < 5; frame++) {
      const int32_t clocks = SMS_PSG_ClocksForSamples(735);
      EXPECT_NEAR(clocks, expected, expected / 1000) << frame;  // the buffer's 16.16 step
      CycleBudget = clocks;
      Clocks(clocks);
      EXPECT_EQ(CycleBudget, 0);
      EXPECT_EQ(SMS_PSG_ReadSamples(samples.data(), 735), 735) << frame;
      EXPECT_EQ(SMSPSG.SoundClock, 0);
    }
  }
}

// Sound time far past the buffer (the debugger stepping between frames keeps
// counting SoundClock): its steps are dropped and the read-out starts afresh.
TEST_F(SMSSound, StepsPastTheBufferAreDropped) {
  SMSPSGStepHook = SMS_PSG_SynthStep;
  Write({0x80, 0x00, 0x90});
  // Just past the buffer's last cell (a step there would write past its
  // end), and far past it.
  const int32_t pastTheEnd = static_cast<int32_t>((int64_t{SoundBuffer.buffer_size_ + 50} << 16) / SoundBuffer.factor_);
  for (int32_t clock : {pastTheEnd, 20000000}) {
    SCOPED_TRACE(clock);
    SMSPSG.SoundClock = clock;
    Clocks(16 * 20);
    std::vector<int16_t> samples(2 * 735, 7);
    EXPECT_EQ(SMS_PSG_ReadSamples(samples.data(), 735), 0);
    EXPECT_EQ(samples[0], 0);
    EXPECT_EQ(SMSPSG.SoundClock, 0);
    Clocks(SMS_PSG_ClocksForSamples(735));
    EXPECT_EQ(SMS_PSG_ReadSamples(samples.data(), 735), 735);
  }
}

}  // namespace
