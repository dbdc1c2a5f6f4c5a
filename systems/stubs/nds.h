// The Nintendo DS placeholder: the modules "NDS-EMU", "NDS-CPU", "NDS-PPU"
// and "NDS-APU". The loader gives ".nds" images their system code and
// attaches none of them; they reserve the names, the tag and the seams of a
// machine that is not emulated.
//
// "NDS-EMU" attaches "NDS-CPU", "NDS-PPU" and "NDS-APU" in that order;
// "NDS-CPU" registers "CPU1", 4 reserved bytes.
#pragma once

#include <cstdint>

#include "frame/chip.h"

extern TChipRecord NDSMachine;
extern TChipRecord NDSCPUChip;
extern TChipRecord NDSPPUChip;
extern TChipRecord NDSAPUChip;
extern uint8_t NDSCPUBlock[4];
