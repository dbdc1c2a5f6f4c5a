// Joypad: the two controller ports and their devices: a joypad driven by
// host keys (either port), a mouse driven by the host mouse (either port)
// and a light-gun scope aimed with the host mouse (port 2). Each port keeps
// a 32-bit report that $4016/$4017 shift out (brovel/core/io.h) and the
// frame loop's auto-read copies into JOY1/JOY2. Keys reach the pads through
// two 256-entry routine tables by host virtual-key code; the mouse and the
// scope read the host through THostInput, which the window fills.
#pragma once

#include <cstdint>

namespace brovel {

enum : uint8_t { kDeviceNone = 0, kDeviceJoypad = 1, kDeviceMouse = 2, kDeviceScope = 3 };

// Port binding (also the settings values "Joypad1" and "Joypad2"): byte 0
// the device (the scope only on port 2), bytes 1-12 the virtual-key codes
// of Up, Down, Left, Right, Select, Start, A, B, X, Y, L, R.
struct TJoypadConfig {
  uint8_t Device;
  uint8_t Keys[12];
};
static_assert(sizeof(TJoypadConfig) == 13, "a port binding is 13 bytes");
enum : uint8_t { kKeyUp, kKeyDown, kKeyLeft, kKeyRight, kKeySelect, kKeyStart, kKeyA, kKeyB, kKeyX, kKeyY, kKeyL, kKeyR };

// The default bindings: a pad on port 1 (arrows, blank, Enter, A B X Y L R),
// nothing on port 2 (its keys on the numeric pad and the block above it).
extern const TJoypadConfig kDefaultJoypad1;
extern const TJoypadConfig kDefaultJoypad2;

using TKeyRoutine = void (*)();
using TPortLatch = void (*)();

// Scope report bits.
enum : uint8_t {
  kScopeFire = 0x80, kScopeCursor = 0x40, kScopeTurbo = 0x20, kScopePause = 0x10, kScopeOffScreen = 0x02,
};

struct TJoypadState {
  TJoypadConfig Joypad1, Joypad2;
  // Bytes 2-3: the first 16 bits of the report (byte 3 shifted out first;
  // byte 2 is JOYnL, byte 3 JOYnH); bytes 0-1: the next 16 (byte 1 first).
  uint8_t PortReport1[4];
  uint8_t PortReport2[4];
  TPortLatch PortLatch1;  // the device's routine for the $4016 strobe
  TPortLatch PortLatch2;
  TKeyRoutine KeyDownTable[256];
  TKeyRoutine KeyUpTable[256];
  uint8_t ScopeFlags;     // the scope's report byte
  uint8_t ScopeHoldMask;  // what of ScopeFlags outlives a frame
  uint8_t ScopeX, ScopeY; // aim in picture coordinates
  uint8_t ScopeTurbo;
  uint8_t ScopeAttached;
  // The last host mouse state read (used again when a read fails).
  int32_t MouseDeltaX, MouseDeltaY;
  uint8_t MouseLeft, MouseRight;
};
extern TJoypadState Joypad;

// ---- the host side ----

enum class THostMouseResult : uint8_t {
  Ok,       // the state was read
  Lost,     // the device was lost or is not acquired: acquire it again
  Failed,   // any other failure: the last state is used again
  Absent,   // no host mouse: the report stays as it is
};
struct THostMouse {
  int32_t DeltaX, DeltaY;  // movement since the last read
  uint8_t Left, Right;     // buttons down
};
struct THostInput {
  THostMouseResult (*ReadMouse)(THostMouse& out);
  void (*AcquireMouse)();
};
// Reports no mouse until the window installs its own.
extern THostInput HostInput;

// The scope's latch of the aim into the picture unit's counters (OPHCT :=
// x, OPVCT := y, STAT78 bit 6 := 1); empty until that unit installs it.
extern void (*Joypad_ScopeLatchHook)(uint8_t x, uint8_t y);

// ---- routines ----

// Binds both ports from Joypad1/Joypad2: key tables, strobe routines,
// reports, fill bits. A key bound twice keeps the last binding (port 2's
// over port 1's; within a port the order R, L, X, A, Right, Left, Down,
// Up, Start, Select, Y, B).
void Input_BuildKeyTables();
void Input_SetKey(uint8_t key, TKeyRoutine press, TKeyRoutine release);
// The window's key events.
inline void Input_KeyDown(uint8_t key) { Joypad.KeyDownTable[key](); }
inline void Input_KeyUp(uint8_t key) { Joypad.KeyUpTable[key](); }
// The mouse's strobe routines: speed + 1, 3 becoming 0.
void Joypad_MouseSpeed1();
void Joypad_MouseSpeed2();
// Once per frame after the fourth V-blank line, when NMITIMEN bit 0 is set:
// JOY1/JOY2 := report bytes 2-3, the serial registers := bytes 0-1.
void Joypad_LatchAutoRead();
// Once per frame at V-blank, for a mouse on the port whose report is given.
void Joypad_GetMouseState(uint8_t* report);
// Once per frame at V-blank, for the scope on port 2.
void Joypad_GetScopeState();
// The main window's mouse events while a scope is attached: the window
// position and the picture's origin in the window (picture pixels are 2
// window pixels wide and high).
void Scope_LeftDown(int32_t windowX, int32_t windowY, int32_t originX, int32_t originY);
void Scope_RightDown(int32_t windowX, int32_t windowY, int32_t originX, int32_t originY);
void Scope_MouseMove(int32_t windowX, int32_t windowY, int32_t originX, int32_t originY);
void Scope_LeftUp();
void Scope_RightUp();

// The 16-bit report words of a port (bytes 3:2 and 1:0).
inline uint16_t Joypad_FirstWord(const uint8_t* report) { return static_cast<uint16_t>(report[2] | (report[3] << 8)); }
inline uint16_t Joypad_SecondWord(const uint8_t* report) { return static_cast<uint16_t>(report[0] | (report[1] << 8)); }

// Program start: the default bindings, then Input_BuildKeyTables.
void Joypad_Init();

}  // namespace brovel
