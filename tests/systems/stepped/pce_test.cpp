// The PC Engine: the slot map after reset and from a state, the bank
// kinds, stepping our test image from its reset vector (a decimal ADC, BRK
// through $FFF8) and a state round trip.
#include <gtest/gtest.h>

#include <vector>

#include "frame/state.h"
#include "systems/pce/pce.h"
#include "systems/pce/pce_cpu.h"
#include "systems/pce/pce_map.h"
#include "tests/systems/stepped/stepped_fixture.h"

namespace {

using namespace steppedtest;
using testing_support::TempFolders;

constexpr uint16_t kReset = 0xE000;  // the test image's code

T6502Registers Next(int n = 1) { return Steps(n, PCE_CPU_SyncInstruction, PCE_CPU_GetRegisters); }

uint8_t Read(uint16_t address, uint8_t busBefore = 0x77) { return CycleRead(PCE_ReadCycle, address, busBefore); }
void Write(uint16_t address, uint8_t value) { CycleWrite(PCE_WriteCycle, address, value); }

class PCEMachine : public ::testing::Test {
 protected:
  void Load(const std::vector<uint8_t>& image) { ASSERT_TRUE(LoadImage(temp_, "test.pce", image)); }
  TempFolders temp_;
};

TEST_F(PCEMachine, EverySlotShowsTheFirstBankAfterReset) {
  Load(Fixture("pce_test.pce"));
  EXPECT_EQ(CurrentSystem, sysPCE);
  const std::vector<uint8_t> image = Fixture("pce_test.pce");
  for (uint32_t slot = 0; slot < 8; slot++) {
    EXPECT_EQ(PCECPU.Block.MPR[slot], 0);
    EXPECT_EQ(Bus_DebugRead(slot << 13), image[0]) << slot;
    EXPECT_EQ(Bus_DebugRead((slot << 13) | 0x1FFE), image[0x1FFE]) << slot;
  }
  // ROM ignores writes.
  Write(0x2000, static_cast<uint8_t>(~image[0]));
  EXPECT_EQ(Read(0x2000), image[0]);
  PCE_CPU_SyncInstruction();
  T6502Registers r;
  PCE_CPU_GetRegisters(r);
  EXPECT_EQ(r.PC, kReset) << "the reset vector is read at $FFFE";
}

// The image mask applies to the whole offset: a 2 KB image repeats four
// times in its slot.
TEST_F(PCEMachine, SmallImageRepeatsInItsSlot) {
  std::vector<uint8_t> image(0x800);
  for (size_t i = 0; i < image.size(); i++) image[i] = static_cast<uint8_t>(i * 7 + 1);
  Load(image);
  for (uint16_t a : {0x0000, 0x0800, 0x1000, 0x1800, 0xE803})
    EXPECT_EQ(Read(a), image[a & 0x7FF]) << a;
}

// What each kind of bank does in a slot: ROM (masked by the image), work
// RAM (one 8 KB for $F8-$FB), open bus (reads keep the bus, writes
// vanish), and $FF keeping what the slot showed.
TEST_F(PCEMachine, BankKinds) {
  std::vector<uint8_t> image(0x8000);  // four banks
  for (size_t i = 0; i < image.size(); i++) image[i] = static_cast<uint8_t>(i >> 13 | 0x40);
  Load(image);
  struct Case {
    uint8_t Bank;
    const char* Kind;
  } cases[] = {{0x00, "rom"}, {0x03, "rom"}, {0x05, "rom"}, {0x7F, "rom"}, {0x80, "open"},
               {0xF7, "open"}, {0xF8, "ram"}, {0xFB, "ram"}, {0xFC, "open"}, {0xFE, "open"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.Bank));
    PCECPU.Block.MPR[3] = c.Bank;
    PCE_ApplyMPRs();
    const std::string kind = c.Kind;
    WorkRAM[0x0123] = 0x11;
    Write(0x6123, 0x99);
    if (kind == "rom") {
      EXPECT_EQ(Read(0x6123), 0x40 | (c.Bank & 3)) << "bank number under the image mask";
      EXPECT_EQ(WorkRAM[0x0123], 0x11);
    } else if (kind == "ram") {
      EXPECT_EQ(WorkRAM[0x0123], 0x99);
      EXPECT_EQ(Read(0x6123), 0x99);
    } else {
      EXPECT_EQ(Read(0x6123, 0x5C), 0x5C) << "open bus keeps the previous byte";
      EXPECT_EQ(WorkRAM[0x0123], 0x11) << "writes go nowhere";
    }
  }
  // $FF: the slot keeps work RAM.
  PCECPU.Block.MPR[3] = 0xF9;
  PCE_ApplyMPRs();
  PCECPU.Block.MPR[3] = 0xFF;
  PCE_ApplyMPRs();
  Write(0x6000, 0x42);
  EXPECT_EQ(WorkRAM[0], 0x42);
}

