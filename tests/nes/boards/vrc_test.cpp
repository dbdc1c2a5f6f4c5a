// The Konami VRC boards: address-line wiring per record, PRG and CHR banking,
// mirroring, the VRC2's $6000 latch, and the IRQ counters (VRC scanline
// prescaler, CPU-cycle mode, the VRC3's 16- and 8-bit counters).
#include <gtest/gtest.h>

#include "nes/boards/vrc.h"
#include "tests/nes/boards/nes_test_image.h"
#include "tests/support/test_support.h"

using namespace nes_test;

namespace {

// One CPU cycle with no access a board reacts to.
void Cycles(int n) {
  for (int i = 0; i < n; i++) {
    BusCycle = 0x41;
    NESCPUCycleHook();
  }
}

// A register write without the cycles of the instruction around it.
void Poke(uint16_t address, uint8_t value) {
  DataBus = value;
  WriteHandlers[address >> 8](address);
}

// An iNES image of the mapper: 256 KB PRG, 256 KB CHR.
bool LoadMapper(int mapper) {
  return LoadINES(16, 32, static_cast<uint8_t>((mapper & 15) << 4), static_cast<uint8_t>(mapper & 0xF0));
}

// NINA class 14 with a custom code and subtype; 256 KB PRG (code 8), 256 KB CHR.
bool LoadCustom(uint8_t code, uint8_t sub) { return LoadNINA(14 << 4, code, sub, 0x88, 0x80); }

TEST(VRC, RegisterIndexFollowsTheWiring) {
  struct Case {
    uint8_t wiring;
    uint16_t address;
    uint32_t index;
  };
  const Case cases[] = {
      {0x10, 0x9001, 5}, {0x10, 0x9002, 6}, {0x01, 0x9001, 6}, {0x01, 0x9002, 5},
      {0x76, 0x9040, 5}, {0x76, 0x90C0, 7}, {0x76, 0x9001, 4}, {0x32, 0xF008, 30},
      {0x23, 0xF004, 30}, {0x21, 0xE006, 27},
  };
  for (const Case& c : cases) {
    VRC_SetWiring(c.wiring);
    EXPECT_EQ(VRC_RegisterIndex(c.address), c.index) << std::hex << c.address;
  }
  VRC_SetWiring(0x04);
  EXPECT_EQ(VRC_RegisterIndexA0(0x8010), 1u);
  EXPECT_EQ(VRC_RegisterIndexA0(0x8008), 0u);
}

TEST(VRC4, EveryRecordDecodesItsOwnLines) {
  // (record, mirroring address r0, PRG-mode address r2 or r3, CHR0 high-nibble address r1)
  struct Case {
    bool nina;
    int mapperOrSub;
    uint16_t mirror, mode, chrHigh;
  };
  const Case cases[] = {
      {false, 25, 0x9000, 0x9001, 0xB002}, {true, 1, 0x9000, 0x9008, 0xB004},
      {false, 27, 0x9000, 0x9004, 0xB008}, {false, 21, 0x9000, 0x9004, 0xB002},
      {true, 4, 0x9001, 0x90C0, 0xB040},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.nina ? "NINA sub " : "mapper ") << c.mapperOrSub);
    ASSERT_TRUE(c.nina ? LoadCustom(0x43, static_cast<uint8_t>(c.mapperOrSub)) : LoadMapper(c.mapperOrSub));
    CpuWrite(c.mirror, 1);
    EXPECT_EQ(Arrangement(), "AABB");
    CpuWrite(c.mirror, 3);
    EXPECT_EQ(Arrangement(), "BBBB");
    CpuWrite(0x8000, 5);
    CpuWrite(c.mode, 2);
    EXPECT_EQ(Prg8(0x8000), 30u);
    EXPECT_EQ(Prg8(0xC000), 5u);
    CpuWrite(c.chrHigh, 0x1F);
    CpuWrite(0xB000, 0x0F);
    EXPECT_EQ(VRC4Regs.CHR[0] | (VRC4Regs.CHR[1] << 8), 0x1FF);
    EXPECT_EQ(ChrPage(0x0000), 255u) << "page 511 wraps at 256 KB";
  }
}

