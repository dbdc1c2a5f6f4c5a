// The main window's commands without widgets (BrovelMainCommands): the
// menus' enabling rules and images, the PAL captions of the frame rates,
// PNG captures (names, the four sizes, a failed write), the Reset
// command's order through recording routines, and the reload question.
#include "brovel/shell/main_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "brovel/core/cpu.h"
#include "brovel/core/frameloop.h"
#include "brovel/core/gamepak.h"
#include "brovel/core/io.h"
#include "brovel/core/ppu.h"
#include "brovel/core/settings.h"
#include "brovel/core/startup.h"
#include "brovel/shell/settings.h"
#include "platform/host.h"
#include "platform/host_file.h"
#include "tests/support/test_support.h"

namespace {

using namespace brovel;

struct TBox {
  std::string Text, Caption;
  THostIcon Icon;
  THostButtons Buttons;
};
std::vector<TBox> boxes;
THostAnswer answer = HOST_ANSWER_NO;
THostAnswer RecordBox(const std::string& text, const std::string& caption, THostIcon icon, THostButtons buttons) {
  boxes.push_back({text, caption, icon, buttons});
  return answer;
}

std::string Demo() { return testing_support::SourceFolder() + "/demo/sfc/sfc-demo.sfc"; }

class BrovelMainCommands : public ::testing::Test {
 protected:
  testing_support::TempFolders temp_;
  TBrovelSettings savedSettings_ = Settings;
  TShellSettings savedShell_ = ShellSettings;
  THostMessageBoxProc savedBox_ = nullptr;
  std::string image_ = temp_.Path("games/demo.sfc");

  void SetUp() override {
    savedBox_ = Host_SetMessageBoxProc(RecordBox);
    boxes.clear();
    answer = HOST_ANSWER_NO;
    Settings = TBrovelSettings();
    Settings.ProgramFolder = temp_.Path("program");
    Host_CreateFolder(Settings.ProgramFolder);
    Host_CreateFolder(temp_.Path("games"));
    ShellSettings = TShellSettings();
    Brovel_StartUp();
    std::filesystem::copy_file(Demo(), image_);
  }
  void TearDown() override {
    Host_SetMessageBoxProc(savedBox_);
    Settings = savedSettings_;
    ShellSettings = savedShell_;
    Cart.GameLoaded = 0;
  }
  void LoadAndRun(int frames) {
    Cart_Load(image_);
    ASSERT_EQ(Cart.GameLoaded, 1);
    for (int i = 0; i < frames; i++) FrameLoop_RunFrame();
    boxes.clear();
  }
};

TEST_F(BrovelMainCommands, EnablingRulesAndImages) {
  struct Case {
    uint8_t Loaded, Nes, Gd3, Battery;
    bool Tools, Rts, Backup;
  };
  const Case cases[] = {
      {0, 0, 0, 0, false, false, false}, {1, 0, 0, 0, true, true, false}, {1, 1, 0, 0, false, false, false},
      {1, 0, 1, 1, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.Loaded) << int(c.Nes) << int(c.Gd3) << int(c.Battery));
    Cart.GameLoaded = c.Loaded;
    Cart.NesMode = c.Nes;
    Cart.CartGd3 = c.Gd3;
    Cart.CartBattery = c.Battery;
    EXPECT_EQ(MainCommands_ToolsEnabled(), c.Tools);
    EXPECT_EQ(MainCommands_SaveRtsEnabled(), c.Rts);
    EXPECT_EQ(MainCommands_SaveBackupEnabled(), c.Backup);
  }
  Cart.NesMode = Cart.CartGd3 = Cart.CartBattery = 0;
  EXPECT_EQ(MainCommands_RecentImage(0), 3);
  EXPECT_EQ(MainCommands_RecentImage(1), 16);
  EXPECT_EQ(MainCommands_RecentImage(2), 15);
  EXPECT_EQ(MainCommands_DeviceImage(1), 6);
  EXPECT_EQ(MainCommands_DeviceImage(2), 7);
  EXPECT_EQ(MainCommands_DeviceImage(3), 8);
  EXPECT_EQ(MainCommands_DeviceImage(0), kImageNone);
}

