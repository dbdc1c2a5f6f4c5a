// Frame timer: paces the frame loop to FramesPerSecond / FrameLength frames
// per second (60 / 1 unless the program sets another rate) on a monotonic
// counter in nanoseconds. Frame n ends when (now - start) x FramesPerSecond
// exceeds n x FrameLength x frequency; a late frame does not move later
// boundaries, so the loop catches up by running the following frames
// without waiting.
#pragma once

#include <cstdint>

extern uint32_t FramesPerSecond;   // 60: frames in FrameLength seconds
extern uint32_t FrameLength;       // 1
extern int64_t CounterFrequency;   // counter ticks per second
extern int64_t TimerStart;         // counter at the last Timer_Reset
extern int64_t TimerNow;           // counter at the last poll
extern int64_t FrameTarget;        // next boundary, in ticks x FramesPerSecond

// The clock and the pause the timer uses; tests replace them with a fake.
struct TTimerClock {
  int64_t (*Now)();               // counter ticks (CounterFrequency per second)
  void (*SleepFor)(int64_t ticks);  // give up the processor for about that long
  void (*Yield)();                // give up the rest of the time slice
};
void Timer_SetClock(const TTimerClock* clock);  // nullptr: the steady clock

// The rate as a fraction, frames per `seconds` seconds (44100 / 732 for a
// frame of 732 samples at 44100 Hz): kept in lowest terms; a zero term is
// refused (false, nothing changes). The next Timer_Reset starts counting at
// the new rate.
bool Timer_SetRate(uint32_t frames, uint32_t seconds);

void Timer_Reset();
// Waits for the next frame boundary: sleeps until shortly before it, then
// yields until it has passed. True when no wait was needed (the frame is late).
bool Timer_WaitFrame();
// Counter ticks left until the next boundary (<= 0 when it has passed).
int64_t Timer_TicksToBoundary();
