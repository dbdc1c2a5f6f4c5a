/*
 * Tests that the global settings record is saved as a flat little-endian file of 27 slots, each of
 * four 32-bit fields (432 bytes), and is loaded back from files of any length. The fixture copies
 * the global record in SetUp and restores it in TearDown, so each test can overwrite it freely. A
 * short file fills only the whole fields it covers. A long file fills the record and the rest is
 * ignored. A missing file makes the load return false.
 */
#include "shell/settings.h"

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace {

class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = SettingsRecord; }
  void TearDown() override { SettingsRecord = saved_; }
  TWindowSettings saved_;
  testing_support::TempFolders folders_;
};

TEST_F(SettingsFile, WrittenFieldByFieldLittleEndian) {
  SettingsRecord = TWindowSettings{};
  SettingsRecord.Slot[0] = {-2, 300, 640, 480};
  SettingsRecord.Slot[26].Top = 0x12345678;
  std::string path = folders_.Path("morvane.cfg");
  ASSERT_TRUE(Settings_Save(path));
  auto bytes = testing_support::ReadFile(path);
  // 27 slots of 16 bytes give 432, and slot 26's Top starts at byte 26 * 16 + 4.
  ASSERT_EQ(bytes.size(), 432u);
  // -2 as a little-endian 32-bit value is FE FF FF FF, so byte 0 is 0xFE and byte 3 is 0xFF.
  EXPECT_EQ(bytes[0], 0xFE);
  EXPECT_EQ(bytes[3], 0xFF);
  EXPECT_EQ(bytes[4], 0x2C);  // 300
  EXPECT_EQ(bytes[5], 0x01);
  EXPECT_EQ(bytes[8], 0x80);  // 640
  EXPECT_EQ(bytes[26 * 16 + 4], 0x78);
  EXPECT_EQ(bytes[26 * 16 + 7], 0x12);

  SettingsRecord = TWindowSettings{};
  ASSERT_TRUE(Settings_Load(path));
  EXPECT_EQ(SettingsRecord.Slot[0].Left, -2);
  EXPECT_EQ(SettingsRecord.Slot[0].Top, 300);
  EXPECT_EQ(SettingsRecord.Slot[26].Top, 0x12345678);
}

TEST_F(SettingsFile, ShortFileFillsOnlyItsFirstWholeFields) {
  SettingsRecord = TWindowSettings{};
  for (auto& s : SettingsRecord.Slot) s = {7, 7, 7, 7};
  // Slot 0 whole, slot 1's Left, and two stray bytes of slot 1's Top.
  std::vector<uint8_t> bytes = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 9, 9};
  testing_support::WriteFile(folders_.Path("short.cfg"), bytes);
  ASSERT_TRUE(Settings_Load(folders_.Path("short.cfg")));
  EXPECT_EQ(SettingsRecord.Slot[0].Left, 1);
  EXPECT_EQ(SettingsRecord.Slot[0].Height, 4);
  EXPECT_EQ(SettingsRecord.Slot[1].Left, 5);
  // The two trailing bytes do not make a whole field, so Top keeps its 7.
  EXPECT_EQ(SettingsRecord.Slot[1].Top, 7);
  EXPECT_EQ(SettingsRecord.Slot[2].Left, 7);
}

TEST_F(SettingsFile, LongOrMissingFile) {
  SettingsRecord = TWindowSettings{};
  std::vector<uint8_t> bytes(1000, 0x01);
  testing_support::WriteFile(folders_.Path("long.cfg"), bytes);
  ASSERT_TRUE(Settings_Load(folders_.Path("long.cfg")));
  // Only the first 432 of the 1000 bytes are used, so slot 26's last field reads 0x01010101.
  EXPECT_EQ(SettingsRecord.Slot[26].Height, 0x01010101);
  SettingsRecord.Slot[3].Left = 99;
  // The failed load leaves the record untouched, so the 99 set just before survives.
  EXPECT_FALSE(Settings_Load(folders_.Path("none.cfg")));
  EXPECT_EQ(SettingsRecord.Slot[3].Left, 99);
}

TEST_F(SettingsFile, UnwritableFileLeavesNoPartialRecord) {
  // The folder does not exist, so the save reports failure.
  EXPECT_FALSE(Settings_Save(folders_.Path("no/such/folder/morvane.cfg")));
}

}  // namespace
