// The public SPC700 test programs on Super Brovel's machine
// (BrovelSoundPrograms): the 65816 uploads each through the boot program
// and the sound CPU reports on port 0: n after check n passes, $80 + n when
// check n fails, after which the program stops. A row pins the reports:
// every check, or the failing check a departure of the sound CPU causes,
// with its reason.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brovel/core/apu.h"
#include "brovel/core/frameloop.h"
#include "brovel/core/gamepak.h"
#include "brovel/core/settings.h"
#include "brovel/core/startup.h"
#include "platform/host.h"
#include "tests/support/test_support.h"

namespace brovel_test {
namespace {

using namespace brovel;

struct TSoundProgram {
  const char* Name;  // below <testroms>/spc700/peterlemon-cputest-spc700/, without ".sfc"
  int Checks;
  int FailsAt;       // 0: every check passes; else the check reported as $80 + n
  const char* Why;   // the departure behind FailsAt
};

const TSoundProgram kSoundPrograms[] = {
    // Check 2 tests H after ADC; this unit sets H when bit 4 of the result
    // is 0 (with the published H the program passes checks 1-25 and
    // reports $80 + 26).
    {"SPC700ADC", 26, 2, "ADC sets H when bit 4 of its result is 0"},
    {"SPC700AND", 28, 0, ""},
    {"SPC700DEC", 14, 0, ""},
    {"SPC700EOR", 26, 0, ""},
};

class BrovelSoundPrograms : public testing::TestWithParam<TSoundProgram> {};

TEST_P(BrovelSoundPrograms, ReportOnPortZero) {
  const TSoundProgram& p = GetParam();
  const std::string root = testing_support::TestRomsFolder();
  if (root.empty()) MORVANE_TESTROMS_MISSING("the shared test programs are not present");
  const std::string image = root + "/spc700/peterlemon-cputest-spc700/" + p.Name + ".sfc";
  if (!testing_support::FileExists(image)) MORVANE_TESTROMS_MISSING(image << " is not present");
  testing_support::TempFolders temp;
  const TBrovelSettings saved = Settings;
  Settings = TBrovelSettings();
  Settings.ProgramFolder = temp.Path("program");
  Host_CreateFolder(Settings.ProgramFolder);
  Brovel_StartUp();
  Cart_Load(image);
  ASSERT_EQ(Cart.GameLoaded, 1);
  // The reports after the upload: port 0's values from the first check on.
  std::vector<int> reports;
  bool started = false;
  uint8_t last = Apu.OutPort[0];
  const int last_check = p.FailsAt ? p.FailsAt : p.Checks;
  for (int frame = 0; frame < 60 * (p.Checks + 10); frame++) {
    FrameLoop_RunFrame();
    const uint8_t v = Apu.OutPort[0];
    // The upload echoes on port 0 too; the reports begin once the uploaded
    // program runs (the boot program hidden).
    if (!started && !(Apu.Io[1] & 0x80) && Apu.PC < 0xFFC0) started = true;
    if (started && v != last && v != 0) reports.push_back(v);
    last = v;
    if (!reports.empty() && (reports.back() >= 0x80 || reports.back() == last_check)) break;
  }
  Settings = saved;
  std::vector<int> expected;
  for (int n = 1; n <= last_check; n++) expected.push_back(n);
  if (p.FailsAt) expected.back() = 0x80 + p.FailsAt;
  std::string text;
  for (int v : reports) text += ' ' + std::to_string(v);
  EXPECT_EQ(reports, expected) << p.Name << " reported:" << text << ". " << p.Why;
}

std::string RowName(const testing::TestParamInfo<TSoundProgram>& info) { return info.param.Name; }

INSTANTIATE_TEST_SUITE_P(Table, BrovelSoundPrograms, testing::ValuesIn(kSoundPrograms), RowName);

}  // namespace
}  // namespace brovel_test
