// Super Brovel's paced frame step (BrovelPacing) on the timer's fake clock
// and a fake sound device that plays 44,100 stereo pairs a second of that
// clock: frames per simulated second, the blocks handed to the queue, and
// a queue that neither runs dry nor piles up.
#include "brovel/shell/frame_step.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "brovel/core/dsp.h"
#include "brovel/core/frameloop.h"
#include "brovel/core/gamepak.h"
#include "brovel/core/settings.h"
#include "brovel/core/startup.h"
#include "platform/host.h"
#include "shell/sound.h"
#include "shell/timer.h"
#include "tests/support/test_support.h"

namespace {

using namespace brovel;

constexpr int64_t kSecond = 1000000000;
constexpr int64_t kDeviceBytesPerSecond = 176400;

// The fake clock (nanoseconds); sleeping and yielding move it on.
int64_t fakeNow = 0;
int64_t FakeNow() { return fakeNow; }
void FakeSleep(int64_t ticks) { fakeNow += ticks; }
void FakeYield() { fakeNow += 1000; }
const TTimerClock kFakeClock = {FakeNow, FakeSleep, FakeYield};

// The fake device plays from the first block on at its own steady rate;
// bytes it wanted while nothing was waiting count as running dry.
struct FakeDevice {
  int64_t pending = 0;
  int64_t played = 0;  // device bytes of fake time since it started
  int64_t startedAt = -1;
  int64_t dryBytes = 0;
  std::vector<std::vector<uint8_t>> calls;
};
FakeDevice device;

void Advance() {
  if (device.startedAt < 0) return;
  const int64_t now = (fakeNow - device.startedAt) * kDeviceBytesPerSecond / kSecond & ~int64_t{3};
  const int64_t step = now - device.played;
  device.played = now;
  if (step > device.pending) device.dryBytes += step - device.pending;
  device.pending = step > device.pending ? 0 : device.pending - step;
}
bool FakeQueue(const void* data, uint32_t bytes) {
  Advance();
  if (device.startedAt < 0) device.startedAt = fakeNow;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  device.calls.emplace_back(p, p + bytes);
  device.pending += bytes;
  return true;
}
uint32_t FakeQueued() {
  Advance();
  return static_cast<uint32_t>(device.pending);
}
void FakeClear() {
  Advance();
  device.pending = 0;
}
const TSoundQueue kFakeDevice = {FakeQueue, FakeQueued, FakeClear};

THostAnswer SilentBox(const std::string&, const std::string&, THostIcon, THostButtons) { return HOST_ANSWER_OK; }

std::string Demo() { return testing_support::SourceFolder() + "/demo/sfc/sfc-demo.sfc"; }

class BrovelPacing : public ::testing::Test {
 protected:
  testing_support::TempFolders temp_;
  TBrovelSettings savedSettings_ = Settings;
  THostMessageBoxProc savedBox_ = nullptr;

