// The IBM PC machine and its chips through the memory and port map: the
// page map (20-bit wrap, the BIOS window, the adapter's mirror, ports
// without a chip), the attach order, a missing BIOS, and the registers of
// the 8237, 8259, 8253, clock and 6845 as a BIOS programs them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/bus.h"
#include "frame/chip.h"
#include "frame/rom.h"
#include "frame/sched.h"
#include "systems/ibmpc/ibm_bus.h"
#include "systems/ibmpc/ibm_cpu.h"
#include "systems/ibmpc/ibm_pit.h"
#include "systems/ibmpc/ibm_rtc.h"
#include "tests/systems/ibmpc/ibm_fixture.h"

namespace {

using testing_support::TempFolders;

uint8_t In(uint16_t port) { return IBM_PortRead(port); }
void Out(uint16_t port, uint8_t value) { IBM_PortWrite(port, value); }
uint8_t Peek(uint16_t seg, uint16_t off) { return IBM_ReadByte((static_cast<uint32_t>(seg) << 4) + off); }

class IBMMachine : public ::testing::Test {
 protected:
  void SetUp() override {
    ibmtest::InstallBIOS(temp_);
    ASSERT_TRUE(ibmtest::LoadDemo());
  }
  ibmtest::TDetachFirst detach_;
  TempFolders temp_;
};

TEST_F(IBMMachine, MemoryMap) {
  const std::vector<uint8_t> bios = testing_support::ReadFile(ibmtest::DemoFile("morvane-bios.bin"));
  // Segment $FFFF offset $0010 wraps to physical 0: the image's first byte.
  EXPECT_EQ(Peek(0xFFFF, 0x0010), 'M');
  EXPECT_EQ(Peek(0x0000, 0x0100), 1) << "the image is the memory from 0";
  // The BIOS window: a write reaches the RAM beneath, a read still gives
  // the BIOS byte.
  EXPECT_EQ(IBM_ReadByte(0xFFFF0), bios[0xFFF0]);
  IBM_WriteByte(0xFFFF0, 0x5A);
  EXPECT_EQ(IBM_ReadByte(0xFFFF0), bios[0xFFF0]);
  EXPECT_EQ(RomArena[0xFFFF0], 0x5A);
  // The adapter's 4 KB, eight times in page 22.
  IBM_WriteByte(0xB0000, 0x41);
  EXPECT_EQ(Peek(0xB000, 0x1000), 0x41);
  IBM_WriteByte(0xB1234, 0x77);
  EXPECT_EQ(IBM_ReadByte(0xB0234), 0x77);
  EXPECT_EQ(IBM_ReadByte(0xB7234), 0x77);
  // Pages around it are RAM.
  IBM_WriteByte(0xAFFFF, 0x11);
  IBM_WriteByte(0xB8000, 0x22);
  EXPECT_EQ(RomArena[0xAFFFF], 0x11);
  EXPECT_EQ(RomArena[0xB8000], 0x22);
  // The debugger's read is the same, cut to 20 bits.
  EXPECT_EQ(Bus_DebugRead(0x1B0234), 0x77);
}

TEST_F(IBMMachine, PortsWithoutAChipReadZeroAndLogNothing) {
  testing_support::LogCapture log;
  Out(0x3F8, 0x55);
  EXPECT_EQ(In(0x3F8), 0);
  EXPECT_EQ(In(0x1234), 0);
  Out(0x1234, 0x99);
  for (uint16_t port : {0x60, 0x61, 0x62}) EXPECT_EQ(In(port), 0) << port;
  EXPECT_TRUE(log.Lines().empty());
  // Only the interrupt controller's port $20 logs its reads.
  EXPECT_EQ(In(0x20), 0);
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"PORT R 0020"});
  EXPECT_EQ(IBMLoggedPort, 0x20);
  // A routine goes in at port and $3FF; nullptr leaves the entry.
  IBM_SetPortRead(0x0720, nullptr);
  EXPECT_EQ(IBM_PortReadTable[0x320], IBM_PortReadZero);
}

TEST_F(IBMMachine, AttachOrderAndBudget) {
  std::vector<std::string> names;
  for (TChipRecord* c = Chip_ActiveList(); c; c = c->Next) names.insert(names.begin(), std::string(c->Name, strnlen(c->Name, 16)));
  const std::vector<std::string> want = {"IBM-PS2", "IBM-CPU", "IBM-DMA", "IBM-DMA", "IBM-PIT", "IBM-PIC",
                                         "IBM-PPI", "IBM-PCI", "IBM-RTC", "IBM-Keyboard", "IBM-MDA"};
  EXPECT_EQ(names, want);
  const int32_t steps = 1000;
  CycleBudget = steps;
  const uint32_t start = SchedTime;
  Sched_Run();
  EXPECT_EQ(SchedTime - start, static_cast<uint32_t>(steps)) << "one tick per processor step";
  EXPECT_EQ(std::string(CPUEvent.Name, 7), "IBM-CPU");
}

