#include "debugger/trace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "debugger/breakpoints.h"
#include "frame/console.h"
#include "debugger/listing.h"
#include "debugger/symbols.h"
#include "frame/bus.h"
#include "loader/gamepak.h"
#include "frame/sched.h"
#include "nes/nes_cpu.h"
#include "tests/support/test_support.h"

using namespace testing_support;

namespace {

class TraceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Sym_Clear();
    Brk_Clear();
  }
  void TearDown() override {
    Dbg_CloseTraceFile();
    TraceEnabled = 0;
    TraceFirstCPU = false;
    Dbg_InstallTraceHooks();
    Sym_Clear();
  }
  // Runs scheduler events until the NES processor has fetched at least n
  // instructions (one event may run many): the slot's writer is wrapped by
  // a count for the run.
  static void RunInstructions(int n) {
    static TTraceHook writer;
    static int fetched;
    writer = NES_TraceHook;
    fetched = 0;
    NES_TraceHook = [] {
      fetched++;
      writer();
    };
    while (fetched < n) Sched_RunNext();
    NES_TraceHook = writer;
  }
  TempFolders folders_;
};

// nestest in automation mode: start at $C000 with the log's registers and
// compare each trace line's registers with the published log.
TEST_F(TraceTest, NestestRegistersMatchThePublishedLog) {
  const std::string roms = TestRomsFolder();
  if (roms.empty()) MORVANE_TESTROMS_MISSING("shared test programs folder is absent");
  const auto log = ReadLines(roms + "/nes/nestest/nestest.log");
  ASSERT_GT(log.size(), 1000u);
  // The shared folder stays as it is: the image runs from a copy.
  const std::string image = folders_.Path("nestest.nes");
  WriteFile(image, ReadFile(roms + "/nes/nestest/nestest.nes"));
  ASSERT_TRUE(GamePak_Load(image));
  NES_CPU_SyncInstruction();
  CPU_6502_ResumeFetch(NESCPU);
  NES_CPU_SetRegisters(T6502Registers{0, 0, 0, 0xFD, 0xC000, 0x24});
  const std::string file = folders_.Path("nestest.trace");
  ASSERT_TRUE(Dbg_OpenTraceFile(file));
  Dbg_InstallTraceHooks();
  EXPECT_EQ(NES_TraceHook, TraceNES);
  RunInstructions(1000);
  Dbg_CloseTraceFile();
  const auto trace = ReadLines(file);
  ASSERT_GE(trace.size(), 1000u);
  for (size_t i = 0; i < 1000; i++) {
    const std::string& ours = trace[i];
    const std::string& want = log[i];
    ASSERT_GE(ours.size(), 76u) << ours;
    unsigned pc, a, x, y, p, s, oa, ox, oy, os, op, opc;
    ASSERT_EQ(std::sscanf(want.c_str(), "%4x", &pc), 1);
    ASSERT_EQ(std::sscanf(want.c_str() + want.find("A:"), "A:%2x X:%2x Y:%2x P:%2x SP:%2x", &a, &x, &y, &p, &s), 5);
    ASSERT_EQ(std::sscanf(ours.c_str(), "%4x", &opc), 1);
    ASSERT_EQ(std::sscanf(ours.c_str() + 40, "A:%2x X:%2x Y:%2x S:%2x P:%2x", &oa, &ox, &oy, &os, &op), 5) << ours;
    // The core keeps B (bit 4) as PLP loaded it; the chip has no such bit.
    EXPECT_TRUE(opc == pc && oa == a && ox == x && oy == y && os == s && (op & 0xEF) == (p & 0xEF))
        << "line " << i + 1 << "\n want " << want << "\n ours " << ours;
    if (HasFailure()) break;
  }
  // The line layout: mnemonic at column 6, operand at 14, effective address
  // in brackets from column 32 (not for address 0), registers from 41.
  EXPECT_EQ(trace[0].substr(0, 40), "c000 jmp     $c5f5             [c5f5]   ");
  EXPECT_EQ(trace[2].substr(0, 40), std::string("c5f7 stx     $00").append(24, ' '));
  EXPECT_EQ(trace[0].substr(40, 25), "A:00 X:00 Y:00 S:fd P:24 ");
  EXPECT_EQ(trace[0].substr(65, 2), "V:");
  EXPECT_EQ(trace[0].substr(71, 2), "H:");
  bool bracket = false;
  for (const std::string& line : trace) {
    if (line.compare(5, 3, "sta") == 0 && line.compare(13, 2, "$0") == 0 && line.size() > 37 &&
        line[31] == '[') {
      EXPECT_EQ(line[36], ']') << line;
      bracket = true;
      break;
    }
  }
  EXPECT_TRUE(bracket);
}

