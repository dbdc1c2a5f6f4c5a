// The NES processor glue: bus event, work RAM, the I/O page, controller
// ports, sprite DMA, the debugger's read hook and the save block.
#include <cstring>
#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>

#include "frame/bus.h"
#include "frame/chip.h"
#include "frame/common.h"
#include "loader/gamepak.h"
#include "frame/sched.h"
#include "frame/state.h"
#include "nes/nes_apu.h"
#include "nes/nes_cpu.h"
#include "nes/nes_machine.h"
#include "nes/nes_mapper.h"
#include "frame/ports.h"

namespace {

uint8_t prg[0x8000];
std::vector<std::pair<uint64_t, uint8_t>> oamWrites;  // (cycle, value) of $2004 writes
uint64_t cycle = 0;
int strobes = 0;
std::vector<uint32_t> expansionWrites;

void PrgRead(uint32_t address) { DataBus = prg[address & 0x7FFF]; }
void PPUWrite(uint32_t address) {
  if ((address & 7) == 4) oamWrites.emplace_back(cycle, DataBus);
}
uint32_t PadWithButton(uint32_t value) { return value | 1; }
void CountStrobe() { strobes++; }
void RecordExpansion(uint32_t changed) { expansionWrites.push_back(changed); }

class NESCPUBus : public ::testing::Test {
 protected:
  void SetUp() override {
    GamePak_Dismantle();
    SchedTime = 0;
    Bus_ResetHandlers();
    NES_DefaultIOHandlers();
    Port_ResetHooks();
    std::memset(prg, 0xEA, sizeof(prg));  // NOPs
    SetVector(0xFFFC, 0x8000);
    SetVector(0xFFFA, 0x9000);
    SetVector(0xFFFE, 0xA000);
    Common_FillPointers<TBusHandler>(ReadHandlers + 0x80, PrgRead, 0x80);
    Common_FillPointers<TBusHandler>(WriteHandlers + 0x20, PPUWrite, 0x20);
    oamWrites.clear();
    expansionWrites.clear();
    strobes = 0;
    cycle = 0;
    NESWRAM_Attach();
    Chip_Attach(NESCPUChip2A03);
  }

  static void SetVector(uint16_t at, uint16_t target) {
    prg[at & 0x7FFF] = static_cast<uint8_t>(target);
    prg[(at + 1) & 0x7FFF] = static_cast<uint8_t>(target >> 8);
  }
  static void Code(uint16_t at, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) prg[at++ & 0x7FFF] = b;
  }
  // One CPU cycle through the scheduler.
  static void Tick() {
    cycle++;
    Sched_RunNext();
  }
  // Runs until the opcode at pc has been fetched; false after a limit.
  static bool RunToFetch(uint16_t pc, int limit = 5000) {
    for (int i = 0; i < limit; i++) {
      Tick();
      if (BusCycle == BUS_CYCLE_OPCODE && AddressBus == pc) return true;
    }
    return false;
  }
};

TEST_F(NESCPUBus, WorkRAMIsMirroredUpTo1FFF) {
  WorkRAM[0x7FF] = 0x77;
  Code(0x8000, {0xA9, 0x5A, 0x8D, 0x00, 0x08,  // LDA #$5A; STA $0800
                0xAE, 0xFF, 0x1F});             // LDX $1FFF
  ASSERT_TRUE(RunToFetch(0x8008));
  EXPECT_EQ(WorkRAM[0], 0x5A);
  EXPECT_EQ(NESCPU.X, 0x77);
}

TEST_F(NESCPUBus, UnmappedReadsReturnTheLastByteOnTheBus) {
  Code(0x8000, {0xAD, 0x00, 0x50});  // LDA $5000
  ASSERT_TRUE(RunToFetch(0x8003));
  EXPECT_EQ(NESCPU.A, 0x50);
}

TEST_F(NESCPUBus, ControllerReadsKeepBits5To7OfTheBus) {
  Code(0x8000, {0xAD, 0x16, 0x40,   // LDA $4016
                0xAE, 0x17, 0x40});  // LDX $4017
  Port1Read = PadWithButton;
  ASSERT_TRUE(RunToFetch(0x8006));
  EXPECT_EQ(NESCPU.A, 0x41);
  EXPECT_EQ(NESCPU.X, 0x40);
}