TEST(IBMMachineStart, MissingBIOSLeavesAClearedWindowAndTextMemory) {
  ibmtest::TDetachFirst detach;
  TempFolders temp;
  // Another machine's bytes in the shared buffers.
  Common_FillBytes(PageWindow, 0xCD, kPageWindowSize);
  Common_FillBytes(VideoRAM, 0xEF, 0x1000);
  testing_support::LogCapture log;
  ASSERT_TRUE(ibmtest::LoadDemo());
  EXPECT_TRUE(log.Contains("file not found: " + ibmtest::UserData(temp, "ibm/bios.bin")));
  EXPECT_EQ(IBM_ReadByte(0xFFFF0), 0);
  EXPECT_EQ(IBM_ReadByte(0xF1234), 0);
  EXPECT_EQ(IBM_ReadByte(0xB0FFF), 0);
  // The zeros run as ADD [BX+SI], AL, which the interpreter lacks.
  ibmtest::RunTicks(2);
  EXPECT_EQ(IBMCPU.Phase, 0);
}

// Writing $34, then $12 to port 0 and reading it twice gives $34, $12: the
// flip-flop alternates across writes and reads alike.
TEST_F(IBMMachine, DMAFlipFlop) {
  struct TStep {
    char Kind;  // 'w' write, 'r' read
    uint16_t Port;
    uint8_t Value;  // written, or expected
  };
  const std::vector<std::vector<TStep>> cases = {
      {{'w', 0x0C, 0}, {'w', 0x00, 0x34}, {'w', 0x00, 0x12}, {'r', 0x00, 0x34}, {'r', 0x00, 0x12}},
      {{'w', 0x0C, 0}, {'w', 0x00, 0x34}, {'r', 0x00, 0x12}},  // one byte written: the read takes the high byte
      {{'w', 0x0C, 0}, {'w', 0x03, 0xCD}, {'w', 0x03, 0xAB}, {'r', 0x03, 0xCD}, {'r', 0x03, 0xAB}},
      {{'w', 0x0D, 0}, {'w', 0x00, 0x77}, {'w', 0x0C, 0}, {'r', 0x00, 0x77}},  // master clear, then clear
      {{'r', 0x08, 0}, {'r', 0x08, 0}},                                        // status reads 0
      {{'w', 0x81, 0x12}, {'w', 0x8F, 0x9A}, {'r', 0x81, 0x12}, {'r', 0x8F, 0x9A}},  // page registers
      {{'w', 0xD8, 0}, {'w', 0xC4, 0x21}, {'w', 0xC4, 0x43}, {'r', 0xC4, 0x21}, {'r', 0xC4, 0x43}},  // second
  };
  for (size_t i = 0; i < cases.size(); i++) {
    for (const TStep& s : cases[i]) {
      if (s.Kind == 'w')
        Out(s.Port, s.Value);
      else
        EXPECT_EQ(In(s.Port), s.Value) << "case " << i << " port " << s.Port;
    }
  }
}

TEST_F(IBMMachine, PICInitializationOrder) {
  struct TCase {
    std::vector<uint8_t> Words;  // ICW1 to port $20, the rest to $21
    uint8_t ICW2, ICW3, ICW4, Mask;
  };
  const TCase cases[] = {
      // Cascade with ICW4: ICW2, ICW3, ICW4, then the mask.
      {{0x11, 0x08, 0x04, 0x01, 0xB8}, 0x08, 0x04, 0x01, 0xB8},
      // Single (no ICW3): the third word is ICW4.
      {{0x13, 0x70, 0x03, 0xFE}, 0x70, 0x00, 0x03, 0xFE},
      // Single without ICW4: ICW4 := 0, the next word is the mask.
      {{0x12, 0x20, 0x5A}, 0x20, 0x00, 0x00, 0x5A},
  };
  for (const TCase& c : cases) {
    Out(0x21, 0xFF);
    Out(0x20, c.Words[0]);
    EXPECT_EQ(In(0x21), 0) << "ICW1 clears the mask";
    for (size_t i = 1; i < c.Words.size(); i++) Out(0x21, c.Words[i]);
    EXPECT_EQ(In(0x21), c.Mask);
    Out(0x21, 0x3C);
    EXPECT_EQ(In(0x21), 0x3C) << "further writes are the mask";
  }
}

