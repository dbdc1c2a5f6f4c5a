// zexdoc, the Z80 instruction exerciser (a CP/M program), on the bare core
// under the small CP/M host. It runs billions of T-states, so this test is
// built apart, optimised and without sanitizers (tests/optimised/tests.cmake).
// Pass: the output ends with "Tests complete" and holds no "ERROR".
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/testroms.h"
#include "tests/support/z80_cpm.h"

namespace {

// Far more than a full run takes; a core that loops stops here.
constexpr uint64_t kMaxTStates = 100'000'000'000ull;

TEST(Z80Zexdoc, EveryGroupPasses) {
  const std::string roms = testing_support::TestRomsFolder();
  if (roms.empty()) MORVANE_TESTROMS_MISSING("the shared test programs folder is absent");
  const std::string path = roms + "/z80/zexdoc/zexdoc.com";
  std::ifstream file(path, std::ios::binary);
  if (!file) MORVANE_TESTROMS_MISSING(path << " is absent");
  const std::vector<uint8_t> program((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());

  static z80cpm::THost host;
  ASSERT_TRUE(host.Load(program)) << path;
  const auto start = std::chrono::steady_clock::now();
  const bool ended = host.Run(kMaxTStates);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s\n%llu T-states in %.1f s: %.1f million a second\n", host.Output.c_str(),
              static_cast<unsigned long long>(host.TStates), seconds, host.TStates / seconds / 1e6);

  EXPECT_TRUE(ended) << "still running after " << kMaxTStates << " T-states";
  EXPECT_EQ(host.Output.find("ERROR"), std::string::npos) << host.Output;
  const std::string tail = "Tests complete";
  const size_t at = host.Output.rfind(tail);
  ASSERT_NE(at, std::string::npos) << host.Output;
  // Only line ends may follow.
  EXPECT_EQ(host.Output.find_first_not_of("\r\n", at + tail.size()), std::string::npos) << host.Output;
}

}  // namespace
