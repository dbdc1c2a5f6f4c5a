// The PC Engine: the machine record "PCE-EMU" and its memory map.
#pragma once

#include "frame/chip.h"

extern TChipRecord PCEMachine;

// Builds the machine's memory map for the image in the arena.
void PCE_MapMemory();

// The PC Engine as the loader and the frame loop see it.
struct TMachineRecord;
extern const TMachineRecord PCEMachineRecord;
