/*
 * Implements controller-port devices as hook functions over shared shift registers. A strobe hook
 * checks bit 0 of PortLatch and, while it is set, loads its register with a fresh report. A read
 * hook returns the current bit in the value it is given and shifts only while that bit is clear,
 * so reads during the latch keep returning the first bit. The 8-bit pads return their bit in bit 0
 * and shift in 0s. The shifting devices that use PutBit8 place it in bit 8 and shift in 1s. Attach
 * routines point the port hooks here and reset the matching register.
 */
#include "shell/devices.h"

#include "sfc/sfc_ppu.h"
#include "shell/input.h"
#include "shell/keymaps.h"
#include "frame/ports.h"

uint8_t NESPadShift1 = 0, NESPadShift2 = 0;
uint8_t FamilyKeyboardRow = 0;
uint8_t TapeInBit = 0;
int32_t TapeOutLevel = 0;
uint16_t SFCPadShift1 = 0xFFFF, SFCPadShift2 = 0xFFFF;
uint8_t SFCMouseSpeed = 0;
uint32_t SFCMouseShift = 0;
uint8_t SFCMouseReport[4] = {0, 0, 0, 0};
uint8_t ScopeButtons = 0;
uint8_t ScopeMask = 0x62;
uint8_t ScopeAttached = 0;
uint8_t ScopeShift = 0xFF;
uint16_t TurboFileShift = 0xFFFF;
uint32_t SuperTurboFileShift = 0xFFFFFFFF;
uint32_t NTTPadShift1 = 0xFFFFFFFF, NTTPadShift2 = 0xFFFFFFFF;

namespace {

inline bool Latched() { return (PortLatch & 1) != 0; }

// Super Famicom reads deliver one bit in bit 8 and keep the rest.
inline uint32_t PutBit8(uint32_t value, uint32_t bit) { return (value & ~0x100u) | ((bit & 1) << 8); }

uint8_t MouseAxisByte(int32_t motion, uint8_t previous) {
  // Scaled by (speed + 1) / 4 with a shift that rounds down: at speed 2 a move of 10 gives 7,
  // while at speed 0 a move of 3 gives 0 but -1 stays -1.
  int64_t m = (static_cast<int64_t>(motion) * (SFCMouseSpeed + 1)) >> 2;
  if (m == 0) return previous & 0x80;  // keeps its direction, no magnitude
  if (m > 127) m = 127;
  if (m < -127) m = -127;
  // Sign and magnitude: -5 becomes $85, and either sign is clamped to 127.
  return m < 0 ? static_cast<uint8_t>(0x80 | -m) : static_cast<uint8_t>(m);
}

}  // namespace

// ---- NES pads ----

void NESPad_Strobe1() {
  if (!Latched()) return;
  uint32_t b = 0;
  // Each call adds its button to b, and the register later reads out from bit 7.
  b = Joypad_Pad1A(b);
  b = Joypad_Pad1B(b);
  b = Joypad_Pad1Select(b);
  b = Joypad_Pad1Start(b);
  b = Joypad_Pad1Up(b);
  b = Joypad_Pad1Down(b);
  b = Joypad_Pad1Left(b);
  b = Joypad_Pad1Right(b);
  NESPadShift1 = static_cast<uint8_t>(b);
}

void NESPad_Strobe2() {
  if (!Latched()) return;
  uint32_t b = 0;
  b = Joypad_Pad2A(b);
  b = Joypad_Pad2B(b);
  b = Joypad_Pad2Select(b);
  b = Joypad_Pad2Start(b);
  b = Joypad_Pad2Up(b);
  b = Joypad_Pad2Down(b);
  b = Joypad_Pad2Left(b);
  b = Joypad_Pad2Right(b);
  NESPadShift2 = static_cast<uint8_t>(b);
}

uint32_t NESPad_Read1(uint32_t value) {
  // Bit 7 goes to bit 0 and the register shifts left with 0 fill, so after eight reads each
  // further read gives 0.
  value = (value & ~0xFFu) | (NESPadShift1 >> 7);
  if (!Latched()) NESPadShift1 = static_cast<uint8_t>(NESPadShift1 << 1);
  return value;
}

