/*
 * Turns host events into the per-frame input state that the machines and pad routines read. The
 * window's event handlers write HostKeyDown and the mouse sums and buttons. Input_Poll then
 * rebuilds RawKeyState by scan code, adds any key-script character, and folds the result through
 * ScanToKeyCode into KeyState by key code. It also takes the mouse motion gathered since the last
 * poll and copies the first two controllers into KeyState's controller codes. The key script is
 * read from its file a block at a time and typed one character every few polls, paced by
 * KeyScriptReady.
 */
#include "shell/input.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/host_file.h"

uint8_t KeyState[256];
TMouseState MouseState;
TJoyState JoyState;
uint8_t HostKeyDown[256];

int32_t KeyScriptInterval = 2;
int32_t KeyScriptFrames = 0;
int32_t KeyScriptHold = 0;
int32_t KeyScriptLength = 0;
int32_t KeyScriptPos = 0;
uint8_t KeyScriptChar = 0;

namespace {
constexpr uint8_t kDown = 0x80;

// Scan code -> virtual-key code, 0 where a key has none.
constexpr auto kScanToKeyCode = [] {
  struct Table {
    uint8_t v[256] = {};
  } t;
  auto set = [&t](int scan, int key) { t.v[scan] = static_cast<uint8_t>(key); };
  set(1, 27);
  for (int i = 0; i < 9; i++) set(2 + i, 49 + i);  // 1-9
  set(11, 48);
  set(12, 189);
  set(13, 59);
  set(14, 8);
  set(15, 9);
  const uint8_t qwerty[10] = {81, 87, 69, 82, 84, 89, 85, 73, 79, 80};
  for (int i = 0; i < 10; i++) set(16 + i, qwerty[i]);
  set(26, 219);
  set(27, 221);
  set(28, 13);
  set(29, 162);
  const uint8_t asdf[9] = {65, 83, 68, 70, 71, 72, 74, 75, 76};
  for (int i = 0; i < 9; i++) set(30 + i, asdf[i]);
  set(39, 186);
  set(40, 222);
  set(41, 192);
  set(42, 160);
  set(43, 220);
  const uint8_t zxcv[7] = {90, 88, 67, 86, 66, 78, 77};
  for (int i = 0; i < 7; i++) set(44 + i, zxcv[i]);
  set(51, 188);
  set(52, 190);
  set(53, 191);
  set(54, 161);
  set(55, 106);
  set(56, 164);
  set(57, 32);
  set(58, 20);
  for (int i = 0; i < 10; i++) set(59 + i, 112 + i);  // F1-F10
  set(69, 144);
  set(70, 145);
  const uint8_t pad[13] = {103, 104, 105, 109, 100, 101, 102, 107, 97, 98, 99, 96, 110};
  for (int i = 0; i < 13; i++) set(71 + i, pad[i]);
  set(87, 122);
  set(88, 123);
  set(157, 163);
  set(181, 111);
  set(183, 44);
  set(184, 165);
  set(197, 19);
  set(199, 36);
  set(200, 38);
  set(201, 33);
  set(203, 37);
  set(205, 39);
  set(207, 35);
  set(208, 40);
  set(209, 34);
  set(210, 45);
  set(211, 46);
  set(219, 91);
  set(220, 92);
  set(221, 93);
  return t;
}();

// evdev codes above the ones that equal their set-1 code (1-88) -> the
// extended set-1 code (0xE0 prefix folded into bit 7).
struct EvdevExtended {
  uint8_t evdev, scan;
};
constexpr EvdevExtended kEvdevExtended[] = {
    {96, 0x9C},  {97, 0x9D},  {98, 0xB5},  {99, 0xB7},  {100, 0xB8}, {102, 0xC7},
    {103, 0xC8}, {104, 0xC9}, {105, 0xCB}, {106, 0xCD}, {107, 0xCF}, {108, 0xD0},
    {109, 0xD1}, {110, 0xD2}, {111, 0xD3}, {113, 0xA0}, {114, 0xAE}, {115, 0xB0},
    {117, 0x8D}, {119, 0xC5}, {121, 0xB3}, {124, 0x7D}, {125, 0xDB}, {126, 0xDC},
    {127, 0xDD},
};

bool hasKeyboard = false;
bool hasMouse = false;
const TJoystickSource* joystickSource = nullptr;

int32_t mouseDX = 0, mouseDY = 0, mouseDZ = 0;
uint8_t mouseButtons[4];

// The open script: its name and where its next block starts (read a block
// at a time through the file layer).
std::string keyScriptName;
bool keyScriptOpen = false;
uint64_t keyScriptOffset = 0;
uint8_t keyScriptBuffer[512];

// False when the file is missing or cannot be read.
bool KeyScriptReadBlock() {
  size_t n = 0;
  bool read = keyScriptOpen && Host_ReadFilePart(keyScriptName, keyScriptOffset, keyScriptBuffer,
                                                 sizeof(keyScriptBuffer), n) == HOST_READ_OK;
  if (!read) n = 0;
  keyScriptOffset += n;
  KeyScriptLength = static_cast<int32_t>(n);
  KeyScriptPos = 0;
  if (n < sizeof(keyScriptBuffer)) KeyScript_Close();
  return read;
}

uint8_t KeyScriptNextByte() {
  uint8_t c = keyScriptBuffer[KeyScriptPos];
  KeyScriptPos++;
  // Only a full block can have more after it. When a short last block runs out, Pos reaches Length
  // and KeyScript_Done turns true.
  if (KeyScriptPos == static_cast<int32_t>(sizeof(keyScriptBuffer)) && keyScriptOpen) KeyScriptReadBlock();
  return c;
}

// Each script character is held down for KeyScriptHold polls. The player then waits for the
// emulated keyboard to set KeyScriptReady and counts polls until KeyScriptFrames reaches
// KeyScriptInterval. With the interval 2, polls with Ready set bring Frames from 0 to 1 and from 1
// to 2. On the third such poll the next byte is taken, and it is pressed on the two polls after.
void KeyScriptStep() {
  if (KeyScriptHold > 0) {
    KeyScriptHold--;
    // The character indexes a pair of scan codes in KeyboardTable, and both are pressed together.
    // A 0 entry only touches RawKeyState[0], which maps to no key.
    uint8_t first = KeyboardTable[2 * KeyScriptChar];
    uint8_t second = KeyboardTable[2 * KeyScriptChar + 1];
    RawKeyState[first] = first;
    RawKeyState[second] = second;
    // Clearing Ready here makes the wait after this character start from the keyboard's next
    // signal.
    KeyScriptFrames = 0;
    KeyScriptReady = 0;
  } else if (KeyScriptReady) {
    if (KeyScriptFrames == KeyScriptInterval && !KeyScript_Done()) {
      KeyScriptChar = KeyScriptNextByte();
      KeyScriptHold = 2;
    }
    KeyScriptFrames++;
  }
}

// Writes a controller's first eight buttons and its stick, as four direction keys, into twelve
// consecutive KeyState entries. An axis counts as pushed when it is within a quarter of its
// 0-65535 range from either end. For example, X = 0x3000 presses the entry at offset 8.
void MapController(uint8_t* keys) {
  for (int b = 0; b < 8; b++) keys[b] = JoyState.Buttons[b];
  keys[8] = JoyState.X < 0x4000 ? kDown : 0;
  keys[9] = JoyState.X > 0xC000 ? kDown : 0;
  keys[10] = JoyState.Y < 0x4000 ? kDown : 0;
  keys[11] = JoyState.Y > 0xC000 ? kDown : 0;
}
}  // namespace

