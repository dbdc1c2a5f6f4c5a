// Super Brovel's frame loop and line runner (BrovelFrameLoop), brightness
// levels (BrovelDisplay) and trace log (BrovelTraceLog).
#include <algorithm>
#include <string>
#include <vector>

#include "brovel/core/breakpoints.h"
#include "brovel/core/tracelog.h"
#include "platform/host_file.h"
#include "tests/brovel/picture_fixture.h"
#include "tests/support/test_support.h"

namespace brovel_test {
namespace {

// A probe after every step (in the sound CPU's slot): the line, the line
// clock where the step began and whether the timer's request was pending
// after it.
struct TStepRecord {
  uint16_t Line;
  uint16_t Start, End;
  bool Timer;
  uint8_t HVBJOY;
};
std::vector<TStepRecord>& Steps() {
  static std::vector<TStepRecord> steps;
  return steps;
}
uint16_t StepStart = 0;
void Probe() {
  Steps().push_back({Bus.VCounter, StepStart, LineClock, (SCPU.IrqSources & 1) != 0, IO.HVBJOY});
  StepStart = LineClock;
  FrameLoop.ApuClock = LineClock;
}
void LineEnd() { StepStart = LineClock; }

class BrovelFrameLoop : public PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    Steps().clear();
    StepStart = LineClock;
    LineUnits.ApuStep = Probe;
    LineUnits.ApuLineEnd = LineEnd;
  }
  // The first step (in the lines run) that saw the timer's request.
  const TStepRecord* FirstTimer() const {
    for (const TStepRecord& s : Steps())
      if (s.Timer) return &s;
    return nullptr;
  }
  void RunLinesTo(uint16_t line) {
    while (Bus.VCounter < line) Main_RunLine();
  }
};

TEST_F(BrovelFrameLoop, VTimerAloneFiresBeforeTheFirstStepOfItsLine) {
  BUS_WriteByte(0, 0x4209, 10);
  BUS_WriteByte(0, 0x4200, 0x20);
  RunLinesTo(11);
  const TStepRecord* first = FirstTimer();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Line, 10);
  EXPECT_EQ(first, &*std::find_if(Steps().begin(), Steps().end(), [](const TStepRecord& s) { return s.Line == 10; }));
  EXPECT_EQ(IO.TIMEUP, 0x80);
  EXPECT_EQ(BUS_ReadByte(0, 0x4211) & 0x80, 0x80);
}

TEST_F(BrovelFrameLoop, HTimerFiresAtTheFirstStepFromItsPosition) {
  BUS_WriteByte(0, 0x4207, 300 & 0xFF);
  BUS_WriteByte(0, 0x4208, 300 >> 8);
  BUS_WriteByte(0, 0x4200, 0x10);
  Main_RunLine();
  const TStepRecord* first = FirstTimer();
  ASSERT_NE(first, nullptr);
  EXPECT_GE(first->Start, 600);
  EXPECT_LT((first - 1)->Start, 600);
  // At 680 no step starts: the line end raises it, on every line.
  BUS_ReadByte(0, 0x4211);
  BUS_WriteByte(0, 0x4207, 340 & 0xFF);
  BUS_WriteByte(0, 0x4208, 340 >> 8);
  Steps().clear();
  Main_RunLine();
  EXPECT_EQ(FirstTimer(), nullptr);
  EXPECT_EQ(SCPU.IrqSources & 1, 1);
}

TEST_F(BrovelFrameLoop, BothTimersFireOnlyOnTheirLine) {
  BUS_WriteByte(0, 0x4207, 100);
  BUS_WriteByte(0, 0x4209, 5);
  BUS_WriteByte(0, 0x4200, 0x30);
  RunLinesTo(5);
  EXPECT_EQ(FirstTimer(), nullptr);
  RunLinesTo(6);
  ASSERT_NE(FirstTimer(), nullptr);
  EXPECT_EQ(FirstTimer()->Line, 5);
  EXPECT_GE(FirstTimer()->Start, 200);
}

