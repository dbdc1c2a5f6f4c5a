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
#include "tests/nes/boards/board_test_util.h"
#include "tests/support/test_support.h"

namespace {

std::string DemoImage() { return testing_support::SourceFolder() + "/demo/nes/nes-demo.nes"; }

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
// back; a state saved there (between two cycles of an instruction), loaded
// at once and run on must give exactly what the machine gives running one
// event a step all the way.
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

// ---- states saved between any two events, files of an earlier build and
// values the machine cannot take ----
namespace {

// The state saved now, its date cleared.
std::vector<uint8_t> SavedState(const std::string& image) {
  EXPECT_TRUE(State_SaveFile(image));
  std::vector<uint8_t> file = testing_support::ReadFile(State_FileName(image));
  std::fill(file.begin() + 8 + 34, file.begin() + 8 + 38, 0);
  return file;
}

// The machine's events in list order, each with the ticks to its time.
std::vector<std::pair<const TSchedEvent*, uint32_t>> EventOrder() {
  std::vector<std::pair<const TSchedEvent*, uint32_t>> order;
  for (const TSchedEvent* e = EventList; e; e = e->Next) order.emplace_back(e, e->Due - SchedTime);
  return order;
}

struct TSavePoint {
  const char* Name;
  bool (*Reached)();
};

// A state saved at awkward points, found one event at a time: in the middle
// of an instruction, of a visible line, of a sprite DMA, with the NMI gate's
// event due together with a dot (listed first) and with the frame start
// pending. Loaded into the demo after other frames, the machine's events
// stand in the same order at the same times, and the frames, the sound and
// the state at the end are those of the run that followed the save. On the
// PAL machine a frame of the frame loop is shorter than the picture unit's,
// so its first frame after the load still shows rows drawn before the save.
void SaveAtPointAndRunOn(const std::string& image, const TSavePoint& point) {
  ASSERT_TRUE(GamePak_Load(image));
  Runner_HoldButtons(0x81);
  for (int i = 0; i < 30; i++) Main_RunFrame();
  NESOneEventAStep = true;
  for (int i = 0; i < 400000 && !point.Reached(); i++) Sched_RunNext();
  NESOneEventAStep = false;
  ASSERT_TRUE(point.Reached());
  const auto order = EventOrder();
  const std::vector<uint8_t> state = SavedState(image);
  testing_support::TRunOn straight, loaded;
  straight.Frames = testing_support::RunFrameCRCs(20);
  const std::vector<uint8_t> end = SavedState(image);

  ASSERT_TRUE(GamePak_Load(image));
  Runner_HoldButtons(0x42);
  for (int i = 0; i < 7; i++) Main_RunFrame();
  Runner_HoldButtons(0x81);
  testing_support::WriteFile(State_FileName(image), state);
  ASSERT_TRUE(State_LoadFile(image));
  EXPECT_EQ(EventOrder(), order);
  loaded.Frames = testing_support::RunFrameCRCs(20);
  testing_support::ExpectSameRunOn(loaded, straight);
  EXPECT_TRUE(SavedState(image) == end) << "the state at the end";
}

TEST(NESStates, SavedAtAnyPointTheRunGoesOnAsFromTheSave) {
  const TSavePoint points[] = {
      {"an instruction's third cycle of a visible line",
       [] { return NESPPULine == 40 && BusCycle != BUS_CYCLE_OPCODE && NESCPU.Step != CPU_6502_Decode; }},
      {"the middle of a visible line", [] { return NESPPULine == 100 && NESPPUDot >= 130; }},
      {"a sprite DMA", [] { return NESCPUCycleProc != NES_CPU_StepCore && (NESDMAAddress & 0xFF) == 0x41; }},
      {"the NMI gate's event due with a dot",
       [] { return Sched_IsPending(NESNMIEvent) && NESNMIEvent.Due == NESPPUEvent.Due; }},
      {"the frame start pending", [] { return Sched_IsPending(NESFrameEvent); }},
  };
  testing_support::TempFolders temp;
  std::vector<uint8_t> demo = testing_support::ReadFile(DemoImage());
  for (const char* machine : {"NTSC", "PAL"}) {
    const std::string image = temp.Path(std::string(machine) + ".nes");
    demo[9] = machine[0] == 'P' ? 1 : 0;
    testing_support::WriteFile(image, demo);
    for (const TSavePoint& point : points) {
      SCOPED_TRACE(std::string(machine) + ", " + point.Name);
      SaveAtPointAndRunOn(image, point);
    }
  }
}

// ---- states saved at every step of a tile fetch and of an instruction ----

// A step of a stretch: one dot of the picture unit, or one cycle of the
// processor, with the events up to it run one at a time.
enum class TStepBy { Dot, Cycle };

void StepOnce(TStepBy by) {
  NESOneEventAStep = true;
  if (by == TStepBy::Dot) {
    const uint32_t dot = NESPPUDot;
    while (NESPPUDot == dot) Sched_RunNext();
  } else {
    bool cycle = false;
    while (!cycle) {
      cycle = EventList == &CPUEvent;
      Sched_RunNext();
    }
  }
  NESOneEventAStep = false;
}

// The palette the background tile of the picture unit's attribute latch
// takes.
int LatchedPalette() {
  const TNESPPURender& r = NESPPUState.Render;
  return (r.ATLatch >> (2 * r.BGAttrQuadrant)) & 3;
}

// The opcode just fetched: the processor's next step decodes it.
bool AtDecodeOf(uint8_t opcode) {
  return CPU_6502_AtDecode(NESCPU) && NESCPUCycleProc == NES_CPU_StepCore && DataBus == opcode;
}

// Consecutive save points: the first after the step that reaches Start,
// then one after each further step. The run is compared Check steps after
// the last point, then after whole frames.
struct TStretch {
  const char* Name;
  TStepBy By;
  bool (*Start)();
  int Points, Check;
};

// States saved at each step of a stretch of one run of the demo, each
// loaded into the machine as the run from the point before left it (the
// first: after other frames with other buttons held): the events stand in
// the saved order, and the state a few lines on, the frames after, their
// sound and the state at the end are those of the run from the saves. The
// stretches hold values that live only between two steps: the attribute
// byte of a tile between its fetch and the shifters' reload (on a line
// whose tiles take different palettes, so a lost latch draws a tile in the
// wrong one), the target's low byte in a JSR, and the address and the byte
// being changed in a read-modify-write. A tile drawn wrong shows in the
// state a few lines on (the frame so far): the frame loop's next frame ends
// after the line is drawn again.
TEST(NESStates, SavedAtEachStepOfATileFetchOrAnInstructionTheRunGoesOnAsFromTheSave) {
  const TStretch stretches[] = {
      // The fetch of a tile whose attribute byte is not the one before's
      // (coarse X a multiple of 4).
      {"the dots of a tile's fetch on line 100", TStepBy::Dot,
       [] { return NESPPULine == 100 && NESPPUDot >= 64 && NESPPUDot % 8 == 0 && (NESPPUAddr & 3) == 0; }, 8, 700},
      {"the cycles of a JSR", TStepBy::Cycle, [] { return AtDecodeOf(0x20); }, 6, 250},
      {"the cycles of an INC zero page", TStepBy::Cycle, [] { return AtDecodeOf(0xE6); }, 5, 250},
  };
  testing_support::TempFolders temp;
  const std::string image = temp.Path("demo.nes");
  testing_support::WriteFile(image, testing_support::ReadFile(DemoImage()));
  constexpr int kFrames = 3;
  for (const TStretch& s : stretches) {
    SCOPED_TRACE(s.Name);
    ASSERT_TRUE(GamePak_Load(image));
    Runner_HoldButtons(0x81);
    for (int i = 0; i < 10; i++) Main_RunFrame();
    for (int i = 0; i < 200000 && !s.Start(); i++) StepOnce(s.By);
    ASSERT_TRUE(s.Start());
    std::vector<std::vector<uint8_t>> states;
    std::vector<std::vector<std::pair<const TSchedEvent*, uint32_t>>> orders;
    std::vector<int> palettes;
    for (int i = 0; i < s.Points; i++) {
      if (i) StepOnce(s.By);
      states.push_back(SavedState(image));
      orders.push_back(EventOrder());
      palettes.push_back(LatchedPalette());
    }
    if (s.By == TStepBy::Dot) {
      ASSERT_NE(palettes.front(), palettes.back()) << "the tile takes the palette of the one before";
    }
    for (int i = 0; i < s.Check; i++) StepOnce(s.By);
    const std::vector<uint8_t> check = SavedState(image);
    testing_support::TRunOn straight;
    straight.Frames = testing_support::RunFrameCRCs(kFrames);
    straight.RAM.assign(WorkRAM, WorkRAM + 2048);
    const std::vector<uint8_t> end = SavedState(image);

    ASSERT_TRUE(GamePak_Load(image));
    Runner_HoldButtons(0x42);
    for (int i = 0; i < 7; i++) Main_RunFrame();
    Runner_HoldButtons(0x81);
    for (int point = 0; point < s.Points; point++) {
      SCOPED_TRACE("after step " + std::to_string(point + 1));
      testing_support::WriteFile(State_FileName(image), states[point]);
      ASSERT_TRUE(State_LoadFile(image));
      EXPECT_EQ(EventOrder(), orders[point]);
      for (int i = point + 1; i < s.Points + s.Check; i++) StepOnce(s.By);
      EXPECT_EQ(testing_support::StateDifference(SavedState(image), check), "")
          << "the state " << s.Check << " steps after the last point";
      testing_support::TRunOn loaded;
      loaded.Frames = testing_support::RunFrameCRCs(kFrames);
      loaded.RAM.assign(WorkRAM, WorkRAM + 2048);
      testing_support::ExpectSameRunOn(loaded, straight);
      EXPECT_EQ(testing_support::StateDifference(SavedState(image), end), "") << "the state at the end";
    }
  }
}

// A file without the blocks that hold the machine between two cycles (as
// an earlier build saved them) finds what they hold at power-on: loaded at
// once or after a few hundred frames of other input, it gives one run, on
// the NTSC machine and on the PAL one, whose first frame after the load
// still shows rows from before it.
TEST(NESStates, FileWithoutTheCycleBlocksGivesOneRunWhateverRanBefore) {
  testing_support::TempFolders temp;
  std::vector<uint8_t> demo = testing_support::ReadFile(DemoImage());
  for (const char* machine : {"NTSC", "PAL"}) {
    SCOPED_TRACE(machine);
    const std::string image = temp.Path(std::string(machine) + ".nes");
    demo[9] = machine[0] == 'P' ? 1 : 0;
    testing_support::WriteFile(image, demo);
    ASSERT_TRUE(GamePak_Load(image));
    Runner_HoldButtons(0x81);
    for (int i = 0; i < 40; i++) Main_RunFrame();
    {
      nes_test::WithoutBlock cycle("NCPU"), sound("NAPU"), dots("NPPU"), picture("NPIC");
      ASSERT_TRUE(State_SaveFile(image));
    }
    const std::vector<uint8_t> state = testing_support::ReadFile(State_FileName(image));
    testing_support::TRunOn runs[2];
    for (int history : {0, 250}) {
      ASSERT_TRUE(GamePak_Load(image));
      Runner_HoldButtons(0x42);
      for (int i = 0; i < history; i++) Main_RunFrame();
      Runner_HoldButtons(0x81);
      testing_support::WriteFile(State_FileName(image), state);
      ASSERT_TRUE(State_LoadFile(image));
      runs[history != 0].Frames = testing_support::RunFrameCRCs(20);
    }
    testing_support::ExpectSameRunOn(runs[1], runs[0]);
  }
}

struct TBadValue {
  const char* Tag;
  uint32_t At;  // in the record's data
  std::vector<uint8_t> Bytes;
  const char* Reason;
};

// A real state of the demo with one value set where the machine cannot take
// it is refused with what is wrong; "State loaded." is not logged, and the
// machine runs on exactly as it would have without the attempt.
TEST(NESStates, ValueTheMachineCannotTakeIsRefusedAndChangesNothing) {
  testing_support::TempFolders temp;
  const std::string image = temp.Path("demo.nes");
  testing_support::WriteFile(image, testing_support::ReadFile(DemoImage()));
  ASSERT_TRUE(GamePak_Load(image));
  Runner_HoldButtons(0x80);
  for (int i = 0; i < 60; i++) Main_RunFrame();
  const std::vector<uint8_t> good = SavedState(image);

  const TBadValue cases[] = {
      {"NCPU", 0, {0xFF, 0xFF}, "processor step out of range"},
      {"NCPU", 10, {4}, "cycle source out of range"},
      {"NCPU", 21, {0}, "event out of place"},                       // the processor's event not queued
      {"NCPU", 21 + 4 * 6, {1}, "event out of place"},               // the disk drive's without a drive
      {"NCPU", 21 + 6 + 2, {5, 0, 0, 0}, "event time out of range"},  // a dot more than a dot away
      {"NCPU", 21 + 2 * 6, {2}, "event flag out of range"},
      {"NPPU", 41, {0x55, 0x01, 0, 0}, "dot out of range"},
      {"NPPU", 47, {0, 0, 0, 0}, "dot out of range"},  // no dot left in the line
      {"NPPU", 45, {0x06, 0x01}, "line out of range"},
      {"NPPU", 1372, {4}, "renderer state out of range"},
      {"NPPU", 38, {4}, "renderer state out of range"},
      {"NPPU", 1373, {20}, "renderer state out of range"},
      {"NPPU", 347, {4}, "attribute quadrant out of range"},
      {"NAPU", 12, {8}, "pulse channel out of range"},
      {"NAPU", 52, {3}, "noise channel out of range"},
      {"NAPU", 60, {128}, "delta channel out of range"},
      {"NAPU", 71, {1, 0}, "delta channel out of range"},
      {"NAPU", 48, {0x00, 0x08}, "channel timer out of range"},
      {"NAPU", 4, {0xFF, 0xFF}, "channel timer out of range"},  // a timer a cycle below 0
      {"NAPU", 75, {5}, "sequencer step out of range"},
      {"NAPU", 83, {0xFF, 0xFF, 0xFF, 0xFF}, "sound clock out of range"},
      {"NAPU", 83, {0xF0, 0xFF, 0xFF, 0x7F}, "sound clock out of range"},  // past the buffer
      {"NAPU", 13, {0x00, 0x08}, "pulse channel out of range"},            // a 12-bit period
      {"NAPU", 89, {1, 0, 0, 0}, "owed cycles out of range"},
      {"NAPU", 97, {0, 0, 0xF0, 0x07}, "sound buffer position out of range"},
  };
  for (const TBadValue& c : cases) {
    SCOPED_TRACE(std::string(c.Tag) + " byte " + std::to_string(c.At));
    std::vector<uint8_t> bad = good;
    const size_t at = testing_support::StateRecordData(bad, c.Tag) + c.At;
    std::copy(c.Bytes.begin(), c.Bytes.end(), bad.begin() + static_cast<std::ptrdiff_t>(at));
    ASSERT_NE(bad, good);
    testing_support::WriteFile(State_FileName(image), bad);
    testing_support::LogCapture log;
    EXPECT_FALSE(State_LoadFile(image));
    EXPECT_FALSE(log.Contains("State loaded."));
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_EQ(log.Lines()[0], std::make_pair(uint8_t(12), "State file not loaded, record \"" + std::string(c.Tag) +
                                                              "\": " + c.Reason + ": " + State_FileName(image)));
    EXPECT_EQ(SavedState(image), good) << "the attempt changed the machine";
  }

  // And the run goes on as the run from the good state.
  testing_support::TRunOn after, fromGood;
  after.Frames = testing_support::RunFrameCRCs(10);
  testing_support::WriteFile(State_FileName(image), good);
  ASSERT_TRUE(State_LoadFile(image));
  fromGood.Frames = testing_support::RunFrameCRCs(10);
  testing_support::ExpectSameRunOn(after, fromGood);
}

// Records are checked each on its own, so a file may hold the NMI gate's
// or the frame start's event queued ("NCPU") beside a line of the picture
// unit ("NPPU") that reaches the line queuing it again before the event is
// due. The event is still queued once and the frames go on; twice, it broke
// the scheduler's list and the frame never ended.
TEST(NESStates, EventQueuedBesideALineThatQueuesItAgainRunsOn) {
  testing_support::TempFolders temp;
  const std::string image = temp.Path("demo.nes");
  testing_support::WriteFile(image, testing_support::ReadFile(DemoImage()));
  ASSERT_TRUE(GamePak_Load(image));
  for (int i = 0; i < 60; i++) Main_RunFrame();
  const std::vector<uint8_t> good = SavedState(image);
  // "NCPU": event i queued at 21 + 6i, its rank and ticks after it (2 the
  // NMI gate's, 3 the frame start's); "NPPU": the dot at 41, the line at
  // 45, the dots left at 47: the last dot of the line before the one that
  // queues the event.
  const struct {
    const char* Name;
    uint32_t Event, Ticks;
    int16_t Line;
  } cases[] = {{"the NMI gate's event", 2, 8, 240}, {"the frame start", 3, 1348, 260}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<uint8_t> file = good;
    const size_t cpu = testing_support::StateRecordData(file, "NCPU") + 21 + 6 * c.Event;
    const uint8_t event[6] = {1, 9, static_cast<uint8_t>(c.Ticks), static_cast<uint8_t>(c.Ticks >> 8), 0, 0};
    std::copy(event, event + 6, file.begin() + static_cast<std::ptrdiff_t>(cpu));
    const size_t dot = testing_support::StateRecordData(file, "NPPU") + 41;
    const uint8_t place[10] = {0x54, 1, 0, 0, static_cast<uint8_t>(c.Line), static_cast<uint8_t>(c.Line >> 8),
                               1, 0, 0, 0};
    std::copy(place, place + 10, file.begin() + static_cast<std::ptrdiff_t>(dot));
    testing_support::WriteFile(State_FileName(image), file);
    ASSERT_TRUE(State_LoadFile(image));
    EXPECT_TRUE(testing_support::RunEventsKeepingTheListWhole(1000));
    EXPECT_FALSE(testing_support::RunFrameStoppedAfter(NES_TraceHook, 100000)) << "the frame ran on";
  }
}

}  // namespace

// ---- states of test programs on other boards ----
namespace {

// A state saved while the public test programs run (the MMC1's watch of
// consecutive writes, the MMC3's watch of A12, the sound unit's sequencer,
// its interrupts and its delta channel all busy), loaded into the program
// after other frames, gives the run that followed the save and the same
// state at its end.
TEST(NESStates, TestProgramsOnBoardsRunOnFromALoadAsFromTheSave) {
  const std::string roms = testing_support::TestRomsFolder();
  if (roms.empty()) MORVANE_TESTROMS_MISSING("shared test programs folder is absent");
  testing_support::TempFolders temp;
  for (const char* program : {"nes/apu_test/apu_test.nes", "nes/cpu_interrupts_v2/cpu_interrupts.nes",
                              "nes/mmc3_test_2/rom_singles/4-scanline_timing.nes"}) {
    SCOPED_TRACE(program);
    const std::string source = roms + "/" + program;
    if (!testing_support::FileExists(source)) MORVANE_TESTROMS_MISSING(source << " is not present");
    const std::string image = temp.Path("program.nes");
    testing_support::WriteFile(image, testing_support::ReadFile(source));
    ASSERT_TRUE(GamePak_Load(image));
    for (int i = 0; i < 40; i++) Main_RunFrame();
    const std::vector<uint8_t> state = SavedState(image);
    testing_support::TRunOn straight, loaded;
    straight.Frames = testing_support::RunFrameCRCs(60);
    const std::vector<uint8_t> end = SavedState(image);

    ASSERT_TRUE(GamePak_Load(image));
    for (int i = 0; i < 17; i++) Main_RunFrame();
    testing_support::WriteFile(State_FileName(image), state);
    ASSERT_TRUE(State_LoadFile(image));
    loaded.Frames = testing_support::RunFrameCRCs(60);
    testing_support::ExpectSameRunOn(loaded, straight);
    EXPECT_TRUE(SavedState(image) == end) << "the state at the end";
  }
}

}  // namespace
