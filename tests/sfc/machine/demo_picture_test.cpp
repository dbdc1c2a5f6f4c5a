// The demo's picture through the runner's logic. Above line 112: mode 1
// with BG1 scrolling twice as fast as BG2, colour math on, and four sprites
// that follow the pad's arrows; below it an HDMA channel switches to mode 7
// and the plane turns and zooms. Seen in the picture unit's registers, in
// the mode each line was drawn with, and in the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "bench/runner_harness.h"
#include "frame/bus.h"
#include "frame/video.h"
#include "sfc/sfc_ppu.h"
#include "sfc/sfc_wram.h"
#include "shell/frameloop.h"
#include "shell/video.h"
#include "tests/support/test_support.h"

namespace {

std::string DemoImage() { return testing_support::SourceFolder() + "/demo/sfc/sfc-demo.sfc"; }

uint16_t Word(uint32_t address) { return static_cast<uint16_t>(WorkRAM[address] | (WorkRAM[address + 1] << 8)); }

TRunnerResult RunDemo(const std::vector<std::string>& args) {
  TRunnerOptions o;
  std::string error;
  TRunnerResult r;
  EXPECT_TRUE(Runner_ParseOptions(args, o, error)) << error;
  EXPECT_TRUE(Runner_Load(o, error)) << error;
  Runner_RunFrames(o, r);
  return r;
}

// The frame pixel of picture line y (0-223) and column x (0-255).
uint32_t PictureAt(int x, int y) { return FrameLines[16 + 2 * y][2 * x]; }

// The first picture line of the mode 7 part.
constexpr int kSplit = 112;

std::set<uint32_t> ColoursOfRows(int first, int last) {
  std::set<uint32_t> colours;
  for (int y = first; y <= last; y++)
    for (int x = 0; x < 256; x++) colours.insert(PictureAt(x, y));
  return colours;
}

// The BG mode each line of a frame was drawn with: the line routine is
// wrapped for one frame to note BGMODE first. A write to INIDISP would
// put the plain routine back and leave the lines unnoted (255).
uint8_t modeOfLine[240];
TSFCPPUProc drawLine = nullptr;

void NoteModeAndDraw() {
  modeOfLine[SFCVCounter % 240] = SFCPPU.P1.BGMODE & 7;
  drawLine();
}

void RunFrameNotingModes() {
  std::fill(std::begin(modeOfLine), std::end(modeOfLine), 255);
  drawLine = SFCPPURenderLineProc;
  SFCPPURenderLineProc = NoteModeAndDraw;
  Main_RunFrame();
  SFCPPURenderLineProc = drawLine;
}

TEST(SFCDemoPicture, UpperPartIsModeOneWithTwoLayersAtTheirOwnSpeeds) {
  testing_support::TempFolders temp;
  BuildColourTable(1, 50);
  RunDemo({"--frames", "60", DemoImage()});
  const uint16_t frame = Word(0x0000);
  ASSERT_GT(frame, 30);
  EXPECT_EQ(SFCPPU.P1.TM, 0x13);                             // BG1, BG2, sprites
  EXPECT_EQ(SFCPPU.P1.BGOFS[0] & 0x3FF, frame & 0x3FF);      // BG1 across: one a frame
  EXPECT_EQ(SFCPPU.P1.BGOFS[1] & 0x3FF, (frame / 2) & 0x3FF);  // BG1 down: one every second
  EXPECT_EQ(SFCPPU.P1.BGOFS[2] & 0x3FF, (frame / 2) & 0x3FF);  // BG2 across: half as fast
  // Picture line y is drawn on line y + 1: mode 1 down to the split, mode 7
  // from there on.
  RunFrameNotingModes();
  std::vector<uint8_t> expected(224, 7), seen(modeOfLine + 1, modeOfLine + 225);
  std::fill(expected.begin(), expected.begin() + kSplit, 1);
  EXPECT_EQ(seen, expected);
  // A real picture above the split: the layers, the gradient and the
  // sprites give many colours.
  EXPECT_GT(ColoursOfRows(0, kSplit - 1).size(), 20u);
}

// The host colour of a colour word at full brightness.
uint32_t HostColour(uint16_t c) {
  const uint8_t* row = BrightnessTable[15];
  return static_cast<uint32_t>(row[c & 31] << 16 | row[(c >> 5) & 31] << 8 | row[(c >> 10) & 31]);
}

TEST(SFCDemoPicture, LowerPartIsAPlaneThatTurnsAndZooms) {
  testing_support::TempFolders temp;
  BuildColourTable(1, 50);
  RunDemo({"--frames", "60", DemoImage()});
  std::vector<uint32_t> before;
  for (int y = kSplit; y < 224; y++)
    for (int x = 0; x < 256; x++) before.push_back(PictureAt(x, y));
  uint16_t m7[2][4];
  std::copy(SFCPPU.P1.M7, SFCPPU.P1.M7 + 4, m7[0]);
  Main_RunFrame();
  std::copy(SFCPPU.P1.M7, SFCPPU.P1.M7 + 4, m7[1]);
  // Only the plane's three colours (32-34: dark, light, the arrows) below
  // the split, all of them in sight.
  const std::set<uint32_t> plane = {HostColour(SFCPPU.P2.CGRAM[32]), HostColour(SFCPPU.P2.CGRAM[33]),
                                    HostColour(SFCPPU.P2.CGRAM[34])};
  ASSERT_EQ(plane.size(), 3u);
  EXPECT_EQ(ColoursOfRows(kSplit, 223), plane);
  // The plane moved between the two frames.
  size_t changed = 0, i = 0;
  for (int y = kSplit; y < 224; y++)
    for (int x = 0; x < 256; x++) changed += PictureAt(x, y) != before[i++];
  EXPECT_GT(changed, 1000u);
  // A turn times a zoom of 0.75-1.75 in both frames, at another angle in each:
  // A = D, B = -C, A^2 + B^2 = zoom^2.
  double angle[2];
  for (int f = 0; f < 2; f++) {
    const int16_t a = static_cast<int16_t>(m7[f][0]), b = static_cast<int16_t>(m7[f][1]);
    const int16_t c = static_cast<int16_t>(m7[f][2]), d = static_cast<int16_t>(m7[f][3]);
    EXPECT_EQ(a, d) << "frame " << f;
    EXPECT_EQ(b, -c) << "frame " << f;
    const double zoom = std::hypot(a, b) / 256.0;
    EXPECT_GE(zoom, 0.74) << "frame " << f;
    EXPECT_LE(zoom, 1.76) << "frame " << f;
    angle[f] = std::atan2(b, a);
  }
  EXPECT_GT(std::abs(angle[1] - angle[0]), 0.01);
}

TEST(SFCDemoPicture, ArrowsMoveTheSprites) {
  testing_support::TempFolders temp;
  BuildColourTable(1, 50);
  RunDemo({"--frames", "60", DemoImage()});
  const uint16_t x0 = Word(0x0012), y0 = Word(0x0014);
  EXPECT_EQ(x0, 0x60);
  EXPECT_EQ(y0, 0x60);
  RunDemo({"--press", "20:R:20", "--press", "20:D:10", "--frames", "60", DemoImage()});
  const uint16_t x = Word(0x0012), y = Word(0x0014);
  // Host frames and the program's frames are not aligned: one step more or
  // less is fine.
  EXPECT_GE(x, 0x60 + 19);
  EXPECT_LE(x, 0x60 + 21);
  EXPECT_GE(y, 0x60 + 9);
  EXPECT_LE(y, 0x60 + 11);
  // Each sprite's top row is its red border (colour 1 of sprite palette 0),
  // drawn from the line after its Y; the sprites stand 20 pixels apart.
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(PictureAt(x + 20 * i, y), 0xFF0000u) << "sprite " << i;
    EXPECT_EQ(PictureAt(x + 20 * i + 7, y + 7), 0xFF0000u) << "sprite " << i;
    EXPECT_EQ(PictureAt(x + 20 * i + 3, y + 3), 0x00FF00u) << "sprite " << i;  // colour 3 inside
  }
}

}  // namespace