TEST_F(BrovelFrameLoop, ALineEndsAtItsOvershootWithTheSa1ClockAtZero) {
  for (int i = 0; i < 20; i++) {
    Sa1Clock = 77;
    Main_RunLine();
    const TStepRecord& last = Steps().back();
    EXPECT_EQ(LineClock, last.End - 680);
    EXPECT_LT(LineClock, last.End - last.Start);
    EXPECT_EQ(Sa1Clock, 0);
    EXPECT_EQ(FrameLoop.ApuClock, LineClock);
  }
  // The refresh: each line has one step that looks 16 units longer than
  // the loop's 11 (3 cycles, two fetches from work RAM), the one after the
  // first step to end at 270 or later.
  for (uint16_t line = 1; line < 20; line++) {
    int longer = 0;
    for (const TStepRecord& s : Steps()) {
      if (s.Line != line || s.End - s.Start == 11) continue;
      longer++;
      EXPECT_EQ(s.End - s.Start, 11 + 16);
      EXPECT_GE(s.Start, 270);
      EXPECT_LT(s.Start, 270 + 11);
    }
    EXPECT_EQ(longer, 1) << line;
  }
}

TEST_F(BrovelFrameLoop, FrameSkipDrawsOneFrameInFive) {
  FrameLoop.FrameSkip = 4;
  std::vector<uint32_t> drawnAt;
  for (int f = 1; f <= 11; f++) {
    const uint32_t before = FrameLoop.FramesDrawn;
    RunFrames(1);
    if (FrameLoop.FramesDrawn != before) drawnAt.push_back(f);
  }
  EXPECT_EQ(drawnAt, (std::vector<uint32_t>{1, 6, 11}));
  EXPECT_EQ(FrameLoop.FrameCounter, 11u);
}

uint32_t MixedLines = 0;
uint16_t LastMixedLine = 0;
void CountMix() {
  MixedLines++;
  LastMixedLine = Bus.VCounter;
}

TEST_F(BrovelFrameLoop, LinesAndSoundLinesByRegion) {
  LineUnits.DspMixLine = CountMix;
  const struct {
    uint16_t Lines, SoundLines;
  } regions[] = {{262, 244}, {312, 294}};
  for (const auto& r : regions) {
    Cart.LinesPerFrame = r.Lines;
    Cart.SoundLineLimit = r.SoundLines;
    MixedLines = 0;
    Steps().clear();
    RunFrames(1);
    EXPECT_EQ(MixedLines, r.SoundLines);
    EXPECT_EQ(LastMixedLine, r.SoundLines - 1);
    EXPECT_EQ(Steps().back().Line, r.Lines - 1);
    EXPECT_EQ(Bus.VCounter, 0);
  }
}

TEST_F(BrovelFrameLoop, TheVerticalStateOfAFrame) {
  BUS_WriteByte(0, 0x4200, 0x81);  // NMI and the auto-read
  const uint8_t field = PPU.P2.STAT78 & 0x80;
  PPU.P1.STAT77 = 0xC1;
  RunFrames(1);
  // HVBJOY: 0 while drawing, $81 for four lines, then $80; bit 6 from 528.
  for (const TStepRecord& s : Steps()) {
    const uint8_t base = s.Line <= 224 ? 0 : s.Line <= 228 ? 0x81 : 0x80;
    const uint8_t hblank = s.Start >= 528 + 16 ? 0x40 : 0;
    if (s.Start < 528 || s.Start >= 528 + 16) { ASSERT_EQ(s.HVBJOY & ~0x40, base) << s.Line; }
    if (s.Start >= 600) { ASSERT_EQ(s.HVBJOY & 0x40, hblank) << s.Line << " " << s.Start; }
  }
  EXPECT_EQ(IO.RDNMI & 0x80, 0x80);
  EXPECT_EQ(SCPU.S, 0x01FF - 3);  // the NMI was taken (vector 0: back to the loop)
  EXPECT_EQ(PPU.P1.STAT77 & 0xC0, 0);
  EXPECT_EQ(PPU.P2.STAT78 & 0x80, field ^ 0x80);
  EXPECT_EQ(FrameLoop.Title, std::string("Super Brovel [Running]"));
}

TEST_F(BrovelFrameLoop, PausedOrWithoutACartridgeNoFrameRuns) {
  RunFrames(1);
  FrameLoop.PauseCount = 1;
  FrameLoop.Title = nullptr;
  EXPECT_FALSE(FrameLoop_RunFrame());
  EXPECT_EQ(FrameLoop.Title, std::string("Super Brovel [Stopped]"));
  FrameLoop.Title = nullptr;
  EXPECT_FALSE(FrameLoop_RunFrame());
  EXPECT_EQ(FrameLoop.Title, nullptr);  // set once
  EXPECT_EQ(FrameLoop.FrameCounter, 1u);
  FrameLoop.PauseCount = 0;
  Cart.GameLoaded = 0;
  EXPECT_FALSE(FrameLoop_RunFrame());
}

