// Commodore 64 states: a bank-switching cartridge's bank comes back with
// the state and loads run the same frames; a state saved between two cycles
// of an instruction runs on as from the save; a file with values the
// machine cannot take is refused; the machine's memory starts clear
// whatever another machine left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bench/runner_harness.h"
#include "frame/bus.h"
#include "frame/ports.h"
#include "frame/state.h"
#include "loader/gamepak.h"
#include "shell/frameloop.h"
#include "frame/chip.h"
#include "systems/c64/c64_cartboards.h"
#include "systems/c64/c64_map.h"
#include "systems/c64/c64_vic.h"
#include "tests/systems/c64/c64_fixture.h"

namespace {

using c64test::Fill;
using c64test::Read;
using c64test::Write;

using c64test::RunFrames;
using c64test::TFrames;

class C64State : public ::testing::Test {
 protected:
  // An Ocean cartridge of 8 banks, and a program in RAM that walks through
  // them, painting the border with each bank's first byte and playing a
  // note whose pitch follows it.
  void StartOceanProgram() {
    std::vector<c64test::TChipPacket> banks;
    for (uint16_t b = 0; b < 8; b++) {
      banks.push_back({b, 0x8000, 0x2000});
      banks.push_back({b, 0xA000, 0x2000});
    }
    ASSERT_TRUE(c64test::LoadImage(temp, "ocean.crt", c64test::MakeCRT(5, 0, 0, banks)));
    ASSERT_TRUE(Chip_IsAttached(CRTOceanChip));
    c64test::StartCode(0x0200, {
                                   0xA9, 0x0F, 0x8D, 0x18, 0xD4,  // LDA #$0F; STA $D418
                                   0xA9, 0xF0, 0x8D, 0x06, 0xD4,  // LDA #$F0; STA $D406
                                   0xA9, 0x21, 0x8D, 0x04, 0xD4,  // LDA #$21; STA $D404
                                   0xE6, 0x02,                    // loop: INC $02
                                   0xD0, 0x02, 0xE6, 0x03,        // BNE +2; INC $03
                                   0xA5, 0x03, 0x29, 0x07,        // LDA $03; AND #7
                                   0x8D, 0x00, 0xDE,              // STA $DE00
                                   0xAD, 0x00, 0x80,              // LDA $8000
                                   0x8D, 0x20, 0xD0,              // STA $D020
                                   0x8D, 0x01, 0xD4,              // STA $D401
                                   0x4C, 0x0F, 0x02,              // JMP loop
                               });
  }
  uint32_t Bank() const { return C64Cart.ROMLBank / kC64BankSize; }
  testing_support::TempFolders temp;
  testing_support::LogCapture log;
};

TEST_F(C64State, TheCartridgeBankComesBackAndLoadsRunAlike) {
  StartOceanProgram();
  for (int i = 0; i < 40; i++) Main_RunFrame();
  ASSERT_TRUE(State_SaveFile(ImageName));
  const uint32_t saved = Bank();
  for (int i = 0; i < 7; i++) Main_RunFrame();
  Write(0xDE00, static_cast<uint8_t>(saved + 3));
  ASSERT_NE(Bank(), saved);
  ASSERT_TRUE(State_LoadFile(ImageName));
  EXPECT_EQ(Bank(), saved);
  // Read as the debugger does: the processor's next cycle takes the byte
  // its last read left on the bus.
  EXPECT_EQ(C64_Peek(0x8000), Fill(static_cast<uint16_t>(saved), 0));
  EXPECT_EQ(C64_Peek(0xA000), Fill(static_cast<uint16_t>(saved), 0)) << "the $A000 packet of the bank";
  TFrames a = RunFrames(40);
  ASSERT_TRUE(State_LoadFile(ImageName));
  TFrames b = RunFrames(40);
  EXPECT_EQ(a.Picture, b.Picture);
  EXPECT_EQ(a.Sound, b.Sound);
  EXPECT_TRUE(a.RAM == b.RAM);
  EXPECT_NE(a.Picture.front(), a.Picture.back()) << "the frames change as the banks do";
}

// The state file with one byte of a record's data changed.
void PatchState(const std::string& file, const char* tag, uint32_t offset, uint8_t value) {
  std::vector<uint8_t> bytes = testing_support::ReadFile(file);
  for (size_t at = 0; at + 8 <= bytes.size();) {
    const uint32_t size = Common_GetLE32(bytes.data() + at + 4);
    if (std::memcmp(bytes.data() + at, tag, 4) == 0) {
      ASSERT_LT(offset, size);
      bytes[at + 8 + offset] = value;
      testing_support::WriteFile(file, bytes);
      return;
    }
    at += 8 + size;
  }
  FAIL() << "no record " << tag;
}

// A state with one value the machine cannot take is refused with the
// reason before any of it is applied: the machine runs on as it would have
// without the attempt.
TEST_F(C64State, ValuesTheMachineCannotTakeAreRefused) {
  struct TCase {
    const char* Tag;
    uint32_t Offset;
    uint8_t Value;
    const char* Reason;
  };
  const TCase cases[] = {
      {"VIC2", 1, 0x05, "beam position out of range"},  // 1280 and more
      {"VIC2", 3, 0x02, "raster line out of range"},    // 512 and more
      {"C64E", 0, 33, "event times out of range"},      // the processor's next cycle
      {"C64E", 7, 0x01, "event times out of range"},    // the line's end 16 M ticks away
      {"C64E", 11, 0x01, "event times out of range"},   // CIA 1's time of day
      {"C64E", 15, 0x01, "event times out of range"},   // CIA 2's
      {"C64E", 21, 0x01, "sound resampler place out of range"},
      {"CPUW", 0, 0xFF, "processor step out of range"},
      {"CPUW", 12, 0x00, "bus cycle kind out of range"},
  };
  ASSERT_TRUE(c64test::LoadImage(temp, "demo.crt", testing_support::ReadFile(c64test::DemoImage())));
  Runner_HoldButtons(0x20);  // down: the band moves
  for (int i = 0; i < 10; i++) Main_RunFrame();
  ASSERT_TRUE(State_SaveFile(ImageName));
  const std::string file = State_FileName(ImageName);
  const std::vector<uint8_t> good = testing_support::ReadFile(file);
  const TFrames straight = RunFrames(20);
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Tag) + " byte " + std::to_string(c.Offset));
    testing_support::WriteFile(file, good);
    ASSERT_TRUE(State_LoadFile(ImageName));
    PatchState(file, c.Tag, c.Offset, c.Value);
    log.Clear();
    EXPECT_FALSE(State_LoadFile(ImageName));
    EXPECT_TRUE(log.Contains("State file not loaded, record \"" + std::string(c.Tag) + "\": " + c.Reason + ": " +
                             file));
    EXPECT_FALSE(log.Contains("State loaded."));
    const TFrames after = RunFrames(20);
    EXPECT_EQ(after.Picture, straight.Picture);
    EXPECT_EQ(after.Sound, straight.Sound);
    EXPECT_TRUE(after.RAM == straight.RAM);
  }
}

