// Our Game Boy demo (demo/gb/morvane-demo.gb) through the loader, the
// machine and the runner's logic: golden frame and sound CRCs (the picture
// was checked by eye against a screenshot of the same frame), a reaction to
// the pad, and states: save -> load -> the next frames identical (also for
// a state saved between two cycles of one run of the processor's event),
// and a state loaded right after a reset (with and without its event
// block) runs on.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/runner_harness.h"
#include "frame/bus.h"
#include "frame/chip.h"
#include "frame/video.h"
#include "loader/gamepak.h"
#include "shell/frameloop.h"
#include "frame/sched.h"
#include "frame/state.h"
#include "frame/trace.h"
#include "systems/gb/dmg_cpu.h"
#include "tests/support/test_support.h"

namespace {

std::string DemoImage() { return testing_support::SourceFolder() + "/demo/gb/morvane-demo.gb"; }

// The demo's frame counter (work RAM $C119) and the ship's position.
uint8_t DemoFrame() { return Bus_DebugRead(0xC119); }

// Loads the demo through the runner's engine, no frame run.
bool LoadDemo(std::string& error) {
  TRunnerOptions o;
  o.Image = DemoImage();
  o.Frames = 0;
  return Runner_Load(o, error);
}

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

// Runs frames with Up held on player 1's pad.
void RunWithUpHeld(int frames) {
  Runner_HoldButtons(0x10);
  for (int i = 0; i < frames; i++) Main_RunFrame();
}

// Loads the saved state twice and runs 60 frames after each load: the same
// demo frame counter, sound and pictures. The first frame after a load is
// not presented, so its odd rows are whatever the bitmap held; every later
// frame is compared whole.
void ExpectLoadsRunOnAlike() {
  ASSERT_TRUE(State_LoadFile(ImageName));
  testing_support::TFrameCRCs a = testing_support::RunFrameCRCs(60);
  const uint8_t frameA = DemoFrame();
  ASSERT_TRUE(State_LoadFile(ImageName));
  testing_support::TFrameCRCs b = testing_support::RunFrameCRCs(60);
  EXPECT_EQ(DemoFrame(), frameA);
  a.Picture.erase(a.Picture.begin());
  b.Picture.erase(b.Picture.begin());
  EXPECT_EQ(a.Picture, b.Picture);
  EXPECT_EQ(a.Sound, b.Sound);
}

TEST(GBDemo, SaveLoadGivesTheSameFrames) {
  testing_support::TempFolders temp;
  std::string error;
  ASSERT_TRUE(LoadDemo(error)) << error;
  // Save in the middle of a frame's work: a pad press pending, the tune on.
  RunWithUpHeld(97);
  ASSERT_TRUE(State_SaveFile(ImageName));
  ExpectLoadsRunOnAlike();
}

// The processor's event runs cycles in a row while no other event is due.
// A state saved when a run stopped between two of its cycles (here the trace
// slot ends the frame at an opcode fetch, as a breakpoint does) holds the
// whole machine: saved again at once after loading it gives the same file,
// and two loads of it run on to the same frames and sound.
int stopFetches = 0;
// A state file with the save time in its header record cleared (records:
// tag, size, data; the time is the last 4 of the header's 38 bytes).
std::vector<uint8_t> WithoutSaveTime(std::vector<uint8_t> bytes) {
  const std::string text(bytes.begin(), bytes.end());
  const size_t at = text.find("BPS3");
  if (at != std::string::npos && at + 8 + 38 <= bytes.size())
    std::fill(bytes.begin() + static_cast<long>(at + 8 + 34), bytes.begin() + static_cast<long>(at + 8 + 38), 0);
  return bytes;
}
void StopAtFetch() {
  if (--stopFetches > 0) return;
  CycleBudget = 0;
  DMG_TraceHook = Dbg_NoTrace;
}

TEST(GBDemo, StateSavedInsideARunOfCyclesLoadsAndRunsOnIdentically) {
  testing_support::TempFolders temp;
  std::string error;
  ASSERT_TRUE(LoadDemo(error)) << error;
  RunWithUpHeld(40);
  // Stop at fetches until the stop falls inside a run: the processor's
  // event is next and nothing else is due at its time.
  bool insideRun = false;
  for (int attempt = 0; attempt < 50 && !insideRun; attempt++) {
    stopFetches = 30 + 11 * attempt;
    DMG_TraceHook = StopAtFetch;
    Main_RunFrame();
    ASSERT_EQ(DMG_TraceHook, Dbg_NoTrace) << "the stop was reached";
    insideRun = EventList && EventList->Callback == DMG_CPU_Event &&
                (!EventList->Next || EventList->Next->Due > EventList->Due);
  }
  ASSERT_TRUE(insideRun);
  ASSERT_TRUE(State_SaveFile(ImageName));
  const std::string file = State_FileName(ImageName);
  const std::vector<uint8_t> saved = testing_support::ReadFile(file);
  ASSERT_TRUE(State_LoadFile(ImageName));
  ASSERT_TRUE(State_SaveFile(ImageName));
  EXPECT_EQ(WithoutSaveTime(testing_support::ReadFile(file)), WithoutSaveTime(saved))
      << "saved again right after its load";
  testing_support::WriteFile(file, saved);
  ExpectLoadsRunOnAlike();
}

TEST(GBDemo, StateLoadedAfterAResetRunsOn) {
  testing_support::TempFolders temp;
  std::string error;
  ASSERT_TRUE(LoadDemo(error)) << error;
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
