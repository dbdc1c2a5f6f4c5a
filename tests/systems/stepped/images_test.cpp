// Our test images of the machines the debugger steps are kept built beside
// their sources; they must be what the sources make.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/systems/stepped/stepped_fixture.h"

namespace {

TEST(SteppedMachineImages, MatchTheirSources) {
  if (std::system("command -v ca65 >/dev/null 2>&1 && command -v ld65 >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "ca65 / ld65 not installed: the committed images are used as they are";
  testing_support::TempFolders temp;
  const std::string script = steppedtest::FixturePath("build.sh");
  ASSERT_EQ(std::system((script + " " + temp.Root()).c_str()), 0);
  for (const char* name : {"pce_test.pce", "vcs_test.a26", "apple2_firmware.bin"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(testing_support::ReadFile(temp.Path(name)), steppedtest::Fixture(name));
  }
}

}  // namespace
