// A state restores the machine exactly. For every machine with a demo, in
// both engines: a state saved at frame kSaveAt and loaded into a freshly
// loaded machine that ran K frames of other input first gives the very run
// that followed the save (every frame's picture and sound, and a state saved
// at the end, apart from its date); so does one saved inside frame kSaveAt,
// where a stop at a visible line left it, and for Super Brovel one saved
// later in that frame, where a stop in the vertical blank left it (the
// frame's rest first); a run
// that stops and saves equals one that does not; and a state file saved by
// an earlier build (tests/fixtures/states/) gives the same run whatever ran
// before it was loaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/runner_brovel.h"
#include "bench/runner_harness.h"
#include "frame/chip.h"
#include "frame/folders.h"
#include "shell/frameloop.h"
#include "shell/sound.h"
#include "shell/video.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::ReadFile;
using testing_support::SourceFolder;
using testing_support::WriteFile;

constexpr uint32_t kSaveAt = 60;
constexpr uint32_t kAfter = 300;
constexpr uint32_t kHistories[] = {0, 1, 250};
// The state saved inside frame kSaveAt (where the main processor first
// fetches an opcode on the row's line) is loaded after fewer histories and
// compared over fewer frames, the straight run's state after them included.
constexpr uint32_t kInLineHistories[] = {0, 250};
constexpr uint32_t kInLineAfter = 60;

struct TStateRow {
  const char* Name;
  const char* Demo;        // below demo/, or a path from the root
  const char* Companion;   // a file copied beside the image (its battery RAM), or nullptr
  bool Brovel;             // Super Brovel's machine
  const char* Fixture;     // below tests/fixtures/states/: saved at kSaveAt by an earlier build
  // States saved inside frame kSaveAt too, where stops at these lines left
  // it, in order (-1: none; the machine draws no picture). A visible line
  // where the demo's processor runs; the Game Boy demo's halts through them
  // all, so it stops at the first line of the vertical blank. Super Brovel
  // stops again past the first four lines of the vertical blank, where its
  // frame has moved on to the rest of it.
  int32_t StopLines[2];
};

// Runner button bits: A 0, B 1, Select 2, Start 3, Up 4, Down 5, Left 6, Right 7, X 8.
// The input of the straight run: pads busy around the save.
uint16_t Pressed(uint32_t frame) {
  uint16_t held = 0;
  if (frame % 97 >= 20 && frame % 97 < 70) held |= 0x80;
  if (frame % 41 >= 30 && frame % 41 < 34) held |= 0x01;
  if (frame % 130 >= 90 && frame % 130 < 115) held |= 0x10;
  if (frame % 53 == 7) held |= 0x102;
  return held;
}
// The input of the frames before a load: something else.
uint16_t PressedBefore(uint32_t frame) { return frame % 37 < 18 ? 0x42 : 0x21; }

struct TRun {
  std::vector<uint32_t> Picture, Sound;
  std::vector<uint8_t> EndState;
};

class Machine {
 public:
  Machine(const testing_support::TempFolders& temp, const TStateRow& row) : temp_(temp) {
    const std::filesystem::path demo =
        row.Demo[0] == '/' ? std::string(row.Demo) : SourceFolder() + "/demo/" + row.Demo;
    imageName_ = demo.filename().string();
    image_ = ReadFile(demo.string());
    if (row.Companion) {
      companionName_ = row.Companion;
      companion_ = ReadFile((demo.parent_path() / row.Companion).string());
    }
    o_.Brovel = row.Brovel;
  }