// The macros spell out all 256 entries, so the exported plain array takes its values from the
// compile-time table.
const uint8_t ScanToKeyCode[256] = {
#define K(i) kScanToKeyCode.v[i]
#define R16(b) K(b), K(b + 1), K(b + 2), K(b + 3), K(b + 4), K(b + 5), K(b + 6), K(b + 7), \
               K(b + 8), K(b + 9), K(b + 10), K(b + 11), K(b + 12), K(b + 13), K(b + 14), K(b + 15)
    R16(0),   R16(16),  R16(32),  R16(48),  R16(64),  R16(80),  R16(96),  R16(112),
    R16(128), R16(144), R16(160), R16(176), R16(192), R16(208), R16(224), R16(240),
#undef R16
#undef K
};

uint8_t Input_NativeToScanCode(uint32_t native) {
  // Native codes are evdev codes plus 8. Native 9 is evdev 1 and returns scan code 1 unchanged.
  // Codes past 88 go through kEvdevExtended, and anything else gives 0.
  if (native < 8 || native > 255 + 8) return 0;
  uint32_t evdev = native - 8;
  if (evdev >= 1 && evdev <= 88) return static_cast<uint8_t>(evdev);
  for (const auto& e : kEvdevExtended)
    if (e.evdev == evdev) return e.scan;
  return 0;
}

void Input_HostKey(uint8_t scanCode, bool down) {
  // Scan code 0 is ignored, so keys without a code never set an entry.
  if (scanCode) HostKeyDown[scanCode] = down ? kDown : 0;
}

void Input_HostMouseMove(int32_t dx, int32_t dy) {
  // Motion adds up between polls; Input_Poll hands the sums over and zeroes them.
  mouseDX += dx;
  mouseDY += dy;
}