// The state saved now, its date cleared.
std::vector<uint8_t> SavedState() {
  EXPECT_TRUE(State_SaveFile(ImageName));
  std::vector<uint8_t> file = testing_support::ReadFile(State_FileName(ImageName));
  std::fill(file.begin() + 8 + 34, file.begin() + 8 + 38, 0);
  return file;
}

// The opcode just fetched: the processor's next step decodes it.
template <uint8_t Opcode>
bool AtDecodeOf() {
  return CPU_6502_AtDecode(C64CPU.Core) && DataBus == Opcode;
}

// States saved after each cycle of an instruction of the demo (a JSR in its
// interrupt handler, the INC of its frame counter), each loaded into the
// machine as the run from the point before left it (the first: after other
// frames with fire held): the state 200 cycles after the instruction, the
// frames after, their sound and the state at the end are those of the run
// from the saves. Inside these instructions the processor holds values
// between two cycles: the target's low byte of the JSR, the address and the
// byte being changed of the INC. The cycles run outside a frame add to the
// SID's samples that the next frame reads out.
TEST_F(C64State, SavedAtEachCycleOfAnInstructionTheRunGoesOnAsFromTheSave) {
  struct TStretch {
    const char* Name;
    bool (*Start)();
    int Cycles;
  };
  const TStretch stretches[] = {
      {"JSR", AtDecodeOf<0x20>, 6},
      {"INC zero page", AtDecodeOf<0xE6>, 5},
  };
  constexpr int kCheck = 200;
  constexpr int kFrames = 3;
  const std::vector<uint8_t> demo = testing_support::ReadFile(c64test::DemoImage());
  for (const TStretch& s : stretches) {
    SCOPED_TRACE(s.Name);
    ASSERT_TRUE(c64test::LoadImage(temp, "demo.crt", demo));
    Runner_HoldButtons(0x20);  // down: the band moves
    for (int i = 0; i < 10; i++) Main_RunFrame();
    for (int i = 0; i < 100000 && !s.Start(); i++) c64test::RunCycles(1);
    ASSERT_TRUE(s.Start());
    std::vector<std::vector<uint8_t>> states;
    for (int i = 0; i < s.Cycles; i++) {
      if (i) c64test::RunCycles(1);
      states.push_back(SavedState());
    }
    c64test::RunCycles(kCheck);
    const std::vector<uint8_t> check = SavedState();
    const TFrames straight = RunFrames(kFrames);
    const std::vector<uint8_t> end = SavedState();

    ASSERT_TRUE(c64test::LoadImage(temp, "demo.crt", demo));
    Runner_HoldButtons(0x10);  // fire: the rainbow turns round
    for (int i = 0; i < 7; i++) Main_RunFrame();
    Runner_HoldButtons(0x20);
    for (int point = 0; point < s.Cycles; point++) {
      SCOPED_TRACE("after cycle " + std::to_string(point + 1));
      testing_support::WriteFile(State_FileName(ImageName), states[point]);
      ASSERT_TRUE(State_LoadFile(ImageName));
      c64test::RunCycles(s.Cycles - 1 - point + kCheck);
      EXPECT_EQ(testing_support::StateDifference(SavedState(), check), "")
          << "the state " << kCheck << " cycles after the instruction";
      const TFrames loaded = RunFrames(kFrames);
      EXPECT_EQ(loaded.Picture, straight.Picture);
      EXPECT_EQ(loaded.Sound, straight.Sound);
      EXPECT_TRUE(loaded.RAM == straight.RAM);
      EXPECT_EQ(testing_support::StateDifference(SavedState(), end), "") << "the state at the end";
    }
  }
}

