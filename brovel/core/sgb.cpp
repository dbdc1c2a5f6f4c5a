/*
 * Feeds a cartridge program the Game Boy image's header in 16-byte packets: writing $FF to port 4
 * rewinds, each read of port 2 builds the next packet, and pages $70-$77 read it back.
 */
#include "brovel/core/sgb.h"

#include "brovel/core/bus.h"
#include "brovel/core/gamepak.h"

namespace brovel {

TSgbState SGB{};

namespace {

// Puts the next 14 header bytes into the packet; false once none is left.
bool NextPacket() {
  uint8_t* packet = SGB.SgbPacket;
  // Once the header is used up, the packet keeps its last contents.
  if (SGB.SgbHeaderIndex >= kSgbHeaderEnd) return false;
  // The command byte steps by 2, so after the restart's $EF the first packet carries $F1.
  packet[0] = static_cast<uint8_t>(packet[0] + 2);
  packet[1] = 0;
  for (uint32_t k = 2; k < 16; k++) {
    if (SGB.SgbHeaderIndex < kSgbHeaderEnd) {
      packet[k] = RomImage[kGameboyOffset + 0x100 + SGB.SgbHeaderIndex];
      // The check byte is the 8-bit sum of the data bytes.
      packet[1] = static_cast<uint8_t>(packet[1] + packet[k]);
      SGB.SgbHeaderIndex++;
    } else {
      packet[k] = 0;
    }
  }
  return true;
}

}  // namespace

uint8_t SGB_ReadPort(uint8_t bank, uint16_t address) {
  switch (address & 0xF) {
    case 0x0: return 0;
    case 0x2: return NextPacket() ? 1 : 0;
    case 0xF: return 0x61;
    default: return OpenBusRead(bank, address);
  }
}

void SGB_WritePort(uint8_t bank, uint16_t address, uint8_t value) {
  switch (address & 0xF) {
    case 0x3: break;
    case 0x4:
      if (value == 0xFF) {
        SGB.SgbPacket[0] = 0xEF;
        // Starting at $0104, the 76 remaining header bytes fill six packets, and the last one is
        // padded with zeros.
        SGB.SgbHeaderIndex = 4;
      }
      break;
    default: OpenBusWrite(bank, address, value); break;
  }
}

uint8_t SGB_ReadPacketByte(uint8_t, uint16_t address) { return SGB.SgbPacket[address & 0xF]; }
uint8_t SGB_ReadZero(uint8_t, uint16_t) { return 0; }

void Gameboy_InstallHandlers() {
  Cart_SetPages(0x60, 0x67, SGB_ReadPort, SGB_WritePort);
  Cart_SetPages(0x70, 0x77, SGB_ReadPacketByte, nullptr);
  Cart_SetPages(0x78, 0x7F, SGB_ReadZero, nullptr);
}

}  // namespace brovel
