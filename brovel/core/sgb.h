// SGB: the Super Game Boy interface, at one level only: the cartridge's
// program sees a Game Boy that has just started and receives, packet by
// packet, the header of the Game Boy cartridge loaded into it (a ".GB"
// file the loader places at RomImage + kGameboyOffset). No Game Boy runs
// behind the registers.
//
// Registers at $6000-$67FF of every system bank, by (address and $F): 0
// reads 0; 2 reads 1 after putting the next header packet into the packet
// buffer, 0 once the header is used up; 3 accepts writes; 4 written with
// $FF restarts the header; $F reads $61; every other access is open bus.
// $7000-$77FF read the 16-byte packet, $7800-$7FFF read 0. Packet and
// header position start at zero at program start and survive loads,
// resets and state files.
#pragma once

#include <cstdint>

namespace brovel {

// Header bytes from $0100 of the Game Boy image that the packets carry.
constexpr uint32_t kSgbHeaderEnd = 0x50;

struct TSgbState {
  uint8_t SgbPacket[16];    // command byte, check byte, 14 data bytes
  uint32_t SgbHeaderIndex;  // header bytes sent, from $0100
};
extern TSgbState SGB;

uint8_t SGB_ReadPort(uint8_t bank, uint16_t address);
void SGB_WritePort(uint8_t bank, uint16_t address, uint8_t value);
uint8_t SGB_ReadPacketByte(uint8_t bank, uint16_t address);
uint8_t SGB_ReadZero(uint8_t bank, uint16_t address);

// The interface in the cartridge view: pages $60-$67 the registers, $70-$77
// the packet, $78-$7F zero (reads only; the write entries stay).
void Gameboy_InstallHandlers();

}  // namespace brovel