// The captions follow the machine's region bit in STAT78 (bit 4).
TEST_F(BrovelMainCommands, FrameRateCaptionsFollowThePalBit) {
  const char* ntsc[] = {"60 fps", "30 fps", "20 fps", "15 fps", "12 fps"};
  const char* pal[] = {"50 fps", "25 fps", "16 fps", "12 fps", "10 fps"};
  for (uint8_t skip = 0; skip < 5; skip++) {
    EXPECT_STREQ(MainCommands_FrameRateCaption(skip, false), ntsc[skip]);
    EXPECT_STREQ(MainCommands_FrameRateCaption(skip, true), pal[skip]);
  }
  PPU.P2.STAT78 = 0x73;
  EXPECT_TRUE(MainCommands_PalMachine());
  PPU.P2.STAT78 = 0x63;
  EXPECT_FALSE(MainCommands_PalMachine());
}

// Each capture format writes a valid PNG of its size; a second capture of
// the same image takes " (2).png"; a capture folder takes the image's
// name; a folder that is not there gives the box and writes nothing.
TEST_F(BrovelMainCommands, SavePngNamesSizesAndFailure) {
  EXPECT_FALSE(MainCommands_SavePng());  // nothing loaded
  LoadAndRun(30);
  struct Case {
    uint8_t Format;
    uint32_t Width, Height;
  };
  const Case cases[] = {{0, 256, 224}, {1, 256, 239}, {2, 512, 448}, {3, 512, 478}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.Format));
    const std::string folder = temp_.Path("capture" + std::to_string(c.Format));
    Host_CreateFolder(folder);
    ShellSettings.CapturePath = folder;
    ShellSettings.CaptureFormat = c.Format;
    EXPECT_EQ(MainCommands_CaptureName(), folder + "/demo.png");
    ASSERT_TRUE(MainCommands_SavePng());
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> raw =
        testing_support::CheckPng(testing_support::ReadFile(folder + "/demo.png"), width, height);
    EXPECT_EQ(width, c.Width);
    EXPECT_EQ(height, c.Height);
    ASSERT_EQ(raw.size(), size_t{height} * (1 + 3 * width));
    size_t lit = 0;
    for (uint8_t byte : raw) lit += byte != 0;
    EXPECT_GT(lit, raw.size() / 20) << "the capture is black";
  }
  // Beside the image, twice.
  ShellSettings.CapturePath.clear();
  ASSERT_TRUE(MainCommands_SavePng());
  EXPECT_TRUE(Host_FileExists(temp_.Path("games/demo.png")));
  EXPECT_EQ(MainCommands_CaptureName(), temp_.Path("games/demo (2).png"));
  ASSERT_TRUE(MainCommands_SavePng());
  EXPECT_TRUE(Host_FileExists(temp_.Path("games/demo (2).png")));
  EXPECT_TRUE(boxes.empty());

  ShellSettings.CapturePath = temp_.Path("not-there");
  EXPECT_FALSE(MainCommands_SavePng());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, "The specified file could not be written to disk.  \rMake sure the specified path exists.");
  EXPECT_EQ(boxes[0].Caption, "Save PNG Capture");
  EXPECT_EQ(boxes[0].Icon, HOST_ICON_ERROR);
  EXPECT_FALSE(Host_FileExists(temp_.Path("not-there")));
}

// Recording routines in place of the machine's reset and the inspector's
// refresh: the question comes first, No resets nothing, Yes resets the
// machine and then refreshes the inspector.
std::vector<std::string> calls;
void RecordMachine() { calls.push_back("machine"); }
void RecordRefresh() { calls.push_back("refresh"); }

