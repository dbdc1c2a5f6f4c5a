// The Commodore 64's CIAs: timers, interrupt control, time of day, the
// keyboard matrix and joysticks on CIA 1, the VIC-II bank on CIA 2, and the
// once-a-frame host input.
#include <gtest/gtest.h>

#include <cstring>

#include "frame/ports.h"
#include "systems/c64/c64_cia.h"
#include "systems/c64/c64_cpu.h"
#include "systems/c64/c64_keyboard.h"
#include "tests/systems/c64/c64_fixture.h"

namespace {

using c64test::Read;
using c64test::Write;

class C64CIATest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(c64test::LoadMachine(temp));
    std::memset(RawKeyState, 0, sizeof(RawKeyState));
    std::memset(KeyboardTable, 0, sizeof(KeyboardTable));
  }
  void TearDown() override {
    std::memset(RawKeyState, 0, sizeof(RawKeyState));
    Port_ResetHooks();
  }
  // Cycles of CIA 1's timers alone, counting timer A's underflows.
  static int TickA(int cycles) {
    int underflows = 0;
    for (int i = 0; i < cycles; i++) {
      C64CIA[0].Flags = 0;
      C64_CIA_Tick(C64CIA[0]);
      underflows += C64CIA[0].Flags & 1;
    }
    return underflows;
  }
  // Host key of matrix position p: scan code p + 1.
  static void Hold(int column, int row) {
    const int p = 8 * column + 7 - row;
    KeyboardTable[512 + p] = static_cast<uint8_t>(p + 1);
    KeyboardTable[512 + 64 + 8 * row + 7 - column] = static_cast<uint8_t>(p + 1);
    RawKeyState[p + 1] = 0x80;
  }
  testing_support::TempFolders temp;
};

TEST_F(C64CIATest, TimerUnderflowsEveryLatchPlusOneCycles) {
  Write(0xDC04, 0x00);
  Write(0xDC05, 0x00);
  Write(0xDC0E, 0x01);
  EXPECT_EQ(TickA(10), 10) << "latch 0: every cycle";
  Write(0xDC04, 0x03);
  Write(0xDC05, 0x00);  // the high byte loads the counter
  EXPECT_EQ(TickA(40), 10) << "latch 3: every 4 cycles";
}

TEST_F(C64CIATest, ForceLoadTakesACycleWithoutCounting) {
  Write(0xDC04, 0x10);
  Write(0xDC05, 0x00);
  C64CIA[0].TimerA = 0x0005;
  Write(0xDC0E, 0x11);
  TickA(1);
  EXPECT_EQ(C64CIA[0].TimerA, 0x0010);
  EXPECT_EQ(C64CIA[0].CRA, 0x01) << "bit 4 clears";
  TickA(1);
  EXPECT_EQ(C64CIA[0].TimerA, 0x000F);
}

TEST_F(C64CIATest, OneShotStopsAfterItsUnderflow) {
  Write(0xDC04, 0x02);
  Write(0xDC05, 0x00);
  Write(0xDC0E, 0x09);
  EXPECT_EQ(TickA(3), 1);
  EXPECT_EQ(C64CIA[0].CRA & 1, 0);
  EXPECT_EQ(C64CIA[0].TimerA, 0x0002);
  EXPECT_EQ(TickA(20), 0);
}

TEST_F(C64CIATest, TimerBCountsTimerAsUnderflows) {
  Write(0xDC04, 0x01);
  Write(0xDC05, 0x00);
  Write(0xDC06, 0x02);
  Write(0xDC07, 0x00);
  Write(0xDC0F, 0x41);  // B counts A's underflows
  Write(0xDC0E, 0x01);
  int bUnderflows = 0;
  for (int i = 0; i < 12; i++) {
    C64CIA[0].Flags = 0;
    C64_CIA_Tick(C64CIA[0]);
    bUnderflows += (C64CIA[0].Flags >> 1) & 1;
  }
  // A underflows every 2 cycles (6 times), B every 3 of those.
  EXPECT_EQ(bUnderflows, 2);
  Write(0xDC0F, 0x61);  // CNT and underflows: never counts
  const uint16_t before = C64CIA[0].TimerB;
  for (int i = 0; i < 12; i++) C64_CIA_Tick(C64CIA[0]);
  EXPECT_EQ(C64CIA[0].TimerB, before);
}

