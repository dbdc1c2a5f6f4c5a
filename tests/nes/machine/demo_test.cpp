// The demo image through the loader, the machine and the runner's logic:
// fixed frame and sound CRCs after a number of frames, the same on every
// run, a reaction to the pad, and the same picture from a NINA image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "bench/runner_harness.h"
#include "frame/sched.h"
#include "frame/state.h"
#include "frame/trace.h"
#include "frame/bus.h"
#include "frame/chip.h"
#include "loader/gamepak.h"
#include "nes/nes.h"
#include "shell/frameloop.h"
#include "tests/support/test_support.h"

namespace {

std::string DemoImage() { return testing_support::SourceFolder() + "/demo/nes/morvane-demo.nes"; }

// Golden values: the picture and sound of the demo after 120 frames with no
// button held. A change here means the machine's output changed.
constexpr uint32_t kDemoFrameCRC = 0x15E1DEB3;
constexpr uint32_t kDemoSoundCRC = 0x25CB109A;

TEST(Demo, GoldenFrameAndSoundAreStable) {
  testing_support::TempFolders temp;
  TRunnerOptions o;
  o.Image = DemoImage();
  o.Frames = 120;
  TRunnerResult first = testing_support::RunImage(o);
  EXPECT_EQ(first.System, 1);
  EXPECT_EQ(INESMapperNumber, 0);
  EXPECT_EQ(first.FrameCRC, kDemoFrameCRC);
  EXPECT_EQ(first.SoundCRC, kDemoSoundCRC);
  TRunnerResult second = testing_support::RunImage(o);
  EXPECT_EQ(second.FrameCRC, first.FrameCRC);
  EXPECT_EQ(second.SoundCRC, first.SoundCRC);
}

TEST(Demo, ReactsToThePad) {
  testing_support::TempFolders temp;
  TRunnerOptions o;
  std::string error;
  ASSERT_TRUE(Runner_ParseOptions({"--press", "30:R:40", "--press", "80:A", DemoImage()}, o, error))
      << error;
  o.Frames = 120;
  TRunnerResult r = testing_support::RunImage(o);
  EXPECT_NE(r.FrameCRC, kDemoFrameCRC) << "the ship moved and the backdrop changed";
  EXPECT_NE(r.SoundCRC, kDemoSoundCRC) << "A fired a noise burst";
  // Sprite 0 is the ship (its X in the sprite buffer at $0203): 2 pixels per
  // frame of Right from 120. Host frames and the program's frames are not
  // aligned, so one step more or less is fine.
  int x = Bus_DebugRead(0x0203);
  EXPECT_GE(x, 120 + 2 * 39);
  EXPECT_LE(x, 120 + 2 * 41);
}

TEST(Demo, NINAImageOfTheSameProgramBoots) {
  testing_support::TempFolders temp;
  std::vector<uint8_t> ines = testing_support::ReadFile(DemoImage());
  ASSERT_EQ(ines.size(), 16u + 16384 + 8192);
  // NINA: "NINA" and 4 bytes, the 48-byte header, then PRG and CHR. Class 0
  // (NROM), PRG 16 KB (code 4), CHR 8 KB (code 3) in the first quarter,
  // vertical arrangement (VRAM control 0), NTSC region.
  std::vector<uint8_t> nina(56 + ines.size() - 16, 0);
  std::memcpy(nina.data(), "NINA", 4);
  nina[8 + 39] = 0x34;
  nina[8 + 41] = 0x01;
  std::copy(ines.begin() + 16, ines.end(), nina.begin() + 56);
  std::string file = temp.Path("demo-nina.nes");
  testing_support::WriteFile(file, nina);

  TRunnerOptions o;
  o.Image = file;
  o.Frames = 120;
  TRunnerResult r = testing_support::RunImage(o);
  EXPECT_EQ(r.System, 1);
  EXPECT_EQ(r.FrameCRC, kDemoFrameCRC);
  EXPECT_EQ(r.SoundCRC, kDemoSoundCRC);
}

TEST(Runner, OptionsAndRefusals) {
  TRunnerOptions o;
  std::string error;
  EXPECT_TRUE(Runner_ParseOptions({"--frames", "5", "--dump", "6000:4", "x.nes"}, o, error));
  EXPECT_EQ(o.Frames, 5u);
  ASSERT_EQ(o.Dumps.size(), 1u);
  EXPECT_EQ(o.Dumps[0].Address, 0x6000u);
  for (std::vector<std::string> bad :
       {std::vector<std::string>{"--frames", "x", "a.nes"}, {"--dump", "6000", "a.nes"},
        {"--press", "3:Q", "a.nes"}, {"--bogus", "a.nes"}, {"a.nes", "b.nes"}, {}}) {
    TRunnerOptions p;
    error.clear();
    EXPECT_FALSE(Runner_ParseOptions(bad, p, error));
    EXPECT_FALSE(error.empty());
  }
  testing_support::TempFolders temp;
  o = {};
  o.Image = temp.Path("missing.nes");
  EXPECT_FALSE(Runner_Load(o, error));
}

// The status protocol from the command line: a program that asks for the
// reset button on the way ($81) and then reports; too few frames report no
// status and a failing exit code.
TEST(Runner, UntilStatusFollowsTheProtocol) {
  std::string roms = testing_support::TestRomsFolder();
  if (roms.empty()) MORVANE_TESTROMS_MISSING("shared test programs folder is absent");
  std::string image = roms + "/nes/cpu_reset/registers.nes";
  if (!testing_support::FileExists(image)) MORVANE_TESTROMS_MISSING(image << " is not present");
  testing_support::TempFolders temp;
  testing::internal::CaptureStdout();
  int code = Runner_Main({"--until-status", "--cart-ram", "--frames", "900", image});
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, 0) << out;
  EXPECT_NE(out.find("status: 00\n"), std::string::npos) << out;
  EXPECT_NE(out.find("text: "), std::string::npos) << out;