TEST_F(PCEMachine, StepsFromTheResetVectorWithDecimalADC) {
  Load(Fixture("pce_test.pce"));
  PCE_CPU_SyncInstruction();
  T6502Registers r = Next();  // SED
  EXPECT_TRUE(r.P & kFlagD);
  r = Next(3);  // CLC, LDA #$19, ADC #$28
  EXPECT_EQ(r.A, 0x47) << "decimal mode is on";
  EXPECT_FALSE(r.P & kFlagC);
  r = Next();  // TAX
  EXPECT_EQ(r.X, 0x47);
  r = Next(5);  // CLD, CLC, LDA, ADC, TAY
  EXPECT_EQ(r.Y, 0x41) << "binary once D is clear";
  EXPECT_EQ(r.PC, kReset + 14);
  r = Next();  // BRK
  const std::vector<uint8_t> image = Fixture("pce_test.pce");
  EXPECT_EQ(r.PC, image[0x1FF8] | (image[0x1FF9] << 8)) << "BRK takes $FFF8";
  EXPECT_NE(r.PC, image[0x1FFE] | (image[0x1FFF] << 8));
  r = Next();  // LDA #$5A in the handler
  EXPECT_EQ(r.A, 0x5A);
}

TEST_F(PCEMachine, StateRoundTripRestoresRegistersMemoryAndMappings) {
  Load(Fixture("pce_test.pce"));
  PCE_CPU_SyncInstruction();
  const T6502Registers saved = Next(5);  // after TAX: A = X = $47, D set
  WorkRAM[0x10] = 0xAB;
  VideoRAM[0xFFFF] = 0xCD;
  PCECPU.Block.MPR[2] = 0xF8;  // not applied: only the state says so
  ASSERT_TRUE(State_SaveFile(ImageName));

  Next(6);
  WorkRAM[0x10] = 0;
  VideoRAM[0xFFFF] = 0;
  PCECPU.Block.MPR[2] = 0;
  PCE_ApplyMPRs();
  ASSERT_TRUE(State_LoadFile(ImageName));

  PCE_CPU_SyncInstruction();
  T6502Registers r;
  PCE_CPU_GetRegisters(r);
  EXPECT_TRUE(SameRegisters(r, saved)) << std::hex << int(r.A) << " " << int(r.X) << " " << r.PC;
  EXPECT_EQ(WorkRAM[0x10], 0xAB);
  EXPECT_EQ(VideoRAM[0xFFFF], 0xCD);
  EXPECT_EQ(Read(0x4010), 0xAB) << "MPR2 = $F8 maps work RAM at $4000-$5FFF";
  Write(0x4011, 0x12);
  EXPECT_EQ(WorkRAM[0x11], 0x12);
  // The processor goes on from where it was saved: CLD next.
  r = Next();
  EXPECT_FALSE(r.P & kFlagD);
  EXPECT_EQ(r.PC, saved.PC + 1);
}

TEST_F(PCEMachine, BlocksAndDataFiles) {
  std::vector<uint8_t> wram(0x2000, 0x5E);
  InstallDataFile(temp_, "pce/wram.bin", wram);
  VideoRAM[0x100] = 0x99;  // another machine's bytes
  Load(Fixture("pce_test.pce"));
  EXPECT_EQ(WorkRAM[0x1FFF], 0x5E);
  EXPECT_EQ(VideoRAM[0x100], 0) << "video memory is cleared when pce/vram.bin is missing";
  std::vector<std::pair<std::string, uint32_t>> blocks;
  for (TStateBlock* b = State_BlockList(); b; b = b->Next) blocks.emplace_back(std::string(b->Tag, 4), b->Size);
  const std::vector<std::pair<std::string, uint32_t>> expected = {
      {"BPS3", 38}, {"CPU1", 15}, {"WRAM", 8192}, {"PPU1", 40}, {"VRAM", 65536}};
  EXPECT_EQ(blocks, expected);
}

}  // namespace
