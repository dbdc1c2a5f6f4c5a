// The Apple II: the machine record "APL-EMU" and its memory map.
#pragma once

#include "frame/trace.h"
#include "frame/chip.h"

extern TChipRecord APLMachine;
// The processor's trace slot (frame/trace.h); no core calls it yet.
extern TTraceHook APL_TraceHook;

// Builds the machine's memory map for the image in the arena.
void APL_MapMemory();

// The Apple II as the loader and the frame loop see it.
struct TMachineRecord;
extern const TMachineRecord APLMachineRecord;
