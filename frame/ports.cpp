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
TPortRead PortPauseRead = Port_NoExtra;
uint8_t KeyboardTable[768];

void Port_ResetHooks() {
  Port1Read = Port2Read = Port1Read2 = Port2Read2 = Port_NoRead;
  Port1ReadExtra = Port2ReadExtra = Port_NoExtra;
  Port1Strobe = Port2Strobe = Port1Strobe2 = Port2Strobe2 = Port_NoStrobe;
  ExpansionWrite = Port_NoWrite;
  PortPauseRead = Port_NoExtra;
  Port1Joystick = Port2Joystick = 0;
}
