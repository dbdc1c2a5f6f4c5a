// The game database "morvane.db" in the program folder: known cartridge
// images keyed by CRC-32 and size, with name, developer, publisher, release
// date, genre, players, price, region, game code and cartridge board.
//
// File layout (little-endian): "DBM2", signed 32-bit record count, 16
// reserved bytes, then count records of 75 bytes, then the string pool (one
// length byte and that many bytes of UTF-8 per string; offsets count from the
// pool's start, 0 is no string).
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/common.h"

constexpr size_t kGameDBHeaderSize = 24;
constexpr size_t kGameDBRecordSize = 75;
constexpr size_t kGameDBPoolSize = 1048576;

struct TGameDBHeader {
  char Magic[4];  // "DBM2"
  int32_t Count;
  uint8_t Reserved[16];
};

// One record, as read field by field from its 75 file bytes.
struct TGameDBRecord {
  uint32_t Crc32;           // 0
  uint32_t Size;            // 4
  uint8_t Reserved1[8];     // 8
  uint8_t Region;           // 16: 0-17 destination, 128-152 publisher serial prefix, 255 none
  char GameCode[4];         // 17: first byte 0 means none
  uint8_t Revision;         // 21
  int32_t NameOffset;       // 22
  int32_t DeveloperOffset;  // 26
  int32_t PublisherOffset;  // 30
  uint16_t ReleaseDate;     // 34: DOS date, 0 none
  uint8_t Genre;            // 36
  uint8_t Players;          // 37
  uint16_t Price;           // 38: yen, 0 none
  uint8_t BoardPrefix;      // 40
  char BoardName[16];       // 41
  uint8_t BoardOption;      // 57
  uint8_t Reserved2[17];    // 58
};

extern TGameDBHeader GameDBHeader;
// The record of the last look-up (on a miss, the last record read).
extern TGameDBRecord GameDBRecord;
// The pool of the last successful look-up and how many of its bytes the file
// held.
extern uint8_t GameDBPool[kGameDBPoolSize];
extern uint32_t GameDBPoolSize;
// The loader's note of whether the loaded image was found; the ROM
// information dialog reads GameDBRecord and the pool only while it is set.
extern bool GameDBFound;

// Scans the records from the start; the first with this CRC-32 and size wins
// and its pool is read. False when the file is missing, not a database or
// has no such record; nothing is reported in any case.
bool GameDB_Lookup(uint32_t crc, uint32_t size);

// The pool string at offset (UTF-8, as stored). Empty for an offset not
// above 0, and for a string that does not lie wholly inside the pool read.
void GameDB_PoolString(int32_t offset, TShortStr& out);
// Keeps '-', digits and letters (upper-cased) of length bytes, in order.
void GameDB_NormalizeCode(TShortStr& out, size_t length, const void* text);
void GameDB_YearText(uint16_t date, TShortStr& out);
void GameDB_DateText(uint16_t date, TShortStr& out);
void GameDB_PlayersText(uint8_t players, TShortStr& out);
void GameDB_GenreText(uint8_t genre, TShortStr& out);
void GameDB_PriceText(uint16_t price, TShortStr& out);
