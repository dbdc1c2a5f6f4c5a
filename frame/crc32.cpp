#include "frame/crc32.h"

uint32_t CRC32Table[256];

namespace {
struct CRC32Init {
  CRC32Init() { CRC32_InitTable(); }
};
CRC32Init crcInit;
}  // namespace

void CRC32_InitTable() {
  for (uint32_t n = 0; n < 256; n++) {
    uint32_t c = n;
    for (int k = 0; k < 8; k++) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    CRC32Table[n] = c;
  }
}

uint32_t CRC32_Update(uint32_t crc, const void* data, size_t length) {
  if (length == 0) return crc;
  if (CRC32Table[1] == 0) CRC32_InitTable();  // used before this unit's initialization
  const uint8_t* p = static_cast<const uint8_t*>(data);
  crc = ~crc;
  for (size_t i = 0; i < length; i++) crc = CRC32Table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}
