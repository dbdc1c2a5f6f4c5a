/*
 * Checks the game database reader against files built byte by byte. DbFile lays out a "DBM2"
 * header, fixed 75-byte records and a pool of length-prefixed strings, and GameDBTest writes it to
 * the path the reader opens before each GameDB_Lookup. A successful lookup fills the globals
 * GameDBHeader and GameDBRecord and loads the pool that GameDB_PoolString reads, so pool checks
 * must follow a lookup and see only the pool of the latest successful one. The date, price,
 * player, genre and code formatters are checked without any file.
 */
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frame/common.h"
#include "frame/gamedb.h"
#include "tests/support/test_support.h"

using namespace testing_support;

namespace {

// Key fields and pool offsets of one record; the offsets default to 0, which never names a string.
struct Rec {
  uint32_t crc, size;
  int32_t name = 0, developer = 0, publisher = 0;
};

// A database file: header, 75-byte records, then the pool.
struct DbFile {
  std::vector<std::vector<uint8_t>> records;
  std::vector<uint8_t> pool{0};  // offset 0 is never a string
  std::optional<int32_t> count;  // the number of records unless set

  // Appends one length byte and then the string's bytes, and returns the offset of the length
  // byte. On a fresh pool, "ok" lands at offset 1 as 02 'o' 'k'. The cast wraps lengths above 255.
  int32_t AddString(const std::string& s) {
    int32_t at = static_cast<int32_t>(pool.size());
    pool.push_back(static_cast<uint8_t>(s.size()));
    pool.insert(pool.end(), s.begin(), s.end());
    return at;
  }
  // Writes the key at bytes 0 and 4 and the three pool offsets at 22, 26 and 30, all
  // little-endian, and leaves every other field zero. The returned reference is valid only until
  // the next Add, because push_back may move the records.
  std::vector<uint8_t>& Add(const Rec& r) {
    std::vector<uint8_t> b(75, 0);
    Common_PutLE32(&b[0], r.crc);
    Common_PutLE32(&b[4], r.size);
    Common_PutLE32(&b[22], static_cast<uint32_t>(r.name));
    Common_PutLE32(&b[26], static_cast<uint32_t>(r.developer));
    Common_PutLE32(&b[30], static_cast<uint32_t>(r.publisher));
    records.push_back(b);
    return records.back();
  }
  // Builds a 24-byte header with the count at offset 4, then the records in order, then the pool.
  // A count set by a test is written as is, even if it disagrees with the records present.
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> f(24, 0xEE);  // reserved bytes are not read
    std::memcpy(f.data(), "DBM2", 4);
    Common_PutLE32(&f[4], static_cast<uint32_t>(count.value_or(static_cast<int32_t>(records.size()))));
    for (auto& r : records) f.insert(f.end(), r.begin(), r.end());
    f.insert(f.end(), pool.begin(), pool.end());
    return f;
  }
};

// Starts from a nonempty text, so an expected "" proves that GameDB_PoolString clears its output.
std::string Pool(int32_t offset) {
  TShortStr out("previous");
  GameDB_PoolString(offset, out);
  return out.Str();
}

class GameDBTest : public ::testing::Test {
 protected:
  void Write(const DbFile& db) { WriteFile(DbPath(), db.Bytes()); }
  void Write(const std::vector<uint8_t>& bytes) { WriteFile(DbPath(), bytes); }
  std::string DbPath() const { return ProgramFolder + "morvane.db"; }
  TempFolders temp;
};

}  // namespace

