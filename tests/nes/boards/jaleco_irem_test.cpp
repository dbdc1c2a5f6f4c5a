// The Jaleco and Irem boards: SS88006 nibble registers and its counter
// widths, the JF latch and strobe boards, the Irem latch boards, G-101 and
// the H-3001's one-shot counter.
#include <gtest/gtest.h>

#include "nes/boards/irem.h"
#include "nes/boards/jaleco.h"
#include "tests/nes/boards/board_test_util.h"
#include "tests/support/test_support.h"

using namespace nes_test;

namespace {

// Joins the two counter bytes, low byte first, into one 16-bit count so a test can compare it
// whole; bytes $FF and $FF give $FFFF.
uint16_t SS06Counter() { return static_cast<uint16_t>(SS88006Regs.Counter[0] | (SS88006Regs.Counter[1] << 8)); }

TEST(SS88006, NibbleRegistersAndMirroring) {
  ASSERT_TRUE(LoadMapper(18));
  EXPECT_EQ(Arrangement(), "AABB") << "0 is horizontal";
  // The default image has 256 KB of PRG, which is 32 8 KB banks, so bank 63 shows as 63 mod 32 =
  // 31.
  EXPECT_EQ(Prg8(0xE000), 31u) << "bank 63 wraps at 256 KB";
  // Each bank register takes its low nibble at even addresses and its high nibble at the next one:
  // 5 and 1 give $15. $8002 alone leaves the high nibble 0, so the bank is 7. For $C000 the high
  // nibble is written first and still gives $12.
  Poke(0x8000, 0x05);
  Poke(0x8001, 0x01);
  Poke(0x8002, 0x07);
  Poke(0x9001, 0x01);
  Poke(0x9000, 0x02);
  EXPECT_EQ(Prg8(0x8000), 0x15u);
  EXPECT_EQ(Prg8(0xA000), 7u);
  EXPECT_EQ(Prg8(0xC000), 0x12u);
  Poke(0xA0F1, 0x0C);  // bits 2-7 of the address ignored: CHR 0 high
  Poke(0xD003, 0x03);  // CHR 7 high
  // CHR 0 has high nibble $C and low nibble 0, so the page is $C0. CHR 7 has high nibble 3, so its
  // page is $30.
  EXPECT_EQ(ChrPage(0x0000), 0xC0u);
  EXPECT_EQ(ChrPage(0x1C00), 0x30u);
  // memcmp over the whole struct checks that writes to $9002, $9003 and $F003 change no register
  // byte at all.
  const TSS88006Regs before = SS88006Regs;
  Poke(0x9002, 0x0F);
  Poke(0x9003, 0x0F);
  Poke(0xF003, 0x0F);
  EXPECT_EQ(std::memcmp(&before, &SS88006Regs, sizeof(before)), 0);
  // Mode 0 comes last, so the loop also checks that horizontal comes back after the other three
  // modes.
  for (auto [v, nt] : {std::pair{1, "ABAB"}, {2, "AAAA"}, {3, "BBBB"}, {0, "AABB"}}) {
    Poke(0xF002, static_cast<uint8_t>(v));
    EXPECT_EQ(Arrangement(), nt);
  }
}

TEST(SS88006, CounterWidths) {
  ASSERT_TRUE(LoadMapper(18));
  // Reload 3, 16 bits: the fourth tick sees 0, raises and leaves $FFFF.
  Poke(0xE000, 3);
  Poke(0xF000, 0);
  Poke(0xF001, 0x01);
  Cycles(3);
  EXPECT_EQ(NESIRQLine & 1, 0);
  EXPECT_EQ(SS06Counter(), 0);
  Cycles(1);
  EXPECT_EQ(NESIRQLine & 1, 1);
  EXPECT_EQ(SS06Counter(), 0xFFFF);
  // Widths by control bits; bit 3 wins over 2 over 1.
  struct Case {
    uint8_t control;
    uint16_t start, afterOne, afterTwo;
  };
  const Case cases[] = {
      {0x09, 0x1230, 0x123F, 0x123E}, {0x0E | 1, 0x1230, 0x123F, 0x123E},
      {0x05, 0x1200, 0x12FF, 0x12FE}, {0x03, 0x2000, 0x2FFF, 0x2FFE}, {0x01, 0x0001, 0x0000, 0xFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    // The start value goes out one nibble at a time, low nibble first: $1230 is written as 0, 3,
    // 2, 1 to $E000-$E003.
    for (int i = 0; i < 4; i++) Poke(0xE000 + i, static_cast<uint8_t>(c.start >> (4 * i)));
    // $F000 is written before each arming, and the line is expected low after it.
    Poke(0xF000, 0);
    EXPECT_EQ(NESIRQLine & 1, 0);
    Poke(0xF001, c.control);
    Cycles(1);
    // Only the low bits of the chosen width count down, and they wrap while the upper bits stay.
    // In the 4-bit case $1230 becomes $123F. Case $0F gives the same results as $09, which shows
    // that bit 3 wins.
    EXPECT_EQ(SS06Counter(), c.afterOne);
    Cycles(1);
    EXPECT_EQ(SS06Counter(), c.afterTwo);
  }
  // Disabled: the counter keeps its value, the line is cleared.
  Poke(0xF001, 0x00);
  // The last case leaves $FFFF here.
  uint16_t held = SS06Counter();
  Cycles(10);
  EXPECT_EQ(SS06Counter(), held);
}

// The state is saved with vertical mirroring and horizontal is set before the load. ABAB after the
// load shows that loading applies the mirroring again, not only the register bytes.
TEST(SS88006, StateLoadAppliesMirroring) {
  testing_support::TempFolders temp;
  ImageName = temp.Path("ss.nes");
  ASSERT_TRUE(LoadMapper(18));
  Poke(0xF002, 1);
  ASSERT_TRUE(State_SaveFile(ImageName));
  Poke(0xF002, 0);
  ASSERT_TRUE(State_LoadFile(ImageName));
  EXPECT_EQ(Arrangement(), "ABAB");
}

TEST(JalecoJF, LatchBoards) {
  // JF-11: $C5 taken as $05; $45 then changes nothing (bits 6-7 dropped).
  ASSERT_TRUE(LoadMapper(140));
  Poke(0x6000, 0xC5);
  // ChrPage counts 1 KB pages, so 8 KB bank 5 is page 40.
  EXPECT_EQ(ChrPage(0x0000), 5u * 8);
  EXPECT_EQ(Prg16(0x8000), 0u);
  // Bits 4-5 of $35 give 32 KB bank 3, which Prg16 reports as 16 KB unit 6.
  Poke(0x7FFF, 0x35);
  EXPECT_EQ(Prg16(0x8000), 6u) << "32 KB bank 3";
  // JF-13: bits 0, 1, 6 give CHR; 2 and 3 are dropped; $7000 only stored.
  ASSERT_TRUE(LoadMapper(86));
  // From $43, bits 0-1 give 3 and bit 6 adds 4, so the bank is 7.
  Poke(0x6000, 0x43);
  EXPECT_EQ(ChrPage(0x0000), 7u * 8);
  EXPECT_EQ(Prg16(0x8000), 0u);
  Poke(0x6000, 0x0C);
  EXPECT_EQ(ChrPage(0x0000), 0u);
  // $20 selects 32 KB bank 2, which is 16 KB unit 4.
  Poke(0x6000, 0x20);
  EXPECT_EQ(Prg16(0x8000), 4u);
  Poke(0x7123, 0x99);
  EXPECT_EQ(JalecoJFRegs[1], 0x99);
  EXPECT_EQ(Prg16(0x8000), 4u);
  // JF-16: bit 3 single screen B, PRG 16 KB, $C000 bank 7.
  ASSERT_TRUE(LoadCustom(0x22));
  EXPECT_EQ(Arrangement(), "AAAA");
  Poke(0x8000, 0x08);
  EXPECT_EQ(Arrangement(), "BBBB");
  EXPECT_EQ(Prg16(0x8000), 0u);
  Poke(0x8000, 0x35);
  EXPECT_EQ(Prg16(0x8000), 5u);
  EXPECT_EQ(Prg16(0xC000), 7u);
  EXPECT_EQ(ChrPage(0x0000), 3u * 8);
}

TEST(JalecoJF, StrobesLatchOnRisingBits) {
  ASSERT_TRUE(LoadMapper(72));  // JF-17
  EXPECT_EQ(Prg16(0xC000), 15u);
  // A bank is latched only when bit 7 rises. $85 latches 5, $86 is ignored because bit 7 is still
  // high, $05 drops bit 7, and $86 latches 6.
  const std::pair<uint8_t, uint32_t> writes[] = {{0x85, 5}, {0x86, 5}, {0x05, 5}, {0x86, 6}};
  for (auto [v, bank] : writes) {
    Poke(0x8000, v);
    EXPECT_EQ(Prg16(0x8000), bank) << std::hex << int(v);
  }
  Poke(0x8000, 0x00);
  // The write of 0 before $C3 makes bits 7 and 6 rise together, so PRG and CHR are both latched as
  // 3.
  Poke(0x8000, 0xC3);
  EXPECT_EQ(Prg16(0x8000), 3u);
  EXPECT_EQ(ChrPage(0x0000), 3u * 8);
  // JF-19: PRG writes move $C000 only.
  ASSERT_TRUE(LoadMapper(92));
  // Writing 0 first makes bit 7 of $84 a rising edge.
  Poke(0x8000, 0x00);
  Poke(0x8000, 0x84);
  EXPECT_EQ(Prg16(0x8000), 0u);
  EXPECT_EQ(Prg16(0xC000), 4u);
}

TEST(IremLatch, TAMS1IF12AndIF09) {
  ASSERT_TRUE(LoadMapper(97));  // TAM-S1, 256 KB
  EXPECT_EQ(Prg16(0x8000), 15u);
  // $83 puts bank 3 at $C000 and sets vertical mirroring.
  Poke(0x8000, 0x83);
  EXPECT_EQ(Prg16(0xC000), 3u);
  EXPECT_EQ(Arrangement(), "ABAB");
  Poke(0xC000, 0x05);
  EXPECT_EQ(Prg16(0xC000), 3u) << "$C000-$FFFF is not the register";
  Poke(0xBFFF, 0x04);
  EXPECT_EQ(Arrangement(), "AABB");

  ASSERT_TRUE(LoadMapper(78));  // IF-12
  Poke(0x8000, 0x2D);
  EXPECT_EQ(Prg16(0x8000), 5u);
  EXPECT_EQ(Prg16(0xC000), 7u);
  EXPECT_EQ(ChrPage(0x0000), 2u * 8);
  EXPECT_EQ(Arrangement(), "ABAB");

  ASSERT_TRUE(LoadMapper(77));  // IF-09
  // 32 KB bank 2 shows as 16 KB unit 4. CHR 3 is a 2 KB bank, so it covers 1 KB pages 6 and 7.
  Poke(0x8000, 0x32);
  EXPECT_EQ(Prg16(0x8000), 4u);
  EXPECT_EQ(ChrPage(0x0000), 3u * 2);
  EXPECT_EQ(ChrPage(0x0400), 3u * 2 + 1);
  // CHR RAM at $0800-$1FFF and nametables 2 and 3 are the board's own memory.
  std::memset(SRAMBuffer, 0, 0x2000);
  NESPPUWriteValue = 0x6E;
  NES_PPUWrite(0x0800);
  NES_PPUWrite(0x2800);
  // A write at $2800 lands at the start of the board's RAM, and $3800 reads the same byte back.
  EXPECT_EQ(IF09RAM[0x0800], 0x6E);
  EXPECT_EQ(IF09RAM[0x0000], 0x6E);
  EXPECT_EQ(NES_PPURead(0x3800), 0x6E);
  for (int i = 0; i < 0x2000; i++) ASSERT_EQ(SRAMBuffer[i], 0) << "battery RAM untouched at " << i;
  NES_PPUWrite(0x0000);
  EXPECT_EQ(NES_PPURead(0x0000), 6u) << "CHR ROM is read-only";
}

TEST(G101, PowerOnModesAndCHR) {
  ASSERT_TRUE(LoadMapper(32));
  EXPECT_EQ(Prg8(0x8000), 31u);
  EXPECT_EQ(Prg8(0xA000), 31u);
  EXPECT_EQ(Prg8(0xC000), 30u);
  Poke(0x8000, 4);
  Poke(0xA000, 5);
  EXPECT_EQ(Prg8(0x8000), 4u);
  // After this write the fixed bank 30 shows at $8000 and the $8000 register shows at $C000, while
  // $A000 keeps 5.
  Poke(0x9000, 0x03);  // PRG mode, horizontal
  EXPECT_EQ(Prg8(0x8000), 30u);
  EXPECT_EQ(Prg8(0xC000), 4u);
  EXPECT_EQ(Prg8(0xA000), 5u);
  EXPECT_EQ(Arrangement(), "AABB");
  Poke(0xB00D, 0x44);  // CHR 5
  EXPECT_EQ(ChrPage(0x1400), 0x44u);
}

TEST(H3001, OneShotCounter) {
  ASSERT_TRUE(LoadMapper(65));
  EXPECT_EQ(Prg8(0xC000), 30u);
  EXPECT_EQ(Prg8(0xE000), 31u);
  // $9006 = $10 with $9005 = 0 gives a count of 16. $9004 and then $9003 with bit 7 set start the
  // count.
  Poke(0x9006, 0x10);
  Poke(0x9005, 0x00);
  Poke(0x9004, 0);
  Poke(0x9003, 0x80);
  Cycles(15);
  EXPECT_EQ(NESIRQLine & 1, 0);
  Cycles(1);
  EXPECT_EQ(NESIRQLine & 1, 1) << "the 16th cycle";
  // After this write the counter does not fire again until $9003 is written.
  Poke(0x9004, 0);
  Cycles(100);
  EXPECT_EQ(NESIRQLine & 1, 0) << "stopped until the next $9003";
  const TH3001Regs before = H3001Regs;
  Poke(0x9000, 0xFF);
  Poke(0x9002, 0xFF);
  Poke(0x9007, 0xFF);
  EXPECT_EQ(std::memcmp(&before, &H3001Regs, sizeof(before)), 0);
  Poke(0x9001, 0x80);
  EXPECT_EQ(Arrangement(), "AABB");
}

TEST(H3001, StateLoadWhileCountingReArms) {
  testing_support::TempFolders temp;
  ImageName = temp.Path("h3001.nes");
  ASSERT_TRUE(LoadMapper(65));
  // A count of 32 is saved after 8 cycles. The load must start it counting again, so it fires on
  // the 24th cycle after the load.
  Poke(0x9006, 0x20);
  Poke(0x9004, 0);
  Poke(0x9003, 0x80);
  Cycles(8);
  ASSERT_TRUE(State_SaveFile(ImageName));
  Poke(0x9003, 0x00);
  Cycles(1);
  ASSERT_TRUE(State_LoadFile(ImageName));
  Cycles(23);
  EXPECT_EQ(NESIRQLine & 1, 0);
  Cycles(1);
  EXPECT_EQ(NESIRQLine & 1, 1) << "the 32nd cycle of the saved count";
  // A state saved after the counter fired stays idle.
  ASSERT_TRUE(State_SaveFile(ImageName));
  NESIRQLine = 0;
  ASSERT_TRUE(State_LoadFile(ImageName));
  // A counter that has already fired installs no per-cycle hook after the load.
  EXPECT_EQ(NESCPUCycleHook, NES_NoHook);
}

}  // namespace
