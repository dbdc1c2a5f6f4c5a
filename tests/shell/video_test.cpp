/*
 * Checks the shell video layer through its global state and free functions. Frame size, window
 * size and aspect are set first, and Video_FitRectangle then places the centred output rectangle
 * in OutputLeft, OutputTop, OutputWidth and OutputHeight. Window-to-frame mapping, frame row
 * reset, blitting into VideoBackBitmap with presenting through an attached TVideoOutput, and the
 * BrightnessTable built by BuildColourTable are each checked from that state. Because everything
 * is global, each geometry test leaves it as the fixture's TearDown sets it.
 */
#include "shell/video.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// One fit: the frame, window and aspect inputs, then the expected output rectangle.
struct FitCase {
  int frameW, frameH, winW, winH, num, den;
  int left, top, width, height;
};

class VideoGeometry : public ::testing::Test {
 protected:
  // Puts aspect, window and frame back to 1:1 and 640 x 480 so that the next test does not inherit
  // this test's sizes.
  void TearDown() override {
    Video_SetAspect(1, 1);
    Video_SetWindowSize(640, 480);
    Video_SetFrameSize(640, 480);
  }
};

// The frame is scaled to fill one window dimension and centred in the other, with the aspect
// widening each pixel. For 512 x 480 at 53:32 the width is 848, so it is cut to 640 and the height
// becomes 480 x 640 / 848 = 362, with top (480 - 362) / 2 = 59. Fractions truncate: 1024 x 768
// gives 819 wide at left 102.
TEST_F(VideoGeometry, OutputRectangleKeepsTheRatioAndCentres) {
  const FitCase cases[] = {
      {256, 240, 640, 480, 1, 1, 64, 0, 512, 480},
      {256, 240, 640, 480, 5, 4, 0, 0, 640, 480},
      {512, 480, 640, 480, 1, 1, 64, 0, 512, 480},
      {512, 480, 640, 480, 53, 32, 0, 59, 640, 362},  // 848 wide, reduced to the window
      {256, 240, 300, 480, 1, 1, 0, 99, 300, 281},    // narrow window: centred vertically
      {256, 240, 1024, 768, 1, 1, 102, 0, 819, 768},
  };
  for (const auto& c : cases) {
    Video_SetFrameSize(c.frameW, c.frameH);
    Video_SetWindowSize(c.winW, c.winH);
    Video_SetAspect(c.num, c.den);
    // The fit is recomputed only here, after all three inputs are set.
    Video_FitRectangle();
    SCOPED_TRACE(testing::Message() << c.frameW << "x" << c.frameH << " in " << c.winW << "x"
                                    << c.winH << " " << c.num << ":" << c.den);
    EXPECT_EQ(OutputLeft, c.left);
    EXPECT_EQ(OutputTop, c.top);
    EXPECT_EQ(OutputWidth, c.width);
    EXPECT_EQ(OutputHeight, c.height);
  }
}

// With 256 x 240 shown as 512 x 480 at (64, 0), each frame pixel is 2 window pixels. X 63 gives
// (63 - 64) / 2 = -0.5, which truncates to 0, while 62 gives -1 and 0 gives -32.
TEST_F(VideoGeometry, WindowToFrameTruncatesTowardZero) {
  Video_SetFrameSize(256, 240);
  Video_SetWindowSize(640, 480);
  Video_FitRectangle();  // 512 x 480 at (64, 0)
  EXPECT_EQ(Video_WindowToFrameX(64), 0);
  EXPECT_EQ(Video_WindowToFrameY(0), 0);
  EXPECT_EQ(Video_WindowToFrameX(63), 0);  // less than one frame pixel left still maps to 0
  EXPECT_EQ(Video_WindowToFrameX(62), -1);
  EXPECT_EQ(Video_WindowToFrameX(64 + 511), 255);
  EXPECT_EQ(Video_WindowToFrameY(479), 239);
  EXPECT_EQ(Video_WindowToFrameX(0), -32);
}

// With an empty window the mapping must still return 0 and not divide by a zero output size.
TEST_F(VideoGeometry, ZeroClientSizeNeverDividesByZero) {
  Video_SetFrameSize(256, 240);
  // Zero width, zero height, and both at once.
  for (auto size : {std::pair{0, 0}, std::pair{640, 0}, std::pair{0, 480}}) {
    Video_SetWindowSize(size.first, size.second);
    Video_Refresh();
    EXPECT_EQ(Video_WindowToFrameX(100), 0);
    EXPECT_EQ(Video_WindowToFrameY(100), 0);
  }
  Video_SetWindowSize(640, 480);
  Video_SetAspect(1, 0);  // a zero denominator is taken as 1
  Video_FitRectangle();
  EXPECT_EQ(OutputWidth, 512);
}

