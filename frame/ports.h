// Controller-port hooks through which a machine's controller registers read
// the attached devices. Input_AttachDevices (shell/keymaps.h) points them at
// the routines of the devices plugged in (shell/devices.h); until then every
// hook holds its empty routine.
//
// Read hooks take a value and return it with the device's next bit added:
// NES callers pass 0 and use bit 0, Super Famicom callers use bit 8 and keep
// the other bits they passed in.
#pragma once

#include <cstdint>

using TPortRead = uint32_t (*)(uint32_t value);
using TPortStrobe = void (*)();
using TPortWrite = void (*)(uint32_t changed);

// The value last written to the latch register: the whole byte on the NES
// ($4016), bit 0 only on the Super Famicom. Strobes take a snapshot while
// bit 0 is set.
extern uint8_t PortLatch;
extern TPortRead Port1Read, Port2Read;    // data line 1
extern TPortRead Port1Read2, Port2Read2;  // data line 2 (Super Famicom)
extern TPortRead Port1ReadExtra, Port2ReadExtra;  // NES: more bits for $4016 / $4017
extern TPortStrobe Port1Strobe, Port2Strobe, Port1Strobe2, Port2Strobe2;
extern TPortWrite ExpansionWrite;  // NES: after every $4016 write, with the changed bits
// 1 while a Commodore 64 joystick is on the port.
extern uint8_t Port1Joystick, Port2Joystick;

// Scan-code pairs per character (bytes 0-511) and the scan code of each
// emulated key-matrix position (512-767): the host side of a computer
// keyboard on the expansion port, loaded with a machine that has one.
extern uint8_t KeyboardTable[768];
// The host keyboard by scan code (PC set-1 numbering), non-zero while down;
// rebuilt by every input poll, which also presses the key script's keys.
extern uint8_t RawKeyState[256];
// Set by an emulated keyboard each time the machine scans it; the key script
// waits for it before it types its next character.
extern uint8_t KeyScriptReady;
// Shifts the key at an emulated key-matrix position into bits 8-15 of the
// accumulator: 1 when the key is up, 0 when it is down (the position's host
// key is KeyboardTable[512 + position]).
uint32_t Keyboard_ShiftKeyBit(uint32_t accumulator, uint32_t keyIndex);

// The empty routines. Port_NoRead clears bits 8-15 and keeps bits 0-7, so an
// empty port reads 0 on both machines; Port_NoExtra passes the value on.
uint32_t Port_NoRead(uint32_t value);
uint32_t Port_NoExtra(uint32_t value);
void Port_NoStrobe();
void Port_NoWrite(uint32_t changed);
// Every hook back to its empty routine, both joystick flags off.
void Port_ResetHooks();
// A pad's 8-bit report through a port's hooks, for machines that take their
// buttons once a frame: a strobe with the latch set, then 8 reads, the
// first in bit 0 (the NES pad's order: A, B, Select, Start, Up, Down, Left,
// Right). The latch keeps its value.
uint8_t Port_ReadPadReport(TPortStrobe strobe, TPortRead read);
