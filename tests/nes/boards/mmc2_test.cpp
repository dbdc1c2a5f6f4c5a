// MMC2 (PNROM) and MMC4 (FKROM): the tile-fetch latches, PRG banking, and the
// side-effect-free peek the viewers use.
#include <gtest/gtest.h>

#include "nes/boards/mmc2.h"
#include "tests/nes/boards/nes_test_image.h"
#include "tests/support/test_support.h"

using namespace nes_test;

namespace {

// A fetch as the picture unit makes it.
uint8_t Fetch(uint16_t address) { return NESPPUMemRead(address); }

TEST(MMC2, PowerOnBanks) {
  ASSERT_TRUE(LoadINES(8, 16, 0x90, 0x00));  // mapper 9: 128 KB PRG, 128 KB CHR
  EXPECT_EQ(Prg8(0x8000), 0u);
  EXPECT_EQ(Prg8(0xA000), 13u);
  EXPECT_EQ(Prg8(0xC000), 14u);
  EXPECT_EQ(Prg8(0xE000), 15u);
  EXPECT_EQ(ChrPage(0x0000), 0u);
  EXPECT_EQ(ChrPage(0x1000), 0u);
  CpuWrite(0xA123, 0x17);
  EXPECT_EQ(Prg8(0x8000), 7u) << "PRG AND $F";
  DataBus = 0x55;
  EXPECT_EQ(CpuRead(0x6000), 0x55) << "PNROM has no RAM";
}

TEST(MMC2, FetchedTilesSwitchTheLatches) {
  ASSERT_TRUE(LoadINES(8, 16, 0x90, 0x00));
  CpuWrite(0xB000, 3);  // FD0
  CpuWrite(0xC000, 5);  // FE0
  CpuWrite(0xD000, 6);  // FD1
  CpuWrite(0xE000, 9);  // FE1
  EXPECT_EQ(ChrPage(0x0000), 12u) << "both latches start at FD";
  EXPECT_EQ(ChrPage(0x1000), 24u);

  struct Step {
    uint16_t fetch;
    uint32_t low, high;  // 1 KB pages at $0000 and $1000 afterwards
  };
  const Step steps[] = {
      {0x0FE8, 20, 24}, {0x0FE0, 20, 24}, {0x0FDC, 12, 24}, {0x1FE9, 12, 36},
      {0x2FD8, 12, 36},  // a nametable address switches nothing
      {0x1FD8, 12, 24}, {0x0FEF, 20, 24}, {0x0FF0, 20, 24},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.fetch);
    Fetch(s.fetch);
    EXPECT_EQ(ChrPage(0x0000), s.low);
    EXPECT_EQ(ChrPage(0x1000), s.high);
  }
  // The fetch that switches still reads the old bank; the next one the new.
  Fetch(0x0FD8);
  NESCHRBase[3 * 4096 + 0xFE8] = 0x33;
  NESCHRBase[5 * 4096 + 0xFE8] = 0x55;
  EXPECT_EQ(Fetch(0x0FE8), 0x33);
  EXPECT_EQ(Fetch(0x0FE8), 0x55);
}

TEST(MMC2, WritesToTheIdleRegisterShowOnlyAfterTheSwitch) {
  ASSERT_TRUE(LoadINES(8, 16, 0x90, 0x00));
  CpuWrite(0xB000, 2);
  CpuWrite(0xC000, 4);  // FE0 while latch 0 is in FD: nothing visible
  EXPECT_EQ(ChrPage(0x0000), 8u);
  Fetch(0x0FE8);
  EXPECT_EQ(ChrPage(0x0000), 16u);
  // Equal banks in FD and FE: the switches never remap.
  CpuWrite(0xB000, 4);
  NES_MapCHR(0, 0, 4);  // a foreign mapping stays until the bank changes
  Fetch(0x0FD8);
  Fetch(0x0FE8);
  EXPECT_EQ(ChrPage(0x0000), 0u);
}

TEST(MMC2, ViewerPeeksDoNotSwitch) {
  ASSERT_TRUE(LoadINES(8, 16, 0x90, 0x00));
  CpuWrite(0xB000, 1);
  CpuWrite(0xC000, 2);
  for (uint16_t a : {0x0FE8, 0x0FEF, 0x1FE8}) NES_PPUPeek(a);
  EXPECT_EQ(ChrPage(0x0000), 4u);
  EXPECT_EQ(MMC2Regs.Latch0, 0);
  EXPECT_EQ(MMC2Regs.Latch1, 0);
}

TEST(MMC2, MirroringAndStateLoad) {
  testing_support::TempFolders temp;
  ImageName = temp.Path("mmc2.nes");
  ASSERT_TRUE(LoadINES(8, 16, 0x90, 0x00));
  CpuWrite(0xF000, 1);
  EXPECT_EQ(Arrangement(), "AABB");
  CpuWrite(0xF000, 0);
  EXPECT_EQ(Arrangement(), "ABAB");
  CpuWrite(0xA000, 3);
  CpuWrite(0xB000, 7);
  CpuWrite(0xF000, 1);
  ASSERT_TRUE(State_SaveFile(ImageName));
  CpuWrite(0xA000, 4);
  CpuWrite(0xB000, 8);
  CpuWrite(0xF000, 0);
  ASSERT_TRUE(State_LoadFile(ImageName));
  EXPECT_EQ(Prg8(0x8000), 3u);
  EXPECT_EQ(ChrPage(0x0000), 28u);
  EXPECT_EQ(Arrangement(), "AABB");
}

TEST(MMC4, BanksAndBatteryRAM) {
  ASSERT_TRUE(LoadINES(16, 16, 0xA0, 0x00));  // mapper 10: 256 KB PRG
  EXPECT_EQ(Prg16(0x8000), 0u);
  EXPECT_EQ(Prg16(0xC000), 15u);
  CpuWrite(0xA000, 0x1B);
  EXPECT_EQ(Prg16(0x8000), 11u);
  CpuWrite(0xD000, 3);
  CpuWrite(0xE000, 1);
  Fetch(0x1FE8);
  EXPECT_EQ(ChrPage(0x1000), 4u);
  CpuWrite(0x6010, 0x42);
  EXPECT_EQ(SRAMBuffer[0x10], 0x42);
  EXPECT_EQ(CpuRead(0x6010), 0x42);
  // A new image starts from power-on: the latches are back at FD.
  ASSERT_TRUE(LoadINES(16, 16, 0xA0, 0x00));
  EXPECT_EQ(MMC2Regs.Latch1, 0);
  EXPECT_EQ(MMC2Regs.FE1, 0);
  EXPECT_EQ(ChrPage(0x1000), 0u);
}

}  // namespace
