#include "sfc/sfc_dsp.h"

#include "frame/common.h"

// No voices are produced yet: the frame's sound is silence.
void SFC_DSP_ResampleFrame(int16_t* dest, int32_t count) {
  if (count > 0) Common_ZeroBytes(dest, static_cast<size_t>(count) * 2 * sizeof(int16_t));
}

void SFC_DSP_ClearOutput() {}
