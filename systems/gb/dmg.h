// The Game Boy as a whole: the machine record "DMG-001" and the per-frame
// routines of the frame loop.
#pragma once

#include <cstdint>

#include "frame/chip.h"

extern TChipRecord DMGMachine;

void DMG_AttachMachine();
// Reads the pad once per frame.
void DMG_PollJoypad();