void Input_HostMouseWheel(int32_t dz) { mouseDZ += dz; }

void Input_HostMouseButton(int button, bool down) {
  if (button >= 0 && button < 4) mouseButtons[button] = down ? kDown : 0;
}

void Input_HostReleaseAll() {
  std::memset(HostKeyDown, 0, sizeof(HostKeyDown));
  std::memset(mouseButtons, 0, sizeof(mouseButtons));
  mouseDX = mouseDY = mouseDZ = 0;
}

void Input_SetJoystickSource(const TJoystickSource* source) { joystickSource = source; }

void Input_Open(bool keyboard, bool mouse) {
  hasKeyboard = keyboard;
  hasMouse = mouse;
  // Starts from everything released, so presses seen before opening do not carry in.
  Input_HostReleaseAll();
}

void Input_Close() {
  hasKeyboard = false;
  hasMouse = false;
  // Forgets the joystick source as well. A later Input_Open does not bring it back; only
  // Input_SetJoystickSource does.
  joystickSource = nullptr;
}

bool Input_HasKeyboard() { return hasKeyboard; }
bool Input_HasMouse() { return hasMouse; }
bool Input_HasJoystick(int n) {
  return joystickSource && joystickSource->Present && joystickSource->Present(n & 3);
}

void Input_Poll(bool active) {
  std::memset(RawKeyState, 0, sizeof(RawKeyState));
  // Host keys count only while the keyboard is open and the window is active. The key script
  // presses on top of them either way.
  if (hasKeyboard && active) std::memcpy(RawKeyState, HostKeyDown, sizeof(RawKeyState));

  // The character being held still goes down after the script's last byte
  // was taken, so a script's final character is typed too.
  if (!KeyScript_Done() || KeyScriptHold > 0) KeyScriptStep();

  std::memset(KeyState, 0, sizeof(KeyState));
  // Scan codes that share a key code are ORed together. Everything unmapped collects in entry 0,
  // which is cleared next.
  for (int s = 255; s >= 1; s--) KeyState[ScanToKeyCode[s]] |= RawKeyState[s];
  KeyState[0] = 0;
  // Opposite directions held together cancel, as do both released: left (37) with right (39), and
  // up (38) with down (40).
  if (KeyState[37] == KeyState[39]) KeyState[37] = KeyState[39] = 0;
  if (KeyState[38] == KeyState[40]) KeyState[38] = KeyState[40] = 0;

  std::memset(&MouseState, 0, sizeof(MouseState));
  // While inactive, the motion gathered meanwhile is thrown away and controllers are not read, so
  // their KeyState entries stay clear.
  if (!active) {
    mouseDX = mouseDY = mouseDZ = 0;
    return;
  }
  if (hasMouse) {
    MouseState.X = mouseDX;
    MouseState.Y = mouseDY;
    MouseState.Z = mouseDZ;
    std::memcpy(MouseState.Buttons, mouseButtons, 4);
    mouseDX = mouseDY = mouseDZ = 0;
  }

  if (!joystickSource) return;
  if (joystickSource->Update) joystickSource->Update();
  // All present controllers are read into the shared JoyState, but only the first two reach
  // KeyState, at 224 and 240. Afterwards JoyState holds the last one read.
  for (int n = 0; n < 4; n++) {
    if (!joystickSource->Present(n)) continue;
    joystickSource->Read(n, JoyState);
    if (n == 0) MapController(KeyState + 224);
    if (n == 1) MapController(KeyState + 240);
  }
}

// Polls as an active window, which also takes the mouse motion and advances the key script.
// Returns the highest key code that is down, so controller codes win over keyboard keys; returns 0
// when nothing is down.
int Input_ReadPressedKey() {
  Input_Poll(true);
  for (int k = 255; k >= 1; k--)
    if (KeyState[k]) return k;
  return 0;
}

bool KeyScript_Open(const std::string& fileName) {
  KeyScript_Close();
  KeyScriptLength = KeyScriptPos = 0;
  KeyScriptHold = 0;
  keyScriptName = fileName;
  keyScriptOffset = 0;
  keyScriptOpen = true;
  // False when the first block cannot be read; the script is then empty and done.
  return KeyScriptReadBlock();
}

// Also true before any script was opened, since both counts start at 0.
bool KeyScript_Done() { return KeyScriptPos == KeyScriptLength; }

void KeyScript_Reset() {
  KeyScript_Close();
  KeyScriptInterval = 2;
  KeyScriptFrames = 0;
  KeyScriptReady = 0;
  KeyScriptHold = 0;
  KeyScriptLength = KeyScriptPos = 0;
}

// Stops further block reads only; bytes already in the buffer are still typed.
void KeyScript_Close() {
  keyScriptOpen = false;
}
