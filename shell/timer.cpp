#include "shell/timer.h"

#include <chrono>
#include <numeric>
#include <thread>

uint32_t FramesPerSecond = 60;
uint32_t FrameLength = 1;
int64_t CounterFrequency = 1000000000;  // nanoseconds
int64_t TimerStart = 0;
int64_t TimerNow = 0;
int64_t FrameTarget = 0;

namespace {
int64_t SteadyNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
void SteadySleep(int64_t ticks) { std::this_thread::sleep_for(std::chrono::nanoseconds(ticks)); }
void SteadyYield() { std::this_thread::yield(); }

const TTimerClock kSteadyClock = {SteadyNow, SteadySleep, SteadyYield};
const TTimerClock* timerClock = &kSteadyClock;

// Sleeping is only trusted up to a margin before the boundary (the system
// may wake us late): a long sleep stops 1 ms short, short sleeps then stop
// 50 microseconds short, and only the last 0.1 ms at most is spent yielding.
constexpr int64_t kSleepMargin = 1000000;    // 1 ms
constexpr int64_t kShortSleepMargin = 50000;  // 0.05 ms
}  // namespace

void Timer_SetClock(const TTimerClock* clock) { timerClock = clock ? clock : &kSteadyClock; }

bool Timer_SetRate(uint32_t frames, uint32_t seconds) {
  if (frames == 0 || seconds == 0) return false;
  // Lowest terms keep the products with the counter small: 44100 / 732 is
  // 11025 / 183.
  uint32_t common = std::gcd(frames, seconds);
  FramesPerSecond = frames / common;
  FrameLength = seconds / common;
  return true;
}

void Timer_Reset() {
  TimerStart = timerClock->Now();
  TimerNow = TimerStart;
  FrameTarget = 0;
}

int64_t Timer_TicksToBoundary() {
  int64_t now = timerClock->Now();
  return (FrameTarget - (now - TimerStart) * FramesPerSecond) / FramesPerSecond;
}

bool Timer_WaitFrame() {
  int count = -1;
  for (;;) {
    TimerNow = timerClock->Now();
    count++;
    int64_t elapsed = (TimerNow - TimerStart) * FramesPerSecond;
    if (elapsed > FrameTarget) break;
    int64_t left = (FrameTarget - elapsed) / FramesPerSecond;
    if (left > 2 * kSleepMargin)
      timerClock->SleepFor(left - kSleepMargin);
    else if (left > 2 * kShortSleepMargin)
      timerClock->SleepFor(left - kShortSleepMargin);
    else
      timerClock->Yield();
  }
  FrameTarget += CounterFrequency * FrameLength;
  return count == 0;
}
