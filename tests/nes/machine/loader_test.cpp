// The iNES, NINA and disk-image loaders: sizes, mirroring, battery RAM,
// board choice from the mapper number and the NINA board class, and the
// images they refuse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/chip.h"
#include "frame/sram.h"
#include "nes/boards/boards.h"
#include "nes/nes_mapper.h"
#include "tests/nes/boards/nes_test_image.h"
#include "tests/support/test_support.h"

using namespace nes_test;

namespace {

// Names of the attached modules, oldest first.
std::vector<std::string> Attached() {
  std::vector<std::string> names;
  for (TChipRecord* c = Chip_ActiveList(); c; c = c->Next)
    names.insert(names.begin(), std::string(c->Name, strnlen(c->Name, 16)));
  return names;
}

struct INESCase {
  uint8_t b6, b7;
  int16_t mapper;                  // INESMapperNumber after the load
  std::vector<std::string> boards;  // attached, in order
  const char* nametables;
};

TEST(INESLoader, MapperNumbersMirroringAndBoards) {
  const INESCase cases[] = {
      {0x01, 0x00, 0, {}, "ABAB"},                  // mapper 0, vertical
      {0x00, 0x00, 0, {}, "AABB"},                  // horizontal
      {0x08, 0x00, 0, {}, "ABCD"},                  // four-screen overrides bit 0
      {0x19, 0x00, 1, {"Nintendo MMC1"}, "ABCD"},   // MMC1, then four-screen
      {0x10, 0x00, 1, {"Nintendo MMC1"}, "AAAA"},   // MMC1's power-on control
      {0x40, 0x00, 4, {"Nintendo MMC3"}, "ABAB"},
      {0x60, 0x70, 118, {"TKSROM"}, "BBBB"},        // CHR banks $FF: all page B
      {0xF0, 0xF0, -1, {}, "AABB"},                 // 255: not in the table
      {0x50, 0x00, 5, {"Nintendo MMC5"}, "????"},   // MMC5: fill mode in every quarter
      {0xF0, 0x20, 47, {"Nintendo MMC3", "74161"}, "ABAB"},  // two records, in order
      {0xD0, 0x90, 157, {"Bandai DATACH", "X24C02P"}, "ABAB"},
  };
  for (const INESCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "byte 6 " << int(c.b6) << " byte 7 " << int(c.b7));
    ASSERT_TRUE(LoadINES(2, 1, c.b6, c.b7));
    EXPECT_EQ(INESMapperNumber, c.mapper);
    EXPECT_EQ(Attached(), c.boards);
    if (std::string(c.nametables) != "????") {
      EXPECT_EQ(Arrangement(), c.nametables);
    }
  }
}

TEST(INESLoader, EveryMapperNumberOfTheTableAttachesItsBoard) {
  const int numbers[] = {1,   2,   3,   4,   5,   7,   9,   10,  11,  13,  16,  18,  19,  21,  22,  23,
                         24,  25,  26,  27,  32,  33,  34,  38,  46,  47,  48,  64,  65,  66,  67,  68,
                         69,  70,  71,  72,  73,  75,  76,  77,  78,  79,  80,  82,  85,  86,  87,  88,
                         89,  92,  93,  94,  95,  96,  97,  105, 112, 113, 118, 140, 152, 153, 154, 157,
                         159, 180, 184, 189, 193, 206, 207, 210, 228, 232, 240, 246};
  static_assert(sizeof(numbers) / sizeof(numbers[0]) == 76);
  for (int n : numbers) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(LoadINES(16, 32, static_cast<uint8_t>((n & 15) << 4), static_cast<uint8_t>(n & 0xF0)));
    EXPECT_EQ(INESMapperNumber, n);
    EXPECT_FALSE(Attached().empty());
  }
}