// CIA 1 drives IRQ, CIA 2 NMI; reading register 13 returns the flags and
// clears them.
TEST_F(C64CIATest, InterruptControlReadsAndAcknowledges) {
  C64CIA[0].Flags = 0x01;
  EXPECT_EQ(C64CPU.IRQLines, 0);
  Write(0xDC0D, 0x81);
  EXPECT_EQ(C64CPU.IRQLines & C64_IRQ_CIA1, C64_IRQ_CIA1);
  EXPECT_EQ(Read(0xDC0D), 0x81);
  EXPECT_EQ(C64CPU.IRQLines & C64_IRQ_CIA1, 0);
  EXPECT_EQ(Read(0xDC0D), 0x00);
  Write(0xDC0D, 0x01);  // bit 7 clear: bits cleared from the mask
  EXPECT_EQ(C64CIA[0].Mask, 0x00);

  Write(0xDD0D, 0x82);
  C64CIA[1].Flags = 0x02;
  Write(0xDD0D, 0x82);
  EXPECT_EQ(C64CPU.NMILines & C64_NMI_CIA2, C64_NMI_CIA2);
  EXPECT_EQ(C64CPU.NMIPending, 1);
  EXPECT_EQ(Read(0xDD0D), 0x82);
  EXPECT_EQ(C64CPU.NMILines, 0);
}

TEST_F(C64CIATest, TimeOfDaySetThroughTheLatch) {
  Write(0xDC0B, 0x12);  // hours: latched
  Write(0xDC0A, 0x59);
  Write(0xDC09, 0x59);
  EXPECT_EQ(Read(0xDC0B), 0x01) << "the clock runs on until the tenths";
  EXPECT_EQ(Read(0xDC0A), 0x00);
  Write(0xDC08, 0x09);
  EXPECT_EQ(Read(0xDC0B), 0x12);
  EXPECT_EQ(Read(0xDC0A), 0x59);
  EXPECT_EQ(Read(0xDC09), 0x59);
  EXPECT_EQ(Read(0xDC08), 0x09);
  C64_CIA_TODStep(C64CIA[0]);
  EXPECT_EQ(Read(0xDC0B), 0x01) << "12:59:59.9 -> 1:00:00.0";
  EXPECT_EQ(Read(0xDC0A), 0x00);
  EXPECT_EQ(Read(0xDC09), 0x00);
  EXPECT_EQ(Read(0xDC08), 0x00);
  // With the latch flag clear a seconds write goes straight to the clock.
  Write(0xDC09, 0x30);
  EXPECT_EQ(Read(0xDC09), 0x30);
}

// Hours count 1-12 in BCD with PM in bit 7, which flips as 11 becomes 12.
TEST_F(C64CIATest, HoursTurnAtTwelveWithTheirPMFlag) {
  struct Case {
    uint8_t From, To;
  } cases[] = {{0x09, 0x10}, {0x11, 0x92}, {0x12, 0x01}, {0x91, 0x12}, {0x92, 0x81}, {0x89, 0x90}};
  for (const Case& c : cases) EXPECT_EQ(C64_CIA_NextHour(c.From), c.To) << std::hex << int(c.From);
}

