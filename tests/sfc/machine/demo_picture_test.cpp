// The demo's picture through the runner's logic: mode 1 with BG1 scrolling
// twice as fast as BG2, colour math on, and four sprites that follow the
// pad's arrows, seen both in the picture unit's registers and in the frame.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "bench/runner_harness.h"
#include "frame/bus.h"
#include "frame/video.h"
#include "sfc/sfc_ppu.h"
#include "sfc/sfc_wram.h"
#include "shell/video.h"
#include "tests/support/test_support.h"

namespace {

std::string DemoImage() { return testing_support::SourceFolder() + "/demo/sfc/morvane-demo.sfc"; }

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

TEST(SFCDemoPicture, TwoLayersScrollAtTheirOwnSpeeds) {
  testing_support::TempFolders temp;
  BuildColourTable(1, 50);
  RunDemo({"--frames", "60", DemoImage()});
  const uint16_t frame = Word(0x0000);
  ASSERT_GT(frame, 30);
  EXPECT_EQ(SFCPPU.P1.BGMODE & 7, 1);
  EXPECT_EQ(SFCPPU.P1.TM, 0x13);                             // BG1, BG2, sprites
  EXPECT_EQ(SFCPPU.P1.BGOFS[0] & 0x3FF, frame & 0x3FF);      // BG1 across: one a frame
  EXPECT_EQ(SFCPPU.P1.BGOFS[1] & 0x3FF, (frame / 2) & 0x3FF);  // BG1 down: one every second
  EXPECT_EQ(SFCPPU.P1.BGOFS[2] & 0x3FF, (frame / 2) & 0x3FF);  // BG2 across: half as fast
  // A real picture: the layers, the gradient and the sprites give many colours.
  std::set<uint32_t> colours;
  for (int y = 0; y < 224; y++)
    for (int x = 0; x < 256; x++) colours.insert(PictureAt(x, y));
  EXPECT_GT(colours.size(), 20u);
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
