// Trace writers and breakpoint stops of the Super Famicom (65816 and
// SPC700), the SPC player, the Game Boy and the Commodore 64, on our own
// demos.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/runner_harness.h"
#include "debugger/breakpoints.h"
#include "debugger/symbols.h"
#include "debugger/trace.h"
#include "frame/bus.h"
#include "frame/crc32.h"
#include "frame/sched.h"
#include "frame/video.h"
#include "loader/gamepak.h"
#include "sfc/sfc_cpu.h"
#include "sfc/sfc_ppu.h"
#include "sfc/sfc_smp.h"
#include "shell/frameloop.h"
#include "systems/c64/c64_cpu.h"
#include "systems/gb/dmg_cpu.h"
#include "tests/support/test_support.h"

using namespace testing_support;

namespace {

class MachineTraceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Sym_Clear();
    Brk_Clear();
    PauseCount = 0;
  }
  void TearDown() override {
    Dbg_CloseTraceFile();
    TraceEnabled = 0;
    TraceFirstCPU = false;
    TraceSecondCPU = false;
    Brk_Clear();
    Dbg_InstallTraceHooks();
    PauseCount = 0;
    Sym_Clear();
  }
  // A copy of a demo in the temporary folder, with a symbol file beside it.
  std::string CopyDemo(const std::string& demo, const std::string& name, const std::string& sym) {
    const auto bytes = ReadFile(SourceFolder() + "/demo/" + demo);
    EXPECT_FALSE(bytes.empty()) << demo;
    const std::string image = folders_.Path(name);
    WriteFile(image, bytes);
    if (!sym.empty()) WriteFile(folders_.Path(name.substr(0, name.rfind('.')) + ".sym"), sym);
    return image;
  }
  TempFolders folders_;
};

// The runner's --trace on each demo: the first lines are pinned, and every
// instruction line has its machine's layout.
struct TGoldenCase {
  const char* Demo;
  const char* Name;
  const char* Frames;
  const char* Sym;
  const char* Golden;
  size_t Pinned;
  size_t Length;      // of every instruction line
  size_t Template;    // index of the register template's first character
  const char* Start;  // its first characters
};

TEST_F(MachineTraceTest, RunnerTraceOfEachDemoGivesThePinnedLines) {
  const TGoldenCase cases[] = {
      {"sfc/sfc-demo.sfc", "demo.sfc", "4", "[labels]\n00:8000 ClearBlock\n", "sfc_demo_trace.txt", 60, 89, 40,
       "A:"},
      {"gb/gb-demo.gb", "demo.gb", "1", "[labels]\nFF44 LcdYCoordinate\n0150 Main\n", "gb_demo_trace.txt", 60,
       79, 40, "af:"},
      {"spc/morvane-scale.spc", "scale.spc", "1", "", "spc_scale_trace.txt", 60, 65, 40, "A:"},
      {"c64/c64-demo.crt", "demo.crt", "1", "[labels]\nE000 Reset\nD020 Border\n", "c64_demo_trace.txt", 60,
       65, 40, "A:"},
  };
  for (const TGoldenCase& c : cases) {
    SCOPED_TRACE(c.Demo);
    const std::string image = CopyDemo(c.Demo, c.Name, c.Sym);
    const std::string file = folders_.Path(std::string(c.Name) + ".trace");
    ASSERT_EQ(Runner_Main({"--frames", c.Frames, "--trace", file, image}), 0);
    auto trace = ReadLines(file);
    ASSERT_GE(trace.size(), c.Pinned);
    for (const std::string& line : trace) {
      if (line.back() == ':') continue;  // a label line
      ASSERT_EQ(line.size(), c.Length) << line;
      ASSERT_EQ(line.compare(c.Template, std::string(c.Start).size(), c.Start), 0) << line;
    }
    trace.resize(c.Pinned);
    const std::string goldenFile = SourceFolder() + "/tests/fixtures/debugger/" + c.Golden;
    if (std::getenv("MORVANE_UPDATE_GOLDEN")) {  // rewrites the pinned lines
      std::string text;
      for (const std::string& l : trace) text += l + "\n";
      WriteFile(goldenFile, text);
    }
    EXPECT_EQ(trace, ReadLines(goldenFile));
  }
}

