#include "shell/frameloop.h"

#include <cstring>

#include "frame/gamepak.h"
#include "frame/sched.h"
#include "nes/nes.h"
#include "shell/sound.h"

uint32_t PauseCount = 0;
uint32_t FrameCounter = 0;
bool SoundWasLate = false;

void Main_RunFrame() {
  switch (CurrentSystem) {
    case sysNone:
      return;
    case sysNES:
      CycleBudget = NES_APU_ClocksForSamples(SamplesPerFrame);
      Sched_Run();
      NES_APU_ReadSamples(MixBuffer, SamplesPerFrame);
      break;
    default:
      std::memset(MixBuffer, 0, sizeof(MixBuffer));
      break;
  }
  if (SoundMuted) std::memset(MixBuffer, 0, sizeof(MixBuffer));
  Sched_Rebase();
  FrameCounter++;
}
