/*
 * Reads the game database file and turns a record's packed fields into display text. GameDB_Lookup
 * checks the header magic, scans the fixed-size records for the first one matching a CRC-32 and
 * size, then seeks past all declared records and reads the string pool into GameDBPool.
 * GameDB_PoolString later takes length-prefixed strings out of that pool by offset, so it only
 * gives text after a successful look-up. The date, players, genre and price formatters each
 * rebuild their TShortStr from scratch and leave it empty when the field is zero.
 */
#include "frame/gamedb.h"

#include <cstdio>
#include <cstring>

#include "platform/host.h"

TGameDBHeader GameDBHeader;
TGameDBRecord GameDBRecord;
uint8_t GameDBPool[kGameDBPoolSize];
uint32_t GameDBPoolSize = 0;
bool GameDBFound = false;

namespace {

// Only right for 0 to 99: 7 gives "07" and 12 gives "12". The callers pass a 4-bit month or a
// 5-bit day, so both stay in range.
void AppendTwoDigits(TShortStr& text, int value) {
  Common_PStrAppendChar(text, static_cast<char>('0' + value / 10));
  Common_PStrAppendChar(text, static_cast<char>('0' + value % 10));
}

struct TGenreName {
  uint8_t Genre;
  const char* Text;
};

// Sub-genres that the whole byte selects; every other byte goes by its high
// nibble alone.
constexpr TGenreName kSubGenres[] = {
    {0x11, "Action / Adventure"},
    {0x12, "Action / Arcade"},
    {0x13, "Action / Beat 'em Up"},
    {0x14, "Action / Platformer"},
    {0x15, "Action / Puzzle"},
    {0x16, "Action / Role Playing"},
    {0x17, "Action / Shooter"},
    {0x18, "Action / Simulation"},
    {0x91, "Horizontal Shooter"},
    {0x92, "Multi-Directional Shooter"},
    {0x93, "Rail Shooter"},
    {0x94, "Tube Shooter"},
    {0x95, "Vertical Shooter"},
    {0xB1, "Sports / Athletics"},
    {0xB2, "Sports / Baseball"},
    {0xB3, "Sports / Basketball"},
    {0xB4, "Sports / Billiards"},
    {0xB5, "Sports / Boxing"},
    {0xB6, "Sports / Cricket"},
    {0xB7, "Sports / Fishing"},
    {0xB8, "Sports / Football"},
    {0xB9, "Sports / Golf"},
    {0xBA, "Sports / Hockey"},
    {0xBC, "Sports / Soccer"},
    {0xBD, "Sports / Tennis"},
    {0xBE, "Sports / Volleyball"},
    {0xBF, "Sports / Wrestling"},
    {0xF1, "Light Gun"},
};

// Indexed by the genre byte's high nibble. Entries 0 and 15 are empty, so genres 0x00-0x0F and
// 0xF0-0xFF give no text unless kSubGenres names them exactly.
constexpr const char* kMainGenres[16] = {
    "",         "Action",      "Adventure", "Arcade",   "Education", "Fighter",
    "Puzzle",   "Racing",      "Role Playing", "Shooter", "Simulation", "Sports",
    "Strategy", "Board",       "Casino",    "",
};

// Decodes the record at b (75 bytes).
void GameDB_ParseRecord(TGameDBRecord& out, const uint8_t* b) {
  // Each offset matches the field's offset in TGameDBRecord. 16- and 32-bit fields are read
  // little-endian whatever the host's order, so the same file works on every host.
  out.Crc32 = Common_GetLE32(b + 0);
  out.Size = Common_GetLE32(b + 4);
  std::memcpy(out.Reserved1, b + 8, 8);
  out.Region = b[16];
  std::memcpy(out.GameCode, b + 17, 4);
  out.Revision = b[21];
  out.NameOffset = static_cast<int32_t>(Common_GetLE32(b + 22));
  out.DeveloperOffset = static_cast<int32_t>(Common_GetLE32(b + 26));
  out.PublisherOffset = static_cast<int32_t>(Common_GetLE32(b + 30));
  out.ReleaseDate = Common_GetLE16(b + 34);
  out.Genre = b[36];
  out.Players = b[37];
  out.Price = Common_GetLE16(b + 38);
  out.BoardPrefix = b[40];
  std::memcpy(out.BoardName, b + 41, 16);
  out.BoardOption = b[57];
  std::memcpy(out.Reserved2, b + 58, 17);
}

}  // namespace

