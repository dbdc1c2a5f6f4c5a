// The cartridge chips in the running machine (BrovelCoprocMachine): a
// public GSU program and our SA-1 test cartridge saved and loaded (the next
// frames are the same), and the Reset command giving the chips' reset
// values, through the runner's --reset as well.
#include <string>
#include <vector>

#include "bench/runner_harness.h"
#include "brovel/core/pcb.h"
#include "brovel/core/sa1.h"
#include "brovel/core/state_file.h"
#include "brovel/core/superfx.h"
#include "frame/crc32.h"
#include "tests/brovel/chip_fixture.h"
#include "tests/brovel/picture_fixture.h"
#include "tests/support/testroms.h"

namespace brovel_test {
namespace {

// The picture, work RAM, video memory, the cartridge RAM and both chips'
// state.
uint32_t Digest() {
  uint32_t crc = 0;
  for (int r = 0; r < kFrameRowCount; r++) crc = CRC32_Update(crc, GFX.FrameRows[r], kFrameRowBytes);
  crc = CRC32_Update(crc, WorkRAM, kWorkRAMSize);
  crc = CRC32_Update(crc, PPU.VRAM, sizeof(PPU.VRAM));
  crc = CRC32_Update(crc, BatteryRAM, kBatteryRAMSize);
  crc = CRC32_Update(crc, SA1.IRAM, sizeof(SA1.IRAM));
  crc = CRC32_Update(crc, GSU.R, sizeof(GSU.R));
  TCPURegs regs[2];
  CPU_GetRegisters(regs[0]);
  SA1CPU_GetRegisters(regs[1]);
  uint8_t bytes[2 * kCPURegsSize];
  CPU_PutRegs(regs[0], bytes);
  CPU_PutRegs(regs[1], bytes + kCPURegsSize);
  return CRC32_Update(crc, bytes, sizeof(bytes));
}

std::vector<uint32_t> Digests(int frames) {
  std::vector<uint32_t> out;
  for (int i = 0; i < frames; i++) {
    RunFrames(1);
    out.push_back(Digest());
  }
  return out;
}

std::string Sa1Demo() { return testing_support::SourceFolder() + "/demo/sfc-sa1/sa1-demo.sfc"; }

class BrovelCoprocMachine : public ChipMachine {
 protected:
  // A copy in the temporary folder (its battery file is written there).
  void LoadCopy(const std::string& image, uint8_t chip) { LoadImage(testing_support::ReadFile(image), chip); }
  void SaveLoadKeepsTheFrames(int before, int after) {
    RunFrames(before);
    const std::string state = Path("chip.S00");
    ASSERT_TRUE(StateFile_Write(state));
    const std::vector<uint32_t> next = Digests(after);
    RunFrames(7);
    ASSERT_TRUE(StateFile_Read(state));
    EXPECT_EQ(Digests(after), next);
  }
};

// The GSU program runs its chip across frames while the state is taken.
TEST_F(BrovelCoprocMachine, GsuProgramSaveLoadGivesTheSameNextFrames) {
  const std::string root = testing_support::TestRomsFolder();
  const std::string image = root + "/sfc/peterlemon-gsutest/GSUADD.sfc";
  if (root.empty() || !testing_support::FileExists(image)) MORVANE_TESTROMS_MISSING(image << " is not present");
  LoadCopy(image, kChipSuperFx);
  SaveLoadKeepsTheFrames(20, 30);
}

TEST_F(BrovelCoprocMachine, Sa1CartridgeSaveLoadGivesTheSameNextFrames) {
  LoadCopy(Sa1Demo(), kChipSa1);
  // Frame 2: the SA-1 in the middle of its checks.
  SaveLoadKeepsTheFrames(2, 20);
  SaveLoadKeepsTheFrames(30, 10);
}

// The chunks of a state: each chip's only for its cartridge. A file
// without them (an older one) still loads, and the S-CPU's chip request is
// derived from the chip's flags after any load.
TEST_F(BrovelCoprocMachine, ChipChunksOnlyForTheirChipAndOlderFilesLoad) {
  // The chunks' tags and where each starts.
  auto chunks = [](const std::vector<uint8_t>& file, std::vector<size_t>* starts) {
    std::string out;
    for (size_t at = 8 + Common_GetLE32(&file[4]); at + 8 <= file.size(); at += 8 + Common_GetLE32(&file[at + 4])) {
      out += std::string(file.begin() + at, file.begin() + at + 4) + " ";
      starts->push_back(at);
    }
    return out;
  };
  LoadCopy(Sa1Demo(), kChipSa1);
  RunFrames(3);
  const std::string state = Path("chip.S00");
  ASSERT_TRUE(StateFile_Write(state));
  std::vector<uint8_t> file = testing_support::ReadFile(state);
  std::vector<size_t> starts;
  const std::string written = chunks(file, &starts);
  EXPECT_NE(written.find("SAS1 SAX1 "), std::string::npos) << written;
  EXPECT_EQ(written.find("SGSU"), std::string::npos) << written;
  EXPECT_EQ(written.find("SSDD"), std::string::npos) << written;
  // Without "SAX1": the conversion is ended, the rest restored.
  const size_t at = starts[written.find("SAX1") / 5];
  file.erase(file.begin() + at, file.begin() + at + 8 + kSAX1ChunkBody);
  testing_support::WriteFile(Path("old.S00"), file);
  SA1.ConversionActive = 1;
  SA1.CIWP = 0;
  // A pending SA-1 request to the S-CPU, which "SCPU" does not carry.
  SA1.SfrFlags = 0x80;
  SA1.SIE = 0x80;
  ASSERT_TRUE(StateFile_Read(Path("old.S00")));
  EXPECT_EQ(SA1.ConversionActive, 0);
  EXPECT_EQ(SA1.CIWP, 0xFF);
  EXPECT_EQ(SCPU.IrqSources & 2, (SA1.SfrFlags & SA1.SIE & 0xA0) ? 2 : 0);
}

TEST_F(BrovelCoprocMachine, ResetGivesTheChipsResetValues) {
  LoadCopy(Sa1Demo(), kChipSa1);
  RunFrames(10);
  ASSERT_NE(SA1.CIWP, 0);  // the demo opened I-RAM to the SA-1
  Brovel_Reset();
  EXPECT_EQ(FrameLoop.Sa1Running, 0);
  EXPECT_EQ(SA1.CCNT, 0x20);
  EXPECT_EQ(SA1.BWPA, 0xFF);
  EXPECT_EQ(SA1.CIWP, 0);
  EXPECT_EQ(SA1.Version, 0x10);
  EXPECT_EQ(SA1.XB[3], 3);
  EXPECT_EQ(SCPU.IrqSources & 2, 0);
  // The runner's --reset: the checks are shown again 20 frames later.
  // A copy, so that its battery file is written into the temporary folder.
  const std::string image = Path("runner.sfc");
  testing_support::WriteFile(image, testing_support::ReadFile(Sa1Demo()));
  auto run = [&image](std::vector<std::string> args) {
    args.insert(args.begin(), "--brovel");
    args.push_back(image);
    testing::internal::CaptureStdout();
    Runner_Main(args);
    return testing::internal::GetCapturedStdout();
  };
  const std::string fresh = run({"--frames", "20", "--dump", "7E0000:16"});
  const size_t at = fresh.find("frame_crc32:");
  ASSERT_NE(at, std::string::npos) << fresh;
  const std::string reset = run({"--frames", "80", "--reset", "60", "--dump", "7E0000:16"});
  EXPECT_NE(reset.find(fresh.substr(at, 21)), std::string::npos) << fresh << reset;
}

}  // namespace
}  // namespace brovel_test
