// The Commodore 64's SID: envelope rates from the LFSR counters, the
// exponential decay breakpoints, the waveforms, the delayed register writes,
// OSC3 and ENV3, the mix and the resampling to the host rate.
#include <gtest/gtest.h>

#include <vector>

#include "systems/c64/c64_sid.h"
#include "tests/systems/c64/c64_fixture.h"

namespace {

using c64test::Read;
using c64test::Write;

class C64SIDTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(c64test::LoadMachine(temp)); }
  // A register write as the processor makes it: it takes effect at the end
  // of the next SID cycle.
  static void Poke(uint8_t reg, uint8_t value) {
    Write(static_cast<uint16_t>(0xD400 + reg), value);
    C64_SID_Cycle();
  }
  static void Cycles(int n) {
    for (int i = 0; i < n; i++) C64_SID_Cycle();
  }
  testing_support::TempFolders temp;
};

TEST_F(C64SIDTest, WritesTakeEffectAtTheEndOfTheNextCycle) {
  Write(0xD400, 0x34);
  EXPECT_EQ(C64SID.Voice[0].Frequency, 0);
  C64_SID_Cycle();
  EXPECT_EQ(C64SID.Voice[0].Frequency, 0x34);
  Write(0xD400, 0x11);
  Write(0xD401, 0x22);  // a second write in the same cycle replaces the first
  C64_SID_Cycle();
  EXPECT_EQ(C64SID.Voice[0].Frequency, 0x2234);
  Write(0xD419, 0x00);  // read-only: ignored
  C64_SID_Cycle();
  EXPECT_EQ(Read(0xD419), 0xFF);
}

// Attack rate 0 steps every 9 cycles up to 255, where sustain $F holds.
TEST_F(C64SIDTest, AttackRateZeroStepsEveryNineCycles) {
  Poke(5, 0x00);
  Poke(6, 0xF0);
  Poke(4, 0x01);  // gate on
  std::vector<int> steps;
  uint8_t level = C64SID.Voice[0].Level;
  for (int cycle = 0; cycle < 9 * 260; cycle++) {
    C64_SID_Cycle();
    if (C64SID.Voice[0].Level != level) {
      steps.push_back(cycle);
      level = C64SID.Voice[0].Level;
    }
  }
  // The first step comes as the attack starts (the exponential counter
  // still matches), the others every rate period.
  ASSERT_EQ(steps.size(), 255u);
  for (size_t i = 2; i < steps.size(); i++) ASSERT_EQ(steps[i] - steps[i - 1], 9) << "step " << i;
  EXPECT_EQ(C64SID.Voice[0].Level, 255);
  EXPECT_EQ(Read(0xD41C), 0) << "ENV3 is voice 3's";
}

// Release from 255 at rate 0: one step a rate period down to 93, then 2, 4,
// 8, 16 and 30 periods a step below the breakpoints 93, 54, 26, 14 and 6,
// stopping at 0. (The first step after 93 takes one cycle more: from there
// on a step waits a cycle for the exponential counter's match.)
TEST_F(C64SIDTest, ReleasePassesTheExponentialBreakpoints) {
  Poke(14 + 5, 0x00);
  Poke(14 + 6, 0xF0);
  Poke(14 + 4, 0x01);
  Cycles(9 * 260);
  ASSERT_EQ(C64SID.Voice[2].Level, 255);
  Poke(14 + 4, 0x00);  // gate off
  std::vector<int> at(256, -1);
  for (int cycle = 0; cycle < 9 * 1600; cycle++) {
    C64_SID_Cycle();
    at[C64SID.Voice[2].Level] = at[C64SID.Voice[2].Level] < 0 ? cycle : at[C64SID.Voice[2].Level];
  }
  EXPECT_EQ(C64SID.Voice[2].Level, 0);
  EXPECT_EQ(Read(0xD41C), 0);
  struct Span {
    int From, Periods;  // the step from level From to From - 1
  } spans[] = {{200, 1}, {94, 1}, {92, 2}, {60, 2}, {54, 4}, {30, 4}, {26, 8}, {15, 8},
               {14, 16}, {7, 16}, {6, 30}, {1, 30}};
  for (const Span& s : spans) EXPECT_EQ(at[s.From - 1] - at[s.From], 9 * s.Periods) << "from " << s.From;
  EXPECT_EQ(at[92] - at[93], 9 * 2 + 1);
}

