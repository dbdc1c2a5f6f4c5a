// The one-latch boards: banks after register writes, bus conflicts, the
// single-screen boards' mirroring, and what survives a reset.
#include <gtest/gtest.h>

#include "frame/chip.h"
#include "nes/boards/boards.h"
#include "nes/boards/discrete.h"
#include "tests/nes/boards/nes_test_image.h"

using namespace nes_test;

namespace {

struct LatchCase {
  const char* name;
  uint8_t cls, code;       // NINA class and board code
  uint8_t sizes;           // NINA byte 39
  uint16_t address;        // where the byte is written
  uint8_t value;
  uint32_t prg8000, prgC000;  // 16 KB banks seen at $8000 and $C000
  uint32_t chr0000;           // 1 KB CHR page at $0000
  const char* nametables;     // "" when the loader's arrangement stays
};

// ROM bytes at offset $10 and up of every page are $FF, so the conflict AND
// keeps the written value in these rows.
const LatchCase kLatchCases[] = {
    // PRG 128 KB (code 7), CHR 32 KB (code 5) unless the board has CHR RAM.
    {"AMROM", 5 << 4, 0x0D, 0x57, 0x8010, 0x13, 6, 7, 0, "BBBB"},
    {"ANROM", 5 << 4, 0x0E, 0x57, 0x8010, 0x02, 4, 5, 0, "AAAA"},
    {"AN1ROM", 5 << 4, 0x2E, 0x57, 0x8010, 0x13, 2, 3, 0, "BBBB"},
    {"AOROM", 5 << 4, 0x0F, 0x57, 0x8010, 0x15, 2, 3, 0, "BBBB"},  // bank 5 of 4 wraps to 1
    {"BNROM", 3 << 4, 0x0E, 0x57, 0x8010, 0x03, 6, 7, 0, ""},
    {"CNROM", 1 << 4, 0x0E, 0x57, 0x8010, 0x32, 0, 1, 16, ""},  // CHR bank 2
    {"GNROM", 4 << 4, 0x0E, 0x57, 0x8010, 0x31, 6, 7, 8, ""},   // PRG 3 (wraps), CHR 1
    {"UNROM", 2 << 4, 0x0E, 0x58, 0x8010, 0x05, 5, 7, 0, ""},   // 256 KB PRG
    {"UN1ROM", 2 << 4, 0x2E, 0x58, 0x8010, 0x0C, 3, 7, 0, ""},
    {"UOROM", 2 << 4, 0x0F, 0x58, 0x8010, 0x0B, 11, 15, 0, ""},
};

TEST(LatchBoards, MapBanksFromTheLatch) {
  for (const LatchCase& c : kLatchCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(LoadNINA(c.cls, c.code, 0, c.sizes, 0x80));
    EXPECT_EQ(Prg16(0x8000), 0u) << "attach shows bank 0";
    CpuWrite(c.address, c.value);
    EXPECT_EQ(Prg16(0x8000), c.prg8000);
    EXPECT_EQ(Prg16(0xC000), c.prgC000);
    EXPECT_EQ(ChrPage(0x0000), c.chr0000);
    if (*c.nametables) {
      EXPECT_EQ(Arrangement(), c.nametables);
    }
  }
}

TEST(LatchBoards, BusConflictsAndTheValueAgainstTheROMByte) {
  // UOROM, 256 KB: the ROM byte at $8002 is $02.
  ASSERT_TRUE(LoadNINA(2 << 4, 0x0F, 0, 0x58, 0x80));
  CpuWrite(0x8002, 0xFF);
  EXPECT_EQ(Prg16(0x8000), 2u);
  CpuWrite(0x8010, 0x07);
  EXPECT_EQ(Prg16(0x8000), 7u);
  CpuWrite(0x8010, 0x02);  // the ROM holds $FF there
  EXPECT_EQ(Prg16(0x8000), 2u);
  // ANROM has no conflict: the $02 under $8002 does not mask the write.
  ASSERT_TRUE(LoadNINA(5 << 4, 0x0E, 0, 0x57, 0x80));
  CpuWrite(0x8002, 0x03);
  EXPECT_EQ(Prg16(0x8000), 6u);
}

TEST(LatchBoards, SameValueMapsNothingAndResetKeepsTheBank) {
  ASSERT_TRUE(LoadNINA(5 << 4, 0x0F, 0, 0x57, 0x80));  // AOROM
  CpuWrite(0x8010, 0x12);
  EXPECT_EQ(Prg16(0x8000), 4u);
  EXPECT_EQ(Arrangement(), "BBBB");
  // Remap behind the board's back: an equal write must not undo it.
  NES_MapPRG(0, 0x80, 0x80);
  CpuWrite(0x8010, 0x12);
  EXPECT_EQ(Prg16(0x8000), 0u);
  // The machine's reset re-applies the register: bank and page come back.
  NES_MirrorSingleA();
  Chip_ResetAll();
  EXPECT_EQ(Prg16(0x8000), 4u);
  EXPECT_EQ(Arrangement(), "BBBB");
}

TEST(LatchBoards, INESNumbersReachTheBoards) {
  // UOROM (2), CNROM (3), AOROM (7), BNROM (34), GNROM (66), UN1ROM (94).
  ASSERT_TRUE(LoadINES(16, 0, 0x20, 0x00));  // mapper 2, 256 KB
  EXPECT_EQ(INESMapperNumber, 2);
  EXPECT_EQ(Prg16(0xC000), 15u);
  CpuWrite(0x8010, 0x09);
  EXPECT_EQ(Prg16(0x8000), 9u);

  ASSERT_TRUE(LoadINES(2, 4, 0x31, 0x00));  // mapper 3, vertical
  EXPECT_EQ(INESMapperNumber, 3);
  CpuWrite(0xFFF0, 0x03);
  EXPECT_EQ(ChrPage(0x0000), 24u);
  EXPECT_EQ(Arrangement(), "ABAB");

  ASSERT_TRUE(LoadINES(8, 0, 0xE0, 0x50));  // mapper $5E = 94
  EXPECT_EQ(INESMapperNumber, 94);
  CpuWrite(0x8010, 0x14);
  EXPECT_EQ(Prg16(0x8000), 5u);
}

TEST(CPROM, CHRRAMIsTheBoardsOwnAndBanksItsUpperHalf) {
  ASSERT_TRUE(LoadINES(2, 0, 0xD0, 0x00));  // mapper 13
  EXPECT_EQ(INESMapperNumber, 13);
  NESPPUWriteValue = 0x5A;
  NES_PPUWrite(0x1003);  // bank 0 of the upper window
  CpuWrite(0x8010, 0x02);
  EXPECT_EQ(NES_PPURead(0x1003), 0x00);
  NESPPUWriteValue = 0xA5;
  NES_PPUWrite(0x1003);
  EXPECT_EQ(CPROMRAM[2 * 4096 + 3], 0xA5);
  EXPECT_EQ(CPROMRAM[3], 0x5A);  // $0000-$0FFF and bank 0 are the same 4 KB
  EXPECT_EQ(NES_PPURead(0x0003), 0x5A);
  // The battery RAM is not touched by video memory, and $6000 is unmapped.
  for (uint32_t i = 0; i < 0x4000; i++) ASSERT_EQ(SRAMBuffer[i], 0) << i;
  // A new image starts with clear CHR RAM.
  ASSERT_TRUE(LoadINES(2, 0, 0xD0, 0x00));
  EXPECT_EQ(NES_PPURead(0x0003), 0x00);
}

}  // namespace