TEST_F(NESCPUBus, StrobeHooksRunOnlyWhenBit0Changes) {
  Port1Strobe = CountStrobe;
  Port2Strobe = CountStrobe;
  ExpansionWrite = RecordExpansion;
  PortLatch = 0;
  for (uint8_t v : {0x01, 0x01, 0x00, 0x04}) {
    DataBus = v;
    NES_Write4016(0x4016);
  }
  EXPECT_EQ(strobes, 4) << "two changes of bit 0, both ports each";
  EXPECT_EQ(expansionWrites, (std::vector<uint32_t>{0x01, 0x00, 0x01, 0x04}));
  EXPECT_EQ(PortLatch, 0x04);
}

TEST_F(NESCPUBus, SpriteDMACopiesAPageAndStallsTheCore) {
  for (int i = 0; i < 256; i++) WorkRAM[0x200 + i] = static_cast<uint8_t>(i ^ 0x5A);
  Code(0x8000, {0xA9, 0x02, 0x8D, 0x14, 0x40,  // LDA #$02; STA $4014
                0xEA});
  uint64_t dmaWriteCycle = 0;
  for (int i = 0; i < 100 && !dmaWriteCycle; i++) {
    Tick();
    if (BusCycle == BUS_CYCLE_WRITE && AddressBus == 0x4014) dmaWriteCycle = cycle;
  }
  ASSERT_NE(dmaWriteCycle, 0u);
  ASSERT_TRUE(RunToFetch(0x8005));
  EXPECT_EQ(cycle - dmaWriteCycle, 514u) << "513 DMA cycles, then the next opcode fetch";
  ASSERT_EQ(oamWrites.size(), 256u);
  for (int i = 0; i < 256; i++) EXPECT_EQ(oamWrites[i].second, static_cast<uint8_t>(i ^ 0x5A));
  EXPECT_EQ(oamWrites.front().first, dmaWriteCycle + 3) << "an idle cycle, a read, a write";
}

TEST_F(NESCPUBus, DebugReadGoesThroughThePageHandlers) {
  WorkRAM[5] = 0xC3;
  DataBus = 0x11;
  EXPECT_EQ(Bus_DebugRead(0x0805), 0xC3);
  EXPECT_EQ(Bus_DebugRead(0x8002), 0xEA);
  EXPECT_EQ(DataBus, 0x11);
}

TEST_F(NESCPUBus, ResetStartsAtTheVectorWithSDown3) {
  ASSERT_TRUE(RunToFetch(0x8000, 20));
  EXPECT_EQ(cycle, 7u);
  T6502Registers r;
  NES_CPU_GetRegisters(r);
  EXPECT_EQ(r.S, 0xFD);
  EXPECT_TRUE(r.P & 0x04);
}

// A save taken while an interrupt is due must bring it back after a load:
// the NMI latch and the pending flag are part of the block.
TEST_F(NESCPUBus, SaveBlockKeepsRegistersAndInterruptState) {
  Code(0x8000, {0x58, 0xA9, 0x3C});  // CLI; LDA #$3C; NOPs follow
  ASSERT_TRUE(RunToFetch(0x8001));
  NESIRQLine = 0x01;  // seen at the decode of LDA: the IRQ is due after it
  for (int i = 0; i < 2; i++) Tick();
  NES_CPU_BeforeSave();
  ASSERT_EQ(BusCycle, BUS_CYCLE_OPCODE);
  uint8_t saved[kNESCPUStateSize];
  std::memcpy(saved, NESCPUStateData, sizeof(saved));
  EXPECT_EQ(saved[0], 0x3C);
  EXPECT_EQ(saved[4] | (saved[5] << 8), 0x8003);
  EXPECT_EQ(saved[7], 0x01);
  EXPECT_EQ(saved[9], 1) << "pending interrupt";

  // Something else runs, then the state comes back.
  NESIRQLine = 0;
  NESCPU.Pending = 0;
  NESCPU.A = 0;
  NESCPU.PC = 0x8100;
  std::memcpy(NESCPUStateData, saved, sizeof(saved));
  NES_CPU_AfterLoad();
  EXPECT_EQ(NESIRQLine, 0x01);
  NESIRQLine = 0;  // the board let go; the interrupt was already due
  ASSERT_TRUE(RunToFetch(0xA000, 40)) << "the IRQ comes before the instruction at $8003";
  EXPECT_EQ(WorkRAM[0x100 | ((NESCPU.S + 2) & 0xFF)], 0x03);
  EXPECT_EQ(NESCPU.A, 0x3C);

  // An NMI latched at the save is taken after the load.
  NESNMILine = 1;
  NES_CPU_BeforeSave();
  std::memcpy(saved, NESCPUStateData, sizeof(saved));
  NESNMILine = 0;
  std::memcpy(NESCPUStateData, saved, sizeof(saved));
  NES_CPU_AfterLoad();
  EXPECT_TRUE(RunToFetch(0x9000, 40));
}

}  // namespace
