#include "shell/frameloop.h"

#include <cstring>

#include "debugger/breakpoints.h"
#include "frame/machine.h"
#include "frame/ports.h"
#include "frame/sched.h"
#include "loader/gamepak.h"
#include "shell/devices.h"
#include "shell/keymaps.h"
#include "shell/sound.h"
#include "shell/timer.h"
#include "shell/video.h"

uint32_t PauseCount = 0;
uint32_t FrameCounter = 0;
bool FrameLate = false;
bool TimerResetRequest = false;
int32_t MouseX = 0, MouseY = 0;

namespace {

// A sound routine that delivered fewer samples than asked for leaves the
// rest of the block silent rather than replaying the previous frame's tail.
void PadSilence(int32_t produced) {
  if (produced < 0) produced = 0;
  if (produced >= SamplesPerFrame) return;
  std::memset(MixBuffer + 2 * produced, 0,
              sizeof(int16_t) * 2 * static_cast<size_t>(SamplesPerFrame - produced));
}

// After every load: the frame timer and the frame count start again, and the
// sound re-synchronises at the first frame.
void AfterLoad() {
  SoundWasLate = true;
  Timer_Reset();
  FrameCounter = 0;
}

}  // namespace

void Shell_Init() {
  static bool done = false;
  if (done) return;
  done = true;
  Machine_InitAll();
  Video_Init();
  GamePakLoadedHook = AfterLoad;
  // The console button outside the pads that a machine may read (the
  // Master System's pause) is player 1's Start key.
  PortPauseRead = Joypad_Pad1Start;
}

void Main_ClearSoundAndResync() {
  ClearSoundBuffer();
  TimerResetRequest = true;
}

void Main_RunFrame() {
  if (CurrentSystem == sysNone) return;
  // The scope follows the pointer while one of its buttons is held.
  if ((ScopeButtons & 0xC0) != 0 && Input_AimsScope()) ScopeAim(MouseX, MouseY);
  BreakpointHit = false;
  if (CurrentMachine->RunFrame)
    PadSilence(CurrentMachine->RunFrame(MixBuffer, SamplesPerFrame));
  else
    Main_ClearSoundAndResync();
  if (BreakpointHit) PauseCount |= kUserPause;  // a breakpoint ended the frame early
  if (SoundMuted) std::memset(MixBuffer, 0, sizeof(MixBuffer));
  Sched_Rebase();
  if (SoundStarted) Main_QueueSoundBlock(FrameLate);
  TimerResetRequest = false;
  FrameCounter++;
}