uint32_t NESPad_Read2(uint32_t value) {
  value = (value & ~0xFFu) | (NESPadShift2 >> 7);
  if (!Latched()) NESPadShift2 = static_cast<uint8_t>(NESPadShift2 << 1);
  return value;
}

void NESPadAttach() {
  Port1Read = NESPad_Read1;
  Port1Strobe = NESPad_Strobe1;
  NESPadShift1 = 0;
}

void NESPadAttach2() {
  Port2Read = NESPad_Read2;
  Port2Strobe = NESPad_Strobe2;
  NESPadShift2 = 0;
}

// ---- Game Boy pad ----

// The Game Boy's buttons are read by the machine once per frame
// (DMG_PollJoypad) as the 8-bit report of a NES pad: A, B, Select, Start,
// Up, Down, Left, Right from player 1's key map.
void DMGPadAttach() {
  Port1Read = NESPad_Read1;
  Port1Strobe = NESPad_Strobe1;
  NESPadShift1 = 0;
}

// ---- Mega Drive pad ----

uint32_t SMDPad_Read1(uint32_t value) {
  // Nothing is latched or shifted: each read returns the whole current button set in the low byte.
  uint32_t b = 0;
  b = Joypad_Pad1Start(b);
  b = Joypad_Pad1A(b);
  b = Joypad_Pad1X(b);
  b = Joypad_Pad1B(b);
  b = Joypad_Pad1Right(b);
  b = Joypad_Pad1Left(b);
  b = Joypad_Pad1Down(b);
  b = Joypad_Pad1Up(b);
  return (value & ~0xFFu) | b;
}

void SMDPadAttach() { Port1Read = SMDPad_Read1; }

// ---- Family BASIC keyboard and its data-recorder lines ----

void FamilyKeyboard_Write(uint32_t changed) {
  // A falling edge of latch bit 1 advances the row, and 10 wraps to 0, so rows run 0-9.
  if ((changed & 2) && !(PortLatch & 2)) {
    FamilyKeyboardRow++;
    if (FamilyKeyboardRow >= 10) FamilyKeyboardRow = 0;
  }
  // While latch bit 0 is set the row resets to 0 and KeyScriptReady is set.
  if (PortLatch & 1) {
    FamilyKeyboardRow = 0;
    KeyScriptReady = 1;
  }
  // A change of bit 0 sets one of two levels. TapeOut_Sample turns these into +15360 when the bit
  // is set and -15360 when it is clear.
  if (changed & 1) TapeOutLevel = (PortLatch & 1) ? 0x78000000 : static_cast<int32_t>(0x88000000u);
}

uint32_t FamilyKeyboard_Read4016(uint32_t value) {
  // The tape input shows only while latch bit 2 is set.
  if (PortLatch & 4) value |= TapeInBit;
  return value;
}

uint32_t FamilyKeyboard_Read4017(uint32_t value) {
  if (!(PortLatch & 4)) return value;
  // Rows 0-8 exist; past them the four bits come from whatever the port-2
  // device left in bits 8-11 (0 for a pad or an empty port).
  if (FamilyKeyboardRow < 9) {
    // Eight keys per row, and latch bit 1 picks the upper four: row 2 with it set starts at key
    // 20.
    const uint32_t first = 8u * FamilyKeyboardRow + 4u * ((PortLatch >> 1) & 1);
    for (uint32_t j = 0; j < 4; j++) value = Keyboard_ShiftKeyBit(value, first + j);
  }
  // Key j = 0 was shifted to bit 11 and goes to bit 4; j = 3 from bit 8 to bit 1.
  return (value & ~0xFF00u) | ((value >> 7) & 0x1E);
}

void FamilyKeyboardAttach() {
  ExpansionWrite = FamilyKeyboard_Write;
  Port1ReadExtra = FamilyKeyboard_Read4016;
  Port2ReadExtra = FamilyKeyboard_Read4017;
}

void TapeIn_SetSample(int16_t sample) { TapeInBit = sample < 0 ? 2 : 0; }

int16_t TapeOut_Sample() { return static_cast<int16_t>(TapeOutLevel >> 17); }

