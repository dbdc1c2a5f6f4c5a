// The Atari 2600: the machine record "VCS-EMU" and its memory map.
#pragma once

#include "frame/trace.h"
#include "frame/chip.h"

extern TChipRecord VCSMachine;
// The processor's trace slot (frame/trace.h); no core calls it yet.
extern TTraceHook VCS_TraceHook;

// Builds the machine's memory map for the image in the arena.
void VCS_MapMemory();

// The Atari 2600 as the loader and the frame loop see it.
struct TMachineRecord;
extern const TMachineRecord VCSMachineRecord;
