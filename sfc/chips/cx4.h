// Capcom CX4 coprocessor: the module "Capcom CX4".
#pragma once

#include "frame/chip.h"

extern TChipRecord CX4Chip;