// What the pinned lines show, said once more in words.
TEST_F(MachineTraceTest, LineLayoutsOfThe65816AndTheGameBoy) {
  const auto sfc = ReadLines(SourceFolder() + "/tests/fixtures/debugger/sfc_demo_trace.txt");
  ASSERT_GE(sfc.size(), 40u);
  // Emulation mode at reset, native after XCE; the effective address in
  // brackets from column 29.
  EXPECT_EQ(sfc[0], "008034 sei                              A:0000 X:0000 Y:0000 S:01fd D:0000 DBR:00 P:34 E+");
  EXPECT_EQ(sfc[3].substr(0, 13), "008037 rep   ");
  EXPECT_EQ(sfc[3].substr(88), "-");
  EXPECT_EQ(sfc[11].substr(0, 40), "008045 stz     $4200        [00:4200]   ");
  // The label line of a named address, before its instruction.
  bool label = false;
  for (size_t i = 0; i + 1 < sfc.size(); i++)
    if (sfc[i] == "ClearBlock:") label = sfc[i + 1].compare(0, 6, "008000") == 0;
  EXPECT_TRUE(label);

  const auto gb = ReadLines(SourceFolder() + "/tests/fixtures/debugger/gb_demo_trace.txt");
  ASSERT_GE(gb.size(), 10u);
  EXPECT_EQ(gb[0], "0100 nop                                af:01b0 bc:0013 de:00d8 hl:014d sp:fffe");
  // A named effective address shows its name's first 8 characters; the
  // Game Boy writes no label lines.
  EXPECT_EQ(gb[4].substr(0, 40), "0154 ld      a, ($44)       [LcdYCoor]  ");
  EXPECT_EQ(gb[2].substr(0, 7), "0150 di");
  for (const std::string& line : gb) EXPECT_NE(line, "Main:");
}

// The switches: the SPC700 is the Super Famicom's second processor and the
// SPC player's first. Only the loaded machine's slots are filled.
TEST_F(MachineTraceTest, SwitchesChooseTheProcessors) {
  struct {
    const char* Demo;
    bool First, Second;
    TTraceHook Main, Sound;
  } cases[] = {
      {"sfc/sfc-demo.sfc", true, false, TraceSFC, Dbg_NoTrace},
      {"sfc/sfc-demo.sfc", false, true, Dbg_NoTrace, TraceSMP},
      {"sfc/sfc-demo.sfc", true, true, TraceSFC, TraceSMP},
      {"spc/morvane-scale.spc", true, false, Dbg_NoTrace, TraceSMP},
      {"spc/morvane-scale.spc", false, true, Dbg_NoTrace, Dbg_NoTrace},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Demo) + (c.First ? " first" : "") + (c.Second ? " second" : ""));
    TraceEnabled = 0xFF;
    TraceFirstCPU = c.First;
    TraceSecondCPU = c.Second;
    ASSERT_TRUE(GamePak_Load(SourceFolder() + "/demo/" + c.Demo));
    EXPECT_EQ(SFC_TraceHook, c.Main);
    EXPECT_EQ(SMP_TraceHook, c.Sound);
  }
  // Tracing off installs nothing, whatever the processor switches say.
  TraceEnabled = 0;
  ASSERT_TRUE(GamePak_Load(SourceFolder() + "/demo/gb/gb-demo.gb"));
  EXPECT_EQ(DMG_TraceHook, Dbg_NoTrace);
  TraceEnabled = 0xFF;
  TraceFirstCPU = true;
  Dbg_InstallTraceHooks();
  EXPECT_EQ(DMG_TraceHook, TraceDMG);
}

// With only the second processor switched on, a Super Famicom frame traces
// the SPC700 and not the 65816.
TEST_F(MachineTraceTest, SecondProcessorOnlyTracesTheSPC700) {
  const std::string file = folders_.Path("smp.trace");
  ASSERT_TRUE(Dbg_OpenTraceFile(file));
  TraceFirstCPU = false;
  TraceSecondCPU = true;
  ASSERT_TRUE(GamePak_Load(SourceFolder() + "/demo/sfc/sfc-demo.sfc"));
  Main_RunFrame();
  Dbg_CloseTraceFile();
  const auto trace = ReadLines(file);
  ASSERT_GT(trace.size(), 100u);
  // The boot program at $FFC0 runs first.
  EXPECT_EQ(trace[0].substr(0, 4), "ffc0");
  for (const std::string& line : trace) {
    ASSERT_EQ(line.size(), 65u) << line;
    ASSERT_EQ(line.substr(40, 2), "A:") << line;
  }
}

