// Host input: the keyboard as 256 scan-code bytes (PC set-1 numbering, the
// numbering stored key maps use), the mouse as relative motion and buttons,
// and up to four game controllers, read once per frame by Input_Poll. The
// window feeds key and mouse events into the host state below; joysticks
// come through a TJoystickSource (SDL2 in the window).
#pragma once

#include <cstdint>
#include <string>

#include "frame/ports.h"

// ---- state after a poll ----
// RawKeyState (by scan code) is in frame/ports.h, where the machines read it.
extern uint8_t KeyState[256];     // by virtual-key code; 224-235 / 240-251 controllers 1 / 2

struct TMouseState {
  int32_t X, Y, Z;     // relative motion since the previous poll
  uint8_t Buttons[4];  // bit 7 = down
};
static_assert(sizeof(TMouseState) == 16, "mouse state is 16 bytes");
extern TMouseState MouseState;

// The controller record of the standard joystick layout: axes 0-65535.
struct TJoyState {
  int32_t X, Y, Z, Rx, Ry, Rz;
  int32_t Slider[2];
  uint32_t POV[4];  // hundredths of a degree clockwise from up; 0xFFFFFFFF centred
  uint8_t Buttons[32];
};
static_assert(sizeof(TJoyState) == 80, "joystick state is 80 bytes");
extern TJoyState JoyState;  // the controller read last

extern const uint8_t ScanToKeyCode[256];

// KeyboardTable (frame/ports.h) under the name the key-script player uses.
inline uint8_t (&HostKeyTable)[768] = KeyboardTable;

// ---- what the window feeds in ----
extern uint8_t HostKeyDown[256];  // by scan code, kept from key press / release events
void Input_HostKey(uint8_t scanCode, bool down);
void Input_HostMouseMove(int32_t dx, int32_t dy);
void Input_HostMouseWheel(int32_t dz);
void Input_HostMouseButton(int button, bool down);  // 0 left, 1 right, 2 middle, 3 fourth
// Every key and button up (focus lost).
void Input_HostReleaseAll();

// X11 / evdev native scan code (evdev code + 8) -> set-1 scan code; 0 when
// the key has none.
uint8_t Input_NativeToScanCode(uint32_t nativeScanCode);

// ---- controllers ----
struct TJoystickSource {
  void (*Update)();                          // once per poll before the reads
  bool (*Present)(int index);                // index 0-3
  bool (*Read)(int index, TJoyState& out);   // false: keep the previous state
};
void Input_SetJoystickSource(const TJoystickSource* source);  // nullptr: none

// ---- operations ----
void Input_Open(bool keyboard, bool mouse);
void Input_Close();
void Input_Poll(bool active);
int Input_ReadPressedKey();
bool Input_HasKeyboard();
bool Input_HasMouse();
bool Input_HasJoystick(int n);

// ---- key script: types a text file into an emulated keyboard ----
// KeyScriptReady, which the emulated keyboards set, is in frame/ports.h.
extern int32_t KeyScriptInterval;
extern int32_t KeyScriptFrames;
extern int32_t KeyScriptHold;
extern int32_t KeyScriptLength;
extern int32_t KeyScriptPos;
extern uint8_t KeyScriptChar;

bool KeyScript_Open(const std::string& fileName);
bool KeyScript_Done();
void KeyScript_Reset();
void KeyScript_Close();
