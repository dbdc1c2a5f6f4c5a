#include "debugger/breakpoints.h"

#include <gtest/gtest.h>

#include "debugger/symbols.h"
#include "debugger/trace.h"
#include "frame/bus.h"
#include "loader/gamepak.h"
#include "nes/nes_cpu.h"
#include "shell/frameloop.h"
#include "tests/support/test_support.h"

using namespace testing_support;

namespace {

class BreakpointsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Brk_Clear();
    PauseCount = 0;
  }
  void TearDown() override {
    Brk_Clear();
    PauseCount = 0;
    Sym_Clear();
  }
  // Loads our NES demo; returns its NMI handler's address.
  uint16_t LoadDemo() {
    EXPECT_TRUE(GamePak_Load(SourceFolder() + "/demo/nes/nes-demo.nes"));
    return static_cast<uint16_t>(Bus_DebugRead(0xFFFA) | (Bus_DebugRead(0xFFFB) << 8));
  }
};

TEST_F(BreakpointsTest, TableOperations) {
  for (uint32_t i = 0; i < 32; i++) EXPECT_EQ(Brk_Add(0x8000 + i, 0, static_cast<int32_t>(i)), static_cast<int32_t>(i));
  EXPECT_EQ(Brk_Add(0x9000, 0, 0), -1);  // the 33rd
  EXPECT_EQ(BreakpointCount, 32);
  EXPECT_EQ(Brk_Find(0x9000), -1);
  EXPECT_EQ(Brk_Find(0x8005), 0);
  EXPECT_EQ(BreakpointProbe, 5u);
  Brk_SetEnabled(5, false);
  EXPECT_EQ(Brk_Find(0x8005), 1);
  EXPECT_EQ(Brk_Find(0x1008005), -1);  // above 24 bits never matches
  EXPECT_EQ(Brk_EnabledCount(), 31);
  Brk_Delete(1);
  EXPECT_EQ(BreakpointTable[1].Address, 0x8002u);  // the later entries moved down
  EXPECT_EQ(BreakpointCount, 31);
  Brk_Delete(31);  // beyond the count: nothing
  Brk_Delete(-1);
  Brk_SetEnabled(40, false);
  EXPECT_EQ(BreakpointCount, 31);
  Brk_Clear();
  EXPECT_EQ(BreakpointCount, 0);
  EXPECT_EQ(Brk_EnabledCount(), 0);
}

// The pass count stays with its entry: stored as added, moved along by a
// delete, kept by disabling, and not counted down by a stop.
TEST_F(BreakpointsTest, PassCountsStayWithTheirEntries) {
  const uint16_t nmi = LoadDemo();
  ASSERT_EQ(Brk_Add(0x0001, 0, 5), 0);
  ASSERT_EQ(Brk_Add(0x0002, 0, 7), 1);
  ASSERT_EQ(Brk_Add(nmi, 0, 3), 2);
  EXPECT_EQ(BreakpointTable[0].Counter, 5);
  Brk_SetEnabled(1, false);
  EXPECT_EQ(BreakpointTable[1].Counter, 7);
  Brk_Delete(0);
  EXPECT_EQ(BreakpointTable[0].Counter, 7);
  EXPECT_EQ(BreakpointTable[1].Address, nmi);
  EXPECT_EQ(BreakpointTable[1].Counter, 3);
  bool hit = false;
  for (int i = 0; i < 30 && !hit; i++) {
    Main_RunFrame();
    hit = BreakpointHit;
  }
  ASSERT_TRUE(hit);
  EXPECT_EQ(BreakpointTable[1].Counter, 3);
}

// An empty table (or one with only disabled entries) installs nothing in
// the NES processor's slot; an enabled entry installs the stop hook.
TEST_F(BreakpointsTest, HookOnlyWhileEnabledEntriesExist) {
  LoadDemo();
  EXPECT_EQ(NES_TraceHook, Dbg_NoTrace);
  Brk_Add(0x8000, 0, 0);
  EXPECT_EQ(NES_TraceHook, Brk_CheckMain);
  Brk_SetEnabled(0, false);
  EXPECT_EQ(NES_TraceHook, Dbg_NoTrace);
  Brk_SetEnabled(0, true);
  Dbg_InstallTraceHooks();  // a re-install keeps the stop hook
  EXPECT_EQ(NES_TraceHook, Brk_CheckMain);
  Brk_Clear();
  EXPECT_EQ(NES_TraceHook, Dbg_NoTrace);
}

TEST_F(BreakpointsTest, EnabledAddressPausesTheFrameLoopThere) {
  const uint16_t nmi = LoadDemo();
  for (int i = 0; i < 3; i++) Main_RunFrame();
  ASSERT_EQ(Brk_Add(nmi, 0, 0), 0);
  const uint32_t frames = FrameCounter;
  bool hit = false;
  for (int i = 0; i < 30 && !hit; i++) {
    Main_RunFrame();
    hit = BreakpointHit;
  }
  ASSERT_TRUE(hit) << std::hex << nmi << " pc " << NESCPU.PC << " slot " << (NES_TraceHook == Brk_CheckMain) << " en " << Brk_EnabledCount();
  EXPECT_EQ(BreakpointHitAddress, nmi);
  EXPECT_NE(PauseCount & kUserPause, 0u);
  // The instruction at the breakpoint has been fetched and not yet run.
  EXPECT_EQ(NESCPU.PC, static_cast<uint16_t>(nmi + 1));
  EXPECT_EQ(Bus_DebugRead(NESCPU.PC - 1u), Bus_DebugRead(nmi));
  EXPECT_GT(FrameCounter, frames);
  // Continuing runs on from there and stops at the next pass.
  PauseCount = 0;
  Main_RunFrame();
  Main_RunFrame();
  EXPECT_TRUE(BreakpointHit || (PauseCount & kUserPause));
}

TEST_F(BreakpointsTest, DisabledAddressDoesNotPause) {
  const uint16_t nmi = LoadDemo();
  Brk_Add(nmi, 0, 0);
  Brk_SetEnabled(0, false);
  for (int i = 0; i < 5; i++) Main_RunFrame();
  EXPECT_FALSE(BreakpointHit);
  EXPECT_EQ(PauseCount, 0u);
  // The same address added disabled through its flag byte.
  Brk_Clear();
  Brk_Add(0x1000000u | nmi, 0, 0);
  for (int i = 0; i < 5; i++) Main_RunFrame();
  EXPECT_EQ(PauseCount, 0u);
}

// The vector list reads through the loaded machine's own debug read.
TEST_F(BreakpointsTest, InterruptVectorsOfTheLoadedMachine) {
  const uint16_t nmi = LoadDemo();
  TInterruptVector rows[16];
  ASSERT_EQ(Int_ReadVectors(rows), 8);
  const uint16_t reset = static_cast<uint16_t>(Bus_DebugRead(0xFFFC) | (Bus_DebugRead(0xFFFD) << 8));
  EXPECT_EQ(rows[1].Target, reset);
  EXPECT_EQ(rows[2].Target, nmi);
  EXPECT_STREQ(rows[2].Name, "nmi");
  TShortStr text;
  Int_RowText(rows[2], text);
  char want[16];
  std::snprintf(want, sizeof(want), "%06x nmi", nmi);
  EXPECT_EQ(text.Str(), want);
  Sym_Add(nmi, 0xFFFFFF, 0, TShortStr("NmiHandler"));
  Sym_Activate(0);
  Int_RowText(rows[2], text);
  std::snprintf(want, sizeof(want), "%06x ", nmi);
  EXPECT_EQ(text.Str(), std::string(want) + "NmiHandler");
}

}  // namespace
