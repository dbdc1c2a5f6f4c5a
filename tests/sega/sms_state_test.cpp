// Master System state files: a record with a value its unit cannot take
// refuses the whole file, which then changes nothing; crafted and broken
// files load safely; a file without the machine's own blocks still loads
// and gives one run whatever ran before.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "bench/runner_harness.h"
#include "frame/bus.h"
#include "frame/state.h"
#include "frame/video.h"
#include "sega/sms/sms_cpu.h"
#include "sega/sms/sms_gate.h"
#include "sega/sms/sms_vdp.h"
#include "shell/frameloop.h"
#include "tests/sega/sms_image.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Offset of the first record with this tag's data in a state file, or -1.
long RecordData(const Bytes& file, const char* tag, uint32_t* size = nullptr) {
  for (size_t at = 0; at + 8 <= file.size();) {
    const uint32_t n = file[at + 4] | file[at + 5] << 8 | file[at + 6] << 16 | static_cast<uint32_t>(file[at + 7]) << 24;
    if (std::memcmp(&file[at], tag, 4) == 0) {
      if (size) *size = n;
      return static_cast<long>(at + 8);
    }
    at += 8 + n;
  }
  return -1;
}

Bytes WithoutRecord(const Bytes& file, const char* tag) {
  uint32_t n = 0;
  const long at = RecordData(file, tag, &n);
  if (at < 0) return file;
  Bytes out(file.begin(), file.begin() + (at - 8));
  out.insert(out.end(), file.begin() + at + n, file.end());
  return out;
}

class SMSState : public ::testing::Test {
 protected:
  void SetUp() override {
    TRunnerOptions o;
    o.Image = smsimage::DemoImage(temp);
    std::string error;
    ASSERT_TRUE(Runner_Load(o, error)) << error;
    Runner_HoldButtons(0x80);
    for (int i = 0; i < 40; i++) Main_RunFrame();
    Runner_HoldButtons(0);
    ASSERT_TRUE(State_SaveFile(ImageName));
    file = testing_support::ReadFile(State_FileName(ImageName));
    ASSERT_GT(RecordData(file, "VDPX"), 0);
  }
  // The state saved now, its date cleared.
  Bytes SavedState() {
    EXPECT_TRUE(State_SaveFile(ImageName));
    Bytes saved = testing_support::ReadFile(State_FileName(ImageName));
    std::fill(saved.begin() + 8 + 34, saved.begin() + 8 + 38, 0);
    return saved;
  }
  // Writes the bytes as the image's state file, loads it and runs frames.
  bool LoadAndRun(const Bytes& bytes, int frames = 5) {
    testing_support::WriteFile(State_FileName(ImageName), bytes);
    const bool loaded = State_LoadFile(ImageName);
    for (int i = 0; i < frames; i++) Main_RunFrame();
    return loaded;
  }

  testing_support::TempFolders temp;
  Bytes file;
};

