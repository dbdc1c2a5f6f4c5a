#include "shell/timer.h"

#include <gtest/gtest.h>

namespace {

// A clock that only moves when the timer sleeps or yields (or the test says so).
int64_t fakeNow = 0;
int64_t sleptTicks = 0;
int yields = 0;
int64_t FakeNow() { return fakeNow; }
void FakeSleep(int64_t ticks) {
  sleptTicks += ticks;
  fakeNow += ticks;
}
void FakeYield() {
  yields++;
  fakeNow += 1000;  // one microsecond
}
const TTimerClock kFakeClock = {FakeNow, FakeSleep, FakeYield};

class FrameTimer : public ::testing::Test {
 protected:
  void SetUp() override {
    fakeNow = 5000000000;
    sleptTicks = 0;
    yields = 0;
    Timer_SetClock(&kFakeClock);
    Timer_Reset();
  }
  void TearDown() override { Timer_SetClock(nullptr); }
  // Ticks from the timer's start at which frame n ends.
  static int64_t Boundary(int n) { return n * CounterFrequency / FramesPerSecond; }
};

TEST_F(FrameTimer, OnTimeFramesSleepMostOfTheWayAndEndJustPastTheBoundary) {
  for (int n = 0; n < 10; n++) {
    EXPECT_FALSE(Timer_WaitFrame()) << n;
    int64_t at = TimerNow - TimerStart;
    EXPECT_GT(at, Boundary(n));
    EXPECT_LE(at, Boundary(n) + 1000);
    fakeNow += 2000000;  // 2 ms of frame work
  }
  // Nine waits of about 14.7 ms: nearly all of it asleep, only the last
  // 1.5 ms or so spent yielding.
  EXPECT_GT(sleptTicks, 9 * 12000000);
  EXPECT_LT(yields, 10 * 1600);
}

TEST_F(FrameTimer, LateFrameReportsLateAndKeepsTheNextBoundary) {
  EXPECT_FALSE(Timer_WaitFrame());  // frame 0 ends just after the start
  fakeNow = TimerStart + Boundary(1) + 5000000;  // 5 ms past the end of frame 1
  EXPECT_TRUE(Timer_WaitFrame());
  EXPECT_EQ(TimerNow - TimerStart, Boundary(1) + 5000000);
  // Frame 2 still ends one period after frame 1, not after the late start.
  EXPECT_FALSE(Timer_WaitFrame());
  EXPECT_GT(TimerNow - TimerStart, Boundary(2));
  EXPECT_LE(TimerNow - TimerStart, Boundary(2) + 1000);
}

TEST_F(FrameTimer, CatchesUpWithoutWaitingAfterAStall) {
  Timer_WaitFrame();
  fakeNow = TimerStart + Boundary(4) + 1;  // three frames behind
  EXPECT_TRUE(Timer_WaitFrame());
  EXPECT_TRUE(Timer_WaitFrame());
  EXPECT_TRUE(Timer_WaitFrame());
  EXPECT_TRUE(Timer_WaitFrame());
  EXPECT_FALSE(Timer_WaitFrame());  // on time again: waits for frame 5
  EXPECT_GT(TimerNow - TimerStart, Boundary(5));
}

TEST_F(FrameTimer, ResetRestartsTheCount) {
  fakeNow += 10 * CounterFrequency;  // a long block (a dialog)
  Timer_Reset();
  EXPECT_FALSE(Timer_WaitFrame());
  EXPECT_EQ(FrameTarget, CounterFrequency);
}

}  // namespace
