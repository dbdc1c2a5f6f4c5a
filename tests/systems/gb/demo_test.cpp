// Our Game Boy demo (demo/gb/morvane-demo.gb) through the loader, the
// machine and the runner's logic: golden frame and sound CRCs (the picture
// was checked by eye against a screenshot of the same frame), a reaction to
// the pad, and states: save -> load -> the next frames identical, and a
// state loaded right after a reset (with and without its event block) runs
// on.
#include <gtest/gtest.h>

#include <vector>

#include "bench/runner_harness.h"
#include "frame/bus.h"
#include "frame/chip.h"
#include "frame/video.h"
#include "loader/gamepak.h"
#include "shell/frameloop.h"
#include "frame/state.h"
#include "systems/gb/dmg_cpu.h"
#include "tests/support/test_support.h"

namespace {

std::string DemoImage() { return testing_support::SourceFolder() + "/demo/gb/morvane-demo.gb"; }

// The demo's frame counter (work RAM $C119) and the ship's position.
uint8_t DemoFrame() { return Bus_DebugRead(0xC119); }

// Golden values: the picture and sound after 240 frames with no button held.
// A change here means the machine's output changed.
constexpr uint32_t kDemoFrameCRC = 0x517DB823;
constexpr uint32_t kDemoSoundCRC = 0x97908009;

TEST(GBDemo, GoldenFrameAndSoundAreStable) {
  testing_support::TempFolders temp;
  TRunnerOptions o;
  o.Image = DemoImage();
  o.Frames = 240;
  const TRunnerResult first = testing_support::RunImage(o);
  EXPECT_EQ(first.System, 6);
  EXPECT_EQ(first.FrameCRC, kDemoFrameCRC);
  EXPECT_EQ(first.SoundCRC, kDemoSoundCRC);
  const TRunnerResult second = testing_support::RunImage(o);
  EXPECT_EQ(second.FrameCRC, first.FrameCRC);
  EXPECT_EQ(second.SoundCRC, first.SoundCRC);
}

TEST(GBDemo, ReactsToThePad) {
  testing_support::TempFolders temp;
  TRunnerOptions o;
  std::string error;
  ASSERT_TRUE(Runner_ParseOptions({"--press", "30:R:40", "--press", "100:A:4", DemoImage()}, o, error))
      << error;
  o.Frames = 240;
  const TRunnerResult r = testing_support::RunImage(o);
  EXPECT_NE(r.FrameCRC, kDemoFrameCRC);
  EXPECT_NE(r.SoundCRC, kDemoSoundCRC) << "A fired a noise shot";
  // The ship starts at x 80 and moves a pixel per frame of Right; host and
  // Game Boy frames drift, so one step more or less is fine.
  const int x = Bus_DebugRead(0xC110);
  EXPECT_GE(x, 80 + 39);
  EXPECT_LE(x, 80 + 41);
}

struct TFrames {
  std::vector<uint32_t> Picture, Sound;
};

TFrames RunFrames(int n) {
  TFrames f;
  for (int i = 0; i < n; i++) {
    Main_RunFrame();
    f.Picture.push_back(Runner_FrameCRC());
    f.Sound.push_back(Runner_SoundBlockCRC(0));
  }
  return f;
}

TEST(GBDemo, SaveLoadGivesTheSameFrames) {
  testing_support::TempFolders temp;
  TRunnerOptions o;
  o.Image = DemoImage();
  o.Frames = 0;
  std::string error;
  ASSERT_TRUE(Runner_Load(o, error)) << error;
  // Save in the middle of a frame's work: a pad press pending, the tune on.
  Runner_HoldButtons(0x10);
  for (int i = 0; i < 97; i++) Main_RunFrame();
  ASSERT_TRUE(State_SaveFile(ImageName));
  ASSERT_TRUE(State_LoadFile(ImageName));
  TFrames a = RunFrames(60);
  const uint8_t frameA = DemoFrame();
  ASSERT_TRUE(State_LoadFile(ImageName));
  TFrames b = RunFrames(60);
  EXPECT_EQ(DemoFrame(), frameA);
  // The first frame after a load is not presented, so its odd
  // rows are whatever the bitmap held; every later frame is compared whole.
  a.Picture.erase(a.Picture.begin());
  b.Picture.erase(b.Picture.begin());
  EXPECT_EQ(a.Picture, b.Picture);
  EXPECT_EQ(a.Sound, b.Sound);
}

TEST(GBDemo, StateLoadedAfterAResetRunsOn) {
  testing_support::TempFolders temp;
  TRunnerOptions o;
  o.Image = DemoImage();
  std::string error;
  ASSERT_TRUE(Runner_Load(o, error)) << error;
  for (int i = 0; i < 50; i++) Main_RunFrame();
  ASSERT_TRUE(State_SaveFile(ImageName));
  const std::string file = State_FileName(ImageName);
  std::vector<uint8_t> bytes = testing_support::ReadFile(file);
  // The same file without its event block (its last record): the events are
  // rebuilt from the loaded registers.
  ASSERT_GT(bytes.size(), 72u);
  ASSERT_EQ(std::string(bytes.end() - 72, bytes.end() - 68), "DMGE");
  std::vector<uint8_t> noEvents(bytes.begin(), bytes.end() - 72);
  for (int pass = 0; pass < 2; pass++) {
    if (pass == 1) testing_support::WriteFile(file, noEvents);
    Chip_ResetAll();
    for (int i = 0; i < 3; i++) Main_RunFrame();
    ASSERT_TRUE(State_LoadFile(ImageName));
    const uint8_t before = DemoFrame();
    const uint32_t blits = FramesBlitted;
    for (int i = 0; i < 30; i++) Main_RunFrame();
    EXPECT_GE(static_cast<uint8_t>(DemoFrame() - before), 28) << "pass " << pass;
    EXPECT_GE(FramesBlitted - blits, 28u) << "pass " << pass;
  }
}

}  // namespace
