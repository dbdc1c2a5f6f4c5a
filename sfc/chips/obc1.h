// OBC1 object chip: the module "OBC1" and its memory map.
#pragma once

#include "frame/chip.h"

extern TChipRecord OBC1Chip;

void OBC1_Attach();