TEST(INESLoader, MapperZeroShowsTheImageAndNoCartridgeRAM) {
  ASSERT_TRUE(LoadINES(1, 1, 0x01, 0x00));  // 16 KB PRG
  EXPECT_EQ(PrgPage(0x8000), 0u);
  EXPECT_EQ(PrgPage(0xC000), 0u) << "16 KB seen twice";
  EXPECT_EQ(PrgPage(0xFC00), 15u);
  EXPECT_EQ(ChrPage(0x1C00), 7u);
  DataBus = 0x60;
  EXPECT_EQ(CpuRead(0x6000), 0x60) << "no board, no RAM at $6000";
  EXPECT_EQ(SRAMSize, 8192);
  EXPECT_FALSE(RAMFile.Enabled);
  // CHR ROM ignores writes; nametables take them.
  NESPPUWriteValue = 0x44;
  NES_PPUWrite(0x0005);
  EXPECT_EQ(NES_PPURead(0x0005), 0xFF);
}

TEST(INESLoader, BatteryAndCHRRAM) {
  ASSERT_TRUE(LoadINES(2, 0, 0x12, 0x00));  // MMC1, battery, CHR RAM
  EXPECT_TRUE(RAMFile.Enabled);
  EXPECT_EQ(NESCHRSize, 8192u);
  EXPECT_EQ(NES_PPURead(0x0000), 0xFF);
  EXPECT_EQ(NES_PPURead(0x0100), 0x00);
  EXPECT_EQ(NES_PPURead(0x0200), 0xFF);
  NESPPUWriteValue = 0x44;
  NES_PPUWrite(0x1005);
  EXPECT_EQ(NES_PPURead(0x1005), 0x44);
  // Battery RAM through the board at $6000.
  CpuWrite(0x6001, 0x5C);
  EXPECT_EQ(SRAMBuffer[1], 0x5C);
}

TEST(INESLoader, FourScreenMemoryIsNotTheBatteryRAM) {
  ASSERT_TRUE(LoadINES(2, 1, 0x1A, 0x00));  // MMC1, battery, four-screen
  EXPECT_EQ(Arrangement(), "ABCD");
  std::memset(SRAMBuffer, 0, 0x2000);
  NESPPUWriteValue = 0x77;
  for (uint32_t a = 0x2800; a < 0x3000; a++) NES_PPUWrite(a);
  EXPECT_EQ(NESFourScreenRAM[0], 0x77);
  for (uint32_t i = 0; i < 0x2000; i++) ASSERT_EQ(SRAMBuffer[i], 0) << i;
  CpuWrite(0x6000, 0x12);
  CpuWrite(0x6400, 0x34);
  EXPECT_EQ(NES_PPURead(0x2800), 0x77);
  EXPECT_EQ(NES_PPURead(0x2C00), 0x77);
}

TEST(INESLoader, RefusesImagesShorterThanTheirHeader) {
  testing_support::LogCapture log;
  struct Case {
    uint8_t prg16, chr8;
    size_t dataBytes;
  };
  for (Case c : {Case{2, 1, 32768 + 8191}, Case{2, 0, 16384}, Case{255, 255, 65536},
                 Case{0, 1, 8192}}) {
    SCOPED_TRACE(testing::Message() << int(c.prg16) << " x 16 KB + " << int(c.chr8)
                                    << " x 8 KB, " << c.dataBytes << " bytes");
    log.Clear();
    std::vector<uint8_t> h = INESHeaderBytes(c.prg16, c.chr8, 0x40, 0x00);
    std::memcpy(INESHeader.Bytes, h.data(), 16);
    std::vector<uint8_t> data = ImageData(static_cast<uint32_t>(c.dataBytes / 1024), 0);
    data.resize(c.dataBytes, 0xEE);
    PrepareLoad(data);
    EXPECT_FALSE(NES_LoadINES());
    EXPECT_EQ(INESMapperNumber, -1);
    EXPECT_TRUE(Attached().empty()) << "no board is attached";
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_EQ(log.Lines().back().first, 12);
    EXPECT_NE(log.Lines().back().second.find("refused"), std::string::npos);
    DataBus = 0x80;
    EXPECT_EQ(CpuRead(0x8000), 0x80) << "nothing of the image is mapped";
  }
  // The exact size is accepted.
  std::vector<uint8_t> h = INESHeaderBytes(2, 1, 0x00, 0x00);
  std::memcpy(INESHeader.Bytes, h.data(), 16);
  PrepareLoad(ImageData(32, 8));
  EXPECT_TRUE(NES_LoadINES());
}

