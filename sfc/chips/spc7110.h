// SPC7110 boards: the module "SPC7110" and the memory map it gives the S-CPU.
#pragma once

#include "frame/chip.h"

extern TChipRecord SPC7110Chip;

void SPC7110_Start();