TEST(VRC4, PRGModeAndBanks) {
  ASSERT_TRUE(LoadMapper(25));
  EXPECT_EQ(Prg8(0x8000), 0u);
  EXPECT_EQ(Prg8(0xC000), 30u);
  EXPECT_EQ(Prg8(0xE000), 31u);
  EXPECT_EQ(Arrangement(), "ABAB");
  CpuWrite(0x8000, 3);
  CpuWrite(0xA000, 0x24);  // AND $1F
  EXPECT_EQ(Prg8(0x8000), 3u);
  EXPECT_EQ(Prg8(0xA000), 4u);
  CpuWrite(0x9001, 2);  // mode: $8000 fixed to 30
  EXPECT_EQ(Prg8(0x8000), 30u);
  EXPECT_EQ(Prg8(0xC000), 3u);
  CpuWrite(0x8000, 7);
  EXPECT_EQ(Prg8(0xC000), 7u);
  EXPECT_EQ(Prg8(0x8000), 30u) << "only PRG 0's window moves";
}

TEST(VRC2, CHRRulesAndTheLatch) {
  struct Case {
    int mapper;
    uint16_t chrHigh;
    uint32_t page;  // for CHR register $05
  };
  for (Case c : {Case{23, 0xB001, 5}, Case{22, 0xB002, 2}}) {
    SCOPED_TRACE(c.mapper);
    ASSERT_TRUE(LoadMapper(c.mapper));
    CpuWrite(0xB000, 0x05);
    EXPECT_EQ(ChrPage(0x0000), c.page);
    CpuWrite(c.chrHigh, 0x01);
    EXPECT_EQ(VRC2Regs.CHR[0], 0x15);
    CpuWrite(0x8FFF, 6);
    CpuWrite(0xA000, 7);
    EXPECT_EQ(Prg8(0x8000), 6u);
    EXPECT_EQ(Prg8(0xA000), 7u);
    EXPECT_EQ(Prg8(0xC000), 30u);
    CpuWrite(0x9000, 1);
    EXPECT_EQ(Arrangement(), "AABB");
    CpuWrite(0xF000, 0x55);  // nothing there
    // $6000: one bit, the rest of the bus kept.
    CpuWrite(0x6000, 0x01);
    DataBus = 0xA4;
    ReadHandlers[0x60](0x6000);
    EXPECT_EQ(DataBus, 0xA5);
  }
  // A NINA header with battery RAM replaces the latch with RAM.
  ASSERT_TRUE(LoadNINA(14 << 4, 0x41, 2, 0x88, 0x80, 0x03));
  CpuWrite(0x6003, 0x5A);
  EXPECT_EQ(CpuRead(0x6003), 0x5A);
}

TEST(VRC, IRQCycleModeAndAcknowledge) {
  ASSERT_TRUE(LoadMapper(25));
  CpuWrite(0xF000, 0x0F);
  CpuWrite(0xF002, 0x0F);  // latch $FF
  CpuWrite(0xF001, 0x06);  // E, M
  EXPECT_EQ(NESIRQLine & 1, 0) << "the write's own cycles do not count";
  Cycles(1);
  EXPECT_EQ(NESIRQLine & 1, 1) << "the first cycle after clocks $FF to 0";
  EXPECT_EQ(VRC4Regs.IRQ.Counter, 0xFF);
  // Acknowledge with A = 0: stops on the next cycle and keeps the counter.
  CpuWrite(0xF000, 0x0E);
  CpuWrite(0xF002, 0x0F);  // latch $FE
  CpuWrite(0xF001, 0x07);  // A, E, M: counter := $FE
  Cycles(1);
  EXPECT_EQ(VRC4Regs.IRQ.Counter, 0xFF);
  Cycles(1);
  EXPECT_EQ(NESIRQLine & 1, 1);
  EXPECT_EQ(VRC4Regs.IRQ.Counter, 0xFE);
  CpuWrite(0xF003, 0);  // acknowledge, A = 1 keeps E
  EXPECT_EQ(NESIRQLine & 1, 0);
  Cycles(2);
  EXPECT_EQ(NESIRQLine & 1, 1);
  // Control with E = 0 clears the line and freezes the counter.
  CpuWrite(0xF001, 0x00);
  uint8_t frozen = VRC4Regs.IRQ.Counter;
  EXPECT_EQ(NESIRQLine & 1, 0);
  Cycles(500);
  EXPECT_EQ(VRC4Regs.IRQ.Counter, frozen);
  EXPECT_EQ(NESCPUCycleHook, NES_NoHook);
}