TEST_F(GameDBTest, FindsTheFirstMatchingRecordAndReadsItsFields) {
  DbFile db;
  int32_t name = db.AddString("Star Rider");
  int32_t dev = db.AddString("Studio \xC3\x89t\xC3\xA9");  // UTF-8 kept as it is
  int32_t pub = db.AddString("Pub");
  int32_t other = db.AddString("Second copy");
  db.Add({0x11111111, 0x8000, other});
  std::vector<uint8_t>& r = db.Add({0xCAFEBABE, 0x40000, name, dev, pub});
  // Fields beyond the key are patched in place: region at 16, game code at 17 to 20, revision at
  // 21.
  r[16] = 2;
  std::memcpy(&r[17], "ASRJ", 4);
  r[21] = 1;
  // The release date packs year minus 1980 in bits 15 to 9, month in 8 to 5 and day in 4 to 0.
  // 0x1C21 gives 14, 1 and 1, which is 1994-01-01.
  Common_PutLE16(&r[34], 0x1C21);
  r[36] = 0xB9;
  r[37] = 0x22;
  Common_PutLE16(&r[38], 9800);
  r[40] = 3;
  std::memcpy(&r[41], "1A3M-30\0\0\0\0\0\0\0\0\0", 16);
  r[57] = 0x44;
  db.Add({0xCAFEBABE, 0x40000, other});   // same key later: not used
  db.Add({0xCAFEBABE, 0x20000, other});   // same CRC, other size
  Write(db);

  // The first record has another CRC, so the scan must pass over it. Count comes straight from the
  // header.
  ASSERT_TRUE(GameDB_Lookup(0xCAFEBABE, 0x40000));
  EXPECT_EQ(std::string(GameDBHeader.Magic, 4), "DBM2");
  EXPECT_EQ(GameDBHeader.Count, 4);
  const TGameDBRecord& g = GameDBRecord;
  EXPECT_EQ(g.Crc32, 0xCAFEBABEu);
  EXPECT_EQ(g.Size, 0x40000u);
  EXPECT_EQ(g.Region, 2);
  EXPECT_EQ(std::string(g.GameCode, 4), "ASRJ");
  EXPECT_EQ(g.Revision, 1);
  EXPECT_EQ(g.ReleaseDate, 0x1C21);
  EXPECT_EQ(g.Genre, 0xB9);
  EXPECT_EQ(g.Players, 0x22);
  EXPECT_EQ(g.Price, 9800);
  EXPECT_EQ(g.BoardPrefix, 3);
  EXPECT_EQ(std::string(g.BoardName, 7), "1A3M-30");
  EXPECT_EQ(g.BoardOption, 0x44);
  EXPECT_EQ(Pool(g.NameOffset), "Star Rider");
  EXPECT_EQ(Pool(g.DeveloperOffset), "Studio \xC3\x89t\xC3\xA9");
  EXPECT_EQ(Pool(g.PublisherOffset), "Pub");
  // The whole pool is kept, its leading zero byte included.
  EXPECT_EQ(GameDBPoolSize, db.pool.size());

  // A match needs both CRC and size: the fourth record shares the CRC and is found only by its own
  // size.
  ASSERT_TRUE(GameDB_Lookup(0xCAFEBABE, 0x20000));
  EXPECT_EQ(Pool(GameDBRecord.NameOffset), "Second copy");
  EXPECT_FALSE(GameDB_Lookup(0xCAFEBABE, 0x10000));
  EXPECT_FALSE(GameDB_Lookup(0x12345678, 0x40000));
}

TEST_F(GameDBTest, MissingOrForeignFilesFindNothing) {
  EXPECT_FALSE(GameDB_Lookup(1, 2));  // no file
  DbFile db;
  db.Add({1, 2});
  std::vector<uint8_t> bytes = db.Bytes();
  bytes[3] = '1';  // "DBM1"
  Write(bytes);
  EXPECT_FALSE(GameDB_Lookup(1, 2));
  Write(std::vector<uint8_t>{'D', 'B', 'M', '2', 1, 0});  // header cut short
  EXPECT_FALSE(GameDB_Lookup(1, 2));
}

