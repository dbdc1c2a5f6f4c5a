#include "frame/crc32.h"

namespace {

// Entry n: n shifted right 8 times, the polynomial XOR-ed in after each
// shift that drops a 1.
constexpr std::array<uint32_t, 256> BuildTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; n++) {
    uint32_t c = n;
    for (int k = 0; k < 8; k++) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    table[n] = c;
  }
  return table;
}

// Eight bytes a step: entry n of table k is the CRC of byte n followed by k
// zero bytes (table 0 is BuildTable's).
constexpr auto kSlices = [] {
  std::array<std::array<uint32_t, 256>, 8> t{};
  t[0] = BuildTable();
  for (size_t k = 1; k < 8; k++)
    for (uint32_t n = 0; n < 256; n++) t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
  return t;
}();

// Four bytes as a little-endian word, whatever the host's order.
inline uint32_t Word(const uint8_t* p) {
  return p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

constinit std::array<uint32_t, 256> CRC32Table = BuildTable();

void CRC32_InitTable() { CRC32Table = BuildTable(); }

uint32_t CRC32_Update(uint32_t crc, const void* data, size_t length) {
  if (length == 0) return crc;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  crc = ~crc;
  const auto& t = kSlices;
  for (; length >= 8; p += 8, length -= 8) {
    const uint32_t lo = crc ^ Word(p), hi = Word(p + 4);
    crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
          t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
  }
  for (size_t i = 0; i < length; i++) crc = CRC32Table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}
