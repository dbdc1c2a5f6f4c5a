#include "shell/sound.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "loader/gamepak.h"
#include "shell/frameloop.h"
#include "tests/support/test_support.h"

namespace {

// A host queue that plays nothing by itself: the test decides how much of it
// has been played.
struct FakeQueue {
  std::vector<uint8_t> pending;
  std::vector<std::vector<uint8_t>> calls;
  bool fail = false;
  int clears = 0;
};
FakeQueue fake;

bool FakeQueueBytes(const void* data, uint32_t bytes) {
  if (fake.fail) return false;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  fake.calls.emplace_back(p, p + bytes);
  fake.pending.insert(fake.pending.end(), p, p + bytes);
  return true;
}
uint32_t FakeQueued() { return static_cast<uint32_t>(fake.pending.size()); }
void FakeClear() {
  fake.pending.clear();
  fake.clears++;
}
const TSoundQueue kFakeQueue = {FakeQueueBytes, FakeQueued, FakeClear};

void Play(uint32_t bytes) {
  if (bytes > fake.pending.size()) bytes = static_cast<uint32_t>(fake.pending.size());
  fake.pending.erase(fake.pending.begin(), fake.pending.begin() + bytes);
}

class SoundQueue : public ::testing::Test {
 protected:
  void SetUp() override {
    fake = FakeQueue();
    Sound_AttachQueue(&kFakeQueue);
    SoundWasLate = false;
    SoundMuted = false;
  }
  void TearDown() override {
    Sound_AttachQueue(nullptr);
    SoundMuted = false;
    CurrentSystem = sysNone;
  }
};

TEST_F(SoundQueue, OneWholeBlockPerFrameAtRingOffsets) {
  for (int frame = 0; frame < 20; frame++) {
    MixBuffer[0] = static_cast<int16_t>(frame + 1);
    Main_QueueSoundBlock(false);
    ASSERT_EQ(fake.calls.back().size(), static_cast<size_t>(SoundBlockSize));
    int16_t first;
    std::memcpy(&first, fake.calls.back().data(), 2);
    EXPECT_EQ(first, frame + 1);
    // The offset the block went to is a whole block inside the ring.
    int32_t written = SoundWriteOffset - SoundBlockSize;
    EXPECT_EQ(written % SoundBlockSize, 0);
    EXPECT_GE(written, 0);
    EXPECT_LE(written, 7 * SoundBlockSize);
    Play(SoundBlockSize);
  }
}

TEST_F(SoundQueue, OnTimeFrameAfterLateFramesResynchronisesFourBlocksAhead) {
  Main_QueueSoundBlock(false);
  Main_QueueSoundBlock(true);
  Main_QueueSoundBlock(true);
  Play(3 * SoundBlockSize);  // the stall let the device run dry
  fake.calls.clear();
  Main_QueueSoundBlock(false);
  // Silence first, so the new block starts four blocks after the play position.
  ASSERT_EQ(fake.calls.size(), 2u);
  EXPECT_EQ(fake.calls[0].size(), static_cast<size_t>(4 * SoundBlockSize));
  for (uint8_t b : fake.calls[0]) ASSERT_EQ(b, 0);
  EXPECT_EQ(fake.pending.size(), static_cast<size_t>(5 * SoundBlockSize));
  EXPECT_EQ(SoundWriteOffset % SoundBlockSize, 0);
  EXPECT_EQ(((SoundWriteOffset / SoundBlockSize) - 1 - SoundPlayCursor / SoundBlockSize) & 7, 4);
}

TEST_F(SoundQueue, ResyncCountsThePartlyPlayedBlock) {
  Main_QueueSoundBlock(true);
  Main_QueueSoundBlock(true);
  Play(SoundBlockSize + 100);  // 2840 bytes still waiting, inside a block
  fake.calls.clear();
  Main_QueueSoundBlock(false);
  // 4 blocks less the 100 bytes already played of the playing block.
  EXPECT_EQ(fake.pending.size(), static_cast<size_t>(4 * SoundBlockSize - 100 + SoundBlockSize));
}

TEST_F(SoundQueue, ADeviceThatPlaysFastIsToppedUpBeforeItRunsDry) {
  // The device takes a block and a bit per frame: without help the queue
  // would empty every few frames and every block would come after a gap.
  SoundWasLate = true;  // as after a load: the first frame starts four blocks ahead
  Main_QueueSoundBlock(false);
  ASSERT_EQ(fake.pending.size(), static_cast<size_t>(5 * SoundBlockSize));
  int resyncs = 0;
  for (int frame = 0; frame < 200; frame++) {
    size_t before = fake.calls.size();
    Main_QueueSoundBlock(false);
    if (fake.calls.size() - before == 2) resyncs++;
    ASSERT_GE(fake.pending.size(), static_cast<size_t>(SoundBlockSize)) << frame;
    Play(SoundBlockSize + SoundBlockSize / 20);
  }
  EXPECT_GT(resyncs, 1);
  EXPECT_LT(resyncs, 20);
}

TEST_F(SoundQueue, CatchingUpNeverLetsTheQueueOutgrowTheRing) {
  for (int frame = 0; frame < 40; frame++) Main_QueueSoundBlock(frame < 30);
  EXPECT_LE(fake.pending.size(), static_cast<size_t>(SoundBufferSize + SoundBlockSize));
  EXPECT_GT(fake.clears, 0);
}

TEST_F(SoundQueue, FailedQueueCallIsCountedLoggedOnceAndResynchronised) {
  testing_support::LogCapture log;
  uint32_t errors = SoundQueueErrors;
  fake.fail = true;
  Main_QueueSoundBlock(false);
  Main_QueueSoundBlock(false);
  EXPECT_EQ(SoundQueueErrors, errors + 3);  // the first block, then the resync silence and the block
  EXPECT_TRUE(SoundWasLate);
  EXPECT_EQ(log.Lines().size(), 1u);
  EXPECT_TRUE(log.Contains("Unable to queue sound"));
  fake.fail = false;
  Main_QueueSoundBlock(false);  // resyncs: silence, then the block
  EXPECT_EQ(fake.calls.size(), 2u);
  EXPECT_FALSE(SoundWasLate);
}

int32_t shortSamples = 0;
int32_t ShortMachine(int16_t* samples, int32_t) {
  for (int i = 0; i < 2 * shortSamples; i++) samples[i] = 1000;
  return shortSamples;
}

TEST_F(SoundQueue, ShortMachineFrameIsPaddedWithSilenceNotStaleSamples) {
  testing_support::MachineFrameOverride machine(sysNES, ShortMachine);
  for (auto& s : MixBuffer) s = 0x5555;  // the previous frame's samples
  shortSamples = 100;
  Main_RunFrame();
  ASSERT_EQ(fake.calls.size(), 1u);
  const auto& block = fake.calls[0];
  int16_t sample;
  std::memcpy(&sample, block.data() + 4 * 99, 2);
  EXPECT_EQ(sample, 1000);
  for (size_t i = 4 * 100; i < block.size(); i++) ASSERT_EQ(block[i], 0) << i;
}

TEST_F(SoundQueue, MutedFramesQueueSilence) {
  testing_support::MachineFrameOverride machine(sysNES, ShortMachine);
  shortSamples = SamplesPerFrame;
  SoundMuted = true;
  Main_RunFrame();
  Main_RunFrame();
  ASSERT_EQ(fake.calls.size(), 2u);
  for (const auto& block : fake.calls) {
    ASSERT_EQ(block.size(), static_cast<size_t>(SoundBlockSize));
    for (uint8_t b : block) ASSERT_EQ(b, 0);
  }
}

TEST_F(SoundQueue, MachineOutsideTheLoopOnlyClearsTheSound) {
  CurrentSystem = sysVCS;
  MixBuffer[10] = 77;
  uint32_t frames = FrameCounter;
  Main_RunFrame();
  EXPECT_EQ(MixBuffer[10], 0);
  EXPECT_GE(fake.clears, 1);
  EXPECT_EQ(FrameCounter, frames + 1);
  for (uint8_t b : fake.pending) ASSERT_EQ(b, 0);
}

TEST(SoundFormat, FixedGeometry) {
  EXPECT_EQ(SamplesPerFrame, 735);
  EXPECT_EQ(SoundBufferSize, 23520);
  EXPECT_EQ(SoundFormat.AvgBytesPerSec, 176400u);
  EXPECT_EQ(SoundFormat.BlockAlign, 4);
}

}  // namespace
