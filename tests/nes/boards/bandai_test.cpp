// The Bandai boards: FCG-2 and LZ93D50 registers and counter, the serial
// EEPROMs driven bit by bit, JUMP2's outer bank, the DATACH file and the
// Oeka Kids CHR RAM that follows the fetched nametable.
#include <gtest/gtest.h>

#include "frame/folders.h"
#include "frame/sram.h"
#include "nes/boards/bandai.h"
#include "tests/nes/boards/board_test_util.h"
#include "tests/support/test_support.h"

using namespace nes_test;

namespace {

TEST(BandaiFCG, RegistersAndCounter) {
  ASSERT_TRUE(LoadMapper(16));  // FCG-2: registers at $6000-$7FFF
  Poke(0x6008, 3);
  EXPECT_EQ(Prg16(0x8000), 3u);
  Poke(0x7FF8, 4);
  EXPECT_EQ(Prg16(0x8000), 4u);
  Poke(0x8008, 5);
  EXPECT_EQ(Prg16(0x8000), 4u) << "$8000 is not a register on the FCG-2";
  EXPECT_EQ(Prg16(0xC000), 15u);
  Poke(0x6003, 0x42);
  EXPECT_EQ(ChrPage(0x0C00), 0x42u);
  Poke(0x6009, 2);
  EXPECT_EQ(Arrangement(), "AAAA");
  Poke(0x600B, 0x10);
  Poke(0x600C, 0x00);
  Poke(0x600A, 0x01);
  Cycles(15);
  EXPECT_EQ(NESIRQLine & 1, 0);
  Cycles(1);
  EXPECT_EQ(NESIRQLine & 1, 1) << "the sixteenth call";
  Poke(0x600A, 0x00);
  EXPECT_EQ(NESIRQLine & 1, 0);
  Cycles(1);
  const uint8_t held = FCG3Regs.Counter[0];
  Cycles(5);
  EXPECT_EQ(FCG3Regs.Counter[0], held);
}


TEST(BandaiEEPROM, X24C01PWritesAndReadsBack) {
  testing_support::TempFolders temp;
  ASSERT_TRUE(LoadMapper(159));
  EXPECT_EQ(SRAMSize, 128);
  StartCondition();
  SendByte(0x05);  // address 5, write
  SendByte(0xA5);
  StopCondition();
  EXPECT_EQ(EEPROM.Memory[5], 0xA5);
  for (int i = 0; i < 0x2000; i++) ASSERT_EQ(SRAMBuffer[i], 0) << "not in the battery store";
  StartCondition();
  for (int i = 0; i < 8; i++) SendBit((0x85 >> i) & 1);  // address 5, read
  SendBit(0);                                              // acknowledge clock
  int value = 0;
  for (int i = 0; i < 8; i++) value |= ReadBit() << i;
  EXPECT_EQ(value, 0xA5);
  // Continue (SDA 1 on the acknowledge clock) with the next address.
  EEPROM.Memory[6] = 0x3C;
  SendBit(1);
  value = 0;
  for (int i = 0; i < 8; i++) value |= ReadBit() << i;
  EXPECT_EQ(value, 0x3C);
  // With bit 7 of $xD clear, $6000 reads open bus.
  Poke(0x800D, 0x00);
  DataBus = 0xEE;
  EXPECT_EQ(Peek(0x6000), 0xEE);
}

TEST(BandaiEEPROM, DataChangesWhileTheClockIsLowAreNoStartOrStop) {
  testing_support::TempFolders temp;
  ASSERT_TRUE(LoadMapper(159));
  StartCondition();
  SendByte(0x07);
  Lines(0, 1);
  Lines(0, 0);
  Lines(0, 1);  // SDA toggles with SCL low: still receiving
  Lines(1, 1);
  Lines(0, 1);
  for (int i = 1; i < 8; i++) SendBit(0);
  SendBit(1);
  EXPECT_EQ(EEPROM.Memory[7], 0x01);
}

TEST(BandaiEEPROM, X24C02PWithDeviceByteAndTheDATACHFile) {
  testing_support::TempFolders temp;
  ASSERT_TRUE(LoadMapper(157));
  EXPECT_EQ(RAMFile.Name, UserFolder + "datach_base_cassette.sav");
  EXPECT_TRUE(RAMFile.Enabled);
  EXPECT_EQ(SRAMSize, 256);
  Chip_Attach(RAMFileChip);  // as the loader does for a battery file
  StartCondition();
  SendByte(0x50);  // device byte, bit 7 clear: write
  SendByte(0xC8);  // word address $C8
  SendByte(0x5A);
  StopCondition();
  EXPECT_EQ(EEPROM.Memory[0xC8], 0x5A);
  // The memory is written to the shared file at detach.
  Chip_DetachAll();
  std::vector<uint8_t> file = testing_support::ReadFile(UserFolder + "datach_base_cassette.sav");
  ASSERT_EQ(file.size(), 256u);
  EXPECT_EQ(file[0xC8], 0x5A);
}

TEST(JUMP2, OuterBankAndTheRAMGate) {
  ASSERT_TRUE(LoadMapper(153, 32, 0));
  Poke(0x8000, 0x01);
  Poke(0x8008, 0x03);
  EXPECT_EQ(Prg16(0x8000), 0x13u);
  EXPECT_EQ(Prg16(0xC000), 0x1Fu);
  Poke(0x8000, 0x00);
  EXPECT_EQ(Prg16(0x8000), 3u);
  EXPECT_EQ(Prg16(0xC000), 0x0Fu);
  DataBus = 0x44;
  Poke(0x6000, 0x12);
  EXPECT_EQ(SRAMBuffer[0], 0);
  EXPECT_EQ(Peek(0x6000), 0x12) << "closed: open bus";
  Poke(0x800D, 0x20);
  Poke(0x6000, 0x12);
  EXPECT_EQ(SRAMBuffer[0], 0x12);
}

TEST(OekaKids, CHRFollowsTheNametable) {
  ASSERT_TRUE(LoadMapper(96, 8, 0));
  EXPECT_EQ(NESCHRPages[0], OekaKidsRAM);
  EXPECT_EQ(NESCHRPages[4], OekaKidsRAM + 3 * 4096);
  Poke(0x8000, 0x05);
  EXPECT_EQ(Prg16(0x8000), 2u);
  EXPECT_EQ(NESCHRPages[4], OekaKidsRAM + 7 * 4096);
  NESPPUBusAddress = 0x0000;
  NESPPUAddressHook();
  NESPPUBusAddress = 0x2F10;  // address bits 9-8 = 3
  NESPPUAddressHook();
  EXPECT_EQ(NESCHRPages[0], OekaKidsRAM + 7 * 4096) << "inner page 3 of the upper half";
  NESPPUAddressHook();
  NESPPUBusAddress = 0x2C10;
  NESPPUAddressHook();
  EXPECT_EQ(NESCHRPages[0], OekaKidsRAM + 7 * 4096) << "no pattern fetch in between: unchanged";
  NESPPUBusAddress = 0x1000;
  NESPPUAddressHook();
  NESPPUBusAddress = 0x2D10;
  NESPPUAddressHook();
  EXPECT_EQ(NESCHRPages[0], OekaKidsRAM + 5 * 4096);
  NESPPUBusAddress = 0x0000;
  NESPPUAddressHook();
  NESPPUBusAddress = 0x2310;
  NESPPUAddressHook();
  NESPPUWriteValue = 0x9D;
  NES_PPUWrite(0x0010);
  EXPECT_EQ(OekaKidsRAM[7 * 4096 + 0x10], 0x9D);
  for (int i = 0; i < 0x8000; i++) ASSERT_EQ(SRAMBuffer[i], 0) << i;
}

}  // namespace