  void SetUp() override {
    savedBox_ = Host_SetMessageBoxProc(SilentBox);
    Settings = TBrovelSettings();
    Settings.ProgramFolder = temp_.Path("program");
    Host_CreateFolder(Settings.ProgramFolder);
    Brovel_StartUp();
    fakeNow = 5 * kSecond;
    device = FakeDevice();
    Timer_SetClock(&kFakeClock);
    Sound_AttachQueue(&kFakeDevice);
    FrameStep = TFrameStep();
  }
  void TearDown() override {
    Sound_AttachQueue(nullptr);
    Timer_SetClock(nullptr);
    Timer_SetRate(60, 1);
    Sound_SetBlockSize(kDefaultSoundBlockSize);
    Host_SetMessageBoxProc(savedBox_);
    Settings = savedSettings_;
  }
  void Load(const std::string& image) {
    Cart_Load(image);
    ASSERT_EQ(Cart.GameLoaded, 1);
  }
  // The demo with the country byte of its header set to Europe (PAL).
  std::string PalDemo() {
    std::vector<uint8_t> image = testing_support::ReadFile(Demo());
    EXPECT_GE(image.size(), 0x8000u);
    image[0x7FD9] = 2;
    const std::string path = temp_.Path("pal-demo.sfc");
    testing_support::WriteFile(path, image);
    return path;
  }
  // Runs the step for a span of fake time; the frames that ran within it.
  int RunFor(int64_t span) {
    const int64_t end = fakeNow + span;
    int frames = 0;
    while (fakeNow < end) {
      const bool ran = FrameStep_Run();
      if (ran && fakeNow < end) frames++;
      if (!ran) fakeNow += kSecond / 1000;  // the idle loop's other work
    }
    return frames;
  }
};

// 44,100 / 732 = 60.25 frames a second NTSC (602.46 boundaries in ten
// seconds, the first at 0), 50 PAL; every block is the frame's 732 or 882
// pairs, and the device, playing at its own rate, never runs dry and never
// holds more than the ring of 8 blocks.
TEST_F(BrovelPacing, FramesPerSecondAndBlocksFollowTheRegion) {
  struct Case {
    bool Pal;
    int Frames;
    int32_t Block;
  };
  for (const Case c : {Case{false, 603, 2928}, Case{true, 500, 3528}}) {
    SCOPED_TRACE(c.Pal ? "PAL" : "NTSC");
    device = FakeDevice();
    Load(c.Pal ? PalDemo() : Demo());
    int64_t most = 0;
    int frames = 0;
    const int64_t end = fakeNow + 10 * kSecond;
    while (fakeNow < end) {
      ASSERT_TRUE(FrameStep_Run());
      if (fakeNow < end) frames++;
      most = std::max<int64_t>(most, device.pending);
    }
    EXPECT_EQ(frames, c.Frames);
    EXPECT_EQ(FrameStep.Pal, c.Pal);
    EXPECT_EQ(SoundBlockSize, c.Block);
    EXPECT_EQ(Dsp.FrameBytes, static_cast<uint32_t>(c.Block));
    int blocks = 0;
    for (const std::vector<uint8_t>& call : device.calls) {
      if (call.size() == static_cast<size_t>(c.Block)) blocks++;
    }
    EXPECT_EQ(blocks, frames + 1);  // and the one that ran past the end
    EXPECT_EQ(device.dryBytes, 0);
    EXPECT_LE(most, 8 * c.Block);
    EXPECT_GE(device.pending, c.Block);
    // The last block is the frame's samples.
    ASSERT_EQ(device.calls.back().size(), static_cast<size_t>(c.Block));
    EXPECT_EQ(std::memcmp(device.calls.back().data(), Dsp.Output, static_cast<size_t>(c.Block)), 0);
  }
}

// Frame skip leaves out drawing, not frames: with FrameSkip 2 the rate
// stays and one frame in three is drawn.
TEST_F(BrovelPacing, FrameSkipKeepsTheRate) {
  Load(Demo());
  FrameLoop.FrameSkip = 2;
  FrameLoop.FrameSkipCount = 0;
  const uint32_t drawn = FrameLoop.FramesDrawn;
  const uint32_t ran = FrameStep.FramesRun;
  EXPECT_EQ(RunFor(10 * kSecond), 603);
  // 604 frames ran (the last past the end): the 1st, 4th, ... 604th drawn.
  EXPECT_EQ(FrameStep.FramesRun - ran, 604u);
  EXPECT_EQ(FrameLoop.FramesDrawn - drawn, 202u);
  FrameLoop.FrameSkip = 0;
}

// A pause runs no frame and queues nothing; afterwards the missed frames
// are not caught up in a burst.
TEST_F(BrovelPacing, APauseIsNotCaughtUp) {
  Load(Demo());
  EXPECT_EQ(RunFor(kSecond), 61);
  FrameLoop.PauseCount = 1;
  const size_t calls = device.calls.size();
  EXPECT_EQ(RunFor(3 * kSecond), 0);
  EXPECT_EQ(device.calls.size(), calls);
  EXPECT_STREQ(FrameLoop.Title, "Super Brovel [Stopped]");
  FrameLoop.PauseCount = 0;
  const int after = RunFor(kSecond);
  EXPECT_GE(after, 60);
  EXPECT_LE(after, 61);
}

}  // namespace
