// The IBM PC's colour video adapter placeholders, one module each:
// "IBM-CGA", "IBM-EGA", "IBM-VGA", "IBM-MCGA", "IBM-XGA". Nothing attaches
// them: each reserves its name and a state tag ("CGA1", "EGA1", "VGA1",
// "MCGA", "XGA1": 4 reserved bytes, cleared and registered at attach) for
// an adapter that is not emulated. The machine shows its text through the
// monochrome adapter (ibm_mda.h).
#pragma once

#include <cstdint>

#include "frame/chip.h"

constexpr int kIBMColourAdapters = 5;

extern uint8_t IBMColourBlocks[kIBMColourAdapters][4];
// In the order above.
extern TChipRecord IBMColourChips[kIBMColourAdapters];
