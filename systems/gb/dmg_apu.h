// Game Boy sound unit: the frame's samples for the frame loop.
#pragma once

#include <cstdint>

int32_t DMG_APU_ClocksForSamples(int32_t samples);
int32_t DMG_APU_ReadSamples(int16_t* dest, int32_t maxSamples);