  // The image as the demo folder holds it (battery RAM included), loaded
  // afresh: no file an earlier run wrote back (battery RAM, the IBM PC's
  // CMOS) is left.
  // Each load has a folder of its own, since Super Brovel writes the
  // outgoing cartridge's battery RAM when the next one loads.
  void Load() {
    Chip_DetachAll();
    std::filesystem::remove(UserFolder + "ibm/rtc.bin");
    const std::string folder = temp_.Path("images/" + std::to_string(++loads_) + "/");
    o_.Image = folder + imageName_;
    WriteFile(o_.Image, image_);
    if (!companionName_.empty()) WriteFile(folder + companionName_, companion_);
    std::string error;
    ASSERT_TRUE(Runner_Load(o_, error)) << error;
  }
  void Step(uint16_t buttons, TRun* run) {
    uint32_t picture = 0, sound = 0;
    if (o_.Brovel) {
      RunnerBrovel_Step(static_cast<uint8_t>(buttons));
      picture = RunnerBrovel_FrameCRC();
      size_t count = 0;
      const int16_t* samples = RunnerBrovel_FrameSound(count);
      sound = Runner_SamplesCRC(0, samples, count);
    } else {
      Runner_HoldButtons(buttons);
      Main_RunFrame();
      picture = Runner_FrameCRC();
      sound = Runner_SoundBlockCRC(0);
    }
    if (run) {
      run->Picture.push_back(picture);
      run->Sound.push_back(sound);
    }
  }
  std::string StateFile() const { return Runner_StateFile(o_); }
  void Save() { ASSERT_EQ(Runner_SaveOrLoadState(o_, true), ""); }
  // Frame `frame` with its buttons up to the stop at the line: the frame
  // stays open and the next Step runs its rest.
  void StopAtLine(uint32_t frame, int32_t line) {
    bool stopped = false;
    if (o_.Brovel) {
      stopped = RunnerBrovel_RunFrameToLine(static_cast<uint8_t>(Pressed(frame)), static_cast<uint16_t>(line));
    } else {
      Runner_HoldButtons(Pressed(frame));
      stopped = Runner_RunFrameToLine(line);
    }
    ASSERT_TRUE(stopped) << "frame " << frame << " did not reach line " << line;
  }
  void LoadState(const std::vector<uint8_t>& file) {
    WriteFile(StateFile(), file);
    ASSERT_EQ(Runner_SaveOrLoadState(o_, false), "");
  }
  // The state saved now, its date cleared.
  std::vector<uint8_t> SavedState() {
    Save();
    std::vector<uint8_t> file = ReadFile(StateFile());
    // Morvane: "BPS3", length, version, one, product[32], date[4];
    // Super Brovel: "BPS2", length, versions[2], product[64], description[64], author[32], date[4].
    const size_t date = o_.Brovel ? 8 + 162 : 8 + 34;
    if (file.size() >= date + 4) std::memset(&file[date], 0, 4);
    return file;
  }

  // Loads the image, runs history frames of other input, loads the state and
  // runs `after` frames with the straight run's input from kSaveAt on.
  TRun RunFromState(const std::vector<uint8_t>& state, uint32_t history, uint32_t after = kAfter) {
    TRun run;
    Load();
    for (uint32_t f = 0; f < history; f++) Step(PressedBefore(f), nullptr);
    LoadState(state);
    for (uint32_t f = kSaveAt; f < kSaveAt + after; f++) Step(Pressed(f), &run);
    run.EndState = SavedState();
    return run;
  }

 private:
  const testing_support::TempFolders& temp_;
  TRunnerOptions o_;
  std::string imageName_, companionName_;
  std::vector<uint8_t> image_, companion_;
  int loads_ = 0;
};

// Where two runs part: the frames that differ, the first of them, and the
// first state record that differs.
std::string Differences(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.size() != b.size()) return "runs of " + std::to_string(a.size()) + " and " + std::to_string(b.size());
  size_t n = 0, first = a.size();
  for (size_t i = 0; i < a.size(); i++)
    if (a[i] != b[i]) {
      n++;
      if (first == a.size()) first = i;
    }
  if (!n) return "";
  return std::to_string(n) + " of " + std::to_string(a.size()) + " frames differ, the first at " +
         std::to_string(first);
}

std::string StateDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a == b) return "";
  // Records walked side by side: tag, length, data.
  size_t at = 0;
  while (at + 8 <= a.size() && at + 8 <= b.size()) {
    const std::string tag(a.begin() + at, a.begin() + at + 4);
    const uint32_t length = a[at + 4] | (a[at + 5] << 8) | (a[at + 6] << 16) | (uint32_t(a[at + 7]) << 24);
    if (!std::equal(a.begin() + at, a.begin() + at + 8, b.begin() + at))
      return "record heads differ at " + tag;
    for (uint32_t i = 0; i < length && at + 8 + i < a.size() && at + 8 + i < b.size(); i++)
      if (a[at + 8 + i] != b[at + 8 + i])
        return "record \"" + tag + "\" byte " + std::to_string(i) + ": " + std::to_string(a[at + 8 + i]) +
               " against " + std::to_string(b[at + 8 + i]);
    at += 8 + length;
  }
  return "files of " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + " bytes";
}

