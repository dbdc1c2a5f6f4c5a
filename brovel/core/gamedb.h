// GameDB: "Brovel.db", the game database in the program's folder. The
// loader looks every image up by its CRC-32 and size and takes from the
// matching entry the game's name, country, version, dump status and
// board. The file is only read; a missing one leaves every image unknown.
//
// Layout (little-endian): Count (u32); Count index entries of 16 bytes
// (RomSize, Crc32, Offset into the record area, Value); the record area,
// 256-byte records at the offsets the index gives (byte 0 the length of the
// game's name, the name after it).
#pragma once

#include <cstdint>
#include <string>

namespace brovel {

constexpr const char* kGameDbFileName = "Brovel.db";
constexpr uint32_t kGameDbIndexEntrySize = 16;
constexpr uint32_t kGameDbRecordSize = 256;

// Fields of an entry's Value.
inline uint8_t GameDb_Country(int32_t value) { return static_cast<uint8_t>(value & 0x1F); }
inline uint8_t GameDb_Version(int32_t value) { return static_cast<uint8_t>((value >> 5) & 7); }
inline uint8_t GameDb_DumpStatus(int32_t value) { return static_cast<uint8_t>((value >> 16) & 0xF); }
inline uint8_t GameDb_Board(int32_t value) { return static_cast<uint8_t>(static_cast<uint32_t>(value) >> 24); }
constexpr uint8_t kDumpVerified = 1;

// value := -1; then the first index entry with both keys equal gives its
// record (256 bytes; zeros where the file ends early) and its value. The
// record is left as it is when nothing matches or the file is missing.
void Cart_LookupDatabase(uint32_t crc, uint32_t size, uint8_t* record, int32_t& value);

}  // namespace brovel
