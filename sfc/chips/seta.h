// The SETA DSP board (µPD96050): the module "SETA-DSP" and its firmware choice.
#pragma once

#include <cstdint>

#include "frame/chip.h"

extern TChipRecord SETADSPChip;
// 0 firmware image A, 1 image B, any other value none.
extern uint8_t SETAFirmwareSelect;

void SETA_Attach();
void SETA_MapMemory();
