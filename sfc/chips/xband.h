// XBAND cartridge: the module "XBAND".
#pragma once

#include "frame/chip.h"

extern TChipRecord XBANDChip;
