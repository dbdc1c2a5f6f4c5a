#include "debugger/symbols.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debugger/breakpoints.h"
#include "loader/gamepak.h"
#include "tests/support/test_support.h"

using namespace testing_support;

namespace {

class SymbolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Sym_Clear();
    Brk_Clear();
  }
  void TearDown() override {
    Sym_Clear();
    Brk_Clear();
  }
  // Reads text as a symbol file and returns the log lines after "loading".
  std::vector<std::string> Load(const std::string& text) {
    LogCapture log;
    Sym_LoadText(text.data(), text.size(), "/some/folder/game.sym");
    std::vector<std::string> lines = log.Texts();
    EXPECT_FALSE(lines.empty());
    if (!lines.empty()) {
      EXPECT_EQ(lines[0], "loading \"game.sym\", " + std::to_string(text.size()));
      lines.erase(lines.begin());
    }
    return lines;
  }
  static std::string Find(uint32_t address) {
    const uint8_t* name = Sym_Find(address);
    return name ? std::string(reinterpret_cast<const char*>(name + 1), name[0]) : std::string("(none)");
  }
};

TEST_F(SymbolsTest, TheExampleFile) {
  const auto log = Load(
      "[labels]\n ifdef snes\n00:FFEA NMI_Vector\nendif\n.mask FFFF\n8000 Reset ; entry point\n"
      "[breakpoints]\r\n80:8000\r\n");
  EXPECT_TRUE(log.empty()) << log[0];
  ASSERT_EQ(SymCount, 2);
  EXPECT_EQ(SymbolTable[0].Address, 0x00FFEAu);
  EXPECT_EQ(SymbolTable[0].Flags, 3u);
  EXPECT_EQ(SymbolTable[0].Mask, 0xFFFFFFu);
  EXPECT_EQ(SymbolTable[1].Address, 0x008000u);
  EXPECT_EQ(SymbolTable[1].Mask, 0xFFFFu);
  EXPECT_EQ(SymbolTable[1].Flags, 0u);
  ASSERT_EQ(BreakpointCount, 1);
  EXPECT_EQ(BreakpointTable[0].Address, 0x808000u);
  // Nothing is found before activation; the key decides which entries show.
  EXPECT_EQ(Find(0x8000), "(none)");
  Sym_Activate(0);
  EXPECT_EQ(Find(0x8000), "Reset");
  EXPECT_EQ(Find(0x018000), "Reset");  // the mask FFFF
  EXPECT_EQ(Find(0xFFEA), "(none)");
  Sym_Activate(3);
  Sym_Activate(3);  // twice changes nothing
  EXPECT_EQ(Find(0xFFEA), "NMI_Vector");
  EXPECT_EQ(SymbolTable[0].Flags, 0x83u);
}

