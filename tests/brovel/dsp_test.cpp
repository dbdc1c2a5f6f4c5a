// Super Brovel's sound DSP (BrovelDSP): voices, envelopes, echo, the mix
// at its loudest, our tune at its pitches, and states that go on sounding
// (or, without the working-state chunk, fall silent).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "bench/runner_harness.h"
#include "brovel/core/gamepak.h"
#include "brovel/core/settings.h"
#include "brovel/core/state_file.h"
#include "frame/common.h"
#include "platform/host.h"
#include "tests/brovel/picture_fixture.h"
#include "tests/brovel/sound_fixture.h"
#include "tests/brovel/state_chunks.h"

namespace brovel_test {
namespace {

constexpr uint16_t kDirectory = 0x0400;
constexpr uint16_t kSample = 0x0500;

void W(uint8_t reg, uint8_t value) {
  DSP_WriteAddress(reg);
  DSP_WriteData(value);
}
uint8_t R(uint8_t reg) {
  DSP_WriteAddress(reg);
  return DSP_ReadData();
}

// A BRR block at address: header, then 16 nibbles.
void Block(uint16_t at, uint8_t header, const int (&n)[16]) {
  Apu.Ram[at] = header;
  for (int i = 0; i < 8; i++) Apu.Ram[at + 1 + i] = static_cast<uint8_t>(((n[2 * i] & 15) << 4) | (n[2 * i + 1] & 15));
}
void Directory(uint8_t srcn, uint16_t start, uint16_t loop) {
  const uint16_t at = static_cast<uint16_t>(kDirectory + srcn * 4);
  Apu.Ram[at] = static_cast<uint8_t>(start);
  Apu.Ram[at + 1] = static_cast<uint8_t>(start >> 8);
  Apu.Ram[at + 2] = static_cast<uint8_t>(loop);
  Apu.Ram[at + 3] = static_cast<uint8_t>(loop >> 8);
}
// Voice v on sample srcn at the pitch, with the ADSR or GAIN bytes.
void Voice(int v, uint8_t srcn, uint16_t pitch, uint8_t adsr1, uint8_t adsr2, uint8_t gain) {
  const uint8_t b = static_cast<uint8_t>(v * 16);
  W(b + 0, 0x7F);
  W(b + 1, 0x7F);
  W(b + 2, static_cast<uint8_t>(pitch));
  W(b + 3, static_cast<uint8_t>(pitch >> 8));
  W(b + 4, srcn);
  W(b + 5, adsr1);
  W(b + 6, adsr2);
  W(b + 7, gain);
}

class BrovelDSP : public ::testing::Test {
 protected:
  void SetUp() override {
    PowerUpSound();
    W(0x5D, kDirectory >> 8);
  }
  // n output samples; the left channel of each.
  std::vector<int16_t> Mix(int lines) {
    Dsp.OutputPos = 0;
    for (int i = 0; i < lines; i++) DSP_MixLine();
    std::vector<int16_t> left;
    for (uint32_t i = 0; i < Dsp.OutputPos / 4; i++) left.push_back(Dsp.Output[2 * i]);
    return left;
  }
};

const int kOnes[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

TEST_F(BrovelDSP, ResetRows) {
  EXPECT_EQ(Dsp.MasterLeft, 128);
  EXPECT_EQ(Dsp.Voice[3].VolumeRight, 128);
  EXPECT_EQ(R(0x00), 0x80);
  EXPECT_EQ(R(0x6C), 0xE0);
  W(0x0C, 0x80);  // a write sign-extends $80
  EXPECT_EQ(Dsp.MasterLeft, -128);
  // Register addresses $80-$FF reach $00-$7F.
  W(0x83, 0xFF);
  EXPECT_EQ(R(0x03), 0x3F);  // P(H) keeps 6 bits
}

TEST_F(BrovelDSP, PitchZeroRepeatsTheFirstSample) {
  const int n[16] = {1, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
  Block(kSample, 0xC3, n);
  Directory(0, kSample, kSample);
  Voice(0, 0, 0, 0x00, 0x00, 0x3F);
  W(0x4C, 0x01);
  const std::vector<int16_t> out = Mix(20);
  EXPECT_EQ(Dsp.Voice[0].Position, 0);
  EXPECT_EQ(Dsp.Voice[0].BlockAddress, kSample + 9);
  for (size_t i = 2; i < out.size(); i++) EXPECT_EQ(out[i], out[1]) << i;
  EXPECT_NE(out[1], 0);
}

TEST_F(BrovelDSP, EndWithoutLoopReleasesThenFallsSilent) {
  Block(kSample, 0xC1, kOnes);  // END, no LOOP
  Directory(0, kSample, kSample);
  Voice(0, 0, 0x1000, 0x00, 0x00, 0x7F);  // GAIN direct: $7F x 256
  W(0x4C, 0x01);
  EXPECT_EQ(R(0x7C), 0x00);
  Mix(7);  // 21 samples: 15.2 source samples
  EXPECT_EQ(R(0x7C), 0x00);
  Mix(1);  // the block used up
  EXPECT_EQ(R(0x7C), 0x01);
  EXPECT_EQ(Dsp.Voice[0].EnvelopeStep, kStepRelease);
  const int32_t level = Dsp.Voice[0].Envelope;
  Mix(1);
  EXPECT_EQ(Dsp.Voice[0].Envelope, level - 3 * 128);
  Mix(100);
  EXPECT_EQ(Dsp.KeyLatch, 0);
  EXPECT_EQ(R(0x09), 0);  // OUTX
  EXPECT_EQ(R(0x08), 0);  // ENVX
  // A key-on clears the ENDX bits of its own voices.
  EXPECT_EQ(R(0x7C), 0x01);
  W(0x4C, 0x02);
  EXPECT_EQ(R(0x7C), 0x01);
  W(0x4C, 0x01);
  EXPECT_EQ(R(0x7C), 0x00);
  // ENDX reads 0 after any write.
  W(0x7C, 0xFF);
  EXPECT_EQ(R(0x7C), 0);
}

TEST_F(BrovelDSP, LoopUsesTheCurrentSourcesLoopAddress) {
  Block(kSample, 0xC3, kOnes);
  Block(kSample + 9, 0xC3, kOnes);
  Directory(0, kSample, kSample + 9);
  Directory(1, kSample + 0x40, kSample);
  Voice(0, 0, 0x3FFF, 0x8F, 0xE0, 0);
  W(0x4C, 0x01);
  Mix(3);  // 9 samples: the first block used up at the 7th
  EXPECT_EQ(R(0x7C), 0x01);
  EXPECT_EQ(Dsp.Voice[0].BlockAddress, kSample + 18);
  W(0x7C, 0);
  W(0x04, 1);  // the next loop reads source 1's loop address
  Mix(2);      // at the 13th
  EXPECT_EQ(R(0x7C), 0x01);
  EXPECT_EQ(Dsp.Voice[0].BlockAddress, kSample + 9);
}

TEST_F(BrovelDSP, EnvelopeRows) {
  Block(kSample, 0xC3, kOnes);
  Directory(0, kSample, kSample);
  // Sustain level 7 written in the decay: the signed comparison never ends it.
  Voice(0, 0, 0x1000, 0xFF, 0x00, 0);
  W(0x4C, 0x01);
  TDspVoice& v = Dsp.Voice[0];
  v.EnvelopeStep = kStepDecay;
  v.PeriodCounter = 1;
  v.Envelope = 20000;
  W(0x06, 0xE0);
  Mix(100);
  EXPECT_EQ(v.EnvelopeStep, kStepDecay);
  EXPECT_LT(v.Envelope, 20000);
  // At the end of an attack the same level goes straight to sustain.
  v.EnvelopeStep = kStepAttack;
  v.PeriodCounter = 1;
  v.Envelope = 32700;
  Mix(1);
  EXPECT_EQ(v.EnvelopeStep, kStepSustain);
  // A key-on while releasing attacks from the level reached.
  W(0x5C, 0x01);
  v.Envelope = 10000;
  W(0x5C, 0x00);
  W(0x4C, 0x01);
  EXPECT_EQ(v.EnvelopeStep, kStepAttackStart);
  EXPECT_EQ(v.Envelope, 10000);
  Mix(1);
  EXPECT_EQ(v.Envelope, 10000 + 3 * 512);
  // FLG bit 7 keys off every voice.
  W(0x6C, 0x80);
  EXPECT_EQ(v.EnvelopeStep, kStepRelease);
}

// GAIN modes at rate 31 (every sample), three samples from a level.
TEST_F(BrovelDSP, GainRows) {
  Block(kSample, 0xC3, kOnes);
  Directory(0, kSample, kSample);
  struct Row {
    uint8_t Gain;
    int32_t From, To;
  };
  const Row rows[] = {
      {0x40, 1000, 0x40 * 256},  // direct
      {0x9F, 1000, 0},           // linear decrease, not below 0
      {0xBF, 32767, 32386},      // exponential: -1/256 each
      {0xDF, 32000, 32767},      // linear increase, not above 32767
      {0xFF, 0x5F00, 0x5F00 + 512 + 128 + 128},  // bent above $6000
  };
  for (const Row& r : rows) {
    Voice(0, 0, 0x1000, 0x00, 0x00, r.Gain);
    W(0x4C, 0x01);
    TDspVoice& v = Dsp.Voice[0];
    ASSERT_EQ(v.EnvelopeStep, kStepGain);
    v.Envelope = r.From;
    v.PeriodCounter = 1;
    Mix(1);
    EXPECT_EQ(v.Envelope, r.To) << std::hex << int(r.Gain);
    // ADSR1 with bit 7 does not leave GAIN before the next key-on.
    W(0x05, 0x8F);
    EXPECT_EQ(v.EnvelopeStep, kStepGain);
  }
}

// With echo on and the main mix at 0, a held voice comes back after the
// echo's length: 16 samples for EDL 0, 256 for EDL 15; never with FLG bit 5.
TEST_F(BrovelDSP, EchoDelayRows) {
  Block(kSample, 0xC3, kOnes);
  Directory(0, kSample, kSample);
  struct Row {
    uint8_t Edl, Flg;
    int FirstSound;  // -1: none in 300 samples
  };
  for (const Row r : {Row{0, 0x00, 16}, Row{15, 0x00, 256}, Row{0, 0x20, -1}}) {
    PowerUpSound();
    W(0x5D, kDirectory >> 8);
    Block(kSample, 0xC3, kOnes);
    Directory(0, kSample, kSample);
    Voice(0, 0, 0x1000, 0x00, 0x00, 0x3F);
    W(0x0C, 0);
    W(0x1C, 0);
    W(0x2C, 0x7F);
    W(0x3C, 0x7F);
    W(0x4D, 0x01);
    W(0x7D, r.Edl);
    W(0x6C, r.Flg);
    W(0x4C, 0x01);
    const std::vector<int16_t> out = Mix(100);
    int first = -1;
    for (size_t i = 0; i < out.size() && first < 0; i++)
      if (out[i] != 0) first = static_cast<int>(i);
    EXPECT_EQ(first, r.FirstSound) << int(r.Edl) << " " << int(r.Flg);
  }
}

// Eight voices at full level, every volume at -128, echo fed back at -128:
// the products and sums stay in range (the sanitizer stops on an
// overflow) and the output is clamped.
TEST_F(BrovelDSP, LoudestMixStaysInRange) {
  const int n[16] = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
  Block(kSample, 0xF7, n);  // range 15, filter 1: clamped to 16 bits
  Directory(0, kSample, kSample);
  for (int v = 0; v < 8; v++) {
    Voice(v, 0, 0x3FFF, 0x00, 0x00, 0x7F);
    W(static_cast<uint8_t>(v * 16), 0x80);
    W(static_cast<uint8_t>(v * 16 + 1), 0x80);
  }
  for (uint8_t reg : {0x0C, 0x1C, 0x2C, 0x3C, 0x0D}) W(reg, 0x80);
  W(0x4D, 0xFF);
  W(0x7D, 0x00);
  W(0x6C, 0x00);
  W(0x4C, 0xFF);
  std::vector<int16_t> out;
  for (int f = 0; f < 20; f++) {
    const std::vector<int16_t> block = Mix(244);
    out.insert(out.end(), block.begin(), block.end());
  }
  EXPECT_EQ(Dsp.Voice[0].Samples[15], 32767);
  EXPECT_EQ(out.back(), 32767);
}

// ---- our tune ----

std::vector<uint8_t> Tune() { return testing_support::ReadFile(TunePath()); }

// Rising zero crossings of the left channel, linearly placed between
// samples: the frequency over the span from the first to the last.
double Frequency(const std::vector<int16_t>& left) {
  double first = -1, last = -1;
  int count = 0;
  for (size_t i = 1; i < left.size(); i++) {
    if (left[i - 1] < 0 && left[i] >= 0) {
      const double t = static_cast<double>(i - 1) + static_cast<double>(-left[i - 1]) / (left[i] - left[i - 1]);
      if (first < 0) first = t;
      last = t;
      count++;
    }
  }
  return count > 1 ? (count - 1) * 44100.0 / (last - first) : 0;
}

TEST_F(BrovelDSP, OurTunePlaysItsScaleAtPitch) {
  ASSERT_TRUE(LoadSpc(Tune()));
  const double scale[8] = {261.63, 293.66, 329.63, 349.23, 392.00, 440.00, 493.88, 523.25};
  std::vector<std::vector<int16_t>> notes(9);
  std::vector<int16_t> all;
  for (int frame = 0; frame < 200 && Apu.OutPort[0] != 8; frame++) {
    std::vector<int16_t> block;
    SoundFrame(&block);
    all.insert(all.end(), block.begin(), block.end());
    const uint8_t note = Apu.OutPort[0];
    // Each note's frames, the left channel.
    if (note < 8)
      for (size_t i = 0; i < block.size(); i += 2) notes[note].push_back(block[i]);
  }
  ASSERT_EQ(Apu.OutPort[0], 8);
  for (int i = 0; i < 8; i++) {
    SCOPED_TRACE(i);
    // Leave out the first two frames and the release and rest at the end.
    ASSERT_GT(notes[i].size(), 10u * 735);
    const std::vector<int16_t> middle(notes[i].begin() + 2 * 732, notes[i].end() - 5 * 732);
    const double f = Frequency(middle);
    EXPECT_NEAR(f / scale[i], 1.0, 0.005) << f;
  }
  // The whole tune's sound, as the runner's --wav writes it.
  EXPECT_EQ(Runner_SamplesCRC(0, all.data(), all.size()), 0xFD07E059u) << std::hex
      << Runner_SamplesCRC(0, all.data(), all.size());
}

// ---- states ----

class BrovelDSPStates : public ::testing::Test {
 protected:
  testing_support::TempFolders temp_;
  TBrovelSettings saved_ = Settings;
  void SetUp() override {
    Settings = TBrovelSettings();
    Settings.ProgramFolder = temp_.Path("program");
    Host_CreateFolder(Settings.ProgramFolder);
    Brovel_StartUp();
    Cart_Load(testing_support::SourceFolder() + "/demo/sfc/sfc-demo.sfc");
    ASSERT_EQ(Cart.GameLoaded, 1);
    // Our tune into the running machine's sound unit.
    ASSERT_TRUE(LoadSpc(Tune(), false));
  }
  void TearDown() override { Settings = saved_; }
  std::vector<int16_t> Frames(int n) {
    std::vector<int16_t> sound;
    for (int i = 0; i < n; i++) {
      EXPECT_TRUE(FrameLoop_RunFrame());
      sound.insert(sound.end(), Dsp.Output, Dsp.Output + Dsp.FrameBytes / 2);
    }
    return sound;
  }
};

TEST_F(BrovelDSPStates, SaveLoadGivesTheSameNextSound) {
  Frames(40);  // in the middle of the second note
  ASSERT_NE(Dsp.KeyLatch, 0);
  const std::string state = temp_.Path("tune.S00");
  ASSERT_TRUE(StateFile_Write(state));
  const std::vector<int16_t> after = Frames(60);
  Frames(23);
  ASSERT_TRUE(StateFile_Read(state));
  EXPECT_EQ(Frames(60), after);
}

// The runner's --brovel writes each frame's samples: 732 pairs a frame for
// an NTSC image, after the 44-byte header.
TEST_F(BrovelDSPStates, TheRunnerWritesTheSoundAsWav) {
  const std::string wav = temp_.Path("demo.wav");
  testing::internal::CaptureStdout();
  const int code = Runner_Main(
      {"--brovel", "--frames", "3", "--wav", wav, testing_support::SourceFolder() + "/demo/sfc/sfc-demo.sfc"});
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(code, 0);
  const std::vector<uint8_t> file = testing_support::ReadFile(wav);
  EXPECT_EQ(file.size(), 44u + 3 * 732 * 4);
  EXPECT_EQ(Common_GetLE32(file.data() + 40), 3u * 732 * 4);
}

// A file without "SDSX" (an older one): the register-backed settings are
// taken from the loaded registers, and no voice goes on sounding with
// another moment's level and position.
TEST_F(BrovelDSPStates, WithoutTheWorkingStateVoicesFallSilent) {
  Frames(40);
  ASSERT_NE(Dsp.KeyLatch, 0);
  const std::string state = temp_.Path("tune.S00");
  ASSERT_TRUE(StateFile_Write(state));
  const std::vector<uint8_t> file = testing_support::ReadFile(state);
  ASSERT_NE(StateChunkBody(file, "SDSX"), 0u);
  const std::string older = temp_.Path("older.S00");
  testing_support::WriteFile(older, WithoutStateChunks(file, {"SDSX"}));
  Frames(10);
  Dsp.MasterLeft = 5;  // another moment's mixer copy
  ASSERT_TRUE(StateFile_Read(older));
  EXPECT_EQ(Dsp.KeyLatch, 0);
  EXPECT_EQ(Dsp.MasterLeft, 0x60);
  EXPECT_EQ(Dsp.Voice[0].VolumeLeft, 0x7F);
  EXPECT_EQ(Dsp.DirectoryBase, 0x0400);
  // Silent until the tune keys its next note on.
  const std::vector<int16_t> next = Frames(1);
  EXPECT_EQ(std::count(next.begin(), next.end(), 0), static_cast<long>(next.size()));
}

}  // namespace
}  // namespace brovel_test
