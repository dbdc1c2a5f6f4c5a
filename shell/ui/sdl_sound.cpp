#include "shell/ui/sdl_sound.h"

#include <SDL.h>

#include "shell/sound.h"
#include "shell/ui/stderr_to_log.h"

uint32_t SoundUnderruns = 0;

namespace {
SDL_AudioDeviceID soundDevice = 0;
bool subsystemStarted = false;
bool emptiedOnPurpose = true;  // nothing has played yet

bool SdlQueue(const void* data, uint32_t bytes) {
  if (!emptiedOnPurpose && SDL_GetQueuedAudioSize(soundDevice) == 0) SoundUnderruns++;
  emptiedOnPurpose = false;
  return SDL_QueueAudio(soundDevice, data, bytes) == 0;
}

uint32_t SdlQueued() { return SDL_GetQueuedAudioSize(soundDevice); }

void SdlClear() {
  SDL_ClearQueuedAudio(soundDevice);
  emptiedOnPurpose = true;
}

const TSoundQueue kSdlQueue = {SdlQueue, SdlQueued, SdlClear};
}  // namespace

bool Sound_Open() {
  Sound_Close();
  // The program handles SIGINT and SIGTERM itself (shell/ui/quit_signals).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  TStderrToLog quiet;  // the drivers' complaints go to the log
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  subsystemStarted = true;
  SDL_AudioSpec want = {};
  want.freq = static_cast<int>(SoundFormat.SamplesPerSec);
  want.format = AUDIO_S16LSB;
  want.channels = static_cast<Uint8>(SoundFormat.Channels);
  want.samples = 512;  // the device's own period; the queue holds about four frames
  want.callback = nullptr;
  SDL_AudioSpec have = {};
  // No format changes allowed: SDL converts for the hardware, so the queue
  // always takes the emulator's format.
  soundDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (soundDevice == 0) {
    Sound_Close();
    return false;
  }
  emptiedOnPurpose = true;
  SDL_PauseAudioDevice(soundDevice, 0);
  Sound_AttachQueue(&kSdlQueue);
  return true;
}

void Sound_Close() {
  if (Sound_Queue() == &kSdlQueue) Sound_AttachQueue(nullptr);
  if (soundDevice != 0) {
    SDL_PauseAudioDevice(soundDevice, 1);
    SDL_CloseAudioDevice(soundDevice);
    soundDevice = 0;
  }
  if (subsystemStarted) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystemStarted = false;
  }
}
