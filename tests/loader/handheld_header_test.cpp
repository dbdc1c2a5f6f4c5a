// Game Boy and Game Boy Advance headers: logo tests, texts and the
// cartridge set-up the loader runs.
#include <cstring>

#include "frame/sram.h"
#include "systems/gb/dmg_cart.h"
#include "tests/loader/loader_fixture.h"

using namespace loader_test;

namespace {

// Only the last logo byte is flipped (index 47 of the DMG logo at 0x104, index 155 of the AGB logo
// at 4), which shows the compare runs to the end. The AGB byte is restored before the first byte
// is flipped, so each failure has one cause.
TEST(HandheldHeaders, LogoTestsNeedEveryByte) {
  Bytes gb = GameBoyImage(0x8000, 0, 0, 0);
  EXPECT_TRUE(DMG_Header_LogoOK(gb.data()));
  gb[0x104 + 47] ^= 1;
  EXPECT_FALSE(DMG_Header_LogoOK(gb.data()));

  Bytes gba = GameBoyAdvanceImage(0x200);
  EXPECT_TRUE(AGB_Header_LogoOK(gba.data()));
  gba[4 + 155] ^= 0x80;
  EXPECT_FALSE(AGB_Header_LogoOK(gba.data()));
  gba[4 + 155] ^= 0x80;
  gba[4] ^= 1;
  EXPECT_FALSE(AGB_Header_LogoOK(gba.data()));
}

TEST(HandheldHeaders, GameBoySizeAndTypeTexts) {
  struct {
    uint8_t Code;
    const char* Text;
  } roms[] = {{0x00, "256K Bit"}, {0x05, "8M Bit"}, {0x52, "9M Bit"}, {0x01, "512K Bit"}};
  // One TShortStr serves every case, and DMGHeader is set one field at a time, so each formatter
  // must overwrite its output and read only its own field. ROM codes double from 256K: 0x05 is
  // 256K × 32 = 8M.
  TShortStr t;
  for (auto r : roms) {
    DMGHeader.ROMSize = r.Code;
    DMG_Header_ROMSizeText(t);
    EXPECT_EQ(t.Str(), r.Text) << int(r.Code);
  }
  struct {
    uint8_t Code;
    const char* Text;
  } rams[] = {{0x00, "No RAM"}, {0x01, "16K Bit"}, {0x03, "256K Bit"}, {0x04, "1M Bit"}, {0x30, "No RAM"}, {0x0F, "4194304M Bit"}};
  for (auto r : rams) {
    DMGHeader.RAMSize = r.Code;
    DMG_Header_RAMSizeText(t);
    EXPECT_EQ(t.Str(), r.Text) << int(r.Code);
  }
  struct {
    uint8_t Type;
    const char* Text;
  } types[] = {{0x00, "ROM"}, {0x13, "ROM / MBC3 / RAM / Battery"}, {0x0B, "ROM / MMMO1"},
               {0x1E, "ROM / MBC5 / Rumble / RAM / Battery"}, {0xFE, "ROM / HuC3"}, {0x21, "ROM"}};
  // A type missing from the table, such as 0x21, names only ROM.
  for (auto c : types) {
    DMGHeader.CartType = c.Type;
    DMG_Header_CartTypeText(t);
    EXPECT_EQ(t.Str(), c.Text) << int(c.Type);
  }
}

TEST(HandheldHeaders, GameBoyRAMAndBatterySets) {
  const uint8_t withRAM[] = {0x02, 0x03, 0x08, 0x09, 0x0C, 0x0D, 0x10, 0x12, 0x13, 0x1A, 0x1B, 0x1D, 0x1E, 0xFC, 0xFE};
  const uint8_t withBattery[] = {0x03, 0x06, 0x09, 0x0D, 0x0F, 0x10, 0x13, 0x1B, 0x1E, 0xFC, 0xFE};
  // All 256 types are checked, so any type missing from either list must answer false.
  for (int type = 0; type < 256; type++) {
    bool ram = std::memchr(withRAM, type, sizeof(withRAM)) != nullptr;
    bool battery = std::memchr(withBattery, type, sizeof(withBattery)) != nullptr;
    EXPECT_EQ(DMG_HasRAM(static_cast<uint8_t>(type)), ram) << type;
    EXPECT_EQ(DMG_HasBattery(static_cast<uint8_t>(type)), battery) << type;
  }
  // RAM code 0 still gives 512 bytes rather than none.
  EXPECT_EQ(DMG_RAMBytes(0), 512u);
  EXPECT_EQ(DMG_RAMBytes(3), 32768u);
  EXPECT_EQ(DMG_RAMBytes(5), 524288u);
  EXPECT_EQ(DMG_RAMBytes(6), 8192u);
}

TEST(HandheldHeaders, GameBoyTitleAndLicensee) {
  Bytes gb = GameBoyImage(0x8000, 0, 0, 0, "ABCDEFGHIJKLMNOP");
  gb[0x14B] = 0x01;  // old licensee: the title takes 18 bytes
  DMG_Header_Copy(gb.data());
  TShortStr t;
  DMG_Header_TitleText(t);
  EXPECT_EQ(t.Str(), "ABCDEFGHIJKLMNOP01");
  // The maker code takes 0x144 as the low byte and 0x145 as the high byte, so '0' and '1' give
  // ('1' << 8) | '0'.
  EXPECT_EQ(DMG_Header_MakerCode(), ('1' << 8) | '0');
  DMG_Header_LicenseeText(t);
  EXPECT_EQ(t.Str(), "Nintendo");
  // Read big-endian from 0xBE at 0x14E and 0xEF at 0x14F.
  EXPECT_EQ(DMGHeader.GlobalChecksum, 0xBEEF);

  gb[0x14B] = 0x33;
  gb[0x144] = 'Z';
  gb[0x145] = 'Z';  // not in the publisher table: no name
  DMG_Header_Copy(gb.data());
  DMG_Header_TitleText(t);
  // With licensee 0x33 the title stops at 16 bytes and leaves out the maker characters.
  EXPECT_EQ(t.Len, 16);
  DMG_Header_LicenseeText(t);
  EXPECT_EQ(t.Str(), "");
  DMG_Header_DestinationText(t);
  EXPECT_EQ(t.Str(), "World");
}

using HandheldLoad = LoaderTest;

TEST_F(HandheldLoad, GameBoyCartridgeRAMAndBattery) {
  struct Case {
    uint8_t Type, RAMCode;
    int32_t Bytes;
    bool Enabled;
  } cases[] = {{0x13, 3, 32768, true}, {0x06, 0, 512, false}, {0xFF, 0, 512, false},
               {0x12, 2, 8192, false}, {0x1B, 5, 262144, true}};
  // Enabled holds only for types with both RAM and a battery (0x13, 0x1B). 0x06 has only a battery
  // and 0x12 only RAM. RAM code 0 sizes 512 bytes.
  for (const Case& c : cases) {
    std::string path = Load("game.gb", GameBoyImage(0x8000, c.Type, 0, c.RAMCode));
    EXPECT_EQ(SRAMSize, c.Bytes) << int(c.Type);
    EXPECT_EQ(RAMFile.Enabled, c.Enabled) << int(c.Type);
    EXPECT_EQ(RAMFile.Name, temp.Path("game.sav"));
    EXPECT_EQ(DMGControllerFile, temp.Path("game.mbc"));
    // Reads the type byte back through the machine's address space, so the image is mapped once it
    // is loaded.
    EXPECT_EQ(*DMG_HostAddress(0x0147), c.Type);
    EXPECT_EQ(CartImage.Size, 0x8000u);
  }
}

TEST_F(HandheldLoad, GameBoyAdvanceHeaderCopy) {
  Bytes image = GameBoyAdvanceImage(0x300);
  Load("game.gba", image);
  // The 32 bytes from 0xA0 cover the title, game code and maker, and reach the version at 0xBC.
  EXPECT_EQ(std::memcmp(AGBHeader, image.data() + 0xA0, 32), 0);
  EXPECT_EQ(RAMFile.Name, temp.Path("game.sav"));
  TShortStr t;
  AGB_Header_GameCodeText(t);
  EXPECT_EQ(t.Str(), "ATSE");
}

// Images from the shared test programs load by their logos.
TEST_F(HandheldLoad, PublicTestPrograms) {
  std::string roms = testing_support::TestRomsFolder();
  // Missing shared programs skip the test through the macro instead of failing it.
  if (roms.empty()) MORVANE_TESTROMS_MISSING("shared test programs not present");
  struct {
    const char* File;
    uint8_t System;
    const char* Machine;
  } cases[] = {{"/gb/halt_bug.gb", sysDMG, "DMG-001"},
               {"/gba/arm.gba", sysAGB, "AGB-EMU"},
               {"/gba/thumb.gba", sysAGB, "AGB-EMU"}};
  for (auto c : cases) {
    std::string path = roms + c.File;
    if (!testing_support::FileExists(path)) MORVANE_TESTROMS_MISSING(path << " is not present");
    // Clearing the log for each case keeps a header line from an earlier load from passing the
    // check.
    log.Clear();
    ASSERT_TRUE(GamePak_Load(path));
    EXPECT_EQ(CurrentSystem, c.System);
    EXPECT_TRUE(IsAttached(c.Machine));
    bool titled = false;
    for (const auto& line : log.Lines())
      if (line.first == 15 && line.second == "\r\n------------------- Internal Header -------------------")
        titled = true;
    EXPECT_TRUE(titled) << c.File;
  }
}

}  // namespace