TEST(VRC, IRQScanlinePrescaler) {
  ASSERT_TRUE(LoadMapper(24));  // VRC6
  CpuWrite(0xF000, 0xFD);       // latch
  CpuWrite(0xF001, 0x03);       // A, E, scanline mode
  std::vector<int> gaps;
  int last = 0, cycle = 0;
  while (gaps.size() < 6) {
    uint8_t before = VRC6Regs.IRQ.Counter;
    Cycles(1);
    cycle++;
    if (VRC6Regs.IRQ.Counter != before) {
      gaps.push_back(cycle - last);
      last = cycle;
    }
  }
  EXPECT_EQ(gaps, (std::vector<int>{114, 114, 113, 114, 114, 113}));
  EXPECT_EQ(NESIRQLine & 1, 1) << "$FD, $FE, $FF, wrap";
  // Acknowledge with A = 1 keeps the prescaler.
  int16_t prescaler = VRC_IRQPrescaler();
  Poke(0xF002, 0);
  EXPECT_EQ(VRC_IRQPrescaler(), prescaler);
  EXPECT_EQ(NESIRQLine & 1, 0);
}

TEST(VRC, StateLoadReArmsTheCounter) {
  testing_support::TempFolders temp;
  ImageName = temp.Path("vrc7.nes");
  ASSERT_TRUE(LoadMapper(85));
  CpuWrite(0xE010, 0xF0);  // latch
  CpuWrite(0xF000, 0x06);  // E, cycle mode
  CpuWrite(0xA010, 9);     // CHR 1
  Cycles(3);
  ASSERT_TRUE(State_SaveFile(ImageName));
  CpuWrite(0xF000, 0x00);
  CpuWrite(0xA010, 2);
  Cycles(2);
  EXPECT_EQ(NESCPUCycleHook, NES_NoHook);
  ASSERT_TRUE(State_LoadFile(ImageName));
  EXPECT_EQ(ChrPage(0x0400), 9u);
  EXPECT_EQ(VRC7Regs.IRQ.Counter, 0xF5) << "three cycles and the two of the CHR write";
  Cycles(1);
  EXPECT_EQ(VRC7Regs.IRQ.Counter, 0xF6) << "counting again after the load";
}

TEST(VRC1, ControlBitsExtendTheCHRBanks) {
  ASSERT_TRUE(LoadMapper(75));
  CpuWrite(0x9000, 0x02);
  CpuWrite(0xE000, 0x05);
  EXPECT_EQ(ChrPage(0x0000), 21u * 4);
  CpuWrite(0x9000, 0x00);
  EXPECT_EQ(ChrPage(0x0000), 5u * 4) << "without another $E000 write";
  CpuWrite(0x9000, 0x05);
  CpuWrite(0xF000, 0x03);
  EXPECT_EQ(ChrPage(0x1000), 19u * 4);
  EXPECT_EQ(Arrangement(), "AABB");
  CpuWrite(0x8000, 0x13);
  CpuWrite(0xA000, 4);
  CpuWrite(0xC000, 5);
  EXPECT_EQ(Prg8(0x8000), 3u);
  EXPECT_EQ(Prg8(0xA000), 4u);
  EXPECT_EQ(Prg8(0xC000), 5u);
  EXPECT_EQ(Prg8(0xE000), 15u);
  const TVRC1Regs before = VRC1Regs;
  CpuWrite(0xB123, 0x0F);
  CpuWrite(0xD000, 0x0F);
  EXPECT_EQ(std::memcmp(&before, &VRC1Regs, sizeof(before)), 0);
}

TEST(VRC3, SixteenAndEightBitCounters) {
  ASSERT_TRUE(LoadMapper(73));
  EXPECT_EQ(Prg16(0xC000), 15u);
  CpuWrite(0xF000, 0x03);
  EXPECT_EQ(Prg16(0x8000), 3u);
  for (uint16_t a : {0x8000, 0x9000, 0xA000, 0xB000}) CpuWrite(a, 0x0F);  // latch $FFFF
  CpuWrite(0xC000, 0x02);  // E, 16-bit mode
  for (int i = 0; i < 3; i++) {
    Cycles(1);
    EXPECT_EQ(NESIRQLine & 1, 1) << "every cycle";
    NESIRQLine &= 0xFE;
  }
  // 8-bit mode: counter $12F0, latch $3456: wraps from $12FF to $1256.
  Poke(0x8000, 0x0);
  Poke(0x9000, 0xF);
  Poke(0xA000, 0x2);
  Poke(0xB000, 0x1);
  Poke(0xC000, 0x06);  // counter := $12F0
  Poke(0x8000, 0x6);
  Poke(0x9000, 0x5);
  Poke(0xA000, 0x4);
  Poke(0xB000, 0x3);
  NESIRQLine &= 0xFE;
  Cycles(15);
  EXPECT_EQ(VRC3Regs.Counter[0] | (VRC3Regs.Counter[1] << 8), 0x12FF);
  EXPECT_EQ(NESIRQLine & 1, 0);
  Cycles(1);
  EXPECT_EQ(VRC3Regs.Counter[0] | (VRC3Regs.Counter[1] << 8), 0x1256);
  EXPECT_EQ(NESIRQLine & 1, 1);
  Poke(0xD000, 0);  // acknowledge, A = 0: stops
  EXPECT_EQ(NESIRQLine & 1, 0);
  Cycles(10);
  EXPECT_EQ(VRC3Regs.Counter[0], 0x56) << "frozen";
}

