// The Atari 2600: the 13-bit map (RIOT RAM and its mirrors, the ports, the
// TIA's read registers, the cartridge window), stepping our test image
// from its reset vector (a decimal ADC with carry) and a state round trip.
#include <gtest/gtest.h>

#include <vector>

#include "frame/state.h"
#include "systems/vcs/vcs.h"
#include "systems/vcs/vcs_cpu.h"
#include "systems/vcs/vcs_riot.h"
#include "systems/vcs/vcs_tia.h"
#include "tests/systems/stepped/stepped_fixture.h"

namespace {

using namespace steppedtest;
using testing_support::TempFolders;

T6502Registers Next(int n = 1) { return Steps(n, VCS_CPU_SyncInstruction, VCS_CPU_GetRegisters); }

uint8_t Read(uint16_t address, uint8_t busBefore = 0x77) { return CycleRead(VCS_ReadCycle, address, busBefore); }
void Write(uint16_t address, uint8_t value) { CycleWrite(VCS_WriteCycle, address, value); }

class VCSMachine : public ::testing::Test {
 protected:
  void SetUp() override {
    image_ = Fixture("vcs_test.a26");
    ASSERT_TRUE(LoadImage(temp_, "test.a26", image_));
    ASSERT_EQ(CurrentSystem, sysVCS);
  }
  TempFolders temp_;
  std::vector<uint8_t> image_;
};

TEST_F(VCSMachine, MemoryMap) {
  // RIOT RAM starts as $FF and shows wherever address bit 9 is clear and
  // bit 7 set, below the cartridge and in every 8 KB of the 16-bit space.
  EXPECT_EQ(Read(0x00FF), 0xFF);
  Write(0x0080, 0x12);
  for (uint16_t a : {0x0080, 0x0180, 0x0480, 0x0580, 0x0880, 0x0980, 0x0C80, 0x0D80, 0x2080, 0xE180})
    EXPECT_EQ(Read(a), 0x12) << std::hex << a;
  EXPECT_EQ(VCSRIOT.RAM[0], 0x12);
  // The ports: $0280 reads back what was written; $0284 (the timer) reads 0.
  Write(0x0280, 0x3C);
  EXPECT_EQ(Read(0x0280), 0x3C);
  EXPECT_EQ(Read(0x0388), 0x3C) << "SWCHA again, by address and 7";
  Write(0x0283, 0x81);
  EXPECT_EQ(VCSRIOT.Ports[3], 0x81);
  Write(0x0294, 0x55);  // TIM1T: accepted and ignored
  EXPECT_EQ(Read(0x0284), 0);
  EXPECT_EQ(Read(0x0285), 0);
  EXPECT_EQ(VCSRIOT.Ports[0], 0x3C);
  // The TIA stores its write registers; its read registers stay 0.
  Write(0x0002, 0xFF);  // WSYNC
  Write(0x002C, 0x80);  // CXCLR
  Write(0x0042, 0x01);  // the mirror of $02
  EXPECT_EQ(VCSTIA.Write[0x02], 0x01);
  EXPECT_EQ(VCSTIA.Write[0x2C], 0x80);
  EXPECT_EQ(Read(0x0002), 0) << "CXP0FB";
  EXPECT_EQ(Read(0x010D), 0) << "INPT5";
  EXPECT_EQ(Read(0x000E, 0x6B), 0x6B) << "$0E leaves the bus";
  EXPECT_EQ(Read(0x000F, 0x6C), 0x6C);
  // The 2 KB image shows twice in the 4 KB window, at $1000 and at $F000.
  for (uint16_t offset : {0x0000, 0x07FC, 0x0123}) {
    EXPECT_EQ(Read(0x1000 + offset), image_[offset]);
    EXPECT_EQ(Read(0x1800 + offset), image_[offset]);
    EXPECT_EQ(Read(0xF800 + offset), image_[offset]);
  }
  Write(0x1000, 0x00);
  EXPECT_EQ(Read(0x1000), image_[0]) << "writes to the cartridge are ignored";
}

TEST_F(VCSMachine, StepsFromTheResetVectorWithDecimalADC) {
  VCS_CPU_SyncInstruction();
  T6502Registers r;
  VCS_CPU_GetRegisters(r);
  EXPECT_EQ(r.PC, 0xF800) << "reset vector at $1FFC";
  r = Next(6);  // LDX, TXS, SED, CLC, LDA #$58, ADC #$46
  EXPECT_EQ(r.S, 0xFF);
  EXPECT_EQ(r.A, 0x04) << "58 + 46 = 104 in decimal";
  EXPECT_TRUE(r.P & kFlagC);
  r = Next(2);  // STA $80, LDY $0180
  EXPECT_EQ(VCSRIOT.RAM[0], 0x04);
  EXPECT_EQ(r.Y, 0x04);
  r = Next(3);  // LDA #$A5, STA $0280, LDX $0280
  EXPECT_EQ(r.X, 0xA5);
  EXPECT_EQ(VCSRIOT.Ports[0], 0xA5);
}

TEST_F(VCSMachine, StateRoundTrip) {
  VCS_CPU_SyncInstruction();
  const T6502Registers saved = Next(6);  // up to ADC; STA $80 is next
  VCSTIA.Write[0x09] = 0x42;             // COLUBK
  VCSTIA.Read[0x0C] = 0x80;              // INPT4, as only a state could set it
  ASSERT_TRUE(State_SaveFile(ImageName));
  Next(5);
  VCSTIA = TVCSTIAState{};
  VCSRIOT.RAM[0] = 0x99;
  ASSERT_TRUE(State_LoadFile(ImageName));
  VCS_CPU_SyncInstruction();
  T6502Registers r;
  VCS_CPU_GetRegisters(r);
  EXPECT_TRUE(SameRegisters(r, saved)) << std::hex << r.PC;
  EXPECT_EQ(VCSRIOT.RAM[0], 0xFF) << "RIOT RAM as it was saved";
  EXPECT_EQ(VCSTIA.Write[0x09], 0x42);
  EXPECT_EQ(Read(0x000C), 0x80);
  r = Next(2);  // STA $80, LDY $0180: A came back with the registers
  EXPECT_EQ(r.Y, 0x04);
  std::vector<std::pair<std::string, uint32_t>> blocks;
  for (TStateBlock* b = State_BlockList(); b; b = b->Next) blocks.emplace_back(std::string(b->Tag, 4), b->Size);
  const std::vector<std::pair<std::string, uint32_t>> expected = {
      {"BPS3", 38}, {"CPU1", 7}, {"TIA1", 59}, {"RIOT", 137}};
  EXPECT_EQ(blocks, expected);
}

// A save taken inside an instruction first finishes it: the state holds
// the processor at the next opcode fetch, where a load resumes it.
TEST_F(VCSMachine, StateSavedInsideAnInstructionResumesAfterIt) {
  VCS_CPU_SyncInstruction();
  Next(6);          // STA $80 is next
  Sched_RunNext();  // its opcode fetched: the processor stands inside it
  ASSERT_TRUE(State_SaveFile(ImageName));
  EXPECT_EQ(VCSRIOT.RAM[0], 0x04) << "the save ran STA $80 to its end";
  T6502Registers saved;
  VCS_CPU_GetRegisters(saved);
  EXPECT_EQ(saved.PC, 0xF80B) << "at LDY $0180";
  Next(3);
  ASSERT_TRUE(State_LoadFile(ImageName));
  VCS_CPU_SyncInstruction();
  T6502Registers r;
  VCS_CPU_GetRegisters(r);
  EXPECT_TRUE(SameRegisters(r, saved)) << std::hex << r.PC;
  r = Next();  // LDY $0180
  EXPECT_EQ(r.Y, 0x04);
  EXPECT_EQ(r.PC, 0xF80E);
}

}  // namespace