bool GameDB_Lookup(uint32_t crc, uint32_t size) {
  FILE* f = Host_OpenRegularFile(Common_DataFile("morvane.db"));
  if (!f) return false;
  uint8_t head[kGameDBHeaderSize];
  // A file shorter than the 24-byte header, or one with the wrong magic, returns false before
  // GameDBHeader is written.
  if (std::fread(head, 1, sizeof(head), f) != sizeof(head) || std::memcmp(head, "DBM2", 4) != 0) {
    std::fclose(f);
    return false;
  }
  std::memcpy(GameDBHeader.Magic, head, 4);
  GameDBHeader.Count = static_cast<int32_t>(Common_GetLE32(head + 4));
  std::memcpy(GameDBHeader.Reserved, head + 8, 16);

  bool found = false;
  uint8_t record[kGameDBRecordSize];
  // A count larger than the file holds ends at the file's end: a short last
  // record is never taken for one.
  for (int32_t left = GameDBHeader.Count; left > 0; left--) {
    if (std::fread(record, 1, sizeof(record), f) != sizeof(record)) break;
    GameDB_ParseRecord(GameDBRecord, record);
    if (GameDBRecord.Crc32 != crc || GameDBRecord.Size != size) continue;
    // The pool's start comes from the declared Count, not from where the scan stopped. For
    // example, Count 1000 puts it at 24 + 75 * 1000 = 75024.
    long poolStart = static_cast<long>(kGameDBHeaderSize) +
                     static_cast<long>(kGameDBRecordSize) * GameDBHeader.Count;
    // Reset first so that a failed seek leaves an empty pool. A pool shorter than 1 MiB is read in
    // part, and GameDBPoolSize counts only the bytes actually read.
    GameDBPoolSize = 0;
    if (std::fseek(f, poolStart, SEEK_SET) == 0)
      GameDBPoolSize = static_cast<uint32_t>(std::fread(GameDBPool, 1, kGameDBPoolSize, f));
    found = true;
    break;
  }
  std::fclose(f);
  return found;
}

void GameDB_PoolString(int32_t offset, TShortStr& out) {
  out.Len = 0;
  // The length byte and the whole string must lie inside the pool read.
  if (offset <= 0 || static_cast<uint32_t>(offset) >= GameDBPoolSize) return;
  // Offset 0 was rejected above because it marks "no string".
  uint32_t length = GameDBPool[offset];
  // Written so the subtraction cannot wrap, since offset < GameDBPoolSize. For example, with a
  // 100-byte pool and offset 90, a length of 9 fits in bytes 91-99, while a length of 10 is
  // refused.
  if (length > GameDBPoolSize - static_cast<uint32_t>(offset) - 1) return;
  Common_PStrFromBuffer(out, GameDBPool + offset + 1, length);
}

void GameDB_NormalizeCode(TShortStr& out, size_t length, const void* text) {
  const uint8_t* s = static_cast<const uint8_t*>(text);
  out.Len = 0;
  // Lower case is folded to upper case before the filter, so "ab-1 2" gives "AB-12". Spaces and
  // bytes above 127 are dropped.
  for (size_t i = 0; i < length; i++) {
    uint8_t c = s[i];
    if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 'a' + 'A');
    if (c == '-' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))
      Common_PStrAppendChar(out, static_cast<char>(c));
  }
}

void GameDB_YearText(uint16_t date, TShortStr& out) {
  out.Len = 0;
  if (date == 0) return;
  // A DOS date keeps years since 1980 in bits 15-9. For example, 0x2A21 >> 9 = 21 gives 2001.
  Common_PStrAppendDecimal(out, (date >> 9) + 1980);
}

void GameDB_DateText(uint16_t date, TShortStr& out) {
  GameDB_YearText(date, out);
  if (date == 0) return;
  // The month takes 4 bits and the day 5. For 0x2A21 both are 1, so the result is "2001-01-01". A
  // zero month or day is left out, which gives "2001" or "2001-01".
  int month = (date >> 5) & 0x0F;
  int day = date & 0x1F;
  if (month != 0) {
    Common_PStrAppendChar(out, '-');
    AppendTwoDigits(out, month);
  }
  if (day != 0) {
    Common_PStrAppendChar(out, '-');
    AppendTwoDigits(out, day);
  }
}

void GameDB_PlayersText(uint8_t players, TShortStr& out) {
  out.Len = 0;
  // Bit 7 is ignored for the empty and single-player tests. It does stay in `players >> 4`,
  // though, so it adds 8 to the simultaneous count.
  int p = players & 0x7F;
  if (p == 0) return;
  if (p == 1) {
    out = TShortStr("1");
    return;
  }
  // The low nibble counts alternating players and the high nibble simultaneous ones. A nibble
  // below 2 adds nothing: 0x42 gives "2A 4S", 0x20 gives "2S", and 0x11 gives empty text.
  int alternating = players & 0x0F;
  int simultaneous = players >> 4;
  if (alternating >= 2) {
    Common_PStrAppendDecimal(out, alternating);
    Common_PStrAppendChar(out, 'A');
  }
  if (simultaneous >= 2) {
    if (out.Len) Common_PStrAppendChar(out, ' ');
    Common_PStrAppendDecimal(out, simultaneous);
    Common_PStrAppendChar(out, 'S');
  }
}

void GameDB_GenreText(uint8_t genre, TShortStr& out) {
  // An exact match in kSubGenres wins, found by a linear scan. Otherwise the high nibble decides:
  // 0xB3 gives "Sports / Basketball", while 0xBB, which is not listed, gives "Sports".
  for (const TGenreName& g : kSubGenres) {
    if (g.Genre == genre) {
      out = TShortStr(g.Text);
      return;
    }
  }
  out = TShortStr(kMainGenres[genre >> 4]);
}

void GameDB_PriceText(uint16_t price, TShortStr& out) {
  out.Len = 0;
  // A price of zero means none. Any other value gives the yen sign followed by plain digits with
  // no separators, so 4800 gives "¥4800".
  if (price == 0) return;
  Common_PStrAppend(out, std::string_view("\xC2\xA5"));  // the yen sign, in UTF-8 like every text of ours
  Common_PStrAppendDecimal(out, price);
}
