// Super Game Boy interface: the module "SFC-SGB". Only the part that hands
// the Game Boy cartridge's header to the Super Famicom program is here: the
// 76 header bytes ($0104-$014F of the Game Boy image, which lies at file
// offset $400000 of the loaded image) go out as a stream of 16-byte packets
// fetched one at a time, beside a version register and a 512-byte
// character area. No Game Boy runs behind it.
#pragma once

#include <cstdint>

#include "frame/chip.h"
#include "frame/state.h"

extern TChipRecord SGBChip;

constexpr uint32_t kSGBHeaderOffset = 0x400104;
constexpr uint32_t kSGBHeaderSize = 76;

// The block "SGB1" (544 bytes) is the record's first fields as they stand;
// Position travels in the extra block "SGBP".
struct TSGBState {
  uint8_t Reserved[16] = {};
  uint8_t Packet[16] = {};  // header, checksum, 14 data bytes
  uint8_t Characters[512] = {};
  uint32_t Position = 0;  // next header byte to send (0-76)
};
extern TSGBState SGB;
inline uint32_t& SGBPosition = SGB.Position;

void SGB_Attach();
// A read of $6002: 1 when a packet was fetched, 0 when the header is sent.
uint8_t SGB_FetchPacket();
void SGB_PackExtraBlock(TStatePack& p);
