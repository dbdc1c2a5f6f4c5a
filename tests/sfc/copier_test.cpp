// The copier unit: split-image part names, "GAME DOCTOR SF 3" maps and
// defaults, and the memory map of the copier machine by its flags.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frame/bus.h"
#include "frame/chip.h"
#include "loader/gamepak.h"
#include "frame/rom.h"
#include "frame/sram.h"
#include "sfc/copier.h"
#include "sfc/sfc_bus.h"
#include "sfc/sfc_header.h"
#include "tests/support/test_support.h"

namespace {

// Each case expects the character right after the first dot of the last path part to step up by
// one ('1' to '2', 'a' to 'b'). A refused name must come back exactly as it went in, which the
// second check covers.
TEST(CopierNames, NextPartName) {
  struct Case {
    const char* In;
    bool Ok;
    const char* Out;
  } cases[] = {
      {"/games/game.1", true, "/games/game.2"},
      {"/games/game.1a.swc", true, "/games/game.2a.swc"},
      {"/games.v1/game", false, "/games.v1/game"},  // the dot must follow the last "/"
      {"/games/game.", false, "/games/game."},       // nothing after the dot
      {"game.a", true, "game.b"},
  };
  for (const Case& c : cases) {
    std::string name = c.In;
    EXPECT_EQ(Copier_NextPartName(name), c.Ok) << c.In;
    EXPECT_EQ(name, c.Out);
  }
  // Paths are not cut at 255 characters.
  std::string longName = "/" + std::string(300, 'd') + "/game.1";
  ASSERT_TRUE(Copier_NextPartName(longName));
  EXPECT_EQ(longName.substr(longName.size() - 6), "game.2");
  // 1 + 300 + 7 characters: the length stays 308, so nothing was cut or added when the part number
  // stepped.
  EXPECT_EQ(longName.size(), 308u);
}

// The cases show the last character of the stem stepping up when the file name starts with "SF"
// and a number. A name without that start, or with a four-character extension, is refused and left
// as it was. A dot in a folder name does not end the stem.
TEST(CopierNames, NextPartStem) {
  struct Case {
    const char* In;
    bool Ok;
    const char* Out;
  } cases[] = {
      {"/roms/SF8SMALL.078", true, "/roms/SF8SMALM.078"},
      {"/roms/SF8SMALL", true, "/roms/SF8SMALM"},
      {"/roms/SMALL.078", false, "/roms/SMALL.078"},
      {"/roms/SF8SMALL.0789", false, "/roms/SF8SMALL.0789"},
      {"/r.oms/SF16ABCD.1", true, "/r.oms/SF16ABCE.1"},
  };
  for (const Case& c : cases) {
    std::string name = c.In;
    EXPECT_EQ(Copier_NextPartStem(name), c.Ok) << c.In;
    EXPECT_EQ(name, c.Out);
  }
}

// Only bytes up to $3F count, and $3F itself is still taken. $40, $60 and $FF are passed over, so
// a map with none of the counted codes gives 0.
TEST(CopierHeaders, MaxMapCode) {
  uint8_t map[24] = {0x20, 0x27, 0x40, 0xFF};
  EXPECT_EQ(Copier_MaxMapCode(map), 0x27);
  uint8_t none[24] = {0x40, 0x60, 0xFF};
  EXPECT_EQ(Copier_MaxMapCode(none), 0);
  uint8_t top[24] = {0x3F, 0x40};
  EXPECT_EQ(Copier_MaxMapCode(top), 0x3F);
}

TEST(CopierHeaders, DefaultHeaderByBoard) {
  struct Case {
    uint8_t Board;
    uint8_t ROMSize;
    uint8_t Map[8];      // map bytes 0-7 afterwards
    uint8_t Lower[4];    // map bytes 16-19 afterwards
  } cases[] = {
      {5, 0x0A, {0x20, 0x21, 0, 0, 0, 0, 0, 0x40}, {0x11, 0x11, 0x11, 0x11}},
      {7, 0x0B, {0x20, 0x21, 0x22, 0x23, 0, 0, 0, 0x40}, {0x11, 0x11, 0x11, 0x11}},
      {8, 0x0A, {0x20, 0x21, 0x22, 0x23, 0, 0, 0, 0}, {0x11, 0x11, 0x11, 0x11}},
      {25, 0x0A, {0x20, 0x21, 0, 0x60, 0, 0, 0, 0}, {0, 0, 0, 0}},
      {28, 0x0A, {0x20, 0x21, 0x60, 0x60, 0, 0, 0, 0x40}, {0, 0, 0, 0x40}},
      {1, 0x0A, {0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27}, {0x11, 0x11, 0x11, 0x11}},
  };
  for (const Case& c : cases) {
    uint8_t header[512];
    // The map starts at header byte 17. Bytes 17-24 get the codes $20-$27 and bytes 33-36 get $11,
    // so any entry a board leaves alone shows as unchanged; board 1 changes nothing.
    for (int i = 0; i < 512; i++) header[i] = 0xA5;
    for (int i = 0; i < 8; i++) header[17 + i] = static_cast<uint8_t>(0x20 + i);
    for (int i = 16; i < 20; i++) header[17 + i] = 0x11;
    // The ROM size is not passed in: it is set on the global header copy before the call.
    SFCHeaderCopy.ROMSize = c.ROMSize;
    Copier_DefaultHeader(c.Board, header);
    EXPECT_EQ(std::memcmp(header + 17, c.Map, 8), 0) << int(c.Board);
    EXPECT_EQ(std::memcmp(header + 25, c.Map, 8), 0) << int(c.Board);  // $80-$FF repeat $00-$7F
    EXPECT_EQ(std::memcmp(header + 33, c.Lower, 4), 0) << int(c.Board);
    // Map bytes 20-23 started at $A5 and must now equal bytes 16-19, so the default writes both
    // groups alike.
    EXPECT_EQ(std::memcmp(header + 37, c.Lower, 4), 0) << int(c.Board);
    // Bytes 16 and 41 lie just outside the 24-byte map (17-40) and must keep the fill.
    EXPECT_EQ(header[16], 0xA5);
    EXPECT_EQ(header[41], 0xA5);
  }
}

class CopierMaps : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each byte holds the number of its 32 KB unit, so a read tells which unit a bank shows;
    // offset $18000, for example, reads 3.
    for (uint32_t i = 0; i < 0x800000; i++) RomArena[i] = static_cast<uint8_t>(i >> 15);
    CartImage.Data = RomArena;
    Bus_ResetHandlers();
    SRAM_Reset();
    // The battery file starts off, so the map test can see the header turn it on.
    RAMFile.Enabled = false;
    RAMFile.Name = "/nonexistent/copier.bbd";
    std::memset(SWCHeader, 0, sizeof(SWCHeader));
  }
  uint8_t Read(uint32_t a) {
    // Unmapped addresses give back the open-bus value $EE passed here.
    return SFC_BusReadUntimed(static_cast<uint8_t>(a >> 16), static_cast<uint16_t>(a), 0xEE);
  }
};

