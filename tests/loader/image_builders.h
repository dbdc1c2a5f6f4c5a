// Small synthetic images for the loader and Super Famicom tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "frame/common.h"
#include "platform/host.h"
#include "systems/agb/agb_header.h"
#include "systems/gb/dmg_header.h"

namespace loader_test {

using Bytes = std::vector<uint8_t>;

// A Super Famicom image whose every byte outside the internal header holds
// the number of its 32 KB page, so a bus read shows which page is mapped.
struct SFCImage {
  // 1 MB by default, which matches ROM size code 0x0A; the default header base lies in the first
  // 32 KB page.
  uint32_t Size = 0x100000;
  uint32_t HeaderBase = 0x7FB0;  // 0xFFB0 for HiROM images
  uint8_t MapMode = 0x20;
  uint8_t CartType = 0x00;
  uint8_t ROMSize = 0x0A;
  uint8_t RAMSize = 0x00;
  uint8_t Destination = 0x01;
  uint8_t OldMaker = 0x33;
  uint8_t Version = 0;
  uint8_t ExpansionRAM = 0;
  uint8_t SubType = 0;
  std::string Maker = "01";
  std::string GameCode = "ATSE";
  std::string Title = "TEST CARTRIDGE";
  uint16_t Checksum = 0x1234;

