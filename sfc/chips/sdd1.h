// S-DD1 decompression chip: the module "SFC-SDD1", its ROM banks and its
// battery-RAM map.
#pragma once

#include <cstdint>

#include "frame/chip.h"

extern TChipRecord SDD1Chip;
// The 1 MB block shown in each 16-bank group of $C0-$FF.
extern uint8_t SFCSDD1Banks[4];

void SFC_SDD1_Attach();
void SFC_SDD1_ResetChip();
// Shows block SFCSDD1Banks[group] in banks $C0 + 16 x group to $CF + 16 x group.
void SFC_SDD1_MapGroup(int group);
// Battery RAM through the 32 KB windows on both halves of banks $70-$73.
void SDD1_MapSRAM();
