#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frame/folders.h"
#include "frame/state.h"
#include "platform/host.h"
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

// Records go to their blocks by tag in any order, the n-th record of a tag
// to the n-th block of it; records no block takes are skipped, and an extra
// block the file lacks keeps what it holds.
TEST_F(StateTest, RecordsGoToTheirBlocksByTagAndPlace) {
  uint8_t second[2] = {0xEE, 0xEE};
  TStateBlock stA2;
  State_InitBlock(stA2, "AAAA", second, sizeof(second));
  State_InitExtraBlock(stC, "CCCC", blockC, sizeof(blockC));
  State_RegisterBlock(stA);
  State_RegisterBlock(stB);
  State_RegisterBlock(stA2);
  State_RegisterBlock(stC);
  std::memset(blockC, 0xEE, 3);
  WriteState({HeaderRecord(), Record("BBBB", {1, 2, 3, 4, 5, 6}), Record("ZZZZ", {9, 9, 9}),
              Record("AAAA", {7, 8, 9, 10}), Record("AAAA", {11, 12})});
  ASSERT_TRUE(State_LoadFile(image));
  const uint8_t wantA[4] = {7, 8, 9, 10};
  const uint8_t wantB[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(std::memcmp(blockA, wantA, 4), 0);
  EXPECT_EQ(std::memcmp(blockB, wantB, 6), 0);
  EXPECT_EQ(second[0], 11);
  EXPECT_EQ(second[1], 12);
  EXPECT_EQ(blockC[0], 0xEE);
  EXPECT_EQ(afterA, 1);
  EXPECT_EQ(afterB, 1);
}

// The after-load hooks run in the order the blocks were registered, not in
// the file's: a unit's extra block may rely on its main record's hook having
// set what a file without the extra block lacks.
TEST_F(StateTest, AfterLoadHooksRunInTheBlocksOrderWhateverTheFilesOrder) {
  static std::string ran;
  ran.clear();
  TStateBlock main, extra;
  State_InitBlock(main, "MAIN", blockA, sizeof(blockA), [] { ran += "main "; });
  State_InitExtraBlock(extra, "EXTR", blockB, sizeof(blockB), [] { ran += "extra "; });
  State_RegisterBlock(main);
  State_RegisterBlock(extra);
  WriteState({HeaderRecord(), Record("EXTR", {1, 2, 3, 4, 5, 6}), Record("MAIN", {7, 8, 9, 10})});
  ASSERT_TRUE(State_LoadFile(image));
  EXPECT_EQ(ran, "main extra ");
  EXPECT_EQ(blockA[0], 7);
  EXPECT_EQ(blockB[0], 1);
}

// A file is checked whole before any of it is applied: each fault leaves
// every block as it was, runs no hook, says what is wrong in colour 12 and
// in a box, and never says "State loaded.".
TEST_F(StateTest, DamagedFilesChangeNothing) {
  State_RegisterBlock(stA);
  // B's unit takes no byte above 9: its check runs on the file's bytes
  // before anything is applied (A, whose record comes first, included).
  stB.Check = [](const uint8_t* data, uint32_t size) -> const char* {
    for (uint32_t i = 0; i < size; i++)
      if (data[i] > 9) return "a value out of range";
    return nullptr;
  };
  State_RegisterBlock(stB);
  const std::vector<uint8_t> a = Record("AAAA", {1, 2, 3, 4}), b = Record("BBBB", {1, 2, 3, 4, 5, 6});
  auto cut = [](std::vector<uint8_t> r, size_t n) { return std::vector<uint8_t>(r.begin(), r.begin() + n); };
  std::vector<uint8_t> oversized = a;
  std::fill(oversized.begin() + 4, oversized.begin() + 8, 0xFF);
  std::vector<uint8_t> garbled = a;
  garbled[1] = 0x01;
  std::vector<uint8_t> shortHeader = HeaderRecord();
  shortHeader[4] = 37;
  shortHeader.pop_back();
  struct Case {
    const char* name;
    std::vector<std::vector<uint8_t>> records;
    const char* reason;
  } cases[] = {
      {"empty", {}, "not a state file"},
      {"not a state file", {Record("XXXX", {1, 2, 3, 4}), a, b}, "not a state file"},
      {"header cut short", {{'B', 'P', 'S'}}, "not a state file"},
      {"header of another size", {shortHeader, a, b}, "not a state file"},
      {"cut in a record head", {HeaderRecord(), a, cut(b, 5)}, "cut short after record \"AAAA\""},
      {"cut in a record's data", {HeaderRecord(), a, cut(b, 11)}, "cut short in record \"BBBB\""},
      {"cut between records", {HeaderRecord(), a}, "no record \"BBBB\""},
      {"length $FFFFFFFF", {HeaderRecord(), oversized, b}, "cut short in record \"AAAA\""},
      {"a record missing", {HeaderRecord(), b}, "no record \"AAAA\""},
      {"another machine's record in its place", {HeaderRecord(), a, Record("2A03", {1, 2, 3, 4, 5, 6})},
       "no record \"BBBB\""},
      {"a longer record", {HeaderRecord(), a, Record("BBBB", {1, 2, 3, 4, 5, 6, 7, 8})},
       "record \"BBBB\" holds 8 bytes, this machine's 6"},
      {"a shorter record", {HeaderRecord(), a, Record("BBBB", {1, 2, 3})},
       "record \"BBBB\" holds 3 bytes, this machine's 6"},
      {"a damaged tag", {HeaderRecord(), garbled, b}, "damaged record head after record \"BPS3\""},
      {"a value its unit cannot take", {HeaderRecord(), a, Record("BBBB", {1, 2, 3, 4, 5, 10})},
       "record \"BBBB\": a value out of range"},
  };
  BoxCapture boxes;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(blockA, 0x55, 4);
    std::memset(blockB, 0x55, 6);
    std::memset(&StateFileHeader, 0x55, sizeof(StateFileHeader));
    afterA = afterB = 0;
    boxes.Clear();
    WriteState(c.records);
    LogCapture log;
    EXPECT_FALSE(State_LoadFile(image));
    EXPECT_FALSE(log.Contains("State loaded."));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0], std::make_pair(uint8_t(12), "State file not loaded, " + std::string(c.reason) +
                                                               ": " + StatePath()));
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], "The state could not be loaded: " + std::string(c.reason) + ".\r" + StatePath());
    EXPECT_EQ(std::vector<uint8_t>(blockA, blockA + 4), std::vector<uint8_t>(4, 0x55));
    EXPECT_EQ(std::vector<uint8_t>(blockB, blockB + 6), std::vector<uint8_t>(6, 0x55));
    EXPECT_EQ(StateFileHeader.Version, 0x55);
    EXPECT_EQ(afterA + afterB, 0);
  }
}

