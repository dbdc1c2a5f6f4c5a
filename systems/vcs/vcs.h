// The Atari 2600: the machine record "VCS-EMU" and its memory map.
#pragma once

#include "frame/chip.h"

extern TChipRecord VCSMachine;

// Builds the machine's memory map for the image in the arena.
void VCS_MapMemory();

// The Atari 2600 as the loader and the frame loop see it.
struct TMachineRecord;
extern const TMachineRecord VCSMachineRecord;
