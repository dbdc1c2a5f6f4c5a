// zexdoc, the Z80 instruction exerciser (a CP/M program), on the bare core
// under the small CP/M host, one test a group. It runs billions of
// T-states, so this test is built apart, optimised and without sanitizers
// (tests/optimised/tests.cmake).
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

// Each group runs as a test of its own, so that CTest spreads them over the
// processors. The program walks a table of pointers to its groups, ended by
// a zero word; the table's address is the operand of the LD HL,nn at $011F.
// A group's run keeps only its own entry in the table.
constexpr int kGroups = 67;

std::vector<uint16_t> GroupTable(uint16_t& at) {
  std::vector<uint16_t> groups;
  if (z80cpm::Memory[0x11F] != 0x21) return groups;
  at = static_cast<uint16_t>(z80cpm::Memory[0x120] | z80cpm::Memory[0x121] << 8);
  for (uint16_t a = at; a < 0xF000; a += 2) {
    const uint16_t entry = static_cast<uint16_t>(z80cpm::Memory[a] | z80cpm::Memory[a + 1] << 8);
    if (entry == 0) break;
    groups.push_back(entry);
  }
  return groups;
}

class Z80Zexdoc : public ::testing::TestWithParam<int> {};

TEST_P(Z80Zexdoc, GroupPasses) {
  const std::string roms = testing_support::TestRomsFolder();
  if (roms.empty()) MORVANE_TESTROMS_MISSING("the shared test programs folder is absent");
  const std::string path = roms + "/z80/zexdoc/zexdoc.com";
  std::ifstream file(path, std::ios::binary);
  if (!file) MORVANE_TESTROMS_MISSING(path << " is absent");
  const std::vector<uint8_t> program((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());

  static z80cpm::THost host;
  ASSERT_TRUE(host.Load(program)) << path;
  uint16_t table = 0;
  const std::vector<uint16_t> groups = GroupTable(table);
  ASSERT_EQ(groups.size(), static_cast<size_t>(kGroups)) << "the group table at the LD HL,nn of $011F";
  const uint16_t group = groups[GetParam()];
  z80cpm::Memory[table] = static_cast<uint8_t>(group);
  z80cpm::Memory[table + 1] = static_cast<uint8_t>(group >> 8);
  z80cpm::Memory[table + 2] = z80cpm::Memory[table + 3] = 0;

  const auto start = std::chrono::steady_clock::now();
  const bool ended = host.Run(kMaxTStates);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s\n%llu T-states in %.1f s: %.1f million a second\n", host.Output.c_str(),
              static_cast<unsigned long long>(host.TStates), seconds, host.TStates / seconds / 1e6);

  EXPECT_TRUE(ended) << "still running after " << kMaxTStates << " T-states";
  EXPECT_EQ(host.Output.find("ERROR"), std::string::npos) << host.Output;
  // The group's line ends in "OK".
  EXPECT_NE(host.Output.find("  OK"), std::string::npos) << host.Output;
  const std::string tail = "Tests complete";
  const size_t at = host.Output.rfind(tail);
  ASSERT_NE(at, std::string::npos) << host.Output;
  // Only line ends may follow.
  EXPECT_EQ(host.Output.find_first_not_of("\r\n", at + tail.size()), std::string::npos) << host.Output;
}

INSTANTIATE_TEST_SUITE_P(Groups, Z80Zexdoc, ::testing::Range(0, kGroups));

}  // namespace
