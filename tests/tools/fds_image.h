// Famicom Disk System images built in the tests, as the drive lays out a
// side: blocks with their code bytes, each side padded to 65536 bytes,
// with or without the 16-byte "FDS" file header. The quarne tests check
// the reports of these images, and the quarne fuzz target's seed is one.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace fds_image {

using Bytes = std::vector<uint8_t>;

// The block CRC as the drive computes it: 16-bit register from 0, reflected
// polynomial $8408, bits least significant first, $80 fed in first.
inline uint16_t Crc16Bits(uint16_t crc, const Bytes& bytes) {
  for (uint8_t b : bytes)
    for (int i = 0; i < 8; i++) {
      uint32_t t = crc ^ ((b >> i) & 1);
      crc = static_cast<uint16_t>((t >> 1) ^ ((t & 1) ? 0x8408 : 0));
    }
  return crc;
}

inline uint16_t BlockCrcOf(uint8_t code, const Bytes& body) {
  Bytes block{0x80, code};
  block.insert(block.end(), body.begin(), body.end());
  return Crc16Bits(0, block);
}

// Changes the last two bytes of a data block's body so that its CRC is target.
inline void ForceDataCrc(Bytes& body, uint16_t target) {
  Bytes prefix{0x80, 0x04};
  prefix.insert(prefix.end(), body.begin(), body.end() - 2);
  uint16_t start = Crc16Bits(0, prefix);
  for (uint32_t v = 0; v < 0x10000; v++) {
    Bytes tail{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    if (Crc16Bits(start, tail) == target) {
      body[body.size() - 2] = tail[0];
      body[body.size() - 1] = tail[1];
      return;
    }
  }
  std::abort();  // two free bytes reach every CRC
}

struct TFile {
  uint8_t Number, Id;
  const char* Name;  // 8 characters
  uint16_t Load;
  uint8_t Kind;
  Bytes Data;
};

struct TSide {
  uint8_t Maker = 0xB1;
  const char* Code = "001 ";
  uint8_t Version = 0, SideNo = 0, DiskNo = 0;
  uint8_t Mastered[3] = {0x61, 0x04, 0x1A};  // year of era, month, day (BCD)
  uint8_t Created[3] = {0x02, 0x12, 0x31};
  uint8_t Amount = 2;
  std::vector<TFile> Files;
};

inline Bytes FileHeaderBody(const TFile& f) {
  Bytes h(15, 0);
  h[0] = f.Number;
  h[1] = f.Id;
  std::memcpy(&h[2], f.Name, 8);
  h[10] = static_cast<uint8_t>(f.Load);
  h[11] = static_cast<uint8_t>(f.Load >> 8);
  h[12] = static_cast<uint8_t>(f.Data.size());
  h[13] = static_cast<uint8_t>(f.Data.size() >> 8);
  h[14] = f.Kind;
  return h;
}

// The blocks of one side, without the padding to $10000.
inline Bytes SideBlocks(const TSide& s) {
  Bytes info(56, 0);
  info[0] = 0x01;
  std::memcpy(&info[1], "*NINTENDO-HVC*", 14);
  info[1 + 14] = s.Maker;
  std::memcpy(&info[1 + 15], s.Code, 4);
  info[1 + 19] = s.Version;
  info[1 + 20] = s.SideNo;
  info[1 + 21] = s.DiskNo;
  std::memcpy(&info[1 + 30], s.Mastered, 3);
  std::memcpy(&info[1 + 43], s.Created, 3);
  Bytes b = info;
  b.push_back(0x02);
  b.push_back(s.Amount);
  for (const TFile& f : s.Files) {
    b.push_back(0x03);
    Bytes h = FileHeaderBody(f);
    b.insert(b.end(), h.begin(), h.end());
    b.push_back(0x04);
    b.insert(b.end(), f.Data.begin(), f.Data.end());
  }
  return b;
}

inline Bytes Image(const std::vector<TSide>& sides, bool fileHeader = false) {
  Bytes image;
  if (fileHeader) {
    image = {'F', 'D', 'S', 0x1A, static_cast<uint8_t>(sides.size())};
    image.resize(16, 0);
  }
  for (const TSide& s : sides) {
    Bytes b = SideBlocks(s);
    b.resize(0x10000, 0);
    image.insert(image.end(), b.begin(), b.end());
  }
  return image;
}

// The license file every disk starts with (the header bytes of a real disk).
inline TFile LicenseFile() {
  TFile f{0, 0, "KYODAKU-", 0x2800, 2, Bytes(224, 0x5A)};
  ForceDataCrc(f.Data, 0xE353);
  return f;
}

inline TFile File(uint8_t number, const char* name, uint16_t load, uint8_t kind, size_t size, uint16_t crc) {
  TFile f{number, number, name, load, kind, Bytes(size, static_cast<uint8_t>(0x30 + number))};
  ForceDataCrc(f.Data, crc);
  return f;
}

// The first known row: license file, then a file whose data block matches
// the list but whose header block does not, then one past the list.
inline TSide KnownSide() {
  TSide s;
  s.Files = {LicenseFile(), File(1, "MAIN    ", 0x6000, 0, 0x100, 0x5DA3), File(2, "CHR     ", 0x0000, 1, 16, 0x1234)};
  return s;
}

// Side B of a second disk, of a maker whose key is in no row.
inline TSide SecondSide() {
  TSide b;
  b.Maker = 0xCA;
  b.Code = "ABCE";
  b.SideNo = 1;
  b.DiskNo = 1;
  b.Amount = 1;
  b.Files = {File(0, "BOOT    ", 0x6000, 7, 2, 0xBEEF)};
  return b;
}


}  // namespace fds_image
