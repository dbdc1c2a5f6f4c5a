// The S-DSP: BRR decoding per shift and filter, the Gaussian table and
// interpolation, envelope rates and modes, echo and its filter, noise, key
// on and key off within the 32-step schedule, output and resampling, and the
// "SDSP" block.
#include <cstring>
#include <vector>

#include "tests/sfc/sound/sound_unit.h"

namespace {

using DSPUnit = SoundUnit;

struct TBRRCase {
  const char* Name;
  uint8_t Header, Byte0, Byte1;
  int16_t Before2, Before1;  // the last two samples before the block
  int16_t Expect[4];
};

TEST_F(DSPUnit, BRRDecodingPerShiftAndFilter) {
  const TBRRCase cases[] = {
      {"shift 12", 0xC0, 0x7F, 0x81, 0, 0, {28672, -4096, -32768, 4096}},
      {"shift 0", 0x00, 0x7F, 0x81, 0, 0, {4, -4, -8, 0}},
      {"shift 1", 0x10, 0x7F, 0x81, 0, 0, {12, -4, -16, 0}},
      {"shift 13", 0xD0, 0x7F, 0x81, 0, 0, {0, -4, -4, 0}},
      {"shift 15", 0xF0, 0x7F, 0x81, 0, 0, {0, -4, -4, 0}},
      {"filter 1", 0x04, 0x00, 0x00, 0, 1000, {936, 876, 820, 768}},
      // The clamp to 32767 and the doubling wrap to -2.
      {"filter 2 clamps high", 0xC8, 0x77, 0x77, 0, 32000, {-2, -1332, 26132, -2}},
      // The clamp to -32768 doubles to a wrapped 0.
      {"filter 3 clamps low", 0xCC, 0x88, 0x88, 0, -32768, {0, -6144, 21728, 11266}},
  };
  for (const TBRRCase& c : cases) {
    TDSPVoice v{};
    v.Buffer[10] = c.Before2;
    v.Buffer[11] = c.Before1;
    v.Buffer[7] = 77;
    v.BRRAddress = 0x1000;
    v.BRROffset = 3;
    APURAM[0x1003] = c.Byte0;
    APURAM[0x1004] = c.Byte1;
    DSP.Header = c.Header;
    SFC_DSP_DecodeBRR(v);
    EXPECT_EQ(v.Buffer[3], 77) << c.Name;  // the window slid by four
    for (int i = 0; i < 4; i++) EXPECT_EQ(v.Buffer[8 + i], c.Expect[i]) << c.Name << " " << i;
  }
}

TEST_F(DSPUnit, GaussianTable) {
  for (int j = 1; j < 512; j++) ASSERT_LE(DSPGaussTable[j - 1], DSPGaussTable[j]) << j;
  for (int f = 0; f < 256; f++) {
    const int sum = DSPGaussTable[255 - f] + DSPGaussTable[511 - f] + DSPGaussTable[256 + f] +
                    DSPGaussTable[f];
    EXPECT_GE(sum, 2047) << f;
    EXPECT_LE(sum, 2049) << f;
  }
  const int pinned[][2] = {{0, 0},     {15, 0},    {16, 1},    {26, 1},     {128, 58},
                           {255, 370}, {256, 374}, {384, 969}, {510, 1305}, {511, 1305}};
  for (const auto& p : pinned) EXPECT_EQ(DSPGaussTable[p[0]], p[1]) << p[0];
  // A level input keeps its level; the sum of the first three weights wraps
  // in 16 bits before the last one is added.
  for (int f : {0, 77, 128, 255}) {
    const int16_t out = SFC_DSP_Gauss(static_cast<uint8_t>(f), 10000, 10000, 10000, 10000);
    EXPECT_NEAR(out, 10000, 8) << f;
    EXPECT_EQ(out & 1, 0);
  }
  EXPECT_EQ(SFC_DSP_Gauss(0, 32767, 32767, 32767, 0), -32756);
  EXPECT_EQ(SFC_DSP_Gauss(0, -32768, -32768, -32768, -32768), 32752);
}

// Over one whole cycle of the sample counter each rate fires 30720 / period
// times.
TEST_F(DSPUnit, EnvelopeRatesFollowTheRateTable) {
  for (int rate = 0; rate < 32; rate++) {
    int fired = 0;
    for (int c = 0; c < 30720; c++) {
      DSP.GlobalCounter = static_cast<uint16_t>(c);
      fired += SFC_DSP_RateFires(static_cast<uint8_t>(rate));
    }
    EXPECT_EQ(fired, rate == 0 ? 0 : 30720 / DSPRateTable[rate]) << "rate " << rate;
  }
}

struct TEnvelopeCase {
  const char* Name;
  uint8_t ADSR1, ADSR2, Gain, Mode;
  uint16_t Counter, Env;
  uint16_t ExpectEnv;
  uint8_t ExpectMode;
};

TEST_F(DSPUnit, EnvelopeModes) {
  const TEnvelopeCase cases[] = {
      {"release", 0x8F, 0, 0, 0, 1, 100, 92, 0},
      {"release stops at 0", 0x8F, 0, 0, 0, 1, 5, 0, 0},
      {"attack rate 31", 0x8F, 0, 0, 1, 0, 0, 0x400, 1},
      {"attack reaches the top", 0x8F, 0, 0, 1, 0, 0x400, 0x7FF, 2},
      {"attack turns to decay without firing", 0x80, 0, 0, 1, 1, 0x7F0, 0x7F0, 2},
      {"decay to the sustain level", 0xF0, 0xE0, 0, 2, 0, 0x7FF, 0x7F7, 3},
      {"sustain", 0x80, 0x1F, 0, 3, 0, 0x500, 0x4FB, 3},
      {"GAIN direct", 0x00, 0, 0x1F, 1, 1, 0x123, 0x1F0, 1},
      {"GAIN linear decrease", 0x00, 0, 0x9F, 1, 0, 0x100, 0xE0, 1},
      {"GAIN linear decrease stops at 0", 0x00, 0, 0x9F, 1, 0, 0x10, 0, 1},
      {"GAIN exponential decrease", 0x00, 0, 0xBF, 1, 0, 0x400, 0x3FC, 1},
      {"GAIN linear increase stops at $7FF", 0x00, 0, 0xDF, 1, 0, 0x7F0, 0x7FF, 1},
      {"GAIN bent line below $600", 0x00, 0, 0xFF, 1, 0, 0x5F0, 0x610, 1},
      {"GAIN bent line above", 0x00, 0, 0xFF, 1, 0, 0x600, 0x608, 1},
      {"GAIN rate 0 never fires", 0x00, 0, 0xC0, 1, 0, 0x100, 0x100, 1},
  };
  for (const TEnvelopeCase& c : cases) {
    TDSPVoice v{};
    v.Envelope = c.Env;
    v.EnvelopeMode = c.Mode;
    DSP.L.ADSR1 = c.ADSR1;
    DSP.L.ADSR2 = c.ADSR2;
    DSP.L.GAIN = c.Gain;
    DSP.GlobalCounter = c.Counter;
    SFC_DSP_Envelope(v);
    EXPECT_EQ(v.Envelope, c.ExpectEnv) << c.Name;
    EXPECT_EQ(v.EnvelopeMode, c.ExpectMode) << c.Name;
  }
}

TEST_F(DSPUnit, NoiseFrequency) {
  for (int rate : {0, 28, 31}) {
    SetUp();
    SetDSP(DSP_FLG, static_cast<uint8_t>(rate));
    int changes = 0;
    uint16_t last = DSP.Noise;
    for (int i = 0; i < 30720; i++) {
      Steps(32);
      changes += DSP.Noise != last;
      last = DSP.Noise;
    }
    EXPECT_EQ(changes, rate == 0 ? 0 : 30720 / DSPRateTable[rate]) << "rate " << rate;
  }
  EXPECT_EQ(SFC_DSP_NoiseStep(0x7FFF), 0x3FFF);
  EXPECT_EQ(SFC_DSP_NoiseStep(0x0001), 0x4000);
}

// ---- echo ----

class Echo : public SoundUnit {
 protected:
  void SetUp() override {
    SoundUnit::SetUp();
    SetDSP(DSP_ESA, 0x40);
    SetDSP(DSP_EFB, 0x40);
    SetDSP(DSP_C0 + 16 * 7, 0x7F);
    SetDSP(DSP_FLG, 0x00);
    Word(0x4000, 0x1000);
    Word(0x4004, 0x7777);
  }
  static void Word(uint16_t a, uint16_t v) {
    APURAM[a] = static_cast<uint8_t>(v);
    APURAM[a + 1] = static_cast<uint8_t>(v >> 8);
  }
  static int16_t Word(uint16_t a) { return static_cast<int16_t>(APURAM[a] | (APURAM[a + 1] << 8)); }
};

// With EDL 0 the delay line is the one pair at ESA x 256. The first sample
// still uses the ESA latched at reset (0).
TEST_F(Echo, DelayZeroIsOnePair) {
  SetDSP(DSP_EDL, 0);
  Steps(2 * 32);
  EXPECT_EQ(Word(0x4000), 2032);
  Steps(2 * 32);
  EXPECT_EQ(Word(0x4000), 500);
  EXPECT_EQ(Word(0x4004), 0x7777);
  EXPECT_EQ(DSP.EchoOffset, 0);
}

// With EDL 1 the pass is 512 pairs; the first pass starts after one sample.
TEST_F(Echo, DelayOneWalksTheLine) {
  SetDSP(DSP_EDL, 1);
  Steps(3 * 32);
  EXPECT_EQ(Word(0x4000), 2032);
  EXPECT_EQ(Word(0x4004), 15172);
  EXPECT_EQ(DSP.EchoOffset, 8);
  EXPECT_EQ(DSP.EchoLength, 510);
}

TEST_F(Echo, WriteDisableStillReadsAndAdvances) {
  SetDSP(DSP_EDL, 1);
  SetDSP(DSP_FLG, 0x20);
  SetDSP(DSP_EVOLL, 0x7F);
  Steps(3 * 32);
  EXPECT_EQ(Word(0x4000), 0x1000);
  EXPECT_EQ(Word(0x4004), 0x7777);
  EXPECT_EQ(DSP.EchoOffset, 8);
  // The filter still heard the line: 0x7777 x 127/128 on the left, then x 127/128.
  EXPECT_EQ(SFCDSPOutputRing[5][0], 30106);
}

// Taps 0 to 6 add up in 16 bits with wrapping; only the last sum is clamped.
TEST_F(Echo, FilterSumsWrapBeforeTheLastTap) {
  for (int k = 0; k < 7; k++) SetDSP(static_cast<uint8_t>(DSP_C0 + 16 * k), 0x7F);
  SetDSP(DSP_C0 + 16 * 7, 0x40);
  Steps(32 + 22);
  for (int k = 0; k < 8; k++) DSP.HistoryL[k] = DSP.HistoryR[k] = 0x7FFF;
  Word(0x4000, 0x0100);
  Word(0x4002, 0xFF00);
  Steps(4);  // steps 22 to 25
  // 7 x 32511 = 227577 wraps to 30969; + 0x100 x 64 / 128 = 31097, even.
  EXPECT_EQ(DSP.EchoInL, 31096);
  // On the right the last tap is -128.
  EXPECT_EQ(DSP.EchoInR, 30840);
}

// ---- voices in the schedule ----

class Voice : public SoundUnit {
 protected:
  void SetUp() override {
    SoundUnit::SetUp();
    // Directory at $0200: sample 0 starts and loops at $0300.
    APURAM[0x200] = 0x00;
    APURAM[0x201] = 0x03;
    APURAM[0x202] = 0x00;
    APURAM[0x203] = 0x03;
    Block(0x300, 0xC3, 0x77);  // shift 12, end and loop: a level of 28672
    SetDSP(DSP_DIR, 0x02);
    SetDSP(DSP_VOLL, 0x7F);
    SetDSP(DSP_VOLR, 0x7F);
    SetDSP(DSP_PITCHH, 0x10);
    SetDSP(DSP_GAIN, 0x7F);
    SetDSP(DSP_MVOLL, 0x7F);
    SetDSP(DSP_MVOLR, 0x7F);
    SetDSP(DSP_FLG, 0x20);
    Steps(32);  // latch DIR and the directory lookups
  }
  static void Block(uint16_t at, uint8_t header, uint8_t data) {
    APURAM[at] = header;
    for (int i = 1; i < 9; i++) APURAM[at + i] = data;
  }
  // Runs until step 30 (voice 0's step) has run.
  void ToVoice0() {
    do SFC_DSP_Step();
    while ((DSP.StepCounter & 31) != 31);
  }
};

TEST_F(Voice, KeyOnStartsTheVoiceAtItsStep) {
  Steps(5);
  SetDSP(DSP_KON, 0x01);
  while ((DSP.StepCounter & 31) != 30) SFC_DSP_Step();
  EXPECT_NE(DSP.Voice[0].PitchCounter, 0xC000);
  SFC_DSP_Step();  // step 30 runs voice 0
  EXPECT_EQ(DSP.Voice[0].PitchCounter, 0xC000);
  EXPECT_EQ(DSP.Voice[0].EnvelopeMode, 1);
  EXPECT_EQ(DSP.L.KON, 0);
  // Three start-up steps with envelope 0; the fourth is heard.
  int silent = 0;
  for (;;) {
    ToVoice0();
    if (DSP.Out != 0) break;
    silent++;
    ASSERT_LT(silent, 10);
  }
  EXPECT_EQ(silent, 3);
  EXPECT_EQ(DSP.Voice[0].Envelope, 0x7F0);
  // The mixed sample reaches the output two steps... on step 27 of the next sample.
  Steps(32);
  EXPECT_NE(SFCDSPOutputRing[SFCDSPOutputCount - 1][0], 0);
  EXPECT_EQ(DSP.Registers[DSP_OUTX], static_cast<uint8_t>(DSP.Out >> 8));
}

TEST_F(Voice, KeyOffReleasesByEightPerSample) {
  SetDSP(DSP_KON, 0x01);
  for (int i = 0; i < 8; i++) ToVoice0();
  ASSERT_EQ(DSP.Voice[0].Envelope, 0x7F0);
  SetDSP(DSP_KOFF, 0x01);
  ToVoice0();
  EXPECT_EQ(DSP.Voice[0].EnvelopeMode, 0);
  EXPECT_EQ(DSP.Voice[0].Envelope, 0x7E8);
  ToVoice0();
  EXPECT_EQ(DSP.Voice[0].Envelope, 0x7E0);
}

TEST_F(Voice, KeyOnAndOffTogether) {
  SetDSP(DSP_KON, 0x01);
  SetDSP(DSP_KOFF, 0x01);
  ToVoice0();
  EXPECT_EQ(DSP.Voice[0].EnvelopeMode, 1);
  ToVoice0();
  EXPECT_EQ(DSP.Voice[0].EnvelopeMode, 0);
}

TEST_F(Voice, EndWithoutLoopSilencesAndSetsENDX) {
  Block(0x300, 0xC1, 0x77);
  SetDSP(DSP_KON, 0x01);
  ToVoice0();
  ToVoice0();  // the first decode of the end block
  EXPECT_EQ(DSP.Voice[0].EnvelopeMode, 0);
  EXPECT_EQ(DSP.Voice[0].Envelope, 0);
  Steps(4);  // steps 31, 0, 1 and 2, which copies the end flags
  EXPECT_EQ(DSP.Registers[DSP_ENDX] & 1, 1);
  SetDSP(DSP_ENDX, 0x80);  // clears the flags; the register shows 0x80 until the copy
  EXPECT_EQ(DSP.L.ENDXBUF, 0);
  EXPECT_EQ(DSP.Registers[DSP_ENDX], 0x80);
  Steps(2);  // steps 3 and 4
  EXPECT_EQ(DSP.Registers[DSP_ENDX], 0x80);
  Steps(1);  // step 5 copies the flags again
  EXPECT_EQ(DSP.Registers[DSP_ENDX], 0);
}

TEST_F(Voice, LoopContinuesAtTheLoopAddress) {
  APURAM[0x202] = 0x40;  // loop at $0340
  Block(0x340, 0xC0, 0x11);
  SetDSP(DSP_KON, 0x01);
  // Three decodes at the start, then one every fourth sample at this pitch:
  // the fourth decode of the block is in the eighth voice step.
  for (int i = 0; i < 7; i++) ToVoice0();
  EXPECT_EQ(DSP.Voice[0].BRRAddress, 0x300);
  ToVoice0();
  EXPECT_EQ(DSP.Voice[0].BRRAddress, 0x340);
  EXPECT_EQ(DSP.L.ENDXBUF & 1, 1);
}

TEST_F(Voice, MuteSilencesTheOutputOnly) {
  SetDSP(DSP_FLG, 0x60);
  SetDSP(DSP_KON, 0x01);
  for (int i = 0; i < 8; i++) ToVoice0();
  EXPECT_EQ(DSP.Voice[0].Envelope, 0x7F0);
  EXPECT_NE(DSP.Out, 0);
  for (int i = 0; i < SFCDSPOutputCount; i++) EXPECT_EQ(SFCDSPOutputRing[i][0], 0);
}

TEST_F(Voice, PitchModulationHasNoEffect) {
  SetDSP(DSP_KON, 0x03);
  SetDSP(0x12, 0x7F);  // voice 1 like voice 0
  SetDSP(0x13, 0x10);
  SetDSP(0x17, 0x7F);
  Steps(32 * 20);
  const uint16_t plain = DSP.Voice[1].PitchCounter;
  SetUp();
  SetDSP(0x12, 0x7F);
  SetDSP(0x13, 0x10);
  SetDSP(0x17, 0x7F);
  SetDSP(DSP_PMON, 0x02);
  SetDSP(DSP_KON, 0x03);
  Steps(32 * 20);
  EXPECT_EQ(DSP.Voice[1].PitchCounter, plain);
  EXPECT_EQ(DSP.L.PMON, 0x02);
}

// ---- output ----

TEST_F(DSPUnit, OutputRingAndResampling) {
  // A ramp of 1068 entries becomes 735 rising samples ending near the top.
  for (int i = 0; i < 1068; i++) SFCDSPOutputRing[i][0] = SFCDSPOutputRing[i][1] = static_cast<int16_t>(i);
  SFCDSPOutputCount = 1068;
  std::vector<int16_t> out(2 * 735);
  SFC_DSP_ResampleFrame(out.data(), 735);
  for (int i = 1; i < 735; i++) ASSERT_GT(out[2 * i], out[2 * (i - 1)]) << i;
  EXPECT_GE(out[2 * 734], 1064);
  // With nothing produced the last entry repeats.
  SFC_DSP_ClearOutput();
  SFC_DSP_ResampleFrame(out.data(), 735);
  EXPECT_EQ(out[0], out[2 * 734]);
  EXPECT_EQ(out[0], 1067);
  // More than 735 samples in a frame: the rest is dropped.
  Steps(32 * 800);
  EXPECT_EQ(SFCDSPOutputCount, kDSPOutputRingSize);
}

// ---- the save block ----

TEST_F(Voice, SaveBlockRoundTripAndBadIndexRefused) {
  SetDSP(DSP_KON, 0x01);
  Steps(32 * 10 + 7);
  SFC_DSP_PackBlock();
  const std::vector<uint8_t> block(DSPBlock, DSPBlock + kDSPBlockSize);
  const TDSPVoice v0 = DSP.Voice[0];
  EXPECT_EQ(block[128 + 1], DSP.StepCounter);
  EXPECT_EQ(block[208 + 24] | (block[208 + 25] << 8), v0.PitchCounter);
  EXPECT_EQ(block[208 + 32], v0.EnvelopeMode);
  Steps(32 * 5);
  std::copy(block.begin(), block.end(), DSPBlock);
  SFC_DSP_UnpackBlock();
  EXPECT_EQ(DSP.Voice[0].PitchCounter, v0.PitchCounter);
  EXPECT_EQ(DSP.Voice[0].BRRAddress, v0.BRRAddress);
  EXPECT_EQ(DSP.Voice[0].Envelope, v0.Envelope);

  // Values the voices cannot take refuse the record, and looking changes
  // nothing: a pitch counter that would index past the 12 decoded samples,
  // an envelope past 11 bits, a mode past sustain, the global counter past
  // its period.
  const struct {
    size_t At;
    uint8_t Value;
    const char* Reason;
  } cases[] = {
      {208 + 25, 0xF0, "voice pitch counter or envelope out of range"},
      {208 + 7 * 33 + 31, 0x08, "voice pitch counter or envelope out of range"},
      {208 + 32, 4, "voice pitch counter or envelope out of range"},
      {133, 0x78, "global counter out of range"},
  };
  EXPECT_EQ(SFC_DSP_CheckBlock(block.data(), kDSPBlockSize), nullptr);
  const TDSPState before = DSP;
  for (const auto& c : cases) {
    std::vector<uint8_t> bad = block;
    bad[c.At] = c.Value;
    EXPECT_STREQ(SFC_DSP_CheckBlock(bad.data(), kDSPBlockSize), c.Reason) << c.At;
  }
  EXPECT_EQ(std::memcmp(&before, &DSP, sizeof(DSP)), 0);
}

}  // namespace
