// Discrete-logic latch and multicart boards, and the small boards with a few
// bank registers (TC-112, PT8154, Mapper 112, Mapper 246, the 74161 outer
// bank of mapper 47).
#include <gtest/gtest.h>

#include "nes/boards/boards.h"
#include "nes/boards/mmc3.h"
#include "tests/nes/boards/board_test_util.h"

using namespace nes_test;

namespace {

TEST(LatchBoards2, TableOfWrites) {
  struct Case {
    const char* name;
    int mapper;
    uint16_t address;
    uint8_t value;
    uint32_t prg8000, prgC000;  // 16 KB banks
    uint32_t chr;               // 8 KB bank at $0000
    const char* nametables;     // "" when the header's stays
  };
  // 256 KB PRG, 256 KB CHR; ROM bytes at offset $10+ are $FF.
  const Case cases[] = {
      {"74*174/138", 79, 0x4100, 0x48, 2, 3, 8, ""},
      {"74*174/138 113", 113, 0x7F10, 0x88, 2, 3, 0, "ABAB"},
      {"74*139/74", 87, 0x6000, 0x01, 0, 1, 2, ""},
      {"74*161/138", 38, 0xF010, 0x0E, 4, 5, 3, ""},
      {"CDI_REVA", 11, 0x8010, 0x52, 4, 5, 5, ""},
      {"74*161/161/32", 70, 0x8010, 0x35, 3, 7, 5, ""},
      {"74*161/161/32 152", 152, 0x8010, 0xB5, 3, 7, 5, "BBBB"},
      {"UNROM 180", 180, 0x8010, 0x05, 0, 5, 0, ""},
      {"Mapper 240", 240, 0x5000, 0x21, 4, 5, 1, ""},
      {"Mapper 240 at $8000", 240, 0x8010, 0x21, 4, 5, 1, ""},
  };
  // Each case loads a fresh image and makes one Poke. For Mapper 240, $21 selects 32 KB bank 2,
  // which shows as 16 KB units 4 and 5, and its low nibble gives CHR 1.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(LoadMapper(c.mapper));
    Poke(c.address, c.value);
    EXPECT_EQ(Prg16(0x8000), c.prg8000);
    EXPECT_EQ(Prg16(0xC000), c.prgC000);
    // chr is in 8 KB banks, so multiplying by 8 gives the 1 KB page.
    EXPECT_EQ(ChrPage(0x0000), c.chr * 8);
    if (*c.nametables) {
      EXPECT_EQ(Arrangement(), c.nametables);
    }
  }
}

TEST(LatchBoards2, DecodingEdges) {
  ASSERT_TRUE(LoadMapper(79));
  // $4020 and $6000 both have address bit 8 clear.
  Poke(0x4020, 0x48);
  Poke(0x6000, 0x48);
  EXPECT_EQ(ChrPage(0x0000), 0u) << "address bit 8 clear: not the latch";
  // Bus conflict: $F0 over a ROM byte $0F latches 0.
  ASSERT_TRUE(LoadMapper(70));
  Poke(0x8010, 0x35);
  NES_MapCHR(0, 0, 8);
  // With $0F at $8002, the write of $F0 is ANDed down to 0.
  PageCache[0x8002] = 0x0F;  // the ROM byte the conflict meets
  Poke(0x8002, 0xF0);
  EXPECT_EQ(Logic74Latch[0], 0x00);
  // CHR is remapped so that page 8 ($2000 / 1 KB) shows at $0000. The same latch value again must
  // leave that page in place.
  NES_MapCHR(0x2000, 0, 8);
  Poke(0x8002, 0xF0);
  EXPECT_EQ(ChrPage(0x0000), 8u) << "an unchanged latch maps nothing";
  // Mapper 240 battery RAM.
  ASSERT_TRUE(LoadMapper(240));
  Poke(0x6005, 0x77);
  EXPECT_EQ(SRAMBuffer[5], 0x77);
}

TEST(LatchBoards2, Action52AndRumbleStation) {
  ASSERT_TRUE(LoadMapper(228, 32, 64));  // 512 KB PRG, 512 KB CHR
  Poke(0xA0A4, 0x02);
  EXPECT_EQ(Logic74Latch[0], 0x92);
  EXPECT_EQ(Logic74Latch[1], 0x82);
  EXPECT_EQ(Arrangement(), "AABB");
  EXPECT_EQ(Prg16(0x8000), 2u);
  EXPECT_EQ(Prg16(0xC000), 2u);
  EXPECT_EQ(ChrPage(0x0000), 0x12u * 8);
  // In 32 KB mode bank 5 covers 16 KB units 4 and 5.
  Poke(0x8140, 0x00);  // 32 KB mode, bank 5: $8000 4, $C000 5
  EXPECT_EQ(Prg16(0x8000), 4u);
  EXPECT_EQ(Prg16(0xC000), 5u);
  EXPECT_EQ(Arrangement(), "ABAB");

  ASSERT_TRUE(LoadMapper(46, 32, 64));
  // The $6000 write picks the outer bank and the $8000 write the inner one. Together they give 32
  // KB bank 3 (16 KB unit 6) and CHR page $11.
  Poke(0x6000, 0x21);
  Poke(0x8000, 0x11);
  EXPECT_EQ(Prg16(0x8000), 3u * 2);
  EXPECT_EQ(ChrPage(0x0000), 0x11u * 8);
}

