// Super Brovel's states on the demos (BrovelStates): a file with a value a
// unit cannot take is refused whole and the machine runs on as before; the
// cells a state keeps beyond the units' fixed chunks come back; a file
// without the chunks added since the first files gives one machine
// whatever ran before it was loaded.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "brovel/core/apu.h"
#include "brovel/core/breakpoints.h"
#include "brovel/core/dsp.h"
#include "brovel/core/gamepak.h"
#include "brovel/core/joypad.h"
#include "brovel/core/oam.h"
#include "brovel/core/ppu2.h"
#include "brovel/core/sa1.h"
#include "brovel/core/settings.h"
#include "brovel/core/state_file.h"
#include "brovel/core/vram.h"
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

class BrovelStates : public ::testing::Test {
 public:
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
  // at the next load), on a machine started afresh; `country` (when set)
  // replaces its header's country byte ($7FD9 of a LoROM image).
  void LoadDemo(const std::string& demo, const char* companion = nullptr, int country = -1) {
    Brovel_StartUp();
    const std::string source = testing_support::SourceFolder() + "/demo/" + demo;
    const std::string folder = Path("images/" + std::to_string(++loads_) + "/");
    const std::string image = folder + "demo.sfc";
    std::vector<uint8_t> bytes = testing_support::ReadFile(source);
    if (country >= 0) bytes.at(0x7FD9) = static_cast<uint8_t>(country);
    testing_support::WriteFile(image, bytes);
    if (companion)
      testing_support::WriteFile(folder + "demo.srm", testing_support::ReadFile(
                                                          source.substr(0, source.rfind('/') + 1) + companion));
    ASSERT_TRUE(Cart_Load(image));
  }
  void LoadSa1Demo() { LoadDemo("sfc-sa1/sa1-demo.sfc", "sa1-demo.srm"); }
  std::vector<uint32_t> FramesSavingAtABreakpoint(uint32_t address, int hit, const std::string& name,
                                                  uint8_t lineRun = 0);
  // What a load put in the cells a state saved inside a line holds.
  struct TLoadedCells {
    uint16_t LineClock, Sa1Clock, IrqTarget, LineSpriteCount;
    uint8_t Sa1Running;
  };
  using TMachineMaker = void (*)(BrovelStates&);
  // In the frame after `setUp` (which loads a demo and runs it), a
  // breakpoint where the frame loop's own stop before line 100 finds the
  // S-CPU saves the state at its `hit`-th stop on line 100 in run `lineRun`
  // (FramesSavingAtABreakpoint); loaded into the machine `other` makes, it
  // gives the next frames and state of the run that stopped. Returns the
  // cells right after the load.
  TLoadedCells ExpectAStateSavedAtABreakpointToGoOn(TMachineMaker setUp, TMachineMaker other, int hit,
                                                    uint8_t lineRun);
  // Each edit of the good file is refused (ExpectRefused), the machine is
  // left as the good file's load left it and runs on the same.
  void ExpectEachRefused(const std::vector<uint8_t>& good, const std::vector<TBad>& bads);
  // The file is refused with the one log line naming the record and why.
  void ExpectRefused(const std::vector<uint8_t>& file, const char* tag, const char* why);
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
void BrovelStates::ExpectEachRefused(const std::vector<uint8_t>& good, const std::vector<TBad>& bads) {
  ASSERT_TRUE(Read(good));
  const std::vector<uint32_t> next = Frames(4);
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
    ExpectRefused(file, bad.Tag, bad.Why);
    EXPECT_EQ(State(), before);
    EXPECT_EQ(Frames(4), next);
  }
}

void BrovelStates::ExpectRefused(const std::vector<uint8_t>& file, const char* tag, const char* why) {
  LoggedLines().clear();
  EXPECT_FALSE(Read(file));
  ASSERT_EQ(LoggedLines().size(), 1u);
  EXPECT_EQ(LoggedLines()[0],
            std::string("12 State file not loaded, record \"") + tag + "\": " + why + ": " + Path("read.S00"));
}

