/*
 * Serves the 68000's accesses to page $A1 through the handlers PowerOn installs, keeping all
 * values in SMDIO: address bits 8-15 pick the bus request ($11) and reset ($12) lines, and the low
 * address bits pick the register.
 */
#include "sega/smd/smd_io.h"

#include "frame/bus.h"
#include "frame/ports.h"
#include "sega/smd/smd.h"

TSMDIOState SMDIO;

uint8_t SMD_IO_PadByte(uint8_t held, uint8_t dataPort) {
  // TH 1 inverts the six low buttons and sets bit 6; with TH 0, Start alone (0x80) moves to bit 5
  // (0x20), and ~0x20 & 0x33 gives 0x13.
  if (dataPort & 0x40) return static_cast<uint8_t>(0x40 | (~held & 0x3F));
  const uint8_t startA = static_cast<uint8_t>((held >> 2) & 0x30);  // Start -> 5, A -> 4
  return static_cast<uint8_t>(~(startA | (held & 0x03)) & 0x33);
}

void SMD_IO_PowerOn() {
  SMDIO = TSMDIOState{};
  Bus_SetHandlers(0xA1, 0xA1, SMD_IO_Read, SMD_IO_Write);
}

void SMD_IO_Read(uint32_t address) {
  const uint32_t line = (address >> 8) & 0xFF;
  if (line == 0x11) {
    // The bus is granted (bit 0 = 0) while it is requested and the sound
    // processor is out of reset.
    DataBus = ((SMDIO.BusRequest & SMDIO.Reset) & 1) ? 0 : 1;
    return;
  }
  switch (address & 0x1E) {
    case 0x00: DataBus = SMDIO.Version; break;
    case 0x02: DataBus = SMD_IO_PadByte(static_cast<uint8_t>(Port1Read(0)), SMDIO.DataPort1); break;
    case 0x04:
    case 0x06: DataBus = 0xFF; break;
    default: DataBus = 0; break;
  }
}

void SMD_IO_Write(uint32_t address) {
  const uint32_t line = (address >> 8) & 0xFF;
  if (line == 0x11) {
    // The two lines take the word's high byte, the data port its low byte.
    SMDIO.BusRequest = static_cast<uint8_t>(SMDWriteValue >> 8);
  } else if (line == 0x12) {
    SMDIO.Reset = static_cast<uint8_t>(SMDWriteValue >> 8);
  } else if ((address & 0x1E) == 0x02) {
    SMDIO.DataPort1 = static_cast<uint8_t>(SMDWriteValue);
  }
}
