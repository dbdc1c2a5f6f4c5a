/*
 * Reads an image with a Game Doctor header and wires the cartridge view from the header's map.
 * Cart_LoadGd3 drives the load: it reads as many 1 MB pieces as the largest ROM code reaches,
 * opening the next part file whenever one runs dry, then WireMap points each bank half at its 512
 * KB chunk in RomImage. The internal header, the checksum and the CRC are then read through
 * Cart_RomAddressGd3, so they see the image as the map places it, in the order of Gd3BankOrder.
 */
#include "brovel/core/gd3.h"

#include <algorithm>
#include <cstdio>

#include "brovel/core/gamepak.h"
#include "frame/crc32.h"
#include "platform/host.h"

namespace brovel {

namespace {

// A piece holds two chunks, so piece k covers codes $20+2k and $21+2k.
constexpr uint32_t kPieceSize = 1u << 20;   // one read of the image
constexpr uint32_t kChunkSize = 0x80000;    // what a map code selects
// Chunks at or past the end of RomImage (codes for chunks 24-31) stay
// unmapped: they read open bus.
constexpr uint32_t kChunkLimit = kRomImageSize / kChunkSize;
constexpr uint8_t kLowGroups[8] = {0x4, 0x5, 0x6, 0x7, 0xC, 0xD, 0xE, 0xF};

const char* const kNamingText =
    "The specified file does not conform to naming constraints as specified\rfor Game Doctor split files. "
    "Please rename the affected files and try again.  \rRefer to the Users Guide for further information.";
const char* const kMissingText =
    "Super Brovel could not find a file required by the Game Doctor header.  \rPlease make sure all the "
    "required files reside in the same directory.";

// With 24 chunks in RomImage, only codes $20-$37 count as ROM.
inline bool IsRom(uint8_t code) { return (code & 0xE0) == 0x20 && (code & 0x1F) < kChunkLimit; }
inline bool IsRam(uint8_t code) { return (code & 0xE0) == 0x40; }
inline uintptr_t ChunkBase(uint8_t code) {
  return reinterpret_cast<uintptr_t>(RomImage) + (code & 0x1Fu) * kChunkSize;
}

// Reads the pieces the map needs, continuing into the next parts; the bytes
// read.
uint32_t ReadPieces() {
  uint32_t total = 0;
  // The mask $C0 already left out RAM and higher codes, so without bit $20 no code names ROM.
  if (!(Cart.Gd3MaxRomCode & 0x20)) return 0;
  for (uint32_t k = 0; k < 12; k++) {
    // Example: with a largest code of $25, pieces 0-2 ($20, $22, $24) are read, but piece 3 ($26)
    // is not.
    if (Cart.Gd3MaxRomCode < 0x20 + 2 * k || !Cart.ImageFile) continue;
    uint8_t* piece = RomImage + k * kPieceSize;
    size_t got = std::fread(piece, 1, kPieceSize, Cart.ImageFile);
    // A read of nothing means this part ended, so the same piece is read from the next part. On a
    // bad name or a missing file, the piece is skipped, and later pieces find no file.
    if (got == 0) {
      std::fclose(Cart.ImageFile);
      Cart.ImageFile = nullptr;
      if (!Cart_Gd3NextPartName(Cart.Gd3FileName)) {
        Host_MessageBox(kNamingText, "Load Gamepak", HOST_ICON_ERROR);
        continue;
      }
      Cart.ImageFile = Host_OpenRegularFile(Cart.Gd3FileName);
      if (!Cart.ImageFile) {
        Host_MessageBox(kMissingText, "Load Gamepak", HOST_ICON_ERROR);
        continue;
      }
      got = std::fread(piece, 1, kPieceSize, Cart.ImageFile);
      Cart.ImageSize += static_cast<uint32_t>(got);
    }
    total += static_cast<uint32_t>(got);
  }
  return total;
}

void WireMap() {
  const uint8_t* h = CopierHeader;
  // Groups whose code is neither ROM nor RAM keep open bus.
  Common_FillPointers(Bus.CartBankRead, &OpenBusRead, 512);
  Common_FillPointers(Bus.RomBankBase, reinterpret_cast<uintptr_t>(RomImage), 512);
  // Any other battery type leaves SramSize as it was.
  if (h[16] == 0x80) Cart.SramSize = 32 * 1024;
  if (h[16] == 0x81) Cart.SramSize = 8 * 1024;
  if (h[16] == 0x82) Cart.SramSize = 2 * 1024;
  Cart.RomAddressOf = Cart_RomAddressGd3;
  for (uint32_t g = 0; g < 16; g++) {
    const uint8_t code = h[17 + g];
    const uint32_t first = 16 * g, last = first + 15;
    // Example: code $21 at group 2 puts bank $23 $8000 at RomImage + $80000 + 3 x $8000 = $98000.
    if (IsRom(code)) {
      for (uint32_t j = 0; j < 16; j++) {
        Bus.CartBankRead[256 + first + j] = Cart_ReadROMHi;
        // Address $8000 reaches the chunk's byte j x $8000.
        Bus.RomBankBase[256 + first + j] = ChunkBase(code) + j * 0x8000 - 0x8000;
      }
    } else if (IsRam(code)) {
      Cart_SetBanks(first, last, false, true, Cart_ReadSramLo, Cart_WriteSramLo);
    }
  }
  for (uint32_t i = 0; i < 8; i++) {
    const uint8_t code = h[33 + i];
    const uint32_t first = 16 * kLowGroups[i], last = first + 15;
    // Low halves start at address $0000, so no $8000 is taken off.
    if (IsRom(code)) {
      for (uint32_t j = 0; j < 16; j++) {
        Bus.CartBankRead[first + j] = Cart_ReadROM;
        Bus.RomBankBase[first + j] = ChunkBase(code) + j * 0x8000;
      }
    } else if (IsRam(code)) {
      Cart_SetBanks(first, last, true, false, Cart_ReadSramLo, Cart_WriteSramLo);
    }
  }
  const uint16_t windows = static_cast<uint16_t>(h[41] | (h[42] << 8));
  for (uint32_t g = 0; g < 16; g++) {
    // Bit g opens the $6000-$7FFF window of group g for battery RAM.
    if (!((windows >> g) & 1)) continue;
    Bus.ChipWindowRead[g] = Cart_ReadSramHi;
    Bus.ChipWindowWrite[g] = Cart_WriteSramHi;
  }
}

}  // namespace

uint8_t Cart_Gd3MaxRomCode(const uint8_t* bytes, uint32_t count, uint8_t mask) {
  uint8_t best = 0;
  for (uint32_t i = 0; i < count; i++)
    if (!(bytes[i] & mask) && bytes[i] > best) best = bytes[i];
  return best;
}

bool Cart_Gd3NextPartName(std::string& name) {
  const size_t slash = name.find_last_of('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = name.find('.', start);
  const size_t stem = (dot == std::string::npos ? name.size() : dot) - start;
  const size_t ext = dot == std::string::npos ? 0 : name.size() - dot - 1;
  // Example: "ABCDEFGA.078" becomes "ABCDEFGB.078", while "GAME.SFC" fails on its 4-character
  // stem.
  if (stem != 8 || ext > 3) return false;
  name[start + 7] = static_cast<char>(name[start + 7] + 1);
  return true;
}

const uint8_t* Cart_RomAddressGd3(uint8_t bank, uint16_t address) {
  // Bit 15 of the address picks the half: entries 0-255 serve $0000-$7FFF, and entries 256-511
  // serve $8000-$FFFF.
  return reinterpret_cast<const uint8_t*>(Bus.RomBankBase[bank + ((address & 0x8000) ? 256 : 0)] + address);
}

uint16_t Cart_SumGd3(uint32_t count, uint32_t start) {
  uint32_t sum = 0;
  auto add = [&sum](const uint8_t* p) {
    for (uint32_t i = 0; i < 0x8000; i++) sum += p[i];
  };
  for (uint32_t i = 0; i < count; i++) {
    const uint8_t bank = Cart.Gd3BankOrder[i];
    add(Cart.RomAddressOf(bank, static_cast<uint16_t>(start)));
    // With start 0 (HiROM), each bank adds both halves, 64 KB.
    if (start == 0) add(Cart.RomAddressOf(bank, 0x8000));
  }
  return static_cast<uint16_t>(sum);
}

void Cart_LoadGd3() {
  Cart.Gd3MaxRomCode = Cart_Gd3MaxRomCode(CopierHeader + 17, 24, 0xC0);
  Cart.Gd3FileName = Cart.CartFileName;
  const uint32_t bytesRead = ReadPieces();
  WireMap();

  Common_MoveBytes(Cart.CartHeader, Cart.RomAddressOf(0, 0xFFC0), 32);
  Cart_TitleText(Cart.CartHeader + kHdrTitle, Cart.CartTitle);
  const uint8_t map = Cart.CartHeader[kHdrMap];
  const bool hirom = map == 0x21 || map == 0x31;
  Cart.CartHiRom = hirom ? 1 : 0;

  // Banks of 32 KB (LoROM) or 64 KB (HiROM) that received data, at most the
  // 128 that the order and RomSizeTable cover.
  const uint32_t banks = (bytesRead >> 15) >> (hirom ? 1 : 0);
  // Example: 3 MB read as HiROM is 96 halves of 32 KB, which makes 48 banks, so CartLastBank is
  // 47.
  Cart.CartLastBank = banks == 0 ? 0 : std::min<uint32_t>(banks - 1, 127);
  for (uint32_t i = 0; i < 256; i++) {
    const uint32_t n = i & 0x7F;
    // HiROM runs $C0-$FF and then $00-$3F, while LoROM runs $80-$FF. The order repeats every 128
    // entries.
    Cart.Gd3BankOrder[i] = static_cast<uint8_t>(hirom ? (n < 64 ? 0xC0 + n : n - 64) : 0x80 + n);
  }
  Cart.ChecksumStart = hirom ? 0 : 0x8000;
  // RomSizeTable raises the count to a power of two, so 48 banks are summed as 64.
  Cart.CartChecksum = Cart_SumGd3(RomSizeTable[Cart.CartLastBank], Cart.ChecksumStart);

  // The CRC in the copier's order, low halves first for HiROM.
  uint32_t remaining = Cart.ImageSize, piece = 0x8000;
  // Each step takes 32 KB or whatever is left of ImageSize. After a short step, later steps add
  // nothing.
  auto add = [&](uint8_t bank, uint16_t address) {
    piece = std::min(piece, remaining);
    Cart.RomCrc32 = CRC32_Update(Cart.RomCrc32, Cart.RomAddressOf(bank, address), piece);
    remaining -= piece;
  };
  for (uint32_t i = 0; i <= Cart.CartLastBank; i++) {
    if (hirom) add(Cart.Gd3BankOrder[i], 0x0000);
    add(Cart.Gd3BankOrder[i], 0x8000);
  }
  Cart.GameLoaded = 1;
}

}  // namespace brovel
