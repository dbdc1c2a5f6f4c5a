// The Apple II: the machine record "APL-EMU" and its memory map.
#pragma once

#include "frame/chip.h"

extern TChipRecord APLMachine;

// Builds the machine's memory map for the image in the arena.
void APL_MapMemory();

// The Apple II as the loader and the frame loop see it.
struct TMachineRecord;
extern const TMachineRecord APLMachineRecord;
