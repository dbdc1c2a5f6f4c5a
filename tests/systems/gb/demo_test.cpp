// Our Game Boy demo (demo/gb/gb-demo.gb) through the loader, the
// machine and the runner's logic: golden frame and sound CRCs (the picture
// was checked by eye against a screenshot of the same frame), a reaction to
// the pad, and states: save -> load -> the next frames identical (also for
// a state saved between two cycles of one run of the processor's event, and
// one saved inside a line's drawing after the debugger's steps), a state
// loaded right after a reset (with and without its event block) runs on,
// and a file with a value its unit cannot take is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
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
#include "systems/gb/dmg.h"
#include "systems/gb/dmg_apu.h"
#include "systems/gb/dmg_cpu.h"
#include "systems/gb/dmg_ppu.h"
#include "tests/support/test_support.h"
#include "tests/support/testroms.h"

namespace {

std::string DemoImage() { return testing_support::SourceFolder() + "/demo/gb/gb-demo.gb"; }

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
// demo frame counter, sound and pictures, the first included.
void ExpectLoadsRunOnAlike() {
  ASSERT_TRUE(State_LoadFile(ImageName));
  testing_support::TFrameCRCs a = testing_support::RunFrameCRCs(60);
  const uint8_t frameA = DemoFrame();
  ASSERT_TRUE(State_LoadFile(ImageName));
  testing_support::TFrameCRCs b = testing_support::RunFrameCRCs(60);
  EXPECT_EQ(DemoFrame(), frameA);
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

// Cycles stepped between frames (the debugger's steps) that made more than
// a frame's sound: the next frame runs a single cycle instead of running on
// until its budget wraps, and the waiting sound is read out over the frames
// after.
TEST(GBDemo, SoundSteppedBeyondAFrameIsReadOutOverTheNextFrames) {
  testing_support::TempFolders temp;
  std::string error;
  ASSERT_TRUE(LoadDemo(error)) << error;
  Main_RunFrame();
  CycleBudget = 1 << 30;
  for (int i = 0; i < 1000000 && DMGSoundClock < 40000; i++) Sched_RunNext();
  CycleBudget = 0;
  Main_RunFrame();  // ends the frame with the stepped cycles' sound
  ASSERT_LE(DMG_APU_ClocksForSamples(735), 0) << "more than a frame's sound waits";
  ASSERT_FALSE(testing_support::RunFrameStoppedAfter(DMG_TraceHook, 50000)) << "the frame ran on";
  for (int i = 0; i < 10; i++) Main_RunFrame();
  EXPECT_GT(DMG_APU_ClocksForSamples(735), 10000) << "whole frames again";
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

// The records of a state file: tag, size, data.
struct TRecord {
  std::string Tag;
  size_t Head, Data, End;
};
std::vector<TRecord> Records(const std::vector<uint8_t>& file) {
  std::vector<TRecord> records;
  for (size_t at = 0; at + 8 <= file.size();) {
    const size_t size = file[at + 4] | file[at + 5] << 8 | file[at + 6] << 16 | size_t(file[at + 7]) << 24;
    records.push_back({std::string(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at + 4)),
                       at, at + 8, at + 8 + size});
    at += 8 + size;
  }
  return records;
}

// Where the data of the record with this tag starts; the file's size when
// there is none.
size_t RecordData(const std::vector<uint8_t>& file, const char* tag) {
  for (const TRecord& r : Records(file))
    if (r.Tag == tag) return r.Data;
  return file.size();
}

// The demo loaded afresh, run for some frames with Up held and saved: the
// state file's bytes.
std::vector<uint8_t> StateAfter(int frames) {
  std::string error;
  EXPECT_TRUE(LoadDemo(error)) << error;
  RunWithUpHeld(frames);
  EXPECT_TRUE(State_SaveFile(ImageName));
  return testing_support::ReadFile(State_FileName(ImageName));
}

// The drawing of a line runs behind the processor, so a save can fall
// inside it with part of the line's pixels drawn, and inside a frame of the
// frame loop after the debugger's steps. Saving there changes nothing, and
// the state, loaded into the demo loaded afresh after other frames, gives
// the run that followed the save: every picture and sound block, the first
// included, and the state at the end.
//
// The point: a stop at an opcode fetch ends a frame early, as a breakpoint
// does; the debugger then runs single events into line 5's drawing (the
// demo waits for V-blank halted, so no fetch falls there), 12 processor
// cycles past its start, and SCX written with its own value draws the dots
// so far.
void RunIntoALine() {
  std::string error;
  ASSERT_TRUE(LoadDemo(error)) << error;
  RunWithUpHeld(40);
  stopFetches = 20;
  DMG_TraceHook = StopAtFetch;
  Main_RunFrame();
  for (int i = 0; i < 100000 && !(DMGPPU.LY == 120 && DMG_PPU_Drawing()); i++) Sched_RunNext();
  for (int cycles = 0; cycles < 12; Sched_RunNext()) cycles += EventList->Callback == DMG_CPU_Event;
  DMG_BusWrite(0xFF43, DMG_BusRead(0xFF43));
}

TEST(GBDemo, StateSavedInsideALinesDrawingGivesTheRunAfterTheSave) {
  testing_support::TempFolders temp;
  RunIntoALine();
  const std::string file = State_FileName(ImageName);
  Runner_HoldButtons(0x10);
  const testing_support::TFrameCRCs unsaved = testing_support::RunFrameCRCs(30);

  RunIntoALine();
  ASSERT_TRUE(State_SaveFile(ImageName));
  const std::vector<uint8_t> saved = testing_support::ReadFile(file);
  const uint8_t pixelX = saved[RecordData(saved, "DMGD") + 26];
  ASSERT_TRUE(pixelX > 0 && pixelX < 160) << "pixel " << int(pixelX) << " is not inside the line";
  Runner_HoldButtons(0x10);
  const testing_support::TFrameCRCs straight = testing_support::RunFrameCRCs(30);
  EXPECT_EQ(straight.Picture, unsaved.Picture) << "saving changed the run";
  EXPECT_EQ(straight.Sound, unsaved.Sound) << "saving changed the run";
  ASSERT_TRUE(State_SaveFile(ImageName));
  const std::vector<uint8_t> straightEnd = WithoutSaveTime(testing_support::ReadFile(file));

  std::string error;
  ASSERT_TRUE(LoadDemo(error)) << error;
  Runner_HoldButtons(0x83);
  for (int i = 0; i < 7; i++) Main_RunFrame();
  testing_support::WriteFile(file, saved);
  ASSERT_TRUE(State_LoadFile(ImageName));
  Runner_HoldButtons(0x10);
  const testing_support::TFrameCRCs loaded = testing_support::RunFrameCRCs(30);
  EXPECT_EQ(loaded.Picture, straight.Picture);
  EXPECT_EQ(loaded.Sound, straight.Sound);
  ASSERT_TRUE(State_SaveFile(ImageName));
  EXPECT_TRUE(WithoutSaveTime(testing_support::ReadFile(file)) == straightEnd) << "the state at the end";
}

// A file without the blocks added to the state later (the event block, the
// drawing, the picture, the sound buffer), as older builds wrote, takes
// what they would bring from the registers or as at power-on: loaded right
// after the image and loaded after other frames, mid-line, it gives the
// same run.
TEST(GBDemo, StateWithoutItsLaterBlocksGivesOneRunWhateverRanBefore) {
  testing_support::TempFolders temp;
  const std::vector<uint8_t> full = StateAfter(45);
  const std::string file = State_FileName(ImageName);
  std::string error;
  std::vector<uint8_t> older;
  for (const TRecord& r : Records(full))
    if (r.Tag != "DMGE" && r.Tag != "DMGD" && r.Tag != "DMGF" && r.Tag != "DMGS")
      older.insert(older.end(), full.begin() + static_cast<long>(r.Head), full.begin() + static_cast<long>(r.End));
  ASSERT_LT(older.size(), full.size());
  testing_support::TFrameCRCs runs[2];
  std::vector<uint8_t> ends[2];
  for (int pass = 0; pass < 2; pass++) {
    ASSERT_TRUE(LoadDemo(error)) << error;
    if (pass == 1) {
      Runner_HoldButtons(0x83);
      for (int i = 0; i < 30; i++) Main_RunFrame();
      // Into a frame, up to a picture unit's event that the processor's
      // follows at the same tick.
      for (int i = 0; i < 100000 && (i < 700 || EventList->Callback != DMG_CPU_Event || EventList->Due != SchedTime);
           i++)
        Sched_RunNext();
    }
    testing_support::WriteFile(file, older);
    ASSERT_TRUE(State_LoadFile(ImageName));
    Runner_HoldButtons(0x10);
    runs[pass] = testing_support::RunFrameCRCs(20);
    ASSERT_TRUE(State_SaveFile(ImageName));
    ends[pass] = WithoutSaveTime(testing_support::ReadFile(file));
  }
  EXPECT_EQ(runs[1].Picture, runs[0].Picture);
  EXPECT_EQ(runs[1].Sound, runs[0].Sound);
  EXPECT_TRUE(ends[1] == ends[0]) << "the state at the end";
}

// A file holding a value that its unit cannot take is refused with the
// reason before anything of it is applied: the machine runs on as if the
// load had not been tried. Each case puts one value out of range in a
// record of a real state (offsets in the record's data, little-endian).
TEST(GBDemo, StateWithAValueItsUnitCannotTakeIsRefusedAndChangesNothing) {
  struct TCase {
    const char* Tag;
    uint32_t Offset;
    uint32_t Value;
    uint32_t Bytes;
    const char* Reason;
  };
  const TCase cases[] = {
      {"CPU1", 0, 239, 4, "step index out of range"},
      {"CPU1", 153, 0x101, 2, "TIMA out of range"},
      {"CPU1", 160, 2, 1, "flag neither 0 nor 1"},
      {"PPU1", 260, 154, 1, "LY out of range"},
      {"PPU1", 262, 167, 1, "window dot count out of range"},
      {"PPU1", 269, 0x44, 1, "mode out of range"},
      {"PPU1", 270, 161, 1, "DMA index out of range"},
      {"APU1", 25, 0x800, 2, "frequency out of range"},
      {"APU1", 47, 8, 1, "duty step out of range"},
      {"APU1", 84, 16, 1, "output level out of range"},
      {"APU1", 111, 32, 1, "wave position out of range"},
      {"APU1", 129, 0x800, 2, "frame sequencer count out of range"},
      {"DMGS", 5, 0x7FFFFFFF, 4, "sound buffer time out of range"},
      {"DMGD", 26, 161, 1, "pixel position out of range"},
      {"DMGD", 20, 0x1FE1, 2, "map row out of range"},
      {"DMGD", 29, 11, 1, "sprite count out of range"},
      {"DMGF", 100, 0x50, 1, "shade out of range"},
      {"DMGE", 0, 2, 1, "unknown version"},
      {"DMGE", 2, 0, 1, "processor event not pending"},
      {"DMGE", 3, 0xFFFFFFF0, 4, "event time out of range"},
      {"DMGE", 48, 2, 1, "picture unit's routine or flag out of range"},
  };
  testing_support::TempFolders temp;
  const std::vector<uint8_t> good = StateAfter(50);
  const std::string file = State_FileName(ImageName);
  const testing_support::TFrameCRCs want = testing_support::RunFrameCRCs(5);
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Tag) + ": " + c.Reason);
    testing_support::WriteFile(file, good);
    ASSERT_TRUE(State_LoadFile(ImageName));
    std::vector<uint8_t> bad = good;
    const size_t at = RecordData(bad, c.Tag) + c.Offset;
    ASSERT_LE(at + c.Bytes, bad.size());
    for (uint32_t i = 0; i < c.Bytes; i++) bad[at + i] = static_cast<uint8_t>(c.Value >> (8 * i));
    testing_support::WriteFile(file, bad);
    testing_support::LogCapture log;
    EXPECT_FALSE(State_LoadFile(ImageName));
    EXPECT_TRUE(log.Contains("State file not loaded, record \"" + std::string(c.Tag) + "\": " + c.Reason + ": " +
                             file))
        << testing::PrintToString(log.Texts());
    EXPECT_FALSE(log.Contains("State loaded."));
    const testing_support::TFrameCRCs got = testing_support::RunFrameCRCs(5);
    EXPECT_EQ(got.Picture, want.Picture);
    EXPECT_EQ(got.Sound, want.Sound);
  }
}

