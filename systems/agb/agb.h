// The Game Boy Advance placeholder machine: the record "AGB-EMU" and the
// BIOS region the loader installs.
#pragma once

#include <cstdint>

#include "frame/chip.h"

extern TChipRecord AGBMachine;

void AGB_AttachMachine();
// Loads "gba/boot.rom" (16 KB) into PageWindow and installs the BIOS region.
void AGB_MapMemory();
// Region handlers take the 32-bit address; a read leaves the byte at the
// address in DataBus.
void AGB_BIOSRead(uint32_t address);

// The Game Boy Advance as the loader and the frame loop see it.
struct TMachineRecord;
extern const TMachineRecord AGBMachineRecord;
