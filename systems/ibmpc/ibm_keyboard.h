// IBM_Keyboard: the 8042 keyboard controller, module "IBM-Keyboard": a
// 1-byte block "8042", cleared at attach and never changed; no key reaches
// the machine and it has no ports.
#pragma once

#include <cstdint>

#include "frame/chip.h"

struct TIBMKeyboard {
  uint8_t Byte;
};

extern TIBMKeyboard IBMKeyboard;
extern TChipRecord IBMKeyboardChip;

void IBM_Keyboard_Init();