TEST_F(CopierMaps, GameDoctorHeaderMap) {
  uint8_t header[512] = {};
  header[16] = 0x82;         // 2 KB battery RAM
  header[17 + 0] = 0x23;     // banks $00-$0F: block 3
  header[17 + 8] = 0x45;     // banks $80-$8F: battery RAM
  header[17 + 16] = 0x20;    // lower halves of $40-$4F: block 0
  header[17 + 20] = 0x60;    // not a code: nothing
  Copier_ApplyHeaderMap(header);
  // Each code picks a 512 KB block. Block 3 starts at 32 KB unit 48, and bank $0F's upper half is
  // unit 63: one 32 KB unit per bank.
  EXPECT_EQ(Read(0x008000), 48);
  EXPECT_EQ(Read(0x0F8000), 63);
  EXPECT_EQ(Read(0x400000), 0);
  EXPECT_EQ(Read(0x4F0000), 15);
  EXPECT_EQ(Read(0xC00000), 0xEE);
  Read(0x808000);
  EXPECT_EQ(AccessClass, SFC_CLASS_SRAM);
  EXPECT_EQ(SRAMSize, 32768);
  // The buffer stays 32 KB; only the mask follows header byte 16. $82 gives a 2 KB mask here, and
  // the $00 further down gives the full 32 KB.
  EXPECT_EQ(SRAMMask, 0x7FFu);
  EXPECT_TRUE(RAMFile.Enabled);
  EXPECT_EQ(Read(0x306000), 0xEE);  // no window mask

  header[16] = 0x00;
  header[41] = 0x04;  // windows in banks $20-$2F
  Copier_ApplyHeaderMap(header);
  EXPECT_EQ(SRAMMask, 0x7FFFu);
  Read(0x206000);
  EXPECT_EQ(AccessClass, SFC_CLASS_SRAM);
}

