#include "shell/sound.h"

int16_t MixBuffer[kMixBufferBytes / 2];
int32_t SamplesPerFrame = 735;
bool SoundMuted = false;
