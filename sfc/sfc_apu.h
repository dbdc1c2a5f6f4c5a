// The sound unit as a whole ("SFC-APU") and the SPC music player
// ("SPC-PLAYER") that steps it directly.
#pragma once

#include "frame/chip.h"

extern TChipRecord SFCAPUChip;
extern TChipRecord SPCPlayerChip;

void SFC_APU_Start();
void SPC_Player_Start();
// One S-DSP step followed by one SPC700 step, without the scheduler.
void SFC_APU_Step();