// Shrinking from 320 x 288 must zero the rows that stay, null every row up to kMaxFrameRows beyond
// the new height, and update SourceRect.
TEST_F(VideoGeometry, SetFrameSizeClearsTheFrameAndNullsTheRowsBeyond) {
  Video_SetFrameSize(320, 288);
  for (int y = 0; y < 288; y++) Video_FillLine(0x123456, y, 320);
  Video_SetFrameSize(256, 240);
  for (int y = 0; y < 240; y++) {
    ASSERT_NE(FrameLines[y], nullptr);
    for (int x = 0; x < 256; x++) ASSERT_EQ(FrameLines[y][x], 0u) << x << "," << y;
  }
  for (int y = 240; y < kMaxFrameRows; y++) ASSERT_EQ(FrameLines[y], nullptr) << y;
  EXPECT_EQ(SourceRect.Right, 256);
  EXPECT_EQ(SourceRect.Bottom, 240);
}

// Counters for the output callbacks. They are never reset, so the blit test checks presents as an
// absolute count.
int presents = 0;
int clears = 0;
void CountPresent() { presents++; }
void CountClear() { clears++; }

TEST_F(VideoGeometry, BlitCopiesTheFinishedFrameForTheOutput) {
  // Present and clear callbacks; the third callback is left null.
  const TVideoOutput output = {CountPresent, CountClear, nullptr};
  Video_AttachOutput(&output);
  Video_SetFrameSize(4, 2);
  EXPECT_GT(clears, 0);  // a new frame size refreshes the output
  // Row 1, column 3 of a 4-pixel-wide frame is VideoBackBitmap index 1 x 4 + 3 = 7.
  FrameLines[1][3] = 0x00ABCDEF;
  EXPECT_EQ(VideoBackBitmap[7], 0u);
  Video_BlitFrame();
  EXPECT_EQ(VideoBackBitmap[7], 0x00ABCDEFu);
  FrameLines[1][3] = 0;  // the next frame being drawn does not reach the presented copy
  EXPECT_EQ(VideoBackBitmap[7], 0x00ABCDEFu);
  Video_Present();
  EXPECT_EQ(presents, 1);
  // With no output attached, Video_Present reaches no callback, so the count stays 1.
  Video_AttachOutput(nullptr);
  Video_Present();
  EXPECT_EQ(presents, 1);
}

// At brightness 50 with curve 1, level 15 equals the curve for components 0-31 and saturates at
// 255 up to 63. Level 0 is all black, and level 1 is 255 x 2 >> 4 = 31 at component 31.
TEST(BrightnessTable, CurveOneAtNeutralBrightness) {
  BuildColourTable(1, 50);
  for (int c = 0; c < 32; c++) EXPECT_EQ(BrightnessTable[15][c], ColourCurves[1][c]) << c;
  for (int c = 31; c < 64; c++) EXPECT_EQ(BrightnessTable[15][c], 255) << c;
  for (int c = 0; c < 256; c++) EXPECT_EQ(BrightnessTable[0][c], 0) << c;
  EXPECT_EQ(BrightnessTable[15][64], 0);
  EXPECT_EQ(BrightnessTable[1][31], 255 * 2 >> 4);  // level 1: one eighth of the curve
}

// Brightness 100 and 0 shift the table until it clamps: at 0, levels 0-7 are entirely black, and
// level 15 stays 0 up to component 16.
TEST(BrightnessTable, ShiftsClampAtBothEnds) {
  BuildColourTable(0, 100);
  EXPECT_EQ(BrightnessTable[15][31], 255);
  EXPECT_EQ(BrightnessTable[0][0], 128);
  BuildColourTable(0, 0);
  for (int c = 0; c <= 16; c++) EXPECT_EQ(BrightnessTable[15][c], 0) << c;
  EXPECT_EQ(BrightnessTable[15][31], 120);
  for (int level = 0; level <= 7; level++)
    for (int c = 0; c < 256; c++) ASSERT_EQ(BrightnessTable[level][c], 0) << level << "," << c;
}

// Curve 3 is not accepted, so the table built for curve 1 must stay byte for byte.
TEST(BrightnessTable, UnknownCurveKeepsTheCurrentOne) {
  BuildColourTable(1, 50);
  uint8_t before[16][256];
  std::memcpy(before, BrightnessTable, sizeof(before));
  BuildColourTable(3, 50);
  EXPECT_EQ(std::memcmp(before, BrightnessTable, sizeof(before)), 0);
}

}  // namespace
