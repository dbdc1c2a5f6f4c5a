#include "sega/sms/sms_psg.h"

#include "frame/common.h"
#include "frame/sched.h"

namespace {
constexpr int64_t kCPUClock = 3579545;  // NTSC Z80 clock
constexpr int64_t kSampleRate = 44100;
}  // namespace

// Until the chip is built, a clock only counts the frame's budget down.
void SMS_PSG_Clock() { CycleBudget--; }

int32_t SMS_PSG_ClocksForSamples(int32_t samples) {
  return samples <= 0 ? 0 : static_cast<int32_t>(samples * kCPUClock / kSampleRate);
}

// The chip produces no sound yet: a frame is silence.
int32_t SMS_PSG_ReadSamples(int16_t* dest, int32_t maxSamples) {
  if (maxSamples <= 0) return 0;
  Common_ZeroBytes(dest, static_cast<size_t>(maxSamples) * 2 * sizeof(int16_t));
  return maxSamples;
}
