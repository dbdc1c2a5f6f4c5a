// CRC-32 (reflected polynomial 0xEDB88320, as in zlib and PNG).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Built at compile time; CRC32_InitTable builds it again (the same values).
extern std::array<uint32_t, 256> CRC32Table;

void CRC32_InitTable();
// Continues crc over length bytes; inverts on entry and on exit, so the CRC
// of a whole buffer is CRC32_Update(0, data, length) and a CRC can be carried
// across pieces. Length 0 returns crc unchanged.
uint32_t CRC32_Update(uint32_t crc, const void* data, size_t length);