// ---- the event block's times ----

// Offsets in "DMGE": event i's rank at 2 + 5i, its ticks at 3 + 5i, in the
// order processor, serial, dot, line start, line phase, mode 3, line 153,
// blank frame, DMA; the picture unit's work bytes from 47 (line 153's
// stage at 49).
enum TEventSlot { kCPUSlot, kSerialSlot, kDotSlot, kLineStartSlot, kPhaseSlot, kMode3Slot, kLine153Slot };
constexpr uint32_t RankAt(TEventSlot e) { return 2 + 5 * e; }
constexpr uint32_t TicksAt(TEventSlot e) { return 3 + 5 * e; }

struct TEdit {
  uint32_t Offset, Value, Bytes;
};
std::vector<uint8_t> Edited(std::vector<uint8_t> file, const char* tag, std::initializer_list<TEdit> edits) {
  for (const TEdit& e : edits) {
    const size_t at = RecordData(file, tag) + e.Offset;
    EXPECT_LE(at + e.Bytes, file.size());
    for (uint32_t i = 0; i < e.Bytes && at + i < file.size(); i++)
      file[at + i] = static_cast<uint8_t>(e.Value >> (8 * i));
  }
  return file;
}
uint32_t TicksOf(const std::vector<uint8_t>& file, TEventSlot e) {
  const size_t at = RecordData(file, "DMGE") + TicksAt(e);
  return file[at] | file[at + 1] << 8 | file[at + 2] << 16 | uint32_t(file[at + 3]) << 24;
}