// One value out of range in a real state: the file is refused with the
// record and the reason, "State loaded." is not logged, and the machine runs
// on exactly as it would have without the attempt.
TEST_F(SMSState, ValuesOutOfRangeRefuseTheFile) {
  struct Row {
    const char* Tag;
    uint32_t Offset;
    std::vector<uint8_t> Bytes;
    const char* Reason;
  } rows[] = {
      {"CPU1", 0, {0xF0, 0x01}, "step index out of range"},
      {"VDP1", 2, {0x00, 0x02}, "V counter out of range"},
      {"VDP1", 60, {4}, "access code or byte select out of range"},
      {"VDP1", 87, {9}, "sprite count out of range"},
      {"VDP1", 140, {4}, "display state out of range"},
      {"PSG1", 3, {0x04}, "tone period or counter out of range"},
      {"PSG1", 22, {0x80}, "noise counter out of range"},
      {"PSG1", 28, {0x10}, "noise level or control out of range"},
      {"PSG1", 30, {0x10}, "latched register out of range"},
      {"VDPX", 0, {0xFF, 0x7F}, "output row out of range"},
      {"VDPX", 12, {8}, "line within the tile out of range"},
      {"SMSE", 1, {2}, "interrupt, NMI or pause line out of range"},
      {"SMSE", 4, {0, 0, 0, 0}, "event times out of range"},
      {"SMSE", 8, {11}, "event times out of range"},
      {"PSGX", 2, {0xC0, 0x0F}, "more waiting samples than the buffer holds"},
      {"PSGX", 11, {0x80}, "sound clock out of range"},
      {"VDPF", 5000, {0x41}, "a pixel's colour byte out of range"},
      {"SMSB", 1, {2}, "interrupt line out of range"},
      {"SMSB", 3, {0x40}, "pad bits out of range"},
  };
  ASSERT_TRUE(LoadAndRun(file, 0));
  const testing_support::TFrameCRCs straight = testing_support::RunFrameCRCs(5);
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.Tag << " +" << r.Offset);
    ASSERT_TRUE(LoadAndRun(file, 0));
    Bytes crafted = file;
    const long at = RecordData(crafted, r.Tag);
    ASSERT_GT(at, 0);
    std::copy(r.Bytes.begin(), r.Bytes.end(), crafted.begin() + at + r.Offset);
    testing_support::LogCapture log;
    EXPECT_FALSE(LoadAndRun(crafted, 0));
    EXPECT_TRUE(log.Contains("State file not loaded, record \"" + std::string(r.Tag) + "\": " + r.Reason + ": " +
                             State_FileName(ImageName)));
    EXPECT_FALSE(log.Contains("State loaded."));
    const testing_support::TFrameCRCs after = testing_support::RunFrameCRCs(5);
    EXPECT_EQ(after.Picture, straight.Picture);
    EXPECT_EQ(after.Sound, straight.Sound);
  }
  // The file as saved loads without a line in colour 12.
  testing_support::LogCapture log;
  EXPECT_TRUE(LoadAndRun(file));
  for (const auto& [colour, text] : log.Lines()) EXPECT_NE(colour, 12) << text;
}

// The working values come back from "VDPX" as saved, not as the restored
// counters would give them: an output row other than the V counter's
// (within range) is the row the next lines go to.
TEST_F(SMSState, TheSavedOutputRowIsRestored) {
  EXPECT_TRUE(LoadAndRun(file, 0));
  const int16_t derived = SMSVDP.OutputRow;
  Bytes crafted = file;
  const long at = RecordData(crafted, "VDPX");
  ASSERT_GT(at, 0);
  const int16_t row = static_cast<int16_t>(derived + 7);
  crafted[at] = static_cast<uint8_t>(row);
  crafted[at + 1] = static_cast<uint8_t>(row >> 8);
  EXPECT_TRUE(LoadAndRun(crafted, 0));
  EXPECT_EQ(SMSVDP.OutputRow, row);
}

// The interrupt line between the frame request and its rise (the request
// set, the line still low until dot 0x1EA), the byte on the data bus and
// the pads as last read come back as saved, not as the loaded registers or
// what ran before would give them.
TEST_F(SMSState, BusByteInterruptLineAndPadsComeBack) {
  ASSERT_TRUE(LoadAndRun(file, 0));
  SMSVDP.Reg[1] |= 0x20;
  SMSVDP.Requests |= 0x80;
  SMSInterruptLine = 0;
  DataBus = 0x5A;
  SMSGate.Pad[0] = 0x11;
  SMSGate.Pad[1] = 0x22;
  ASSERT_TRUE(State_SaveFile(ImageName));
  SMSInterruptLine = 1;
  DataBus = 0;
  SMSGate.Pad[0] = SMSGate.Pad[1] = 0;
  ASSERT_TRUE(State_LoadFile(ImageName));
  EXPECT_EQ(SMSInterruptLine, 0);
  EXPECT_EQ(DataBus, 0x5A);
  EXPECT_EQ(SMSGate.Pad[0], 0x11);
  EXPECT_EQ(SMSGate.Pad[1], 0x22);
}