  testing::internal::CaptureStdout();
  code = Runner_Main({"--until-status", "--cart-ram", "--frames", "5", image});
  out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, 1);
  EXPECT_NE(out.find("frames: 5\nseconds"), std::string::npos) << out;
  EXPECT_NE(out.find("status: none\n"), std::string::npos) << out;
  EXPECT_EQ(Runner_Main({"--until-status", temp.Path("missing.nes")}), 1);
}

// A listing after the run and a trace of the whole run, from the command
// line.
TEST(Runner, DisassemblyAndTraceFile) {
  testing_support::TempFolders temp;
  std::string trace = temp.Path("trace.log");
  testing::internal::CaptureStdout();
  int code = Runner_Main({"--frames", "1", "--disasm", "C000:3", "--trace", trace, DemoImage()});
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, 0);
  EXPECT_NE(out.find("c000 sei     \nc001 cld     \nc002 ldx     #$40\n"), std::string::npos) << out;
  std::vector<uint8_t> bytes = testing_support::ReadFile(trace);
  std::string text(bytes.begin(), bytes.end());
  EXPECT_EQ(text.rfind("c000 sei", 0), 0u) << text.substr(0, 200);
  EXPECT_GT(std::count(text.begin(), text.end(), '\n'), 1000);
  TRunnerOptions o;
  std::string error;
  EXPECT_FALSE(Runner_ParseOptions({"--disasm", "C000", DemoImage()}, o, error));
}

