// The Famicom Disk System: the drive's registers and timer, the RP2C33 wave
// table, the disk writer's bit streams and side files, and a disk read by
// our own disk-reading program (tests/fixtures/fds/disk_reader.s) placed
// where the BIOS would be. The shared disk-system test programs run only
// when the user's BIOS is present.
#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "frame/bus.h"
#include "frame/chip.h"
#include "frame/common.h"
#include "frame/folders.h"
#include "loader/gamepak.h"
#include "frame/sched.h"
#include "frame/state.h"
#include "nes/disk_writer.h"
#include "nes/nes_cpu.h"
#include "nes/nes_fds.h"
#include "nes/nes_machine.h"
#include "nes/nes_mapper.h"
#include "nes/rp2c33.h"
#include "platform/host.h"
#include "shell/frameloop.h"
#include "tests/nes/boards/board_test_util.h"
#include "tests/support/test_support.h"

using namespace nes_test;

namespace {

// ---- a synthetic disk ----
// Side 0: disk information, file amount 1, a file header announcing
// `fileLength` bytes and the file itself (byte i = i * 7 + 3).
std::vector<uint8_t> DiskSide(uint16_t fileLength = 300, uint8_t tag = 0) {
  std::vector<uint8_t> d = {0x01, '*', 'N', 'I', 'N', 'T', 'E', 'N', 'D', 'O', '-', 'H', 'V', 'C', '*'};
  for (int i = 0; i < 41; i++) d.push_back(static_cast<uint8_t>(0x20 + i + tag));
  d.push_back(0x02);
  d.push_back(0x01);
  std::vector<uint8_t> header = {0x03, 0x00, 0x00, 'F', 'I', 'L', 'E', 'N', 'A', 'M', 'E', 0x00, 0x60,
                                 static_cast<uint8_t>(fileLength), static_cast<uint8_t>(fileLength >> 8), 0x00};
  d.insert(d.end(), header.begin(), header.end());
  d.push_back(0x04);
  for (int i = 0; i < fileLength; i++) d.push_back(static_cast<uint8_t>(i * 7 + 3 + tag));
  return d;
}

// A side as image files hold it: 65,500 bytes, zero after the last file.
std::vector<uint8_t> PaddedSide(uint16_t fileLength, uint8_t tag) {
  std::vector<uint8_t> d = DiskSide(fileLength, tag);
  d.resize(65500, 0);
  return d;
}

// Decodes a side's cells back into blocks: for every start bit, the bytes
// up to the gap (type byte, block, CRC). Returns the blocks and whether each
// CRC checked to 0.
struct TBlock {
  std::vector<uint8_t> bytes;
  uint16_t crc;
};
std::vector<TBlock> DecodeSide(const uint8_t* side, size_t maxBlocks = 8) {
  std::vector<TBlock> blocks;
  uint8_t level = 0;
  auto cell = [&](uint32_t n) { return static_cast<uint8_t>((side[n >> 3] >> (n & 7)) & 1); };
  uint32_t n = 0;
  auto bit = [&]() {
    uint8_t a = cell(n), b = cell(n + 1);
    uint8_t first = a ^ level;
    level = b;
    n += 2;
    return first;
  };
  const uint32_t end = kFDSSideEnd - kFDSFirstCell - 2;
  while (n < end && blocks.size() < maxBlocks) {
    if (!bit()) continue;
    TBlock b;
    uint16_t crc = 0;
    auto crcBit = [&](uint8_t v) {
      crc ^= v;
      bool out = crc & 1;
      crc >>= 1;
      if (out) crc ^= 0x8408;
    };
    crcBit(1);
    int zeros = 0;
    while (n < end && zeros < 64) {
      uint8_t v = 0;
      for (int i = 0; i < 8; i++) {
        uint8_t x = bit();
        crcBit(x);
        v |= x << i;
      }
      b.bytes.push_back(v);
      zeros = v == 0 ? zeros + 8 : 0;
    }
    while (!b.bytes.empty() && b.bytes.back() == 0 && b.bytes.size() > 2) b.bytes.pop_back();
    b.crc = crc;
    blocks.push_back(b);
  }
  return blocks;
}

// Loads a ".fds" image through the loader with `bios` as "nes/disksys.rom".
bool LoadDisk(const testing_support::TempFolders& temp, const std::vector<uint8_t>& image,
              const std::vector<uint8_t>& bios, const char* name = "game.fds") {
  std::filesystem::create_directories(temp.Path("program/nes"));
  testing_support::WriteFile(temp.Path("program/nes/disksys.rom"), bios);
  testing_support::WriteFile(temp.Path(name), image);
  return GamePak_Load(temp.Path(name));
}

std::vector<uint8_t> EmptyBIOS() { return std::vector<uint8_t>(8192, 0xEA); }

std::vector<uint8_t> DiskReader() {
  return testing_support::ReadFile(testing_support::SourceFolder() + "/tests/fixtures/fds/disk_reader.bin");
}

void IOWrite(uint16_t address, uint8_t value) {
  DataBus = value;
  NESIOWriteTable[address & 0xFF](address);
}
uint8_t IORead(uint16_t address) {
  NESIOReadTable[address & 0xFF](address);
  return DataBus;
}

TEST(FDSDrive, CRCOfTheStartBit) {
  std::memset(&FDSState, 0, sizeof(FDSState));
  FDS_CRCBit(1);
  EXPECT_EQ(FDS_CRC(), 0x8408);
}

TEST(FDSDrive, StatusRegistersAndTimer) {
  testing_support::TempFolders temp;
  ASSERT_TRUE(LoadDisk(temp, DiskSide(), EmptyBIOS()));
  EXPECT_TRUE(Chip_IsAttached(FDSChip));
  EXPECT_EQ(IORead(0x4033) & 0x80, 0x80) << "battery good";
  // $4022 while $4023 bit 0 is clear: ignored.
  IOWrite(0x4020, 100);
  IOWrite(0x4021, 0);
  IOWrite(0x4022, 0x02);
  Cycles(200);
  EXPECT_EQ(NESIRQLine & 1, 0);
  // Enabled: the first IRQ 100 cycles after the write, then every 100.
  IOWrite(0x4023, 0x01);
  IOWrite(0x4022, 0x03);
  Cycles(99);
  EXPECT_EQ(NESIRQLine & 1, 0);
  Cycles(1);
  EXPECT_EQ(NESIRQLine & 1, 1);
  // The debugger looks at both without acknowledging anything.
  EXPECT_EQ(Bus_DebugRead(0x4031), FDSState.ReadData);
  EXPECT_EQ(Bus_DebugRead(0x4030) & 1, 1);
  EXPECT_EQ(NESIRQLine & 1, 1);
  EXPECT_EQ(FDSState.Status & 1, 1);
  // $4031 acknowledges but keeps the flags; $4030 shows them once.
  IORead(0x4031);
  EXPECT_EQ(NESIRQLine & 1, 0);
  DataBus = 0;
  EXPECT_EQ(IORead(0x4030) & 1, 1);
  DataBus = 0;
  EXPECT_EQ(IORead(0x4030) & 1, 0);
  Cycles(100);
  EXPECT_EQ(FDSState.Status & 1, 1) << "repeats";
  // $4023 bit 0 = 0 clears the line.
  NESIRQLine |= 1;
  IOWrite(0x4023, 0x00);
  EXPECT_EQ(NESIRQLine & 1, 0);
}

TEST(FDSDrive, WaveTableOfTheSoundChip) {
  testing_support::TempFolders temp;
  ASSERT_TRUE(LoadDisk(temp, DiskSide(), EmptyBIOS()));
  IOWrite(0x4040, 0xFF);
  EXPECT_EQ(RP2C33Regs.Wave[0], 0) << "closed";
  IOWrite(0x4089, 0x80);
  IOWrite(0x4040, 0xFF);
  IOWrite(0x407F, 0x15);
  DataBus = 0xC0;
  EXPECT_EQ(IORead(0x4040), 0xFF);
  DataBus = 0x00;
  EXPECT_EQ(IORead(0x407F), 0x15);
  IOWrite(0x4080, 0xC5);
  EXPECT_EQ(RP2C33Regs.VolGain, 0x05);
}

// The sound registers, the side under the head and a side change under way
// come back from a state; a file without "2C33" finds the sound registers
// as after power-on, and one with a wave entry of more than six bits is
// refused.
TEST(FDSDrive, StateKeepsTheSoundRegistersAndTheSideChange) {
  testing_support::TempFolders temp;
  ASSERT_TRUE(LoadDisk(temp, DiskSide(), EmptyBIOS()));
  while (Sched_IsPending(DiskEvent)) Sched_RunNext();
  IOWrite(0x4089, 0x80);
  IOWrite(0x4045, 0x21);
  NES_FDS_InsertDisk(1, 1000);
  for (int i = 0; i < 40; i++) Sched_RunNext();
  const uint32_t drive = FDSEvent.Due - SchedTime;
  const uint32_t left = DiskEvent.Due - SchedTime;
  ASSERT_TRUE(FDS_DriveIdle()) << "the motor is off";
  ASSERT_TRUE(State_SaveFile(ImageName));
  IOWrite(0x4045, 0x02);
  NES_FDS_InsertDisk(0, 0);
  while (Sched_IsPending(DiskEvent)) Sched_RunNext();
  for (int i = 0; i < 13; i++) Sched_RunNext();
  ASSERT_TRUE(State_LoadFile(ImageName));
  EXPECT_EQ(RP2C33Regs.Wave[5], 0x21);
  EXPECT_EQ(FDSSideBuffer, DiskSides[1].data);
  ASSERT_TRUE(Sched_IsPending(DiskEvent));
  EXPECT_EQ(DiskEvent.Due - SchedTime, left);
  EXPECT_EQ(FDSEvent.Due - SchedTime, drive);
  EXPECT_TRUE(FDS_DriveIdle());
  EXPECT_EQ(IORead(0x4032) & 7, 7);

  // A file without the machine's event times finds the drive's event a
  // period off and no side change under way.
  {
    WithoutBlock without("NCPU");
    ASSERT_TRUE(State_SaveFile(ImageName));
  }
  ASSERT_TRUE(State_LoadFile(ImageName));
  EXPECT_FALSE(Sched_IsPending(DiskEvent));
  EXPECT_EQ(FDSEvent.Due - SchedTime, FDSEvent.Delay);
  ASSERT_TRUE(State_SaveFile(ImageName));

  std::vector<uint8_t> file = testing_support::ReadFile(State_FileName(ImageName));
  file[testing_support::StateRecordData(file, "2C33") + offsetof(TRP2C33Regs, Wave) + 5] = 0x40;
  testing_support::WriteFile(State_FileName(ImageName), file);
  EXPECT_FALSE(State_LoadFile(ImageName));
  EXPECT_EQ(RP2C33Regs.Wave[5], 0x21) << "nothing of the refused file applied";

  {
    WithoutBlock without("2C33");
    ASSERT_TRUE(State_SaveFile(ImageName));
  }
  ASSERT_TRUE(State_LoadFile(ImageName));
  EXPECT_EQ(RP2C33Regs.Wave[5], 0);
  EXPECT_EQ(RP2C33Regs.WaveCtl, 0);
}

TEST(FDSDrive, SideChangeKeepsTheDiskOutForTheDelay) {
  testing_support::TempFolders temp;
  ASSERT_TRUE(LoadDisk(temp, DiskSide(), EmptyBIOS()));
  while (Sched_IsPending(DiskEvent)) Sched_RunNext();  // the loader's insertion, no delay
  EXPECT_EQ(FDSState.DriveStatus, 2);
  NES_FDS_InsertDisk(1, 1000);
  EXPECT_EQ(IORead(0x4032) & 7, 7);
  EXPECT_EQ(FDSSideBuffer, DiskSides[1].data);
  const uint32_t due = SchedTime + 1000;
  while (Sched_IsPending(DiskEvent)) Sched_RunNext();
  EXPECT_GE(SchedTime, due);
  EXPECT_EQ(IORead(0x4032) & 7, 2);
}

TEST(FDSDrive, KeysDoNothingWithoutTheDrive) {
  ASSERT_TRUE(LoadMapper(1));
  FDSState.DriveStatus = 0x55;
  NES_FDS_InsertDisk(2, 0);
  EXPECT_EQ(FDSState.DriveStatus, 0x55);
  EXPECT_FALSE(Sched_IsPending(DiskEvent));
}

// The block's check refuses a head outside its turn, a fifth side and
// levels that are not single bits; the first and last positions of the turn
// are taken.
TEST(FDSDrive, StateWithValuesTheDriveCannotTakeIsRefused) {
  testing_support::TempFolders temp;
  ASSERT_TRUE(LoadDisk(temp, DiskSide(), EmptyBIOS()));
  const TFDSState good = FDSState;
  auto check = [](const TFDSState& s) {
    return FDSBlock.Check(reinterpret_cast<const uint8_t*>(&s), sizeof(s));
  };
  for (int32_t bad : {INT32_MAX, kFDSSideEnd, INT32_MIN, kFDSHeadStart - 1}) {
    FDS_SetHeadPos(bad);
    EXPECT_STREQ(check(FDSState), "disk head position out of range") << bad;
  }
  for (int32_t position : {kFDSHeadStart, kFDSSideEnd - 1, 0x12345}) {
    FDS_SetHeadPos(position);
    EXPECT_EQ(check(FDSState), nullptr) << position;
  }
  TFDSState s = good;
  s.Side = 4;
  EXPECT_STREQ(check(s), "disk side out of range");
  s = good;
  s.HeadLevel = 2;
  EXPECT_STREQ(check(s), "disk head level out of range");
  s = good;
  s.CellPhase = 2;
  EXPECT_STREQ(check(s), "disk head level out of range");
}

TEST(FDSDrive, StateKeepsTheHeadAndTheAdapterRAM) {
  testing_support::TempFolders temp;
  ASSERT_TRUE(LoadDisk(temp, DiskSide(), EmptyBIOS()));
  FDS_SetHeadPos(kFDSFirstCell + 777);
  FDSState.Control = 0x45;
  FDSRAM[0x1234] = 0x5C;
  ASSERT_TRUE(State_SaveFile(ImageName));
  FDS_SetHeadPos(0);
  FDSState.Control = 0;
  FDSRAM[0x1234] = 0;
  ASSERT_TRUE(State_LoadFile(ImageName));
  EXPECT_EQ(FDS_HeadPos(), kFDSFirstCell + 777);
  EXPECT_EQ(FDSState.Control, 0x45);
  EXPECT_EQ(FDSRAM[0x1234], 0x5C);
  EXPECT_EQ(Peek(0x7234), 0x5C) << "$6000 is the adapter RAM";
  EXPECT_EQ(NESCPUCycleHook, FDS_TimerStart) << "the timer is re-armed";
}

TEST(DiskWriter, BitStreamLayout) {
  std::vector<uint8_t> image = DiskSide();
  std::vector<uint8_t> side(kFDSSideBytes, 0);
  uint32_t source = 0;
  ASSERT_TRUE(DiskWriter_ConvertSide(image.data(), static_cast<uint32_t>(image.size()), source, side.data()));
  EXPECT_EQ(source, image.size());
  auto cell = [&](uint32_t n) { return (side[n >> 3] >> (n & 7)) & 1; };
  // The lead-in changes the level on the odd cells only; the start bit on
  // cell 28,800 and not on 28,801.
  uint8_t level = 0;
  for (uint32_t n = 0; n < 28802; n++) {
    const uint8_t change = cell(n) ^ level;
    level = cell(n);
    const uint8_t expected = n < 28800 ? (n & 1) : (n == 28800 ? 1 : 0);
    ASSERT_EQ(change, expected) << "cell " << n;
  }
  std::vector<TBlock> blocks = DecodeSide(side.data());
  ASSERT_GE(blocks.size(), 4u);
  const size_t lengths[4] = {56, 2, 16, 301};
  size_t at = 0;
  for (int i = 0; i < 4; i++) {
    SCOPED_TRACE(i);
    ASSERT_GE(blocks[i].bytes.size(), lengths[i] + 2);
    EXPECT_TRUE(std::equal(image.begin() + at, image.begin() + at + lengths[i], blocks[i].bytes.begin()));
    at += lengths[i];
  }
}

TEST(DiskWriter, SourceReadsStayInsideTheImage) {
  // A file header announcing more data than the image holds, then the end.
  std::vector<uint8_t> image = DiskSide(60000);
  image.resize(image.size() - 59000);
  std::vector<uint8_t> side(kFDSSideBytes, 0);
  uint32_t source = 0;
  EXPECT_TRUE(DiskWriter_ConvertSide(image.data(), static_cast<uint32_t>(image.size()), source, side.data()));
  EXPECT_LE(source, image.size());
  std::vector<TBlock> blocks = DecodeSide(side.data());
  size_t typed = 0;
  for (const TBlock& b : blocks) typed += !b.bytes.empty() && b.bytes[0] >= 1 && b.bytes[0] <= 4;
  EXPECT_EQ(typed, 3u) << "the cut file block is not written";
  // The next side finds nothing and reads nothing beyond the end.
  std::vector<uint8_t> side2(kFDSSideBytes, 0);
  EXPECT_FALSE(DiskWriter_ConvertSide(image.data(), static_cast<uint32_t>(image.size()), source, side2.data()));
  EXPECT_EQ(source, image.size());
}

TEST(DiskWriter, ASideLongerThanTheDiskStopsAtItsEnd) {
  // Two files of 65,000 bytes: about 1.05 million cells after the first,
  // more than a side holds. The conversion stops at the last cell and does
  // not wrap over the lead-in.
  std::vector<uint8_t> image = DiskSide(65000);
  image[56 + 1] = 2;
  std::vector<uint8_t> more = {0x03, 0, 1, 'S', 'E', 'C', 'O', 'N', 'D', ' ', ' ', 0, 0x60, 0xE8, 0xFD, 0};
  image.insert(image.end(), more.begin(), more.end());
  image.push_back(0x04);
  image.insert(image.end(), 65000, 0xA5);
  std::vector<uint8_t> side(kFDSSideBytes, 0);
  uint32_t source = 0;
  ASSERT_TRUE(DiskWriter_ConvertSide(image.data(), static_cast<uint32_t>(image.size()), source, side.data()));
  uint8_t level = 0;
  for (uint32_t n = 0; n < 28800; n++) {
    const uint8_t v = (side[n >> 3] >> (n & 7)) & 1;
    ASSERT_EQ(v ^ level, n & 1) << "lead-in intact at cell " << n;
    level = v;
  }
  // The stream ran up to the last cell of the turn and nothing lies beyond.
  const uint32_t last = kFDSSideEnd - kFDSFirstCell;
  bool anyLate = false;
  for (uint32_t n = last - 64; n < last; n++) anyLate |= ((side[n >> 3] >> (n & 7)) & 1) != 0;
  EXPECT_TRUE(anyLate) << "the second file filled the side";
  for (uint32_t n = last; n < kFDSSideCells; n++) ASSERT_EQ((side[n >> 3] >> (n & 7)) & 1, 0) << n;
}

TEST(DiskWriter, SideFilesRoundTripThroughTheDrive) {
  testing_support::TempFolders temp;
  // Two sides in one image.
  std::vector<uint8_t> image = PaddedSide(100, 0);
  std::vector<uint8_t> second = PaddedSide(100, 1);
  image.insert(image.end(), second.begin(), second.end());
  ASSERT_TRUE(LoadDisk(temp, image, EmptyBIOS()));
  EXPECT_TRUE(DiskSides[0].valid);
  EXPECT_TRUE(DiskSides[1].valid);
  EXPECT_FALSE(DiskSides[2].valid);
  EXPECT_EQ(DiskSides[0].name, DisksFolder + "game.1");
  // Write a level through the drive on side 2 (index 1).
  NES_FDS_InsertDisk(1, 0);
  while (Sched_IsPending(DiskEvent)) Sched_RunNext();
  FDSState.DriveStatus = 0;
  FDSState.MotorOn = 1;
  FDSState.Control = 0x01;  // write mode, motor
  FDS_SetHeadPos(kFDSFirstCell + 100);
  DataBus = 0x41;
  NESIOWriteTable[0x25](0x4025);  // transfer on: a 0 bit, then WriteData
  for (int i = 0; i < 64; i++) {
    Sched_CancelEvent(FDSEvent);  // the event re-inserts itself
    FDS_DriveEvent();
  }
  EXPECT_TRUE(DiskSides[1].modified);
  EXPECT_FALSE(DiskSides[0].modified);
  std::vector<uint8_t> written(DiskSides[1].data, DiskSides[1].data + kFDSSideBytes);
  Chip_DetachAll();
  EXPECT_FALSE(testing_support::FileExists(DisksFolder + "game.1")) << "unmodified: not written";
  ASSERT_TRUE(testing_support::FileExists(DisksFolder + "game.2"));
  EXPECT_EQ(testing_support::ReadFile(DisksFolder + "game.2"), written);
  // Loaded again: side 2 comes from its file.
  ASSERT_TRUE(LoadDisk(temp, image, EmptyBIOS()));
  EXPECT_EQ(std::memcmp(DiskSides[1].data, written.data(), kFDSSideBytes), 0);
}

TEST(DiskWriter, SidesThreeAndFourAreKeptToo) {
  testing_support::TempFolders temp;
  std::vector<uint8_t> image;
  for (uint8_t s = 0; s < 4; s++) {
    std::vector<uint8_t> side = PaddedSide(50, s);
    image.insert(image.end(), side.begin(), side.end());
  }
  ASSERT_TRUE(LoadDisk(temp, image, EmptyBIOS()));
  for (int k = 0; k < 4; k++) EXPECT_TRUE(DiskSides[k].valid) << k;
  DiskSides[3].data[5000] ^= 0xFF;
  DiskSides[3].modified = true;
  std::vector<uint8_t> written(DiskSides[3].data, DiskSides[3].data + kFDSSideBytes);
  Chip_DetachAll();
  ASSERT_TRUE(testing_support::FileExists(DisksFolder + "game.4"));
  ASSERT_TRUE(LoadDisk(temp, image, EmptyBIOS()));
  EXPECT_EQ(std::memcmp(DiskSides[3].data, written.data(), kFDSSideBytes), 0);
}

TEST(DiskWriter, AFailedWriteIsReportedAndKeepsThePreviousFile) {
  testing_support::TempFolders temp;
  testing_support::LogCapture log;
  ASSERT_TRUE(LoadDisk(temp, DiskSide(), EmptyBIOS()));
  // The side file's name lies below a plain file: it cannot be written.
  testing_support::WriteFile(temp.Path("blocked"), std::string("x"));
  DiskSides[0].name = temp.Path("blocked/game.1");
  DiskSides[0].modified = true;
  std::string shown;
  static std::string* sink = &shown;
  sink = &shown;
  auto previous = Host_SetMessageBoxProc([](const std::string& text, const std::string&, THostIcon,
                                            THostButtons) {
    *sink = text;
    return HOST_ANSWER_OK;
  });
  EXPECT_FALSE(DiskWriter_SaveSides());
  Host_SetMessageBoxProc(previous);
  EXPECT_NE(shown.find("blocked/game.1"), std::string::npos);
  ASSERT_FALSE(log.Lines().empty());
  EXPECT_EQ(log.Lines().back().first, 12);
  EXPECT_TRUE(DiskSides[0].modified) << "still to be written";
  // With a writable name the previous file is replaced only by a whole side.
  DiskSides[0].name = DisksFolder + "game.1";
  testing_support::WriteFile(DiskSides[0].name, std::string("previous"));
  EXPECT_TRUE(DiskWriter_SaveSides());
  EXPECT_EQ(testing_support::ReadFile(DiskSides[0].name).size(), kFDSSideBytes);
}

// Runs the loaded machine until the program reports through $6000 (the
// adapter RAM) or the frame limit passes; returns the status.
int RunUntilReport(uint32_t frames) {
  for (uint32_t f = 0; f < frames; f++) {
    Main_RunFrame();
    if (FDSRAM[1] == 0xDE && FDSRAM[2] == 0xB0 && FDSRAM[3] == 0x61 && FDSRAM[0] < 0x80) return FDSRAM[0];
  }
  return -1;
}

TEST(FDSDisk, OurReaderReadsTheBlocksThroughTheDrive) {
  std::vector<uint8_t> reader = DiskReader();
  ASSERT_EQ(reader.size(), 8192u);
  testing_support::TempFolders temp;
  std::vector<uint8_t> image = DiskSide(300);
  ASSERT_TRUE(LoadDisk(temp, image, reader));
  const int status = RunUntilReport(600);
  size_t same = 0;
  while (same < image.size() && FDSRAM[0x100 + same] == image[same]) same++;
  ASSERT_EQ(status, 0) << "text: " << reinterpret_cast<const char*>(FDSRAM + 4) << ", bytes read as in the image: " << same
                       << " next " << int(FDSRAM[0x100 + same]) << " ptr " << int(WorkRAM[0]) << " " << int(WorkRAM[1]);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(FDSRAM + 4)), "ok");
  EXPECT_EQ(std::memcmp(FDSRAM + 0x100, image.data(), image.size()), 0)
      << "every block as the image holds it";
}