TEST_F(BrovelStates, ValuesAUnitCannotTakeAreRefusedWhole) {
  LoadSa1Demo();
  RunFrames(60);
  ExpectEachRefused(
      State(),
      {
          // X's high byte with the index 8 bits wide (Y's high byte 0).
          {"SCPU",
           "index high byte with an 8-bit index",
           {{"SCPU", 2, 0x1234, 2}, {"SCPU", 4, 0, 2}, {"SCPU", 14, 0x30, 1}}},
          {"SPPX", "map row out of range", {{"SPPX", 2, 64, 2}}},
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
          {"SAX2", "dispatch step out of range", {{"SAX2", 1, 12, 1}}},
          // "SAX2" carries the same request again, loaded after "SAX1".
          {"SAX2", "NMI request without its flag", {{"SAX2", 2, 1, 1}, {"SAS1", 17, 0x20, 1}}},
          {"SRUX", "dispatch step out of range", {{"SRUX", 0, 12, 1}}},
          {"SRUX", "NMI request not 0 or 1", {{"SRUX", 2, 2, 1}}},
          {"SRUX", "IRQ sources out of range", {{"SRUX", 3, 4, 1}}},
          {"SRUX", "frame skip count out of range", {{"SRUX", 4, 5, 1}}},
          {"SRUX", "mouse speed out of range", {{"SRUX", 6, 3, 1}}},
      });
}

// The same for a state saved inside a frame, where the stop before line
// 100's first instruction left frame 60: 200 rows drawn, 300 stereo pairs
// mixed. Its place, rows and samples are checked against the frame and
// the other chunks; the line clock may stand past the line's end there
// (after the H-blank's HDMA), but not two lines on.
TEST_F(BrovelStates, ValuesAFrameInProgressCannotHaveAreRefusedWhole) {
  LoadSa1Demo();
  RunFrames(60);
  ASSERT_TRUE(FrameLoop_RunFrameToLine(100));
  const std::vector<uint8_t> good = State();
  ASSERT_EQ(Common_GetLE32(good.data() + StateChunkBody(good, "SROW") - 4), 200u * kFrameRowBytes);
  ASSERT_EQ(Common_GetLE32(good.data() + StateChunkBody(good, "SDSO") - 4), 1200u);
  ExpectEachRefused(good,
                    {
                        {"SRUN", "line position past the line", {{"SRUN", 0, 1360, 2}}},
                        {"SRUN", "sound CPU more than a line away", {{"SRUN", 0, 100, 2}, {"SRUN", 28, 780, 2}}},
                        {"SRUF", "line past the frame", {{"SRUF", 0, 262, 2}}},
                        {"SRUF", "frame stage out of range", {{"SRUF", 2, 4, 1}}},
                        {"SRUF", "frame stage out of range", {{"SRUF", 3, 4, 1}}},
                        // The count of V-blank's start lines each part can have.
                        {"SRUF", "frame stage out of range", {{"SRUF", 2, 2, 1}, {"SRUF", 3, 4, 1}}},
                        {"SRUF", "frame stage out of range", {{"SRUF", 2, 3, 1}, {"SRUF", 3, 3, 1}}},
                        {"SRUF", "line run out of range", {{"SRUF", 4, 0, 1}}},
                        {"SRUF", "line run out of range", {{"SRUF", 4, 4, 1}}},
                        {"SRUF", "frame row past the lines drawn", {{"SRUF", 10, 199, 2}}},
                        {"SRUF", "frame row past the lines drawn", {{"SRUF", 10, 202, 2}}},
                        {"SRUF", "flag not 0 or 1", {{"SRUF", 12, 2, 1}}},
                        {"SRUF", "sprite list out of range", {{"SRUF", 13, 33, 1}}},
                        {"SRUF", "sprite list out of range", {{"SRUF", 14 + 31, 128, 1}}},
                        {"SRUF", "SA-1 clock more than a line away", {{"SRUN", 0, 100, 2}, {"SRUF", 7, 780, 2}}},
                        {"SRUF", "SA-1 clock before the line's start", {{"SRUF", 7, 0xFFFF, 2}}},
                        {"SROW", "row count not the frame's", {{"SRUF", 10, 198, 2}}},
                        {"SDSO", "sample count not the output position's", {{"SDSX", 28, 1196, 4}}},
                    });
  // The rows and samples without the chunks they belong to.
  ExpectRefused(WithoutStateChunks(good, {"SRUF"}), "SROW", "rows without a frame in progress");
  ExpectRefused(WithoutStateChunks(good, {"SDSX"}), "SDSO", "sample count not the output position's");
}

