// The module "SMS-CPU": the Z80 driven from the scheduler through the shared
// handler tables (here flat RAM on every page and a port that reads $5A),
// the pause button's NMI, the frame budget, the debugger's single step and
// the "CPU1" block.
#include <cstring>
#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>

#include "frame/bus.h"
#include "frame/sched.h"
#include "frame/state.h"
#include "loader/gamepak.h"
#include "sega/sms/sms_cpu.h"
#include "tests/support/test_support.h"

namespace {

uint8_t Ram[0x10000];
std::vector<uint16_t> PortsRead;
void RamRead(uint32_t a) { DataBus = Ram[a & 0xFFFF]; }
void RamWrite(uint32_t a) { Ram[a & 0xFFFF] = DataBus; }
void PortRead(uint32_t port) {
  PortsRead.push_back(static_cast<uint16_t>(port));
  DataBus = 0x5A;
}

class SMSCPUModule : public ::testing::Test {
 protected:
  void SetUp() override {
    GamePak_Dismantle();
    Bus_ResetHandlers();
    Bus_SetHandlers(0, 255, RamRead, RamWrite);
    Bus_SetHandlers(256 + 0x40, 256 + 0x40, PortRead, nullptr);
    std::memset(Ram, 0, sizeof(Ram));
    PortsRead.clear();
    Chip_Attach(SMSCPUChip);
  }
  void TearDown() override { GamePak_Dismantle(); }
  void Code(uint16_t at, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) Ram[at++] = b;
  }
  void Events(int n) {
    for (int i = 0; i < n; i++) Sched_RunNext();
  }
};

TEST_F(SMSCPUModule, PowerOnAndResetValues) {
  TZ80Registers r;
  SMS_CPU_GetRegisters(r);
  EXPECT_EQ(r.PC, 0);
  EXPECT_EQ(r.IR, 0);
  EXPECT_EQ(r.IFF, 0);
  EXPECT_EQ(r.IM, 0);
  EXPECT_EQ(r.AF, 0xFFFF);
  EXPECT_EQ(r.SP, 0xFFFF);
  EXPECT_EQ(r.IX, 0xFFFF);
  EXPECT_EQ(r.AF2, 0xFFFF);
  EXPECT_EQ(SMSCPU.Step, 0u);
  EXPECT_EQ(DebugReadHook, SMS_MemRead);
  EXPECT_EQ(std::string(CPUEvent.Name, 7), "SMS-CPU");
  EXPECT_EQ(CPUEvent.Delay, 15u);
}

// One event a T-state, each counting the frame's budget down once.
TEST_F(SMSCPUModule, EachEventIsOneTStateOfTheBudget) {
  CycleBudget = 100;
  Sched_Run();
  EXPECT_EQ(CycleBudget, 0);
  EXPECT_EQ(SMSCPU.PC, 25) << "25 NOPs";
  EXPECT_EQ(SchedTime, 100u * 15);
}

// Ports are decoded by bits 7, 6 and 0 with the 16-bit port address A:n.
TEST_F(SMSCPUModule, PortsGoThroughTheHandlerTables) {
  Code(0x0000, {0x3E, 0x12, 0xDB, 0x7E});  // LD A,$12; IN A,($7E)
  Events(7 + 11);
  ASSERT_EQ(PortsRead.size(), 1u);
  EXPECT_EQ(PortsRead[0], 0x127E);
  EXPECT_EQ(SMSCPU.A, 0x5A);
}

// The pause button: one NMI per press.
TEST_F(SMSCPUModule, HoldingPauseGivesOneNMIPerPress) {
  Code(0x0000, {0x18, 0xFE});  // JR $
  Code(0x0066, {0xED, 0x45});  // RETN
  SMSCPU.SP = 0xD000;
  int nmis = 0;
  auto run = [&] {
    for (int i = 0; i < 200; i++) {
      Sched_RunNext();
      if (SMSCPU.PC == 0x66 && SMSCPU.Step == 1) nmis++;
    }
  };
  SMS_CPU_SetPauseLine(1);
  run();
  SMS_CPU_SetPauseLine(1);
  run();
  EXPECT_EQ(nmis, 1);
  SMS_CPU_SetPauseLine(0);
  SMS_CPU_SetPauseLine(1);
  run();
  EXPECT_EQ(nmis, 2);
}

