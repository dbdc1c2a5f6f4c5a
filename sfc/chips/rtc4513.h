// RTC-4513 real-time clock of the SPC7110 boards: the module "RTC-4513".
#pragma once

#include "frame/chip.h"

extern TChipRecord RTC4513Chip;