TEST_F(C64SIDTest, PulseWidthHalfIsASquareWave) {
  Poke(2, 0x00);
  Poke(3, 0x08);
  Poke(0, 0x00);
  Poke(1, 0x10);  // $1000: 4096 cycles a period
  Poke(4, 0x41);
  Cycles(5000);  // somewhere inside a period
  int zeros = 0, ones = 0;
  for (int i = 0; i < 4096; i++) {
    C64_SID_Cycle();
    const uint16_t out = C64SID.Voice[0].Output;
    const bool firstHalf = (C64SID.Voice[0].Phase >> 12) < 0x800;
    ASSERT_EQ(out, firstHalf ? 0 : 0xFFF) << "phase " << std::hex << C64SID.Voice[0].Phase;
    (out ? ones : zeros)++;
  }
  EXPECT_EQ(zeros, 2048);
  EXPECT_EQ(ones, 2048);
}

// The last selected waveform wins: triangle with pulse is the pulse.
TEST_F(C64SIDTest, CombinedWaveformsGiveTheLastSelected) {
  Poke(14 + 3, 0x08);
  Poke(14 + 1, 0x20);
  Poke(14 + 4, 0x51);
  const TC64SIDVoice& v = C64SID.Voice[2];
  int high = 0;
  for (int i = 0; i < 3000; i++) {
    C64_SID_Cycle();
    ASSERT_EQ(v.Output, (v.Phase >> 12) < 0x800 ? 0 : 0xFFF) << "phase " << std::hex << v.Phase;
    high += v.Output != 0;
  }
  EXPECT_GT(high, 1000);
  EXPECT_EQ(Read(0xD41B), v.Output >> 4) << "OSC3";
  Poke(14 + 4, 0x11);  // triangle alone: up to $FFE and down again
  for (int i = 0; i < 3000; i++) {
    C64_SID_Cycle();
    const uint32_t t = v.Phase >> 12;
    ASSERT_EQ(v.Output, ((t & 0x800) ? ~t & 0x7FF : t) << 1);
  }
}

TEST_F(C64SIDTest, VolumeZeroIsSilentWhileOSC3Runs) {
  Poke(14 + 1, 0x40);
  Poke(14 + 4, 0x21);  // sawtooth on voice 3, gate on
  Poke(14 + 5, 0x00);
  Poke(14 + 6, 0xF0);
  Poke(24, 0x00);
  C64SID.SampleCount = 0;
  Cycles(5000);
  for (uint32_t i = 0; i < 5000; i++) ASSERT_EQ(C64SID.Samples[i], 0);
  EXPECT_NE(Read(0xD41B), 0) << "OSC3 follows voice 3";
  Poke(24, 0x0F);
  C64SID.SampleCount = 0;
  C64_SID_Cycle();
  const TC64SIDVoice& v = C64SID.Voice[2];
  EXPECT_EQ(C64SID.Samples[0], ((v.Output * v.Level >> 8) * 15) >> 4);
}

// 16421 samples a frame to 735 host samples: each the last of its stretch
// of 22 or 23.
TEST_F(C64SIDTest, ResamplingTakesEvery22ndOr23rdSample) {
  C64SID.ResamplePos = 0;
  C64SID.SampleCount = 16421;
  for (uint32_t i = 0; i < 16421; i++) C64SID.Samples[i] = static_cast<int16_t>(i);
  std::vector<int16_t> out(2 * 735);
  C64_SID_ReadSamples(out.data(), 735);
  EXPECT_EQ(C64SID.SampleCount, 0u);
  int previous = -1;
  for (int i = 0; i < 735; i++) {
    ASSERT_EQ(out[2 * i], out[2 * i + 1]);
    const int step = out[2 * i] - previous;
    ASSERT_TRUE(step == 22 || step == 23) << "sample " << i << " step " << step;
    previous = out[2 * i];
  }
  EXPECT_EQ(previous, 16420) << "the frame's last sample ends it";
}

}  // namespace