// Frames' worth of events, the list kept whole (test_support.h).
bool RunEventsKeepingTheListWhole(int frames) {
  return testing_support::RunEventsKeepingTheListWhole(static_cast<uint32_t>(frames) * 40000);
}

// A file whose events the picture unit never queues so is refused with the
// reason before anything of it is applied. The saved state is between
// frames, the dot event pending before the line start (both checked); each
// case moves events where the unit never puts them. Dot events 1,500 and
// 65,296 ticks ahead (past the next line's mode 3, which would queue the
// dot event again while it still is) kept the frame from ever ending.
TEST(GBDemo, StateWithEventsItsPictureUnitNeverQueuesIsRefused) {
  struct TCase {
    const char* Name;
    std::vector<TEdit> Edits;
    const char* Reason;
  };
  const TCase cases[] = {
      {"dot event 1,500 ticks ahead", {{TicksAt(kDotSlot), 1500, 4}}, "event time out of range"},
      {"dot event 65,296 ticks ahead", {{TicksAt(kDotSlot), 65296, 4}}, "event time out of range"},
      {"dot event past the end of the pixels", {{TicksAt(kDotSlot), 737, 4}}, "event time out of range"},
      {"processor event beyond a cycle", {{TicksAt(kCPUSlot), 17, 4}}, "event time out of range"},
      {"line start beyond a line", {{TicksAt(kLineStartSlot), 1809, 4}}, "event time out of range"},
      {"line phase with the line start queued",
       {{RankAt(kPhaseSlot), 9, 1}, {TicksAt(kPhaseSlot), 16, 4}},
       "line phase event out of place"},
      {"mode 3 not 1,488 ticks before the line start",
       {{RankAt(kDotSlot), 0, 1}, {RankAt(kMode3Slot), 9, 1}, {TicksAt(kMode3Slot), 100, 4}},
       "mode 3 event out of place"},
      {"line 153's step not 1,792 ticks before the line start",
       {{RankAt(kLine153Slot), 9, 1}, {TicksAt(kLine153Slot), 16, 4}},
       "line 153 event out of place"},
      {"dot event after the line start",
       {{TicksAt(kLineStartSlot), 500, 4}, {TicksAt(kDotSlot), 600, 4}},
       "dot event past its line"},
      {"dot event without a line",
       {{RankAt(kLineStartSlot), 0, 1}},
       "dot event past its line"},
  };
  testing_support::TempFolders temp;
  const std::vector<uint8_t> good = StateAfter(50);
  const std::string file = State_FileName(ImageName);
  const size_t events = RecordData(good, "DMGE");
  ASSERT_NE(good[events + RankAt(kDotSlot)], 0) << "the dot event is pending";
  ASSERT_LT(TicksOf(good, kDotSlot), TicksOf(good, kLineStartSlot));
  const testing_support::TFrameCRCs want = testing_support::RunFrameCRCs(5);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    testing_support::WriteFile(file, good);
    ASSERT_TRUE(State_LoadFile(ImageName));
    std::vector<uint8_t> bad = good;
    for (const TEdit& e : c.Edits) bad = Edited(bad, "DMGE", {e});
    testing_support::WriteFile(file, bad);
    testing_support::LogCapture log;
    // Taken, such a file would run into a frame that never ends: the test
    // stops here instead of running it.
    ASSERT_FALSE(State_LoadFile(ImageName));
    EXPECT_TRUE(log.Contains("State file not loaded, record \"DMGE\": " + std::string(c.Reason) + ": " + file))
        << testing::PrintToString(log.Texts());
    const testing_support::TFrameCRCs got = testing_support::RunFrameCRCs(5);
    EXPECT_EQ(got.Picture, want.Picture);
    EXPECT_EQ(got.Sound, want.Sound);
  }
}