// A file of an earlier build has no "CPUW" and no "VICP": it was saved at
// an opcode fetch, which is made again with the bus holding 0, so even a
// fetch that nothing answers (Ultimax leaves $1000-$7FFF open) gives one
// run whatever the bus held before the load.
TEST_F(C64State, AnEarlierBuildsFileGivesOneRunWhateverRanBefore) {
  ASSERT_TRUE(c64test::LoadImage(temp, "demo.crt", testing_support::ReadFile(c64test::DemoImage())));
  for (int i = 0; i < 5; i++) Main_RunFrame();
  ASSERT_TRUE(State_SaveFile(ImageName));
  const std::string file = State_FileName(ImageName);
  std::vector<uint8_t> bytes = testing_support::ReadFile(file);
  for (const char* tag : {"CPUW", "VICP"}) {
    for (size_t at = 0; at + 8 <= bytes.size();) {
      const uint32_t size = Common_GetLE32(bytes.data() + at + 4);
      if (std::memcmp(bytes.data() + at, tag, 4) == 0) {
        bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                    bytes.begin() + static_cast<std::ptrdiff_t>(at + 8 + size));
        break;
      }
      at += 8 + size;
    }
  }
  testing_support::WriteFile(file, bytes);
  PatchState(file, "6510", 5, 0x20);  // PC $20xx
  std::vector<TFrames> runs;
  for (uint8_t bus : {0x00, 0xEA}) {
    DataBus = bus;
    ASSERT_TRUE(State_LoadFile(ImageName));
    runs.push_back(RunFrames(5));
  }
  EXPECT_EQ(runs[0].Picture, runs[1].Picture);
  EXPECT_EQ(runs[0].Sound, runs[1].Sound);
  EXPECT_TRUE(runs[0].RAM == runs[1].RAM);
}

