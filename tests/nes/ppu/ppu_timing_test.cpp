// Frame timing of the picture unit: frame and line lengths, the odd-frame
// dot skip, vertical blank, the NMI output and its read races.
#include <vector>

#include "ppu_harness.h"

namespace ppu_test {
namespace {

class PPUTiming : public PPUHarness {
 protected:
  // Dots until the frame start after the current one.
  uint32_t DotsToFrameStart() {
    uint8_t parity = NESFrameParity;
    uint32_t count = 0;
    while (NESFrameParity == parity && count < 1000000) {
      Dots(1);
      count++;
    }
    return count;
  }
};

TEST_F(PPUTiming, FrameLengthAndOddFrameSkip) {
  struct Case {
    bool pal;
    uint8_t mask;
    uint32_t even, odd;  // dots from a frame start that finds an even / odd count
  };
  const Case cases[] = {
      {false, 0x00, 262 * 341, 262 * 341},
      {false, 0x10, 262 * 341, 262 * 341},  // sprites alone do not shorten the frame
      {false, 0x08, 262 * 341, 262 * 341 - 1},
      {true, 0x00, 312 * 341, 312 * 341},
      {true, 0x18, 312 * 341, 312 * 341 - 1},
  };
  for (const Case& c : cases) {
    PowerUp(c.pal);
    Write(1, c.mask);
    DotsToFrameStart();  // align on the first frame start, which finds count 0
    // A frame start that finds an odd count shortens the rest of its
    // pre-render line, so the frame measured from it is one dot shorter.
    uint32_t fromEven = DotsToFrameStart();
    uint32_t fromOdd = DotsToFrameStart();
    uint32_t fromEvenAgain = DotsToFrameStart();
    uint32_t fromOddAgain = DotsToFrameStart();
    SCOPED_TRACE(testing::Message() << "pal " << c.pal << " mask " << int(c.mask));
    EXPECT_EQ(fromEven, c.even);
    EXPECT_EQ(fromOdd, c.odd);
    EXPECT_EQ(fromEvenAgain, c.even);
    EXPECT_EQ(fromOddAgain, c.odd);
  }
}

TEST_F(PPUTiming, LinesAreDotsLongAndScheduled) {
  // One dot per event of 4 ticks (NTSC) and 5 ticks (PAL).
  RunTo(10, 0);
  uint32_t start = SchedTime;
  RunTo(11, 0);
  EXPECT_EQ(SchedTime - start, 341u * 4);
  PowerUp(true);
  RunTo(10, 0);
  start = SchedTime;
  RunTo(11, 0);
  EXPECT_EQ(SchedTime - start, 341u * 5);
  EXPECT_EQ(NESPPULastLine, 311);
}

TEST_F(PPUTiming, VerticalBlankSetAndClear) {
  uint32_t blits = FramesBlitted;
  RunTo(240, 340);
  EXPECT_EQ(NESPPUStatus & 0x80, 0);
  EXPECT_EQ(FramesBlitted, blits);
  Dots(1);  // line 241, dot 0
  EXPECT_EQ(NESPPULine, 241);
  EXPECT_EQ(NESPPUStatus & 0x80, 0x80);
  EXPECT_EQ(FramesBlitted, blits + 1);
  // Flags (not the write toggle) clear at the start of the pre-render line.
  NESPPUStatus |= 0x160;
  RunTo(260, 340);
  EXPECT_EQ(NESPPUStatus & 0xE0, 0xE0);
  Dots(1);
  EXPECT_EQ(NESPPULine, 261);
  EXPECT_EQ(NESPPUStatus, 0x100);
  // The frame start comes 337 dots into the pre-render line.
  LogicFrameStart = 0;
  RunTo(261, 336);
  EXPECT_EQ(LogicFrameStart, 0);
  Dots(1);
  EXPECT_EQ(LogicFrameStart, 1);
  EXPECT_EQ(NESPPULine, -1);
  RunTo(0, 0);
}

TEST_F(PPUTiming, NMIRaisedTwoDotsIntoVerticalBlank) {
  Write(0, 0x80);
  RunTo(241, 1);
  EXPECT_EQ(NESNMILine, 0);
  Dots(1);
  EXPECT_EQ(NESNMILine, 1);
  // Without $2000 bit 7 nothing is raised.
  PowerUp(false);
  RunTo(241, 10);
  EXPECT_EQ(NESNMILine, 0);
}

TEST_F(PPUTiming, StatusReadRacesWithVerticalBlank) {
  struct Case {
    int line;
    uint32_t dot;  // the read happens right after this dot
    uint8_t bit7;
    uint8_t nmi;
  };
  const Case cases[] = {
      {240, 339, 0x00, 1},  // well before the flag: reads clear, NMI follows
      {240, 340, 0x00, 0},  // one dot before: reads clear and the flag is lost
      {241, 0, 0x80, 0},    // during the two closed-gate dots: flag seen, NMI suppressed
      {241, 1, 0x80, 0},
      {241, 2, 0x80, 1},    // the NMI was already raised
  };
  for (const Case& c : cases) {
    PowerUp(false);
    Write(0, 0x80);
    RunTo(c.line, c.dot);
    uint8_t value = Read(2);
    RunTo(241, 20);
    SCOPED_TRACE(testing::Message() << "read after line " << c.line << " dot " << c.dot);
    EXPECT_EQ(value & 0x80, c.bit7);
    EXPECT_EQ(NESNMILine, c.nmi);
  }
}

TEST_F(PPUTiming, StatusReadClearsFlagAndToggleOneDotLater) {
  RunTo(241, 5);
  Write(5, 0x10);  // first write: toggle set
  EXPECT_EQ(NESPPUStatus & 0x100, 0x100);
  EXPECT_EQ(Read(2) & 0x80, 0x80);
  EXPECT_EQ(NESPPUStatus & 0x180, 0x180);  // not yet
  Dots(1);
  EXPECT_EQ(NESPPUStatus & 0x180, 0);
  // Consecutive CPU reads are at least three dots apart.
  Dots(2);
  EXPECT_EQ(Read(2) & 0x80, 0);
}

TEST_F(PPUTiming, EnablingNMIDuringVerticalBlankRaisesItAgain) {
  RunTo(241, 10);
  EXPECT_EQ(NESNMILine, 0);
  Write(0, 0x80);
  Dots(1);
  EXPECT_EQ(NESNMILine, 1);
  NESNMILine = 0;
  Write(0, 0x80);  // still set: no new edge
  Dots(3);
  EXPECT_EQ(NESNMILine, 0);
  Write(0, 0x00);
  Dots(3);
  Write(0, 0x80);
  Dots(1);
  EXPECT_EQ(NESNMILine, 1);
  // After vertical blank ends, enabling raises nothing.
  NESNMILine = 0;
  Write(0, 0x00);
  RunTo(261, 10);
  Write(0, 0x80);
  Dots(3);
  EXPECT_EQ(NESNMILine, 0);
}

}  // namespace
}  // namespace ppu_test
