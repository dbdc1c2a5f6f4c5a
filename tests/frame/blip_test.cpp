#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "frame/blip_buffer.h"
#include "frame/blip_synth.h"
#include "frame/crc32.h"
#include "tests/support/test_support.h"

using namespace testing_support;

namespace {

int64_t CellSum(const TBlip_Buffer& b) {
  int64_t sum = 0;
  for (int32_t i = 0; i < b.buffer_size_ + kBlipWidestImpulse; i++) sum += b.buffer_[i] - kBlipSampleBias;
  return sum;
}

int32_t Unit(const TBlip_Synth& s) { return s.impulse.offset & 0xFFFF; }

// A small buffer at 44100 Hz where one clock is one sample.
std::unique_ptr<TBlip_Buffer> SampleClockBuffer() {
  auto b = std::make_unique<TBlip_Buffer>();
  b->set_sample_rate(44100, 0);
  b->set_clock_rate(44100);
  return b;
}

std::vector<int16_t> ReadAll(TBlip_Buffer& b, int32_t count) {
  std::vector<int16_t> out(2 * static_cast<size_t>(count));
  EXPECT_EQ(b.read_samples(out.data(), count), count);
  return out;
}

// Where the output first reaches half of `level`, interpolated between samples.
double HalfCrossing(const std::vector<int16_t>& out, double level) {
  for (size_t i = 1; 2 * i < out.size(); i++) {
    double prev = out[2 * (i - 1)], cur = out[2 * i];
    if (cur >= level / 2) return static_cast<double>(i - 1) + (level / 2 - prev) / (cur - prev);
  }
  return -1;
}

}  // namespace

TEST(BlipBuffer, SharedBufferAndSizing) {
  EXPECT_EQ(&SoundBuffer, &SharedBlipBuffer);
  EXPECT_EQ(SharedBlipBuffer.buffer_size_, 65448);
  EXPECT_EQ(SharedBlipBuffer.length_, 1483);
  EXPECT_EQ(SharedBlipBuffer.bass_shift, 9);
  EXPECT_EQ(SharedBlipBuffer.samples_per_sec, 44100);

  TBlip_Buffer b;
  EXPECT_EQ(b.factor_, -1);
  EXPECT_EQ(b.buffer_, nullptr);
  b.set_clock_rate(1789773);
  ASSERT_EQ(b.set_sample_rate(44100, 100), 0);
  EXPECT_EQ(b.buffer_size_, 4455);
  EXPECT_EQ(b.length_, 100);
  // The clock factor set earlier is recomputed for the new rate.
  EXPECT_EQ(b.factor_, static_cast<int32_t>(44100.0 / 1789773 * 65536 + 0.5));
  for (int32_t i = 0; i < b.buffer_size_ + kBlipWidestImpulse; i++) ASSERT_EQ(b.buffer_[i], 0x7F7F);
}

TEST(BlipBuffer, RefusedSizesAreReported) {
  LogCapture log;
  TBlip_Buffer b;
  b.set_sample_rate(44100, 10);
  uint16_t* cells = b.buffer_;
  // More than 65447 samples: refused, the buffer stays as it was.
  EXPECT_EQ(b.set_sample_rate(44100, 1500), -1);
  EXPECT_TRUE(log.Contains("Unmet requirement"));
  EXPECT_EQ(b.buffer_, cells);
  EXPECT_EQ(b.buffer_size_, 486);
  // A length that cannot come out exact is reported, the buffer still usable.
  log.Clear();
  EXPECT_EQ(b.set_sample_rate(100, 5), 0);
  EXPECT_TRUE(log.Contains("Assertion failure"));
  EXPECT_EQ(b.buffer_size_, 1);
  EXPECT_EQ(b.samples_per_sec, 100);
  EXPECT_EQ(b.buffer_[0], 0x7F7F);
}

TEST(BlipBuffer, BassShift) {
  struct Case {
    int32_t rate, freq;
    uint8_t shift;
  } cases[] = {
      {44100, 0, 31}, {44100, 16, 9}, {44100, 1, 13}, {44100, 1000, 3},
      {44100, 100000, 24},  // negative result
  };
  for (const Case& c : cases) {
    TBlip_Buffer b;
    b.samples_per_sec = c.rate;
    b.bass_freq(c.freq);
    EXPECT_EQ(b.bass_shift, c.shift) << c.freq;
    EXPECT_EQ(b.bass_freq_, c.freq);
  }
}

