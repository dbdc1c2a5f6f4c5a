// The Mega Drive's memory map and I/O page as the 68000 sees them: the
// cartridge mirror, work RAM lanes, sound RAM and its lane rule, the I/O
// registers with pad 1 and the bus request, and the unmapped pages.
#include <gtest/gtest.h>

#include "frame/bus.h"
#include "frame/image.h"
#include "frame/machine.h"
#include "frame/video.h"
#include "sega/smd/smd_apu.h"
#include "sega/smd/smd_io.h"
#include "tests/sega/smd/smd_fixture.h"

namespace {

using namespace smd_test;

class SMDMachine : public ::testing::Test {
 protected:
  testing_support::TempFolders temp_;
};

// The machine with the small waiting program loaded.
class SMDMachineLoaded : public SMDMachine {
 protected:
  void SetUp() override { LoadImage(temp_, WaitingImage()); }
};

TEST_F(SMDMachineLoaded, LoadsAsTheMegaDriveWithItsFrameAndPad) {
  EXPECT_EQ(CurrentSystem, sysSMD);
  EXPECT_EQ(CurrentMachine->Pads, PADS_SMD);
  EXPECT_EQ(FrameWidth, 512);
  EXPECT_EQ(FrameHeight, 480);
  EXPECT_EQ(Read(0x000005), 0x00);
  EXPECT_EQ(Read(0x000006), 0x02);
}

// Bus-request reads after the write sequences: granted (bit 0 = 0) only
// while the bus is requested and the sound processor is out of reset.
TEST_F(SMDMachineLoaded, BusRequestReadsFollowRequestAndReset) {
  struct TCase {
    uint16_t Request, Reset;
    uint16_t Want;
  };
  const TCase cases[] = {
      {0x0100, 0x0100, 0x0000},
      {0x0100, 0x0000, 0x0101},
      {0x0000, 0x0100, 0x0101},
      {0x0000, 0x0000, 0x0101},
      {0x0300, 0x0100, 0x0000},  // bit 0 of each byte decides
      {0x0200, 0x0100, 0x0101},
  };
  for (const TCase& c : cases) {
    WriteWord(0xA11100, c.Request);
    WriteWord(0xA11200, c.Reset);
    EXPECT_EQ(ReadWord(0xA11100), c.Want) << std::hex << c.Request << " " << c.Reset;
  }
  // A byte write to the even address sets the request like a word write.
  WriteByte(0xA11100, 0x01);
  WriteByte(0xA11200, 0x01);
  EXPECT_EQ(Read(0xA11101), 0x00);
}

TEST_F(SMDMachineLoaded, SoundRAMTakesTheLowByteOfEveryWrite) {
  SMDSoundRAM[0] = SMDSoundRAM[1] = 0xEE;
  WriteByte(0xA00001, 0x5A);
  EXPECT_EQ(SMDSoundRAM[1], 0x5A);
  EXPECT_EQ(SMDSoundRAM[0], 0xEE);
  WriteWord(0xA00000, 0x1234);
  EXPECT_EQ(SMDSoundRAM[0], 0x34) << "a word stores its low byte at the even address";
  EXPECT_EQ(SMDSoundRAM[1], 0x5A) << "and nothing at the odd one";
  WriteByte(0xA01FFE, 0x77);
  EXPECT_EQ(Read(0xA01FFE), 0x77);
  // Past the 8 KB: reads 0, writes ignored (no mirror of the RAM).
  WriteByte(0xA02000, 0x99);
  EXPECT_EQ(Read(0xA02000), 0x00);
  EXPECT_EQ(Read(0xA0FFFF), 0x00);
  EXPECT_EQ(SMDSoundRAM[0], 0x34);
}

TEST_F(SMDMachineLoaded, IORegistersByOffset) {
  struct TCase {
    uint32_t Address;
    uint8_t Want;
  };
  const TCase cases[] = {
      {0xA10000, 0x00}, {0xA10001, 0x00},  // version
      {0xA10004, 0xFF}, {0xA10005, 0xFF}, {0xA10006, 0xFF}, {0xA10007, 0xFF},
      {0xA10008, 0x00}, {0xA1001F, 0x00},
  };
  for (const TCase& c : cases) EXPECT_EQ(Read(c.Address), c.Want) << std::hex << c.Address;
  WriteByte(0xA10001, 0x55);  // the version register is not written
  EXPECT_EQ(Read(0xA10001), 0x00);
}

TEST_F(SMDMachineLoaded, PadOneWithTHHighAndLow) {
  struct TCase {
    const char* Button;
    uint16_t Runner;  // Runner_HoldButtons bits
    uint8_t TH1, TH0;
  };
  const TCase cases[] = {
      {"none", 0x000, 0x7F, 0x33},  {"Up", 0x010, 0x7E, 0x32},   {"Down", 0x020, 0x7D, 0x31},
      {"Left", 0x040, 0x7B, 0x33},  {"Right", 0x080, 0x77, 0x33}, {"B", 0x002, 0x6F, 0x33},
      {"C", 0x100, 0x5F, 0x33},     {"A", 0x001, 0x7F, 0x23},    {"Start", 0x008, 0x7F, 0x13},
      {"Select", 0x004, 0x7F, 0x33},  // not on this pad
  };
  for (const TCase& c : cases) {
    Runner_HoldButtons(c.Runner);
    WriteByte(0xA10003, 0x40);
    EXPECT_EQ(Read(0xA10003), c.TH1) << c.Button << " TH 1";
    EXPECT_EQ(Read(0xA10002), c.TH1) << c.Button << " TH 1, even address";
    WriteByte(0xA10003, 0x00);
    EXPECT_EQ(Read(0xA10003), c.TH0) << c.Button << " TH 0";
  }
  Runner_HoldButtons(0);
  // A word write takes the low byte.
  WriteWord(0xA10002, 0x0040);
  EXPECT_EQ(Read(0xA10003), 0x7F);
}

TEST_F(SMDMachineLoaded, WorkRAMLanesAndMirrors) {
  WriteWord(0xFF0000, 0x1234);
  EXPECT_EQ(WorkRAM[0], 0x12);
  EXPECT_EQ(WorkRAM[1], 0x34);
  WriteByte(0xFF0000, 0xAB);
  EXPECT_EQ(WorkRAM[0], 0xAB);
  EXPECT_EQ(WorkRAM[1], 0x34);
  WriteByte(0xFF0001, 0xCD);
  EXPECT_EQ(WorkRAM[0], 0xAB);
  EXPECT_EQ(WorkRAM[1], 0xCD);
  EXPECT_EQ(ReadWord(0xE00000), 0xABCD);
  EXPECT_EQ(ReadWord(0xF30000), 0xABCD);
  WriteWord(0xE1FFFE, 0x5678);
  EXPECT_EQ(ReadWord(0xFFFFFE), 0x5678);
  // The cartridge ignores writes.
  const uint8_t before = Read(0x000200);
  WriteWord(0x000200, 0xFFFF);
  EXPECT_EQ(Read(0x000200), before);
}

TEST_F(SMDMachineLoaded, UnmappedPagesReadZero) {
  for (uint32_t a : {0x400000u, 0x9FFFFFu, 0xA20000u, 0xBF1234u}) {
    DataBus = 0x5A;
    EXPECT_EQ(Read(a), 0x00) << std::hex << a;
  }
}

// A 1.5 MB image spans 2 MB; the pages above mirror it by that mask.
TEST_F(SMDMachine, CartridgeMirrorsByItsPowerOfTwoSpan) {
  std::vector<uint8_t> rom = WaitingImage(0x180000);
  rom[0x100000] = 0xA5;
  rom[0x100001] = 0x3C;
  rom[0x17FFFF] = 0x42;
  LoadImage(temp_, rom);
  EXPECT_EQ(CartImage.Size, 0x200000u);
  EXPECT_EQ(CartImage.Mask, 0x1FFFFFu);
  EXPECT_EQ(ReadWord(0x300000), 0xA53C);
  EXPECT_EQ(ReadWord(0x100000), 0xA53C);
  EXPECT_EQ(Read(0x37FFFF), 0x42);
  EXPECT_EQ(Read(0x3FFFFF), Read(0x1FFFFF));
}

// The data files fill work RAM, video RAM and sound RAM when present.
TEST_F(SMDMachine, DataFilesFillTheMemories) {
  testing_support::WriteFile(temp_.Path("program/smd/wram.bin"), std::vector<uint8_t>{0x11, 0x22});
  testing_support::WriteFile(temp_.Path("program/smd/vram.bin"), std::vector<uint8_t>{0x33, 0x44});
  testing_support::WriteFile(temp_.Path("program/smd/apuram.bin"), std::vector<uint8_t>{0x55, 0x66});
  LoadImage(temp_, WaitingImage());
  EXPECT_EQ(ReadWord(0xFF0000), 0x1122);
  EXPECT_EQ(VideoRAM[0], 0x33);
  EXPECT_EQ(VideoRAM[1], 0x44);
  EXPECT_EQ(ReadWord(0xA00000), 0x5566);
}

}  // namespace