TEST_F(IBMMachine, PITLatchAndPeriod) {
  TIBMPITCounter& k = IBMPIT.Counter[0];
  // Control word $36, then $00, $00: counter 0 reloads 0, a period of
  // 65536 steps of 12 ticks.
  Out(0x43, 0x36);
  Out(0x40, 0x00);
  Out(0x40, 0x00);
  EXPECT_EQ(k.Mode, 0x06);
  EXPECT_EQ(k.Access, 3);
  k.Count = 1;
  IBM_PIT_Step();
  EXPECT_EQ(k.Count, 0) << "reloaded with 0";
  for (int i = 0; i < 65535; i++) IBM_PIT_Step();
  EXPECT_EQ(k.Count, 1);
  IBM_PIT_Step();
  EXPECT_EQ(k.Count, 0) << "back at the reload after 65536 steps";
  EXPECT_EQ(IBMTimerEvent.Delay, kIBMPITTicks);
  // A read gives the running count's high byte.
  k.Count = 0xAB12;
  EXPECT_EQ(In(0x40), 0xAB);
  // Control word $00 latches counter 0 and leaves it loading byte pairs.
  Out(0x43, 0x16);
  Out(0x43, 0x00);
  EXPECT_EQ(k.Latch, 0xAB12);
  EXPECT_EQ(k.Access, 0);
  EXPECT_EQ(k.Mode, 0x06) << "a latch command keeps the mode";
  k.FlipFlop = 0;
  Out(0x40, 0x34);
  Out(0x40, 0x12);
  EXPECT_EQ(k.Reload, 0x1234);
  // Low-byte and high-byte access; counter 3 does not exist.
  Out(0x43, 0x50);
  Out(0x41, 0x99);
  Out(0x41, 0x88);
  EXPECT_EQ(IBMPIT.Counter[1].Reload, 0x0088);
  Out(0x43, 0xA0);
  Out(0x42, 0x77);
  EXPECT_EQ(IBMPIT.Counter[2].Reload, 0x7700);
  const TIBMPIT before = IBMPIT;
  Out(0x43, 0xF6);
  for (int c = 0; c < 3; c++) EXPECT_EQ(IBMPIT.Counter[c].Access, before.Counter[c].Access);
}

TEST_F(IBMMachine, CMOSRegisterRules) {
  auto rd = [](uint8_t reg) {
    Out(0x70, reg);
    return In(0x71);
  };
  auto wr = [](uint8_t reg, uint8_t v) {
    Out(0x70, reg);
    Out(0x71, v);
  };
  // Seconds and status A: bits 6-0 written, bit 7 kept.
  IBMRTC.CMOS[0] = 0x80;
  wr(0, 0x0F);
  EXPECT_EQ(rd(0), 0x8F);
  IBMRTC.CMOS[0] = 0x00;
  wr(0, 0x8F);
  EXPECT_EQ(rd(0), 0x0F);
  wr(10, 0xA6);
  EXPECT_EQ(rd(10), 0x26);
  // Status C: the high nibble, then cleared; writes ignored.
  IBMRTC.CMOS[12] = 0xF5;
  wr(12, 0x00);
  EXPECT_EQ(rd(12), 0xF0);
  EXPECT_EQ(rd(12), 0x00);
  // Status D: bit 7 as stored, then set; writes ignored.
  IBMRTC.CMOS[13] = 0x00;
  wr(13, 0x55);
  EXPECT_EQ(rd(13), 0x00);
  EXPECT_EQ(rd(13), 0x80);
  // The index keeps 8 bits; the register is its low 6.
  wr(0x70, 0x42);
  EXPECT_EQ(IBMRTC.CMOS[0x30], 0x42);
  EXPECT_EQ(IBMRTC.Index, 0x70);
  // Reset: status B and $87, status C and $0F.
  IBMRTC.CMOS[11] = 0xFF;
  IBMRTC.CMOS[12] = 0xFF;
  Chip_ResetAll();
  EXPECT_EQ(IBMRTC.CMOS[11], 0x87);
  EXPECT_EQ(IBMRTC.CMOS[12], 0x0F);
}

TEST_F(IBMMachine, CRTCIndexIsTakenModulo32) {
  struct TCase {
    uint8_t Index, Value, ReadBack;
  };
  const TCase cases[] = {
      {14, 0x07, 0x07}, {15, 0x50, 0x50}, {10, 0x0B, 0x00},  // only R14-R17 read back
      {0x2E, 0x33, 0x33},                                     // $2E is R14
      {16, 0x99, 0x00},                                       // R16 ignores writes
  };
  for (const TCase& c : cases) {
    for (uint16_t base : {0x3B0, 0x3B2, 0x3B4, 0x3B6}) {
      Out(base, c.Index);
      Out(static_cast<uint16_t>(base + 1), c.Value);
      EXPECT_EQ(In(static_cast<uint16_t>(base + 1)), c.ReadBack) << int(c.Index) << " at " << base;
    }
  }
  Out(0x3B8, 0x29);
  EXPECT_EQ(In(0x3B8), 0) << "mode control is write-only";
  EXPECT_EQ(In(0x3BA), 0) << "the status never changes";
}

}  // namespace
