/*
 * Holds the five players' key maps and the routines that read them. JoyMaps starts from built-in
 * defaults and can be replaced by stored 33-byte records. The Joypad_ routines shift one bit per
 * mapped key out of KeyState, which Input_Poll fills each frame, so the machines' port hooks see
 * pads through whatever keys are bound. Input_AttachDevices resets the port hooks and binds them
 * by each player's device and the running machine's Pads kind, looked up in kPadBindings.
 * Input_KeyName labels key codes for the mapping dialog.
 */
#include "shell/keymaps.h"

#include <cstring>

#include "frame/machine.h"
#include "frame/ports.h"
#include "shell/devices.h"
#include "shell/input.h"

namespace {

// Pad buttons B, Y, Select, Start, Up, Down, Left, Right, A, X, L, R on the
// first game controller (key codes 224-235); the second controller is the
// same 16 codes higher.
constexpr uint8_t kPadKeys[12] = {225, 227, 230, 231, 234, 235, 232, 233, 224, 226, 228, 229};
// Positions 17-32: digit keys 0-9, then [ ] . Backspace, none, ;
constexpr uint8_t kDataPadKeys[16] = {48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 219, 221, 190, 8, 0, 59};

// Players 1 and 2 get a joypad whose twelve buttons sit on their own controller's codes, with
// player 2's codes 16 higher: B is 225 for player 1 and 241 for player 2. Both share the same
// keyboard keys for data pad positions 17-32, and positions 13-16 stay 0. Any other player gets an
// all-zero map with device DEVICE_NONE.
constexpr TStandardJoy MakeDefault(int player) {
  TStandardJoy map{};
  if (player != 1 && player != 2) return map;
  map.Device = DEVICE_JOYPAD;
  const uint8_t shift = player == 2 ? 16 : 0;
  for (int i = 0; i < 12; i++) map.KeyCode[i] = static_cast<uint8_t>(kPadKeys[i] + shift);
  for (int i = 0; i < 16; i++) map.KeyCode[16 + i] = kDataPadKeys[i];
  return map;
}

inline uint32_t Shift(uint32_t accumulator, uint8_t keyCode) {
  // A key code of 0 never reads as down. Example: accumulator 0b101 with the key down gives
  // 0b1011.
  return accumulator * 2 + ((keyCode != 0 && KeyState[keyCode] != 0) ? 1u : 0u);
}

// Position count goes in first so that position 1 lands in bit 0. With count 12, R ends in bit 11
// and B in bit 0, and the incoming accumulator moves up 12 bits. A count of 0 or less returns the
// accumulator unchanged.
uint32_t ReadPad(const TStandardJoy& map, uint32_t accumulator, int count) {
  if (count > kJoyKeyCount) count = kJoyKeyCount;
  for (int k = count; k >= 1; k--) accumulator = Shift(accumulator, map.Key(k));
  return accumulator;
}

}  // namespace

// Players 3-5 start with no device and no keys.
TStandardJoy JoyMaps[kPlayers] = {MakeDefault(1), MakeDefault(2), MakeDefault(3), MakeDefault(4), MakeDefault(5)};

TStandardJoy Keymaps_Default(int player) { return MakeDefault(player); }

TStandardJoy Keymaps_KeyboardDefault() {
  TStandardJoy map = MakeDefault(1);
  // Clearing all 32 codes leaves the data pad positions unbound too. The device stays
  // DEVICE_JOYPAD from player 1's default.
  std::memset(map.KeyCode, 0, sizeof(map.KeyCode));
  map.Key(JOY_UP) = 38;  // virtual-key codes, as KeyState is indexed
  map.Key(JOY_DOWN) = 40;
  map.Key(JOY_LEFT) = 37;
  map.Key(JOY_RIGHT) = 39;
  map.Key(JOY_B) = 'Z';
  map.Key(JOY_A) = 'X';
  map.Key(JOY_Y) = 'A';  // the four face buttons as on the pad: Y left of B, X above A
  map.Key(JOY_X) = 'S';
  map.Key(JOY_L) = 'Q';
  map.Key(JOY_R) = 'W';
  map.Key(JOY_SELECT) = 161;  // right Shift
  map.Key(JOY_START) = 13;    // Enter
  return map;
}

