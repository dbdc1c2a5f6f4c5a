// Super Brovel's game database: the linear scan, the keys, the value fields
// and what a load takes from a match (name, country, version, dump status,
// board); and the description texts of a load.
#include "tests/brovel/cart_fixture.h"

namespace brovel_cart_test {
namespace {

using BrovelGameDb = CartTest;
using BrovelDescription = CartTest;

TEST_F(BrovelGameDb, LookupByBothKeysFirstEntryWins) {
  uint8_t record[256];
  int32_t value = 0;
  Common_FillBytes(record, 0xCC, sizeof(record));
  // Missing file: unknown, record untouched.
  Cart_LookupDatabase(0x1234, 0x8000, record, value);
  EXPECT_EQ(value, -1);
  EXPECT_EQ(record[0], 0xCC);

  WriteDatabase({});
  Cart_LookupDatabase(0x1234, 0x8000, record, value);
  EXPECT_EQ(value, -1);

  WriteDatabase({{0x8000, 0x1111, 7, "Other size"},
                 {0x10000, 0x1234, 0x01000021, "First"},
                 {0x10000, 0x1234, 0x02000000, "Second"}});
  Cart_LookupDatabase(0x1234, 0x8000, record, value);
  EXPECT_EQ(value, -1);  // right CRC, other size
  EXPECT_EQ(record[0], 0xCC);
  Cart_LookupDatabase(0x1234, 0x10000, record, value);
  EXPECT_EQ(value, 0x01000021);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(record + 1), record[0]), "First");
  EXPECT_EQ(GameDb_Board(value), 1);
  EXPECT_EQ(GameDb_Country(value), 1);
  EXPECT_EQ(GameDb_Version(value), 1);
}

TEST_F(BrovelGameDb, ShortIndexAndRecordPastTheEnd) {
  // Count says 1000 entries; two are there, the second's record offset lies
  // past the file's end.
  std::vector<uint8_t> db = Database({{1, 2, 3, "A"}, {4, 5, 6, "B"}});
  Common_PutLE32(db.data(), 1000);
  Common_PutLE32(db.data() + 4 + 16 + 8, 0x7FFFFFF0);
  testing_support::WriteFile(Settings.ProgramFolder + "/Brovel.db", db);
  uint8_t record[256];
  int32_t value = 0;
  Common_FillBytes(record, 0xCC, sizeof(record));
  Cart_LookupDatabase(2, 1, record, value);
  EXPECT_EQ(value, 3);
  EXPECT_EQ(record[0], 0);  // the record area lies past the end: zeros
  Cart_LookupDatabase(0xFFFFFFFF, 0xFFFFFFFF, record, value);
  EXPECT_EQ(value, -1);

  db = Database({{1, 2, 3, "A"}, {4, 5, 6, "B"}});
  Common_PutLE32(db.data() + 4 + 16 + 8, 0x7FFFFFF0);
  testing_support::WriteFile(Settings.ProgramFolder + "/Brovel.db", db);
  Common_FillBytes(record, 0xCC, sizeof(record));
  Cart_LookupDatabase(5, 4, record, value);
  EXPECT_EQ(value, 6);
  EXPECT_EQ(record[0], 0);  // nothing there: zeros
}

TEST_F(BrovelGameDb, LoadTakesTheDatabasesFacts) {
  THeader h;
  h.Country = 1;
  h.FixChecksum = false;
  const std::vector<uint8_t> image = LoRom(0x40000, h);
  // Board 0, country 17, version 3, verified dump.
  WriteDatabase({{0x40000, Crc(image), (1u << 16) | (3u << 5) | 17u, "Database Name"}});
  Load("known.sfc", image);
  EXPECT_EQ(Cart.CartDbValue, static_cast<int32_t>((1u << 16) | (3u << 5) | 17u));
  EXPECT_EQ(Cart.CartBoardId, 0);
  EXPECT_EQ(CartInfo.Title, "Database Name");
  EXPECT_EQ(CartInfo.Type, "LOROM");
  EXPECT_EQ(CartInfo.Country, "Australia (PAL)");
  EXPECT_EQ(CartInfo.Version, "1.3");
  EXPECT_EQ(CartInfo.Checksum, "GOOD!");
  EXPECT_EQ(CartInfo.Crc32Colour, TInfoColour::Blue);
  EXPECT_EQ(Settings.RecentStatus[0], kRecentVerified);
  // The machine keeps the header's own region.
  EXPECT_EQ(Cart.Stat78, 0x63);
  EXPECT_EQ(Cart.LinesPerFrame, 262);
  // A known image is not checked for overdump, and the name is cut at 127.
  WriteDatabase({{0x40000, Crc(image), 0, std::string(200, 'N')}});
  Load("known.sfc", image);
  EXPECT_EQ(CartInfo.Title, std::string(127, 'N'));
  EXPECT_EQ(CartInfo.Checksum, "BAD");
}

TEST_F(BrovelGameDb, BoardFromTheDatabaseRewiresTheView) {
  THeader h;
  h.RomType = 0x02;  // the header says LoROM battery RAM at $70-$7F
  h.SramSize = 3;
  const std::vector<uint8_t> image = LoRom(0x40000, h);
  WriteDatabase({{0x40000, Crc(image), 30u << 24, "Board 30"}});
  Load("board.sfc", image);
  EXPECT_EQ(Cart.CartBoardId, 30);
  EXPECT_EQ(CartInfo.Type, "SHVC-1J5M");
  EXPECT_EQ(Cart.SramSize, 32768u);
  EXPECT_EQ(CartInfo.Size, "2MBIT ROM + 256KBIT RAM");
  // The board wins: ROM everywhere, battery RAM in the chip windows.
  EXPECT_EQ(ReadHandler(0x700000), &Cart_ReadROM);
  EXPECT_EQ(WindowHandler(0x30), &Cart_ReadSramHi);
  EXPECT_EQ(WindowHandler(0x00), &OpenBusRead);
  // Board 6 only renames.
  WriteDatabase({{0x40000, Crc(image), 6u << 24, "Board 6"}});
  Load("board.sfc", image);
  EXPECT_EQ(CartInfo.Type, "SHVC-1A5B");
  EXPECT_EQ(ReadHandler(0x700000), &Cart_ReadSramLo);
  EXPECT_EQ(Cart.SramSize, 8192u);
}

