// Super Game Boy interface: the module "SFC-SGB".
#pragma once

#include "frame/chip.h"

extern TChipRecord SGBChip;