TStandardJoy Keymaps_DefaultFor(int player, int joysticks) {
  // Only player 1 moves to the keyboard when there are no joysticks; player 2 keeps its controller
  // codes.
  return player == 1 && joysticks == 0 ? Keymaps_KeyboardDefault() : MakeDefault(player);
}

void Keymaps_SetDefaults() {
  for (int p = 1; p <= kPlayers; p++) JoyMaps[p - 1] = MakeDefault(p);
}

bool Keymaps_LoadRecord(int player, const uint8_t* bytes, size_t size) {
  // Only the player number and the size are checked; the device byte is taken as it is.
  if (player < 1 || player > kPlayers || !bytes || size != sizeof(TStandardJoy)) return false;
  TStandardJoy& map = JoyMaps[player - 1];
  map.Device = bytes[0];
  std::memcpy(map.KeyCode, bytes + 1, kJoyKeyCount);
  return true;
}

// out must hold 33 bytes; for a player outside 1-5 it is left untouched.
void Keymaps_StoreRecord(int player, uint8_t out[33]) {
  if (player < 1 || player > kPlayers) return;
  const TStandardJoy& map = JoyMaps[player - 1];
  out[0] = map.Device;
  std::memcpy(out + 1, map.KeyCode, kJoyKeyCount);
}

uint32_t Joypad_ReadPad1(uint32_t accumulator, int count) { return ReadPad(JoyMaps[0], accumulator, count); }
uint32_t Joypad_ReadPad2(uint32_t accumulator, int count) { return ReadPad(JoyMaps[1], accumulator, count); }

uint32_t Joypad_Pad1B(uint32_t a) { return Shift(a, JoyMaps[0].Key(JOY_B)); }
uint32_t Joypad_Pad1Select(uint32_t a) { return Shift(a, JoyMaps[0].Key(JOY_SELECT)); }
// Shell_Init binds this as PortPauseRead, so the console button outside the pads follows player
// 1's Start key.
uint32_t Joypad_Pad1Start(uint32_t a) { return Shift(a, JoyMaps[0].Key(JOY_START)); }

uint32_t Joypad_Pad1Up(uint32_t a) { return Shift(a, JoyMaps[0].Key(JOY_UP)); }
uint32_t Joypad_Pad1Down(uint32_t a) { return Shift(a, JoyMaps[0].Key(JOY_DOWN)); }
uint32_t Joypad_Pad1Left(uint32_t a) { return Shift(a, JoyMaps[0].Key(JOY_LEFT)); }
uint32_t Joypad_Pad1Right(uint32_t a) { return Shift(a, JoyMaps[0].Key(JOY_RIGHT)); }
uint32_t Joypad_Pad1A(uint32_t a) { return Shift(a, JoyMaps[0].Key(JOY_A)); }
uint32_t Joypad_Pad1X(uint32_t a) { return Shift(a, JoyMaps[0].Key(JOY_X)); }
uint32_t Joypad_Pad2B(uint32_t a) { return Shift(a, JoyMaps[1].Key(JOY_B)); }
uint32_t Joypad_Pad2Select(uint32_t a) { return Shift(a, JoyMaps[1].Key(JOY_SELECT)); }
uint32_t Joypad_Pad2Start(uint32_t a) { return Shift(a, JoyMaps[1].Key(JOY_START)); }
uint32_t Joypad_Pad2Up(uint32_t a) { return Shift(a, JoyMaps[1].Key(JOY_UP)); }
uint32_t Joypad_Pad2Down(uint32_t a) { return Shift(a, JoyMaps[1].Key(JOY_DOWN)); }
uint32_t Joypad_Pad2Left(uint32_t a) { return Shift(a, JoyMaps[1].Key(JOY_LEFT)); }
uint32_t Joypad_Pad2Right(uint32_t a) { return Shift(a, JoyMaps[1].Key(JOY_RIGHT)); }
uint32_t Joypad_Pad2A(uint32_t a) { return Shift(a, JoyMaps[1].Key(JOY_A)); }

