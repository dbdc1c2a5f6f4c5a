#include "systems/c64/c64_cia.h"

uint8_t KeyScriptReady = 0;

void C64_UpdateInput() {}