TEST_F(CopierMaps, CopierMachineByFlags) {
  struct Case {
    uint16_t Blocks;
    uint8_t Flags;
    uint32_t RomMask;
    uint32_t SRAMMaskValue;
    uint32_t ROMProbe;
    uint8_t Page;
  } cases[] = {
      {256, 0x00, 0x3FFFFF, 0x7FFF, 0x018000, 1},
      {1024, 0x00, 0x7FFFFF, 0x7FFF, 0x018000, 1},
      {256, 0x10, 0x3FFFFF, 0x7FFF, 0x008000, 129 & 127},  // 64 KB banks, upper 4 MB first
      {1024, 0x10, 0x7FFFFF, 0x7FFF, 0x008000, 129},
      {256, 0x08, 0x3FFFFF, 0x07FF, 0x018000, 1},
      {256, 0x04, 0x3FFFFF, 0x1FFF, 0x018000, 1},
      {256, 0x0C, 0x3FFFFF, 0x67FF, 0x018000, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Blocks << " " << std::hex << int(c.Flags));
    // SetUp runs again for each case, so the ROM pattern, the handlers and the SWC header start
    // fresh.
    SetUp();
    // Header bytes 0-1 hold the block count, low byte first; byte 2 holds the flags.
    SWCHeader[0] = static_cast<uint8_t>(c.Blocks);
    SWCHeader[1] = static_cast<uint8_t>(c.Blocks >> 8);
    SWCHeader[2] = c.Flags;
    Magicom_Start();
    EXPECT_EQ(CartImage.Mask, c.RomMask);
    EXPECT_EQ(SRAMMask, c.SRAMMaskValue);
    EXPECT_EQ(SRAMSize, 32768);
    // Without flag $10, $01:8000 reads unit 1. With it, $00:8000 lands in the upper 4 MB at unit
    // 128 + 1 = 129, which the 4 MB mask of 256 blocks folds to 1.
    EXPECT_EQ(Read(c.ROMProbe), c.Page);
    // Both $70:8000 and $F0:0000 must reach battery RAM whatever the flags.
    Read(0x708000);
    EXPECT_EQ(AccessClass, SFC_CLASS_SRAM);
    Read(0xF00000);
    EXPECT_EQ(AccessClass, SFC_CLASS_SRAM);
  }
}

TEST_F(CopierMaps, CopierMachineWindowsAndModeZero) {
  testing_support::LogCapture log;
  SWCHeader[2] = 0xA0;  // mode 0, battery RAM in the $6000-$7FFF windows
  Magicom_Start();
  // Mode 0 is only reported in one log line; the map below is still built.
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].first, 12);
  EXPECT_EQ(log.Lines()[0].second, "Mode 0 NOT supported!");
  Read(0x206000);
  EXPECT_EQ(AccessClass, SFC_CLASS_SRAM);
  Read(0xBF7FFF);
  EXPECT_EQ(AccessClass, SFC_CLASS_SRAM);
  // Bank $10 gets no window, so its $6000 is unmapped and returns the open-bus value.
  EXPECT_EQ(Read(0x106000), 0xEE);
  EXPECT_EQ(AccessClass, SFC_CLASS_NONE);
  EXPECT_EQ(Read(0x708000), 112);  // ROM, not battery RAM
  EXPECT_EQ(AccessClass, SFC_CLASS_ROM);
}

// The fill is two $FF bytes, then two $00 bytes, and it stops at 12 MB. The last byte inside reads
// $00 where the test had put 1, and the byte just past keeps its $77.
TEST(CopierArena, FillPattern) {
  RomArena[0] = 1;
  RomArena[12 * 1024 * 1024 - 1] = 1;
  RomArena[12 * 1024 * 1024] = 0x77;
  Copier_FillROMArena();
  EXPECT_EQ(RomArena[0], 0xFF);
  EXPECT_EQ(RomArena[1], 0xFF);
  EXPECT_EQ(RomArena[2], 0x00);
  EXPECT_EQ(RomArena[3], 0x00);
  EXPECT_EQ(RomArena[12 * 1024 * 1024 - 1], 0x00);
  EXPECT_EQ(RomArena[12 * 1024 * 1024], 0x77);
}

}  // namespace