// A trace line never changes the machine: the 65816's pointer reads go
// through the side-effect-free debug read ($4210 keeps its NMI flag), and the
// SPC700's through its own memory view without its read effects (a timer
// counter stays).
TEST_F(MachineTraceTest, TraceLinesLeaveTheMachineAsItWas) {
  ASSERT_TRUE(GamePak_Load(SourceFolder() + "/demo/sfc/sfc-demo.sfc"));
  const std::string file = folders_.Path("side.trace");
  ASSERT_TRUE(Dbg_OpenTraceFile(file));
  // lda ($10) with D = $4200: the pointer is read at $4210-$4211.
  WorkRAM[0] = 0xB2;
  WorkRAM[1] = 0x10;
  T65816Registers r{};
  r.PB = 0x7E;
  r.PC = 0x0000;
  r.D = 0x4200;
  r.S = 0x1FFF;
  r.P = 0x30;
  SFC_CPU_SetRegisters(r);
  RDNMI = 0x82;
  TraceSFC();
  EXPECT_EQ(RDNMI, 0x82);
  // The SPC700 at $0300 of its own memory, then at the timer counter $FD.
  SFC_SMP_WriteByte(0x0300, 0xE8);  // mov a, #$42
  SFC_SMP_WriteByte(0x0301, 0x42);
  TSPC700Registers s{};
  s.PC = 0x0300;
  s.SP = 0xEF;
  SFC_SMP_SetRegisters(s);
  TraceSMP();
  SMPIO.TimerOutput[0] = 5;
  s.PC = 0x00FD;
  SFC_SMP_SetRegisters(s);
  TraceSMP();
  EXPECT_EQ(SMPIO.TimerOutput[0], 5);
  Dbg_CloseTraceFile();
  const auto trace = ReadLines(file);
  ASSERT_EQ(trace.size(), 3u);
  // The pointer at $4210 is RDNMI's $82 and $4211's $00.
  EXPECT_EQ(trace[0].substr(0, 40), "7e0000 lda     ($10)        [00:0082]   ");
  EXPECT_EQ(trace[1], "0300 mov     a, #$42" + std::string(20, ' ') + "A:00 X:00 Y:00 SP:ef P:00");
}

// ---- breakpoints ----

struct TStopCase {
  const char* Demo;
  TTraceHook* Slot;
  TTraceHook Writer;
  // The address to stop at, read after the load.
  uint32_t (*Address)();
  // Where the processor stands after the stop: one past the opcode.
  uint32_t (*PC)();
};

uint32_t SFCNMIHandler() { return Bus_DebugRead(0xFFEA) | (Bus_DebugRead(0xFFEB) << 8); }
uint32_t SFCPC() { return (static_cast<uint32_t>(SFCCPU.R.PB) << 16) | SFCCPU.R.PC; }
uint32_t DMGVBlankVector() { return 0x0040; }
uint32_t DMGPC() { return DMGCPU.PC; }
uint32_t C64IRQHandler() { return Bus_DebugRead(0xFFFE) | (Bus_DebugRead(0xFFFF) << 8); }
uint32_t C64PC() { return C64CPU.Core.PC; }

const TStopCase kStopCases[] = {
    {"sfc/sfc-demo.sfc", &SFC_TraceHook, TraceSFC, SFCNMIHandler, SFCPC},
    {"gb/gb-demo.gb", &DMG_TraceHook, TraceDMG, DMGVBlankVector, DMGPC},
    {"c64/c64-demo.crt", &C64_TraceHook, TraceC64, C64IRQHandler, C64PC},
};

