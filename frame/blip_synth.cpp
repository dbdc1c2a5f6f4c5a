/*
 * Sets a synthesizer's step width and table sizes from quality, and divides each volume by range
 * to get the volume per unit of delta.
 */
#include "frame/blip_synth.h"

#include <cstdlib>

TBlip_Synth::TBlip_Synth(int32_t quality, int32_t range)
    : abs_range(std::abs(range)),
      width(quality <= 4 ? quality * 4 : kBlipWidestImpulse),
      res(32),
      mask(2 * 32 - 1),
      impulse_size(width / 2),
      impulses{} {
  impulse.init(impulses, width, res);
}

void TBlip_Synth::volume(double v) { impulse.volume_unit(v / abs_range); }