TEST_F(GameDBTest, RecordCountRules) {
  DbFile db;
  db.Add({1, 2});
  // Zero and negative counts make the lookup fail, even though a matching full record follows the
  // header.
  for (int32_t count : {0, -1, -75}) {
    db.count = count;
    Write(db);
    EXPECT_FALSE(GameDB_Lookup(1, 2)) << count;
  }
  // A count beyond the file ends at the file's end; a partial last record
  // (here its key fields are complete) is not taken for a record.
  db = DbFile();
  db.Add({1, 2, db.AddString("in the file")});
  db.count = 0x7FFFFFFF;
  std::vector<uint8_t> bytes = db.Bytes();
  // Keeps the header and the one full record and drops the pool. The 40 bytes appended next hold
  // the key 3, 4 in their first eight.
  bytes.resize(24 + 75);
  std::vector<uint8_t> partial(40, 0);
  Common_PutLE32(&partial[0], 3);
  Common_PutLE32(&partial[4], 4);
  bytes.insert(bytes.end(), partial.begin(), partial.end());
  Write(bytes);
  ASSERT_TRUE(GameDB_Lookup(1, 2));
  // The pool lies behind the records the count promises: none was read.
  EXPECT_EQ(GameDBPoolSize, 0u);
  // With no pool loaded, the record's name offset of 1 gives empty text.
  EXPECT_EQ(Pool(GameDBRecord.NameOffset), "");
  EXPECT_FALSE(GameDB_Lookup(3, 4));
}

TEST_F(GameDBTest, PoolStringsOutsideThePoolAreEmpty) {
  DbFile db;
  int32_t good = db.AddString("ok");
  int32_t last = db.AddString("end");  // ends exactly at the pool's end
  db.Add({7, 8, good});
  Write(db);
  ASSERT_TRUE(GameDB_Lookup(7, 8));
  // The pool is 0, 2 'o' 'k', 3 'e' 'n' 'd', so good is 1, last is 4 and size is 8.
  const int32_t size = static_cast<int32_t>(db.pool.size());
  EXPECT_EQ(Pool(good), "ok");
  EXPECT_EQ(Pool(last), "end");
  // Offset 0 is the pool's lead byte and names no string.
  EXPECT_EQ(Pool(0), "");
  EXPECT_EQ(Pool(-5), "");
  EXPECT_EQ(Pool(size), "");               // just past the pool
  EXPECT_EQ(Pool(0x7FFFFFFF), "");
  EXPECT_EQ(Pool(last + 1), "");           // 'e' = 101 bytes would run past the end
  EXPECT_EQ(Pool(size - 1), "");           // a length byte with nothing behind it

  // The next successful lookup replaces the pool: the old bytes beyond the
  // new pool's end are out of reach.
  DbFile small;
  small.Add({9, 9, 1});
  small.pool = {0, 1, 'x', 2, 'y'};  // the last string lacks its final byte
  Write(small);
  ASSERT_TRUE(GameDB_Lookup(9, 9));
  EXPECT_EQ(Pool(1), "x");
  // Offset 3 claims 2 bytes, but only 'y' follows.
  EXPECT_EQ(Pool(3), "");
  // Offset 4 is now 'y', and a length that large runs past the five-byte pool.
  EXPECT_EQ(Pool(last), "");
}

TEST(GameDBText, DatesYearsAndPrices) {
  struct Case {
    uint16_t date;
    const char* year;
    const char* text;
  } dates[] = {
      {0, "", ""},
      {0x1C21, "1994", "1994-01-01"},
      {(14 << 9) | 5, "1994", "1994-05"},           // month 0, day 5
      {(10 << 9) | (12 << 5), "1990", "1990-12"},   // day 0
      {(10 << 9), "1990", "1990"},
      {0xFFFF, "2107", "2107-15-31"},
  };
  // The year text reads only bits 15 to 9 plus 1980: 0xFFFF gives 127 + 1980 = 2107.
  for (const Case& c : dates) {
    TShortStr year("x"), text("x");
    GameDB_YearText(c.date, year);
    GameDB_DateText(c.date, text);
    EXPECT_EQ(year.Str(), c.year) << c.date;
    EXPECT_EQ(text.Str(), c.text) << c.date;
  }
  // A price of 0 prints nothing. Other values print a fixed prefix and the decimal number, up to
  // 65535.
  TShortStr price("x");
  GameDB_PriceText(0, price);
  EXPECT_EQ(price.Str(), "");
  GameDB_PriceText(9800, price);
  EXPECT_EQ(price.Str(), "\xC2\xA5" "9800");
  GameDB_PriceText(65535, price);
  EXPECT_EQ(price.Str(), "\xC2\xA5" "65535");
}