// A block of varying length writes the bytes its before-save says it uses,
// and no record while it uses none; it takes a record of any length up to
// its size (the after-load learns the length) and refuses a longer one.
TEST_F(StateTest, BlockOfVaryingLengthWritesWhatItUses) {
  static uint32_t loaded, saves;
  static TStateBlock varying;
  saves = 0;
  uint8_t data[5] = {9, 8, 7, 6, 5};
  State_InitExtraBlock(varying, "VARY", data, sizeof(data), [] { loaded = StateRecordSize; },
                       [] { varying.Used = saves++ == 0 ? 0 : 3; });
  varying.Variable = true;
  State_RegisterBlock(stA);
  State_RegisterBlock(varying);
  std::memcpy(blockA, "\x01\x02\x03\x04", 4);
  ASSERT_TRUE(State_SaveFile(image));
  EXPECT_EQ(ReadFile(StatePath()).size(), 46u + 12u) << "no record while it uses nothing";
  ASSERT_TRUE(State_SaveFile(image));
  std::vector<uint8_t> file = ReadFile(StatePath());
  const std::vector<uint8_t> record = Record("VARY", {9, 8, 7});
  ASSERT_GE(file.size(), record.size());
  EXPECT_EQ(std::vector<uint8_t>(file.end() - static_cast<long>(record.size()), file.end()), record);

  WriteState({HeaderRecord(), Record("AAAA", {1, 2, 3, 4}), Record("VARY", {1, 2})});
  loaded = 0;
  ASSERT_TRUE(State_LoadFile(image));
  EXPECT_EQ(loaded, 2u);
  EXPECT_EQ(data[0], 1);
  EXPECT_EQ(data[1], 2);
  EXPECT_EQ(data[2], 7);

  WriteState({HeaderRecord(), Record("AAAA", {1, 2, 3, 4}), Record("VARY", {1, 2, 3, 4, 5, 6})});
  LogCapture log;
  BoxCapture boxes;
  EXPECT_FALSE(State_LoadFile(image));
  EXPECT_TRUE(log.Contains("State file not loaded, record \"VARY\" holds 6 bytes, this machine's at most 5: " +
                           StatePath()));
  EXPECT_EQ(boxes.Texts().size(), 1u);
  EXPECT_EQ(data[0], 1) << "nothing applied";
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
