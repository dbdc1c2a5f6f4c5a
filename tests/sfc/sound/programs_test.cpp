// The public SPC700 test programs as SPC music files in the player. Each
// writes n to $F4 after check n passes and $80 + n when check n fails (then
// stops); a run passes when the last value written is the program's check
// count and no value of $80 or more was written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "frame/gamepak.h"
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

bool UnderCI() {
  const char* ci = std::getenv("CI");
  return ci && std::strcmp(ci, "true") == 0;
}

class SPC700Programs : public testing::TestWithParam<TProgram> {};

TEST_P(SPC700Programs, ReportAllChecksPassedOnPort0) {
  const TProgram& p = GetParam();
  const std::string root = testing_support::TestRomsFolder();
  if (root.empty()) {
    if (UnderCI()) FAIL() << "the shared test programs are missing under CI";
    GTEST_SKIP() << "the shared test programs are not present";
  }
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

}  // namespace
