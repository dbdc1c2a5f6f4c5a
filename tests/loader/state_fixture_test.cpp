// State files saved by earlier builds of the program must keep loading: each
// fixture under tests/fixtures/states/ was saved from one of our demos (with
// pad input held, so sprites, sound and work RAM are busy), and each is
// loaded into a freshly loaded demo that ran 20 frames of its own. The
// frames after the load must match what the saving build produced, picture,
// sound and work RAM. A change in any block's byte layout, or in what a
// block's restore rebuilds, shows here.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/runner_harness.h"
#include "frame/bus.h"
#include "frame/crc32.h"
#include "frame/image.h"
#include "frame/state.h"
#include "nes/nes_cpu.h"
#include "nes/nes_ppu.h"
#include "sfc/sfc_apu.h"
#include "sfc/sfc_cpu.h"
#include "sfc/sfc_dma.h"
#include "sfc/sfc_smp.h"
#include "systems/gb/dmg_cpu.h"
#include "shell/frameloop.h"
#include "shell/video.h"
#include "tests/support/test_support.h"

namespace {

struct TStateFixture {
  const char* Name;
  const char* Demo;     // below the source folder
  const char* Fixture;  // below tests/fixtures/states/
  const uint8_t* RAM;  // the machine's main RAM
  uint32_t RAMSize;
  uint8_t System;
  // What the saving build produced in the frames after the load.
  uint32_t PictureCRC;  // CRC of the frame CRCs of frames 2..N; 0: not compared
  uint32_t SoundCRC;    // all N frames' sound
  uint32_t RAMCRC;      // the machine's main RAM after frame N
};

constexpr int kFramesAfterLoad = 40;

struct TStateRun {
  uint8_t System = 0;
  uint32_t PictureCRC = 0, SoundCRC = 0, RAMCRC = 0;
};

// Loads the demo, runs 20 frames of it, loads the state file and runs
// kFramesAfterLoad frames: A held in frames 5-7 and Left in frames 10-29.
TStateRun RunFromState(const TStateFixture& f, const std::string& stateFile) {
  TStateRun run;
  TRunnerOptions o;
  o.Image = testing_support::SourceFolder() + "/" + f.Demo;
  std::string error;
  BuildColourTable(1, 50);  // as the main window starts
  EXPECT_TRUE(Runner_Load(o, error)) << error;
  run.System = static_cast<uint8_t>(CurrentSystem);
  Runner_HoldButtons(0);
  for (int i = 0; i < 20; i++) Main_RunFrame();
  testing_support::WriteFile(State_FileName(ImageName), testing_support::ReadFile(stateFile));
  EXPECT_TRUE(State_LoadFile(ImageName));
  for (int i = 0; i < kFramesAfterLoad; i++) {
    Runner_HoldButtons(i >= 5 && i < 8 ? 0x01 : i >= 10 && i < 30 ? 0x40 : 0x00);
    Main_RunFrame();
    // The first frame after a load is not presented whole.
    if (i > 0) {
      const uint32_t frame = Runner_FrameCRC();
      run.PictureCRC = CRC32_Update(run.PictureCRC, &frame, sizeof(frame));
    }
    run.SoundCRC = Runner_SoundBlockCRC(run.SoundCRC);
  }
  run.RAMCRC = CRC32_Update(0, f.RAM, f.RAMSize);
  return run;
}

const TStateFixture kFixtures[] = {
    // The file holds neither the picture unit's position nor the sound unit:
    // both start from power-on, and the demo, which enables its channels
    // once at its start, stays silent.
    {"NES", "demo/nes/nes-demo.nes", "nes-demo.bps", WorkRAM, 0x800, 1, 0x0FF95756, 0x2CA9B2AA,
     0xFCF62A97},
    {"SFC", "demo/sfc/sfc-demo.sfc", "sfc-demo.bps", WorkRAM, 0x20000, 2, 0x36F6D10D, 0x2CA9B2AA,
     0x4099A4A4},
    // The SPC player has no picture: its frame is whatever the last machine left.
    {"SPC", "demo/spc/morvane-scale.spc", "spc-tune.bps", APURAM, kAPURAMSize, 29, 0, 0x1AE009A9,
     0x847DBB11},
    {"GB", "demo/gb/gb-demo.gb", "gb-demo.bps", WorkRAM, 0x2000, 6, 0x4259216D, 0x0536D631,
     0x884C3F66},
};

void PrintTo(const TStateFixture& f, std::ostream* os) { *os << f.Fixture; }

class MachineStateFiles : public testing::TestWithParam<TStateFixture> {};

TEST_P(MachineStateFiles, OldStateFileRunsOnAsSaved) {
  const TStateFixture& f = GetParam();
  testing_support::TempFolders temp;
  const std::string file = testing_support::SourceFolder() + "/tests/fixtures/states/" + f.Fixture;
  ASSERT_TRUE(testing_support::FileExists(file)) << file;
  const TStateRun run = RunFromState(f, file);
  EXPECT_EQ(run.System, f.System);
  if (f.PictureCRC) { EXPECT_EQ(run.PictureCRC, f.PictureCRC) << std::hex << run.PictureCRC; }
  EXPECT_EQ(run.SoundCRC, f.SoundCRC) << std::hex << run.SoundCRC;
  EXPECT_EQ(run.RAMCRC, f.RAMCRC) << std::hex << run.RAMCRC;
}

INSTANTIATE_TEST_SUITE_P(Demos, MachineStateFiles, testing::ValuesIn(kFixtures),
                         [](const testing::TestParamInfo<TStateFixture>& info) {
                           return std::string(info.param.Name);
                         });

// ---- each block's bytes, read by hand, against what the load restored ----
//
// The frames above can miss a register the program rewrites before it
// shows; these read the fixture's records at the offsets their layouts give
// and compare them with the machine right after the load.

// The data of the file's first record with this tag.
std::vector<uint8_t> Record(const std::vector<uint8_t>& file, const char* tag) {
  for (size_t at = 0; at + 8 <= file.size();) {
    const uint32_t size = file[at + 4] | (file[at + 5] << 8) | (file[at + 6] << 16) |
                          (static_cast<uint32_t>(file[at + 7]) << 24);
    if (std::memcmp(&file[at], tag, 4) == 0 && at + 8 + size <= file.size())
      return std::vector<uint8_t>(file.begin() + at + 8, file.begin() + at + 8 + size);
    at += 8 + size;
  }
  return {};
}

uint16_t Word(const std::vector<uint8_t>& d, size_t at) {
  return static_cast<uint16_t>(d[at] | (d[at + 1] << 8));
}

std::vector<uint8_t> Span(const std::vector<uint8_t>& d, size_t at, size_t n) {
  return std::vector<uint8_t>(d.begin() + at, d.begin() + at + n);
}

// Loads the demo and the fixture; returns the fixture's bytes.
std::vector<uint8_t> LoadFixture(const TStateFixture& f) {
  TRunnerOptions o;
  o.Image = testing_support::SourceFolder() + "/" + f.Demo;
  std::string error;
  EXPECT_TRUE(Runner_Load(o, error)) << error;
  const std::vector<uint8_t> file =
      testing_support::ReadFile(testing_support::SourceFolder() + "/tests/fixtures/states/" + f.Fixture);
  testing_support::WriteFile(State_FileName(ImageName), file);
  EXPECT_TRUE(State_LoadFile(ImageName));
  return file;
}

TEST(StateFileBlocks, NESProcessorAndPictureUnit) {
  testing_support::TempFolders temp;
  const std::vector<uint8_t> file = LoadFixture(kFixtures[0]);
  const std::vector<uint8_t> cpu = Record(file, "2A03"), ppu = Record(file, "2C02");
  ASSERT_EQ(cpu.size(), 85u);
  ASSERT_EQ(ppu.size(), 329u);
  T6502Registers r;
  NES_CPU_GetRegisters(r);
  EXPECT_EQ(r.A, cpu[0]);
  EXPECT_EQ(r.X, cpu[1]);
  EXPECT_EQ(r.Y, cpu[2]);
  EXPECT_EQ(r.S, cpu[3]);
  EXPECT_EQ(r.PC, Word(cpu, 4));
  EXPECT_EQ(r.P & 0xCF, cpu[6] & 0xCF);
  EXPECT_EQ(NESPPUCtrl, ppu[0]);
  EXPECT_EQ(NESPPUMask, ppu[1]);
  EXPECT_EQ(NESPPUScrollX, ppu[4]);
  EXPECT_EQ(NESPPUTemp, Word(ppu, 5) & 0x7FFF);
  EXPECT_EQ(NESPPUReadBuffer, ppu[7]);
  EXPECT_EQ(NESOAMAddr, ppu[8]);
  EXPECT_EQ(std::vector<uint8_t>(NESOAM, NESOAM + 256), Span(ppu, 9, 256));
  EXPECT_EQ(std::vector<uint8_t>(NESPaletteRAM, NESPaletteRAM + 32), Span(ppu, 297, 32));
}

TEST(StateFileBlocks, SFCProcessorDMAAndSoundProcessor) {
  testing_support::TempFolders temp;
  const std::vector<uint8_t> file = LoadFixture(kFixtures[1]);
  const std::vector<uint8_t> cpu = Record(file, "CPU1"), smp = Record(file, "SMP2");
  ASSERT_EQ(cpu.size(), 232u);
  ASSERT_EQ(smp.size(), 41u);
  const T65816& c = SFCCPU;
  EXPECT_EQ(c.R.A, Word(cpu, 8));
  EXPECT_EQ(c.R.X, Word(cpu, 10));
  EXPECT_EQ(c.R.Y, Word(cpu, 12));
  EXPECT_EQ(c.R.D, Word(cpu, 14));
  EXPECT_EQ(c.R.S, Word(cpu, 16));
  EXPECT_EQ(c.R.PC, Word(cpu, 18));
  EXPECT_EQ(c.R.PB, cpu[20]);
  EXPECT_EQ(c.R.DB, cpu[21]);
  EXPECT_EQ(std::vector<uint8_t>(DMARegs, DMARegs + 128), Span(cpu, 64, 128));
  EXPECT_EQ(NMITIMEN, cpu[192]);
  EXPECT_EQ(WRDIV, Word(cpu, 196));
  EXPECT_EQ(HTIME, Word(cpu, 199));
  EXPECT_EQ(VTIME, Word(cpu, 201));
  EXPECT_EQ(HDMAEN, cpu[204]);
  EXPECT_EQ(RDMPY, Word(cpu, 212));
  EXPECT_EQ(SFCDotCounter, Word(cpu, 222));
  EXPECT_EQ(SFCVCounterCPU, Word(cpu, 224));
  EXPECT_EQ(SMPCore.A, smp[4]);
  EXPECT_EQ(SMPCore.Y, smp[5]);
  EXPECT_EQ(SMPCore.X, smp[6]);
  EXPECT_EQ(SMPCore.SP, smp[7]);
  EXPECT_EQ(SMPCore.PC, Word(smp, 8));
  EXPECT_EQ(std::vector<uint8_t>(SMPIO.PortOut, SMPIO.PortOut + 4), Span(smp, 22, 4));
  EXPECT_EQ(std::vector<uint8_t>(SMPIO.PortIn, SMPIO.PortIn + 4), Span(smp, 28, 4));
  EXPECT_EQ(std::vector<uint8_t>(SMPIO.Target, SMPIO.Target + 3), Span(smp, 38, 3));
}

TEST(StateFileBlocks, GBProcessorUnit) {
  testing_support::TempFolders temp;
  const std::vector<uint8_t> file = LoadFixture(kFixtures[3]);
  const std::vector<uint8_t> cpu = Record(file, "CPU1");
  ASSERT_EQ(cpu.size(), 161u);
  TSM83Registers r;
  DMG_CPU_GetRegisters(r);
  EXPECT_EQ(r.AF, Word(cpu, 4));
  EXPECT_EQ(r.BC, Word(cpu, 6));
  EXPECT_EQ(r.DE, Word(cpu, 8));
  EXPECT_EQ(r.HL, Word(cpu, 10));
  EXPECT_EQ(r.SP, Word(cpu, 12));
  EXPECT_EQ(r.PC, Word(cpu, 14));
  EXPECT_EQ(std::vector<uint8_t>(DMGIO.HighRAM, DMGIO.HighRAM + 128), Span(cpu, 20, 128));
  EXPECT_EQ(DMGIO.Counter, Word(cpu, 151));
  EXPECT_EQ(DMGIO.TMA, cpu[155]);
  EXPECT_EQ(DMGIO.TAC, cpu[156]);
  EXPECT_EQ(DMGIO.IE, cpu[158]);
}

// A damaged state changes nothing of the running machine. Each variant of
// the Super Famicom fixture is refused whole: cut in the middle of its
// work-RAM record, that record's length $FFFFFFFF, the video memory's
// record left out, the NES's processor record in place of this machine's.
TEST(StateFileBlocks, DamagedSFCStateLeavesTheMachineAsItWas) {
  testing_support::TempFolders temp;
  TRunnerOptions o;
  o.Image = testing_support::SourceFolder() + "/" + kFixtures[1].Demo;
  std::string error;
  ASSERT_TRUE(Runner_Load(o, error)) << error;
  for (int i = 0; i < 20; i++) Main_RunFrame();
  const std::string folder = testing_support::SourceFolder() + "/tests/fixtures/states/";
  const std::vector<uint8_t> good = testing_support::ReadFile(folder + kFixtures[1].Fixture);
  const std::vector<uint8_t> nes = testing_support::ReadFile(folder + kFixtures[0].Fixture);
  // Where a record's head starts, and the whole record.
  auto headAt = [](const std::vector<uint8_t>& file, const char* tag) {
    const std::vector<uint8_t> data = Record(file, tag);
    for (size_t at = 0; at + 8 + data.size() <= file.size(); at++)
      if (std::memcmp(&file[at], tag, 4) == 0 && std::equal(data.begin(), data.end(), file.begin() + at + 8))
        return at;
    return file.size();
  };
  auto whole = [&](const std::vector<uint8_t>& file, const char* tag) {
    const size_t at = headAt(file, tag);
    return std::vector<uint8_t>(file.begin() + at, file.begin() + at + 8 + Record(file, tag).size());
  };
  auto replaced = [&](const char* tag, const std::vector<uint8_t>& by) {
    std::vector<uint8_t> file = good;
    const size_t at = headAt(file, tag);
    file.erase(file.begin() + at, file.begin() + at + 8 + Record(good, tag).size());
    file.insert(file.begin() + at, by.begin(), by.end());
    return file;
  };
  std::vector<uint8_t> cutInWRAM(good.begin(), good.begin() + headAt(good, "WRAM") + 8 + 1000);
  std::vector<uint8_t> oversized = good;
  std::fill_n(oversized.begin() + headAt(good, "WRAM") + 4, 4, 0xFF);
  const struct {
    const char* Name;
    std::vector<uint8_t> File;
  } variants[] = {
      {"cut in WRAM", cutInWRAM},
      {"WRAM length $FFFFFFFF", oversized},
      {"no VRAM", replaced("VRAM", {})},
      {"the NES's processor in place of CPU1", replaced("CPU1", whole(nes, "2A03"))},
  };
  auto machine = [] {
    T65816Registers r = SFCCPU.R;
    uint32_t crc = CRC32_Update(0, WorkRAM, 0x20000);
    crc = CRC32_Update(crc, SFCVRAM, sizeof(SFCVRAM));
    crc = CRC32_Update(crc, APURAM, kAPURAMSize);
    crc = CRC32_Update(crc, DMARegs, sizeof(DMARegs));
    return CRC32_Update(crc, &r, sizeof(r));
  };
  const uint32_t before = machine();
  for (const auto& v : variants) {
    SCOPED_TRACE(v.Name);
    testing_support::WriteFile(State_FileName(ImageName), v.File);
    testing_support::LogCapture log;
    EXPECT_FALSE(State_LoadFile(ImageName));
    EXPECT_FALSE(log.Contains("State loaded."));
    EXPECT_EQ(machine(), before);
  }
  // The fixture itself still loads and changes the machine.
  testing_support::WriteFile(State_FileName(ImageName), good);
  EXPECT_TRUE(State_LoadFile(ImageName));
  EXPECT_NE(machine(), before);
}

}  // namespace
