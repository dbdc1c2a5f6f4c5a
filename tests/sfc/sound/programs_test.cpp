// The public SPC700 test programs as SPC music files in the player. Each
// writes n to $F4 after check n passes and $80 + n when check n fails (then
// stops); a run passes when the last value written is the program's check
// count and no value of $80 or more was written.
//
// The SPC-loader test files report by beeps: one low beep passes; a low beep
// followed by high and low beeps gives a failure code in binary (high 1,
// low 0, most significant first). The tones are found in the sound output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include <vector>

#include "loader/gamepak.h"
#include "shell/frameloop.h"
#include "shell/sound.h"
#include "sfc/sfc_apu.h"
#include "sfc/sfc_smp.h"
#include "tests/support/test_support.h"

namespace {

struct TProgram {
  const char* Name;  // below <testroms>/spc700/peterlemon-cputest-spc700/
  int Checks;
};

const TProgram kPrograms[] = {
    {"SPC700ADC.spc", 26},
    {"SPC700AND.spc", 28},
    {"SPC700DEC.spc", 14},
    {"SPC700EOR.spc", 26},
};

// Steps of the sound unit per emulated second.
constexpr uint32_t kStepsPerSecond = 1024000;

class SPC700Programs : public testing::TestWithParam<TProgram> {};

TEST_P(SPC700Programs, ReportAllChecksPassedOnPort0) {
  const TProgram& p = GetParam();
  const std::string root = testing_support::TestRomsFolder();
  if (root.empty()) MORVANE_TESTROMS_MISSING("the shared test programs are not present");
  const std::string image = root + "/spc700/peterlemon-cputest-spc700/" + p.Name;
  ASSERT_TRUE(testing_support::FileExists(image)) << image;
  testing_support::TempFolders temp;
  ASSERT_TRUE(GamePak_Load(image));
  ASSERT_EQ(CurrentSystem, sysSPC);

  int last = -1;
  int failed = -1;
  uint8_t seen = SMPIO.PortOut[0];
  for (uint32_t i = 0; i < 35 * kStepsPerSecond && failed < 0; i++) {
    SFC_APU_Step();
    if (SMPIO.PortOut[0] != seen) {
      seen = SMPIO.PortOut[0];
      last = seen;
      if (seen >= 0x80) failed = seen - 0x80;
    }
    if (last == p.Checks) break;
  }
  EXPECT_EQ(failed, -1) << p.Name << ": check " << failed << " failed";
  EXPECT_EQ(last, p.Checks) << p.Name;
}

std::string RowName(const testing::TestParamInfo<TProgram>& info) {
  std::string name = info.param.Name;
  return name.substr(0, name.find('.'));
}

INSTANTIATE_TEST_SUITE_P(Table, SPC700Programs, testing::ValuesIn(kPrograms), RowName);

// ---- the SPC-loader tests ----

struct TLoaderTest {
  const char* Name;  // below <testroms>/spc700/blargg-spc-loader-tests/
  int Frames;
  const char* Beeps;  // L low, H high
  const char* Why;
};

// The player gives the SPC700 in-ports 0 and leaves $F8/$F9 at $FF rather
// than taking them from the file, and it clears the echo delay line on
// load; the codes below are those differences.
const TLoaderTest kLoaderTests[] = {
    {"initial_regs.spc", 120, "LHH", "code 3: $F0-$FF (in-ports and $F8/$F9 not from the file)"},
    {"initial_in_ports.spc", 120, "LH", "failure: the in-ports read 0 at the start"},
    {"full_ram.spc", 1300, "LHLH", "code 5: the echo buffer, cleared on load"},
};

// Tones of the left channel: runs of 10 ms windows louder than 500, each
// classed by its zero crossings as low (below 1500 Hz) or high.
std::string Beeps(const std::vector<int16_t>& left) {
  constexpr size_t kWindow = 441;
  std::string tones;
  size_t start = 0;
  bool inTone = false;
  for (size_t w = 0; (w + 1) * kWindow <= left.size(); w++) {
    int peak = 0;
    for (size_t i = w * kWindow; i < (w + 1) * kWindow; i++) peak = std::max(peak, std::abs(left[i]));
    const bool loud = peak > 500;
    if (loud && !inTone) start = w * kWindow;
    if (!loud && inTone) {
      int crossings = 0;
      for (size_t i = start + 1; i < w * kWindow; i++) crossings += (left[i - 1] < 0) != (left[i] < 0);
      const double hz = crossings / 2.0 / (static_cast<double>(w * kWindow - start) / 44100.0);
      tones += hz < 1500 ? 'L' : 'H';
    }
    inTone = loud;
  }
  return tones;
}

class SPCLoaderTests : public testing::TestWithParam<TLoaderTest> {};

TEST_P(SPCLoaderTests, Beeps) {
  const TLoaderTest& t = GetParam();
  const std::string root = testing_support::TestRomsFolder();
  if (root.empty()) MORVANE_TESTROMS_MISSING("the shared test programs are not present");
  const std::string image = root + "/spc700/blargg-spc-loader-tests/" + t.Name;
  ASSERT_TRUE(testing_support::FileExists(image)) << image;
  testing_support::TempFolders temp;
  ASSERT_TRUE(GamePak_Load(image));
  std::vector<int16_t> left;
  for (int frame = 0; frame < t.Frames; frame++) {
    Main_RunFrame();
    for (int32_t i = 0; i < SamplesPerFrame; i++) left.push_back(MixBuffer[2 * i]);
  }
  EXPECT_EQ(Beeps(left), t.Beeps) << t.Name << ": " << t.Why;
}

std::string LoaderRowName(const testing::TestParamInfo<TLoaderTest>& info) {
  std::string name = info.param.Name;
  return name.substr(0, name.find('.'));
}

INSTANTIATE_TEST_SUITE_P(Table, SPCLoaderTests, testing::ValuesIn(kLoaderTests), LoaderRowName);

}  // namespace