TEST_F(BrovelMainCommands, ResetAsksThenResetsThenRefreshes) {
  const TResetRoutines saved = ResetRoutines;
  ResetRoutines = {RecordMachine, RecordRefresh};
  calls.clear();
  EXPECT_FALSE(MainCommands_Reset());  // nothing loaded: no question
  EXPECT_TRUE(boxes.empty());
  LoadAndRun(2);
  answer = HOST_ANSWER_NO;
  EXPECT_FALSE(MainCommands_Reset());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, "Are you sure you want to reset the system?  ");
  EXPECT_EQ(boxes[0].Caption, "System Reset");
  EXPECT_EQ(boxes[0].Icon, HOST_ICON_WARNING);
  EXPECT_EQ(boxes[0].Buttons, HOST_BUTTONS_YESNO);
  EXPECT_TRUE(calls.empty());
  answer = HOST_ANSWER_YES;
  EXPECT_TRUE(MainCommands_Reset());
  EXPECT_EQ(calls, (std::vector<std::string>{"machine", "refresh"}));
  ResetRoutines = saved;
}

// The machine's part in its order, seen from the sound unit's reset (a
// hook the recording routine takes over): the I/O registers are reset
// before it, the S-CPU after it; work RAM is kept.
struct TSeenAtApuReset {
  bool Called = false;
  uint8_t Nmitimen = 0xFF;
  uint16_t Pc = 0;
};
TSeenAtApuReset seen;
void (*realApuReset)() = nullptr;
void RecordApuReset() {
  TCPURegs regs{};
  CPU_GetRegisters(regs);
  seen = {true, IO.NMITIMEN, regs.PC};
  realApuReset();
}

TEST_F(BrovelMainCommands, ResetMachineOrder) {
  LoadAndRun(10);
  realApuReset = CartUnits.ApuReset;
  CartUnits.ApuReset = RecordApuReset;
  seen = TSeenAtApuReset();
  IO.NMITIMEN = 0x81;
  TCPURegs regs{};
  CPU_GetRegisters(regs);
  regs.PC = 0x1234;
  CPU_SetRegisters(regs);
  const uint8_t wram = CartUnits.WorkRam[0x100];
  answer = HOST_ANSWER_YES;
  ASSERT_TRUE(MainCommands_Reset());
  CartUnits.ApuReset = realApuReset;
  ASSERT_TRUE(seen.Called);
  EXPECT_EQ(seen.Nmitimen, 0);    // I/O before the sound unit
  EXPECT_EQ(seen.Pc, 0x1234);     // the S-CPU after it
  CPU_GetRegisters(regs);
  const uint16_t vector = static_cast<uint16_t>(Cart_RomAddress(0, 0xFFFC)[0] | (Cart_RomAddress(0, 0xFFFC)[1] << 8));
  EXPECT_EQ(regs.PC, vector);
  EXPECT_EQ(CartUnits.WorkRam[0x100], wram);
}

// Coming back to the program: a changed file date asks; No keeps the
// machine and takes the new date (no second question), Yes loads again.
TEST_F(BrovelMainCommands, ReloadQuestionWhenTheFileChanged) {
  LoadAndRun(20);
  EXPECT_FALSE(MainCommands_CheckReload());  // unchanged: no question
  EXPECT_TRUE(boxes.empty());

  auto touch = [this](int hours) {
    std::filesystem::last_write_time(image_, std::filesystem::last_write_time(image_) + std::chrono::hours(hours));
  };
  touch(1);
  answer = HOST_ANSWER_NO;
  const uint32_t frames = FrameLoop.FrameCounter;
  EXPECT_FALSE(MainCommands_CheckReload());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, "Super Brovel has detected changes to the gamepak. Reload?  ");
  EXPECT_EQ(boxes[0].Caption, "Gamepak Properties");
  EXPECT_EQ(boxes[0].Buttons, HOST_BUTTONS_YESNO);
  EXPECT_EQ(FrameLoop.FrameCounter, frames);
  EXPECT_FALSE(MainCommands_CheckReload());
  EXPECT_EQ(boxes.size(), 1u);  // the new date was taken

  touch(2);
  answer = HOST_ANSWER_YES;
  EXPECT_TRUE(MainCommands_CheckReload());
  EXPECT_EQ(boxes.size(), 2u);
  EXPECT_EQ(Cart.GameLoaded, 1);
  EXPECT_EQ(FrameLoop.FrameCounter, 0u);  // loaded afresh
  EXPECT_EQ(Cart.CartFileDate, Host_FileDosDateTime(image_));
  EXPECT_TRUE(ReloadCheck.Armed);
  EXPECT_FALSE(MainCommands_CheckReload());
}

}  // namespace
