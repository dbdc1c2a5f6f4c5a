// IPS patches beside the image, and what a game database record changes.
#include <cstring>

#include "frame/crc32.h"
#include "frame/gamedb.h"
#include "loader/ips.h"
#include "frame/rom.h"
#include "frame/sram.h"
#include "sfc/pcb.h"
#include "sfc/sfc_bus.h"
#include "sfc/sfc_header.h"
#include "tests/loader/loader_fixture.h"

using namespace loader_test;

namespace {

Bytes Record(uint32_t offset, const Bytes& data) {
  const Bytes head = {static_cast<uint8_t>(offset >> 16), static_cast<uint8_t>(offset >> 8),
                      static_cast<uint8_t>(offset), static_cast<uint8_t>(data.size() >> 8),
                      static_cast<uint8_t>(data.size())};
  return Concat(head, data);
}

Bytes RunRecord(uint32_t offset, uint16_t length, uint8_t value) {
  return {static_cast<uint8_t>(offset >> 16), static_cast<uint8_t>(offset >> 8),
          static_cast<uint8_t>(offset), 0, 0, static_cast<uint8_t>(length >> 8),
          static_cast<uint8_t>(length), value};
}

Bytes Patch(std::initializer_list<Bytes> records, bool eof = true) {
  Bytes p = {'P', 'A', 'T', 'C', 'H'};
  for (const Bytes& r : records) p.insert(p.end(), r.begin(), r.end());
  if (eof) p.insert(p.end(), {'E', 'O', 'F'});
  return p;
}

using IPSPatch = LoaderTest;

TEST_F(IPSPatch, RecordsAndRuns) {
  Write("game.ips", Patch({Record(0x20, {1, 2, 3}), RunRecord(0x10, 3, 0x7F)}));
  Load("game.md", Bytes(0x100, 0x00));
  EXPECT_TRUE(PatchApplied);
  const uint8_t expected[] = {0, 0x7F, 0x7F, 0x7F, 0};
  EXPECT_EQ(std::memcmp(ImageBase + 15, expected, 5), 0);
  EXPECT_EQ(ImageBase[0x20], 1);
  EXPECT_EQ(ImageBase[0x22], 3);
  EXPECT_EQ(ImageSize, 0x100);  // records inside the image leave its size
}

// Bytes a patch writes past the file's end are image data: the image grows
// to hold them, in the check before the running machine is ended as in the
// load, so an iNES file cut short that its patch completes loads whole.
TEST_F(IPSPatch, BytesPastTheFileEndMakeTheImageLonger) {
  Bytes image = INESImage(2, 1, 0, 0, 0);
  image.resize(20000);
  Write("game.ips", Patch({RunRecord(20000, 40976 - 20000, 0x5A)}));
  Load("game.nes", image);
  EXPECT_TRUE(PatchApplied);
  EXPECT_EQ(CurrentSystem, sysNES);
  EXPECT_EQ(ImageSize, 40960);  // behind the 16-byte header
  EXPECT_EQ(ImageBase[19999], 0xEA);
  EXPECT_EQ(ImageBase[20000], 0x5A);
  EXPECT_EQ(ImageBase[40975], 0x5A);
}

TEST_F(IPSPatch, EndsWithoutEOFOrCutShort) {
  // No "EOF": applied to the end of the file, and it counts as applied.
  Write("game.ips", Patch({Record(0x01, {0xAA})}, false));
  Load("game.md", Bytes(0x100, 0x00));
  EXPECT_TRUE(PatchApplied);
  EXPECT_EQ(ImageBase[1], 0xAA);

  // A record cut short ends the patch; the records before it stay applied.
  Bytes cut = Patch({Record(0x02, {0xBB}), Record(0x03, {0xCC, 0xCC, 0xCC})}, false);
  cut.resize(cut.size() - 2);
  Write("game.ips", cut);
  Load("game.md", Bytes(0x100, 0x00));
  EXPECT_TRUE(PatchApplied);
  EXPECT_EQ(ImageBase[2], 0xBB);
  EXPECT_EQ(ImageBase[3], 0x00);

  // Records past the end of the image still land in the arena.
  Write("game.ips", Patch({RunRecord(0xFFFFFF, 0xFFFF, 0x42)}));
  Load("game.md", Bytes(0x100, 0x00));
  EXPECT_EQ(ImageBase[0xFFFFFF + 0xFFFE], 0x42);
}

TEST_F(IPSPatch, BadSignatureIsIgnored) {
  Write("game.ips", Bytes{'P', 'A', 'T', 'C', 'X', 0, 0, 1, 0, 1, 0x55});
  Load("game.md", Bytes(0x100, 0x00));
  EXPECT_FALSE(PatchApplied);
  EXPECT_EQ(ImageBase[1], 0x00);
  Write("game.ips", Bytes{'P', 'A'});
  Load("game.md", Bytes(0x100, 0x00));
  EXPECT_FALSE(PatchApplied);
}

// Offsets count the file as read, copier header included.
TEST_F(IPSPatch, OffsetsCountTheCopierHeader) {
  SFCImage image;
  Write("game.ips", Patch({Record(0x200 + 0x7FC0, {'P', 'A', 'T', 'C', 'H', 'E', 'D'})}));
  Load("game.sfc", WithCopierHeader(image.Build()));
  EXPECT_EQ(std::memcmp(SFCHeaderCopy.Title, "PATCHED", 7), 0);
}

// A database file in the program folder, built field by field.
void WriteDatabase(const std::string& path, uint32_t crc, uint32_t size, uint8_t region,
                   const char* gameCode, uint8_t prefix, const char* board, uint8_t option) {
  testing_support::WriteFile(path, GameDatabaseFile(crc, size, region, gameCode, prefix, board, option));
}

using GameDatabase = LoaderTest;

TEST_F(GameDatabase, RecordSetsRegionCodeAndBoard) {
  SFCImage image;
  image.Destination = 1;
  image.MapMode = 0x21;  // the board's map must replace the header's
  image.HeaderBase = 0xFFB0;
  Bytes bytes = image.Build();
  uint32_t crc = CRC32_Update(0, bytes.data(), bytes.size());
  WriteDatabase(temp.Path("program/morvane.db"), crc, static_cast<uint32_t>(bytes.size()), 2, "AXYE",
                PCB_PREFIX_SHVC, "1A3B", 0x20);
  Load("game.sfc", bytes);
  EXPECT_TRUE(GameDBFound);
  EXPECT_EQ(ImageCRC, crc);
  EXPECT_EQ(SFCHeaderCopy.Destination, 2);
  EXPECT_EQ(std::memcmp(SFCHeaderCopy.GameCode, "AXYE", 4), 0);
  EXPECT_FALSE(PALMode);  // the region from the database does not change the timing
  EXPECT_TRUE(log.Contains("Destination Code: SPAL"));
  EXPECT_EQ(CurrentBoard.Code, 7);
  // SHVC-1A3B revision $20: ROM in 32 KB banks, 8 KB battery RAM in $70-$7F lower halves.
  EXPECT_EQ(SFC_BusReadUntimed(0x01, 0x8000, 0xEE), 1);
  EXPECT_EQ(SRAMSize, 8192);
  SFC_BusWriteUntimed(0x70, 0x0001, 0x99);
  EXPECT_EQ(SRAMBuffer[1], 0x99);

  // A copier image is not looked up, whatever the file holds.
  Bytes copier = WithCopierHeader(bytes);
  copier[8] = 0xAA, copier[9] = 0xBB, copier[10] = 4, copier[0] = 128;
  Load("game.swc", copier);
  EXPECT_FALSE(GameDBFound);
  EXPECT_EQ(CurrentBoard.Code, 0);
}

TEST_F(GameDatabase, MissOrUnknownBoardKeepsTheHeaderMap) {
  SFCImage image;
  Bytes bytes = image.Build();
  uint32_t crc = CRC32_Update(0, bytes.data(), bytes.size());
  WriteDatabase(temp.Path("program/morvane.db"), crc, static_cast<uint32_t>(bytes.size()), 0, "",
                PCB_PREFIX_SHVC, "NOSUCHBOARD", 0);
  Load("game.sfc", bytes);
  EXPECT_TRUE(GameDBFound);
  EXPECT_EQ(CurrentBoard.Code, 0);
  EXPECT_EQ(std::memcmp(SFCHeaderCopy.GameCode, "ATSE", 4), 0);  // empty code keeps the header's
  EXPECT_EQ(SFC_BusReadUntimed(0x01, 0x8000, 0xEE), 1);

  bytes[0x10] ^= 1;
  Load("other.sfc", bytes);
  EXPECT_FALSE(GameDBFound);
}

}  // namespace
