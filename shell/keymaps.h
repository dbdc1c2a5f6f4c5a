// Key maps of the five players: the device kind on each player's controller
// port and the host key codes (KeyState indexes, shell/input.h) that stand
// for the device's buttons; the pad routines that turn a map and KeyState
// into button bits; and the binding of the port hooks to the devices.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/common.h"

// Kind of device on a port (one byte).
using TSerial_Device = uint8_t;
enum : TSerial_Device {
  DEVICE_NONE = 0,
  DEVICE_JOYPAD = 1,
  DEVICE_MOUSE = 2,
  DEVICE_SCOPE = 3,
  DEVICE_TURBOFILE = 4,
  DEVICE_SUPERTURBOFILE = 5,
  DEVICE_JRAMODEM = 6,
  DEVICE_ZAPPER = 7,
  DEVICE_KEYBOARD = 8,
  DEVICE_NTTJOYPAD = 9,
};

// Key positions 1-32 of a map. The first twelve are the Super Famicom pad's
// buttons; 13-16 complete its 16-bit report; 17-32 are the NTT data pad's
// extra keys.
enum TJoyKey : int {
  JOY_B = 1,
  JOY_Y = 2,
  JOY_SELECT = 3,
  JOY_START = 4,
  JOY_UP = 5,
  JOY_DOWN = 6,
  JOY_LEFT = 7,
  JOY_RIGHT = 8,
  JOY_A = 9,
  JOY_X = 10,
  JOY_L = 11,
  JOY_R = 12,
};
constexpr int kJoyKeyCount = 32;

// One player's map, 33 bytes stored one after the other: the device, then
// 32 key codes (0 = no key). KeyCode[k - 1] holds key position k.
struct TStandardJoy {
  TSerial_Device Device;
  uint8_t KeyCode[kJoyKeyCount];

  uint8_t Key(int position) const { return KeyCode[position - 1]; }
  uint8_t& Key(int position) { return KeyCode[position - 1]; }
};
static_assert(sizeof(TStandardJoy) == 33, "a key map is a 33-byte record");

constexpr int kPlayers = 5;
// Players 1 to 5 back to back; byte for byte the registry values Joy1-Joy5.
extern TStandardJoy JoyMaps[kPlayers];

// The built-in map of a player (1-5): pads on the first and second game
// controller for players 1 and 2, nothing for players 3-5.
TStandardJoy Keymaps_Default(int player);
// Player 1's pad on the keyboard, for a first start without a joystick:
// arrows, Z = B, X = A, A = Y, S = X, Q = L, W = R, Right Shift = Select,
// Enter = Start; keys the window does not take for itself.
TStandardJoy Keymaps_KeyboardDefault();
// The built-in map of a player (1-5) on this machine: player 1's keyboard
// map while no joystick is connected, else Keymaps_Default.
TStandardJoy Keymaps_DefaultFor(int player, int joysticks);
// All five maps back to their built-in values (the unit starts so).
void Keymaps_SetDefaults();
// Takes a stored record for a player (1-5) only when it is exactly 33 bytes
// long; anything else leaves the map as it is and gives False.
bool Keymaps_LoadRecord(int player, const uint8_t* bytes, size_t size);
// The 33 bytes of a player's map.
void Keymaps_StoreRecord(int player, uint8_t out[33]);

// ---- pad routines: accumulator in, accumulator out ----
// For k from count down to 1: accumulator x 2 + (key position k is down), so
// position 1 ends in bit 0. count is at most 32.
uint32_t Joypad_ReadPad1(uint32_t accumulator, int count);
uint32_t Joypad_ReadPad2(uint32_t accumulator, int count);
// accumulator x 2 + (the named button is down).
uint32_t Joypad_Pad1B(uint32_t accumulator);
uint32_t Joypad_Pad1Select(uint32_t accumulator);
uint32_t Joypad_Pad1Start(uint32_t accumulator);
uint32_t Joypad_Pad1Up(uint32_t accumulator);
uint32_t Joypad_Pad1Down(uint32_t accumulator);
uint32_t Joypad_Pad1Left(uint32_t accumulator);
uint32_t Joypad_Pad1Right(uint32_t accumulator);
uint32_t Joypad_Pad1A(uint32_t accumulator);
uint32_t Joypad_Pad1X(uint32_t accumulator);
uint32_t Joypad_Pad2B(uint32_t accumulator);
uint32_t Joypad_Pad2Select(uint32_t accumulator);
uint32_t Joypad_Pad2Start(uint32_t accumulator);
uint32_t Joypad_Pad2Up(uint32_t accumulator);
uint32_t Joypad_Pad2Down(uint32_t accumulator);
uint32_t Joypad_Pad2Left(uint32_t accumulator);
uint32_t Joypad_Pad2Right(uint32_t accumulator);
uint32_t Joypad_Pad2A(uint32_t accumulator);

// Binds the port hooks to the devices of the players' maps for the running
// machine: 0 all ports, 1 and 2 the controller ports, 3 the NES expansion
// port (player 3's keyboard); other values do nothing.
void Input_AttachDevices(int port);

// True while player 2's device is the Super Scope on a machine whose ports
// take it: the frame loop aims it before every frame.
bool Input_AimsScope();

// The name the key-mapping dialog shows for a key code.
TShortStr Input_KeyName(uint8_t keyCode);
