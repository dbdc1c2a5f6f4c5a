// The IBM PC: the machine record "IBM-PS2" and its memory and port map.
#pragma once

#include "frame/trace.h"
#include "frame/chip.h"

extern TChipRecord IBMMachine;
// The processor's trace slot (frame/trace.h); no core calls it yet.
extern TTraceHook IBM_TraceHook;

// Builds the machine's memory map for the image in the arena.
void IBM_MapMemory();

// The IBM PC as the loader and the frame loop see it.
struct TMachineRecord;
extern const TMachineRecord IBMMachineRecord;