TEST_F(SymbolsTest, MessagesWithTheirExactTexts) {
  struct {
    const char* Line;
    const char* Message;  // "" when the line is accepted quietly
  } const cases[] = {
      {"ifdef", "[Error] symbol(2): Missing or invalid conditional symbol"},
      {"ifdef pce", "[Error] symbol(2): Missing or invalid conditional symbol"},
      {"frobnicate", "[Error] symbol(2): Invalid command or directive"},
      {".list", "[Error] symbol(2): Invalid command or directive"},
      {".", "[Error] symbol(2): Invalid command or directive"},
      {"1234567 Reset", "[Error] symbol(2): Expression violates subrange bounds"},
      {"100:8000 Reset", "[Error] symbol(2): Expression violates subrange bounds"},
      {"80:18000 Reset", "[Error] symbol(2): Expression violates subrange bounds"},
      {"80:zz Reset", "[Error] symbol(2): Ordinal expression expected but 'zz' found"},
      {"80:", "[Error] symbol(2): Ordinal expression expected but '' found"},
      {"80:+1 Reset", "[Error] symbol(2): Ordinal expression expected but '+' found"},
      {"8000", "[Error] symbol(2): Missing or invalid identifier"},
      {"8000 +", "[Error] symbol(2): Missing or invalid identifier"},
      {"[labels", "[Error] symbol(2): ']' expected but '' found"},
      {"[labels x)", "[Error] symbol(2): ']' expected but ')' found"},
      {"8000 Reset extra", "[Warning] symbol(2): Extra characters on line"},
      {"# comment", "[Warning] symbol(2): Extra characters on line"},
      {"0001234 Reset", ""},
      {".MASK ffff", ""},
      {".mask", ""},
      {".mask zz", ""},
      {"IFDEF NES", ""},
  };
  for (const auto& c : cases) {
    Sym_Clear();
    const auto log = Load(std::string("[LABELS]\n") + c.Line + "\n");
    if (*c.Message) {
      ASSERT_EQ(log.size(), 1u) << c.Line;
      EXPECT_EQ(log[0], c.Message);
    } else {
      EXPECT_TRUE(log.empty()) << c.Line << ": " << log[0];
    }
  }
  // Only the first problem of a line is reported; a bracket without its
  // closing half leaves the section as it was.
  Sym_Clear();
  auto log = Load("[labels]\n[breakpoints\n8000 Kept\n");
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(SymCount, 1);
  // Breakpoint lines want an address; ifdef means nothing there.
  log = Load("[breakpoints]\nifdef nes\n8000 extra\n");
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "[Error] symbol(2): Invalid command or directive");
  EXPECT_EQ(log[1], "[Warning] symbol(3): Extra characters on line");
  EXPECT_EQ(BreakpointCount, 1);
}

TEST_F(SymbolsTest, LabelsBeforeAnySectionAndLaterEntriesWin) {
  auto log = Load("8000 Ignored\n8000\n[labels]\n8000 First\n8000 Second\n");
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "[Warning] symbol(1): Extra characters on line");
  EXPECT_EQ(SymCount, 2);
  Sym_Activate(0);
  EXPECT_EQ(Find(0x8000), "Second");
}

TEST_F(SymbolsTest, ConditionsRestoreTheOuterKeyAndUnknownOnesNeverActivate) {
  Load("[labels]\nifdef nes\nifdef pce\n1 InPce\nendif\n2 InNes\nendif\n3 Plain\n");
  ASSERT_EQ(SymCount, 3);
  EXPECT_EQ(SymbolTable[0].Flags, 127u);
  EXPECT_EQ(SymbolTable[1].Flags, 1u);
  EXPECT_EQ(SymbolTable[2].Flags, 0u);
}

// An "ifdef" left open in one file does not leak its key into the next.
TEST_F(SymbolsTest, EveryFileStartsWithAnEmptyConditionStack) {
  Load("[labels]\nifdef nes\nifdef gb\n");
  Load("[labels]\nendif\n10 AfterStrayEndif\n");
  ASSERT_EQ(SymCount, 1);
  EXPECT_EQ(SymbolTable[0].Flags, 0u);
}

// A ".mask" holds for the rest of its file only: the next file's labels
// take the full 24-bit mask again.
TEST_F(SymbolsTest, EveryFileStartsWithTheFullMask) {
  Load("[labels]\n.mask FF\n10 Masked\n");
  Load("[labels]\n0120 Full\n");
  ASSERT_EQ(SymCount, 2);
  EXPECT_EQ(SymbolTable[0].Mask, 0xFFu);
  EXPECT_EQ(SymbolTable[1].Mask, 0xFFFFFFu);
  Sym_Activate(0);
  EXPECT_EQ(Find(0x0120), "Full");
  EXPECT_EQ(Find(0x0220), "(none)");
  EXPECT_EQ(Find(0x0210), "Masked");
}

TEST_F(SymbolsTest, RollbackKeepsTheCommittedSymbolsOnly) {
  Load("[labels]\n10 Global\n");
  Sym_Commit();
  Load("[labels]\n20 Image\n10 ImageName\n");
  Sym_Activate(0);
  EXPECT_EQ(Find(0x10), "ImageName");
  EXPECT_EQ(Find(0x20), "Image");
  Sym_Rollback();
  EXPECT_EQ(SymCount, 1);
  EXPECT_EQ(Find(0x10), "(none)");  // deactivated until the next load
  Sym_Activate(0);
  EXPECT_EQ(Find(0x10), "Global");
  EXPECT_EQ(Find(0x20), "(none)");
}

