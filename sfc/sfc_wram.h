// Work RAM: 128 KB at banks $7E-$7F (the first 128 KB of the shared WorkRAM
// buffer), its 8 KB mirror at $0000-$1FFF of banks $00-$3F and $80-$BF, and
// the B-bus port $2180 with its 17-bit address at $2181-$2183.
#pragma once

#include <cstdint>

#include "frame/bus.h"

constexpr uint32_t kSFCWorkRAMSize = 0x20000;

// The bytes behind the read and write handlers (full 24-bit address): the
// 8 KB mirror, and banks $7E-$7F (offsets 0-$FFFF in $7E, the rest in $7F:
// the bank-half index's low two bits and the address within the half).
inline uint8_t& SFC_WRAMLowByte(uint32_t address) { return WorkRAM[address & 0x1FFF]; }
inline uint8_t& SFC_WRAMBankByte(uint32_t address) { return WorkRAM[address & 0x1FFFF]; }

// Port address; only the low 17 bits select a byte, the count runs on in 32.
extern uint32_t WRAMPortAddress;

// Installs the handlers and registers the block "WRAM"; the port address
// starts at 0. The memory keeps what the buffer held.
void SFC_WRAM_Attach();
void SFC_WRAMReadLow(uint32_t address);
void SFC_WRAMWriteLow(uint32_t address);
void SFC_WRAMReadBank(uint32_t address);
void SFC_WRAMWriteBank(uint32_t address);
void SFC_ReadWRAMData(uint32_t low);
void SFC_WriteWRAMData(uint32_t low);
// The byte the port would read next, without moving the address.
uint8_t SFC_WRAM_PeekPort();