// The limit a save can hold, the dot event 736 ticks ahead (queued at
// drawing dot 0 with a window fetch to discard at once and the fine scroll
// dropping seven pixels: 181 dots to the end of the pixels, on the 16-tick
// grid), is taken, and the frames after it end.
TEST(GBDemo, StateWithTheDotEventAtItsLongestWaitLoadsAndRuns) {
  testing_support::TempFolders temp;
  const std::vector<uint8_t> good = StateAfter(50);
  ASSERT_GT(TicksOf(good, kLineStartSlot), 736u);
  testing_support::WriteFile(State_FileName(ImageName), Edited(good, "DMGE", {{TicksAt(kDotSlot), 736, 4}}));
  ASSERT_TRUE(State_LoadFile(ImageName));
  EXPECT_TRUE(RunEventsKeepingTheListWhole(3));
  EXPECT_FALSE(testing_support::RunFrameStoppedAfter(DMG_TraceHook, 100000)) << "the frame ran on";
}

// The records of a file are checked each on its own, so a file can hold a
// drawing (in "DMGD") or registers (in "PPU1") that do not fit its events
// in "DMGE". The picture unit's events are still queued once: a new line's
// drawing drops a dot event left from a drawing that ran on past its line
// (here one whose dots run so far are ahead of its time), and switching
// the display on replaces the line's events a file left queued beside
// registers that had it off. Either kept the frame from ever ending.
TEST(GBDemo, StateWhoseDrawingOrRegistersDoNotFitItsEventsRunsOn) {
  testing_support::TempFolders temp;
  const std::vector<uint8_t> good = StateAfter(50);
  const std::string file = State_FileName(ImageName);
  {
    SCOPED_TRACE("dots run 300");
    testing_support::WriteFile(file, Edited(good, "DMGD", {{7, 300, 4}}));
    ASSERT_TRUE(State_LoadFile(ImageName));
    EXPECT_TRUE(RunEventsKeepingTheListWhole(3));
  }
  {
    SCOPED_TRACE("display off in the registers, switched on");
    const size_t lcdc = RecordData(good, "PPU1") + 256;
    ASSERT_TRUE(good[lcdc] & 0x80);
    testing_support::WriteFile(file, Edited(good, "PPU1", {{256, good[lcdc] & 0x7Fu, 1}}));
    ASSERT_TRUE(State_LoadFile(ImageName));
    DMG_BusWrite(0xFF40, good[lcdc]);
    EXPECT_TRUE(RunEventsKeepingTheListWhole(3));
  }
  EXPECT_FALSE(testing_support::RunFrameStoppedAfter(DMG_TraceHook, 100000)) << "the frame ran on";
}

