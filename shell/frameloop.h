// One frame of the loaded machine without pacing, input polling or
// presenting: the work the main window's idle handler does between those,
// and what the headless runner calls in a loop.
#pragma once

#include <cstdint>

extern uint32_t PauseCount;    // frames run only while 0; bit 8 is the user's pause
extern uint32_t FrameCounter;  // frames since the last load
extern bool SoundWasLate;

// Runs one frame of CurrentSystem, mutes MixBuffer when SoundMuted, re-bases
// the scheduler and advances FrameCounter. Does nothing without a machine.
void Main_RunFrame();
