// Commodore 64 CIAs: the host keys mapped to the joystick port once a frame,
// and the keyboard-scan flag of the key script.
#pragma once

#include <cstdint>

// Set to 1 each time the machine scans its keyboard.
extern uint8_t KeyScriptReady;

void C64_UpdateInput();
