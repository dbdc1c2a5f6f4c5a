// The Game Boy as a whole: the machine record "DMG-001" and the per-frame
// routines of the frame loop.
#pragma once

#include <cstdint>

#include "frame/chip.h"

extern TChipRecord DMGMachine;

void DMG_AttachMachine();
// Reads the pad once per frame.
void DMG_PollJoypad();

// The Game Boy as the loader, the frame loop and the shell see it
// (dmg_system.cpp).
struct TMachineRecord;
extern const TMachineRecord DMGMachineRecord;