TEST_F(MachineTraceTest, EnabledAddressPausesTheFrameLoopAtThatInstruction) {
  for (const bool traced : {false, true}) {
    for (const TStopCase& c : kStopCases) {
      SCOPED_TRACE(std::string(c.Demo) + (traced ? " traced" : ""));
      const std::string file = folders_.Path("stop.trace");
      if (traced) {
        ASSERT_TRUE(Dbg_OpenTraceFile(file));
      }
      Brk_Clear();
      PauseCount = 0;
      ASSERT_TRUE(GamePak_Load(SourceFolder() + "/demo/" + c.Demo));
      const uint32_t address = c.Address();
      EXPECT_EQ(*c.Slot, traced ? c.Writer : Dbg_NoTrace);
      ASSERT_EQ(Brk_Add(address, 0, 0), 0);
      if (!traced) {
        EXPECT_EQ(*c.Slot, Brk_CheckMain);
      }
      bool hit = false;
      for (int i = 0; i < 30 && !hit; i++) {
        Main_RunFrame();
        hit = BreakpointHit;
      }
      ASSERT_TRUE(hit);
      EXPECT_EQ(BreakpointHitAddress, address);
      EXPECT_NE(PauseCount & kUserPause, 0u);
      EXPECT_EQ(c.PC(), address + 1);
      if (traced) {
        Dbg_CloseTraceFile();
        const auto trace = ReadLines(file);
        ASSERT_FALSE(trace.empty());
        char want[8];
        std::snprintf(want, sizeof(want), c.Writer == TraceSFC ? "%06x " : "%04x ", address);
        EXPECT_EQ(trace.back().substr(0, std::string(want).size()), want);  // the last line is the stop's
      }
      // Going on stops there again at the next pass.
      PauseCount = 0;
      bool again = false;
      for (int i = 0; i < 30 && !again; i++) {
        Main_RunFrame();
        again = BreakpointHit;
      }
      EXPECT_TRUE(again);
      EXPECT_EQ(c.PC(), address + 1);
    }
  }
}

TEST_F(MachineTraceTest, DisabledAddressDoesNotPause) {
  for (const TStopCase& c : kStopCases) {
    SCOPED_TRACE(c.Demo);
    Brk_Clear();
    PauseCount = 0;
    ASSERT_TRUE(GamePak_Load(SourceFolder() + "/demo/" + c.Demo));
    Brk_Add(0x1000000u | c.Address(), 0, 0);
    EXPECT_EQ(*c.Slot, Dbg_NoTrace);  // nothing enabled: nothing installed
    for (int i = 0; i < 8; i++) Main_RunFrame();
    EXPECT_FALSE(BreakpointHit);
    EXPECT_EQ(PauseCount, 0u);
    // Enabled, the same table stops.
    Brk_SetEnabled(0, true);
    EXPECT_EQ(*c.Slot, Brk_CheckMain);
    for (int i = 0; i < 8 && !BreakpointHit; i++) Main_RunFrame();
    EXPECT_TRUE(BreakpointHit);
  }
}

// The Super Famicom stops inside a line and goes on from there: a run with a
// stop reaches the same machine state as a run without one.
TEST_F(MachineTraceTest, SuperFamicomGoesOnWhereItStopped) {
  const std::string demo = SourceFolder() + "/demo/sfc/sfc-demo.sfc";
  ASSERT_TRUE(GamePak_Load(demo));
  uint32_t base = FramesBlitted;
  for (int i = 0; i < 6; i++) Main_RunFrame();
  ASSERT_EQ(FramesBlitted - base, 6u);
  const uint32_t frame = CRC32_Update(0, FrameBitmap, sizeof(FrameBitmap));
  const uint32_t ram = CRC32_Update(0, WorkRAM, kWorkRAMSize);
  T65816Registers want;
  SFC_CPU_GetRegisters(want);

  ASSERT_TRUE(GamePak_Load(demo));
  base = FramesBlitted;
  Brk_Add(SFCNMIHandler(), 0, 0);
  for (int i = 0; i < 6 && !BreakpointHit; i++) Main_RunFrame();
  ASSERT_TRUE(BreakpointHit);
  // Stopped in the middle of a frame, at the NMI's line.
  EXPECT_GT(SFCVCounter, 0);
  EXPECT_LT(SFCVCounter, SFCLinesPerFrame);
  EXPECT_EQ(SFCCPU.Step, 1u);  // the opcode is fetched, its dispatch is next
  const uint32_t shown = FramesBlitted - base;
  EXPECT_LT(shown, 6u);
  Brk_Clear();
  PauseCount = 0;
  // The call after the stop finishes the frame that stopped.
  Main_RunFrame();
  EXPECT_EQ(FramesBlitted - base, shown + 1);
  for (int i = 0; i < 10 && FramesBlitted - base < 6; i++) Main_RunFrame();
  ASSERT_EQ(FramesBlitted - base, 6u);
  EXPECT_EQ(CRC32_Update(0, FrameBitmap, sizeof(FrameBitmap)), frame);
  EXPECT_EQ(CRC32_Update(0, WorkRAM, kWorkRAMSize), ram);
  T65816Registers got;
  SFC_CPU_GetRegisters(got);
  EXPECT_EQ(got.PC, want.PC);
  EXPECT_EQ(got.A, want.A);
  EXPECT_EQ(got.S, want.S);
}

}  // namespace
