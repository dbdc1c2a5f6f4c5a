/*
 * Connects host keys and the host mouse to the two controller ports. Input_BuildKeyTables clears
 * the 256-entry key tables, then binds each port by its device: the press and release routines,
 * made from templates, edit the report's first word; it also sets the strobe routine, initial
 * report bytes and IO fill and shift bits. Once per frame the mouse and scope routines refresh
 * their reports from HostInput and ScopeFlags, and Joypad_LatchAutoRead copies the reports into
 * IO. Joypad_Init, or Input_BuildKeyTables, must run before the first key event, since the
 * zero-initialised tables hold no routines.
 */
#include "brovel/core/joypad.h"

#include <utility>

#include "brovel/core/io.h"

namespace brovel {

TJoypadState Joypad{};

constexpr TJoypadConfig kDefaultJoypad1 = {
    kDeviceJoypad, {0x26, 0x28, 0x25, 0x27, 0x20, 0x0D, 0x41, 0x42, 0x58, 0x59, 0x4C, 0x52}};
constexpr TJoypadConfig kDefaultJoypad2 = {
    kDeviceNone, {0x68, 0x62, 0x64, 0x66, 0xDB, 0xDD, 0x21, 0x22, 0x24, 0x23, 0x2D, 0x2E}};

namespace {

void Nothing() {}
// The default reader reports Absent, so a mouse report stays unchanged until the window installs
// its own.
THostMouseResult NoMouse(THostMouse&) { return THostMouseResult::Absent; }
void NoLatch(uint8_t, uint8_t) {}

}  // namespace

THostInput HostInput = {NoMouse, Nothing};
void (*Joypad_ScopeLatchHook)(uint8_t, uint8_t) = NoLatch;

namespace {

// ---- pad buttons ----

// Bits of the pad's report word (bytes 2-3 of the report, bit 15 first).
constexpr uint16_t kButtonBits[12] = {
    0x0800,  // Up
    0x0400,  // Down
    0x0200,  // Left
    0x0100,  // Right
    0x2000,  // Select
    0x1000,  // Start
    0x0080,  // A
    0x8000,  // B
    0x0040,  // X
    0x4000,  // Y
    0x0020,  // L
    0x0010,  // R
};
// Pressing a direction releases its opposite.
constexpr uint16_t kOpposite[12] = {0x0400, 0x0800, 0x0100, 0x0200, 0, 0, 0, 0, 0, 0, 0, 0};

template <int Port>
uint8_t* Report() {
  return Port == 1 ? Joypad.PortReport1 : Joypad.PortReport2;
}

template <int Port, int Button>
void Press() {
  // Pressing a direction sets its bit and clears the opposite one, e.g. Left ($0200) while Right
  // ($0100) is held turns $0100 into $0200; releasing Left later does not bring Right back.
  uint8_t* r = Report<Port>();
  uint16_t word = Joypad_FirstWord(r);
  word = static_cast<uint16_t>((word | kButtonBits[Button]) & ~kOpposite[Button]);
  r[2] = static_cast<uint8_t>(word);
  r[3] = static_cast<uint8_t>(word >> 8);
}
template <int Port, int Button>
void Release() {
  uint8_t* r = Report<Port>();
  const uint16_t word = static_cast<uint16_t>(Joypad_FirstWord(r) & ~kButtonBits[Button]);
  r[2] = static_cast<uint8_t>(word);
  r[3] = static_cast<uint8_t>(word >> 8);
}

struct TButtonRoutines {
  TKeyRoutine Press[12];
  TKeyRoutine Release[12];
};
// Expands buttons 0-11 into 24 separate routines per port, so the key tables hold plain routine
// pointers with the port and button fixed at compile time.
template <int Port, int... B>
constexpr TButtonRoutines MakeButtons(std::integer_sequence<int, B...>) {
  return {{&Press<Port, B>...}, {&Release<Port, B>...}};
}
constexpr TButtonRoutines kButtons1 = MakeButtons<1>(std::make_integer_sequence<int, 12>());
constexpr TButtonRoutines kButtons2 = MakeButtons<2>(std::make_integer_sequence<int, 12>());

// The order in which a pad's keys are bound (a later one wins a shared key).
constexpr int kBindOrder[12] = {kKeyR, kKeyL, kKeyX, kKeyA, kKeyRight, kKeyLeft,
                                kKeyDown, kKeyUp, kKeyStart, kKeySelect, kKeyY, kKeyB};

// ---- scope keys ----

void ScopeTurboKey() {
  // Toggling bits 6-7 switches the hold mask between $22 and $E2, so in turbo fire and cursor
  // outlive the frame instead of lasting one.
  Joypad.ScopeTurbo = !Joypad.ScopeTurbo;
  Joypad.ScopeHoldMask ^= 0xC0;
}
// The hold mask never includes bit 4, so a pause lasts one frame.
void ScopePauseKey() { Joypad.ScopeFlags |= kScopePause; }

// One port: its report, strobe routine, keys and the IO fill bits.
void BindPort(const TJoypadConfig& config, uint8_t* report, TPortLatch& latch, const TButtonRoutines& buttons,
              TPortLatch mouseSpeed, uint16_t& fill, uint16_t& shift, bool scopeAllowed) {
  // Every case resets the shift register. A pad's bytes 0-1 are $FF so the second 16 bits read as
  // ones; a mouse sets bit 0 of byte 2; the scope is taken only where allowed, otherwise it falls
  // through to no device, whose report and fill are 0 so its reads return zeros.
  switch (config.Device) {
    case kDeviceJoypad:
      for (int button : kBindOrder) Input_SetKey(config.Keys[button], buttons.Press[button], buttons.Release[button]);
      latch = Nothing;
      report[0] = report[1] = 0xFF;
      fill = 0xFFFF;
      shift = 0;
      break;
    case kDeviceMouse:
      latch = mouseSpeed;
      report[2] = 1;
      fill = 0xFFFF;
      shift = 0;
      break;
    case kDeviceScope:
      if (scopeAllowed) {
        latch = Nothing;
        report[2] = 0xFF;
        report[0] = report[1] = 0xFF;
        fill = 0xFFFF;
        shift = 0;
        Joypad.ScopeHoldMask = 0x22;
        Input_SetKey(0xC0, ScopeTurboKey, Nothing);
        Input_SetKey(0x13, ScopePauseKey, Nothing);
        Joypad.ScopeAttached = 1;
        break;
      }
      [[fallthrough]];
    default:
      latch = Nothing;
      report[0] = report[1] = 0;
      fill = 0;
      shift = 0;
      break;
  }
}

template <int Port>
void MouseSpeed() {
  uint8_t* r = Report<Port>();
  // Cycles bits 4-5 through 0, 1, 2, back to 0: e.g. 2 gives (2 + 1) & 3 = 3, stored as 0.
  const uint8_t speed = static_cast<uint8_t>((((r[2] >> 4) & 3) + 1) & 3);
  r[2] = static_cast<uint8_t>((r[2] & 0xCF) | (speed == 3 ? 0 : speed << 4));
}

// A motion as the report's sign and magnitude; 0 keeps the last direction.
uint8_t MotionByte(uint8_t old, int32_t movement, int32_t factor) {
  // Scales by speed + 1 and halves, caps the magnitude at 127 and sets bit 7 for negative, e.g.
  // movement -10 with factor 2 gives -10, byte $8A.
  const int32_t m = (movement * factor) >> 1;
  if (m == 0) return old & 0x80;
  if (m < 0) return static_cast<uint8_t>(0x80 | (m < -127 ? 127 : -m));
  return static_cast<uint8_t>(m > 127 ? 127 : m);
}

// Aims the scope when (x, y) lies inside the picture rows given.
void Aim(int32_t x, int32_t y, int32_t firstRow, int32_t lastRow) {
  // A point inside also clears the low four flag bits, so it removes the off-screen bit set by the
  // caller; a point outside leaves the aim and the off-screen bit.
  if (x < 0 || x > 255 || y < firstRow || y > lastRow) return;
  Joypad.ScopeX = static_cast<uint8_t>(x);
  Joypad.ScopeY = static_cast<uint8_t>(y);
  Joypad.ScopeFlags &= 0xF0;
}

}  // namespace

void Input_SetKey(uint8_t key, TKeyRoutine press, TKeyRoutine release) {
  Joypad.KeyDownTable[key] = press;
  Joypad.KeyUpTable[key] = release;
}

void Input_BuildKeyTables() {
  // Every key is reset first so a previous binding cannot stay, and the first words are zeroed so
  // no button is held. Port 1 is bound before port 2, so port 2 wins a shared key, and only port 2
  // may take the scope.
  for (int key = 0; key < 256; key++) Input_SetKey(static_cast<uint8_t>(key), Nothing, Nothing);
  Joypad.PortReport1[2] = Joypad.PortReport1[3] = 0;
  Joypad.PortReport2[2] = Joypad.PortReport2[3] = 0;
  Joypad.ScopeAttached = 0;
  Joypad.ScopeTurbo = 0;
  BindPort(Joypad.Joypad1, Joypad.PortReport1, Joypad.PortLatch1, kButtons1, Joypad_MouseSpeed1, IO.JoyFill1,
           IO.JoyShift1, false);
  BindPort(Joypad.Joypad2, Joypad.PortReport2, Joypad.PortLatch2, kButtons2, Joypad_MouseSpeed2, IO.JoyFill2,
           IO.JoyShift2, true);
}

void Joypad_MouseSpeed1() { MouseSpeed<1>(); }
void Joypad_MouseSpeed2() { MouseSpeed<2>(); }

void Joypad_LatchAutoRead() {
  // JOY[2] and JOY[3] are never written here.
  if (!(IO.NMITIMEN & 1)) return;
  IO.JoyShift1 = Joypad_SecondWord(Joypad.PortReport1);
  IO.JoyShift2 = Joypad_SecondWord(Joypad.PortReport2);
  IO.JOY[0] = Joypad_FirstWord(Joypad.PortReport1);
  IO.JOY[1] = Joypad_FirstWord(Joypad.PortReport2);
}

void Joypad_GetMouseState(uint8_t* report) {
  THostMouse state{};
  // Ok stores the new state; Failed reuses the stored one; Lost re-acquires and Absent returns,
  // both leaving the report as it is.
  switch (HostInput.ReadMouse(state)) {
    case THostMouseResult::Ok:
      Joypad.MouseDeltaX = state.DeltaX;
      Joypad.MouseDeltaY = state.DeltaY;
      Joypad.MouseLeft = state.Left;
      Joypad.MouseRight = state.Right;
      break;
    case THostMouseResult::Lost:
      HostInput.AcquireMouse();
      return;
    case THostMouseResult::Failed:
      break;
    case THostMouseResult::Absent:
      return;
  }
  // Keeps bits 0, 4 and 5 of byte 2 (the device bit and the speed) and rebuilds the button bits.
  report[2] = static_cast<uint8_t>((report[2] & 0x31) | (Joypad.MouseLeft ? 0x40 : 0) | (Joypad.MouseRight ? 0x80 : 0));
  report[3] = 0;
  const int32_t factor = ((report[2] >> 4) & 3) + 1;
  report[0] = MotionByte(report[0], Joypad.MouseDeltaX, factor);
  report[1] = MotionByte(report[1], Joypad.MouseDeltaY, factor);
}

void Joypad_GetScopeState() {
  // The report gets the flags before the hold mask trims them. The aim is latched only while WRIO
  // bit 7 is set, the shot is on screen and fire or cursor is down.
  Joypad.PortReport2[3] = Joypad.ScopeFlags;
  if ((IO.WRIO & 0x80) && !(Joypad.ScopeFlags & kScopeOffScreen) &&
      (Joypad.ScopeFlags & (kScopeFire | kScopeCursor)))
    Joypad_ScopeLatchHook(Joypad.ScopeX, Joypad.ScopeY);
  Joypad.ScopeFlags &= Joypad.ScopeHoldMask;
}

void Scope_LeftDown(int32_t windowX, int32_t windowY, int32_t originX, int32_t originY) {
  if (!Joypad.ScopeAttached) return;
  // Keeps fire, cursor and pause, drops the turbo bit and sets it again from ScopeTurbo; the
  // halving turns window pixels into picture pixels.
  Joypad.ScopeFlags &= 0xD0;
  if (Joypad.ScopeTurbo) Joypad.ScopeFlags |= kScopeTurbo;
  Joypad.ScopeFlags |= kScopeFire | kScopeOffScreen;
  Aim((windowX - originX) / 2, (windowY - originY) / 2, 0, 224);
}
void Scope_RightDown(int32_t windowX, int32_t windowY, int32_t originX, int32_t originY) {
  if (!Joypad.ScopeAttached) return;
  Joypad.ScopeFlags |= kScopeCursor | kScopeOffScreen;
  Aim((windowX - originX) / 2, (windowY - originY) / 2, 1, 223);
}
void Scope_MouseMove(int32_t windowX, int32_t windowY, int32_t originX, int32_t originY) {
  // Re-aims only in turbo and only while fire or cursor is held.
  if (!Joypad.ScopeAttached || !(Joypad.ScopeFlags & (kScopeFire | kScopeCursor)) || !Joypad.ScopeTurbo) return;
  Joypad.ScopeFlags |= kScopeOffScreen;
  Aim((windowX - originX) / 2, (windowY - originY) / 2, 0, 223);
}
void Scope_LeftUp() {
  if (Joypad.ScopeAttached) Joypad.ScopeFlags &= static_cast<uint8_t>(~kScopeFire);
}
void Scope_RightUp() {
  if (Joypad.ScopeAttached) Joypad.ScopeFlags &= static_cast<uint8_t>(~kScopeCursor);
}

void Joypad_Init() {
  // Clears every field, the key tables included, before the defaults and the binding.
  Joypad = TJoypadState{};
  Joypad.Joypad1 = kDefaultJoypad1;
  Joypad.Joypad2 = kDefaultJoypad2;
  Input_BuildKeyTables();
}

}  // namespace brovel
