// S-RTC real-time clock: the module "S-RTC".
#pragma once

#include "frame/chip.h"

extern TChipRecord SRTCChip;