TEST(Runner, WavFileLayout) {
  testing_support::TempFolders temp;
  std::string file = temp.Path("out.wav");
  ASSERT_TRUE(Runner_WriteWav(file, {1, -2, 3, -4}));
  std::vector<uint8_t> w = testing_support::ReadFile(file);
  ASSERT_EQ(w.size(), 44u + 8);
  EXPECT_EQ(std::string(w.begin(), w.begin() + 4), "RIFF");
  EXPECT_EQ(w[4], 44);  // 36 + 8 data bytes
  EXPECT_EQ(std::string(w.begin() + 8, w.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(w[22], 2);                             // stereo
  EXPECT_EQ(w[24] | (w[25] << 8), 44100);          // rate
  EXPECT_EQ(w[34], 16);                            // bits
  EXPECT_EQ(std::string(w.begin() + 36, w.begin() + 40), "data");
  EXPECT_EQ(w[46], 0xFE);                          // -2, little-endian
  EXPECT_EQ(w[47], 0xFF);
}

}  // namespace

namespace {

TEST(Machine, HeaderByte9ChoosesThePALMachine) {
  testing_support::TempFolders temp;
  std::vector<uint8_t> image = testing_support::ReadFile(DemoImage());
  ASSERT_GT(image.size(), 16u);
  struct Case {
    uint8_t byte9;
    bool pal;
  };
  for (Case c : {Case{1, true}, Case{3, false}, Case{0, false}}) {
    SCOPED_TRACE(testing::Message() << "byte 9 = " << int(c.byte9));
    image[9] = c.byte9;
    std::string file = temp.Path("pal.nes");
    testing_support::WriteFile(file, image);
    ASSERT_TRUE(GamePak_Load(file));
    EXPECT_EQ(Chip_IsAttached(NESCPUChip2A07), c.pal);
    EXPECT_EQ(Chip_IsAttached(NESPPUChipPAL), c.pal);
    EXPECT_EQ(Chip_IsAttached(NESCPUChip2A03), !c.pal);
    EXPECT_EQ(NESPPULastLine, c.pal ? 311 : 261);
  }
}

}  // namespace

// ---- a state saved between two steps of a batch ----
//
// The processor's bus event runs dots and CPU cycles in batches without the
// scheduler. A frame that a breakpoint ends inside a batch puts both events
// back; a state saved there (which first runs one event at a time up to the
// next opcode fetch), loaded at once and run on must give exactly what the
// machine gives running one event a step all the way.
namespace {

struct TContinuation : testing_support::TRunOn {
  T6502Registers Registers{};
  int Line = 0;
  uint32_t Dot = 0;
};

// Where the state is saved: after a number of instructions (a breakpoint's
// stop, the trace slot in use), or at the end of a frame whose cycles ran
// with the picture unit's dots owed (no trace slot in use).
enum class TStop { AfterInstructions, FrameEnd };

TContinuation SaveLoadMidFrameAndRunOn(const std::string& image, bool oneEventAStep, TStop stop) {
  TContinuation c;
  NESOneEventAStep = oneEventAStep;
  EXPECT_TRUE(GamePak_Load(image));
  for (int i = 0; i < 20; i++) Main_RunFrame();
  if (stop == TStop::AfterInstructions) {
    EXPECT_TRUE(testing_support::RunFrameStoppedAfter(NES_TraceHook, 3001));
  }
  // Stopped after a CPU cycle with both events in the list, the cycle's
  // own time the scheduler's time and the next dot within one cycle.
  EXPECT_TRUE(Sched_IsPending(CPUEvent));
  EXPECT_TRUE(Sched_IsPending(NESPPUEvent));
  EXPECT_EQ(CPUEvent.Due - SchedTime, CPUEvent.Delay);
  EXPECT_LE(NESPPUEvent.Due - SchedTime, CPUEvent.Delay);
  EXPECT_TRUE(State_SaveFile(image));
  EXPECT_TRUE(State_LoadFile(image));
  c.Frames = testing_support::RunFrameCRCs(30);
  c.RAM.assign(WorkRAM, WorkRAM + 2048);
  NES_CPU_GetRegisters(c.Registers);
  c.Line = NESPPULine;
  c.Dot = NESPPUDot;
  NESOneEventAStep = false;
  return c;
}

TEST(NESBatch, StateSavedMidBatchLoadsAndRunsOnAsOneEventAStep) {
  testing_support::TempFolders temp;
  std::vector<uint8_t> demo = testing_support::ReadFile(DemoImage());
  std::vector<uint8_t> pal = demo;
  pal[9] = 1;  // the PAL machine: 3.2 dots a CPU cycle
  std::vector<std::pair<std::string, std::vector<uint8_t>>> images = {{"ntsc.nes", demo},
                                                                      {"pal.nes", pal}};
  // A board that watches the picture unit's address bus (a hook every dot).
  std::string roms = testing_support::TestRomsFolder();
  std::string mmc3 = roms + "/nes/mmc3_test_2/rom_singles/4-scanline_timing.nes";
  const bool haveMMC3 = !roms.empty() && testing_support::FileExists(mmc3);
  if (haveMMC3) images.emplace_back("mmc3.nes", testing_support::ReadFile(mmc3));
  for (const auto& [name, bytes] : images) {
    SCOPED_TRACE(name);
    std::string file = temp.Path(name);
    testing_support::WriteFile(file, bytes);
    for (TStop stop : {TStop::AfterInstructions, TStop::FrameEnd}) {
      SCOPED_TRACE(stop == TStop::FrameEnd ? "saved at a frame's end" : "saved after 3001 instructions");
      TContinuation single = SaveLoadMidFrameAndRunOn(file, true, stop);
      TContinuation batched = SaveLoadMidFrameAndRunOn(file, false, stop);
      testing_support::ExpectSameRunOn(batched, single);
      EXPECT_EQ(std::memcmp(&batched.Registers, &single.Registers, sizeof(T6502Registers)), 0);
      EXPECT_EQ(batched.Line, single.Line);
      EXPECT_EQ(batched.Dot, single.Dot);
    }
  }
  if (!haveMMC3) MORVANE_TESTROMS_MISSING(mmc3 << " is not present");
}

}  // namespace

// ---- sound made outside the frames ----
namespace {

// Cycles a debugger steps between frames make sound beyond a frame's
// samples: the next frames read it out, each running at least one cycle,
// instead of one frame running on without end.
TEST(NESFrame, SoundSteppedBeyondAFrameIsReadOutOverTheNextFrames) {
  testing_support::TempFolders temp;
  ASSERT_TRUE(GamePak_Load(DemoImage()));
  Main_RunFrame();
  NESOneEventAStep = true;
  for (int i = 0; i < 300000; i++) Sched_RunNext();
  NESOneEventAStep = false;
  Main_RunFrame();
  ASSERT_LE(NES_APU_ClocksForSamples(735), 0) << "more than a frame's sound waits";
  ASSERT_FALSE(testing_support::RunFrameStoppedAfter(NES_TraceHook, 50000)) << "the frame ran on";
  for (int i = 0; i < 10; i++) Main_RunFrame();
  EXPECT_GT(NES_APU_ClocksForSamples(735), 20000) << "whole frames again";
}

}  // namespace
