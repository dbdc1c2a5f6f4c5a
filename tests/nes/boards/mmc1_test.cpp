// MMC1 and the SxROM boards: the serial port, the write filter, the banking
// modes and each board's $6000-$7FFF rule.
#include <gtest/gtest.h>

#include "frame/state.h"
#include "nes/boards/mmc1.h"
#include "tests/nes/boards/nes_test_image.h"
#include "tests/support/test_support.h"

using namespace nes_test;

namespace {

// Five serial writes of value's bits 0-4 (bit 0 first).
void Serial(uint16_t address, uint8_t value) {
  for (int i = 0; i < 5; i++) CpuWrite(address, static_cast<uint8_t>(value >> i));
}

TEST(MMC1, FiveWritesDeliverTheValueBitZeroFirst) {
  ASSERT_TRUE(LoadINES(16, 0, 0x10, 0x00));  // mapper 1, 256 KB PRG, CHR RAM
  for (uint8_t bit : {1, 0, 1, 1, 0}) {
    EXPECT_EQ(MMC1Regs.PRG, 0);
    CpuWrite(0xE000, bit);
  }
  EXPECT_EQ(MMC1Regs.PRG, 13);
  EXPECT_EQ(MMC1Regs.Shift, 0x10);
  // Power-on control $0C: 16 KB at $8000 switchable, $C000 the last bank.
  EXPECT_EQ(Prg16(0x8000), 13u);
  EXPECT_EQ(Prg16(0xC000), 15u);
}

TEST(MMC1, ResetWriteDropsThePartialValueAndFixesTheLastBank) {
  ASSERT_TRUE(LoadINES(16, 16, 0x10, 0x00));  // 128 KB CHR
  Serial(0x8000, 0x11);  // CHR 4 KB, 32 KB PRG, single screen B
  Serial(0xA000, 0x05);
  Serial(0xC000, 0x09);
  Serial(0xE000, 0x04);
  EXPECT_EQ(Prg16(0x8000), 4u);
  EXPECT_EQ(Prg16(0xC000), 5u);
  EXPECT_EQ(Arrangement(), "BBBB");
  // Move CHR and nametables behind the board's back: the reset write must
  // re-apply PRG only.
  NES_MapCHR(0, 0, 8);
  NES_MirrorSingleA();
  CpuWrite(0xE000, 1);
  CpuWrite(0xE000, 1);
  CpuWrite(0x8000, 0x80);
  EXPECT_EQ(MMC1Regs.Shift, 0x10);
  EXPECT_EQ(MMC1Regs.Control, 0x1D);
  EXPECT_EQ(Prg16(0x8000), 4u);
  EXPECT_EQ(Prg16(0xC000), 15u);
  EXPECT_EQ(ChrPage(0x1000), 4u);
  EXPECT_EQ(Arrangement(), "AAAA");
  // A fresh sequence after the reset starts from the first bit.
  Serial(0xE000, 0x03);
  EXPECT_EQ(Prg16(0x8000), 3u);
}

TEST(MMC1, SecondOfTwoConsecutiveWritesIsIgnored) {
  ASSERT_TRUE(LoadINES(16, 0, 0x10, 0x00));
  // A read-modify-write instruction: write the old byte, then the new one
  // in the next cycle.
  BusCycle = 0x41;
  NESCPUCycleHook();
  for (uint8_t v : {1, 0}) {
    BusCycle = 0x40;
    NESCPUCycleHook();
    DataBus = v;
    WriteHandlers[0xE0](0xE000);
  }
  EXPECT_EQ(MMC1Regs.Shift, 0x88) << "only the first write was shifted in";
  for (int i = 0; i < 4; i++) CpuWrite(0xE000, 0);
  EXPECT_EQ(MMC1Regs.PRG, 1);
}

struct ModeCase {
  uint8_t control, chr0, chr1, prg;
  uint32_t prg8000, prgC000, chr0000, chr1000;
  const char* nametables;
};

TEST(MMC1, BankingModes) {
  const ModeCase cases[] = {
      {0x0E, 0x00, 0x00, 0x06, 6, 15, 0, 4, "ABAB"},   // 16 KB, $C000 fixed, vertical
      {0x0B, 0x00, 0x00, 0x06, 0, 6, 0, 4, "AABB"},    // 16 KB, $8000 fixed, horizontal
      {0x00, 0x00, 0x00, 0x07, 6, 7, 0, 4, "AAAA"},    // 32 KB: bit 0 ignored
      {0x10, 0x05, 0x09, 0x00, 0, 1, 20, 36, "AAAA"},  // CHR 4 KB banks 5 and 9
      {0x01, 0x05, 0x09, 0x00, 0, 1, 16, 20, "BBBB"},  // CHR 8 KB: CHR0 AND $1E
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "control " << int(c.control));
    ASSERT_TRUE(LoadINES(16, 16, 0x10, 0x00));
    Serial(0xA000, c.chr0);
    Serial(0xC000, c.chr1);
    Serial(0xE000, c.prg);
    Serial(0x8000, c.control);
    EXPECT_EQ(Prg16(0x8000), c.prg8000);
    EXPECT_EQ(Prg16(0xC000), c.prgC000);
    EXPECT_EQ(ChrPage(0x0000), c.chr0000);
    EXPECT_EQ(ChrPage(0x1000), c.chr1000);
    EXPECT_EQ(Arrangement(), c.nametables);
  }
}

