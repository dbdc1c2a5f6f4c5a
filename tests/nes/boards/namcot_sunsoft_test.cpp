// The Namcot 163, 108, 175 and 340 boards, the Sunsoft-1 to Sunsoft-5
// boards and the Tengen Rambo-1 with its deferred IRQ writes.
#include <gtest/gtest.h>

#include "nes/boards/namcot.h"
#include "nes/boards/rambo1.h"
#include "nes/boards/sunsoft.h"
#include "nes/nes_cpu.h"
#include "tests/nes/boards/board_test_util.h"
#include "tests/support/test_support.h"

using namespace nes_test;

namespace {

// The debugger's read of a register.
uint8_t Look(uint16_t address) {
  // DataBus is cleared first so the result shows only what NES_DebugRead put on the bus, not a
  // value left by an earlier step.
  DataBus = 0;
  NES_DebugRead(address);
  return DataBus;
}

TEST(Namcot163, CounterPortAndSlots) {
  testing_support::TempFolders temp;
  ImageName = temp.Path("n163.nes");
  ASSERT_TRUE(LoadMapper(19));
  EXPECT_EQ(Prg8(0xE000), 31u);
  // With both counter bytes at $FF, one cycle later the IRQ is up and low | high << 8 reads $7FFF,
  // so bit 7 of the high byte is not read back as part of the count.
  Poke(0x5000, 0xFF);
  Poke(0x5800, 0xFF);
  Cycles(1);
  EXPECT_EQ(NESIRQLine & 1, 1);
  EXPECT_EQ(Peek(0x5000) | (Peek(0x5800) << 8), 0x7FFF);
  Poke(0x5800, 0x80);  // acknowledge; counting again
  EXPECT_EQ(NESIRQLine & 1, 0);
  // Low byte $FB plus three cycles reads $FE: the counter counts up, one per cycle.
  Poke(0x5000, 0xFB);
  Cycles(3);
  EXPECT_EQ(Peek(0x5000), 0xFE) << "running count";
  // Address port with auto-increment wraps $7F -> $00.
  for (int i = 0; i < 128; i++) N163Regs.RAM[i] = static_cast<uint8_t>(i + 1);
  // RAM[i] holds i + 1, and $FF sets address $7F with bit 7 for auto-increment, so the reads give
  // RAM[$7F] = $80, then wrap to RAM[0..2] = 1, 2, 3.
  Poke(0xF800, 0xFF);
  EXPECT_EQ(Look(0x4800), 0x80) << "the debugger's look";
  EXPECT_EQ(Look(0x4800), 0x80) << "looking does not step the port";
  std::vector<int> got;
  for (int i = 0; i < 4; i++) got.push_back(Peek(0x4800));
  EXPECT_EQ(got, (std::vector<int>{0x80, 0x01, 0x02, 0x03}));
  Poke(0xF800, 0x10);
  Poke(0x4800, 0x99);
  EXPECT_EQ(N163Regs.RAM[0x10], 0x99);
  Poke(0x4800, 0x98);
  EXPECT_EQ(N163Regs.RAM[0x10], 0x98) << "no increment without bit 7";
  // CHR slot 2 with $E1: nametable page B while $E800 bit 6 is 0.
  Poke(0x9000, 0xE1);
  // $0805 falls in CHR slot 2 at offset 5, so while $E1 selects nametable page B the read returns
  // NESNametableB[5].
  NESNametableB[5] = 0x5B;
  EXPECT_EQ(NES_PPURead(0x0805), 0x5B);
  // With $E800 bit 6 set the same $E1 is a CHR ROM page, and the write below is dropped.
  Poke(0xE800, 0x40);
  EXPECT_EQ(ChrPage(0x0800), 0xE1u);
  NESPPUWriteValue = 1;
  NES_PPUWrite(0x0805);
  EXPECT_EQ(NES_PPURead(0x0805), 0xFF) << "CHR ROM is read-only";
  // Nametable registers.
  Poke(0xC000, 0xE0);
  Poke(0xC800, 0xE1);
  Poke(0xD000, 0xE1);
  Poke(0xD800, 0x05);
  EXPECT_EQ(Arrangement().substr(0, 3), "ABB");
  EXPECT_EQ(ChrPage(0x2C00), 5u);
  // State load re-maps and the counter resumes.
  Poke(0xE000, 7);
  ASSERT_TRUE(State_SaveFile(ImageName));
  Poke(0xE000, 8);
  Poke(0xC000, 0x00);
  ASSERT_TRUE(State_LoadFile(ImageName));
  EXPECT_EQ(Prg8(0x8000), 7u);
  EXPECT_EQ(NES_PPURead(0x2155), 'A');
}

TEST(Namcot163, ImageWithoutCHRROM) {
  // Zero CHR banks means CHR RAM; bank $0B is expected to land 3 KB into NESCHRRAM, not 11 KB.
  ASSERT_TRUE(LoadMapper(19, 16, 0));
  Poke(0x8000, 0x0B);
  EXPECT_EQ(NESCHRPages[0], NESCHRRAM + 3 * 1024);
}

TEST(Namcot108, BoardsAndTheirWiring) {
  ASSERT_TRUE(LoadMapper(206));
  Poke(0x8000, 6);
  Poke(0x8001, 5);
  EXPECT_EQ(Prg8(0x8000), 5u);
  // The select goes to even and the bank to odd addresses across $8000-$FFFF, as both the
  // $8000/$8001 and $FFFE/$FFFF pairs show; $C000 keeps bank 30, the second-last of 32.
  Poke(0xFFFE, 0x07);
  Poke(0xFFFF, 9);
  EXPECT_EQ(Prg8(0xA000), 9u);
  EXPECT_EQ(Prg8(0xC000), 30u);
  Poke(0x8000, 0xF8);  // bits 2-0 pick R0
  Poke(0x8001, 0x07);
  // R0 is a 2 KB bank: value 7 drops bit 0, giving pages 6 and 7.
  EXPECT_EQ(ChrPage(0x0000), 6u);
  EXPECT_EQ(ChrPage(0x0400), 7u);

  ASSERT_TRUE(LoadMapper(76));  // MT
  Poke(0x8000, 0);
  Poke(0x8001, 9);
  EXPECT_EQ(ChrPage(0x0000), 0u) << "R0 selects nothing";
  // R2 = 3 fills $0000-$07FF as 2 KB bank 3, pages 6 and 7.
  Poke(0x8000, 2);
  Poke(0x8001, 3);
  EXPECT_EQ(ChrPage(0x0000), 6u) << "image bytes $1800-$1FFF";
  EXPECT_EQ(ChrPage(0x0400), 7u);

  ASSERT_TRUE(LoadMapper(88));  // DM: upper 64 KB
  EXPECT_EQ(ChrPage(0x1000), 0x40u);

  ASSERT_TRUE(LoadMapper(154));
  EXPECT_EQ(Arrangement(), "AAAA");
  // $46 is register 6 in bits 2-0 plus bit 6, and bit 6 switches to single screen B.
  Poke(0x8000, 0x46);
  EXPECT_EQ(Arrangement(), "BBBB");
  Poke(0x8001, 2);
  EXPECT_EQ(Prg8(0x8000), 2u) << "bits 2-0 still pick R6";

  ASSERT_TRUE(LoadMapper(95));  // DB
  // R0 with bit 5 set puts page B at $2000 and $2400; R1 with it clear puts page A at $2800 and
  // $2C00.
  Poke(0x8000, 0);
  Poke(0x8001, 0x20);
  Poke(0x8000, 1);
  Poke(0x8001, 0x00);
  EXPECT_EQ(Arrangement(), "BBAA");

  ASSERT_TRUE(LoadNINA(6 << 4, 0x12, 0, 0x88, 0x80));  // four-screen record
  EXPECT_EQ(Arrangement(), "ABCD");
}

TEST(Namcot175, RAMEnableAnd340Mirroring) {
  ASSERT_TRUE(LoadCustom(0x12, 0, 0x88, 0x03));  // 8 KB battery RAM
  // With the enable still clear the write is dropped yet the read returns the RAM byte; $C000 = 1
  // then lets writes through.
  SRAMBuffer[0] = 0x21;
  Poke(0x6000, 0x77);
  EXPECT_EQ(SRAMBuffer[0], 0x21);
  EXPECT_EQ(Peek(0x6000), 0x21);
  Poke(0xC000, 1);
  Poke(0x6000, 0x77);
  EXPECT_EQ(SRAMBuffer[0], 0x77);
  Poke(0x9800, 0xC3);
  EXPECT_EQ(ChrPage(0x0C00), 0xC3u);

  ASSERT_TRUE(LoadMapper(210));
  EXPECT_EQ(Arrangement(), "AAAA");
  // $C5 gives PRG bank 5 and single screen B; clearing bit 7 ($45) gives vertical.
  Poke(0xE000, 0xC5);
  EXPECT_EQ(Prg8(0x8000), 5u);
  EXPECT_EQ(Arrangement(), "BBBB");
  Poke(0xE000, 0x45);
  EXPECT_EQ(Arrangement(), "ABAB");
}

TEST(Sunsoft5, CommandsAndCounter) {
  ASSERT_TRUE(LoadMapper(69));
  EXPECT_EQ(Prg8(0x6000), 0u);
  EXPECT_EQ(Prg8(0xE000), 31u);
  auto cmd = [](uint8_t c, uint8_t v) {
    Poke(0x8000, c);
    Poke(0xA000, v);
  };
  // Command 13 holds two bits: bit 0 lets the counter raise the IRQ and bit 7 lets it count, as
  // $01 (stopped, line dropped) and $80 (counting, nothing raised) show below.
  cmd(13, 0x81);
  Cycles(1);
  EXPECT_EQ(NESIRQLine & 1, 1);
  EXPECT_EQ(Sunsoft5Regs.Cmd[14] | (Sunsoft5Regs.Cmd[15] << 8), 0xFFFF);
  cmd(13, 0x01);
  EXPECT_EQ(NESIRQLine & 1, 0);
  Cycles(5);
  EXPECT_EQ(Sunsoft5Regs.Cmd[14], 0xFF) << "stopped";
  cmd(14, 0);
  cmd(15, 0);
  cmd(13, 0x80);
  Cycles(3);
  EXPECT_EQ(NESIRQLine & 1, 0) << "counts without raising";
  // $6000 window.
  SRAMBuffer[0x10] = 0x3C;
  // With bit 6 set the window is RAM, readable only when bit 7 is also set.
  cmd(8, 0x40);
  DataBus = 0x60;
  EXPECT_EQ(Peek(0x6010), 0x60);
  cmd(8, 0xC0);
  EXPECT_EQ(Peek(0x6010), 0x3C);
  // $83 puts ROM bank 3 in the window for reads while bit 7 stays set.
  cmd(8, 0x83);
  EXPECT_EQ(Prg8(0x6000), 3u);
  Poke(0x6010, 0x4D);
  EXPECT_EQ(SRAMBuffer[0x10], 0x4D) << "RAM enable alone lets writes through";
  cmd(10, 0x25);
  EXPECT_EQ(Prg8(0xA000), 5u);
  cmd(12, 3);
  EXPECT_EQ(Arrangement(), "BBBB");
  // Writes at $C000 and $E000 must not reach the command registers, so $A000 keeps bank 5.
  Poke(0xC000, 0x11);
  Poke(0xE000, 0x11);
  EXPECT_EQ(Prg8(0xA000), 5u);
}

TEST(Sunsoft, Boards1To4) {
  ASSERT_TRUE(LoadMapper(184));  // Sunsoft-1, CHR
  // Page 16 is 4 KB bank 4; after $7F both halves show page 28, 4 KB bank 7.
  EXPECT_EQ(ChrPage(0x1000), 16u);
  Poke(0x6000, 0x7F);
  EXPECT_EQ(ChrPage(0x0000), 28u);
  EXPECT_EQ(ChrPage(0x1000), 28u);
  ASSERT_TRUE(LoadCustom(0x61));  // PRG variant
  Poke(0x7000, 0x03);
  EXPECT_EQ(Prg16(0x8000), 3u);
  EXPECT_EQ(Prg16(0xC000), 7u);

  for (int mapper : {89, 93}) {  // Sunsoft-2
    ASSERT_TRUE(LoadMapper(mapper));
    EXPECT_EQ(Arrangement(), "AAAA");
    // $88 gives page 64, that is 8 KB bank 8, and single screen B on both mappers; $70 gives 16 KB
    // bank 7.
    Poke(0x8000, 0x88);
    EXPECT_EQ(ChrPage(0x0000), 64u);
    EXPECT_EQ(Arrangement(), "BBBB");
    Poke(0x8000, 0x70);
    EXPECT_EQ(Prg16(0x8000), 7u);
  }

  ASSERT_TRUE(LoadMapper(67));  // Sunsoft-3
  const TSunsoft3Regs before = Sunsoft3Regs;
  // These six addresses all have bit 11 clear, unlike the registers used below ($9800, $C800,
  // $D800, $F800); the unchanged copy shows they are ignored.
  for (uint16_t a : {0x8000, 0x87FF, 0xC000, 0xC7FF, 0xF000, 0xF7FF}) Poke(a, 0x15);
  EXPECT_EQ(std::memcmp(&before, &Sunsoft3Regs, sizeof(before)), 0);
  Poke(0xD800, 0x00);
  // The two $C800 writes load the high byte first, then the low: $0005 counts down to 0 in five
  // cycles and the IRQ comes on the sixth.
  Poke(0xC800, 0x00);
  Poke(0xC800, 0x05);
  Poke(0xD800, 0x10);
  Cycles(5);
  EXPECT_EQ(NESIRQLine & 1, 0);
  Cycles(1);
  EXPECT_EQ(NESIRQLine & 1, 1);
  Poke(0xD800, 0x00);
  EXPECT_EQ(NESIRQLine & 1, 0);
  Poke(0xF800, 0x23);
  EXPECT_EQ(Prg16(0x8000), 3u);
  Poke(0x9800, 0x05);
  // 2 KB bank 5 is 1 KB page 10 at $0800.
  EXPECT_EQ(ChrPage(0x0800), 10u);

  ASSERT_TRUE(LoadMapper(68));  // Sunsoft-4
  EXPECT_EQ(Arrangement(), "ABAB");
  // With $E000 bit 4 set the nametables come from CHR ROM: values 0 and 1 show as pages $80 and
  // $81, and the vertical arrangement repeats the first at $2800.
  Poke(0xC000, 0x00);
  Poke(0xD000, 0x01);
  Poke(0xE000, 0x10);
  EXPECT_EQ(ChrPage(0x2000), 0x80u);
  EXPECT_EQ(ChrPage(0x2400), 0x81u);
  EXPECT_EQ(ChrPage(0x2800), 0x80u);
  NESPPUWriteValue = 0;
  NES_PPUWrite(0x2000);
  EXPECT_EQ(ChrPage(0x2000), 0x80u) << "ROM nametables ignore writes";
  Poke(0xE000, 0x01);
  EXPECT_EQ(Arrangement(), "AABB");
}

// One rise of A12 after a long low stretch.
void A12Rise() {
  // Fourteen low dots then two high ones; the 13-dot version in the counter test is expected not
  // to clock.
  for (int i = 0; i < 14; i++) {
    NESPPUBusAddress = 0;
    NESPPUAddressHook();
  }
  for (int i = 0; i < 2; i++) {
    NESPPUBusAddress = 0x1000;
    NESPPUAddressHook();
  }
}

TEST(Rambo1, BanksAndCommands) {
  ASSERT_TRUE(LoadMapper(64));
  EXPECT_EQ(Prg8(0x8000), 31u);
  EXPECT_EQ(Arrangement(), "ABAB");
  auto cmd = [](uint8_t select, uint8_t v) {
    Poke(0x8000, select);
    Poke(0x8001, v);
  };
  cmd(0xA0, 0x10);  // inverted, 1 KB: command 0 in slot 4
  cmd(0xA2, 0x22);  // command 2 in slot 0
  EXPECT_EQ(ChrPage(0x1000), 0x10u);
  EXPECT_EQ(ChrPage(0x0000), 0x22u);
  cmd(0x06, 3);
  cmd(0x07, 4);
  cmd(0x0F, 5);
  EXPECT_EQ(Prg8(0x8000), 3u);
  EXPECT_EQ(Prg8(0xC000), 5u);
  // $40 alone puts command 15 at $8000 and command 6 at $A000, and clears the inversion and 1 KB
  // bits.
  Poke(0x8000, 0x40);
  EXPECT_EQ(Prg8(0x8000), 5u);
  EXPECT_EQ(Prg8(0xA000), 3u);
  EXPECT_EQ(ChrPage(0x0000), 0x10u) << "2 KB mode, not inverted";
  EXPECT_EQ(ChrPage(0x0400), 0x11u);
  const TRambo1Regs before = Rambo1Regs;
  // Select values 10-14 must leave the 11 CHR entries unchanged; the $40 write restores the mode
  // before the compare.
  for (uint8_t c = 10; c < 15; c++) cmd(c, 0x77);
  Poke(0x8000, 0x40);
  EXPECT_EQ(std::memcmp(before.CHR, Rambo1Regs.CHR, 11), 0);
  Poke(0xA000, 1);
  EXPECT_EQ(Arrangement(), "AABB");
}

TEST(Rambo1, A12CounterWithDeferredWrites) {
  ASSERT_TRUE(LoadMapper(64));
  Poke(0xC000, 2);  // latch, deferred two calls
  Cycles(1);
  EXPECT_EQ(Rambo1Regs.Latch, 0xFF) << "not yet";
  Cycles(1);
  EXPECT_EQ(Rambo1Regs.Latch, 2);
  Poke(0xC001, 0);  // A12 mode, reload
  Poke(0xE001, 0);  // enable, deferred one call
  Cycles(1);
  std::vector<int> irq;
  // After each acknowledge one more call applies the deferred enable, so the next rise can raise
  // again.
  for (int clock = 1; clock <= 7; clock++) {
    A12Rise();
    Cycles(2);  // the clock comes on the second call after the edge
    irq.push_back(NESIRQLine & 1);
    if (NESIRQLine & 1) {
      Poke(0xE001, 0);
      Cycles(1);
    }
  }
  // Clock 1 clears the reload flag, 2 reloads 2, 3 -> 1, 4 -> 0 fires; then every 3.
  EXPECT_EQ(irq, (std::vector<int>{0, 0, 0, 1, 0, 0, 1}));
  // A rise after too short a low stretch is not counted.
  uint8_t c = Rambo1Regs.Counter;
  // Thirteen low dots, one short of A12Rise.
  for (int i = 0; i < 13; i++) {
    NESPPUBusAddress = 0;
    NESPPUAddressHook();
  }
  for (int i = 0; i < 2; i++) {
    NESPPUBusAddress = 0x1000;
    NESPPUAddressHook();
  }
  Cycles(3);
  EXPECT_EQ(Rambo1Regs.Counter, c);
}

TEST(Rambo1, CycleModeAndTheFirstCallsAfterWrites) {
  ASSERT_TRUE(LoadMapper(64));
  // Latch 0 in CPU-cycle mode: wraps and reloads 0 without raising.
  Poke(0xE001, 0);
  Poke(0xC000, 0);
  Poke(0xC001, 1);
  Cycles(64);
  EXPECT_EQ(NESIRQLine & 1, 0);
  // $E001 just before the counter reaches 0: no IRQ in that call.
  ASSERT_TRUE(LoadMapper(64));
  Poke(0xC000, 1);
  Cycles(2);
  // $C001 = 1 selects CPU-cycle mode and a reload.
  Poke(0xC001, 1);
  Cycles(4);  // reload flag cleared
  Cycles(4);  // 0 -> borrow -> latch 1
  Cycles(3);
  Poke(0xE001, 0);
  Cycles(1);  // the clock (1 -> 0) in the same call as the deferred enable
  EXPECT_EQ(Rambo1Regs.Counter, 0);
  EXPECT_EQ(NESIRQLine & 1, 0);
}

TEST(Rambo1, AttachResetsTheValuesOutsideTheBlock) {
  ASSERT_TRUE(LoadMapper(64));
  Poke(0xE001, 0);
  Cycles(1);
  EXPECT_EQ(Rambo1Internal.AssertValue, 1);
  Poke(0xC000, 9);
  // Reloading while the $C000 write is still pending must drop it: two calls later the latch is
  // still $FF.
  ASSERT_TRUE(LoadMapper(64));
  EXPECT_EQ(Rambo1Internal.AssertValue, 0);
  EXPECT_EQ(Rambo1Internal.Deferred, nullptr);
  Cycles(2);
  EXPECT_EQ(Rambo1Regs.Latch, 0xFF) << "the pending latch write of the old image is gone";
}

}  // namespace
