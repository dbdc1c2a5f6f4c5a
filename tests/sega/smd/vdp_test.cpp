// The Mega Drive's video chip: its ports, video and colour RAM writes, the
// read buffer, the increment, the status, and the vertical interrupt's
// timing against the 68000.
#include <gtest/gtest.h>

#include <vector>

#include "frame/bus.h"
#include "frame/sched.h"
#include "sega/smd/smd_cpu.h"
#include "sega/smd/smd_vdp.h"
#include "tests/sega/smd/smd_fixture.h"

namespace {

using namespace smd_test;

constexpr uint32_t kData = 0xC00000, kControl = 0xC00004;
constexpr uint32_t kTicksPerFrame = 512 * 512 * 10;

class SMDVideo : public ::testing::Test {
 protected:
  void SetUp() override { LoadImage(temp_, WaitingImage()); }
  // The control words of an access: code (bits 5-0) at address.
  static void Access(uint8_t code, uint16_t address) {
    WriteWord(kControl, static_cast<uint16_t>((code & 3) << 14 | (address & 0x3FFF)));
    WriteWord(kControl, static_cast<uint16_t>((code & 0x3C) << 2 | address >> 14));
  }
  testing_support::TempFolders temp_;
};

TEST_F(SMDVideo, PowerOnStateAndStatus) {
  uint8_t regs[32];
  SMD_VDP_GetRegisters(regs);
  for (uint8_t r : regs) EXPECT_EQ(r, 0);
  EXPECT_EQ(ReadWord(kControl), 0x3400);
  EXPECT_EQ(Read(0xC00006), 0x00);
  EXPECT_EQ(Read(0xC00007), 0x00);
  EXPECT_EQ(Read(0xC0001F), 0x00);
  EXPECT_EQ(ReadWord(0xDFFFE4), 0x3400) << "the ports repeat every $20 bytes on $C0-$DF";
}

TEST_F(SMDVideo, VideoRAMWritesHighByteFirstAndAdvanceByTheIncrement) {
  WriteWord(kControl, 0x8F02);
  uint8_t regs[32];
  SMD_VDP_GetRegisters(regs);
  EXPECT_EQ(regs[15], 2);
  WriteWord(kControl, 0x4000);
  WriteWord(kControl, 0x0000);
  WriteWord(kData, 0x1234);
  EXPECT_EQ(VideoRAM[0], 0x12);
  EXPECT_EQ(VideoRAM[1], 0x34);
  EXPECT_EQ(SMDVDP.Address, 2);
  // A byte write stands in both halves of the word.
  WriteByte(kData + 1, 0x5A);
  EXPECT_EQ(VideoRAM[2], 0x5A);
  EXPECT_EQ(VideoRAM[3], 0x5A);
  // Odd addresses take the word as it is, high byte first.
  WriteWord(kControl, 0x8F03);
  Access(1, 0x0101);
  WriteWord(kData + 2, 0xBEEF);
  EXPECT_EQ(VideoRAM[0x101], 0xBE);
  EXPECT_EQ(VideoRAM[0x102], 0xEF);
  EXPECT_EQ(SMDVDP.Address, 0x104);
}

TEST_F(SMDVideo, OtherCodesChangeNothing) {
  WriteWord(kControl, 0x8F02);
  VideoRAM[0x40] = VideoRAM[0x41] = 0x77;
  for (uint8_t code : {0x21, 0x00, 0x05, 0x23, 0x11}) {
    Access(code, 0x0040);
    EXPECT_EQ(SMDVDP.Code, code);
    WriteWord(kData, 0x1234);
    EXPECT_EQ(VideoRAM[0x40], 0x77) << int(code);
    EXPECT_EQ(VideoRAM[0x41], 0x77) << int(code);
    EXPECT_EQ(SMDVDP.Address, 0x42) << "the address still advances";
  }
  EXPECT_EQ(ColorTable[0x20], 0u);
}

TEST_F(SMDVideo, ColourRAMAndItsColorTableEntry) {
  WriteWord(kControl, 0x8F02);
  WriteWord(kControl, 0xC000);
  WriteWord(kControl, 0x0000);
  WriteWord(kData, 0x0E4A);  // blue 7, green 2, red 5
  EXPECT_EQ(SMDVDP.CRAM[0], 0x0E4A);
  EXPECT_EQ(ColorTable[0], 0x00A040E0u);
  WriteWord(kData, 0x0EEE);
  EXPECT_EQ(ColorTable[1], 0x00E0E0E0u);
  // The entry is (address and $7E) / 2.
  Access(3, 0x00FF);
  WriteWord(kData, 0x0002);
  EXPECT_EQ(SMDVDP.CRAM[0x3F], 0x0002);
  EXPECT_EQ(ColorTable[0x3F], 0x00200000u);
  const uint8_t indexes[3] = {0x00, 0x41, 0xFF};
  uint32_t pixels[3];
  SMD_VDP_PaletteToRGB(3, indexes, pixels);
  EXPECT_EQ(pixels[0], 0x00A040E0u);
  EXPECT_EQ(pixels[1], 0x00E0E0E0u);
  EXPECT_EQ(pixels[2], 0x00200000u);
}

TEST_F(SMDVideo, ReadsGoThroughTheBuffer) {
  WriteWord(kControl, 0x8F02);
  VideoRAM[0x10] = 0xAB;
  VideoRAM[0x11] = 0xCD;
  VideoRAM[0x12] = 0x12;
  VideoRAM[0x13] = 0x34;
  Access(0, 0x0010);
  EXPECT_EQ(ReadWord(kData), 0xABCD);
  EXPECT_EQ(Read(kData + 3), 0xCD) << "the odd port repeats the buffer";
  EXPECT_EQ(Read(kData + 2), 0x12);
  EXPECT_EQ(Read(kData + 1), 0x34);
  EXPECT_EQ(SMDVDP.Address, 0x14);
}

// The debugger's memory views read the ports without moving the address.
TEST_F(SMDVideo, DebugReadsLeaveTheAccessAlone) {
  WriteWord(kControl, 0x8F02);
  VideoRAM[0x20] = 0x61;
  Access(0, 0x0020);
  EXPECT_EQ(Bus_DebugRead(0xC00000), 0x61);
  EXPECT_EQ(Bus_DebugRead(0xC00002), 0x61);
  EXPECT_EQ(Bus_DebugRead(0xC00004), 0x34);
  EXPECT_EQ(SMDVDP.Address, 0x20);
  EXPECT_EQ(Read(kData), 0x61);
  EXPECT_EQ(SMDVDP.Address, 0x22);
}

// The word at $FFFF has its second byte at $0000, in both directions.
TEST_F(SMDVideo, VideoRAMWrapsAtFFFF) {
  VideoRAM[0x10000] = 0x99;
  Access(1, 0xFFFF);
  WriteWord(kData, 0xABCD);
  EXPECT_EQ(VideoRAM[0xFFFF], 0xAB);
  EXPECT_EQ(VideoRAM[0x0000], 0xCD);
  EXPECT_EQ(VideoRAM[0x10000], 0x99);
  VideoRAM[0x0000] = 0x5C;
  Access(0, 0xFFFF);
  EXPECT_EQ(ReadWord(kData), 0xAB5C);
}

TEST_F(SMDVideo, ControlWordsSetRegistersOrTheAccess) {
  // Bits 15-14 = 10: a register, 5 bits of number.
  WriteWord(kControl, 0x9F77);
  uint8_t regs[32];
  SMD_VDP_GetRegisters(regs);
  EXPECT_EQ(regs[31], 0x77);
  // A first word leaves the second pending; the second word is never a
  // register write.
  WriteWord(kControl, 0x7FFF);
  EXPECT_EQ(SMDVDP.Code, 0x81);
  EXPECT_EQ(SMDVDP.Address, 0x3FFF);
  WriteWord(kControl, 0x8123);
  EXPECT_EQ(SMDVDP.Code, 0x09);
  EXPECT_EQ(SMDVDP.Address, 0xFFFF);
  SMD_VDP_GetRegisters(regs);
  EXPECT_EQ(regs[1], 0x00);
}

// Times (ticks since the machine was attached, which the test calls right
// after the load) at which the video chip raised the 68000's level-6
// interrupt, with the H counter and line at each.
// With a budget of 0 every processor event runs one step; with a large one
// an event runs the steps up to the next video event.
struct TRaise {
  uint64_t Tick;
  uint16_t H, V, Status;
};
std::vector<TRaise> RunAndWatchRaises(uint64_t ticks, int32_t budget, void (*atTick)(uint64_t) = nullptr,
                                      uint64_t when = 0) {
  std::vector<TRaise> out;
  uint64_t elapsed = 0;
  uint32_t last = SchedTime;
  uint8_t ipl = SMDCPU.IPL;
  bool done = false;
  CycleBudget = budget;
  while (elapsed < ticks) {
    Sched_RunNext();
    elapsed += SchedTime - last;
    last = SchedTime;
    if (atTick && !done && elapsed >= when) {
      atTick(elapsed);
      done = true;
    }
    if (SMDCPU.IPL == 6 && ipl != 6) out.push_back({elapsed, SMD_VDP_HCounter(), SMDVDP.V, SMDVDP.Status});
    ipl = SMDCPU.IPL;
  }
  return out;
}

TEST_F(SMDVideo, VerticalInterruptsComeAFrameApart) {
  WriteWord(kControl, 0x8124);
  const std::vector<TRaise> raises = RunAndWatchRaises(4 * kTicksPerFrame, 0x7FFFFFFF);
  ASSERT_GE(raises.size(), 3u);
  for (const TRaise& r : raises) {
    EXPECT_EQ(r.H & 0x1FF, 0x1EB) << "raised at dot $1EA";
    EXPECT_EQ(r.V, 0xF1) << "on the line after the first blank one";
    EXPECT_EQ(r.Status, 0x3408) << "in vertical blank";
  }
  for (size_t i = 1; i < raises.size(); i++) EXPECT_EQ(raises[i].Tick - raises[i - 1].Tick, kTicksPerFrame);
  // The first one: dot $1EA of the line after line $F0 counted from power-on
  // at tick 0 (dot n runs at tick 10 (n + 1)).
  EXPECT_EQ(raises[0].Tick, 10u * (0xF0 * 512 + 0x1EA + 1));
}

uint64_t EnabledAt = 0;
void EnableInterrupt(uint64_t tick) {
  EnabledAt = tick;
  WriteWord(kControl, 0x8124);
}

TEST_F(SMDVideo, ARequestWaitsUntilEnabledAndComesAtDot1EA) {
  // The request is raised at dot $1E6 of line $F1 (the first blank line)
  // while register 1 bit 5 is clear; it stays pending until the bit is set
  // and is then delivered at dot $1EA of the line it reaches first.
  const uint64_t enableAt = 10u * (0x100 * 512 + 0x123);
  const std::vector<TRaise> raises = RunAndWatchRaises(kTicksPerFrame, 0, EnableInterrupt, enableAt);
  EXPECT_TRUE(SMDVDP.Request == 0);
  ASSERT_EQ(raises.size(), 1u);
  EXPECT_GE(EnabledAt, enableAt);
  EXPECT_LT(EnabledAt, enableAt + 10);
  EXPECT_EQ(raises[0].H & 0x1FF, 0x1EB);
  EXPECT_EQ(raises[0].V, 0x101);
  EXPECT_EQ(raises[0].Tick, 10u * (0x100 * 512 + 0x1EA + 1));
}

TEST_F(SMDVideo, ResetSetsTheStatusAndKeepsTheRest) {
  WriteWord(kControl, 0x8124);
  RunAndWatchRaises(kTicksPerFrame, 0x7FFFFFFF);
  SMDVDP.Status = 0xFFFF;
  SMD_VDP_Reset();
  EXPECT_EQ(ReadWord(kControl), 0x3400);
  uint8_t regs[32];
  SMD_VDP_GetRegisters(regs);
  EXPECT_EQ(regs[1], 0x24);
}

}  // namespace