TEST(INESLoader, RefusalMessageNamesBothSizes) {
  testing_support::LogCapture log;
  std::vector<uint8_t> h = INESHeaderBytes(2, 1, 0x00, 0x00);
  std::memcpy(INESHeader.Bytes, h.data(), 16);
  PrepareLoad(ImageData(16, 0));
  EXPECT_FALSE(NES_LoadINES());
  EXPECT_TRUE(log.Contains(
      "iNES image refused: the header announces 40960 bytes of ROM, the image holds 16384."));
}

TEST(NINALoader, SizesCHRPlacementAndRAM) {
  // PRG 32 KB, CHR 8 KB: the CHR ROM lands in a quarter of a 32 KB space.
  struct Case {
    uint8_t vram;
    uint32_t quarter;
  };
  for (Case c : {Case{0x00, 0}, Case{0x04, 1}, Case{0x08, 2}, Case{0x0C, 3}}) {
    SCOPED_TRACE(testing::Message() << "byte 37 " << int(c.vram));
    ASSERT_TRUE(LoadNINA(0x00, 0, 0, 0x35, c.vram));
    EXPECT_EQ(NESCHRSize, 32768u);
    EXPECT_EQ(NESCHRBase[c.quarter * 8192], 0) << "page 0 of the ROM";
    EXPECT_EQ(NESCHRBase[c.quarter * 8192 + 1024], 1);
    EXPECT_EQ(NESCHRBase[((c.quarter + 1) & 3) * 8192 + 1], 0xFF) << "the rest is $FF";
  }
  // 16 KB CHR: bit 3 chooses the half.
  ASSERT_TRUE(LoadNINA(0x00, 0, 0, 0x45, 0x08));
  EXPECT_EQ(NESCHRBase[16384 + 15 * 1024], 15);
  EXPECT_EQ(NESCHRBase[1], 0xFF);
  // Byte 40 = $53: 8 KB battery RAM, 32 KB cartridge RAM window.
  ASSERT_TRUE(LoadNINA(0x00, 0, 0, 0x35, 0x00, 0x53));
  EXPECT_EQ(SRAMSize, 8192);
  EXPECT_EQ(NESCartRAMMask, 32767u);
  // Class 0 attaches NROM: battery RAM at $6000.
  CpuWrite(0x7FFF, 0x3C);
  EXPECT_EQ(SRAMBuffer[0x1FFF], 0x3C);
  // Byte 38 bit 1: battery.
  ASSERT_TRUE(LoadNINA(0x02, 0, 0, 0x35, 0x00));
  EXPECT_TRUE(RAMFile.Enabled);
}

