/*
 * Defines the controller-port hooks, which start on their empty routines, and the keyboard tables.
 * Port_ResetHooks puts every hook back into that starting state. Port_ReadPadReport runs a strobe
 * and eight reads through the hooks it is given. It sets PortLatch for the strobe, clears it for
 * the reads and then restores the caller's value.
 */
#include "frame/ports.h"

uint8_t PortLatch = 0;
uint8_t Port1Joystick = 0;
uint8_t Port2Joystick = 0;

uint32_t Port_NoRead(uint32_t value) { return value & ~0xFF00u; }
uint32_t Port_NoExtra(uint32_t value) { return value; }
void Port_NoStrobe() {}
void Port_NoWrite(uint32_t) {}

TPortRead Port1Read = Port_NoRead, Port2Read = Port_NoRead;
TPortRead Port1Read2 = Port_NoRead, Port2Read2 = Port_NoRead;
TPortRead Port1ReadExtra = Port_NoExtra, Port2ReadExtra = Port_NoExtra;
TPortStrobe Port1Strobe = Port_NoStrobe, Port2Strobe = Port_NoStrobe;
TPortStrobe Port1Strobe2 = Port_NoStrobe, Port2Strobe2 = Port_NoStrobe;
TPortWrite ExpansionWrite = Port_NoWrite;
uint8_t KeyboardTable[768];
uint8_t RawKeyState[256];
uint8_t KeyScriptReady = 0;

uint32_t Keyboard_ShiftKeyBit(uint32_t accumulator, uint32_t keyIndex) {
  // The index is masked to 0-255, so the look-up stays within bytes 512-767.
  const uint8_t scan = KeyboardTable[512 + (keyIndex & 255)];
  // Bits 8-15 shift left by one and the key's bit enters bit 8, which drops the old bit 15.
  // Example: 0x81 with the key up becomes 0x03.
  uint32_t row = ((accumulator >> 8) & 0xFF) << 1;
  if (RawKeyState[scan] == 0) row |= 1;
  return (accumulator & 0xFFFF00FFu) | ((row & 0xFF) << 8);
}

void Port_ResetHooks() {
  Port1Read = Port2Read = Port1Read2 = Port2Read2 = Port_NoRead;
  Port1ReadExtra = Port2ReadExtra = Port_NoExtra;
  Port1Strobe = Port2Strobe = Port1Strobe2 = Port2Strobe2 = Port_NoStrobe;
  ExpansionWrite = Port_NoWrite;
  Port1Joystick = Port2Joystick = 0;
}

uint8_t Port_ReadPadReport(TPortStrobe strobe, TPortRead read) {
  const uint8_t latch = PortLatch;
  // The latch is 1 only during the strobe and is cleared before the reads, the same as a write of
  // 1 followed by 0.
  PortLatch = 1;
  strobe();
  PortLatch = 0;
  uint8_t report = 0;
  // Only bit 0 of each read is kept, and read i goes to bit i.
  for (int i = 0; i < 8; i++) report |= static_cast<uint8_t>((read(0) & 1) << i);
  PortLatch = latch;
  return report;
}