void ExpectSameRun(const TRun& got, const TRun& want) {
  EXPECT_EQ(Differences(got.Picture, want.Picture), "") << "pictures";
  EXPECT_EQ(Differences(got.Sound, want.Sound), "") << "sound";
  EXPECT_EQ(StateDifference(got.EndState, want.EndState), "") << "the state at the end";
}

void PrintTo(const TStateRow& row, std::ostream* os) { *os << row.Name; }

class MachineStates : public testing::TestWithParam<TStateRow> {
 protected:
  void SetUp() override {
    BuildColourTable(1, 50);  // as the main window starts
    if (std::strcmp(GetParam().Name, "IBMPC") == 0)
      WriteFile(UserFolder + "ibm/bios.bin", ReadFile(SourceFolder() + "/demo/ibmpc/morvane-bios.bin"));
  }
  // The battery files go while their folder is still there.
  void TearDown() override { Chip_DetachAll(); }
  testing_support::TempFolders temp;
};

// The straight run saves at kSaveAt, and (StopLines) again where stops at
// the row's lines left frame kSaveAt; the states loaded into a fresh machine
// after 0, 1 or a few hundred frames of other input give the same run.
TEST_P(MachineStates, RunAfterALoadIsTheRunAfterTheSave) {
  const TStateRow& row = GetParam();
  Machine m(temp, row);
  TRun straight, unsaved;
  std::vector<uint8_t> state, afterInLine;
  struct TInLine {
    int32_t Line;
    std::vector<uint8_t> State;
  };
  std::vector<TInLine> inLine;
  for (int32_t line : row.StopLines)
    if (line >= 0) inLine.push_back({line, {}});
  m.Load();
  for (uint32_t f = 0; f < kSaveAt; f++) m.Step(Pressed(f), nullptr);
  state = m.SavedState();
  for (TInLine& stop : inLine) {
    m.StopAtLine(kSaveAt, stop.Line);
    stop.State = m.SavedState();
  }
  for (uint32_t f = kSaveAt; f < kSaveAt + kAfter; f++) {
    if (!inLine.empty() && f == kSaveAt + kInLineAfter) afterInLine = m.SavedState();
    m.Step(Pressed(f), &straight);
  }
  straight.EndState = m.SavedState();

  // Saving changes nothing: the same frames without the save.
  m.Load();
  for (uint32_t f = 0; f < kSaveAt; f++) m.Step(Pressed(f), nullptr);
  for (uint32_t f = kSaveAt; f < kSaveAt + kAfter; f++) m.Step(Pressed(f), &unsaved);
  unsaved.EndState = m.SavedState();
  {
    SCOPED_TRACE("a run that saved against one that did not");
    ExpectSameRun(straight, unsaved);
  }

  for (uint32_t history : kHistories) {
    SCOPED_TRACE("loaded after " + std::to_string(history) + " frames");
    ExpectSameRun(m.RunFromState(state, history), straight);
  }
  if (inLine.empty()) return;
  TRun first;
  first.Picture.assign(straight.Picture.begin(), straight.Picture.begin() + kInLineAfter);
  first.Sound.assign(straight.Sound.begin(), straight.Sound.begin() + kInLineAfter);
  first.EndState = afterInLine;
  for (const TInLine& stop : inLine)
    for (uint32_t history : kInLineHistories) {
      SCOPED_TRACE("saved at line " + std::to_string(stop.Line) + ", loaded after " + std::to_string(history) +
                   " frames");
      ExpectSameRun(m.RunFromState(stop.State, history, kInLineAfter), first);
    }
}

// A file of an earlier build, without the values added since, still loads
// and gives the same run whatever ran before it.
TEST_P(MachineStates, EarlierBuildsFileGivesOneRunWhateverRanBefore) {
  const TStateRow& row = GetParam();
  const std::string fixture = SourceFolder() + "/tests/fixtures/states/" + row.Fixture;
  ASSERT_TRUE(testing_support::FileExists(fixture)) << fixture;
  const std::vector<uint8_t> state = ReadFile(fixture);
  Machine m(temp, row);
  const TRun first = m.RunFromState(state, 0);
  SCOPED_TRACE("loaded after 250 frames against loaded at once");
  ExpectSameRun(m.RunFromState(state, 250), first);
}

