// The PC Engine: the machine record "PCE-EMU" and its memory map.
#pragma once

#include "frame/trace.h"
#include "frame/chip.h"

extern TChipRecord PCEMachine;
// The processor's trace slot (frame/trace.h); no core calls it yet.
extern TTraceHook PCE_TraceHook;

// Builds the machine's memory map for the image in the arena.
void PCE_MapMemory();

// The PC Engine as the loader and the frame loop see it.
struct TMachineRecord;
extern const TMachineRecord PCEMachineRecord;