TEST_F(BrovelFrameLoop, BreakpointsStopBeforeTheStepUnlessDisabled) {
  ASSERT_TRUE(Debug_AddBreakpoint(0x000000 | kBreakpointDisabled));
  Main_RunLine();
  EXPECT_EQ(FrameLoop.BreakpointStops, 0u);
  BreakpointTable.Count = 0;
  ASSERT_TRUE(Debug_AddBreakpoint(0x000000));
  Main_RunLine();
  EXPECT_EQ(FrameLoop.BreakpointStops, Steps().size() / 2);
  BreakpointTable.Count = 0;
}

// A waiting S-CPU's idle steps are taken in one go; the lines come out as
// with single steps (a disabled breakpoint keeps the single steps).
TEST_F(BrovelFrameLoop, IdleStepsTakenTogetherEndWhereSingleStepsWould) {
  struct TLine {
    uint16_t EndClock, TimerAt;
    bool operator==(const TLine&) const = default;
  };
  auto run = [this](bool single) {
    SetUp();
    const uint8_t code[] = {0xCB, 0x80, 0xFD};  // WAI; BRA back to it
    for (int i = 0; i < 3; i++) WorkRAM[i] = code[i];
    if (single) Debug_AddBreakpoint(0xFFFFFF | kBreakpointDisabled);
    BUS_WriteByte(0, 0x4207, 151);
    BUS_WriteByte(0, 0x4200, 0x10);
    std::vector<TLine> lines;
    for (int l = 0; l < 12; l++) {
      Steps().clear();
      Main_RunLine();
      BUS_ReadByte(0, 0x4211);
      lines.push_back({LineClock, FirstTimer() ? FirstTimer()->Start : uint16_t{0}});
    }
    BreakpointTable.Count = 0;
    return std::make_pair(lines, Steps().size());
  };
  const auto [together, fewSteps] = run(false);
  const auto [single, manySteps] = run(true);
  EXPECT_TRUE(together == single);
  EXPECT_GE(together[5].TimerAt, 302);
  EXPECT_LT(fewSteps, manySteps);
}

// ---- brightness levels ----

TEST(BrovelDisplay, LevelsByBrightness) {
  Display_Init();
  EXPECT_EQ(BrightnessLevels[15][31], 248);
  EXPECT_EQ(BrightnessLevels[7][31], 124);
  for (int c = 0; c < 256; c++) ASSERT_EQ(BrightnessLevels[0][c], 0);
  EXPECT_EQ(BrightnessLevels[15][127], 248);
  EXPECT_EQ(BrightnessLevels[15][128], 0);
  Display_SetBrightness(100);
  EXPECT_EQ(BrightnessLevels[15][31], 255);
  EXPECT_EQ(BrightnessLevels[0][77], 128);
  Display_SetBrightness(0);
  EXPECT_EQ(BrightnessLevels[15][16], 0);
  EXPECT_EQ(BrightnessLevels[15][31], 248 - 128);
  Display_SetBrightness(25);  // offset -64
  EXPECT_EQ(BrightnessLevels[15][31], 248 - 64);
}

TEST(BrovelDisplay, TheColourCurveFromAFile) {
  testing_support::TempFolders temp;
  Display_Init();
  std::vector<uint8_t> curve(32);
  for (int c = 0; c < 32; c++) curve[c] = static_cast<uint8_t>(c == 0 ? 10 : 255 - c);
  const std::string name = temp.Path("Colormap.dat");
  ASSERT_TRUE(Host_WriteFileAtomic(name, curve.data(), curve.size()));
  Display_LoadColourCurve(name);
  Display_LoadColourCurve(temp.Path("missing.dat"));
  Display_SetBrightness(50);
  EXPECT_EQ(BrightnessLevels[0][0], 10);
  EXPECT_EQ(BrightnessLevels[15][1], 254);
  // A short file keeps the curve.
  ASSERT_TRUE(Host_WriteFileAtomic(name, curve.data(), 16));
  Display_LoadColourCurve(name);
  EXPECT_EQ(Display.ColourCurve[31], 224);
}

