// Commodore 64 SID: the frame's samples for the frame loop.
#pragma once

#include <cstdint>

// Writes count stereo samples of the SID's output and empties its list.
void C64_SID_ReadSamples(int16_t* dest, int32_t count);
