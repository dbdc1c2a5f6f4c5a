// The Commodore 64: the machine record "C64-EMU", its memory map and the
// ".crt" cartridge reader the loader calls.
#pragma once

#include "frame/trace.h"
#include "frame/chip.h"

extern TChipRecord C64Machine;
// The processor's trace slot (frame/trace.h); no core calls it yet.
extern TTraceHook C64_TraceHook;

// Loads the machine's ROM images and builds the default memory map.
void C64_MapMemory();
// Reads a ".crt" cartridge already in the arena.
void C64_LoadCRT();

// The Commodore 64 as the loader and the frame loop see it.
struct TMachineRecord;
extern const TMachineRecord C64MachineRecord;