TEST_F(SymbolsTest, FullTableAndPoolDropFurtherSymbols) {
  std::string text = "[labels]\n";
  for (int i = 0; i < 1025; i++) text += std::to_string(1000 + i) + " S" + std::to_string(i) + "\n";
  Load(text);
  EXPECT_EQ(SymCount, 1024);
  Sym_Activate(0);
  EXPECT_EQ(Find(0x1000), "S0");
  // 300 names of 255 characters fill the 64 KB pool: 256 fit.
  Sym_Clear();
  const TShortStr longName(std::string(255, 'a'));
  for (int i = 0; i < 300; i++) Sym_Add(1, 0xFFFFFF, 0, longName);
  EXPECT_EQ(SymCount, 256);
  EXPECT_EQ(SymPoolPos, 65536u);
}

TEST_F(SymbolsTest, LongTokensStopAt255CharactersAndFilesAt64K) {
  Load(std::string("[labels]\n1 ").append(400, 'N').append("\n"));
  ASSERT_EQ(SymCount, 1);
  EXPECT_EQ(SymbolTable[0].Name[0], 255);
  // A file of exactly 64 KB without a NUL or line end, and a longer one:
  // the reader stops inside its buffer.
  Sym_Clear();
  std::string big = "[labels]\n1 ";
  big += std::string(65536 - big.size(), 'x');
  LogCapture log;
  Sym_LoadText(big.data(), big.size(), "big.sym");
  big += "\n2 Beyond\n";
  Sym_LoadText(big.data(), big.size(), "big.sym");
  EXPECT_TRUE(log.Contains("loading \"big.sym\", 65536"));
  EXPECT_EQ(SymCount, 2);
  EXPECT_EQ(SymbolTable[1].Address, 1u);
  // Text after a NUL is not read.
  Sym_Clear();
  const std::string withNul("[labels]\n1 A\n" "\0" "2 B\n", 18);
  Sym_LoadText(withNul.data(), withNul.size(), "nul.sym");
  EXPECT_EQ(SymCount, 1);
}

TEST_F(SymbolsTest, MissingFileIsSkippedSilently) {
  LogCapture log;
  Sym_LoadFile("/nonexistent/folder/none.sym");
  EXPECT_TRUE(log.Texts().empty());
  EXPECT_EQ(SymCount, 0);
}

// Every image load rolls back to the global symbols, then reads the
// image's own file; its breakpoints come with it.
TEST_F(SymbolsTest, EachImageLoadRollsBackToTheGlobalFile) {
  TempFolders folders;
  const auto demo = ReadFile(SourceFolder() + "/demo/nes/nes-demo.nes");
  ASSERT_FALSE(demo.empty());
  WriteFile(folders.Path("program/morvane.sym"), std::string("[labels]\n8000 GlobalName\n9000 Shared\n"));
  Sym_Clear();
  Sym_LoadFile(ProgramFolder + "morvane.sym");
  Sym_Commit();
  const std::string a = folders.Path("a.nes"), b = folders.Path("b.nes");
  WriteFile(a, demo);
  WriteFile(b, demo);
  WriteFile(folders.Path("a.sym"),
            std::string("[labels]\n9000 FromA\nifdef nes\nA000 NesOnly\nendif\n[breakpoints]\nC000\n"));
  ASSERT_TRUE(GamePak_Load(a));
  EXPECT_EQ(Find(0x8000), "GlobalName");
  EXPECT_EQ(Find(0x9000), "FromA");
  EXPECT_EQ(Find(0xA000), "NesOnly");  // the NES loader activates key 1
  EXPECT_EQ(BreakpointCount, 1);
  ASSERT_TRUE(GamePak_Load(b));
  EXPECT_EQ(Find(0x8000), "GlobalName");
  EXPECT_EQ(Find(0x9000), "Shared");
  EXPECT_EQ(Find(0xA000), "(none)");
  EXPECT_EQ(BreakpointCount, 0);
  EXPECT_EQ(SymCount, 2);
}

}  // namespace
