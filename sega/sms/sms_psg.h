// Master System sound chip: the Z80's clock and the frame's samples for the
// frame loop. The chip's channels are not emulated yet.
#pragma once

#include <cstdint>

// Called once per Z80 clock by the processor's event: CycleBudget - 1.
void SMS_PSG_Clock();
// Processor clocks that produce that many host samples.
int32_t SMS_PSG_ClocksForSamples(int32_t samples);
// Ends the sound frame and reads up to maxSamples stereo samples.
int32_t SMS_PSG_ReadSamples(int16_t* dest, int32_t maxSamples);
