// Save states and the Reset command with the Super FX and the SA-1 at work:
// a state saved with the chip in the middle of its program (or of a
// character conversion) loads back to the same next frames; files without
// the extra blocks still load; crafted blocks refuse the file and change
// nothing; the Reset command gives the reset values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frame/chip.h"
#include "frame/sched.h"
#include "frame/sram.h"
#include "frame/state.h"
#include "sfc/chips/gsu.h"
#include "sfc/chips/sa1.h"
#include "sfc/sfc_cpu.h"
#include "shell/frameloop.h"
#include "tests/sfc/chips/cart_fixture.h"
#include "tests/sfc/state_refusal.h"

namespace {

using sfc_chips::Cartridge;

// Offset of the data of the block with `tag` in a state file (0: none).
size_t BlockData(const std::vector<uint8_t>& file, const char* tag) {
  size_t at = 0;
  while (at + 8 <= file.size()) {
    const uint32_t size = file[at + 4] | (file[at + 5] << 8) | (file[at + 6] << 16) | (file[at + 7] << 24);
    if (std::memcmp(file.data() + at, tag, 4) == 0) return at + 8;
    at += 8 + size;
  }
  return 0;
}

// A state file without the block `tag`.
std::vector<uint8_t> WithoutBlock(std::vector<uint8_t> file, const char* tag) {
  const size_t data = BlockData(file, tag);
  if (!data) return file;
  const uint32_t size = file[data - 4] | (file[data - 3] << 8) | (file[data - 2] << 16) | (file[data - 1] << 24);
  file.erase(file.begin() + static_cast<long>(data - 8), file.begin() + static_cast<long>(data + size));
  return file;
}

// ---- Super FX ----

// The chip's loop, in bank $01: R0 counts down (the cache's copy of the
// line) or up (the ROM's), each value stored at the next word of a 4 KB
// ring.
const std::vector<uint8_t> kLoop = {
    0xF0, 0x00, 0x00,  // IWT R0, #0
    0xF1, 0x00, 0x00,  // IWT R1, #0
    0xF2, 0xFE, 0x0F,  // IWT R2, #$0FFE
    0xD0,              // loop: INC R0
    0x31,              // STW (R1)
    0xD1, 0xD1,        // INC R1, INC R1
    0x21, 0x72,        // WITH R1; AND R2
    0x05, 0xF8,        // BRA loop
    0x01,              // NOP
};

struct GSUState_ : Cartridge {
  GSUState_() {
    Header(0x20, 0x14, 0x00, 0x05);
    Put(0x8000, kLoop);
  }
  // CBR 0, line 0 uploaded with DEC R0 in place of INC R0, then the start.
  void Start() {
    Load();
    Write(0x3030, 0x00);
    for (int i = 0; i < 16; i++) Write(0x3100 + i, i == 9 ? 0xE0 : kLoop[i]);
    Write(0x3034, 0x01);
    Write(0x303A, 0x10);
    Write(0x301E, 0x00);
    Write(0x301F, 0x00);
  }
  struct Snapshot {
    std::vector<uint8_t> RAM;
    uint16_t R[16];
    uint16_t SFR;
  };
  static Snapshot Take() {
    Snapshot s{std::vector<uint8_t>(SRAMBuffer, SRAMBuffer + 0x2000), {}, GSUState.SFR};
    std::memcpy(s.R, GSUState.R, sizeof(s.R));
    return s;
  }
  static void Frames(int n) {
    for (int i = 0; i < n; i++) Main_RunFrame();
  }
  // How R0 moves in one batch: down while the uploaded line runs, up from
  // the ROM's.
  static int Direction() {
    const uint16_t before = GSUState.R[0];
    const uint32_t due = GSUEvent.Due;
    while (GSUEvent.Due == due) Line();
    return static_cast<int16_t>(GSUState.R[0] - before) < 0 ? -1 : 1;
  }
};

TEST_F(GSUState_, SavedMidProgramTheNextFramesAreTheSame) {
  Start();
  Frames(2);
  for (int i = 0; i < 37; i++) Line();  // a state saved inside a frame
  ASSERT_TRUE(State_SaveFile(image));
  Frames(3);
  const Snapshot want = Take();
  ASSERT_TRUE(State_LoadFile(image));
  Frames(3);
  const Snapshot got = Take();
  EXPECT_TRUE(got.RAM == want.RAM);
  EXPECT_EQ(std::memcmp(got.R, want.R, sizeof(got.R)), 0);
  EXPECT_EQ(got.SFR, want.SFR);
}

// Saved inside a line and loaded at another point: the chip's next batch
// is as far away as it was at the save.
TEST_F(GSUState_, TheEventDelayComesBack) {
  Start();
  Frames(1);
  for (int i = 0; i < 100; i++) Sched_RunNext();
  ASSERT_TRUE(Sched_IsPending(GSUEvent));
  const uint32_t left = GSUEvent.Due - SchedTime;
  ASSERT_TRUE(State_SaveFile(image));
  for (int i = 0; i < 37; i++) Sched_RunNext();
  ASSERT_NE(GSUEvent.Due - SchedTime, left);
  ASSERT_TRUE(State_LoadFile(image));
  EXPECT_EQ(GSUEvent.Due - SchedTime, left);
}

TEST_F(GSUState_, AFileWithoutTheExtraBlockLeavesNoLineValid) {
  Start();
  Frames(2);
  EXPECT_EQ(Direction(), -1) << "the uploaded line: DEC";
  ASSERT_TRUE(State_SaveFile(image));
  const std::string file = State_FileName(image);
  const std::vector<uint8_t> good = testing_support::ReadFile(file);
  // As written before "GSUX" and the machine's "SFCM" existed.
  testing_support::WriteFile(file, WithoutBlock(WithoutBlock(good, "GSUX"), "SFCM"));
  Write(0x3002, 0x77);  // an even register byte waits in the write latch
  Sched_RequeueIn(GSUEvent, 1000);
  ASSERT_TRUE(State_LoadFile(image));
  EXPECT_EQ(GSUState.CacheValid, 0u);
  EXPECT_EQ(GSUState.Sreg, 0);
  EXPECT_EQ(GSUState.WriteLatch, 0) << "as at power-on, not as before the load";
  EXPECT_EQ(GSUEvent.Due - SchedTime, kGSUEventDelay) << "the next batch a line ahead, as at power-on";
  EXPECT_EQ(Direction(), 1) << "the line came back from the ROM: INC";
  // With the block the uploaded line stays.
  testing_support::WriteFile(file, good);
  ASSERT_TRUE(State_LoadFile(image));
  EXPECT_EQ(Direction(), -1);
}

TEST_F(GSUState_, LoadDerivesThePlotRoutinesAndBudgetFromSCMRAndCLSR) {
  Start();
  Write(0x3039, 0x01);
  Write(0x303A, 0x13);  // 8 bits per pixel
  ASSERT_TRUE(State_SaveFile(image));
  Write(0x3039, 0x00);
  Write(0x303A, 0x10);
  ASSERT_TRUE(State_LoadFile(image));
  EXPECT_EQ(GSUState.StepBudget, 600);
  Write(0x303A, 0x13);
  const TGSUPlotProc eightBits = GSUState.PlotProc;
  Write(0x303A, 0x10);
  ASSERT_TRUE(State_LoadFile(image));
  EXPECT_EQ(GSUState.PlotProc, eightBits);
}

// Register numbers past R15 and a batch further than a line away refuse
// the file; the chip goes on as it stood.
TEST_F(GSUState_, ACraftedExtraBlockIsRefused) {
  Start();
  Frames(1);
  ASSERT_TRUE(State_SaveFile(image));
  const std::vector<uint8_t> file = testing_support::ReadFile(State_FileName(image));
  const Snapshot before = Take();
  const uint32_t due = GSUEvent.Due;
  sfc_states::ExpectRecordRefused(image, file, "GSUX", 516, {16}, "register number out of range");  // source
  sfc_states::ExpectRecordRefused(image, file, "GSUX", 517, {16}, "register number out of range");  // destination
  sfc_states::ExpectRecordRefused(image, file, "GSUX", 519, {0xFF, 0xFF, 0xFF, 0xFF}, "event time out of range");
  EXPECT_EQ(GSUEvent.Due, due);
  const Snapshot after = Take();
  EXPECT_EQ(std::memcmp(after.R, before.R, sizeof(after.R)), 0);
  EXPECT_NE(Read(0x3030) & GSU_SFR_GO, 0) << "still running";
}

TEST_F(GSUState_, ResetGivesTheResetValues) {
  Start();
  Write(0x3037, 0x80);
  Write(0x3038, 0x12);
  Write(0x3039, 0x01);
  Frames(2);
  GSUState.SFR = GSU_SFR_Z | GSU_SFR_GO | GSU_SFR_R | GSU_SFR_ALT1 | GSU_SFR_IRQ;
  const uint16_t r0 = GSUState.R[0], r5 = GSUState.R[5];
  Chip_ResetAll();
  EXPECT_EQ(GSUState.R[1], 0);
  EXPECT_EQ(GSUState.R[2], 0);
  EXPECT_EQ(GSUState.R[15], 0);
  EXPECT_EQ(GSUState.CBR, 0);
  EXPECT_EQ(GSUState.SFR, GSU_SFR_Z) << "Z, CY, S, OV survive; GO, R, prefixes and IRQ do not";
  EXPECT_EQ(GSUState.R[0], r0);
  EXPECT_EQ(GSUState.R[5], r5);
  EXPECT_EQ(GSUState.PBR, 0x01) << "PBR is kept";
  EXPECT_EQ(GSUState.CFGR, 0);
  EXPECT_EQ(GSUState.SCBR, 0);
  EXPECT_EQ(GSUState.SCMR, 0);
  EXPECT_EQ(GSUState.CacheValid, 0u);
  EXPECT_EQ(GSUState.StepBudget, 300);
  EXPECT_TRUE(Sched_IsPending(GSUEvent));
  const uint32_t ramBefore = SRAMBuffer[2];
  Frames(1);
  EXPECT_EQ(SRAMBuffer[2], ramBefore) << "stopped";
}

// ---- SA-1 ----

struct SA1State_ : Cartridge {
  SA1State_() { Header(0x23, 0x35, 0x05); }
  // The SA-1 runs LDA #$EA over and over in I-RAM $0000-$06FB, then JMP
  // $0000; type 1 converts a 4-bit virtual bitmap from BW-RAM $1000 into
  // I-RAM $0700.
  void Start() {
    Load();
    for (int i = 0; i < 0x6FC; i++) SA1.IRAM[i] = (i & 1) ? 0xEA : 0xA9;
    SA1.IRAM[0x6FC] = 0x4C;
    SA1.IRAM[0x6FD] = 0x00;
    SA1.IRAM[0x6FE] = 0x00;
    for (uint32_t i = 0; i < 0x8000; i++) SRAMBuffer[i] = static_cast<uint8_t>(i * 7 + (i >> 7));
    Write16(0x2203, 0x0000);
    Write(0x2200, 0x00);
    // Type 1 from BW-RAM $1000: 4 bits, 4 characters a line, into I-RAM $0700.
    Write(0x2231, 0x09);
    SA1_WriteRegister(0x30, 0xB0, SA1_BY_SA1);
    Write16(0x2232, 0x1000);
    Write(0x2234, 0x40);
    Write(0x2235, 0x00);
    Write(0x2236, 0x07);
  }
  // n bytes of the converted stream.
  static std::vector<uint8_t> Stream(int n) {
    std::vector<uint8_t> v;
    for (int i = 0; i < n; i++) v.push_back(Read(0x400000));
    return v;
  }
  static void Frames(int n) {
    for (int i = 0; i < n; i++) Main_RunFrame();
  }
};

TEST_F(SA1State_, SavedMidConversionTheNextBytesAndFramesAreTheSame) {
  Start();
  Frames(1);
  Stream(45);  // into the second character
  ASSERT_TRUE(State_SaveFile(image));
  const std::vector<uint8_t> stream = Stream(200);
  Frames(2);
  T65816Registers want;
  SA1_GetRegisters(want);
  const uint16_t wait = SA1.Wait;
  ASSERT_TRUE(State_LoadFile(image));
  EXPECT_EQ(SA1.Type1, 1);
  EXPECT_EQ(SA1.Index, 13);
  EXPECT_EQ(Stream(200), stream);
  Frames(2);
  T65816Registers got;
  SA1_GetRegisters(got);
  EXPECT_EQ(std::memcmp(&got, &want, sizeof(got)), 0)
      << std::hex << got.PC << " " << want.PC << " " << got.A << " " << want.A << " step " << SA1CPU.Step;
  EXPECT_EQ(SA1.Wait, wait);
}

TEST_F(SA1State_, AFileWithoutTheExtraBlockEndsTheConversion) {
  Start();
  Stream(5);
  ASSERT_TRUE(State_SaveFile(image));
  const std::string file = State_FileName(image);
  testing_support::WriteFile(file, WithoutBlock(testing_support::ReadFile(file), "SA1X"));
  SA1.Class = SA1_CLASS_BWRAM;
  SA1.NMIPending = 1;
  ASSERT_TRUE(State_LoadFile(image));
  EXPECT_EQ(SA1.Type1, 0);
  EXPECT_EQ(SA1.Index, 0);
  EXPECT_EQ(SA1.Class, SA1_CLASS_NONE) << "the working values of power-on, not those before the load";
  EXPECT_EQ(SA1.NMIPending, 0);
  EXPECT_EQ(Read(0x400123), SRAMBuffer[0x123]);
  Frames(1);
}

// Values the SA-1 cannot take refuse the file; the SA-1 and its conversion
// go on as they stood.
TEST_F(SA1State_, CraftedBlocksAreRefused) {
  Start();
  Frames(1);
  ASSERT_TRUE(State_SaveFile(image));
  const std::vector<uint8_t> file = testing_support::ReadFile(State_FileName(image));
  const char* const kStep = "65816 step or operation out of range";
  const struct {
    const char* tag;
    size_t at;
    std::vector<uint8_t> bytes;
    const char* reason;
  } patches[] = {
      {"SA-1", 0, {0xB2, 0x01, 0x00, 0x00}, kStep},  // micro-step index past the table
      {"SA-1", 0, {0xFF, 0xFF, 0xFF, 0x7F}, kStep},  // far out
      {"SA1X", 0, {0, 0}, "wait counter 0"},
      {"SA1X", 4, {40}, "working value out of range"},  // bit position
      {"SA1X", 7, {200}, "conversion index out of range"},  // read index
      {"SA1X", 6, {40}, "conversion index out of range"},   // character counter
      {"SA1X", 8, {0xFF, 0xFF, 0, 0}, "event time out of range"},
  };
  T65816Registers before;
  SA1_GetRegisters(before);
  const uint8_t type1 = SA1.Type1, index = SA1.Index;
  for (const auto& p : patches) sfc_states::ExpectRecordRefused(image, file, p.tag, p.at, p.bytes, p.reason);
  T65816Registers after;
  SA1_GetRegisters(after);
  EXPECT_EQ(std::memcmp(&before, &after, sizeof(before)), 0);
  EXPECT_EQ(SA1.Type1, type1);
  EXPECT_EQ(SA1.Index, index);
  EXPECT_TRUE(Sched_IsPending(SA1Event));
}

TEST_F(SA1State_, ResetGivesTheResetValues) {
  Start();
  Write(0x2220, 0x84);
  Write(0x2229, 0xFF);
  Write(0x2224, 0x03);
  Frames(1);
  Chip_ResetAll();
  EXPECT_EQ(SA1.CCNT, 0x20);
  EXPECT_EQ(SA1.XB[0], 0);
  EXPECT_EQ(SA1.XB[1], 1);
  EXPECT_EQ(SA1.XB[2], 2);
  EXPECT_EQ(SA1.XB[3], 3);
  EXPECT_EQ(SA1.SIWP, 0);
  EXPECT_EQ(SA1.BMAPS, 0);
  EXPECT_EQ(SA1.CDMA, 0);
  EXPECT_EQ(SA1.DCNT, 0);
  EXPECT_EQ(SA1.BWPA, 0xFF);
  EXPECT_EQ(SA1.Type1, 0);
  EXPECT_FALSE(Sched_IsPending(SA1Event));
  EXPECT_EQ(SA1CPU.Step, 2u);
  EXPECT_EQ(SA1.Wait, 1);
  EXPECT_EQ(SFCBankMap[1], SFC_ROMPage(0)) << "CXB 0 again";
  EXPECT_EQ(Read(0x400123), SRAMBuffer[0x123]) << "no conversion";
}

}  // namespace