TEST(GameDBText, Players) {
  struct Case {
    uint8_t code;
    const char* text;
  } cases[] = {
      {0x00, ""},   {0x80, ""},      {0x01, "1"},   {0x81, "1"},   {0x22, "2A 2S"},
      {0x04, "4A"}, {0x40, "4S"},    {0x11, ""},    {0x10, ""},    {0x82, "2A 8S"},
      {0x12, "2A"}, {0xFF, "15A 15S"}, {0x21, "2S"},
  };
  // 0x82 splits into low nibble 2, printed as 2A, and high nibble 8, printed as 8S.
  for (const Case& c : cases) {
    TShortStr out("x");
    GameDB_PlayersText(c.code, out);
    EXPECT_EQ(out.Str(), c.text) << int(c.code);
  }
}

TEST(GameDBText, Genres) {
  struct Case {
    uint8_t code;
    const char* text;
  } cases[] = {
      {0x00, ""},
      {0x0F, ""},
      {0x10, "Action"},
      {0x11, "Action / Adventure"},
      {0x13, "Action / Beat 'em Up"},
      {0x18, "Action / Simulation"},
      {0x19, "Action"},
      {0x2F, "Adventure"},
      {0x30, "Arcade"},
      {0x4A, "Education"},
      {0x50, "Fighter"},
      {0x66, "Puzzle"},
      {0x7F, "Racing"},
      {0x81, "Role Playing"},
      {0x90, "Shooter"},
      {0x91, "Horizontal Shooter"},
      {0x92, "Multi-Directional Shooter"},
      {0x95, "Vertical Shooter"},
      {0x96, "Shooter"},
      {0xA3, "Simulation"},
      {0xB0, "Sports"},
      {0xB1, "Sports / Athletics"},
      {0xBA, "Sports / Hockey"},
      {0xBB, "Sports"},
      {0xBC, "Sports / Soccer"},
      {0xBF, "Sports / Wrestling"},
      {0xC5, "Strategy"},
      {0xD0, "Board"},
      {0xEF, "Casino"},
      {0xF0, ""},
      {0xF1, "Light Gun"},
      {0xF2, ""},
      {0xFF, ""},
  };
  // The cases show the high nibble choosing a family and the low nibble a sub-genre. A sub-genre
  // code with no name, such as 0x19, 0x96 or 0xBB, falls back to the family alone.
  for (const Case& c : cases) {
    TShortStr out("x");
    GameDB_GenreText(c.code, out);
    EXPECT_EQ(out.Str(), c.text) << int(c.code);
  }
}

TEST(GameDBText, NormalizeCode) {
  TShortStr out("x");
  // Reads at most the given number of bytes, uppercases letters and drops spaces, '_', NULs and
  // bytes above 0x7F. The second input is exactly 16 bytes, so its final 'z' is read. A count of 0
  // reads nothing.
  GameDB_NormalizeCode(out, 16, "1A3M-30\0\0\0\0\0\0\0\0\0");
  EXPECT_EQ(out.Str(), "1A3M-30");
  GameDB_NormalizeCode(out, 16, "shvc 1a0n_01 \xC3\x89z");
  EXPECT_EQ(out.Str(), "SHVC1A0N01Z");
  GameDB_NormalizeCode(out, 0, "ABC");
  EXPECT_EQ(out.Str(), "");
}