// A request the S-CPU's dispatch has already chosen is entered at the very
// step after the load, and one an emulation-mode entry acknowledged (its
// flag still set) is not raised again.
TEST_F(BrovelStates, TheInterruptCellsComeBack) {
  LoadDemo("sfc/sfc-demo.sfc");
  RunFrames(60);
  // Running (not waiting), interrupts enabled, the timer's request raised.
  SCPU.CpuWaiting = 0;
  CPU_UnpackFlags(SCPU, static_cast<uint16_t>(CPU_PackFlags(SCPU) & ~0x04));
  IO.TIMEUP = 0x80;
  CPU_RaiseTimerIRQ();
  CPU_Step(SCPU);  // chooses the entry, runs one more instruction
  ASSERT_TRUE(SCPU.CpuDispatch == CPU_EnterIRQE || SCPU.CpuDispatch == CPU_EnterIRQN);
  const std::vector<uint8_t> chosen = State();
  CPU_Step(SCPU);
  const uint32_t entered = (static_cast<uint32_t>(SCPU.PB) << 16) | SCPU.PC;
  ASSERT_TRUE(Read(chosen));
  CPU_Step(SCPU);
  EXPECT_EQ((static_cast<uint32_t>(SCPU.PB) << 16) | SCPU.PC, entered);
  SCPU.IrqSources = 0;
  const std::vector<uint8_t> acknowledged = State();
  CPU_RaiseTimerIRQ();
  ASSERT_TRUE(Read(acknowledged));
  EXPECT_EQ(SCPU.IrqSources, 0);
}

// The background rows the picture unit holds are drawn from after a load
// as before: a row stays held until its row number changes, and a write to
// video memory does not drop it.
TEST_F(BrovelStates, TheHeldBackgroundRowsComeBack) {
  LoadDemo("sfc/sfc-demo.sfc");
  RunFrames(60);
  // Mode 1 at full brightness, BG1 alone, unscrolled: its map at word 0,
  // tile 1 (at word $1010) of colour 15, tile 0 empty.
  W(0x00, 0x0F);
  W(0x05, 0x01);
  W(0x06, 0x00);
  W(0x07, 0x00);
  W(0x0B, 0x01);
  W16(0x0D, 0);
  W16(0x0E, 0);
  W(0x2C, 0x01);
  W(0x2E, 0x00);
  W(0x31, 0x00);
  W(0x21, 15);
  W16(0x22, 0x7FFF);
  for (uint32_t w = 0; w < 16; w++) {
    SetVRAMWord(0x1000 + w, 0);
    SetVRAMWord(0x1010 + w, 0xFFFF);
  }
  for (uint32_t col = 0; col < 32; col++) SetVRAMWord(12 * 32 + col, 1);
  VRAM_InvalidateTiles();
  Bus.VCounter = 100;  // row 12
  GFX.FrameRow = 0;
  PPU_RenderLine();
  ASSERT_EQ(PPU.MapRowKey[0], 12);
  const std::vector<uint32_t> drawn(PPU.OutputLine, PPU.OutputLine + 512);
  // The row's entries now name the empty tile; the held row still draws
  // tile 1.
  for (uint32_t col = 0; col < 32; col++) SetVRAMWord(12 * 32 + col, 0);
  const std::vector<uint8_t> held = State();
  GFX.FrameRow = 0;
  PPU_RenderLine();
  ASSERT_EQ(std::vector<uint32_t>(PPU.OutputLine, PPU.OutputLine + 512), drawn);
  W(0x07, 0x04);  // another map: the row is dropped
  ASSERT_TRUE(Read(held));
  Bus.VCounter = 100;
  GFX.FrameRow = 0;
  PPU_RenderLine();
  EXPECT_EQ(std::vector<uint32_t>(PPU.OutputLine, PPU.OutputLine + 512), drawn);
  Bus.VCounter = 0;
}

// The sprite priority rotation's start comes back, also where the
// registers no longer say it (the Reset command clears OAMADDH and keeps
// the rotation).
TEST_F(BrovelStates, ThePriorityRotationComesBack) {
  LoadDemo("sfc/sfc-demo.sfc");
  RunFrames(60);
  W(0x02, 0x28);
  W(0x03, 0x80);
  Brovel_Reset();
  const uint16_t start = OAM.OamPriorityStart;
  ASSERT_NE(start, 0);
  const std::vector<uint8_t> state = State();
  RunFrames(3);
  W(0x03, 0x00);
  ASSERT_TRUE(Read(state));
  EXPECT_EQ(OAM.OamPriorityStart, start);
}

