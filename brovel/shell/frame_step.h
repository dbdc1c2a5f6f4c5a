// FrameStep: what the window's event loop calls while it is idle: one
// frame of the machine, paced to the rate of the sound it makes, and that
// frame's sound handed to the host sound queue (shell/sound.h).
//
// The sound DSP mixes three samples on each of the first 244 lines of a
// frame (294 PAL): 732 stereo pairs a frame NTSC, 882 PAL. At 44,100 pairs
// a second the frames therefore come 44100 / 732 (about 60.25) times a
// second NTSC and 44100 / 882 = 50 times PAL: the frame timer (shell/timer.h)
// runs at that rate and the queue's block is the frame's 2928 or 3528
// bytes, so the queue neither runs dry nor piles up. Frame skip (the
// frame loop's FrameSkip) leaves out drawing only: every frame runs and is
// paced.
#pragma once

#include <cstdint>
#include <string>

namespace brovel {

struct TFrameStep {
  bool Pal;           // the rate and block set are PAL's
  bool Configured;    // a rate and block are set
  bool Running;       // the last call ran a frame
  uint32_t FramesRun; // frames run since program start
};
extern TFrameStep FrameStep;

// The stereo pairs of one frame for the region (732 or 882).
uint32_t FrameStep_PairsPerFrame(bool pal);

// Sets the timer's rate and the sound block for the loaded image's region
// and restarts the timer.
void FrameStep_Configure();
// One frame when a cartridge is loaded and nothing pauses the machine:
// waits for the frame's time (the timer starts afresh after a pause or a
// change of region), runs the frame, queues its sound block (the DSP's
// samples, silence where it made fewer) and returns true. Otherwise lets
// the frame loop show the stopped title and returns false.
bool FrameStep_Run();

// After a state was read while the machine stands (the inspector holds
// it): its picture is drawn by running the frame that follows it, with no
// title change, no breakpoint stop and no trace lines, and the window's
// drawing routine shows it. Then what the frame changed that a state does
// not hold comes back (the frame loop's counters, the battery RAM) and the
// state is read again, so the
// machine stands where the state left it. False when no image is loaded
// (nothing runs) or the second read fails.
bool FrameStep_ShowLoadedState(const std::string& name);

}  // namespace brovel
