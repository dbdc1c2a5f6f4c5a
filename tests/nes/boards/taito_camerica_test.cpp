// The Taito X1-005, X1-017 and TC0190 family, and the Camerica boards.
#include <gtest/gtest.h>

#include "nes/boards/boards.h"
#include "nes/boards/taito.h"
#include "tests/nes/boards/board_test_util.h"
#include "tests/support/test_support.h"

using namespace nes_test;

namespace {

// The four PRG windows start on the same 8 KB bank, 31. The board's RAM sits at $7F00; a write to
// $7F05 reads back at $7F85, so the RAM repeats every $80 bytes, and X1005Regs.RAM[5] holds the
// byte at $7F05.
TEST(X1005, RegistersAndTheInternalRAM) {
  testing_support::TempFolders temp;
  ImageName = temp.Path("x1005.nes");
  ASSERT_TRUE(LoadMapper(80));
  for (uint16_t a : {0x8000, 0xA000, 0xC000, 0xE000}) EXPECT_EQ(Prg8(a), 31u);
  Poke(0x7E3A, 4);  // and $0F = $A: PRG 0
  Poke(0x7EFD, 5);
  Poke(0x7EFE, 6);
  EXPECT_EQ(Prg8(0x8000), 4u);
  EXPECT_EQ(Prg8(0xA000), 5u);
  EXPECT_EQ(Prg8(0xC000), 6u);
  // This register selects 2 KB, so its low bit does not count: writing $0B gives pages $0A and
  // $0B.
  Poke(0x7EF0, 0x0B);  // 2 KB: pages $0A, $0B
  Poke(0x7EF5, 0x77);
  EXPECT_EQ(ChrPage(0x0000), 0x0Au);
  EXPECT_EQ(ChrPage(0x0400), 0x0Bu);
  EXPECT_EQ(ChrPage(0x1C00), 0x77u);
  Poke(0x7EF7, 1);
  // Writing 1 to $7EF7 gives the ABAB arrangement.
  EXPECT_EQ(Arrangement(), "ABAB");
  // RAM behind $A3.
  Poke(0x7EF8, 0xA3);
  Poke(0x7F05, 0x55);
  EXPECT_EQ(Peek(0x7F85), 0x55);
  // The state is saved while the RAM holds $55; it is restored at the end of the test.
  ASSERT_TRUE(State_SaveFile(ImageName));
  Poke(0x7EF9, 0x00);
  // With the RAM closed nothing drives the bus, so the read returns whatever DataBus already
  // holds.
  DataBus = 0x7F;
  EXPECT_EQ(Peek(0x7F05), 0x7F) << "closed: open bus";
  Poke(0x7F05, 0x66);
  Poke(0x7EF8, 0xA3);
  EXPECT_EQ(Peek(0x7F05), 0x55) << "the write was lost";
  // Clearing the RAM directly means that reading $55 back after the load can only come from the
  // saved state.
  X1005Regs.RAM[5] = 0;
  ASSERT_TRUE(State_LoadFile(ImageName));
  EXPECT_EQ(Peek(0x7F05), 0x55) << "the RAM is in the state";
}

TEST(X1005, FMBoardPicksNametablesFromCHRBit7) {
  ASSERT_TRUE(LoadMapper(207));
  Poke(0x7EF0, 0x80);
  Poke(0x7EF1, 0x00);
  // $7EF0 bit 7 set and $7EF1 bit 7 clear put page B at $2000 and $2400, and page A at $2800 and
  // $2C00.
  EXPECT_EQ(Arrangement(), "BBAA");
  Poke(0x7EF2, 0x80);
  NESNametableB[0x155] = 'B';
  EXPECT_EQ(NES_PPURead(0x3155), 'B') << "$3000 follows CHR 2";
  EXPECT_EQ(NES_PPURead(0x2955), 'A');
  Poke(0x7EF6, 1);  // the mirroring register does nothing here
  EXPECT_EQ(Arrangement(), "BBAA");
}

TEST(X1017, BanksInversionAndRAMKeys) {
  ASSERT_TRUE(LoadMapper(82));
  EXPECT_EQ(Prg8(0x8000), 0u);
  EXPECT_EQ(Arrangement(), "AABB");
  // The register value is shifted right by two: $0C selects 8 KB bank 3.
  Poke(0x7EFA, 0x0C);
  EXPECT_EQ(Prg8(0x8000), 3u);
  Poke(0x7EF0, 0x10);
  Poke(0x7EF2, 0x21);
  EXPECT_EQ(ChrPage(0x0000), 0x10u);
  EXPECT_EQ(ChrPage(0x1000), 0x21u);
  // Writing 3 swaps the two CHR halves: the 2 KB bank at $0000 now sits at $1000, so $1400 shows
  // its second page, $11. It also selects ABAB.
  Poke(0x7EF6, 0x03);
  EXPECT_EQ(ChrPage(0x0000), 0x21u);
  EXPECT_EQ(ChrPage(0x1000), 0x10u);
  EXPECT_EQ(ChrPage(0x1400), 0x11u);
  EXPECT_EQ(Arrangement(), "ABAB");
  // Keys.
  Poke(0x7EF7, 0xCA);
  // Key $CA opens only the first 2 KB window ($6000), so the $6801 write below is dropped; $69 at
  // $7EF8 opens $6800, and $84 at $7EF9 opens $7000.
  Poke(0x6001, 0x11);
  Poke(0x6801, 0x22);
  EXPECT_EQ(SRAMBuffer[0x0001], 0x11);
  EXPECT_EQ(SRAMBuffer[0x0801], 0x00) << "window 2 still closed";
  Poke(0x7EF8, 0x69);
  Poke(0x6801, 0x22);
  Poke(0x7EF9, 0x84);
  Poke(0x7001, 0x33);
  EXPECT_EQ(SRAMBuffer[0x0801], 0x22);
  EXPECT_EQ(SRAMBuffer[0x1001], 0x33);
  // $85 is not the key, so $7000 closes again and the read returns open bus.
  Poke(0x7EF9, 0x85);
  DataBus = 0x70;
  EXPECT_EQ(Peek(0x7001), 0x70);
}

TEST(TC0190, BanksAndMirroringBit) {
  ASSERT_TRUE(LoadMapper(33));
  // The last two 8 KB banks are fixed.
  EXPECT_EQ(Prg8(0xC000), 30u);
  EXPECT_EQ(Prg8(0xE000), 31u);
  Poke(0x8000, 0x45);
  EXPECT_EQ(Prg8(0x8000), 5u);
  EXPECT_EQ(Arrangement(), "AABB");
  Poke(0x8001, 0x05);
  EXPECT_EQ(Prg8(0xA000), 5u);
  EXPECT_EQ(Arrangement(), "AABB");
  Poke(0x8002, 0x81);  // 2 KB bank 1
  EXPECT_EQ(ChrPage(0x0000), 2u);
  EXPECT_EQ(ChrPage(0x0400), 3u);
  Poke(0xA003, 0x99);
  EXPECT_EQ(ChrPage(0x1C00), 0x99u);
  Poke(0xC000, 0x12);  // nothing there
  // NINA sub 1 adds the PAL16R4: mirroring only through $E000.
  ASSERT_TRUE(LoadCustom(0x31, 1));
  // On this record, bit 6 of $8000 no longer sets mirroring; only $E000 does.
  Poke(0x8000, 0x40);
  EXPECT_EQ(Arrangement(), "ABAB");
  Poke(0xE000, 0x40);
  EXPECT_EQ(Arrangement(), "AABB");
}

// One rendered line's fetch pattern as the TC0350 sees it.
void Line(uint16_t spriteBase, uint16_t backgroundBase) {
  FetchDot(spriteBase);
  FetchDot(0x2000);
  FetchDot(0x2000);
  FetchDot(backgroundBase);
  IdleDot();
}

TEST(TC0350, ScanlineCounterFromFetchPatterns) {
  ASSERT_TRUE(LoadMapper(48));
  // With reload 3, the line rises on every fourth line. Writing $C003 acknowledges it, which gives
  // the 0,0,0,1 pattern.
  Poke(0xC000, 3);
  Poke(0xC001, 0);
  Poke(0xC003, 0);
  std::vector<int> irq;
  for (int i = 0; i < 8; i++) {
    Line(0x1000, 0x0000);
    irq.push_back(NESIRQLine & 1);
    if (NESIRQLine & 1) Poke(0xC003, 0);
  }
  EXPECT_EQ(irq, (std::vector<int>{0, 0, 0, 1, 0, 0, 0, 1}));
  // Reload 0: every line.
  Poke(0xC000, 0);
  Poke(0xC001, 0);
  Line(0x1000, 0x0000);
  EXPECT_EQ(NESIRQLine & 1, 1);
  // $C002 disables; both patterns from $0000 never clock.
  Poke(0xC002, 0);
  Line(0x1000, 0x0000);
  EXPECT_EQ(NESIRQLine & 1, 0);
  Poke(0xC003, 0);
  uint8_t counter = TC0190Regs.Counter;
  // Sprite and background fetches both from $0000 give the counter no edge to count.
  for (int i = 0; i < 5; i++) Line(0x0000, 0x0000);
  EXPECT_EQ(TC0190Regs.Counter, counter);
}

TEST(TC0690, FallingA12CounterAndDelayedLine) {
  ASSERT_TRUE(LoadCustom(0x34));
  EXPECT_EQ(Prg8(0x8000), 4u) << "power-on PRG 0 = 4";
  Poke(0xC001, 0);
  // The counter starts at $FC and counts falling A12 edges, those from $1000 to $0000; the fourth
  // edge raises the line.
  Poke(0xC000, 0xFC);
  Poke(0xC002, 0);
  for (int edge = 1; edge <= 4; edge++) {
    FetchDot(0x1000);
    FetchDot(0x2400);  // nametable fetches do not count
    FetchDot(0x0000);
    Cycles(1);
    EXPECT_EQ(NESIRQLine & 1, edge == 4 ? 1 : 0) << edge;
  }
  Poke(0xC003, 0);
  EXPECT_EQ(NESIRQLine & 1, 1) << "drops on the next cycle";
  Cycles(1);
  EXPECT_EQ(NESIRQLine & 1, 0);
  Poke(0xE000, 0x40);
  EXPECT_EQ(Arrangement(), "AABB");
}

TEST(Camerica, Boards) {
  ASSERT_TRUE(LoadMapper(71, 32));  // BF9093, 512 KB
  EXPECT_EQ(Prg16(0xC000), 31u);
  Poke(0x8000, 3);
  EXPECT_EQ(Prg16(0x8000), 0u);
  // $C000 selects the 16 KB bank at $8000: $25 gives 5. The $8000 write above changed nothing.
  Poke(0xC000, 0x25);
  EXPECT_EQ(Prg16(0x8000), 5u);

  ASSERT_TRUE(LoadMapper(232));  // BF9096
  EXPECT_EQ(Prg16(0xC000), 3u);
  // Bits 3–4 of $8000 pick a 64 KB block: $18 is block 3. $C000 picks the page in it: 3 × 4 + 2 =
  // 14. $C000 shows the block's last bank, 15.
  Poke(0x8000, 0x18);
  Poke(0xC000, 0x02);
  EXPECT_EQ(Prg16(0x8000), 14u);
  EXPECT_EQ(Prg16(0xC000), 15u);
  Poke(0x8000, 0x0F);  // block 1: the page stays
  EXPECT_EQ(Prg16(0x8000), 6u);
  EXPECT_EQ(Prg16(0xC000), 7u);
  Poke(0x8000, 0x07);
  EXPECT_EQ(Prg16(0x8000), 2u);

  ASSERT_TRUE(LoadCustom(0x85));  // BF9097
  EXPECT_EQ(Arrangement(), "AAAA");
  // Bit 4 of $9000 selects the single screen, B when set and A when clear.
  Poke(0x9000, 0x10);
  EXPECT_EQ(Arrangement(), "BBBB");
  Poke(0x9000, 0xEF);
  EXPECT_EQ(Arrangement(), "AAAA");
  Poke(0xC000, 0x04);
  EXPECT_EQ(Prg16(0x8000), 4u);
}

}  // namespace