// A state keeps the frame skip's count (which of the next frames are
// drawn) and a mouse's speed setting.
TEST_F(BrovelStates, TheFrameSkipCountAndTheMouseSpeedComeBack) {
  LoadDemo("sfc/sfc-demo.sfc");
  Joypad.Joypad2.Device = kDeviceMouse;
  Input_BuildKeyTables();
  FrameLoop.FrameSkip = 2;
  RunFrames(62);
  Joypad_MouseSpeed2();
  Joypad_MouseSpeed2();
  auto drawnFrames = [] {
    std::vector<bool> drawn;
    for (int i = 0; i < 3; i++) {
      const uint32_t before = FrameLoop.FramesDrawn;
      EXPECT_TRUE(FrameLoop_RunFrame());
      drawn.push_back(FrameLoop.FramesDrawn != before);
    }
    return drawn;
  };
  const std::vector<uint8_t> state = State();
  const std::vector<bool> drawn = drawnFrames();
  const uint8_t speed = Joypad.PortReport2[2] & 0x30;
  ASSERT_EQ(speed, 0x20);
  RunFrames(1);
  Joypad_MouseSpeed2();
  ASSERT_TRUE(Read(state));
  EXPECT_EQ(Joypad.PortReport2[2] & 0x30, speed);
  EXPECT_EQ(drawnFrames(), drawn);
  FrameLoop.FrameSkip = 0;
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

// The next 4 frames, the first run with a breakpoint at `address` whose
// stop, at its `hit`-th stop on line 100 (0 the first) in run `lineRun`
// of the line (0: any), saves the state as the State Manager would while
// the inspector holds the machine there.
std::vector<uint32_t> BrovelStates::FramesSavingAtABreakpoint(uint32_t address, int hit, const std::string& name,
                                                              uint8_t lineRun) {
  static std::string file;
  static int hitsLeft;
  static uint8_t run;
  static bool saved;
  file = name;
  hitsLeft = hit;
  run = lineRun;
  saved = false;
  FrameShell.BreakpointStop = [] {
    if (!saved && Bus.VCounter == 100 && (!run || FrameLoop.LineRun == run) && hitsLeft-- == 0)
      saved = StateFile_Write(file);
  };
  EXPECT_TRUE(Debug_AddBreakpoint(address));
  std::vector<uint32_t> frames = Frames(1);
  BreakpointTable.Count = 0;
  EXPECT_TRUE(saved);
  for (uint32_t crc : Frames(3)) frames.push_back(crc);
  return frames;
}

BrovelStates::TLoadedCells BrovelStates::ExpectAStateSavedAtABreakpointToGoOn(TMachineMaker setUp,
                                                                              TMachineMaker other, int hit,
                                                                              uint8_t lineRun) {
  setUp(*this);
  EXPECT_TRUE(FrameLoop_RunFrameToLine(100));
  const uint32_t address = (static_cast<uint32_t>(SCPU.PB) << 16) | SCPU.PC;

  setUp(*this);
  const std::vector<uint32_t> run = FramesSavingAtABreakpoint(address, hit, Path("stop.S00"), lineRun);
  const std::vector<uint8_t> end = State();
  const std::vector<uint8_t> atStop = testing_support::ReadFile(Path("stop.S00"));

  other(*this);
  EXPECT_TRUE(Read(atStop)) << (LoggedLines().empty() ? "" : LoggedLines().back());
  const TLoadedCells loaded = {LineClock, Sa1Clock, IO.IrqTarget, OAM.LineSpriteCount, FrameLoop.Sa1Running};
  EXPECT_EQ(Frames(4), run);
  EXPECT_EQ(testing_support::StateDifference(State(), end), "");
  return loaded;
}

// A state the State Manager writes while a breakpoint's stop holds the
// machine inside a frame (the inspector, called from inside the step)
// stands where the stop stands: it is the state the frame loop's own stop
// before line 100's first instruction gives, and loaded into another
// machine its next frames are those of the run that stopped.
TEST_F(BrovelStates, AStateSavedAtABreakpointStopLoadsIntoTheRestOfItsFrame) {
  LoadDemo("sfc/sfc-demo.sfc");
  RunFrames(60);
  ASSERT_TRUE(FrameLoop_RunFrameToLine(100));
  const uint32_t first = (static_cast<uint32_t>(SCPU.PB) << 16) | SCPU.PC;
  const std::vector<uint8_t> atLine = State();

  LoadDemo("sfc/sfc-demo.sfc");
  RunFrames(60);
  const std::vector<uint32_t> run = FramesSavingAtABreakpoint(first, 0, Path("stop.S00"));
  std::vector<uint8_t> atStop = testing_support::ReadFile(Path("stop.S00"));
  std::memset(atStop.data() + 8 + 162, 0, 4);
  EXPECT_TRUE(atStop == atLine);

  LoadDemo("sfc/sfc-demo.sfc");
  RunFrames(7);
  ASSERT_TRUE(Read(atStop));
  EXPECT_EQ(Frames(4), run);
}

// The same inside a line, with the SA-1 running: the S-CPU's wait loop on
// line 100 stops at its fourth pass, 36 clocks into the line, the SA-1's
// clock one past it. The load brings the SA-1's clock back (the demo's
// SA-1 waits in a loop there, so its frames alone would not show one
// lost), and the next frames and state are those of the run that stopped.
TEST_F(BrovelStates, AStateSavedInsideALineKeepsTheSA1WhereItStood) {
  const TLoadedCells loaded = ExpectAStateSavedAtABreakpointToGoOn(
      [](BrovelStates& t) {
        t.LoadSa1Demo();
        RunFrames(60);
      },
      [](BrovelStates& t) {
        t.LoadSa1Demo();
        RunFrames(7);
      },
      3, 0);
  EXPECT_EQ(loaded.Sa1Running, 1);
  EXPECT_EQ(loaded.LineClock, 36);
  EXPECT_EQ(loaded.Sa1Clock, 37);
}

// A state saved where a stop left the frame, at lines of each of its parts
// (the first line, the visible lines, the four lines of the vertical
// blank's start and the rest of it), on a 262-line and a 312-line frame:
// each loads and the frames after it are those of the run that stopped.
TEST_F(BrovelStates, AStateSavedAtAStopInEachPartOfTheFrameLoadsAndGoesOn) {
  struct TRegion {
    const char* Name;
    int Country;  // the header's country byte: 1 NTSC, 2 PAL
    uint16_t Lines;
    std::vector<uint16_t> Stops;
  };
  const TRegion regions[] = {
      {"NTSC", 1, 262, {0, 1, 100, 224, 225, 228, 229, 240, 261}},
      {"PAL", 2, 312, {0, 1, 100, 224, 225, 228, 229, 240, 300, 311}},
  };
  for (const TRegion& region : regions) {
    SCOPED_TRACE(region.Name);
    LoadDemo("sfc/sfc-demo.sfc", nullptr, region.Country);
    ASSERT_EQ(FrameLoop_LinesPerFrame(), region.Lines);
    RunFrames(60);
    std::vector<std::vector<uint8_t>> saved;
    for (uint16_t line : region.Stops) {
      ASSERT_TRUE(FrameLoop_RunFrameToLine(line)) << "line " << line;
      saved.push_back(State());
    }
    const std::vector<uint32_t> next = Frames(3);
    const std::vector<uint8_t> end = State();
    for (size_t i = 0; i < saved.size(); i++) {
      SCOPED_TRACE("saved at line " + std::to_string(region.Stops[i]));
      ASSERT_TRUE(Read(saved[i])) << (LoggedLines().empty() ? "" : LoggedLines().back());
      EXPECT_EQ(Frames(3), next);
      EXPECT_EQ(testing_support::StateDifference(State(), end), "");
    }
  }
}

// Another machine of the demo, whose list of sprites for the next line is
// another: 32 records the demo's four are not among.
void OtherSfcDemoMachine(BrovelStates& t) {
  t.LoadDemo("sfc/sfc-demo.sfc");
  RunFrames(7);
  OAM.LineSpriteCount = kSRUFSprites;
  for (uint32_t i = 0; i < kSRUFSprites; i++) OAM.LineSprites[i] = static_cast<uint8_t>(127 - i);
}

// After line 100's H-blank (a breakpoint's first stop in the line's last
// run, where the S-CPU waits for the next interrupt) the state holds what the line set for the rest
// of it: the sprites evaluated for line 101 (the demo's four sprites stand
// there; the machine loaded into lists 32 others) and the H/V timer's
// target, armed here for later in line 100 (the machine loaded into has
// only the demo's V timer, spent at the line's start); a lost target
// leaves the demo's IRQ count and main-loop passes behind.
TEST_F(BrovelStates, AStateSavedAfterTheHBlankKeepsTheNextLinesSpritesAndTheTimer) {
  const TLoadedCells loaded = ExpectAStateSavedAtABreakpointToGoOn(
      [](BrovelStates& t) {
        t.LoadDemo("sfc/sfc-demo.sfc");
        RunFrames(60);
        BUS_WriteByte(0, 0x4207, 300 & 0xFF);  // HTIME 300: line position 600
        BUS_WriteByte(0, 0x4208, 300 >> 8);
        BUS_WriteByte(0, 0x4200, 0xB1);  // NMI, H and V timer, pad read
      },
      OtherSfcDemoMachine, 0, 3);
  EXPECT_EQ(loaded.LineSpriteCount, 4);
  EXPECT_EQ(loaded.IrqTarget, 600);
  EXPECT_LT(loaded.LineClock, 600);
}

// An H-blank whose HDMA takes the line clock past the line's end (seven
// indirect channels reloading every line) with no SA-1 running: the state
// saved at the first step after it holds a line clock past 680 and the
// SA-1's clock at 0, and loads.
TEST_F(BrovelStates, AStateSavedAfterAnHBlankPastTheLinesEndLoads) {
  const TLoadedCells loaded = ExpectAStateSavedAtABreakpointToGoOn(
      [](BrovelStates& t) {
        t.LoadDemo("sfc/sfc-demo.sfc");
        RunFrames(60);
        // At $7E:8000 entries of one line each, their data at $7E:9000; the
        // channels write $21FB-$21FE, where nothing answers.
        for (uint32_t at = 0x8000; at < 0x8C00; at += 3) {
          WorkRAM[at] = 1;
          WorkRAM[at + 1] = 0x00;
          WorkRAM[at + 2] = 0x90;
        }
        for (int c = 1; c < 8; c++) {
          SetChannel(c, 0x44, 0xFB, 0x8000, 0x7E, 0);
          BUS_WriteByte(0, static_cast<uint16_t>(0x4307 + 16 * c), 0x7E);
        }
        BUS_WriteByte(0, 0x420C, 0xFE);
      },
      OtherSfcDemoMachine, 0, 3);
  EXPECT_GE(loaded.LineClock, 680);
  EXPECT_EQ(loaded.Sa1Clock, 0);
  EXPECT_EQ(loaded.Sa1Running, 0);
}

// A state saved inside a frame without its rows and samples (a writer that
// left the chunks out): the rows drawn and the samples mixed before the
// save start cleared, not as the machine had them before the load; the
// rest of the frame draws the rows below.
TEST_F(BrovelStates, AFrameInProgressWithoutItsRowsAndSamplesStartsThemCleared) {
  LoadDemo("sfc/sfc-demo.sfc");
  RunFrames(60);
  ASSERT_TRUE(FrameLoop_RunFrameToLine(100));
  const std::vector<uint8_t> whole = State();
  ASSERT_TRUE(FrameLoop_RunFrame());
  std::vector<std::vector<uint8_t>> rows;
  for (int r = 0; r < kFrameRowCount; r++) rows.emplace_back(GFX.FrameRows[r], GFX.FrameRows[r] + kFrameRowBytes);
  const std::vector<uint8_t> cleared(kFrameRowBytes, 0);
  ASSERT_NE(rows[0], cleared);

  Common_FillBytes(GFX.FrameBitmap, 0x55, sizeof(GFX.FrameBitmap));
  Common_FillBytes(Dsp.Output, 0x55, sizeof(Dsp.Output));
  ASSERT_TRUE(Read(WithoutStateChunks(whole, {"SROW", "SDSO"})));
  EXPECT_EQ(GFX.FrameRow, 200);
  EXPECT_EQ(Dsp.OutputPos, 1200u);
  auto clearedSamples = [] {
    return std::all_of(Dsp.Output, Dsp.Output + 600, [](int16_t v) { return v == 0; });
  };
  EXPECT_TRUE(clearedSamples());
  ASSERT_TRUE(FrameLoop_RunFrame());
  EXPECT_EQ(Dsp.FrameBytes, 2928u);
  EXPECT_TRUE(clearedSamples());
  for (int r = 0; r < kFrameRowCount; r++) {
    SCOPED_TRACE("row " + std::to_string(r));
    EXPECT_TRUE(std::vector<uint8_t>(GFX.FrameRows[r], GFX.FrameRows[r] + kFrameRowBytes) ==
                (r < 200 ? cleared : rows[r]));
  }
}

}  // namespace
}  // namespace brovel_test
