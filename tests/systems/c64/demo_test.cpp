// Our Commodore 64 demo (demo/c64/c64-demo.crt, an Ultimax cartridge)
// through the loader, the machine and the runner's logic: golden frame and
// sound CRCs (the picture was checked by eye against the runner's PNG of
// the same frame), the joystick, RESTORE, and states: the frames after a
// load are those after the save.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bench/runner_harness.h"
#include "frame/bus.h"
#include "frame/chip.h"
#include "frame/ports.h"
#include "frame/state.h"
#include "loader/gamepak.h"
#include "shell/frameloop.h"
#include "shell/input.h"
#include "tests/systems/c64/c64_fixture.h"

namespace {

// The demo's cells in RAM: the frame counter, the joystick's band, RESTORE
// presses.
uint16_t DemoFrames() { return static_cast<uint16_t>(Bus_DebugRead(0x0002) | Bus_DebugRead(0x0003) << 8); }
uint8_t DemoBand() { return Bus_DebugRead(0x0007); }
uint8_t DemoRestores() { return Bus_DebugRead(0x0009); }

// Golden values: the picture and sound after 240 frames with nothing held.
// A change here means the machine's output changed.
constexpr uint32_t kDemoFrameCRC = 0x4166605C;
constexpr uint32_t kDemoSoundCRC = 0x796C9563;

TEST(C64Demo, GoldenFrameAndSoundAreStable) {
  testing_support::TempFolders temp;
  TRunnerOptions o;
  o.Image = c64test::DemoImage();
  o.Frames = 240;
  const TRunnerResult first = testing_support::RunImage(o);
  EXPECT_EQ(first.System, 12);
  EXPECT_EQ(first.FrameCRC, kDemoFrameCRC);
  EXPECT_EQ(first.SoundCRC, kDemoSoundCRC);
  // 240 host frames of 16421 cycles are 194 frames of the VIC-II's 20280.
  EXPECT_EQ(DemoFrames(), 194);
  const TRunnerResult second = testing_support::RunImage(o);
  EXPECT_EQ(second.FrameCRC, first.FrameCRC);
  EXPECT_EQ(second.SoundCRC, first.SoundCRC);
}

TEST(C64Demo, TheJoystickMovesTheBand) {
  testing_support::TempFolders temp;
  TRunnerOptions o;
  std::string error;
  ASSERT_TRUE(Runner_ParseOptions({"--press", "10:D:100", c64test::DemoImage()}, o, error)) << error;
  o.Frames = 120;
  const TRunnerResult r = testing_support::RunImage(o);
  EXPECT_NE(r.FrameCRC, kDemoFrameCRC);
  // One row every 4 of the demo's frames while down is held (100 host
  // frames are 81 of its frames), from row 12.
  EXPECT_GE(DemoBand(), 12 + 19);
  EXPECT_LE(DemoBand(), 12 + 21);
}

TEST(C64Demo, PageUpIsRestore) {
  testing_support::TempFolders temp;
  TRunnerOptions o;
  o.Image = c64test::DemoImage();
  std::string error;
  ASSERT_TRUE(Runner_Load(o, error)) << error;
  for (int i = 0; i < 5; i++) Main_RunFrame();
  RawKeyState[0xC9] = 0x80;
  for (int i = 0; i < 3; i++) Main_RunFrame();  // held: one press
  RawKeyState[0xC9] = 0;
  Main_RunFrame();
  RawKeyState[0xC9] = 0x80;
  Main_RunFrame();
  RawKeyState[0xC9] = 0;
  EXPECT_EQ(DemoRestores(), 2);
}

using c64test::RunFrames;
using c64test::TFrames;

TEST(C64Demo, SaveLoadGivesTheSameFrames) {
  testing_support::TempFolders temp;
  TRunnerOptions o;
  o.Image = c64test::DemoImage();
  std::string error;
  ASSERT_TRUE(Runner_Load(o, error)) << error;
  Runner_HoldButtons(0x20);  // down: the band moves
  for (int i = 0; i < 97; i++) Main_RunFrame();
  ASSERT_TRUE(State_SaveFile(ImageName));
  // The state holds the machine between two cycles with the picture drawn
  // so far: the frames after a load are those after the save.
  TFrames a = RunFrames(60);
  const uint16_t framesA = DemoFrames();
  ASSERT_TRUE(State_LoadFile(ImageName));
  TFrames b = RunFrames(60);
  EXPECT_EQ(DemoFrames(), framesA);
  EXPECT_EQ(a.Picture, b.Picture);
  EXPECT_EQ(a.Sound, b.Sound);
  EXPECT_TRUE(a.RAM == b.RAM);
}

}  // namespace