TEST(BlipBuffer, ClocksForAFrame) {
  for (int32_t cps : {1789773, 1662607, 4194304, 3579545}) {
    auto b = SampleClockBuffer();
    b->set_clock_rate(cps);
    int32_t f = b->factor_;
    int32_t clocks = b->count_clocks(735);
    EXPECT_EQ(clocks, (735 * 65536) / f + 1) << cps;
    b->end_frame(clocks);
    EXPECT_GE(b->samples_avail(), 735);
    EXPECT_LE(b->samples_avail(), 736);
    // The fraction left over after reading counts towards the next frame.
    std::vector<int16_t> out(2 * 735);
    b->read_samples(out.data(), 735);
    int32_t rest = b->offset_;
    EXPECT_EQ(b->count_clocks(735), ((735 << 16) - rest) / f + 1);
    EXPECT_EQ(b->resampled_time(10), 10 * f + rest);
  }
}

TEST(BlipBuffer, ReadingEmptyAndZeroCounts) {
  auto b = SampleClockBuffer();
  b->end_frame(100);
  std::vector<int16_t> out(200, 123);
  EXPECT_EQ(b->read_samples(out.data(), 0), 0);
  EXPECT_EQ(b->samples_avail(), 100);
  EXPECT_EQ(out[0], 123);
  EXPECT_EQ(b->read_samples(out.data(), 80), 80);
  for (int i = 0; i < 160; i++) ASSERT_EQ(out[i], 0);
  EXPECT_EQ(out[160], 123);
  EXPECT_EQ(b->samples_avail(), 20);
  EXPECT_EQ(b->read_samples(out.data(), 1000), 20);
  EXPECT_EQ(b->read_samples(out.data(), 1000), 0);
}

TEST(BlipBuffer, SaturatedAccumulatorGivesHalfFullScale) {
  for (auto [acc, expected] : {std::pair{0x7FFFFFFF, 16383}, std::pair{-0x7FFFFFFF - 1, -16384},
                               std::pair{40000 << 15, 16383}, std::pair{1000 << 15, 500}}) {
    auto b = SampleClockBuffer();
    b->end_frame(1);
    b->accumulator = acc;
    int16_t out[2];
    ASSERT_EQ(b->read_samples(out, 1), 1);
    EXPECT_EQ(out[0], expected);
    EXPECT_EQ(out[1], expected);
  }
}

TEST(BlipSynth, EveryStepAddsExactlyDeltaTimesUnit) {
  // Every phase of both table halves (even and odd cells), for each width.
  for (int quality : {1, 2, 3, 5}) {
    TBlip_Synth synth(quality, 15);
    synth.volume(0.4);
    EXPECT_EQ(synth.width, quality <= 4 ? quality * 4 : 24);
    int32_t unit = Unit(synth);
    EXPECT_EQ(unit, static_cast<int32_t>(0.4 / 15 * 65536 + 0.5));
    EXPECT_EQ(synth.impulse.offset, unit * 65537);
    for (int32_t row = 0; row < 64; row++) {
      for (int32_t delta : {1, -1, 15, -15, 7}) {
        TBlip_Buffer b;
        b.set_sample_rate(44100, 10);
        int32_t time = (100 << 16) + (row << 11) + 0x3F;
        synth.offset(time, delta, &b);
        ASSERT_EQ(CellSum(b), static_cast<int64_t>(delta) * unit)
            << "quality " << quality << " row " << row << " delta " << delta;
        // The step stays inside the 24 cells from the sample position.
        int32_t s = time >> 16;
        for (int32_t i = 0; i < b.buffer_size_ + kBlipWidestImpulse; i++)
          if (i < s || i >= s + kBlipWidestImpulse) {
            ASSERT_EQ(b.buffer_[i], 0x7F7F) << i;
          }
      }
    }
  }
}

TEST(BlipSynth, StepResponseFollowsTheTimeAndDecays) {
  TBlip_Synth synth(3, 15);
  synth.volume(0.25);
  const double level = 15.0 * Unit(synth) / 2;  // output is halved
  double crossings[5];
  const int32_t fractions[5] = {0, 0x4000, 0x8000, 0xC000, 0x10000};
  for (int i = 0; i < 5; i++) {
    auto b = SampleClockBuffer();
    synth.offset(b->resampled_time(100) + fractions[i], 15, b.get());
    b->end_frame(6000);
    std::vector<int16_t> out = ReadAll(*b, 6000);
    // Nothing before the step's first cell; every pair has equal channels.
    for (int k = 0; k <= 106; k++) ASSERT_EQ(out[2 * k], 0) << k;
    for (int k = 0; k < 6000; k++) ASSERT_EQ(out[2 * k], out[2 * k + 1]);
    int16_t peak = 0;
    for (int k = 0; k < 6000; k++) peak = std::max(peak, out[2 * k]);
    EXPECT_GT(peak, level * 0.95);
    EXPECT_LT(peak, level * 1.10);
    // The high-pass lets the level fall back to 0.
    EXPECT_NEAR(out[2 * 5999], 0, 2);
    EXPECT_GT(out[2 * 130], out[2 * 1000]);
    crossings[i] = HalfCrossing(out, level);
  }
  // The output reaches half the step a fixed 11 samples after the step's
  // time, and a fraction of a sample moves it by that fraction.
  EXPECT_NEAR(crossings[0], 111.0, 0.25);
  for (int i = 1; i < 5; i++) EXPECT_NEAR(crossings[i] - crossings[0], i * 0.25, 0.08) << i;
}

