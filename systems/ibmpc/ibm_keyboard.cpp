/*
 * Attach clears the one-byte controller record and registers it as state block "8042"; no port
 * routine is installed.
 */
#include "systems/ibmpc/ibm_keyboard.h"

#include "frame/state.h"

TIBMKeyboard IBMKeyboard;
constinit TChipRecord IBMKeyboardChip = Chip_Record("IBM-Keyboard", IBM_Keyboard_Init);

namespace {
TStateBlock block;
}  // namespace

void IBM_Keyboard_Init() {
  IBMKeyboard = TIBMKeyboard{};
  State_InitBlock(block, "8042", &IBMKeyboard, sizeof(IBMKeyboard));
  State_RegisterBlock(block);
}
