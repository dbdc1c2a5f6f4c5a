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

}  // namespace

constinit std::array<uint32_t, 256> CRC32Table = BuildTable();

void CRC32_InitTable() { CRC32Table = BuildTable(); }

uint32_t CRC32_Update(uint32_t crc, const void* data, size_t length) {
  if (length == 0) return crc;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  crc = ~crc;
  for (size_t i = 0; i < length; i++) crc = CRC32Table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}
