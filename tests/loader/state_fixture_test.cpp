// State files saved by earlier builds of the program must keep loading: each
// fixture under tests/fixtures/states/ was saved from one of our demos (with
// pad input held, so sprites, sound and work RAM are busy), and each is
// loaded into a freshly loaded demo that ran 20 frames of its own. The
// frames after the load must match what the saving build produced, picture,
// sound and work RAM. A change in any block's byte layout, or in what a
// block's restore rebuilds, shows here.
#include <gtest/gtest.h>

#include <string>

#include "bench/runner_harness.h"
#include "frame/bus.h"
#include "frame/crc32.h"
#include "frame/image.h"
#include "frame/state.h"
#include "sfc/sfc_apu.h"
#include "shell/frameloop.h"
#include "shell/video.h"
#include "tests/support/test_support.h"

namespace {

struct TStateFixture {
  const char* Name;
  const char* Demo;     // below the source folder
  const char* Fixture;  // below tests/fixtures/states/
  const uint8_t* RAM;  // the machine's main RAM
  uint32_t RAMSize;
  uint8_t System;
  // What the saving build produced in the frames after the load.
  uint32_t PictureCRC;  // CRC of the frame CRCs of frames 2..N; 0: not compared
  uint32_t SoundCRC;    // all N frames' sound
  uint32_t RAMCRC;      // the machine's main RAM after frame N
};

constexpr int kFramesAfterLoad = 40;

struct TStateRun {
  uint8_t System = 0;
  uint32_t PictureCRC = 0, SoundCRC = 0, RAMCRC = 0;
};

// Loads the demo, runs 20 frames of it, loads the state file and runs
// kFramesAfterLoad frames: A held in frames 5-7 and Left in frames 10-29.
TStateRun RunFromState(const TStateFixture& f, const std::string& stateFile) {
  TStateRun run;
  TRunnerOptions o;
  o.Image = testing_support::SourceFolder() + "/" + f.Demo;
  std::string error;
  BuildColourTable(1, 50);  // as the main window starts
  EXPECT_TRUE(Runner_Load(o, error)) << error;
  run.System = static_cast<uint8_t>(CurrentSystem);
  Runner_HoldButtons(0);
  for (int i = 0; i < 20; i++) Main_RunFrame();
  testing_support::WriteFile(State_FileName(ImageName), testing_support::ReadFile(stateFile));
  EXPECT_TRUE(State_LoadFile(ImageName));
  for (int i = 0; i < kFramesAfterLoad; i++) {
    Runner_HoldButtons(i >= 5 && i < 8 ? 0x01 : i >= 10 && i < 30 ? 0x40 : 0x00);
    Main_RunFrame();
    // The first frame after a load is not presented whole.
    if (i > 0) {
      const uint32_t frame = Runner_FrameCRC();
      run.PictureCRC = CRC32_Update(run.PictureCRC, &frame, sizeof(frame));
    }
    run.SoundCRC = Runner_SoundBlockCRC(run.SoundCRC);
  }
  run.RAMCRC = CRC32_Update(0, f.RAM, f.RAMSize);
  return run;
}

const TStateFixture kFixtures[] = {
    {"NES", "demo/nes/morvane-demo.nes", "nes-demo.bps", WorkRAM, 0x800, 1, 0xB15D60CB, 0x4700E3B4,
     0xFCF62A97},
    {"SFC", "demo/sfc/morvane-demo.sfc", "sfc-demo.bps", WorkRAM, 0x20000, 2, 0x36F6D10D, 0x2CA9B2AA,
     0x4099A4A4},
    // The SPC player has no picture: its frame is whatever the last machine left.
    {"SPC", "demo/spc/morvane-scale.spc", "spc-tune.bps", APURAM, kAPURAMSize, 29, 0, 0x1AE009A9,
     0x847DBB11},
    {"GB", "demo/gb/morvane-demo.gb", "gb-demo.bps", WorkRAM, 0x2000, 6, 0x5F91EF49, 0x0536D631,
     0x884C3F66},
};

void PrintTo(const TStateFixture& f, std::ostream* os) { *os << f.Fixture; }

class MachineStateFiles : public testing::TestWithParam<TStateFixture> {};

TEST_P(MachineStateFiles, OldStateFileRunsOnAsSaved) {
  const TStateFixture& f = GetParam();
  testing_support::TempFolders temp;
  const std::string file = testing_support::SourceFolder() + "/tests/fixtures/states/" + f.Fixture;
  ASSERT_TRUE(testing_support::FileExists(file)) << file;
  const TStateRun run = RunFromState(f, file);
  EXPECT_EQ(run.System, f.System);
  if (f.PictureCRC) EXPECT_EQ(run.PictureCRC, f.PictureCRC) << std::hex << run.PictureCRC;
  EXPECT_EQ(run.SoundCRC, f.SoundCRC) << std::hex << run.SoundCRC;
  EXPECT_EQ(run.RAMCRC, f.RAMCRC) << std::hex << run.RAMCRC;
}

INSTANTIATE_TEST_SUITE_P(Demos, MachineStateFiles, testing::ValuesIn(kFixtures),
                         [](const testing::TestParamInfo<TStateFixture>& info) {
                           return std::string(info.param.Name);
                         });

}  // namespace