namespace {

// What a joypad map binds on the first two controller ports of each kind of
// machine (the row's Pads; nullptr: nothing on that port), and whether a
// Super Scope on port 2 is aimed before every frame.
struct TPadBinding {
  // Called by Input_AttachDevices when that player's device is DEVICE_JOYPAD. A nullptr leaves the
  // port on its no-op hooks.
  void (*Port1)();
  void (*Port2)();
  bool AimsScope;
};

// A joystick's directions and fire button are the NES pad's report, which
// the machine reads once a frame.
void Port1JoystickOn() {
  NESPadAttach();
  // Input_AttachDevices clears this flag before binding, so it stays 1 only while this binding is
  // the one chosen.
  Port1Joystick = 1;
}
void Port2JoystickOn() {
  NESPadAttach2();
  Port2Joystick = 1;
}

// Indexed by the machine record's Pads value, so the rows must stay in the order of the PADS_
// constants. Only the PADS_SFC row aims the scope, and the PADS_DMG and PADS_SMD rows bind nothing
// to port 2.
constexpr TPadBinding kPadBindings[] = {
    /* PADS_NONE */ {nullptr, nullptr, false},
    /* PADS_NES */ {NESPadAttach, NESPadAttach2, false},
    /* PADS_SFC */ {SFCPadAttach, SFCPadAttach2, true},
    /* PADS_JOYSTICK */ {Port1JoystickOn, Port2JoystickOn, false},
    /* PADS_DMG */ {DMGPadAttach, nullptr, false},
    /* PADS_SMD */ {SMDPadAttach, nullptr, false},
    /* PADS_SMS */ {SMSPadAttach, SMSPadAttach2, false},
};

const TPadBinding& PadBinding() {
  const uint8_t pads = CurrentMachine->Pads;
  // A Pads value past the table falls back to the PADS_NONE row instead of reading beyond it.
  // CurrentMachine must be set.
  return kPadBindings[pads < sizeof(kPadBindings) / sizeof(kPadBindings[0]) ? pads : uint8_t{PADS_NONE}];
}

}  // namespace

// Needs both the machine's binding and player 2's device; player 1's device does not matter.
bool Input_AimsScope() { return PadBinding().AimsScope && JoyMaps[1].Device == DEVICE_SCOPE; }

void Input_AttachDevices(int port) {
  // Each port is first reset to the no-op hooks, so a device removed from a map leaves nothing
  // behind. Port 0 runs all three blocks.
  if (port < 0 || port > 3) return;
  if (port == 0 || port == 1) {
    Port1Strobe = Port1Strobe2 = Port_NoStrobe;
    Port1Read = Port1Read2 = Port_NoRead;
    Port1Joystick = 0;
    // For player 1, the joypad depends on the machine's binding. The mouse and the NTT pad are
    // bound on any machine, and other device kinds leave the port empty.
    switch (JoyMaps[0].Device) {
      case DEVICE_JOYPAD:
        if (PadBinding().Port1) PadBinding().Port1();
        break;
      case DEVICE_MOUSE:
        SFCMouseAttach();
        break;
      case DEVICE_NTTJOYPAD:
        NTTPadAttach();
        break;
      default:
        break;
    }
  }
  if (port == 0 || port == 2) {
    Port2Strobe = Port2Strobe2 = Port_NoStrobe;
    Port2Read = Port2Read2 = Port_NoRead;
    Port2Joystick = 0;
    // Cleared before binding, so the scope counts as attached only while player 2's map selects
    // it.
    ScopeAttached = 0;
    switch (JoyMaps[1].Device) {
      case DEVICE_JOYPAD:
        if (PadBinding().Port2) PadBinding().Port2();
        break;
      case DEVICE_MOUSE:
        SFCMouseAttach2();
        break;
      case DEVICE_SCOPE:
        ScopeAttach();
        break;
      case DEVICE_TURBOFILE:
        TurboFileAttach();
        break;
      case DEVICE_SUPERTURBOFILE:
        SuperTurboFileAttach();
        break;
      case DEVICE_NTTJOYPAD:
        NTTPadAttach2();
        break;
      default:  // the modem, the light gun and the keyboard have no port-2 device
        break;
    }
  }
  if (port == 0 || port == 3) {
    ExpansionWrite = Port_NoWrite;
    Port1ReadExtra = Port2ReadExtra = Port_NoExtra;
    // The expansion port binds only player 3's keyboard; any other player 3 device leaves it on
    // the no-op hooks.
    if (JoyMaps[2].Device == DEVICE_KEYBOARD) FamilyKeyboardAttach();
  }
}