int32_t TapeOut_Decay(int32_t level, uint32_t count) {
  for (uint32_t i = 0; i < count; i++) {
    // A negative level always has a step of at least -1, so in its last stretch it rises by 1 per
    // tick until it reaches 0.
    const int32_t step = level >> 17;
    if (step == 0) break;  // 0 to 131071: nothing changes any more
    level -= step;
  }
  return level;
}

// ---- Super Famicom pads ----

void SFCPad_Strobe1() {
  // The register reads from bit 0 and refills with 1s from the top, so after 16 reads each read
  // gives 1.
  if (Latched()) SFCPadShift1 = static_cast<uint16_t>(Joypad_ReadPad1(0, 16));
}

void SFCPad_Strobe2() {
  if (Latched()) SFCPadShift2 = static_cast<uint16_t>(Joypad_ReadPad2(0, 16));
}

uint32_t SFCPad_Read1(uint32_t value) {
  value = PutBit8(value, SFCPadShift1);
  if (!Latched()) SFCPadShift1 = static_cast<uint16_t>((SFCPadShift1 >> 1) | 0x8000);
  return value;
}

uint32_t SFCPad_Read2(uint32_t value) {
  value = PutBit8(value, SFCPadShift2);
  if (!Latched()) SFCPadShift2 = static_cast<uint16_t>((SFCPadShift2 >> 1) | 0x8000);
  return value;
}

void SFCPadAttach() {
  Port1Read = SFCPad_Read1;
  Port1Strobe = SFCPad_Strobe1;
  SFCPadShift1 = 0xFFFF;
}

void SFCPadAttach2() {
  Port2Read = SFCPad_Read2;
  Port2Strobe = SFCPad_Strobe2;
  SFCPadShift2 = 0xFFFF;
}

// ---- Super Famicom mouse (one state for both ports) ----

void SFCMouse_Strobe() {
  if (!Latched()) return;
  const bool left = (MouseState.Buttons[0] & 0x80) != 0;
  const bool right = (MouseState.Buttons[1] & 0x80) != 0;
  SFCMouseReport[0] = MouseAxisByte(MouseState.X, SFCMouseReport[0]);
  SFCMouseReport[1] = MouseAxisByte(MouseState.Y, SFCMouseReport[1]);
  // Right 128, left 64, speed in bits 4-5, bit 0 set: left held at speed 1 gives $51.
  SFCMouseReport[2] = static_cast<uint8_t>((right ? 128 : 0) + (left ? 64 : 0) + SFCMouseSpeed * 16 + 1);
  SFCMouseReport[3] = 0;
  // The top byte stays 0, so reads give eight 0s, then status, Y and X, each from its bit 7, and
  // after that 1s.
  SFCMouseShift = (static_cast<uint32_t>(SFCMouseReport[2]) << 16) | (static_cast<uint32_t>(SFCMouseReport[1]) << 8) |
                  SFCMouseReport[0];
}

uint32_t SFCMouse_Read(uint32_t value) {
  value = PutBit8(value, SFCMouseShift >> 31);
  if (Latched()) {
    // A read while latched cycles the speed 0, 1, 2, 0 instead of shifting.
    SFCMouseSpeed = static_cast<uint8_t>(SFCMouseSpeed >= 2 ? 0 : SFCMouseSpeed + 1);
  } else {
    SFCMouseShift = (SFCMouseShift << 1) | 1;
  }
  return value;
}

void SFCMouseAttach() {
  Port1Read = SFCMouse_Read;
  Port1Strobe = SFCMouse_Strobe;
}

void SFCMouseAttach2() {
  Port2Read = SFCMouse_Read;
  Port2Strobe = SFCMouse_Strobe;
}

// ---- Super Scope (port 2) ----

void ScopeFireDown() {
  // With the turbo switch on, fire also sets bit 5.
  if (ScopeMask & 0x80) ScopeButtons |= 0x20;
  ScopeButtons |= 0x80;
}
void ScopeFireUp() { ScopeButtons &= static_cast<uint8_t>(~0x80); }
void ScopeCursorDown() { ScopeButtons |= 0x40; }
void ScopeCursorUp() { ScopeButtons &= static_cast<uint8_t>(~0x40); }
void ScopePause() { ScopeButtons |= 0x10; }
void ScopeToggleTurbo() { ScopeMask ^= 0x80; }

