/*
 * Reads a .crt image from ImageBase. Both cartridge areas are cleared, the signature is checked
 * and the EXROM and GAME bytes set the mode. It then walks CHIP packets from the header-length
 * offset, copying each into ROML or ROMH through PlacePacket. A packet that can't be placed is
 * logged with its offset and skipped, while a too-short length or truncated data ends the walk.
 * The memory map is rebuilt before the type's board is attached.
 */
#include "systems/c64/c64_crt.h"

#include <cstring>

#include "frame/chip.h"
#include "frame/common.h"
#include "frame/image.h"
#include "frame/log.h"
#include "systems/c64/c64_cartboards.h"
#include "systems/c64/c64_map.h"

namespace {

constexpr uint64_t kHeaderSize = 64;
constexpr uint64_t kPacketHead = 16;

uint32_t GetBE16(const uint8_t* p) { return static_cast<uint32_t>(p[0] << 8 | p[1]); }
uint32_t GetBE32(const uint8_t* p) { return GetBE16(p) << 16 | GetBE16(p + 2); }

void Report(const char* what, uint64_t offset) {
  TShortStr line("CRT: ");
  Common_PStrAppendPChar(line, what);
  Common_PStrAppendPChar(line, " (packet at offset ");
  Common_PStrAppendDecimal(line, static_cast<int64_t>(offset));
  Common_PStrAppendChar(line, ')');
  Log_ColourLine(12, line);
}

// 64-bit arithmetic keeps a bank number up to $FFFF from wrapping the product.
bool Fits(uint32_t bank, uint32_t count) {
  return static_cast<uint64_t>(bank) * kC64BankSize + count <= kC64CartAreaSize;
}

// Copies count bytes into bank of a cartridge area; false when they would
// pass the area's end.
bool Place(uint8_t* area, uint32_t bank, const uint8_t* data, uint32_t count) {
  if (!Fits(bank, count)) return false;
  std::memcpy(area + static_cast<uint64_t>(bank) * kC64BankSize, data, count);
  return true;
}

void PlacePacket(const uint8_t* packet, uint64_t offset) {
  const uint32_t bank = GetBE16(packet + 10);
  const uint32_t load = GetBE16(packet + 12);
  const uint32_t size = GetBE16(packet + 14);
  const uint8_t* data = packet + kPacketHead;
  bool placed = true;
  // A $4000-byte packet at $8000 puts its first 8 KB in ROML's bank and the rest in ROMH's; Fits
  // runs first so ROML is not written when ROMH's part would fail.
  if (load == 0x8000) {
    // A 16 KB packet fills ROML's bank and ROMH's, or neither.
    if (size > kC64BankSize)
      placed = Fits(bank, size - kC64BankSize) && Place(C64_ROML, bank, data, kC64BankSize) &&
               Place(C64_ROMH, bank, data + kC64BankSize, size - kC64BankSize);
    else
      placed = Place(C64_ROML, bank, data, size);
  } else if (load == 0xA000 || load == 0xE000) {
    if (size > kC64BankSize) {
      Report("ROMH packet larger than 8 KB skipped", offset);
      return;
    }
    placed = Place(C64_ROMH, bank, data, size);
  } else {
    Report("packet with an unknown load address skipped", offset);
    return;
  }
  if (!placed) Report("packet past the last bank skipped", offset);
}

}  // namespace

void C64_LoadCRT() {
  C64Cart.ROMLBank = 0;
  C64Cart.ROMHBank = 0;
  Common_ZeroBytes(C64_ROML, kC64CartAreaSize);
  Common_ZeroBytes(C64_ROMH, kC64CartAreaSize);
  const uint8_t* image = ImageBase;
  const uint64_t size = ImageSize > 0 ? static_cast<uint64_t>(ImageSize) : 0;
  if (size < kHeaderSize || std::memcmp(image, "C64 CARTRIDGE   ", 16) != 0) return;
  const uint8_t exrom = image[24];
  const uint8_t game = image[25];
  // GAME 0 adds Ultimax and EXROM 0 adds 8K, so both low gives the sum of the two.
  C64Cart.Mode = static_cast<uint8_t>((game == 0 ? C64_CART_ULTIMAX : 0) + (exrom == 0 ? C64_CART_8K : 0));
  uint64_t position = GetBE32(image + 16);
  while (position + kPacketHead <= size && std::memcmp(image + position, "CHIP", 4) == 0) {
    const uint8_t* packet = image + position;
    const uint32_t length = GetBE32(packet + 4);
    // A length of 0 would leave position unchanged and repeat the same packet forever.
    if (length < kPacketHead) {
      Report("packet length below 16 ends the cartridge", position);
      break;
    }
    // The bound uses the size field, not the packet length, since the size is what PlacePacket
    // copies.
    if (position + kPacketHead + GetBE16(packet + 14) > size) {
      Report("packet runs past the end of the file", position);
      break;
    }
    PlacePacket(packet, position);
    position += length;
  }
  C64_UpdateMemoryMap();
  // The hardware type sits at offset 22; types without a board attach nothing.
  if (TChipRecord* board = C64_CartBoardFor(static_cast<uint16_t>(GetBE16(image + 22)))) Chip_Attach(*board);
}
