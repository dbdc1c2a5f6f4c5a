#include "sfc/chips/rtc4513.h"

constinit TChipRecord RTC4513Chip = Chip_Record("RTC-4513");

