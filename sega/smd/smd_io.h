// SMD_IO: the Mega Drive's I/O page $A1: the version register, data port 1
// with pad 1 and its TH line, the sound processor's bus request and reset
// lines. Pad 2 is not read.
//
// The pad device on controller port 1 reports, through Port1Read, the
// buttons held (1 = held): bit 0 Up, 1 Down, 2 Left, 3 Right, 4 B, 5 C,
// 6 A, 7 Start. Data port 1 shows them inverted (0 = held) as the TH bit
// (bit 6 of the last byte written to the port) selects: TH 1 gives
// 0 1 C B Right Left Down Up, TH 0 gives 0 0 Start A 0 0 Down Up.
#pragma once

#include <cstdint>

struct TSMDIOState {
  uint8_t Version;     // never written: the version register reads $00
  uint8_t DataPort1;   // the last byte written to data port 1
  uint8_t BusRequest;  // high byte of the last word written to $A111xx
  uint8_t Reset;       // high byte of the last word written to $A112xx
};
extern TSMDIOState SMDIO;

enum : uint8_t {
  SMD_PAD_UP = 0x01,
  SMD_PAD_DOWN = 0x02,
  SMD_PAD_LEFT = 0x04,
  SMD_PAD_RIGHT = 0x08,
  SMD_PAD_B = 0x10,
  SMD_PAD_C = 0x20,
  SMD_PAD_A = 0x40,
  SMD_PAD_START = 0x80,
};

// Clears the I/O bytes and installs the page's handlers.
void SMD_IO_PowerOn();
void SMD_IO_Read(uint32_t address);
void SMD_IO_Write(uint32_t address);
// Data port 1 as the 68000 reads it, from the buttons held (SMD_PAD_...).
uint8_t SMD_IO_PadByte(uint8_t held, uint8_t dataPort);
