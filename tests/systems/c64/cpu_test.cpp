// The 6510 of the Commodore 64: decimal mode, the interrupt lines and the
// NMI edge latch, the instruction sync, the "6510" block, the reset.
#include <gtest/gtest.h>

#include "frame/chip.h"
#include "frame/sched.h"
#include "frame/state.h"
#include "systems/c64/c64_cpu.h"
#include "systems/c64/c64_map.h"
#include "tests/systems/c64/c64_fixture.h"

namespace {

using c64test::Read;
using c64test::RunCycles;
using c64test::StartCode;
using c64test::Write;

class C64CPUTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(c64test::LoadMachine(temp)); }
  // Runs until the processor is about to fetch the opcode at pc.
  static bool RunTo(uint16_t pc, int limit = 10000) {
    for (int i = 0; i < limit; i++) {
      RunCycles(1);
      if (BusCycle == BUS_CYCLE_OPCODE && C64CPU.Core.PC == pc) return true;
    }
    return false;
  }
  testing_support::TempFolders temp;
};

// The 6510 has the 6502's decimal mode (the NES's processor lacks it).
TEST_F(C64CPUTest, AddsAndSubtractsInDecimalMode) {
  // SED; CLC; LDA #$19; ADC #$28; STA $10; SEC; LDA #$42; SBC #$13; STA $11; JMP *
  StartCode(0x0200, {0xF8, 0x18, 0xA9, 0x19, 0x69, 0x28, 0x85, 0x10, 0x38, 0xA9, 0x42, 0xE9, 0x13,
                     0x85, 0x11, 0x4C, 0x0F, 0x02});
  ASSERT_TRUE(RunTo(0x020F));
  EXPECT_EQ(WorkRAM[0x10], 0x47);
  EXPECT_EQ(WorkRAM[0x11], 0x29);
}

// IRQ is a level: taken while a source holds it and I is clear. NMI is an
// edge: a source rising while none was active latches it; the latch stays
// until the processor takes it, even when a second source rises meanwhile.
TEST_F(C64CPUTest, InterruptLinesAndTheNMIEdge) {
  // $0200: CLI; JMP $0201. Vectors from RAM (KERNAL off): NMI $0300, IRQ $0310.
  Write(0x0000, 0x07);
  Write(0x0001, 0x05);
  WorkRAM[0xFFFA] = 0x00;
  WorkRAM[0xFFFB] = 0x03;
  WorkRAM[0xFFFE] = 0x10;
  WorkRAM[0xFFFF] = 0x03;
  WorkRAM[0x0300] = 0x40;  // RTI
  WorkRAM[0x0310] = 0x40;
  StartCode(0x0200, {0x58, 0x4C, 0x01, 0x02});
  ASSERT_TRUE(RunTo(0x0201));

  C64_SetNMI(C64_NMI_CIA2, true);
  EXPECT_EQ(C64CPU.NMIPending, 1);
  C64_SetNMI(C64_NMI_RESTORE, true);
  EXPECT_EQ(C64CPU.NMIPending, 1) << "a second source keeps the edge waiting";
  EXPECT_TRUE(RunTo(0x0300)) << "the NMI is taken";
  EXPECT_EQ(C64CPU.NMIPending, 0);
  ASSERT_TRUE(RunTo(0x0201));
  EXPECT_FALSE(RunTo(0x0300, 200)) << "sources held high give no new edge";
  C64_SetNMI(C64_NMI_CIA2, false);
  C64_SetNMI(C64_NMI_CIA2, true);
  EXPECT_EQ(C64CPU.NMIPending, 0) << "RESTORE is still active: no edge";
  C64_SetNMI(C64_NMI_CIA2, false);
  C64_SetNMI(C64_NMI_RESTORE, false);
  C64_SetNMI(C64_NMI_RESTORE, true);
  EXPECT_EQ(C64CPU.NMIPending, 1);
  EXPECT_TRUE(RunTo(0x0300));
  ASSERT_TRUE(RunTo(0x0201));

  C64_SetIRQ(C64_IRQ_VIC, true);
  EXPECT_TRUE(RunTo(0x0310));
  EXPECT_TRUE(RunTo(0x0310)) << "the level is taken again after RTI";
  C64_SetIRQ(C64_IRQ_VIC, false);
  ASSERT_TRUE(RunTo(0x0201));
  EXPECT_FALSE(RunTo(0x0310, 200));
}

TEST_F(C64CPUTest, SyncStopsAtTheNextOpcodeFetch) {
  // LDA $1234,X with a page cross (5 cycles); JMP *
  StartCode(0x0200, {0xA2, 0xFF, 0xBD, 0x34, 0x12, 0x4C, 0x05, 0x02});
  RunCycles(4);  // inside LDA abs,X
  ASSERT_NE(BusCycle, BUS_CYCLE_OPCODE);
  C64_CPU_SyncInstruction();
  EXPECT_EQ(BusCycle, BUS_CYCLE_OPCODE);
  T6502Registers r;
  C64_CPU_GetRegisters(r);
  EXPECT_EQ(r.PC, 0x0205);
  C64_CPU_SyncInstruction();
  C64_CPU_GetRegisters(r);
  EXPECT_EQ(r.PC, 0x0205) << "nothing runs when already there";
}

TEST_F(C64CPUTest, TheBlockHoldsTheRegistersAndThePort) {
  C64_CPU_SetRegisters(T6502Registers{0x11, 0x22, 0x33, 0xEE, 0xBEEF, 0xC3});
  C64CPU.PortDDR = 0x2F;
  C64CPU.PortData = 0x35;
  uint8_t block[kC64CPUStateSize];
  State_RunPack(block, kC64CPUStateSize, false, C64_CPU_PackState);
  const uint8_t expected[kC64CPUStateSize] = {0x11, 0x22, 0x33, 0xEE, 0xEF, 0xBE, 0xC3 | 0x20, 0x2F, 0x35};
  for (uint32_t i = 0; i < kC64CPUStateSize; i++) EXPECT_EQ(block[i], expected[i]) << "byte " << i;
  C64_CPU_SetRegisters(T6502Registers{});
  C64CPU.PortData = 0;
  State_RunPack(block, kC64CPUStateSize, true, C64_CPU_PackState);
  T6502Registers r;
  C64_CPU_GetRegisters(r);
  EXPECT_EQ(r.PC, 0xBEEF);
  EXPECT_EQ(r.S, 0xEE);
  EXPECT_EQ(C64CPU.Core.S, 0x1EE);
  EXPECT_EQ(C64CPU.PortData, 0x35);
}

// The reset starts through $FFFC and keeps the port, whose memory
// configuration is rebuilt.
TEST_F(C64CPUTest, ResetKeepsThePortAndStartsAtTheResetVector) {
  C64_KernalROM[0x1FFC] = 0x00;
  C64_KernalROM[0x1FFD] = 0x02;
  WorkRAM[0xFFFC] = 0x00;
  WorkRAM[0xFFFD] = 0x03;
  Write(0x0000, 0x07);
  Write(0x0001, 0x05);  // KERNAL off: RAM's vector
  Chip_ResetAll();
  EXPECT_TRUE(RunTo(0x0300, 20));
  EXPECT_EQ(Read(0x0001), 0xFD);
  C64CPU.PortData = 0x07;
  Chip_ResetAll();
  EXPECT_TRUE(RunTo(0x0200, 20)) << "the map follows the port at reset";
}

}  // namespace
