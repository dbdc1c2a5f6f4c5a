// Super Brovel's states on the demos (BrovelStates): a file with a value a
// unit cannot take is refused whole and the machine runs on as before; a
// file without the chunks added since the first files gives one machine
// whatever ran before it was loaded.
#include <cstring>
#include <string>
#include <vector>

#include "brovel/core/apu.h"
#include "brovel/core/dsp.h"
#include "brovel/core/gamepak.h"
#include "brovel/core/oam.h"
#include "brovel/core/ppu2.h"
#include "brovel/core/sa1.h"
#include "brovel/core/settings.h"
#include "brovel/core/state_file.h"
#include "frame/crc32.h"
#include "platform/host.h"
#include "tests/brovel/picture_fixture.h"
#include "tests/brovel/state_chunks.h"
#include "tests/support/test_support.h"

namespace brovel_test {
namespace {

std::vector<std::string>& LoggedLines() {
  static std::vector<std::string> lines;
  return lines;
}

class BrovelStates : public ::testing::Test {
 protected:
  testing_support::TempFolders temp_;
  TBrovelSettings saved_ = Settings;
  THostLogProc log_ = nullptr;
  int loads_ = 0;
  void SetUp() override {
    Settings = TBrovelSettings();
    Settings.ProgramFolder = temp_.Path("program");
    Settings.BitmapTransfer = false;  // the thumbnail is of the picture before, never read back
    Host_CreateFolder(Settings.ProgramFolder);
    LoggedLines().clear();
    log_ = Host_SetLogProc([](uint8_t colour, const std::string& line) {
      LoggedLines().push_back(std::to_string(colour) + " " + line);
    });
  }
  void TearDown() override {
    Host_SetLogProc(log_);
    Settings = saved_;
  }
  std::string Path(const std::string& name) const { return temp_.Path(name); }
  // A demo from a folder of its own (its battery RAM is written back there
  // at the next load), on a machine started afresh.
  void LoadDemo(const std::string& demo, const char* companion = nullptr) {
    Brovel_StartUp();
    const std::string source = testing_support::SourceFolder() + "/demo/" + demo;
    const std::string folder = Path("images/" + std::to_string(++loads_) + "/");
    const std::string image = folder + "demo.sfc";
    testing_support::WriteFile(image, testing_support::ReadFile(source));
    if (companion)
      testing_support::WriteFile(folder + "demo.srm", testing_support::ReadFile(
                                                          source.substr(0, source.rfind('/') + 1) + companion));
    ASSERT_TRUE(Cart_Load(image));
  }
  void LoadSa1Demo() { LoadDemo("sfc-sa1/morvane-demo.sfc", "morvane-demo.srm"); }
  // The machine as a state file, its date cleared.
  std::vector<uint8_t> State() {
    EXPECT_TRUE(StateFile_Write(Path("now.S00")));
    std::vector<uint8_t> file = testing_support::ReadFile(Path("now.S00"));
    std::memset(file.data() + 8 + 162, 0, 4);
    return file;
  }
  bool Read(const std::vector<uint8_t>& file) {
    testing_support::WriteFile(Path("read.S00"), file);
    return StateFile_Read(Path("read.S00"));
  }
  // The next frames' pictures and sounds.
  std::vector<uint32_t> Frames(int n) {
    std::vector<uint32_t> crcs;
    for (int i = 0; i < n; i++) {
      EXPECT_TRUE(FrameLoop_RunFrame());
      uint32_t crc = 0;
      for (int r = 0; r < kFrameRowCount; r++) crc = CRC32_Update(crc, GFX.FrameRows[r], kFrameRowBytes);
      crcs.push_back(CRC32_Update(crc, reinterpret_cast<const uint8_t*>(Dsp.Output), Dsp.FrameBytes));
    }
    return crcs;
  }
};

// One value out of its range in a real state of the demo: the file is
// refused with the record and the reason, nothing of it is applied, and
// the machine runs on as it would have.
TEST_F(BrovelStates, ValuesAUnitCannotTakeAreRefusedWhole) {
  LoadSa1Demo();
  RunFrames(60);
  const std::vector<uint8_t> good = State();
  ASSERT_TRUE(Read(good));
  const std::vector<uint32_t> next = Frames(4);
  struct TEdit {
    const char* Tag;
    size_t At;
    uint32_t Value;
    int Bytes;
  };
  struct TBad {
    const char* Tag;  // the record refused
    const char* Why;
    std::vector<TEdit> Edits;
  };
  const TBad bads[] = {
      // X's high byte with the index 8 bits wide (Y's high byte 0).
      {"SCPU",
       "index high byte with an 8-bit index",
       {{"SCPU", 2, 0x1234, 2}, {"SCPU", 4, 0, 2}, {"SCPU", 14, 0x30, 1}}},
      {"SRUN", "line position past the line", {{"SRUN", 0, 680, 2}}},
      {"SRUN", "S-CPU run state out of range", {{"SRUN", 2, 4, 1}}},
      {"SRUN", "flag not 0 or 1", {{"SRUN", 7, 2, 1}}},
      {"SRUN", "sound CPU more than a line away", {{"SRUN", 28, 0xFD58, 2}}},  // -680
      {"SAPX", "timer count past its period", {{"SAPX", 0, 0xFFFFFFFF, 4}}},
      // Timer 1 at the period of the file's target for it, 1 (timer 0's
      // target, 0, gives a longer one).
      {"SAPX",
       "timer count past its period",
       {{"SAPX", 4, 1280, 4}, {"SAPU", 11 + 0xA, 0, 1}, {"SAPU", 11 + 0xB, 1, 1}}},
      {"SDSP", "pitch past 14 bits", {{"SDSP", 0x13, 0x40, 1}}},
      {"SDSX", "volume out of range", {{"SDSX", 2, 129, 4}}},
      {"SDSX", "echo length or position out of range", {{"SDSX", 22, 1056, 2}}},
      {"SDSX", "echo length or position out of range", {{"SDSX", 24, 2, 2}}},
      {"SDSX", "output position out of range", {{"SDSX", 28, 2, 4}}},
      {"SDSX", "voice volume out of range", {{"SDSX", 2080 + 104 + 4, 0xFFFFFF7F, 4}}},  // voice 1, -129
      {"SDSX", "sample past 16 bits", {{"SDSX", 2080 + 16 + 60, 0x8000, 4}}},
      {"SDSX", "voice envelope or position out of range", {{"SDSX", 2080 + 15, 6, 1}}},
      {"SDSX", "voice envelope or position out of range", {{"SDSX", 2080 + 80, 128, 2}}},
      {"SDSX", "voice envelope or position out of range", {{"SDSX", 2080 + 90, 0x8000, 4}}},
      {"SDSX", "voice envelope or position out of range", {{"SDSX", 2080 + 94, 8, 1}}},
      {"SAS1", "interrupt flag that has no source", {{"SAS1", 16, 0x01, 1}}},
      {"SAX1", "flag not 0 or 1", {{"SAX1", 0, 2, 1}}},
      {"SAX1", "conversion index out of range", {{"SAX1", 1, 128, 2}}},
      {"SAX1", "conversion index out of range", {{"SAX1", 3, 64, 2}}},
      {"SAX1", "bit position past 16", {{"SAX1", 5, 17, 1}}},
      // A NMI request while the file's CFR holds the DMA flag alone.
      {"SAX1", "NMI request without its flag", {{"SAX1", 7, 1, 1}, {"SAS1", 17, 0x20, 1}}},
  };
  for (const TBad& bad : bads) {
    SCOPED_TRACE(std::string(bad.Tag) + ": " + bad.Why);
    ASSERT_TRUE(Read(good));
    const std::vector<uint8_t> before = State();
    std::vector<uint8_t> file = good;
    for (const TEdit& edit : bad.Edits) {
      const size_t body = StateChunkBody(file, edit.Tag);
      ASSERT_NE(body, 0u);
      for (int k = 0; k < edit.Bytes; k++) file[body + edit.At + k] = static_cast<uint8_t>(edit.Value >> (8 * k));
    }
    LoggedLines().clear();
    EXPECT_FALSE(Read(file));
    ASSERT_EQ(LoggedLines().size(), 1u);
    EXPECT_EQ(LoggedLines()[0], std::string("12 State file not loaded, record \"") + bad.Tag + "\": " + bad.Why + ": " +
                                    Path("read.S00"));
    EXPECT_EQ(State(), before);
    EXPECT_EQ(Frames(4), next);
  }
}

// A file of an earlier build has none of the chunks that complete the
// fixed ones: what they would bring starts from the fixed chunks or as at
// power-on, so the machine after the load is the same whatever ran before.
TEST_F(BrovelStates, AFileWithoutTheLaterChunksGivesOneMachine) {
  LoadSa1Demo();
  RunFrames(60);
  const std::vector<uint8_t> older =
      WithoutStateChunks(State(), {"SPPX", "SRUN", "SAPX", "SDSX", "SAX1", "SAX2", "SRUX"});
  ASSERT_TRUE(Read(older));
  const std::vector<uint8_t> once = State();
  // Another machine: later frames, and the cells those chunks hold moved.
  RunFrames(7);
  LineClock = 333;
  FrameLoop.ApuClock = 300;
  FrameLoop.FrameSkipCount = 3;
  SCPU.NmiPending = 1;
  SCPU.IrqSources = 3;
  SCPU.CpuDispatch = CPU_EnterNMIN;
  OAM.OamPriorityStart = 0x1230;
  OAM.OamReloadPending = 1;
  OAM.OamWriteLatch = 0x77;
  PPU2.FlipFlopH = 1;
  PPU.P1.ScrollLatch = 0x12;
  PPU.VRAMPrefetch = 0x3456;
  PPU.MapRowKey[0] = 5;
  Bus.OpenBusValue = 0x99;
  IO.JoyShift1 = 0x1234;
  WRAM.WramDmaGuard = 1;
  Apu.LineTime = 99;
  Apu.TimerAccumulator[2] = 40;
  Dsp.Address = 0x45;
  Dsp.Voice[3].PeriodCounter = 77;
  Dsp.Voice[3].Samples[15] = 1234;
  Dsp.Voice[3].PitchCounter = 12;
  Dsp.OutputPos = 400;
  SA1.HLatch = 0x55;
  SA1.BitPos = 9;
  SA1.ConversionActive = 1;
  SA1CPU.NmiPending = 1;
  SA1CPU.CpuWaiting = 1;
  ASSERT_TRUE(Read(older));
  EXPECT_EQ(State(), once);
}

}  // namespace
}  // namespace brovel_test
