#include "sfc/chips/srtc.h"

TChipRecord SRTCChip;

namespace {
struct Init {
  Init() { Chip_Setup(SRTCChip, "S-RTC"); }
};
Init init;
}  // namespace