void ScopeAim(int32_t x, int32_t y) {
  ScopeButtons |= 0x02;
  // Coordinates are halved, and only points inside 256×240 latch the counters and clear the
  // off-screen bit. Negative values fail the unsigned test as well.
  x >>= 1;
  y >>= 1;
  if (static_cast<uint32_t>(x) < 256 && static_cast<uint32_t>(y) < 240) {
    SFC_PPU_LatchCounters(static_cast<uint16_t>(x), static_cast<uint16_t>(y));
    ScopeButtons &= static_cast<uint8_t>(~0x02);
  }
}

void Scope_Strobe() {
  if (!Latched()) return;
  // The report is copied before masking. The default mask $62 keeps cursor, turbo and off-screen
  // across latches and clears fire and pause, and the turbo switch adds bit 7 so fire stays held.
  ScopeShift = ScopeButtons;
  ScopeButtons &= ScopeMask;
}

uint32_t Scope_Read(uint32_t value) {
  value = PutBit8(value, ScopeShift >> 7);
  // Shifts left with 1 fill, so after eight reads each read gives 1.
  if (!Latched()) ScopeShift = static_cast<uint8_t>((ScopeShift << 1) | 1);
  return value;
}

void ScopeAttach() {
  Port2Read = Scope_Read;
  Port2Strobe = Scope_Strobe;
  ScopeButtons = 0;
  ScopeMask = 0x62;
  ScopeAttached = 1;
  ScopeShift = 0xFF;
}

// ---- Turbo File and Super Turbo File (port 2): identification only ----

void TurboFile_Strobe() {
  // The fixed value reads out from bit 15 downward, followed by 1s.
  if (Latched()) TurboFileShift = 0x000E;
}

uint32_t TurboFile_Read(uint32_t value) {
  value = PutBit8(value, TurboFileShift >> 15);
  if (!Latched()) TurboFileShift = static_cast<uint16_t>((TurboFileShift << 1) | 1);
  return value;
}

void TurboFileAttach() {
  Port2Read = TurboFile_Read;
  Port2Strobe = TurboFile_Strobe;
  TurboFileShift = 0xFFFF;
}

void SuperTurboFile_Strobe() {
  if (Latched()) SuperTurboFileShift = 0x000EFE20;
}

uint32_t SuperTurboFile_Read(uint32_t value) {
  value = PutBit8(value, SuperTurboFileShift >> 31);
  if (!Latched()) SuperTurboFileShift = (SuperTurboFileShift << 1) | 1;
  return value;
}

void SuperTurboFileAttach() {
  Port2Read = SuperTurboFile_Read;
  Port2Strobe = SuperTurboFile_Strobe;
  SuperTurboFileShift = 0xFFFFFFFF;
}

// ---- NTT data pad ----

void NTTPad_Strobe1() {
  // Bit 13 is forced on in every report; the register reads from bit 0 and refills with 1s from
  // bit 31.
  if (Latched()) NTTPadShift1 = Joypad_ReadPad1(0, 32) | 0x2000;
}

void NTTPad_Strobe2() {
  if (Latched()) NTTPadShift2 = Joypad_ReadPad2(0, 32) | 0x2000;
}

uint32_t NTTPad_Read1(uint32_t value) {
  value = PutBit8(value, NTTPadShift1);
  if (!Latched()) NTTPadShift1 = (NTTPadShift1 >> 1) | 0x80000000u;
  return value;
}

uint32_t NTTPad_Read2(uint32_t value) {
  value = PutBit8(value, NTTPadShift2);
  if (!Latched()) NTTPadShift2 = (NTTPadShift2 >> 1) | 0x80000000u;
  return value;
}

void NTTPadAttach() {
  Port1Read = NTTPad_Read1;
  Port1Strobe = NTTPad_Strobe1;
  NTTPadShift1 = 0xFFFFFFFF;
}

void NTTPadAttach2() {
  Port2Read = NTTPad_Read2;
  Port2Strobe = NTTPad_Strobe2;
  NTTPadShift2 = 0xFFFFFFFF;
}