// A time-of-day write begun before a save goes on after the load: the
// tenths' write hands over the hours, minutes and seconds written before
// the save, whatever was written in between.
TEST_F(C64State, TheTimeOfDayWriteLatchComesBack) {
  ASSERT_TRUE(c64test::LoadMachine(temp));
  Write(0xDC0B, 0x11);  // hours: the write latch holds the clock
  Write(0xDC0A, 0x22);
  Write(0xDC09, 0x33);
  ASSERT_TRUE(State_SaveFile(ImageName));
  Write(0xDC0B, 0x05);
  Write(0xDC0A, 0x06);
  Write(0xDC09, 0x07);
  Write(0xDC08, 0x08);  // the clock runs again: 05:06:07.8
  ASSERT_TRUE(State_LoadFile(ImageName));
  Write(0xDC08, 0x09);
  EXPECT_EQ(Read(0xDC0B), 0x11);
  EXPECT_EQ(Read(0xDC0A), 0x22);
  EXPECT_EQ(Read(0xDC09), 0x33);
  EXPECT_EQ(Read(0xDC08), 0x09);
}

// Work RAM and colour RAM hold nothing another machine left: their files,
// when present, give the first bytes, and the rest is 0.
TEST_F(C64State, WorkAndColourRAMStartClear) {
  std::memset(WorkRAM, 0xAA, kWorkRAMSize);
  std::memset(VideoRAM, 0xAA, kVideoRAMSize);
  ASSERT_TRUE(c64test::LoadMachine(temp));
  EXPECT_EQ(Bus_DebugRead(0x4000), 0x00);
  EXPECT_EQ(Bus_DebugRead(0xD800), 0x00);
  for (uint32_t i = 0; i < kC64WorkRAMSize; i++) ASSERT_EQ(WorkRAM[i], 0) << i;
  for (uint32_t i = 0; i < 1024; i++) ASSERT_EQ(VideoRAM[i], 0) << i;

  testing_support::WriteFile(temp.Path("data/morvane/c64/wram.bin"), std::vector<uint8_t>(16, 0x11));
  testing_support::WriteFile(temp.Path("data/morvane/c64/vram.bin"), std::vector<uint8_t>(4, 0x22));
  std::memset(WorkRAM, 0xAA, kWorkRAMSize);
  std::memset(VideoRAM, 0xAA, kVideoRAMSize);
  ASSERT_TRUE(c64test::LoadMachine(temp));
  EXPECT_EQ(WorkRAM[15], 0x11);
  EXPECT_EQ(WorkRAM[16], 0x00);
  EXPECT_EQ(Read(0xD803), 0x22);
  EXPECT_EQ(Read(0xD804), 0x00);
}

// The firmware buffers and the keyboard table keep nothing of an earlier
// load when their files are missing (the log names each missing file).
TEST_F(C64State, MissingFirmwareLeavesEmptyBuffers) {
  std::memset(C64_KernalROM, 0xAA, kC64KernalSize);
  std::memset(C64_BasicROM, 0xAA, kC64BasicSize);
  std::memset(C64_CharROM, 0xAA, kC64CharSize);
  std::memset(KeyboardTable, 0xAA, sizeof(KeyboardTable));
  ASSERT_TRUE(c64test::LoadMachine(temp));
  EXPECT_EQ(Bus_DebugRead(0xE000), 0x00) << "KERNAL";
  EXPECT_EQ(Bus_DebugRead(0xA000), 0x00) << "BASIC";
  EXPECT_EQ(C64_VIC_ReadByte(0x1000), 0x00) << "character ROM";
  for (uint32_t i = 0; i < sizeof(KeyboardTable); i++) ASSERT_EQ(KeyboardTable[i], 0) << i;
  for (const char* name : {"c64/kernal.bin", "c64/basic.bin", "c64/character.bin"}) {
    bool named = false;
    for (const auto& line : log.Lines())
      named |= line.first == 12 && line.second.find("file not found: ") == 0 && line.second.find(name) != std::string::npos;
    EXPECT_TRUE(named) << name;
  }
}

}  // namespace