TEST_F(C64CIATest, AlarmRaisesItsFlagWhenTheClockMatches) {
  Write(0xDC0F, 0x80);  // writes go to the alarm
  Write(0xDC0B, 0x01);
  Write(0xDC0A, 0x00);
  Write(0xDC09, 0x00);
  Write(0xDC08, 0x02);
  Write(0xDC0F, 0x00);
  Write(0xDC0D, 0x84);
  C64_CIA_TODStep(C64CIA[0]);
  C64_CIA_TODStep(C64CIA[0]);
  EXPECT_EQ(C64CPU.IRQLines, 0);
  C64_CIA_TODStep(C64CIA[0]);  // 01:00:00.2 matched before advancing
  EXPECT_EQ(C64CPU.IRQLines & C64_IRQ_CIA1, C64_IRQ_CIA1);
  EXPECT_EQ(Read(0xDC0D), 0x84);
}

// Columns out on port A, rows in on port B, or the other way round; three
// held keys at three corners of a rectangle show the fourth.
TEST_F(C64CIATest, KeyboardScansEitherWayRoundWithGhostKeys) {
  Hold(0, 1);  // RETURN in the machine's matrix: position 6
  Write(0xDC02, 0xFF);
  Write(0xDC03, 0x00);
  Write(0xDC00, 0xFE);  // column 0 low
  EXPECT_EQ(Read(0xDC01), 0xFD);
  Write(0xDC00, 0xFD);
  EXPECT_EQ(Read(0xDC01), 0xFF);
  Write(0xDC02, 0x00);  // rows out, columns in
  Write(0xDC03, 0xFF);
  Write(0xDC01, 0xFD);
  EXPECT_EQ(Read(0xDC00), 0xFE);

  Hold(2, 1);
  Hold(2, 5);  // with (0, 1): the corner (0, 5) reads held too
  Write(0xDC02, 0xFF);
  Write(0xDC03, 0x00);
  Write(0xDC00, 0xFE);
  EXPECT_EQ(Read(0xDC01), 0xDD);
}

// Controller port 1's joystick pulls port A, port 2's port B; the frame's
// input step also presses the shifted keys and holds RESTORE.
TEST_F(C64CIATest, JoysticksAndTheFramesHostInput) {
  Port1Joystick = 1;
  Port2Joystick = 1;
  C64Input.Joystick[0] = 0x11;  // fire, up
  C64Input.Joystick[1] = 0x08;  // right
  EXPECT_EQ(Read(0xDC00), 0xEE);
  EXPECT_EQ(Read(0xDC01), 0xF7);

  RawKeyState[0x3C] = 0x80;  // F2: F1 with the right Shift
  RawKeyState[0xC9] = 0x80;  // Page Up: RESTORE
  C64_UpdateInput();
  EXPECT_NE(RawKeyState[0x3B], 0);
  EXPECT_NE(RawKeyState[0x36], 0);
  EXPECT_EQ(RawKeyState[0x2A], 0);
  EXPECT_EQ(C64CPU.NMILines & C64_NMI_RESTORE, C64_NMI_RESTORE);
  EXPECT_EQ(C64CPU.NMIPending, 1);
  std::memset(RawKeyState, 0, sizeof(RawKeyState));
  RawKeyState[0x2A] = 0x80;
  RawKeyState[0xC8] = 0x80;  // cursor up: down with the left Shift held
  C64_UpdateInput();
  EXPECT_NE(RawKeyState[0xD0], 0);
  EXPECT_EQ(RawKeyState[0x36], 0);
  EXPECT_EQ(C64CPU.NMILines & C64_NMI_RESTORE, 0);
}

TEST_F(C64CIATest, CIA2PortASelectsTheVICBank) {
  EXPECT_EQ(C64_VICBank, 0x0000);
  Write(0xDD02, 0x03);
  Write(0xDD00, 0x02);
  EXPECT_EQ(C64_VICBank, 0x4000);
  Write(0xDD00, 0x00);
  EXPECT_EQ(C64_VICBank, 0xC000);
  Write(0xDD02, 0x00);  // inputs read 1
  EXPECT_EQ(C64_VICBank, 0x0000);
  EXPECT_EQ(Read(0xDD00), 0xFF);
}

}  // namespace