TEST(MMC1, SUROMSelectsTheHalfInEveryMode) {
  // NINA: class S, code $15, PRG 512 KB (code 9), CHR RAM.
  for (uint8_t control : {0x0C, 0x08, 0x00}) {
    SCOPED_TRACE(testing::Message() << "control " << int(control));
    ASSERT_TRUE(LoadNINA(7 << 4, 0x15, 0, 0x09, 0x80));
    Serial(0x8000, control);
    Serial(0xE000, 0x02);
    Serial(0xA000, 0x10);
    EXPECT_GE(Prg16(0x8000), 16u);
    EXPECT_GE(Prg16(0xC000), 16u);
    if (control == 0x0C) {
      EXPECT_EQ(Prg16(0xC000), 31u);
    }
    if (control == 0x08) {
      EXPECT_EQ(Prg16(0x8000), 16u);
    }
  }
}

TEST(MMC1, RAMRulesOfTheBoards) {
  struct RAMCase {
    const char* name;
    uint8_t code, sub;
    uint8_t chr0, prg;
    bool readable;
  };
  // The RAM-enable MMC1 (sub 2), SNROM, SUROM: on and off.
  const RAMCase cases[] = {
      {"MMC1 plain", 0x01, 1, 0x00, 0x10, true},
      {"MMC1 RAM enable", 0x01, 2, 0x00, 0x00, true},
      {"MMC1 RAM enable off", 0x01, 2, 0x00, 0x10, false},
      {"SNROM on", 0x0E, 0, 0x00, 0x00, true},
      {"SNROM off", 0x0E, 0, 0x10, 0x00, false},
      {"SUROM off", 0x15, 0, 0x00, 0x10, false},
  };
  for (const RAMCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(LoadNINA(7 << 4, c.code, c.sub, 0x07, 0x80, 0x03));  // 8 KB battery RAM
    Serial(0xA000, c.chr0);
    Serial(0xE000, c.prg);
    SRAMBuffer[0x123] = 0x77;
    DataBus = 0x60;
    EXPECT_EQ(CpuRead(0x6123), c.readable ? 0x77 : 0x60);
    CpuWrite(0x6123, 0x55);
    EXPECT_EQ(SRAMBuffer[0x123], c.readable ? 0x55 : 0x77);
  }
}

TEST(MMC1, SOROMAndSZROMChooseBetweenBatteryAndCartridgeRAM) {
  // Byte 40 = $33: 8 KB battery RAM and an 8 KB cartridge RAM window.
  struct Case {
    uint8_t code, chr0Battery;
  };
  for (Case c : {Case{0x0F, 0x08}, Case{0x1A, 0x10}}) {
    SCOPED_TRACE(testing::Message() << "code " << int(c.code));
    ASSERT_TRUE(LoadNINA(7 << 4, c.code, 0, 0x07, 0x80, 0x33));
    Serial(0xA000, c.chr0Battery);
    CpuWrite(0x6010, 0xB1);
    Serial(0xA000, 0x00);
    CpuWrite(0x6010, 0xC2);
    EXPECT_EQ(SRAMBuffer[0x10], 0xB1);
    EXPECT_EQ(NESCartRAM[0x10], 0xC2);
    Serial(0xE000, 0x10);
    DataBus = 0x60;
    EXPECT_EQ(CpuRead(0x6010), 0x60) << "PRG bit 4 switches both off";
  }
}

TEST(MMC1, SXROMBanksItsBatteryRAM) {
  ASSERT_TRUE(LoadNINA(7 << 4, 0x18, 0, 0x09, 0x80, 0x05));  // 32 KB battery RAM
  Serial(0xA000, 0x0C);  // RAM bank 3, PRG half 0
  CpuWrite(0x6004, 0x9A);
  EXPECT_EQ(SRAMBuffer[3 * 0x2000 + 4], 0x9A);
  Serial(0xA000, 0x04);
  EXPECT_EQ(CpuRead(0x6004), SRAMBuffer[0x2004]);
}

TEST(MMC1, StateLoadReappliesTheBanks) {
  testing_support::TempFolders temp;
  ImageName = temp.Path("mmc1.nes");
  ASSERT_TRUE(LoadINES(16, 16, 0x10, 0x00));
  Serial(0xE000, 0x05);
  CpuWrite(0xE000, 1);  // a sequence in progress is saved too
  ASSERT_TRUE(State_SaveFile(ImageName));
  CpuWrite(0xE000, 0x80);
  Serial(0xE000, 0x09);
  EXPECT_EQ(Prg16(0x8000), 9u);
  ASSERT_TRUE(State_LoadFile(ImageName));
  EXPECT_EQ(Prg16(0x8000), 5u);
  EXPECT_EQ(MMC1Regs.Shift, 0x88);
  // A shift register without its end marker where the chip can have one is
  // refused by the block's check.
  for (uint8_t shift : {0x00, 0x20, 0x40, 0x80}) {
    const uint8_t record[5] = {0x0C, 0, 0, 0, shift};
    EXPECT_STREQ(MMC1Block.Check(record, 5), "shift register out of range") << int(shift);
  }
  for (uint8_t shift : {0x10, 0x88, 0x01, 0xF8}) {
    const uint8_t record[5] = {0x0C, 0, 0, 0, shift};
    EXPECT_EQ(MMC1Block.Check(record, 5), nullptr) << int(shift);
  }
}

TEST(MMC1, AttachStartsFromPowerOn) {
  ASSERT_TRUE(LoadINES(16, 16, 0x10, 0x00));
  Serial(0x8000, 0x1F);
  Serial(0xE000, 0x07);
  CpuWrite(0xA000, 1);
  ASSERT_TRUE(LoadINES(16, 16, 0x10, 0x00));
  EXPECT_EQ(MMC1Regs.Control, 0x0C);
  EXPECT_EQ(MMC1Regs.PRG, 0);
  EXPECT_EQ(MMC1Regs.Shift, 0x10);
  EXPECT_EQ(Prg16(0x8000), 0u);
}

}  // namespace