const TStateRow kRows[] = {
    {"NES", "nes/nes-demo.nes", nullptr, false, "nes-demo-f60.bps", {100, -1}},
    {"SFC", "sfc/sfc-demo.sfc", nullptr, false, "sfc-demo-f60.bps", {100, -1}},
    {"SA1", "sfc-sa1/sa1-demo.sfc", "sa1-demo.srm", false, "sfc-sa1-demo-f60.bps", {100, -1}},
    {"SDD1", "sdd1/sdd1-demo.sfc", nullptr, false, "sdd1-demo-f60.bps", {100, -1}},
    {"GB", "gb/gb-demo.gb", nullptr, false, "gb-demo-f60.bps", {144, -1}},
    {"SMS", "sms/sms-demo.sms", nullptr, false, "sms-demo-f60.bps", {143, -1}},
    {"SMD", "smd/smd-demo.md", nullptr, false, "smd-demo-f60.bps", {-1, -1}},
    {"C64", "c64/c64-demo.crt", nullptr, false, "c64-demo-f60.bps", {100, -1}},
    {"IBMPC", "ibmpc/ibmpc-demo.286", nullptr, false, "ibmpc-demo-f60.bps", {-1, -1}},
    {"SPC", "spc/morvane-scale.spc", nullptr, false, "spc-scale-f60.bps", {-1, -1}},
    {"BrovelSFC", "sfc/sfc-demo.sfc", nullptr, true, "brovel-sfc-demo-f60.S00", {100, 240}},
    {"BrovelSA1", "sfc-sa1/sa1-demo.sfc", "sa1-demo.srm", true, "brovel-sfc-sa1-demo-f60.S00", {100, 240}},
};

INSTANTIATE_TEST_SUITE_P(Demos, MachineStates, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<TStateRow>& info) { return std::string(info.param.Name); });

// The demos are silent, so their rows show no frame's sound. A program
// with sound (the shared SPC700ADC.sfc, sounding from frame 51): frame
// kSaveAt stopped at line 100 hands its whole block over when it ends, and
// a state saved at the stop, loaded into a fresh machine, gives the
// frame's rest with the sound made before the save.
TEST(SFCStates, AFrameStoppedInsideGivesItsWholeSound) {
  const std::string roms = testing_support::TestRomsFolder();
  if (roms.empty()) MORVANE_TESTROMS_MISSING("the shared test programs are not present");
  const std::string image = roms + "/spc700/peterlemon-cputest-spc700/SPC700ADC.sfc";
  if (!testing_support::FileExists(image)) MORVANE_TESTROMS_MISSING(image << " is not present");
  BuildColourTable(1, 50);
  testing_support::TempFolders temp;
  const TStateRow row = {"SFCSound", image.c_str(), nullptr, false, nullptr, {100, -1}};
  Machine m(temp, row);
  constexpr uint32_t kFrames = 3;
  TRun straight, stopped;
  m.Load();
  for (uint32_t f = 0; f < kSaveAt; f++) m.Step(Pressed(f), nullptr);
  for (uint32_t f = kSaveAt; f < kSaveAt + kFrames; f++) {
    m.Step(Pressed(f), &straight);
    if (f == kSaveAt) {
      ASSERT_TRUE(std::any_of(MixBuffer, MixBuffer + SamplesPerFrame * 2, [](int16_t v) { return v != 0; }))
          << "frame " << f << " is silent";
    }
  }
  straight.EndState = m.SavedState();

  m.Load();
  for (uint32_t f = 0; f < kSaveAt; f++) m.Step(Pressed(f), nullptr);
  m.StopAtLine(kSaveAt, 100);
  const std::vector<uint8_t> inLine = m.SavedState();
  for (uint32_t f = kSaveAt; f < kSaveAt + kFrames; f++) m.Step(Pressed(f), &stopped);
  stopped.EndState = m.SavedState();
  {
    SCOPED_TRACE("a run stopped at line 100 against one that was not");
    ExpectSameRun(stopped, straight);
  }
  SCOPED_TRACE("saved at line 100, loaded into a fresh machine");
  ExpectSameRun(m.RunFromState(inLine, 0, kFrames), straight);
  Chip_DetachAll();
}

}  // namespace
