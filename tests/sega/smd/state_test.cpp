// Mega Drive states: a loaded state runs on exactly as the machine did when
// it was saved (processor, video chip phase, I/O, sound RAM); colours follow
// the loaded colour RAM; files without the machine's block still load, and
// a file with a record that does not fit is refused whole.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/runner_harness.h"
#include "frame/bus.h"
#include "frame/common.h"
#include "frame/crc32.h"
#include "frame/image.h"
#include "frame/state.h"
#include "sega/smd/smd.h"
#include "sega/smd/smd_apu.h"
#include "sega/smd/smd_cpu.h"
#include "sega/smd/smd_io.h"
#include "sega/smd/smd_vdp.h"
#include "shell/frameloop.h"
#include "tests/support/test_support.h"

namespace {

std::string DemoImage() { return testing_support::SourceFolder() + "/demo/smd/smd-demo.md"; }

void LoadDemo() {
  TRunnerOptions o;
  o.Image = DemoImage();
  std::string error;
  ASSERT_TRUE(Runner_Load(o, error)) << error;
}

// What a frame leaves: work RAM, sound RAM, the processor's registers and
// the video chip's counters.
struct TFrameEnd {
  uint32_t WorkRAM, SoundRAM, PC, D0, D1, A0;
  uint16_t H, V;
  uint8_t DataPort, BusRequest;
  bool operator==(const TFrameEnd&) const = default;
};

std::vector<TFrameEnd> RunFrames(int n) {
  std::vector<TFrameEnd> out;
  for (int i = 0; i < n; i++) {
    Main_RunFrame();
    out.push_back({CRC32_Update(0, WorkRAM, kSMDWorkRAMSize), CRC32_Update(0, SMDSoundRAM, kSMDSoundRAMSize),
                   SMDCPU.PC, SMDCPU.R[0], SMDCPU.R[1], SMDCPU.R[8], SMD_VDP_HCounter(), SMDVDP.V,
                   SMDIO.DataPort1, SMDIO.BusRequest});
  }
  return out;
}

// The records of a state file: offset of each tag.
size_t FindRecord(const std::vector<uint8_t>& file, const char* tag) {
  size_t at = 0;
  while (at + 8 <= file.size()) {
    if (std::memcmp(file.data() + at, tag, 4) == 0) return at;
    at += 8 + Common_GetLE32(file.data() + at + 4);
  }
  return std::string::npos;
}

// The file with the record's data replaced by data.
std::vector<uint8_t> ReplaceRecord(const std::vector<uint8_t>& file, const char* tag,
                                   const std::vector<uint8_t>& data) {
  const size_t at = FindRecord(file, tag);
  EXPECT_NE(at, std::string::npos) << tag;
  const uint32_t size = Common_GetLE32(file.data() + at + 4);
  std::vector<uint8_t> out(file.begin(), file.begin() + static_cast<long>(at));
  uint8_t head[8];
  std::memcpy(head, tag, 4);
  Common_PutLE32(head + 4, static_cast<uint32_t>(data.size()));
  out.insert(out.end(), head, head + 8);
  out.insert(out.end(), data.begin(), data.end());
  out.insert(out.end(), file.begin() + static_cast<long>(at + 8 + size), file.end());
  return out;
}

std::vector<uint8_t> RecordData(const std::vector<uint8_t>& file, const char* tag) {
  const size_t at = FindRecord(file, tag);
  if (at == std::string::npos) return {};
  const uint32_t size = Common_GetLE32(file.data() + at + 4);
  return std::vector<uint8_t>(file.begin() + static_cast<long>(at + 8),
                              file.begin() + static_cast<long>(at + 8 + size));
}

TEST(SMDState, LoadRunsOnAsTheSavedMachineDid) {
  testing_support::TempFolders temp;
  LoadDemo();
  // Save in the middle of the demo's work, between two interrupts.
  for (int i = 0; i < 97; i++) Main_RunFrame();
  ASSERT_TRUE(State_SaveFile(ImageName));
  const std::vector<TFrameEnd> first = RunFrames(40);
  // Run on, change what the state holds, then load.
  for (int i = 0; i < 13; i++) Main_RunFrame();
  SMDIO.DataPort1 = 0x00;
  SMDIO.BusRequest = 0x01;
  std::memset(SMDSoundRAM, 0xEE, kSMDSoundRAMSize);
  ASSERT_TRUE(State_LoadFile(ImageName));
  EXPECT_EQ(RunFrames(40), first);
}

TEST(SMDState, BlocksOfTheMachine) {
  testing_support::TempFolders temp;
  LoadDemo();
  for (int i = 0; i < 10; i++) Main_RunFrame();
  ASSERT_TRUE(State_SaveFile(ImageName));
  const std::vector<uint8_t> file = testing_support::ReadFile(State_FileName(ImageName));
  EXPECT_EQ(RecordData(file, "CPU1").size(), 126u);
  EXPECT_EQ(RecordData(file, "WRAM").size(), 65536u);
  EXPECT_EQ(RecordData(file, "VDP2").size(), 171u);
  EXPECT_EQ(RecordData(file, "VRAM").size(), 65536u);
  const std::vector<uint8_t> machine = RecordData(file, "SMDM");
  ASSERT_EQ(machine.size(), 16u + 8192u);
  EXPECT_EQ(machine[0], 1);
  EXPECT_EQ(machine[2], 0x40) << "data port 1 with TH high";
  EXPECT_EQ(std::vector<uint8_t>(machine.begin() + 16, machine.end()),
            std::vector<uint8_t>(SMDSoundRAM, SMDSoundRAM + kSMDSoundRAMSize));
  // The demo set register 1 to $24 and the increment to 2.
  const std::vector<uint8_t> vdp = RecordData(file, "VDP2");
  EXPECT_EQ(vdp[4 + 1], 0x24);
  EXPECT_EQ(vdp[4 + 15], 0x02);
  EXPECT_EQ(Common_GetLE16(vdp.data() + 36 + 4), 0x00E0) << "colour 2 of the demo's palette";
}

TEST(SMDState, ColorTableFollowsTheLoadedColourRAM) {
  testing_support::TempFolders temp;
  LoadDemo();
  for (int i = 0; i < 10; i++) Main_RunFrame();
  ASSERT_TRUE(State_SaveFile(ImageName));
  std::vector<uint32_t> saved(ColorTable, ColorTable + 64);
  ASSERT_EQ(saved[3], 0x000000E0u) << "colour 3 of the demo's palette ($0E00: blue 7)";
  for (int i = 0; i < 64; i++) {
    SMDVDP.CRAM[i] = 0x0222;
    ColorTable[i] = 0x00123456;
  }
  ASSERT_TRUE(State_LoadFile(ImageName));
  for (int i = 0; i < 64; i++) {
    EXPECT_EQ(ColorTable[i], SMD_VDP_ColourOf(SMDVDP.CRAM[i])) << i;
    EXPECT_EQ(ColorTable[i], saved[i]) << i;
  }
}

class SMDStateFile : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadDemo();
    for (int i = 0; i < 10; i++) Main_RunFrame();
    ASSERT_TRUE(State_SaveFile(ImageName));
    file_ = testing_support::ReadFile(State_FileName(ImageName));
    expected_ = RunFrames(20);
  }
  // Loads bytes as the image's state file.
  bool LoadBytes(const std::vector<uint8_t>& bytes) {
    testing_support::WriteFile(State_FileName(ImageName), bytes);
    return State_LoadFile(ImageName);
  }
  testing_support::TempFolders temp_;
  std::vector<uint8_t> file_;
  std::vector<TFrameEnd> expected_;
};

