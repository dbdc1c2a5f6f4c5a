// SMS_Gate: the Master System's I/O gate "SMS-ULA": memory control (port
// 0x3E: boot ROM, work RAM and cartridge slot on or off), I/O control (port
// 0x3F: the TR and TH lines of both joypad ports, the H-counter latch on a
// TH edge) and the two joypad ports (0xC0/0xDC and 0xC1/0xDD). Ports are
// decoded by address bits 7, 6 and 0: ReadHandlers / WriteHandlers entry
// 256 + (port and 0xC1).
#pragma once

#include <cstdint>

#include "frame/chip.h"
#include "frame/state.h"

struct TSMSGateState {
  uint8_t MemoryControl;  // bit 3 boot ROM off, bit 4 work RAM off, bit 6 cartridge off
  uint8_t IOControl;      // bits 0-3 TR/TH directions (1 input), bits 4-7 their levels
  // The pads as the machine last read them from the controller devices:
  // bit 0 Up, 1 Down, 2 Left, 3 Right, 4 button 1, 5 button 2 (1 = pressed).
  uint8_t Pad[2];
};

extern TSMSGateState SMSGate;
extern TChipRecord SMSGateChip;
extern TStateBlock SMSGateStateBlock;

void SMS_Gate_PowerOn();
// Re-applies the memory control after a state load.
void SMS_Gate_AfterLoad();
// Rebuilds the memory map from SMSGate.MemoryControl: every page reads the
// DataBus byte and ignores writes, then the work RAM (bit 4 = 0), the
// cartridge's installer (bit 6 = 0) and the boot ROM (bit 3 = 0), later
// ones winning where they share pages.
void SMS_ApplyMemoryControl();

// Port handlers.
void SMS_WriteMemoryControl(uint32_t port);
void SMS_WriteIOControl(uint32_t port);
uint8_t SMS_ReadPortC0Value();
uint8_t SMS_ReadPortC1Value();
void SMS_ReadPortC0(uint32_t port);
void SMS_ReadPortC1(uint32_t port);
// Ports 0x00-0x3F and their mirrors read 0xFF.
void SMS_ReadUnmapped(uint32_t port);

// Work RAM at address and 0x1FFF.
void SMS_WRAM_Read(uint32_t address);
void SMS_WRAM_Write(uint32_t address);

// Reads both pads through the controller-port devices (the NES pad's
// 8-bit report: A, B, Select, Start, Up, Down, Left, Right); returns the
// report of pad 1, whose Start is the console's pause button.
uint8_t SMS_PollPads();
