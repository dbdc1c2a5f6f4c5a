#include "sfc/chips/rtc4513.h"

TChipRecord RTC4513Chip;

namespace {
struct Init {
  Init() { Chip_Setup(RTC4513Chip, "RTC-4513"); }
};
Init init;
}  // namespace
