// Master System sound chip: the frame's samples for the frame loop.
#pragma once

#include <cstdint>

// Processor clocks that produce that many host samples.
int32_t SMS_PSG_ClocksForSamples(int32_t samples);
// Ends the sound frame and reads up to maxSamples stereo samples.
int32_t SMS_PSG_ReadSamples(int16_t* dest, int32_t maxSamples);
