// C64_Keyboard, C64_Joystick: what CIA 1's ports read. The keyboard matrix
// has its 8 columns on port A and its 8 rows on port B, active low; a
// program can drive either side and read the other, and three held keys
// that form three corners of a rectangle make the fourth read as held too.
// The joystick on controller port 1 pulls port A's lines low, the one on
// port 2 port B's (bit 4 fire, 3 right, 2 left, 1 down, 0 up).
//
// Host side (frame/ports.h): matrix positions 0-127 name host keys through
// KeyboardTable[512..639] (c64/keyboard.bin): position 8c + j is column c
// read on row 7 - j, position 64 + 8r + j is row r read on column 7 - j, so
// each key stands in the table twice. The joysticks are the pads' reports
// of the controller ports that carry a joystick (Port1Joystick,
// Port2Joystick), taken once a frame by C64_UpdateInput.
#pragma once

#include <cstdint>

struct TC64CIA;

struct TC64Input {
  // The joysticks' lines, 1 = pulled low: [0] port A (controller port 1),
  // [1] port B (controller port 2).
  uint8_t Joystick[2];
};
extern TC64Input C64Input;

// Both of CIA 1's port pins: the data registers where the direction is
// output (input lines read 1), then the joysticks and the keyboard matrix.
void C64_Keyboard_ReadPorts(const TC64CIA& cia, uint8_t& a, uint8_t& b);

// Once a host frame, before the machine runs: keys that a C64 types with
// Shift (F2, F4, F6, F8, cursor left and up) press their key and a Shift
// key in RawKeyState; Page Up holds RESTORE (NMI); the joysticks are read.
void C64_UpdateInput();