// Names in the switch win. After that, the ranges give numpad digits (96 gives "(Num) 0") and
// function keys from 112-135 as keyCode - 111 (112 gives "F1"). They also give the first eight
// buttons of each controller. Any other code becomes its own character (65 gives "A").
TShortStr Input_KeyName(uint8_t keyCode) {
  switch (keyCode) {
    case 8: return "Backspace";
    case 9: return "Tab";
    case 13: return "Enter";
    case 16: return "Shift";
    case 17: return "Ctrl";
    case 18: return "Alt";
    case 19: return "Pause";
    case 20: return "Caps Lock";
    case 27: return "Esc";
    case 32: return "Sp";
    case 33: return "PgUp";
    case 34: return "PgDn";
    case 35: return "End";
    case 36: return "Home";
    case 37: return "Left";
    case 38: return "Up";
    case 39: return "Right";
    case 40: return "Down";
    case 44: return "PrtSc";
    case 45: return "Ins";
    case 46: return "Del";
    case 91: return "LWinkey";
    case 92: return "RWinkey";
    case 93: return "App";
    case 106: return "(Num) *";
    case 107: return "(Num) +";
    case 109: return "(Num) -";
    case 110: return "(Num) .";
    case 111: return "(Num) /";
    case 144: return "Num Lock";
    case 145: return "Scroll Lock";
    case 160: return "Left Shift";
    case 161: return "Right Shift";
    case 162: return "Left Ctrl";
    case 163: return "Right Ctrl";
    case 164: return "Left Alt";
    case 165: return "Right Alt";
    case 186: return ";";
    case 187: return "+";
    case 188: return ",";
    case 189: return "-";
    case 190: return ".";
    case 191: return "/";
    case 192: return "`";
    case 219: return "[";
    case 220: return "\\";
    case 221: return "]";
    case 222: return "'";  // the quote key
    case 232: return "(Joy 0) left";
    case 233: return "(Joy 0) right";
    case 234: return "(Joy 0) up";
    case 235: return "(Joy 0) down";
    case 248: return "(Joy 1) left";
    case 249: return "(Joy 1) right";
    case 250: return "(Joy 1) up";
    case 251: return "(Joy 1) down";
    default: break;
  }
  TShortStr name;
  if (keyCode >= 96 && keyCode <= 105) {
    name = "(Num) ";
    Common_PStrAppendChar(name, static_cast<char>('0' + keyCode - 96));
  } else if (keyCode >= 112 && keyCode <= 135) {
    name = "F";
    Common_PStrAppendDecimal(name, keyCode - 111);
  } else if (keyCode >= 224 && keyCode <= 231) {
    name = "(Joy 0) ";
    Common_PStrAppendChar(name, static_cast<char>('0' + keyCode - 224));
  } else if (keyCode >= 240 && keyCode <= 247) {
    name = "(Joy 1) ";
    Common_PStrAppendChar(name, static_cast<char>('0' + keyCode - 240));
  } else {
    Common_PStrAppendChar(name, static_cast<char>(keyCode));
  }
  return name;
}