TEST(VRC6, WiringOfTheTwoRecords) {
  struct Case {
    int mapper;
    uint16_t r1, r2;
  };
  for (Case c : {Case{24, 0xB001, 0xB002}, Case{26, 0xB002, 0xB001}}) {
    SCOPED_TRACE(c.mapper);
    ASSERT_TRUE(LoadMapper(c.mapper));
    CpuWrite(c.r1, 0x11);
    CpuWrite(c.r2, 0x22);
    EXPECT_EQ(VRC6Regs.Sound[7], 0x11);
    EXPECT_EQ(VRC6Regs.Sound[8], 0x22);
    CpuWrite(0xB003, 0x04);
    EXPECT_EQ(Arrangement(), "AABB");
    CpuWrite(0xB003, 0x0C);
    EXPECT_EQ(Arrangement(), "BBBB");
    CpuWrite(0x9003, 0x77);
    EXPECT_EQ(VRC6Regs.Reg9003, 0x77);
    const TVRC6Regs before = VRC6Regs;
    CpuWrite(0xF003, 0x12);
    CpuWrite(0xA003, 0x34);
    EXPECT_EQ(std::memcmp(&before, &VRC6Regs, sizeof(before)), 0);
    CpuWrite(0x8000, 0x13);
    CpuWrite(0xC000, 0x25);
    EXPECT_EQ(Prg16(0x8000), 3u);
    EXPECT_EQ(Prg8(0xC000), 5u);
    EXPECT_EQ(Prg8(0xE000), 31u);
    CpuWrite(0xE000, 0x41);  // CHR 4
    EXPECT_EQ(ChrPage(0x1000), 0x41u);
  }
}

TEST(VRC7, ABitFourDecodesTheRegisters) {
  ASSERT_TRUE(LoadMapper(85));
  EXPECT_EQ(Prg8(0xE000), 31u) << "bank 63 wraps at 256 KB";
  CpuWrite(0x8008, 3);
  CpuWrite(0x8010, 4);
  CpuWrite(0x9000, 5);
  EXPECT_EQ(Prg8(0x8000), 3u);
  EXPECT_EQ(Prg8(0xA000), 4u);
  EXPECT_EQ(Prg8(0xC000), 5u);
  const TVRC7Regs before = VRC7Regs;
  CpuWrite(0x9010, 0x10);
  CpuWrite(0x9030, 0x20);
  EXPECT_EQ(std::memcmp(&before, &VRC7Regs, sizeof(before)), 0);
  CpuWrite(0xD010, 0x33);
  EXPECT_EQ(ChrPage(0x1C00), 0x33u);
  CpuWrite(0xE000, 0x03);
  EXPECT_EQ(Arrangement(), "BBBB");
  // The NINA record takes A0 from bit 3.
  ASSERT_TRUE(LoadCustom(0x46, 1));
  CpuWrite(0x8008, 6);
  EXPECT_EQ(Prg8(0xA000), 6u);
}

TEST(VRC, AttachStartsFromPowerOn) {
  ASSERT_TRUE(LoadMapper(25));
  CpuWrite(0xF000, 0x0F);
  CpuWrite(0xF001, 0x06);
  CpuWrite(0x8000, 9);
  ASSERT_TRUE(LoadMapper(21));
  EXPECT_EQ(VRC4Regs.IRQ.Latch, 0);
  EXPECT_EQ(VRC4Regs.IRQ.Control, 0);
  EXPECT_EQ(Prg8(0x8000), 0u);
  Cycles(2);
  EXPECT_EQ(NESCPUCycleHook, NES_NoHook);
}

}  // namespace