TEST(SmallBoards, TC112AndPT8154) {
  ASSERT_TRUE(LoadMapper(193));
  Poke(0x6004, 0x05);  // register 0: 4 KB from page 4
  EXPECT_EQ(ChrPage(0x0000), 4u);
  // A 4 KB bank spans pages 4 to 7, so $0C00 shows page 7.
  EXPECT_EQ(ChrPage(0x0C00), 7u);
  Poke(0x6003, 0x1F);
  EXPECT_EQ(Prg8(0x8000), 15u);
  EXPECT_EQ(Prg8(0xA000), 13u);

  ASSERT_TRUE(LoadMapper(189));
  Poke(0x4120, 0x35);
  EXPECT_EQ(Prg16(0x8000), 6u);
  // PRG is remapped behind the board's back. $3A leaves the PRG field equal, so PRG stays
  // unmapped.
  NES_MapPRG(0, 0x80, 0x80);
  Poke(0x4120, 0x3A);
  EXPECT_EQ(Prg16(0x8000), 0u) << "same PRG: nothing is mapped";
  Poke(0x8000, 2);
  Poke(0x8001, 0x33);
  EXPECT_EQ(ChrPage(0x1000), 0x33u);
  Poke(0xA000, 1);
  EXPECT_EQ(Arrangement(), "AABB");
  // A new PT8154 image starts with every register cleared.
  ASSERT_TRUE(LoadMapper(189));
  // All twelve registers read 0 after a fresh load, even those written by the previous image.
  for (int i = 0; i < 12; i++) EXPECT_EQ(SmallBoardRegs[i], 0) << i;
  EXPECT_EQ(ChrPage(0x1000), 0u);
  EXPECT_EQ(Arrangement(), "ABAB");
}

TEST(SmallBoards, Mapper112And246) {
  ASSERT_TRUE(LoadMapper(112));
  Poke(0x8000, 2);
  Poke(0xA000, 3);
  // Register 2 maps 2 KB of CHR starting at 1 KB page 3, so $0400 shows page 4.
  EXPECT_EQ(ChrPage(0x0000), 3u);
  EXPECT_EQ(ChrPage(0x0400), 4u);
  Poke(0x8000, 1);
  Poke(0xA000, 9);
  EXPECT_EQ(Prg8(0xA000), 9u);
  EXPECT_EQ(Prg8(0xC000), 30u);
  Poke(0xE000, 1);
  EXPECT_EQ(Arrangement(), "AABB");

  ASSERT_TRUE(LoadMapper(246));
  for (uint16_t a : {0x8000, 0xA000, 0xC000, 0xE000}) EXPECT_EQ(Prg8(a), 31u);
  Poke(0x6004, 0x05);
  // CHR bank 5 is 2 KB, which starts at 1 KB page 10.
  EXPECT_EQ(ChrPage(0x0000), 10u);
  Poke(0x6002, 0x07);
  EXPECT_EQ(Prg8(0xC000), 7u);
  Poke(0x6800, 0x12);
  EXPECT_EQ(SRAMBuffer[0x0800], 0x12);
  EXPECT_EQ(Peek(0x6800), 0x12);
}

TEST(SmallBoards, OuterBankOfMapper47) {
  ASSERT_TRUE(LoadMapper(47, 16, 32));  // 256 KB PRG and CHR
  // MMC3 select 6 with data 2 maps PRG, and select 2 with data 5 maps CHR at $1000.
  CpuWrite(0x8000, 6);
  CpuWrite(0x8001, 2);
  CpuWrite(0x8000, 2);
  CpuWrite(0x8001, 5);
  EXPECT_EQ(Prg8(0x8000), 2u);
  CpuWrite(0x6000, 1);
  EXPECT_EQ(Prg8(0x8000), 2u) << "MMC3 RAM disabled: no outer write";
  CpuWrite(0xA001, 0x80);
  CpuWrite(0x6000, 1);
  // Outer bank 1 adds 16 8 KB banks to PRG and 128 1 KB pages to CHR. Writing 0 removes them
  // again.
  EXPECT_EQ(Prg8(0x8000), 16u + 2);
  EXPECT_EQ(Prg8(0xE000), 16u + 15);
  EXPECT_EQ(ChrPage(0x1000), 128u + 5);
  CpuWrite(0x6000, 0);
  EXPECT_EQ(Prg8(0x8000), 2u);
}

}  // namespace