// Every point a run passes gives an event block the check takes: the
// demo with the window on and off (B), and the programs that switch the
// display off and on in the middle of lines (the blank frame's event beside
// the lines').
TEST(GBDemo, EventsSavedAtEveryPointOfARunAreTaken) {
  TStateBlock* block = nullptr;
  const auto checkEveryEvent = [&block](int frames) {
    for (int i = 0; i < frames * 30000 && EventList; i++) {
      Sched_RunNext();
      block->BeforeSave();
      const char* fault = block->Check(static_cast<const uint8_t*>(block->Data), block->Size);
      if (fault) return std::string(fault) + " after " + std::to_string(i) + " events";
    }
    return std::string();
  };
  testing_support::TempFolders temp;
  std::string error;
  ASSERT_TRUE(LoadDemo(error)) << error;
  for (TStateBlock* b = State_BlockList(); b; b = b->Next)
    if (std::string(b->Tag, 4) == "DMGE") block = b;
  ASSERT_NE(block, nullptr);
  RunWithUpHeld(20);
  EXPECT_EQ(checkEveryEvent(3), "");
  Runner_HoldButtons(0x02);  // B: the window on
  Main_RunFrame();
  Runner_HoldButtons(0);
  EXPECT_EQ(checkEveryEvent(3), "");

  const std::string root = testing_support::TestRomsFolder();
  const std::string program = root + "/gb/oam_bug/rom_singles/1-lcd_sync.gb";
  if (root.empty() || !testing_support::FileExists(program)) MORVANE_TESTROMS_MISSING(program);
  TRunnerOptions o;
  o.Image = program;
  ASSERT_TRUE(Runner_Load(o, error)) << error;
  for (TStateBlock* b = State_BlockList(); b; b = b->Next)
    if (std::string(b->Tag, 4) == "DMGE") block = b;
  EXPECT_EQ(checkEveryEvent(20), "");
}

}  // namespace