// Our NES demo from power-on, with a label beside the image: the first
// lines are pinned.
TEST_F(TraceTest, NESDemoGoldenLines) {
  const auto demo = ReadFile(SourceFolder() + "/demo/nes/nes-demo.nes");
  ASSERT_FALSE(demo.empty());
  const std::string image = folders_.Path("demo.nes");
  WriteFile(image, demo);
  WriteFile(folders_.Path("demo.sym"), std::string("[labels]\nC000 Reset\nC017 WaitVBlank1\n"));
  const std::string file = folders_.Path("demo.trace");
  ASSERT_TRUE(Dbg_OpenTraceFile(file));
  ASSERT_TRUE(GamePak_Load(image));  // installs the writer
  RunInstructions(40);
  Dbg_CloseTraceFile();
  auto trace = ReadLines(file);
  ASSERT_GE(trace.size(), 40u);
  trace.resize(40);
  const std::string goldenFile = SourceFolder() + "/tests/fixtures/debugger/nes_demo_trace.txt";
  if (std::getenv("MORVANE_UPDATE_GOLDEN")) {  // rewrites the pinned lines
    std::string text;
    for (const std::string& l : trace) text += l + "\n";
    WriteFile(goldenFile, text);
  }
  const auto golden = ReadLines(goldenFile);
  EXPECT_EQ(trace, golden);
}

TEST_F(TraceTest, LinesGoToTheLogInGreyWithoutAFile) {
  ASSERT_TRUE(GamePak_Load(SourceFolder() + "/demo/nes/nes-demo.nes"));
  Sym_Add(Bus_DebugRead(0xFFFC) | (Bus_DebugRead(0xFFFD) << 8), 0xFFFFFF, 0, TShortStr("Start"));
  Sym_Activate(0);
  ConsoleColour = 12;
  TraceEnabled = 0xFF;
  TraceFirstCPU = true;
  Dbg_InstallTraceHooks();
  LogCapture log;
  GamePak_Load(SourceFolder() + "/demo/nes/nes-demo.nes");  // the symbols are rolled back
  Sym_Add(Bus_DebugRead(0xFFFC) | (Bus_DebugRead(0xFFFD) << 8), 0xFFFFFF, 0, TShortStr("Start"));
  Sym_Activate(0);
  log.Clear();
  RunInstructions(5);
  ASSERT_GE(log.Lines().size(), 5u);
  EXPECT_EQ(log.Lines()[0].second, "Start:");
  EXPECT_EQ(log.Lines()[0].first, 7);
  EXPECT_EQ(log.Lines()[1].second.substr(5, 3), "sei");
  // Switched off, the slot is empty again at the next install.
  TraceEnabled = 0;
  Dbg_InstallTraceHooks();
  EXPECT_EQ(NES_TraceHook, Dbg_NoTrace);
}

TEST_F(TraceTest, TraceFileCannotBeCreated) {
  EXPECT_FALSE(Dbg_OpenTraceFile(folders_.Path("no/such/folder/trace.txt")));
}

// The runner's listing: N lines from an address with the image's symbols.
TEST_F(TraceTest, ListingUsesTheImageSymbols) {
  const auto demo = ReadFile(SourceFolder() + "/demo/nes/nes-demo.nes");
  const std::string image = folders_.Path("demo.nes");
  WriteFile(image, demo);
  ASSERT_TRUE(GamePak_Load(image));
  const uint16_t reset = static_cast<uint16_t>(Bus_DebugRead(0xFFFC) | (Bus_DebugRead(0xFFFD) << 8));
  // A jsr or jmp target inside the first instructions gets a name.
  uint32_t a = reset;
  TShortStr line;
  uint32_t target = 0;
  for (int i = 0; i < 60 && !target; i++) {
    const uint8_t op = Bus_DebugRead(a);
    ASSERT_TRUE(Dbg_DisassembleMain(a, line));
    if (op == 0x20 || op == 0x4C)
      target = static_cast<uint32_t>(Bus_DebugRead(a - 2u) | (Bus_DebugRead(a - 1u) << 8));
  }
  ASSERT_NE(target, 0u);
  char sym[64];
  std::snprintf(sym, sizeof(sym), "[labels]\n%04X Routine\n", target);
  WriteFile(folders_.Path("demo.sym"), std::string(sym));
  ASSERT_TRUE(GamePak_Load(image));
  const std::string file = folders_.Path("listing.txt");
  std::FILE* out = std::fopen(file.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(Dbg_ListInstructions(reset, 60, out), 60);
  std::fclose(out);
  const auto lines = ReadLines(file);
  ASSERT_EQ(lines.size(), 60u);
  char first[8];
  std::snprintf(first, sizeof(first), "%04x ", reset);
  EXPECT_EQ(lines[0].substr(0, 5), first);
  bool named = false;
  for (const std::string& l : lines) named = named || l.find("Routine") != std::string::npos;
  EXPECT_TRUE(named);
  // Without a machine there is nothing to list.
  SelectMachine(sysNone);
  EXPECT_FALSE(Dbg_DisassembleMain(a, line));
}

}  // namespace
