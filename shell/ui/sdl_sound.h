// Host sound output through an SDL2 audio device (44100 Hz, signed 16-bit
// stereo) fed by SDL_QueueAudio: the frame loop's TSoundQueue.
#pragma once

#include <cstdint>

// Opens the default audio device and starts it; installs the sound queue
// (Sound_AttachQueue). False when no device could be opened.
bool Sound_Open();
// Stops and closes the device; whatever was not opened is skipped.
void Sound_Close();

// Times the device had run dry when a block arrived (not counting a queue
// emptied on purpose), for measurements.
extern uint32_t SoundUnderruns;
