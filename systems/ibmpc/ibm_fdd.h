// IBM_FDD: the IBM PC's floppy controller placeholder, module "IBM-FDD".
// Nothing attaches it: it reserves the name and the state tag "8272" (4
// reserved bytes, cleared and registered at attach) for a controller that
// is not emulated.
#pragma once

#include <cstdint>

#include "frame/chip.h"

extern uint8_t IBMFDDBlock[4];
extern TChipRecord IBMFDDChip;
