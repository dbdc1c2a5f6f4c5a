// The logic analyzer: recording through the "LOGIC" event on the running
// machines, the picture of the traces and the readout under the pointer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debugger/logic.h"
#include "frame/chip.h"
#include "frame/machine.h"
#include "frame/sched.h"
#include "loader/gamepak.h"
#include "shell/frameloop.h"
#include "tests/support/test_support.h"

using namespace testing_support;

namespace {

// Frames run until the recording is done (at most limit).
int RecordFrames(int limit) {
  int frames = 0;
  // The loop tests Done before each frame, so a recording that is already finished runs no frames
  // and returns 0.
  while (!LogicRecorder.Done && frames < limit) {
    Main_RunFrame();
    frames++;
  }
  return frames;
}

// Counts the level changes of one channel by XOR-ing each sample with the one before it and taking
// the channel's bit; for example, samples 0, 1, 1, 0 on channel 0 give 2.
uint32_t Transitions(int channel) {
  uint32_t n = 0;
  for (uint32_t i = 1; i < kLogicSamples; i++)
    n += ((LogicRecorder.Samples[i] ^ LogicRecorder.Samples[i - 1]) >> channel) & 1;
  return n;
}

TEST(DebuggerLogic, RecordsTheSuperFamicomsLinesAndStops) {
  ASSERT_TRUE(GamePak_Load(SourceFolder() + "/demo/sfc/sfc-demo.sfc"));
  for (int f = 0; f < 10; f++) Main_RunFrame();
  Logic_Start();
  Main_RunFrame();
  // One frame is not enough to fill the recorder, so Count is above zero while Done is still
  // false.
  const uint32_t partial = LogicRecorder.Count;
  EXPECT_GT(partial, 0u);
  EXPECT_FALSE(LogicRecorder.Done);
  Logic_Start();  // starts over
  EXPECT_EQ(LogicRecorder.Count, 0u);
  EXPECT_TRUE(Sched_IsPending(LogicEvent));
  EXPECT_EQ(std::string(LogicEvent.Name, 5), "LOGIC");
  // Coming in under the limit shows that Done was set by the recording itself, not that the loop
  // ran out of frames.
  EXPECT_LT(RecordFrames(30), 30);
  EXPECT_EQ(LogicRecorder.Count, kLogicSamples);
  EXPECT_FALSE(Sched_IsPending(LogicEvent)) << "the event is not queued again once the samples are full";
  // A few frames: vertical blank comes and goes a few times, horizontal
  // blank on every line in between.
  const uint32_t vblank = Transitions(7), hblank = Transitions(8);
  EXPECT_GE(vblank, 4u);
  // Horizontal blank toggles on every line and vertical blank only once per frame, so the
  // horizontal count must be far higher.
  EXPECT_GT(hblank, 100 * vblank);
  EXPECT_EQ(Transitions(13), 0u) << "no NES frame start on the Super Famicom";
  Chip_DetachAll();
  SelectMachine(sysNone);
}

TEST(DebuggerLogic, RecordsTheNESFrameStart) {
  ASSERT_TRUE(GamePak_Load(SourceFolder() + "/demo/nes/nes-demo.nes"));
  Main_RunFrame();
  Logic_Start();
  RecordFrames(30);
  ASSERT_TRUE(LogicRecorder.Done);
  uint32_t starts = 0;
  // Counts the samples with bit 13 set, not its edges, so 3 to 5 means a single sample per frame
  // over the few frames recorded.
  for (uint32_t i = 0; i < kLogicSamples; i++) starts += (LogicRecorder.Samples[i] >> 13) & 1;
  EXPECT_GE(starts, 3u);
  EXPECT_LE(starts, 5u) << "one sample a frame";
  Chip_DetachAll();
  SelectMachine(sysNone);
}

TEST(DebuggerLogic, PictureAndReadout) {
  // The pixels are filled with a marker colour so that any pixel Logic_Draw leaves alone can be
  // told apart.
  std::vector<uint32_t> pixels(kLogicWidth * kLogicHeight, 0x123456);
  LogicRecorder.Done = 0;
  EXPECT_FALSE(Logic_Draw(0, pixels.data()));
  EXPECT_EQ(pixels[0], 0x123456u) << "nothing drawn before the recording is done";
  for (uint32_t i = 0; i < kLogicSamples; i++) LogicRecorder.Samples[i] = 0;
  LogicRecorder.Samples[1000] = 0xA5C3;  // a high pulse on channels 0, 1, 6, 7, 8, 10, 13, 15
  LogicRecorder.Count = kLogicSamples;
  LogicRecorder.Done = 1;
  // Scrolling to sample 990 puts sample 1000 in trace column 10, just right of the labels.
  ASSERT_TRUE(Logic_Draw(990, pixels.data()));
  auto at = [&](int32_t x, int32_t y) { return pixels[y * kLogicWidth + x] & 0xFFFFFF; };
  const int32_t pulse = kLogicLabelWidth + 10, before = pulse - 1, after = pulse + 1;
  // Each channel has a band of 16 rows, with the low level drawn on row 13 and the high level on
  // row 2.
  EXPECT_EQ(at(before, 13), 0x00FF00u) << "channel 0 low";
  EXPECT_EQ(at(before, 2), 0u);
  EXPECT_EQ(at(pulse, 2), 0x00FF00u) << "channel 0 high, rising edge";
  for (int32_t row = 2; row <= 13; row++) EXPECT_EQ(at(pulse, row), 0x00FF00u) << "edge row " << row;
  // In the column after the pulse, the level falls from row 2 back to row 13, so the rows in
  // between are lit.
  for (int32_t row = 3; row <= 12; row++) EXPECT_EQ(at(after, row), 0x00FF00u) << "falling edge row " << row;
  // Channel 2's band starts at row 32, so row 45 is its low line and row 39 stays dark.
  EXPECT_EQ(at(pulse, 2 * 16 + 13), 0x00FF00u) << "channel 2 stays low";
  EXPECT_EQ(at(pulse, 2 * 16 + 7), 0u);
  EXPECT_EQ(at(pulse, 15 * 16 + 2), 0x00FF00u) << "channel 15 high";
  // The labels: some pixel of the letter's cell is lit.
  bool letter = false;
  for (int32_t y = 0; y < 16; y++)
    for (int32_t x = 0; x < 8; x++) letter |= at(x, y) != 0;
  EXPECT_TRUE(letter);

  // The binary text is 21 characters and the hex text is 11, and each is followed by a NUL.
  char binary[24], hex[16];
  struct TCase {
    int32_t X, Y;
    bool Shown;
    const char* Binary;
    const char* Hex;
  };
  // The second hex group is the sample masked by the channel under the pointer: 0xA5C3 with
  // channel 0 gives 0001, with channel 2 gives 0000 and with channel 15 gives 8000.
  const TCase cases[] = {
      {pulse, 5, true, "B 1010 0101 1100 0011", "H A5C3 0001"},
      {pulse, 2 * 16 + 3, true, "B 1010 0101 1100 0011", "H A5C3 0000"},
      {pulse, 15 * 16, true, "B 1010 0101 1100 0011", "H A5C3 8000"},
      {before, 5, true, "B 0000 0000 0000 0000", "H 0000 0000"},
      {kLogicLabelWidth, 5, false, "", ""},
      {kLogicLabelWidth + kLogicColumns, 5, false, "", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.X);
    ASSERT_EQ(Logic_ReadoutText(990, c.X, c.Y, binary, hex), c.Shown);
    // When no readout is shown, the buffers are not checked.
    if (!c.Shown) continue;
    EXPECT_STREQ(binary, c.Binary);
    EXPECT_STREQ(hex, c.Hex);
  }
  // Scrolled to the end: the last column shows the last sample within reach.
  LogicRecorder.Samples[kLogicScrollMax + kLogicColumns - 1] = 0x0001;
  ASSERT_TRUE(Logic_Draw(kLogicScrollMax + 500, pixels.data()));
  EXPECT_EQ(at(kLogicLabelWidth + kLogicColumns - 1, 2), 0x00FF00u);
  // Done and the samples are globals, so Done is cleared here; otherwise later tests would find a
  // finished recording.
  LogicRecorder.Done = 0;
}

}  // namespace
