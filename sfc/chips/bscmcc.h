// Satellaview cartridge mapper: the module "BSC-MCC".
#pragma once

#include "frame/chip.h"

extern TChipRecord BSCMCCChip;