// The interrupt line is sampled after every T-state and answered at T1.
TEST_F(SMSCPUModule, TheInterruptLineIsAnsweredWithRST38) {
  Code(0x0000, {0xFB, 0x00, 0x00, 0x00});  // EI; NOPs
  SMSCPU.SP = 0xD000;
  SMSInterruptLine = 1;
  Events(4 + 4 + 13);
  EXPECT_EQ(SMSCPU.PC, 0x38);
  EXPECT_EQ(Ram[0xCFFE] | Ram[0xCFFF] << 8, 2);
}

TEST_F(SMSCPUModule, StepInstructionRunsOneInstruction) {
  Code(0x0000, {0x00, 0x21, 0x34, 0x12, 0x76});  // NOP; LD HL,$1234; HALT
  Events(1);  // to the boundary of the NOP
  SMS_CPU_StepInstruction();
  EXPECT_EQ(SMSCPU.PC, 1);
  EXPECT_EQ(SMSCPU.Step, 1u);
  SMS_CPU_StepInstruction();
  EXPECT_EQ(SMSCPU.PC, 4);
  EXPECT_EQ(SMSCPU.H << 8 | SMSCPU.L, 0x1234);
  // The HALT's own fetch still passes the boundary; from there on the HALT
  // cycles never do, and the step gives up after 4096 events.
  SMS_CPU_StepInstruction();
  const uint32_t before = SchedTime;
  SMS_CPU_StepInstruction();
  EXPECT_EQ(SchedTime - before, 4096u * 15);
  EXPECT_EQ(SMSCPU.PC, 5);
}

// Saved, loaded and run on: the same as running on without the round trip.
TEST_F(SMSCPUModule, StateSaveLoadContinuesIdentically) {
  testing_support::TempFolders temp;
  Code(0x0000, {0x21, 0x00, 0x80, 0x34, 0x23, 0x10, 0xFC, 0x18, 0xF7});  // LD HL; INC (HL); INC HL; DJNZ; JR
  State_RegisterBlock(SMSCPUStateBlock);
  Events(1003);  // in the middle of an instruction
  const std::string image = temp.Path("z80.sms");
  ASSERT_TRUE(State_SaveFile(image));
  std::vector<uint8_t> ram(Ram, Ram + sizeof(Ram));
  Events(5000);
  TZ80Registers straight;
  SMS_CPU_GetRegisters(straight);
  const uint32_t step = SMSCPU.Step;
  std::vector<uint8_t> ramStraight(Ram, Ram + sizeof(Ram));

  std::memcpy(Ram, ram.data(), ram.size());
  SMSCPU.PC = 0x4444;
  SMSCPU.Step = 0;
  ASSERT_TRUE(State_LoadFile(image));
  Events(5000);
  TZ80Registers loaded;
  SMS_CPU_GetRegisters(loaded);
  EXPECT_EQ(std::memcmp(&straight, &loaded, sizeof(loaded)), 0);
  EXPECT_EQ(SMSCPU.Step, step);
  EXPECT_EQ(std::vector<uint8_t>(Ram, Ram + sizeof(Ram)), ramStraight);
}

// "CPU1" is also the tag of other machines' processor blocks: a record whose
// step index names no routine is refused before anything is applied, and
// one the check takes is loaded as it is.
TEST_F(SMSCPUModule, CPU1StepIndexIsChecked) {
  uint8_t record[kZ80BlockSize] = {};
  for (uint32_t step : {kZ80StepCount, 0x00FFFFFFu, 0xFFFFFFFFu}) {
    for (int i = 0; i < 4; i++) record[i] = static_cast<uint8_t>(step >> (8 * i));
    EXPECT_STREQ(SMS_CPU_CheckState(record, kZ80BlockSize), "step index out of range") << step;
  }
  SMSCPU.Step = kZ80StepCount - 1;
  SMS_CPU_BeforeSave();
  EXPECT_EQ(SMS_CPU_CheckState(SMSCPUStateData, kZ80BlockSize), nullptr);
  SMSCPU.Step = 0;
  SMS_CPU_AfterLoad();
  EXPECT_EQ(SMSCPU.Step, kZ80StepCount - 1);
}

}  // namespace