// ---- the description ----

TEST_F(BrovelDescription, TraceBlockAndTexts) {
  THeader h;
  h.Title = "DESCRIBED";
  h.RomType = 0x02;
  h.SramSize = 3;
  h.Country = 2;
  h.Licensee = 0x8C;
  h.Version = 2;
  const std::string path = Load("described.sfc", LoRom(0x300000, h));
  char crc[9];
  std::snprintf(crc, sizeof(crc), "%08X", Cart.RomCrc32);
  EXPECT_EQ(Recorder().Trace, "\"" + path +
                                  "\" loaded.\r\n\r\n---------------- ROM Information ----------------"
                                  "\r\nTitle:    DESCRIBED\r\nType:     LOROM\r\nSize:     24MBIT ROM + 64KBIT RAM"
                                  "\r\nCountry:  Europe (PAL)\r\nLicense:  Vic Tokai\r\nVersion:  1.2"
                                  "\r\nChecksum: OK\r\nCRC32:    " +
                                  crc + "\r\n\r\n");
  EXPECT_EQ(CartInfo.Crc32Colour, TInfoColour::Red);
  EXPECT_EQ(CartInfo.ChecksumColour, TInfoColour::Blue);
  EXPECT_EQ(Settings.RecentStatus[0], kRecentChecksumOk);
}

TEST_F(BrovelDescription, UnknownCountryClearsLicenseAndVersion) {
  THeader h;
  h.Country = 20;
  h.Licensee = 0x8C;
  h.Version = 5;
  Load("far.sfc", LoRom(0x10000, h));
  EXPECT_EQ(CartInfo.Country, "Unknown (NTSC)");
  EXPECT_EQ(CartInfo.License, "Not Licensed");
  EXPECT_EQ(CartInfo.Version, "1.0");
  EXPECT_EQ(CartInfo.Size, "512KBIT ROM");
  EXPECT_EQ(Cart.Stat78, 0x63);
}

TEST_F(BrovelDescription, CountryAndPublisherTables) {
  EXPECT_EQ(Cart_CountryText(0), "Japan (NTSC)");
  EXPECT_EQ(Cart_CountryText(14), "Japan / USA (NTSC)");
  EXPECT_EQ(Cart_CountryText(17), "Australia (PAL)");
  EXPECT_EQ(Cart_CountryText(18), "Unknown (NTSC)");
  int named = 0;
  for (uint32_t code = 0; code < 256; code++)
    if (Cart_PublisherText(static_cast<uint8_t>(code)).rfind("Unknown ", 0) != 0) named++;
  EXPECT_EQ(named, 174);
  struct TRow {
    uint8_t Code;
    const char* Name;
  };
  for (const TRow& row : {TRow{0, "Not Licensed"}, TRow{3, "Imagineer/Zoom"}, TRow{7, "Unknown 7"},
                          TRow{19, "Electronics Arts"}, TRow{105, "Electronic Arts"},
                          TRow{177, "ASCII / Activision"}, TRow{207, "Sotsu Agency / Sunrise"},
                          TRow{228, "T&E Soft"}, TRow{251, "Psygnosis"}, TRow{252, "Unknown 252"},
                          TRow{255, "Unknown 255"}})
    EXPECT_EQ(Cart_PublisherText(row.Code), row.Name);
}

TEST_F(BrovelDescription, RecentFilesKeepTenWithTheirStatuses) {
  THeader bad;
  bad.FixChecksum = false;
  for (int i = 0; i < 12; i++) Load("r" + std::to_string(i) + ".sfc", i == 5 ? LoRom(0x8000, bad) : LoRom(0x8000));
  EXPECT_EQ(Settings.RecentCount, 10u);
  EXPECT_EQ(Settings.RecentFiles[0], Path("r11.sfc"));
  EXPECT_EQ(Settings.RecentFiles[9], Path("r2.sfc"));
  EXPECT_EQ(Settings.RecentStatus[6], kRecentChecksumBad);  // r5
  // Loading one again moves it to the top with its status; the list stays
  // at ten.
  Load("r5.sfc", LoRom(0x8000, bad));
  EXPECT_EQ(Settings.RecentCount, 10u);
  EXPECT_EQ(Settings.RecentFiles[0], Path("r5.sfc"));
  EXPECT_EQ(Settings.RecentStatus[0], kRecentChecksumBad);
  EXPECT_EQ(Settings.RecentFiles[1], Path("r11.sfc"));
  EXPECT_EQ(Settings.RecentFiles[9], Path("r2.sfc"));
  for (uint32_t i = 1; i < 10; i++) EXPECT_EQ(Settings.RecentStatus[i], kRecentChecksumOk) << i;
  // A refused image does not enter the list.
  Load("bad.smc", WithCopierHeader(LoRom(0x8000), true, 6));
  EXPECT_EQ(Settings.RecentFiles[0], Path("r5.sfc"));
}

}  // namespace
}  // namespace brovel_cart_test