TEST(BlipBuffer, ReadingInPiecesMatchesReadingAtOnce) {
  TBlip_Synth synth(2, 15);
  synth.volume(0.3);
  auto whole = SampleClockBuffer();
  auto pieces = SampleClockBuffer();
  // Steps up to the frame's last clock leave tails in the next frame's cells.
  auto frame = [&](TBlip_Buffer* b, int32_t first) {
    for (int32_t t = first; t < 735; t += 37) synth.offset(b->resampled_time(t), (t % 7) - 3, b);
    b->end_frame(735);
  };
  frame(whole.get(), 5);
  frame(pieces.get(), 5);
  std::vector<int16_t> a = ReadAll(*whole, 735);
  std::vector<int16_t> first = ReadAll(*pieces, 300);
  std::vector<int16_t> second = ReadAll(*pieces, 435);
  first.insert(first.end(), second.begin(), second.end());
  EXPECT_EQ(a, first);
  frame(whole.get(), 20);
  frame(pieces.get(), 20);
  EXPECT_EQ(ReadAll(*whole, 735), ReadAll(*pieces, 735));
  // The cells behind what is left are empty again.
  for (int32_t i = 24; i < pieces->buffer_size_ + kBlipWidestImpulse; i++)
    ASSERT_EQ(pieces->buffer_[i], 0x7F7F) << i;
}

TEST(BlipSynth, VolumeAndEqualizationRescaleTheTable) {
  TBlip_Synth synth(3, 15);
  synth.volume(0.5);
  std::vector<uint16_t> before(synth.impulses, synth.impulses + 2 * 32 * 12);
  synth.volume(0.5);  // same unit: nothing changes
  EXPECT_TRUE(std::equal(before.begin(), before.end(), synth.impulses));
  synth.volume(0.25);
  int32_t unit = Unit(synth);
  EXPECT_EQ(unit, static_cast<int32_t>(0.25 / 15 * 65536 + 0.5));
  // A new treble keeps the volume: steps still add exactly delta x unit.
  std::vector<uint16_t> base(synth.impulse.impulse, synth.impulse.impulse + 17 * 12);
  TBlip_Eq brighter(0.0, 12000, 44100);
  synth.impulse.treble_eq(brighter);
  EXPECT_FALSE(std::equal(base.begin(), base.end(), synth.impulse.impulse));
  EXPECT_EQ(Unit(synth), unit);
  TBlip_Buffer b;
  b.set_sample_rate(44100, 10);
  synth.offset((50 << 16) + 0x5800, -9, &b);
  EXPECT_EQ(CellSum(b), -9 * unit);
}

// Pins the fixed-point output, checked against a separate model of the
// arithmetic: every machine's sound CRCs rest on it.
TEST(BlipSynth, OutputOfAFixedSequence) {
  struct Case {
    int quality;
    double volume;
    int32_t clock;
    std::vector<std::pair<int32_t, int32_t>> steps;  // (clock, delta) in every frame
    int frames;
    uint32_t crc;
  } cases[] = {
      {3, 0.5, 1789773, {{0, 5}, {1000, -3}, {1001, 7}, {12345, -9}, {20000, 15}, {29000, -15}}, 3,
       0x150abd62u},
      {2, 0.37, 4194304, {{5, 4}, {777, -8}, {30000, 11}, {70000, -7}}, 2, 0x05104d6du},
  };
  for (const Case& c : cases) {
    TBlip_Synth synth(c.quality, 15);
    synth.volume(c.volume);
    TBlip_Buffer b;
    b.set_sample_rate(44100, 0);
    b.set_clock_rate(c.clock);
    std::vector<int16_t> all;
    for (int f = 0; f < c.frames; f++) {
      int32_t clocks = b.count_clocks(735);
      for (auto [t, d] : c.steps) synth.offset(b.resampled_time(t), d, &b);
      b.end_frame(clocks);
      int16_t out[2 * 735];
      int32_t n = b.read_samples(out, 735);
      ASSERT_EQ(n, 735);
      all.insert(all.end(), out, out + 2 * n);
    }
    EXPECT_EQ(CRC32_Update(0, all.data(), all.size() * 2), c.crc) << c.quality;
  }
}
