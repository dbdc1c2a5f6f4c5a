#include "systems/c64/c64_keyboard.h"

#include "frame/ports.h"
#include "systems/c64/c64_cia.h"
#include "systems/c64/c64_cpu.h"

TC64Input C64Input;

namespace {

// The 8 keys of a matrix line as a byte, the key at position first in bit 7
// and first + 7 in bit 0; 1 = up.
uint8_t MatrixLine(uint32_t first) {
  uint32_t accumulator = 0;
  for (uint32_t j = 0; j < 8; j++) accumulator = Keyboard_ShiftKeyBit(accumulator, first + j);
  return static_cast<uint8_t>(accumulator >> 8);
}

// The rows that column c pulls low through held keys (0 = pulled), and the
// columns that row r pulls low.
uint8_t ColumnRows(uint32_t c) { return MatrixLine(8 * c); }
uint8_t RowColumns(uint32_t r) { return MatrixLine(64 + 8 * r); }

// The joystick's lines from a pad's report (A, B, Select, Start, Up, Down,
// Left, Right in bits 0-7): fire is the pad's A button.
uint8_t JoystickLines(uint8_t report) {
  return static_cast<uint8_t>((report & 1) << 4 | ((report >> 7) & 1) << 3 | ((report >> 6) & 1) << 2 |
                              ((report >> 5) & 1) << 1 | ((report >> 4) & 1));
}

// Keys the C64 types with Shift held: the host key, and the key it presses.
struct TShiftedKey {
  uint8_t Held, Pressed;
};
constexpr TShiftedKey kShiftedKeys[] = {
    {0x3C, 0x3B},  // F2: Shift+F1
    {0x3E, 0x3D},  // F4: Shift+F3
    {0x40, 0x3F},  // F6: Shift+F5
    {0x42, 0x41},  // F8: Shift+F7
    {0xCB, 0xCD},  // cursor left: Shift+cursor right
    {0xC8, 0xD0},  // cursor up: Shift+cursor down
};
constexpr uint8_t kLeftShift = 0x2A;
constexpr uint8_t kRightShift = 0x36;
constexpr uint8_t kRestoreKey = 0xC9;  // Page Up

}  // namespace

void C64_Keyboard_ReadPorts(const TC64CIA& cia, uint8_t& a, uint8_t& b) {
  a = static_cast<uint8_t>(cia.PRA | ~cia.DDRA);
  b = static_cast<uint8_t>(cia.PRB | ~cia.DDRB);
  if (Port1Joystick) a &= static_cast<uint8_t>(~C64Input.Joystick[0]);
  if (Port2Joystick) b &= static_cast<uint8_t>(~C64Input.Joystick[1]);
  // Each pass carries the lines that went low on one side through the held
  // keys to the other side, until no new line goes low.
  uint8_t previousA = 0xFF;
  uint8_t previousB = 0xFF;
  uint8_t columns = static_cast<uint8_t>(~a);
  for (;;) {
    for (uint32_t c = 0; c < 8; c++)
      if (columns >> c & 1) b &= ColumnRows(c);
    const uint8_t rows = b ^ previousB;
    previousA = a;
    if (!rows) break;
    for (uint32_t r = 0; r < 8; r++)
      if (rows >> r & 1) a &= RowColumns(r);
    columns = a ^ previousA;
    previousB = b;
    if (!columns) break;
  }
}

void C64_UpdateInput() {
  const uint8_t shift = RawKeyState[kLeftShift] ? kLeftShift : kRightShift;
  for (const TShiftedKey& k : kShiftedKeys) {
    if (!RawKeyState[k.Held]) continue;
    RawKeyState[k.Pressed] = k.Pressed;
    RawKeyState[shift] = shift;
  }
  C64_SetNMI(C64_NMI_RESTORE, RawKeyState[kRestoreKey] != 0);
  C64Input.Joystick[0] = Port1Joystick ? JoystickLines(Port_ReadPadReport(Port1Strobe, Port1Read)) : 0;
  C64Input.Joystick[1] = Port2Joystick ? JoystickLines(Port_ReadPadReport(Port2Strobe, Port2Read)) : 0;
}
