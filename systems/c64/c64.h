// The Commodore 64: the machine record "C64-EMU", its memory map and the
// ".crt" cartridge reader the loader calls.
#pragma once

#include "frame/chip.h"

extern TChipRecord C64Machine;

// Loads the machine's ROM images and builds the default memory map.
void C64_MapMemory();
// Reads a ".crt" cartridge already in the arena.
void C64_LoadCRT();

// The Commodore 64 as the loader and the frame loop see it.
struct TMachineRecord;
extern const TMachineRecord C64MachineRecord;