TEST(FDSDisk, OurReaderFindsABadCRC) {
  testing_support::TempFolders temp;
  std::vector<uint8_t> image = DiskSide(300);
  ASSERT_TRUE(LoadDisk(temp, image, DiskReader()));
  // Flip the first cell of a bit of the file amount byte: lead-in 28,800
  // cells, the first block 2 + 56 * 16 + 32 + 1,952 cells, then the start
  // bit and the type byte of the second.
  const uint32_t cell = 28800 + 2882 + 2 + 16;
  DiskSides[0].data[cell >> 3] ^= static_cast<uint8_t>(1u << (cell & 7));
  const int status = RunUntilReport(600);
  EXPECT_NE(status, 0);
  EXPECT_NE(status, -1) << "it reported";
}

TEST(DiskReaderImage, MatchesItsSource) {
  if (std::system("command -v ca65 >/dev/null 2>&1 && command -v ld65 >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "ca65 / ld65 not installed: the committed disk_reader.bin is used as it is";
  testing_support::TempFolders temp;
  const std::string script = testing_support::SourceFolder() + "/tests/fixtures/fds/build.sh";
  ASSERT_EQ(std::system((script + " " + temp.Path("built.bin")).c_str()), 0);
  EXPECT_EQ(testing_support::ReadFile(temp.Path("built.bin")), DiskReader());
}

// The shared disk-system test programs need the user's BIOS.
bool ScreenSays(const char* word) {
  std::string screen;
  for (int i = 0; i < 2048; i++) screen += static_cast<char>(std::tolower(NESNametableA[i]));
  return screen.find(word) != std::string::npos;
}

TEST(FDSPrograms, TimerIRQTests) {
  const std::string bios = Host_ExecutableFolder() + "nes/disksys.rom";
  if (!testing_support::FileExists(bios))
    GTEST_SKIP() << "nes/disksys.rom is not present beside the test program (" << bios
                 << "): the disk-system test programs need the BIOS and are not run";
  std::string root = testing_support::TestRomsFolder();
  if (root.empty()) GTEST_SKIP() << "the shared test programs are not present";
  for (const char* name : {"fdsirqtests.fds", "fdsirqtestsV7_patched.fds"}) {
    SCOPED_TRACE(name);
    std::string image = root + "/nes/fdsirqtests/" + name;
    if (!testing_support::FileExists(image)) continue;
    testing_support::TempFolders temp;
    std::vector<uint8_t> program = testing_support::ReadFile(image);
    ASSERT_TRUE(LoadDisk(temp, program, testing_support::ReadFile(bios), name));
    std::memset(NESNametableA, 0, 2048);
    for (int f = 0; f < 3600 && !ScreenSays("fail"); f++) Main_RunFrame();
    EXPECT_FALSE(ScreenSays("fail")) << "a check on the screen failed";
    EXPECT_TRUE(ScreenSays("pass") || ScreenSays("ok")) << "no result on the screen";
  }
}

}  // namespace
