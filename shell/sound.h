// The frame's block of sound: 16-bit stereo samples (left, right) that the
// machine's sound routine fills and the frame loop queues.
#pragma once

#include <cstdint>

constexpr int kMixBufferBytes = 4096;
extern int16_t MixBuffer[kMixBufferBytes / 2];
extern int32_t SamplesPerFrame;  // 735: 44100 Hz at 60 frames per second
extern bool SoundMuted;
