// The picture of a state read while Super Brovel's machine stands
// (BrovelLoadedState): the frame that draws it leaves nothing behind that
// a state does not hold (the battery RAM), stops at no breakpoint, writes
// no trace line and sets no title; the drawing routine is called once and
// the machine stands where the state left it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brovel/core/breakpoints.h"
#include "brovel/core/cpu.h"
#include "brovel/core/frameloop.h"
#include "brovel/core/gamepak.h"
#include "brovel/core/pcb.h"
#include "brovel/core/settings.h"
#include "brovel/core/state_file.h"
#include "brovel/core/tracelog.h"
#include "brovel/shell/frame_step.h"
#include "tests/brovel/chip_fixture.h"
#include "tests/support/test_support.h"

namespace {

using namespace brovel;

class BrovelLoadedState : public brovel_test::ChipMachine {
 protected:
  void TearDown() override {
    BreakpointTable = TBreakpointTable{};
    TraceLog_Close();
    FrameLoop.PauseCount = 0;
    ChipMachine::TearDown();
  }
};

int titles = 0, stops = 0, draws = 0;

TEST_F(BrovelLoadedState, ItsPictureIsDrawnWithoutRunningTheMachineOn) {
  // A battery cartridge whose program counts in its RAM without end:
  // $8000 lda $700000; inc a; sta $700000; bra $8000
  std::vector<uint8_t> image = brovel_test::ChipImage(0x20000, 0x20, 0x02);
  const uint8_t code[] = {0xAF, 0x00, 0x00, 0x70, 0x1A, 0x8F, 0x00, 0x00, 0x70, 0x80, 0xF5};
  std::copy(std::begin(code), std::end(code), image.begin());
  LoadImage(image, kChipNone);
  ASSERT_EQ(Cart.CartBattery, 1);
  Settings.SRAMTransfer = 0;  // the battery RAM is not in the state
  ASSERT_TRUE(FrameLoop_RunFrame());
  ASSERT_NE(BatteryRAM[0], 0);
  const std::string state = Path("chip.S00");
  ASSERT_TRUE(StateFile_Write(state));
  const uint32_t pc = (uint32_t{SCPU.PB} << 16) | SCPU.PC;
  // The count moves on past what the frame after the state writes.
  ASSERT_TRUE(FrameLoop_RunFrame());
  ASSERT_TRUE(FrameLoop_RunFrame());

  ASSERT_TRUE(TraceLog_Open(Path("trace.log")));
  TraceLog_SetEnabled(true);
  Debug_AddBreakpoint(0x008004);
  FrameLoop.PauseCount = 1;  // the inspector holds the machine
  FrameShell.SetTitle = [](const char*) { titles++; };
  FrameShell.BreakpointStop = [] { stops++; };
  FrameShell.DrawFrame = [] { draws++; };
  ASSERT_TRUE(StateFile_Read(state));
  const uint8_t counter = BatteryRAM[0];
  const uint32_t frames = FrameLoop.FrameCounter;
  EXPECT_TRUE(FrameStep_ShowLoadedState(state));
  EXPECT_EQ(draws, 1);
  EXPECT_EQ(titles, 0);
  EXPECT_EQ(stops, 0);
  EXPECT_EQ(int{BatteryRAM[0]}, int{counter});
  EXPECT_EQ((uint32_t{SCPU.PB} << 16) | SCPU.PC, pc);
  EXPECT_EQ(FrameLoop.FrameCounter, frames);
  EXPECT_EQ(FrameLoop.PauseCount, 1);
  EXPECT_EQ(TraceLog.TraceEnabled, 1);
  EXPECT_EQ(TraceLog.TraceState, 1) << "a trace line was written";
}

}  // namespace
