// MMC3, its TxROM boards and the MMC6: bank registers with inversion, the
// A12-clocked IRQ counter, the RAM guards and the board-owned nametables.
#include <gtest/gtest.h>

#include "nes/boards/mmc3.h"
#include "nes/boards/mmc6.h"
#include "tests/nes/boards/nes_test_image.h"
#include "tests/support/test_support.h"

using namespace nes_test;

namespace {

void SetBank(uint8_t reg, uint8_t bank) {
  CpuWrite(0x8000, static_cast<uint8_t>((MMC3Regs.Select & 0xE0) | reg));
  CpuWrite(0x8001, bank);
}

// One picture-unit dot with the given A12 level on the bus.
void Dot(int a12) {
  NESPPUBusAddress = a12 ? 0x1000 : 0x0000;
  NESPPUAddressHook();
}

// A12 low for `low` dots, then high for `high` dots.
void Rise(int low = 16, int high = 8) {
  for (int i = 0; i < low; i++) Dot(0);
  for (int i = 0; i < high; i++) Dot(1);
}

TEST(MMC3, BanksAndInversion) {
  ASSERT_TRUE(LoadINES(16, 32, 0x40, 0x00));  // mapper 4: 256 KB PRG, 256 KB CHR
  // Power-on: R6 = R7 = $FF wrap to the last banks; CHR inverted.
  EXPECT_EQ(Prg8(0xC000), 30u);
  EXPECT_EQ(Prg8(0xE000), 31u);
  const uint8_t banks[8] = {0x10, 0x21, 0x05, 0x06, 0x07, 0x08, 0x03, 0x09};
  for (uint8_t r = 0; r < 8; r++) SetBank(r, banks[r]);
  // Select bit 7 set (power-on $80): R2-R5 at $0000, R0-R1 at $1000.
  EXPECT_EQ(ChrPage(0x0000), 5u);
  EXPECT_EQ(ChrPage(0x0C00), 8u);
  EXPECT_EQ(ChrPage(0x1000), 0x10u);
  EXPECT_EQ(ChrPage(0x1400), 0x11u);
  EXPECT_EQ(ChrPage(0x1800), 0x20u) << "R1 bit 0 is ignored";
  EXPECT_EQ(ChrPage(0x1C00), 0x21u);
  EXPECT_EQ(Prg8(0x8000), 3u);
  EXPECT_EQ(Prg8(0xA000), 9u);
  EXPECT_EQ(Prg8(0xC000), 30u);

  // Changing bit 7 alone remaps CHR and no PRG.
  NES_MapPRG(0, 0x80, 0x80);
  CpuWrite(0x8000, 0x00);
  EXPECT_EQ(ChrPage(0x0000), 0x10u);
  EXPECT_EQ(ChrPage(0x1000), 5u);
  EXPECT_EQ(Prg8(0x8000), 0u) << "PRG was not re-applied";
  // Changing bit 6 alone remaps PRG and no CHR.
  NES_MapCHR(0, 0, 8);
  CpuWrite(0x8000, 0x40);
  EXPECT_EQ(Prg8(0x8000), 30u);
  EXPECT_EQ(Prg8(0xA000), 9u);
  EXPECT_EQ(Prg8(0xC000), 3u);
  EXPECT_EQ(Prg8(0xE000), 31u);
  EXPECT_EQ(ChrPage(0x0000), 0u) << "CHR was not re-applied";

  CpuWrite(0xA000, 1);
  EXPECT_EQ(Arrangement(), "AABB");
  CpuWrite(0xA000, 0);
  EXPECT_EQ(Arrangement(), "ABAB");
}

TEST(MMC3, CounterReloadsAndRaisesTheIRQ) {
  ASSERT_TRUE(LoadINES(2, 1, 0x40, 0x00));
  CpuWrite(0xC000, 3);  // latch
  CpuWrite(0xE001, 0);  // enable
  std::vector<int> counts, irqs;
  for (int i = 0; i < 8; i++) {
    Rise();
    counts.push_back(MMC3Regs.Counter);
    irqs.push_back(NESIRQLine & 1);
    if (NESIRQLine & 1) CpuWrite(0xE001, 0);  // acknowledge, stay enabled
  }
  EXPECT_EQ(counts, (std::vector<int>{3, 2, 1, 0, 3, 2, 1, 0}));
  EXPECT_EQ(irqs, (std::vector<int>{0, 0, 0, 1, 0, 0, 0, 1}));

  // Latch 0: every clock raises it.
  CpuWrite(0xC000, 0);
  CpuWrite(0xC001, 0);
  for (int i = 0; i < 3; i++) {
    Rise();
    EXPECT_EQ(NESIRQLine & 1, 1);
    CpuWrite(0xE001, 0);
  }
  // $C001 mid-frame: the next clock reloads, raising only for latch 0.
  CpuWrite(0xC000, 5);
  Rise();
  EXPECT_EQ(MMC3Regs.Counter, 5);
  CpuWrite(0xC001, 0);
  EXPECT_EQ(MMC3Regs.Counter, 0);
  Rise();
  EXPECT_EQ(MMC3Regs.Counter, 5);
  EXPECT_EQ(NESIRQLine & 1, 0);
}

TEST(MMC3, EnableAndAcknowledge) {
  ASSERT_TRUE(LoadINES(2, 1, 0x40, 0x00));
  CpuWrite(0xC000, 1);
  Rise();  // reload to 1
  Rise();  // 0: disabled, so nothing is raised, but the counter counts
  EXPECT_EQ(MMC3Regs.Counter, 0);
  EXPECT_EQ(NESIRQLine & 1, 0);
  CpuWrite(0xE001, 0);
  Rise();
  Rise();
  EXPECT_EQ(NESIRQLine & 1, 1);
  NESIRQLine |= 0x40;  // the sound unit's frame interrupt stays
  CpuWrite(0xE000, 0);
  EXPECT_EQ(NESIRQLine, 0x40);
  EXPECT_EQ(MMC3Regs.IRQEnable, 0);
  Rise();
  Rise();
  EXPECT_EQ(NESIRQLine & 1, 0);
}

TEST(MMC3, A12RiseNeedsThreeHighDotsAfterThirteenLowOnes) {
  ASSERT_TRUE(LoadINES(2, 1, 0x40, 0x00));
  CpuWrite(0xC000, 10);
  for (int i = 0; i < 13; i++) Dot(0);
  Dot(1);
  Dot(1);
  EXPECT_EQ(MMC3Regs.Counter, 0) << "two high dots do not clock";
  Dot(1);
  EXPECT_EQ(MMC3Regs.Counter, 10) << "the third does";
  for (int i = 0; i < 20; i++) Dot(1);
  EXPECT_EQ(MMC3Regs.Counter, 10) << "staying high does not clock again";
  // A rise after only twelve low dots is not seen.
  for (int i = 0; i < 12; i++) Dot(0);
  for (int i = 0; i < 3; i++) Dot(1);
  EXPECT_EQ(MMC3Regs.Counter, 10);
  // Short pulses are not seen either.
  for (int i = 0; i < 16; i++) Dot(0);
  Dot(1);
  Dot(1);
  Dot(0);
  EXPECT_EQ(MMC3Regs.Counter, 10);
  Rise();
  EXPECT_EQ(MMC3Regs.Counter, 9);
}

TEST(MMC3, RAMProtect) {
  ASSERT_TRUE(LoadINES(2, 1, 0x42, 0x00));  // mapper 4, battery
  EXPECT_TRUE(RAMFile.Enabled);
  struct Case {
    uint8_t protect;
    bool reads, writes;
  };
  for (Case c : {Case{0x80, true, true}, Case{0xC0, true, false}, Case{0x40, false, false},
                 Case{0x00, false, false}}) {
    SCOPED_TRACE(testing::Message() << "protect " << int(c.protect));
    SRAMBuffer[0x1F00] = 0x11;
    CpuWrite(0xA001, c.protect);
    CpuWrite(0x7F00, 0x22);
    EXPECT_EQ(SRAMBuffer[0x1F00], c.writes ? 0x22 : 0x11);
    DataBus = 0x7F;
    EXPECT_EQ(CpuRead(0x7F00), c.reads ? SRAMBuffer[0x1F00] : 0x7F);
  }
}

TEST(TQROM, WindowsChooseROMOrRAMByBankBit6) {
  ASSERT_TRUE(LoadNINA(9 << 4, 0x11, 0, 0x67, 0x80));  // PRG 128 KB, CHR 64 KB
  CpuWrite(0x8000, 0x00);
  SetBank(2, 0x03);   // window 4: ROM page 3
  SetBank(3, 0x41);   // window 5: RAM KB 1
  EXPECT_EQ(ChrPage(0x1000), 3u);
  NESPPUWriteValue = 0x99;
  NES_PPUWrite(0x1000);
  EXPECT_EQ(ChrPage(0x1000), 3u) << "ROM windows ignore writes";
  NES_PPUWrite(0x1401);
  EXPECT_EQ(NESCHRRAM[0x401], 0x99);
  EXPECT_EQ(NES_PPURead(0x1401), 0x99);
  // Swapping the two registers moves the RAM and the write protection.
  SetBank(2, 0x41);
  SetBank(3, 0x03);
  EXPECT_EQ(NES_PPURead(0x1001), 0x99);
  NES_PPUWrite(0x1400);
  EXPECT_EQ(ChrPage(0x1400), 3u);
}

TEST(TVROM, FourScreenNametablesOwnMemory) {
  ASSERT_TRUE(LoadNINA(9 << 4, 0x16, 0, 0x67, 0x80, 0x03));
  EXPECT_EQ(Arrangement(), "ABCD");
  CpuWrite(0xA000, 1);  // only stored
  EXPECT_EQ(Arrangement(), "ABCD");
  EXPECT_EQ(MMC3Regs.Mirror, 1);
  // $3000-$3FFF mirror $2000-$2FFF.
  EXPECT_EQ(NES_PPURead(0x3D55), 'D');
  // Nametable writes never reach the battery RAM.
  std::memset(SRAMBuffer, 0, 0x2000);
  NESPPUWriteValue = 0x42;
  for (uint32_t a = 0x2000; a < 0x3000; a++) NES_PPUWrite(a);
  for (uint32_t i = 0; i < 0x2000; i++) ASSERT_EQ(SRAMBuffer[i], 0) << i;
}

TEST(TxSROM, NametablesFollowCHRBankBit7) {
  ASSERT_TRUE(LoadINES(8, 16, 0x60, 0x70));  // mapper 118: TKSROM
  EXPECT_EQ(INESMapperNumber, 118);
  CpuWrite(0x8000, 0x00);  // no inversion: windows 8-9 follow R0, 10-11 R1
  SetBank(0, 0x80);
  SetBank(1, 0x00);
  EXPECT_EQ(Arrangement(), "BBAA");
  SetBank(1, 0x82);
  EXPECT_EQ(Arrangement(), "BBBB");
  CpuWrite(0xA000, 0);  // only stored
  EXPECT_EQ(Arrangement(), "BBBB");
  // With inversion, windows 8-11 follow R2-R5.
  SetBank(2, 0x80);
  SetBank(3, 0x00);
  SetBank(4, 0x80);
  SetBank(5, 0x00);
  CpuWrite(0x8000, 0x80);
  EXPECT_EQ(Arrangement(), "BABA");
  // TKSROM keeps the battery RAM.
  CpuWrite(0xA001, 0x80);
  CpuWrite(0x6000, 0x31);
  EXPECT_EQ(SRAMBuffer[0], 0x31);
}

TEST(MMC3, StateLoadReappliesBanksAndAttachResets) {
  testing_support::TempFolders temp;
  ImageName = temp.Path("mmc3.nes");
  ASSERT_TRUE(LoadINES(16, 32, 0x40, 0x00));
  SetBank(6, 4);
  SetBank(2, 7);
  CpuWrite(0xC000, 9);
  ASSERT_TRUE(State_SaveFile(ImageName));
  SetBank(6, 5);
  SetBank(2, 8);
  ASSERT_TRUE(State_LoadFile(ImageName));
  EXPECT_EQ(Prg8(0x8000), 4u);
  EXPECT_EQ(ChrPage(0x0000), 7u);
  EXPECT_EQ(MMC3Regs.Latch, 9);
  // A new image starts at power-on.
  ASSERT_TRUE(LoadINES(16, 32, 0x40, 0x00));
  EXPECT_EQ(MMC3Regs.Latch, 0);
  EXPECT_EQ(MMC3Regs.Select, 0x80);
  EXPECT_EQ(Prg8(0x8000), 31u);
}

TEST(MMC6, RAMHalvesAndTheEnableBit) {
  ASSERT_TRUE(LoadNINA(12 << 4, 0x01, 0, 0x57, 0x00));
  for (int i = 0; i < 1024; i++) SRAMBuffer[i] = static_cast<uint8_t>(i >> 2);
  struct Case {
    uint8_t select, control;
    int lowRead, highRead;  // -1: open bus
  };
  const Case cases[] = {
      {0x20, 0xA0, 0x00, 0x80},  // both readable
      {0x20, 0x80, 0, 0x80},     // lower reads 0, upper the RAM
      {0x20, 0x20, 0x00, 0},     // upper reads 0
      {0x20, 0x00, -1, -1},
      {0x00, 0xA0, -1, -1},      // RAM disabled as a whole
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "select " << int(c.select) << " control "
                                    << int(c.control));
    CpuWrite(0x8000, c.select);
    CpuWrite(0xA001, c.control);
    DataBus = 0x70;
    EXPECT_EQ(CpuRead(0x7000), c.lowRead < 0 ? 0x70 : c.lowRead);
    DataBus = 0x70;
    EXPECT_EQ(CpuRead(0x7200), c.highRead < 0 ? 0x70 : c.highRead);
  }
  // Writes: only with both bits of the half set; $7400 is $7000 again.
  CpuWrite(0x8000, 0x20);
  CpuWrite(0xA001, 0xA0);
  CpuWrite(0x7005, 0xEE);
  EXPECT_NE(SRAMBuffer[5], 0xEE);
  CpuWrite(0xA001, 0xF0);
  CpuWrite(0x7405, 0xEE);
  EXPECT_EQ(SRAMBuffer[5], 0xEE);
  EXPECT_EQ(CpuRead(0x7005), 0xEE);
  EXPECT_EQ(CpuRead(0x7C05), 0xEE);
  EXPECT_EQ(SRAMSize, 1024);
}

TEST(MMC6, RunsTheMMC3Counter) {
  ASSERT_TRUE(LoadNINA(12 << 4, 0x01, 0, 0x57, 0x00));
  EXPECT_EQ(MMC3Regs.Select, 0);
  CpuWrite(0xC000, 1);
  CpuWrite(0xE001, 0);
  Rise();
  Rise();
  EXPECT_EQ(NESIRQLine & 1, 1);
  SetBank(6, 2);
  EXPECT_EQ(Prg8(0x8000), 2u);
}

}  // namespace
