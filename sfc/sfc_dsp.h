// S-DSP output: the frame's sound as host samples.
#pragma once

#include <cstdint>

// Converts the sound of the frame into count stereo samples (left, right).
void SFC_DSP_ResampleFrame(int16_t* dest, int32_t count);
// Empties the frame's output.
void SFC_DSP_ClearOutput();
