// The Super FX in the machine: its registers as the S-CPU sees them,
// starting and stopping, the step budget of a line's batch, the code cache
// and the RAM window. The chip's code lies in bank $01 (file offset $8000).
#include <gtest/gtest.h>

#include "frame/chip.h"
#include "frame/sram.h"
#include "sfc/chips/gsu.h"
#include "sfc/sfc_cpu.h"
#include "tests/sfc/chips/cart_fixture.h"

namespace {

using sfc_chips::Cartridge;

constexpr uint32_t kCode = 0x8000;  // file offset of PBR $01, address $0000

struct GSUMachine : Cartridge {
  GSUMachine() { Header(0x20, 0x14, 0x00, 0x05); }
  // PBR $01, SCMR with RON, then R15 := address through $301E/$301F.
  void Start(uint16_t address, uint8_t scmr = 0x10) {
    Write(0x3034, 0x01);
    Write(0x303A, scmr);
    Write(0x301E, static_cast<uint8_t>(address));
    Write(0x301F, static_cast<uint8_t>(address >> 8));
  }
  static uint16_t R(int n) { return Read16(0x3000 + 2 * n); }
  // Lines until the chip's event has come once: one batch when it runs.
  static void Batch() {
    const uint32_t due = GSUEvent.Due;
    while (GSUEvent.Due == due) Line();
  }
};

TEST_F(GSUMachine, AttachGivesThePowerOnRegisters) {
  Load();
  EXPECT_TRUE(Chip_IsAttached(GSU2Chip));
  EXPECT_EQ(R(0), 0xFFFF);
  EXPECT_EQ(R(1), 0);
  EXPECT_EQ(R(14), 0xFFFF);
  EXPECT_EQ(Read(0x3034), 0xFF);  // PBR
  EXPECT_EQ(Read(0x303B), 4);     // VCR of "GSU2"
  EXPECT_EQ(GSUState.RAMAddr, 0xFFFF);
  EXPECT_EQ(GSUState.ROMBuffer, 0xFF);
  EXPECT_EQ(GSUState.Pipe, 0);
  EXPECT_EQ(GSUState.StepBudget, 300);
  EXPECT_NE(GSUState.PlotProc, nullptr) << "plotting before the first SCMR write";
}

TEST_F(GSUMachine, RegistersRepeatAndHideWhatCannotBeRead) {
  Load();
  Write(0x3034, 0x12);
  Write(0x303C, 0x55);  // RAMBR cannot be written from here
  Write(0x3036, 0x34);  // ROMBR neither
  AccessClass = 0;
  EXPECT_EQ(Read(0x30B4), 0x12) << "$3000-$303F repeats through the page";
  EXPECT_EQ(AccessClass, SFC_CLASS_PORT);
  EXPECT_EQ(Read(0x3334), 0x12) << "page $33 repeats page $30";
  EXPECT_EQ(Read(0x3024), 0x12);
  EXPECT_EQ(Read(0x3036, 0xAA), 0);
  EXPECT_EQ(Read(0x302C, 0xAA), 0);
  EXPECT_EQ(Read(0x303C, 0xAA), 0);  // RAMBR
  EXPECT_EQ(Read(0x3038, 0xAA), 0);  // SCBR is write-only
  EXPECT_EQ(GSUState.ROMBR, 0);
}

TEST_F(GSUMachine, R15StartsTheChipWithANopInThePipeline) {
  Put(kCode, {0xA1, 0x55, 0x00});  // IBT R1, #$55; STOP
  Load();
  Write(0x3030, 0x1F);             // flags and prefix bits set, GO clear
  GSUState.SFR |= GSU_SFR_ALT1 | GSU_SFR_B | GSU_SFR_IRQ;
  Start(0x0000);
  EXPECT_EQ(GSUState.Pipe, 0x01);
  EXPECT_EQ(GSUState.SFR, 0x001E | GSU_SFR_GO) << "prefixes, R and IRQ cleared, flags kept";
  EXPECT_EQ(R(15), 0x0000);
  // A write while it runs changes nothing, but the latch takes the low byte.
  Write(0x301E, 0x34);
  Write(0x301F, 0x12);
  Write(0x3002, 0x78);
  Write(0x3003, 0x56);
  EXPECT_EQ(R(15), 0x0000);
  EXPECT_EQ(R(1), 0x0000);
  EXPECT_EQ(GSUState.WriteLatch, 0x78);
  Batch();
  EXPECT_EQ(R(1), 0x55);
  EXPECT_EQ(Read(0x3030) & GSU_SFR_GO, 0);
}

TEST_F(GSUMachine, StopRaisesTheInterruptUntilThe3031Read) {
  Put(kCode, {0x00});
  Load();
  Start(0x0000);
  Batch();
  EXPECT_EQ(SFCIRQLines & 1, 1);
  EXPECT_EQ(Read(0x3031) & 0x80, 0x80);
  EXPECT_EQ(SFCIRQLines & 1, 0);
  EXPECT_EQ(Read(0x3031) & 0x80, 0);
  // With CFGR bit 7 the chip stops without one.
  Write(0x3037, 0x80);
  Start(0x0000);
  Batch();
  EXPECT_EQ(Read(0x3030) & GSU_SFR_GO, 0);
  EXPECT_EQ(SFCIRQLines & 1, 0);
  EXPECT_EQ(Read(0x3031) & 0x80, 0);
}

TEST_F(GSUMachine, GoThroughSFRWithoutR15RunsThePipelineByteFirst) {
  Put(kCode, {0xD1, 0x00});  // INC R1; STOP
  Load();
  Write(0x3034, 0x01);
  Write(0x303A, 0x10);
  // The pipeline byte after power-on is 0: STOP is the first instruction.
  Write(0x3030, GSU_SFR_GO);
  Batch();
  EXPECT_EQ(R(1), 0);
  EXPECT_EQ(Read(0x3030) & GSU_SFR_GO, 0);
  EXPECT_EQ(SFCIRQLines & 1, 1);
}

TEST_F(GSUMachine, GoWithoutRONWaitsForIt) {
  Put(kCode, {0xD1, 0x00});
  Load();
  Start(0x0000, 0x00);
  Batch();
  Batch();
  EXPECT_EQ(R(1), 0);
  EXPECT_EQ(Read(0x3030) & GSU_SFR_GO, GSU_SFR_GO);
  Write(0x303A, 0x10);
  Batch();
  EXPECT_EQ(R(1), 1);
}

TEST_F(GSUMachine, ABatchRunsItsBudgetOfSteps) {
  // NOPs: every step moves R15 by one. The first step is the primed NOP.
  std::fill(rom.begin() + kCode, rom.begin() + kCode + 0x2000, 0x01);
  Load();
  Start(0x0000);
  Batch();
  EXPECT_EQ(R(15), 300);
  Write(0x3039, 0x01);  // CLSR: 600 steps
  Batch();
  EXPECT_EQ(R(15), 900);
  // Clearing GO between batches stops it.
  Write(0x3030, 0x00);
  Batch();
  EXPECT_EQ(R(15), 900);
}

TEST_F(GSUMachine, AReloadPendingAtTheEndOfABatchIsTheNextBatchsFirstStep) {
  std::fill(rom.begin() + kCode, rom.begin() + kCode + 0x2000, 0x01);
  rom[kCode + 298] = 0xDE;  // INC R14 as step 300 of the first batch
  rom[0x1000] = 0x5E;       // what the reload reads: bank 0, page 0
  Load();
  Write16(0x301C, 0x0FFF);  // R14; the S-CPU's write starts no reload
  EXPECT_EQ(GSUState.SFR & GSU_SFR_R, 0);
  Start(0x0000);
  Batch();
  EXPECT_EQ(R(14), 0x1000);
  EXPECT_EQ(Read(0x3030) & GSU_SFR_R, GSU_SFR_R);
  GSUState.ROMBuffer = 0;
  const uint16_t r15 = R(15);
  Write(0x3039, 0x00);
  GSUState.StepBudget = 1;  // the next batch: just the reload
  Batch();
  EXPECT_EQ(GSUState.ROMBuffer, 0x5E);
  EXPECT_EQ(R(15), r15) << "the reload executes no instruction";
  EXPECT_EQ(Read(0x3030) & GSU_SFR_R, 0);
}

TEST_F(GSUMachine, CodeRunsThroughTheCacheInsideItsWindow) {
  // ROM: IBT R1, #$11; STOP. The S-CPU puts IBT R1, #$55; STOP into line 0.
  Put(kCode, {0xA1, 0x11, 0x00});
  Put(kCode + 0x200, {0xA2, 0x22, 0x00});
  Load();
  Write(0x3030, 0x00);  // CBR := 0, no line valid
  const uint8_t line[16] = {0xA1, 0x55, 0x00};
  for (int i = 0; i < 16; i++) Write(0x3100 + i, line[i]);
  EXPECT_EQ(GSUState.CacheValid, 1u) << "the line's last byte makes it valid";
  Start(0x0000);
  Batch();
  EXPECT_EQ(R(1), 0x55);
  // $200 above CBR: straight from the ROM, and no line is filled.
  Start(0x0200);
  Batch();
  EXPECT_EQ(R(2), 0x22);
  EXPECT_EQ(GSUState.CacheValid, 1u);
  // Writing PBR keeps the lines; back in the window the cache is used again.
  Write(0x3034, 0x01);
  Write16(0x3002, 0);
  Start(0x0000);
  Batch();
  EXPECT_EQ(R(1), 0x55);
  EXPECT_EQ(Read16(0x303E), 0);
}

TEST_F(GSUMachine, APartlyWrittenLineIsFilledFromTheROM) {
  Put(kCode + 0x10, {0xA1, 0x11, 0x00});
  Load();
  Write(0x3030, 0x00);
  for (int i = 0; i < 15; i++) Write(0x3110 + i, i == 1 ? 0x55 : (i == 0 ? 0xA1 : 0x00));
  EXPECT_EQ(GSUState.CacheValid, 0u);
  Start(0x0010);
  Batch();
  EXPECT_EQ(R(1), 0x11);
  EXPECT_EQ(GSUState.CacheValid, 2u);
  EXPECT_EQ(Read(0x3111), 0x11) << "the whole line came from the ROM";
}

TEST_F(GSUMachine, TheRAMWindowShowsTheFirst8KB) {
  Load();
  SRAMBuffer[0x0123] = 0x5A;
  SRAMBuffer[0x2123] = 0xA5;
  AccessClass = 0;
  EXPECT_EQ(Read(0x006123), 0x5A);
  EXPECT_EQ(AccessClass, SFC_CLASS_SRAM);
  EXPECT_EQ(Read(0xBF6123), 0x5A);
  Write(0x807FFF, 0x77);
  EXPECT_EQ(SRAMBuffer[0x1FFF], 0x77);
  EXPECT_EQ(Read(0x700123), 0x5A) << "bank $70 in 64 KB windows";
  EXPECT_EQ(Read(0x702123), 0xA5);
}

}  // namespace