// ---- the trace log ----

class BrovelTraceLog : public PictureTest {
 protected:
  testing_support::TempFolders temp_;
  std::string name_;
  void SetUp() override {
    PictureTest::SetUp();
    name_ = temp_.Path("trace.log");
    ASSERT_TRUE(TraceLog_Open(name_));
    // LDA #$12; STA $10; CLC; XCE; LDA $1234; WAI; BRA itself
    const uint8_t code[] = {0xA9, 0x12, 0x85, 0x10, 0x18, 0xFB, 0xAD, 0x34, 0x12, 0xCB, 0x80, 0xFE};
    for (size_t i = 0; i < sizeof(code); i++) WorkRAM[i] = code[i];
  }
  void TearDown() override { TraceLog_Close(); }
  std::string File() {
    TraceLog_Flush();
    const std::vector<uint8_t> bytes = testing_support::ReadFile(name_);
    return std::string(bytes.begin(), bytes.end());
  }
};

// One line per instruction, the register part from column 37 and the
// effective address from column 27; WAI gives one line and none while it
// waits; the next scanline starts with an empty line and its header.
TEST_F(BrovelTraceLog, LinesOfAScanlineAndTheNext) {
  FrameLoop.FrameCounter = 0x1234;
  TraceLog_SetEnabled(true);
  Main_RunLine();
  // Line 1's V timer ends the wait (I is set: no interrupt is taken).
  BUS_WriteByte(0, 0x4209, 1);
  BUS_WriteByte(0, 0x4200, 0x20);
  Main_RunLine();
  TraceLog_SetEnabled(false);
  const std::string line0 =
      "CPU Trace Started @ Frame:00001234 HCT:0001 VCT:0000\r\n"
      "000000 lda     #$12                 A:0000 X:0000 Y:0000 S:01ff D:0000 DBR:00 P:24 E+\r\n"
      "000002 sta     $10        [00:0010] A:0012 X:0000 Y:0000 S:01ff D:0000 DBR:00 P:24 E+\r\n"
      "000004 clc                          A:0012 X:0000 Y:0000 S:01ff D:0000 DBR:00 P:24 E+\r\n"
      "000005 xce                          A:0012 X:0000 Y:0000 S:01ff D:0000 DBR:00 P:24 E+\r\n"
      "000006 lda     $1234      [00:1234] A:0012 X:0000 Y:0000 S:01ff D:0000 DBR:00 P:35 E-\r\n"
      "000009 wai                          A:0000 X:0000 Y:0000 S:01ff D:0000 DBR:00 P:37 E-\r\n";
  const std::string line1 =
      "\r\nContinuing @ Frame:00001234 HCT:0002 VCT:0001\r\n"
      "00000a bra     $000a                A:0000 X:0000 Y:0000 S:01ff D:0000 DBR:00 P:37 E-\r\n";
  const std::string file = File();
  EXPECT_EQ(file.substr(0, line0.size()), line0);
  EXPECT_EQ(file.substr(line0.size(), line1.size()), line1);
  EXPECT_EQ(file.substr(file.size() - 22), "CPU Trace Stopped.\r\n\r\n");
}

TEST_F(BrovelTraceLog, WithoutAFileNothingIsTraced) {
  TraceLog_Close();
  TraceLog_SetEnabled(true);
  EXPECT_EQ(TraceLog.TraceEnabled, 0);
  TraceLog_NoMapWrite(1, 2, 3);
  EXPECT_TRUE(TraceLog.Pending.empty());
}

TEST_F(BrovelTraceLog, NoMapLines) {
  SCPU.PB = 0x12;
  SCPU.PC = 0xABCD;
  TraceLog_NoMapWrite(0x5A, 0x7E, 0x2001);
  TraceLog_NoMapRead(0x0F, 0x00, 0x4444);
  EXPECT_EQ(File(), "NOMAP W: [$12:abcd] 7e2001 5a\r\nNOMAP R: [$12:abcd] 004444 (0x0f)\r\n");
  EXPECT_EQ(TraceLog.NoMapBank, 0x00);
  EXPECT_EQ(TraceLog.NoMapAddress, 0x4444);
}

}  // namespace
}  // namespace brovel_test
