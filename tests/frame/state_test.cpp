#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frame/folders.h"
#include "frame/state.h"
#include "tests/support/test_support.h"

using namespace testing_support;

namespace {
uint8_t blockA[4];
uint8_t blockB[6];
uint8_t blockC[3];
int afterA, afterB, beforeCount;
TStateBlock stA, stB, stC;

std::vector<uint8_t> Record(const char* tag, std::vector<uint8_t> data) {
  std::vector<uint8_t> r(tag, tag + 4);
  uint32_t n = static_cast<uint32_t>(data.size());
  for (int i = 0; i < 4; i++) r.push_back(static_cast<uint8_t>(n >> (8 * i)));
  r.insert(r.end(), data.begin(), data.end());
  return r;
}

std::vector<uint8_t> HeaderRecord() { return Record("BPS3", std::vector<uint8_t>(38, 0)); }

class StateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    State_ClearBlocks();
    afterA = afterB = beforeCount = 0;
    State_InitBlock(stA, "AAAA", blockA, sizeof(blockA), [] { afterA++; }, [] { beforeCount++; });
    State_InitBlock(stB, "BBBB", blockB, sizeof(blockB), [] { afterB++; });
    State_InitBlock(stC, "CCCC", blockC, sizeof(blockC));
    image = temp.Path("games/game.sfc");
  }
  std::string StatePath() const { return BreakpointsFolder + "game.bps"; }
  void WriteState(const std::vector<std::vector<uint8_t>>& records) {
    std::vector<uint8_t> all;
    for (auto& r : records) all.insert(all.end(), r.begin(), r.end());
    WriteFile(StatePath(), all);
  }
  TempFolders temp;
  std::string image;
};
}  // namespace

TEST_F(StateTest, HeaderOnlyFileIs46Bytes) {
  ASSERT_TRUE(State_SaveFile(image));
  auto bytes = ReadFile(StatePath());
  ASSERT_EQ(bytes.size(), 46u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "BPS3");
  EXPECT_EQ(bytes[4], 38);
  EXPECT_EQ(bytes[5] | bytes[6] | bytes[7], 0);
  EXPECT_EQ(bytes[8], 9);
  EXPECT_EQ(bytes[9], 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&bytes[10])), "morvane 1.09");
  EXPECT_EQ(bytes[10 + 31], 0);
}

TEST_F(StateTest, RoundTripSeveralBlocks) {
  State_RegisterBlock(stA);
  State_RegisterBlock(stB);
  State_RegisterBlock(stA);  // already linked: keeps its place
  std::memcpy(blockA, "\x01\x02\x03\x04", 4);
  std::memcpy(blockB, "abcdef", 6);
  ASSERT_TRUE(State_SaveFile(image));
  EXPECT_EQ(beforeCount, 1);
  auto bytes = ReadFile(StatePath());
  EXPECT_EQ(bytes.size(), 46u + 12u + 14u);
  EXPECT_EQ(std::string(bytes.begin() + 46, bytes.begin() + 50), "AAAA");
  EXPECT_EQ(std::string(bytes.begin() + 58, bytes.begin() + 62), "BBBB");

  std::memset(blockA, 0, 4);
  std::memset(blockB, 0, 6);
  LogCapture log;
  ASSERT_TRUE(State_LoadFile(image));
  EXPECT_EQ(std::memcmp(blockA, "\x01\x02\x03\x04", 4), 0);
  EXPECT_EQ(std::memcmp(blockB, "abcdef", 6), 0);
  EXPECT_EQ(afterA, 1);
  EXPECT_EQ(afterB, 1);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0], std::make_pair(uint8_t(11), std::string("State loaded.")));
}

TEST_F(StateTest, RecordsAreReadWithinTheirOwnBounds) {
  State_RegisterBlock(stA);
  State_RegisterBlock(stB);
  State_RegisterBlock(stC);
  std::memset(blockA, 0xEE, 4);
  std::memset(blockB, 0xEE, 6);
  std::memset(blockC, 0xEE, 3);
  // AAAA is short (2 of 4 bytes), BBBB long (8 for 6), an unknown record in
  // between, and CCCC last.
  WriteState({HeaderRecord(), Record("AAAA", {1, 2}), Record("ZZZZ", {9, 9, 9}),
              Record("BBBB", {1, 2, 3, 4, 5, 6, 7, 8}), Record("CCCC", {7, 8, 9})});
  ASSERT_TRUE(State_LoadFile(image));
  const uint8_t wantA[4] = {1, 2, 0xEE, 0xEE};
  const uint8_t wantB[6] = {1, 2, 3, 4, 5, 6};
  const uint8_t wantC[3] = {7, 8, 9};
  EXPECT_EQ(std::memcmp(blockA, wantA, 4), 0);
  EXPECT_EQ(std::memcmp(blockB, wantB, 6), 0);
  EXPECT_EQ(std::memcmp(blockC, wantC, 3), 0);
}

TEST_F(StateTest, MalformedFilesLoadNothing) {
  State_RegisterBlock(stA);
  std::memset(blockA, 0x55, 4);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"not a state file", Record("XXXX", {1, 2, 3, 4})},
      {"header cut short", {'B', 'P', 'S'}},
  };
  for (const Case& c : cases) {
    WriteFile(StatePath(), c.bytes);
    LogCapture log;
    EXPECT_FALSE(State_LoadFile(image)) << c.name;
    EXPECT_FALSE(log.Contains("State loaded.")) << c.name;
    ASSERT_FALSE(log.Lines().empty()) << c.name;
    EXPECT_EQ(log.Lines()[0].first, 12) << c.name;
    EXPECT_EQ(blockA[0], 0x55) << c.name;
  }
  // A record head cut off midway ends the reader quietly after the header.
  auto bytes = HeaderRecord();
  bytes.insert(bytes.end(), {'A', 'A', 'A'});
  WriteFile(StatePath(), bytes);
  EXPECT_TRUE(State_LoadFile(image));
  EXPECT_EQ(blockA[0], 0x55);
}

TEST_F(StateTest, FailedSaveKeepsPreviousFile) {
  State_RegisterBlock(stA);
  ASSERT_TRUE(State_SaveFile(image));
  auto before = ReadFile(StatePath());
  // Make the Breakpoints folder unwritable by replacing it with a file path
  // that cannot hold the temporary name.
  std::string saved = BreakpointsFolder;
  BreakpointsFolder = temp.Path("no/such/folder/");
  LogCapture log;
  EXPECT_FALSE(State_SaveFile(image));
  EXPECT_EQ(log.Lines().at(0).first, 12);
  BreakpointsFolder = saved;
  EXPECT_EQ(ReadFile(StatePath()), before);

  // A state file the user made read-only is not replaced either.
  ASSERT_EQ(chmod(StatePath().c_str(), 0444), 0);
  blockA[0] ^= 0xFF;
  log.Clear();
  EXPECT_FALSE(State_SaveFile(image));
  EXPECT_EQ(log.Lines().at(0).first, 12);
  EXPECT_EQ(ReadFile(StatePath()), before);
  chmod(StatePath().c_str(), 0644);
}

TEST_F(StateTest, FileNameFollowsTheBreakpointsFolder) {
  EXPECT_EQ(State_FileName("/x/y/game.sfc"), BreakpointsFolder + "game.bps");
  std::string saved = BreakpointsFolder;
  BreakpointsFolder.clear();
  EXPECT_EQ(State_FileName("/x/y/game.sfc"), "/x/y/game.bps");
  EXPECT_EQ(State_FileName("/x/y.d/game"), "/x/y.d/game.bps");
  BreakpointsFolder = saved;
}
