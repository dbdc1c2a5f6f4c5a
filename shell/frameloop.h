// One frame of the loaded machine without pacing, input polling or
// presenting: the work the main window's idle handler does between those,
// and what the headless runner calls in a loop.
#pragma once

#include <cstdint>

extern uint32_t PauseCount;      // frames run only while 0; bit 8 is the user's pause
extern uint32_t FrameCounter;    // frames since the last load
extern bool FrameLate;           // this frame's boundary had passed before the wait
extern bool TimerResetRequest;   // restart the frame timer at the next frame
extern int32_t MouseX, MouseY;   // pointer position in frame coordinates (light gun)

constexpr uint32_t kUserPause = 0x100;

// Program start-up, made once before anything else by the program, the
// runner and the test programs: Machine_InitAll (the frame and every
// machine), then the shell's own tables and hooks (colour curves, output
// rectangle, the frame-size and after-load hooks, the pause button). A
// second call does nothing.
void Shell_Init();

// Runs one frame of the loaded machine (its record's RunFrame), fills the
// rest of the sound block with silence when the machine produced fewer
// samples, mutes MixBuffer when
// SoundMuted, re-bases the scheduler, queues the block when a sound queue is
// open and advances FrameCounter. Does nothing without a machine. A frame
// that a breakpoint ended early (BreakpointHit) sets the user's pause bit.
void Main_RunFrame();
// Silences the sound and asks for a restart of the frame timer: used before
// anything that blocks the loop (menus, message boxes, reset) and for
// machines that do not run in the loop.
void Main_ClearSoundAndResync();
