#include "systems/gb/dmg_apu.h"

#include "frame/common.h"

namespace {
constexpr int64_t kClock = 4194304;  // dots per second
constexpr int64_t kSampleRate = 44100;
}  // namespace

int32_t DMG_APU_ClocksForSamples(int32_t samples) {
  return samples <= 0 ? 0 : static_cast<int32_t>(samples * kClock / kSampleRate);
}

// The unit produces no sound yet: a frame is silence.
int32_t DMG_APU_ReadSamples(int16_t* dest, int32_t maxSamples) {
  if (maxSamples <= 0) return 0;
  Common_ZeroBytes(dest, static_cast<size_t>(maxSamples) * 2 * sizeof(int16_t));
  return maxSamples;
}
