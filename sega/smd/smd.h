// The Mega Drive: the machine record "SMD" and the cartridge ROM map.
#pragma once

#include <cstdint>

#include "frame/chip.h"

extern TChipRecord SMDMachine;

// Installs the cartridge ROM read handler on the 68000's pages $00-$3F
// (address bits 23-16).
void SMD_MapMemory();
void SMD_ROMRead(uint32_t address);

// The 68000's bus: AddressBus := address, then the handler of the page
// (address bits 23-16) answers. A read returns the byte the handler left in
// DataBus; a write passes the 16-bit value in SMDWriteValue (its low byte
// also in DataBus) with BusCycle giving the lanes: 0 word, 1 odd (low)
// byte, 2 even (high) byte, a byte standing in both halves. The address of a
// write is even. SMD_ReadByte is also the disassembler's and the debugger's
// byte read.
uint8_t SMD_ReadByte(uint32_t address, uint8_t page);
void SMD_WriteByte(uint32_t address, uint8_t page, uint16_t value);
extern uint16_t SMDWriteValue;

// Builds the 68000's decode tables (once, at program start).
void SMD_Init();
// Attach hook of "SMD": attaches the processor.
void SMD_AttachMachine();

// The Mega Drive as the loader and the frame loop see it.
struct TMachineRecord;
extern const TMachineRecord SMDMachineRecord;