// The sound of the debugger's steps between frames comes back with the
// state: a few thousand T-states (their steps and sound clock), and more
// than the sound buffer cells a state holds (dropped at the next frame in
// both runs).
TEST_F(SMSState, SoundOfStepsBetweenFramesComesBack) {
  for (uint32_t tstates : {3000u, 700000u}) {
    SCOPED_TRACE(tstates);
    ASSERT_TRUE(LoadAndRun(file, 0));
    smsimage::RunTStates(tstates);
    ASSERT_TRUE(State_SaveFile(ImageName));
    const Bytes stepped = testing_support::ReadFile(State_FileName(ImageName));
    const testing_support::TFrameCRCs straight = testing_support::RunFrameCRCs(15);
    ASSERT_TRUE(LoadAndRun(file, 3));
    ASSERT_TRUE(LoadAndRun(stepped, 0));
    const testing_support::TFrameCRCs loaded = testing_support::RunFrameCRCs(15);
    EXPECT_EQ(loaded.Sound, straight.Sound);
    EXPECT_EQ(loaded.Picture, straight.Picture);
  }
}

// Records cut short and records of random bytes: whatever a block holds,
// the machine runs on without reading or writing outside its buffers.
TEST_F(SMSState, CraftedFilesLoadSafely) {
  for (size_t cut : {file.size() / 3, file.size() / 2, file.size() - 100, file.size() - 1}) {
    SCOPED_TRACE(cut);
    LoadAndRun(Bytes(file.begin(), file.begin() + cut));
  }
  std::mt19937 random(25);
  for (const char* tag : {"VDP1", "VDPX", "PSG1", "GATE", "SMSE", "CART", "BIOS", "CPU1", "PSGX", "SMSB"}) {
    uint32_t n = 0;
    const long at = RecordData(file, tag, &n);
    ASSERT_GT(at, 0) << tag;
    for (int pass = 0; pass < 8; pass++) {
      SCOPED_TRACE(testing::Message() << tag << " pass " << pass);
      Bytes crafted = file;
      for (uint32_t i = 0; i < n; i++) crafted[at + i] = static_cast<uint8_t>(random());
      LoadAndRun(crafted, 3);
    }
  }
}

// Without the machine's own blocks (a file of the blocks the chips define)
// the state still loads: the output row follows the restored V counter, and
// what the blocks would bring is set alike whatever ran before, so a load at
// once and one after other frames give the same run.
TEST_F(SMSState, FileWithoutTheMachinesBlocksStillLoads) {
  EXPECT_TRUE(LoadAndRun(file, 0));
  const int16_t row = SMSVDP.OutputRow;
  Bytes bare = file;
  for (const char* tag : {"VDPX", "SMSE", "SRAM", "PSGX", "VDPF", "SMSB"}) bare = WithoutRecord(bare, tag);
  ASSERT_LT(bare.size(), file.size());
  EXPECT_TRUE(LoadAndRun(bare, 0));
  EXPECT_EQ(SMSVDP.OutputRow, row);
  const uint8_t bus = DataBus;
  const testing_support::TFrameCRCs first = testing_support::RunFrameCRCs(4);
  const Bytes firstEnd = SavedState();
  // Other frames, and a T-state the debugger steps: the events stand at
  // other times from the frame's end.
  Runner_HoldButtons(0x42);
  for (int i = 0; i < 37; i++) Main_RunFrame();
  Runner_HoldButtons(0);
  smsimage::RunTStates(1);
  DataBus = static_cast<uint8_t>(~bus);
  EXPECT_TRUE(LoadAndRun(bare, 0));
  EXPECT_EQ(DataBus, bus);
  const testing_support::TFrameCRCs again = testing_support::RunFrameCRCs(4);
  EXPECT_EQ(again.Picture, first.Picture);
  EXPECT_EQ(again.Sound, first.Sound);
  EXPECT_TRUE(SavedState() == firstEnd) << "the state after the frames";
}

}  // namespace