// Without its last record the file still loads; the video chip's next dot
// is then one dot ahead, so the frames go on (nearly) as before.
TEST_F(SMDStateFile, AFileWithoutTheMachineBlockLoads) {
  const size_t at = FindRecord(file_, "SMDM");
  ASSERT_NE(at, std::string::npos);
  std::vector<uint8_t> noMachine(file_.begin(), file_.begin() + static_cast<long>(at));
  testing_support::LogCapture log;
  ASSERT_TRUE(LoadBytes(noMachine));
  EXPECT_FALSE(log.Contains("SMDM"));
  const std::vector<TFrameEnd> after = RunFrames(20);
  EXPECT_EQ(after.back().V == expected_.back().V || after.back().V == expected_.back().V + 1, true);
}

// A record of another size or with a value out of range refuses the whole
// file: the reason is logged, "State loaded." is not, and the machine runs
// on exactly as it would have without the attempt.
TEST_F(SMDStateFile, RecordsThatDoNotFitAreRefused) {
  const std::vector<uint8_t> vdp = RecordData(file_, "VDP2");
  const std::vector<uint8_t> machine = RecordData(file_, "SMDM");
  const std::vector<uint8_t> cpu = RecordData(file_, "CPU1");
  struct TCase {
    const char* Tag;
    std::vector<uint8_t> Data;
    const char* Reason;
  };
  auto with = [](std::vector<uint8_t> data, size_t at, std::vector<uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), data.begin() + static_cast<long>(at));
    return data;
  };
  std::vector<uint8_t> longVDP = vdp;
  longVDP.push_back(0);
  const TCase cases[] = {
      {"VDP2", std::vector<uint8_t>(vdp.begin(), vdp.end() - 1), " holds 170 bytes, this machine's 171"},
      {"VDP2", longVDP, " holds 172 bytes, this machine's 171"},
      {"VDP2", with(vdp, 169, {4}), ": display state out of range"},
      {"VDP2", with(vdp, 2, {0x00, 0x02}), ": line out of range"},
      {"VDP2", with(vdp, 170, {0x01}), ": interrupt request out of range"},
      {"VDP2", with(vdp, 168, {0x40}), ": access code out of range"},
      {"SMDM", std::vector<uint8_t>(machine.begin(), machine.end() - 1), " holds 8207 bytes, this machine's 8208"},
      {"SMDM", with(machine, 0, {2}), ": not a layout this version writes"},
      {"SMDM", with(machine, 6, {8, 0, 0, 0}), ": processor event out of range"},
      {"SMDM", with(machine, 5, {2}), ": processor event out of range"},
      {"SMDM", with(machine, 10, {0x01, 0x14, 0, 0}), ": video event out of range"},
      {"CPU1", with(cpu, 0, {0xFF, 0xFF}), ": step index out of range"},
      {"CPU1", with(cpu, 122, {0x00, 0x04}), ": next micro address out of range"},
      {"CPU1", with(cpu, 125, {static_cast<uint8_t>(cpu[125] | 0x0C)}), ": write lanes out of range"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Tag << " " << c.Reason);
    ASSERT_TRUE(LoadBytes(file_));
    testing_support::LogCapture log;
    EXPECT_FALSE(LoadBytes(ReplaceRecord(file_, c.Tag, c.Data)));
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_TRUE(log.Lines()[0].second.starts_with("State file not loaded, record \"" + std::string(c.Tag) + "\"" +
                                                  c.Reason))
        << log.Lines()[0].second;
    EXPECT_FALSE(log.Contains("State loaded."));
    EXPECT_EQ(RunFrames(20), expected_);
  }
  // The intact file still loads whole.
  ASSERT_TRUE(LoadBytes(file_));
  EXPECT_EQ(RunFrames(20), expected_);
}

// The video event's time is checked against the H counter of "VDP2" after
// the records are applied: one that does not fall on the next acting dot is
// set from the counter, and the rest of "SMDM" is taken.
TEST_F(SMDStateFile, AVideoEventOffTheCounterIsSetFromIt) {
  std::vector<uint8_t> machine = RecordData(file_, "SMDM");
  const uint32_t saved = Common_GetLE32(machine.data() + 10);
  Common_PutLE32(machine.data() + 10, saved + kSMDTicksPerDot);
  SMDIO.DataPort1 = 0x00;
  testing_support::LogCapture log;
  EXPECT_TRUE(LoadBytes(ReplaceRecord(file_, "SMDM", machine)));
  EXPECT_TRUE(log.Contains(
      "SMD: the SMDM block's video event does not follow the video chip's counter; the event is set from the counter."));
  EXPECT_EQ(SMDIO.DataPort1, RecordData(file_, "SMDM")[2]);
  // The counter's next acting dot is the saved one, due at the end of the
  // dot the saved time falls in.
  EXPECT_GE(SMD_VDP_EventDelay(), saved);
  EXPECT_LT(SMD_VDP_EventDelay(), saved + kSMDTicksPerDot);
}

}  // namespace
