// Controller-port hooks through which a machine's controller registers read
// the attached devices. Input_AttachDevices binds them to the device
// routines; by default no device is attached.
#pragma once

#include <cstdint>

using TPortRead = uint32_t (*)(uint32_t value);
using TPortStrobe = void (*)();
using TPortWrite = void (*)(uint32_t changed);

extern uint8_t PortLatch;
extern TPortRead Port1Read, Port2Read, Port1Read2, Port2Read2;
extern TPortRead Port1ReadExtra, Port2ReadExtra;
extern TPortStrobe Port1Strobe, Port2Strobe, Port1Strobe2, Port2Strobe2;
extern TPortWrite ExpansionWrite;

uint32_t Port_NoDevice(uint32_t value);
uint32_t Port_NoExtra(uint32_t value);
void Port_NoStrobe();
void Port_NoWrite(uint32_t changed);
// Every hook back to "nothing attached".
void Port_ResetHooks();