  Bytes Build() const {
    Bytes b(Size);
    // Each byte holds its page number, so offset 0x18000 holds 3. Only the header block and the
    // reset vector overwrite these values.
    for (uint32_t i = 0; i < Size; i++) b[i] = static_cast<uint8_t>(i >> 15);
    // An image too short for the header and vectors stays plain pages. The default base needs a
    // Size of at least 0x7FB0 + 0x50 = 0x8000.
    if (HeaderBase + 0x50 > Size) return b;
    uint8_t* h = b.data() + HeaderBase;
    std::memset(h, 0, 0x30);
    // Maker must hold at least two characters; the game code is cut to four.
    std::memcpy(h, Maker.data(), 2);
    std::memcpy(h + 2, GameCode.data(), GameCode.size() < 4 ? GameCode.size() : 4);
    h[0x0D] = ExpansionRAM;
    h[0x0F] = SubType;
    std::memset(h + 0x10, ' ', 21);
    // The title is padded with spaces to 21 bytes and cut at 21.
    std::memcpy(h + 0x10, Title.data(), Title.size() < 21 ? Title.size() : 21);
    h[0x25] = MapMode;
    h[0x26] = CartType;
    h[0x27] = ROMSize;
    h[0x28] = RAMSize;
    h[0x29] = Destination;
    h[0x2A] = OldMaker;
    h[0x2B] = Version;
    // Both the complement and the checksum are stored low byte first: 0x1234 gives CB ED, then 34
    // 12.
    uint16_t complement = static_cast<uint16_t>(~Checksum);
    h[0x2C] = static_cast<uint8_t>(complement);
    h[0x2D] = static_cast<uint8_t>(complement >> 8);
    h[0x2E] = static_cast<uint8_t>(Checksum);
    h[0x2F] = static_cast<uint8_t>(Checksum >> 8);
    // At the default base these bytes are file offsets 0x7FFC and 0x7FFD.
    h[0x4C] = 0x00;  // reset vector $8000
    h[0x4D] = 0x80;
    return b;
  }
};

// A game database ("DBM2") of two records: another image's first, then the
// one named.
inline Bytes GameDatabaseFile(uint32_t crc, uint32_t size, uint8_t region, const char* gameCode, uint8_t prefix,
                              const char* board, uint8_t option) {
  // Count 2 sits at offset 4. Both records carry the same region and board data and zero pool
  // offsets, so only the key tells them apart and the named image's texts are empty.
  Bytes db(24, 0);
  std::memcpy(db.data(), "DBM2", 4);
  db[4] = 2;
  auto record = [&](uint32_t c, uint32_t s) {
    Bytes r(75, 0);
    for (int i = 0; i < 4; i++) r[i] = static_cast<uint8_t>(c >> (8 * i));
    for (int i = 0; i < 4; i++) r[4 + i] = static_cast<uint8_t>(s >> (8 * i));
    r[16] = region;
    // Both strings go in without terminators, into fields 4 and 16 bytes wide.
    std::memcpy(r.data() + 17, gameCode, std::strlen(gameCode));
    r[40] = prefix;
    std::memcpy(r.data() + 41, board, std::strlen(board));
    r[57] = option;
    db.insert(db.end(), r.begin(), r.end());
  };
  record(crc ^ 1, size);  // another image first
  record(crc, size);
  db.push_back(0);  // the pool
  return db;
}

inline Bytes Concat(const Bytes& a, const Bytes& b) {
  Bytes out(a.size() + b.size());
  std::copy(a.begin(), a.end(), out.begin());
  std::copy(b.begin(), b.end(), out.begin() + static_cast<long>(a.size()));
  return out;
}

// Puts 512 zero bytes ahead of the image.
inline Bytes WithCopierHeader(const Bytes& image) { return Concat(Bytes(512, 0), image); }

// 512-byte $AA $BB block header.
inline Bytes BlockHeader(uint16_t blocks, uint8_t flags, uint8_t type = 4) {
  // Block count little-endian at 0 and 1, flags at 2, the AA BB marker at 8 and 9, type at 10; all
  // other bytes are zero.
  Bytes h(512, 0);
  h[0] = static_cast<uint8_t>(blocks);
  h[1] = static_cast<uint8_t>(blocks >> 8);
  h[2] = flags;
  h[8] = 0xAA;
  h[9] = 0xBB;
  h[10] = type;
  return h;
}

// A Game Boy image with the logo and a header.
inline Bytes GameBoyImage(uint32_t size, uint8_t type, uint8_t romCode, uint8_t ramCode,
                          const char* title = "GBTEST") {
  // size must reach 0x150 to cover the header writes. The title goes in without a terminator onto
  // zero bytes.
  Bytes b(size, 0);
  std::memcpy(b.data() + 0x104, DMGLogo, sizeof(DMGLogo));
  std::memcpy(b.data() + 0x134, title, std::strlen(title));
  b[0x144] = '0';
  b[0x145] = '1';
  b[0x147] = type;
  b[0x148] = romCode;
  b[0x149] = ramCode;
  b[0x14A] = 1;
  // Licensee 0x33 sends readers to the maker code "01" at 0x144.
  b[0x14B] = 0x33;
  b[0x14C] = 2;
  b[0x14D] = 0x5A;
  b[0x14E] = 0xBE;
  b[0x14F] = 0xEF;
  return b;
}

inline Bytes GameBoyAdvanceImage(uint32_t size) {
  Bytes b(size, 0);
  std::memcpy(b.data() + 4, AGBLogo, sizeof(AGBLogo));
  std::memcpy(b.data() + 0xA0, "AGBTESTTITLE", 12);
  std::memcpy(b.data() + 0xAC, "ATSE", 4);
  std::memcpy(b.data() + 0xB0, "01", 2);
  // size must exceed 0xBC; version 3 lands at 0xBC.
  b[0xBC] = 3;
  return b;
}

inline Bytes INESImage(uint8_t prg16k, uint8_t chr8k, uint8_t flags6, uint8_t flags7, uint8_t byte9) {
  // Fills the body with 0xEA and zeroes the 16 header bytes before the magic and counts go in;
  // byte 8 stays 0.
  Bytes b(16 + prg16k * 16384u + chr8k * 8192u, 0xEA);
  std::fill_n(b.begin(), 16, 0);
  std::memcpy(b.data(), "NES\x1A", 4);
  b[4] = prg16k;
  b[5] = chr8k;
  b[6] = flags6;
  b[7] = flags7;
  b[9] = byte9;
  return b;
}

// Records the message boxes shown while it lives.
class MessageBoxCapture {
 public:
  struct Box {
    std::string Text, Caption;
    THostIcon Icon;
  };
  // Installs Record, keeps the old handler for the destructor and empties the list. Boxes is
  // static, so nested captures share and clear one list, and entries outlive the capture.
  MessageBoxCapture() { previous_ = Host_SetMessageBoxProc(Record); Boxes().clear(); }
  ~MessageBoxCapture() { Host_SetMessageBoxProc(previous_); }
  static std::vector<Box>& Boxes() {
    static std::vector<Box> boxes;
    return boxes;
  }

 private:
  static THostAnswer Record(const std::string& text, const std::string& caption, THostIcon icon,
                            THostButtons) {
    Boxes().push_back({text, caption, icon});
    // Answers OK whatever buttons were offered.
    return HOST_ANSWER_OK;
  }
  THostMessageBoxProc previous_;
};

}  // namespace loader_test
