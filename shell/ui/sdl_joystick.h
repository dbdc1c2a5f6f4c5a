// Up to four game controllers through SDL2 joysticks, opened at start-up and
// whenever one is plugged in; axes, hats and buttons fill the standard
// joystick record of host input (TJoyState).
#pragma once

// Starts SDL's joystick subsystem, opens the controllers present and
// installs them as the input's joystick source. False when SDL's joystick
// subsystem could not be started.
bool Joysticks_Open();
void Joysticks_Close();
// Controllers open now (0-4).
int Joysticks_Count();