TEST(NINALoader, BoardClassesAndMirroring) {
  struct Case {
    uint8_t cls, code, sub, vram;
    std::vector<std::string> boards;
    const char* nametables;
  };
  const Case cases[] = {
      {0x00, 0x00, 0, 0x00, {"NROM"}, "ABAB"},
      {0x00, 0x00, 0, 0x01, {"NROM"}, "AABB"},
      {0x00, 0x00, 0, 0x02, {"NROM"}, "AAAA"},
      {0x00, 0x00, 0, 0x03, {"NROM"}, "BBBB"},
      {0x10, 0x10, 0, 0x00, {"CPROM"}, "ABAB"},
      {0x20, 0x0E, 0, 0x00, {"UNROM"}, "ABAB"},
      {0x50, 0x0D, 0, 0x80, {"AMROM"}, "AAAA"},  // the board's mirroring stays
      {0x70, 0x0E, 0, 0x81, {"SNROM"}, "AAAA"},  // MMC1 power-on: single page A
      {0x70, 0x05, 0, 0x00, {"SEROM"}, "ABAB"},
      {0x70, 0x08, 0, 0x00, {"SHROM"}, "ABAB"},
      {0x90, 0x8C, 0, 0x80, {"TLSROM"}, "????"},
      {0x90, 0x32, 0, 0x80, {"TR1ROM"}, "ABCD"},
      {0xC0, 0x01, 0, 0x00, {"Nintendo MMC6"}, "ABAB"},
      {0xE0, 0x41, 3, 0x01, {}, "AABB"},  // Konami VRCII has subs 0-2 only
      {0xE0, 0x99, 0, 0x00, {}, "ABAB"},  // custom code without an entry
      {0xF0, 0x00, 0, 0x02, {}, "AAAA"},  // class 15: nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "class " << int(c.cls >> 4) << " code " << int(c.code));
    ASSERT_TRUE(LoadNINA(c.cls, c.code, c.sub, 0x57, c.vram));
    EXPECT_EQ(Attached(), c.boards);
    if (std::string(c.nametables) != "????") {
      EXPECT_EQ(Arrangement(), c.nametables);
    }
  }
  // The MMC1 records: sub 1 the iNES record, sub 2 the RAM-enable variant,
  // other subs the NINA copy.
  ASSERT_TRUE(LoadNINA(0x70, 0x01, 1, 0x57, 0x00));
  EXPECT_TRUE(Chip_IsAttached(MMC1Chip));
  ASSERT_TRUE(LoadNINA(0x70, 0x01, 2, 0x57, 0x00));
  EXPECT_TRUE(Chip_IsAttached(MMC1RAMEnableChip));
  ASSERT_TRUE(LoadNINA(0x70, 0x01, 0, 0x57, 0x00));
  EXPECT_TRUE(Chip_IsAttached(MMC1NINAChip));
  ASSERT_TRUE(LoadNINA(0x90, 0x01, 0, 0x57, 0x00));
  EXPECT_TRUE(Chip_IsAttached(MMC3Chip));
}

TEST(NINALoader, RefusesSizesBeyondTheImageOrTheArena) {
  testing_support::LogCapture log;
  // 64 KB of PRG announced, 32 KB present.
  SetNINA(0x00, 0, 0, 0x36, 0x00);
  PrepareLoad(ImageData(32, 0), 56);
  EXPECT_FALSE(NES_LoadNINA());
  EXPECT_EQ(log.Lines().back().first, 12);
  // 32 MB of PRG and 32 MB of CHR: more than the arena can hold.
  SetNINA(0x00, 0, 0, 0xFF, 0x00);
  PrepareLoad(ImageData(64, 0), 56);
  EXPECT_FALSE(NES_LoadNINA());
  EXPECT_TRUE(Attached().empty());
  DataBus = 0x80;
  EXPECT_EQ(CpuRead(0xFFFC), 0x80);
}

TEST(DiskLoader, RefusesWithoutTheBIOS) {
  testing_support::TempFolders temp;
  testing_support::LogCapture log;
  PrepareLoad({});
  EXPECT_FALSE(NES_LoadFDS());
  ASSERT_FALSE(log.Lines().empty());
  EXPECT_EQ(log.Lines().back().first, 12);
  // The line names the first place looked: the user's data folder.
  EXPECT_EQ(log.Lines().back().second, "file not found: " + temp.Path("data/morvane/nes/disksys.rom"));
  EXPECT_TRUE(Attached().empty());
  NES_FDS_InsertDisk(1, 32163120);  // no drive: nothing happens
}

}  // namespace
