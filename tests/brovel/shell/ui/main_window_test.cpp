// Super Brovel's main window (BrovelMainWindow), offscreen: the window as
// it starts, our demo loaded by a drop of three files (only the first
// loads) and run from the event loop's frame step to a picture, the
// recent list, and the settings written when the window goes; every menu
// item's caption, shortcut and enabling rule, the PAL captions, keys to
// the pads, full screen and Escape, the scope's cursor and aim, the
// machine stopped while another application is active, and the trace
// file's warning.
#include "brovel/shell/ui/main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDropEvent>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QMenuBar>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "brovel/core/battery.h"
#include "brovel/core/breakpoints.h"
#include "brovel/core/frameloop.h"
#include "brovel/core/gamepak.h"
#include "brovel/core/gfx.h"
#include "brovel/core/joypad.h"
#include "brovel/core/ppu.h"
#include "brovel/core/settings.h"
#include "brovel/core/state_file.h"
#include "brovel/shell/main_commands.h"
#include "brovel/shell/settings.h"
#include "brovel/shell/state_slots.h"
#include "frame/common.h"
#include "platform/host.h"
#include "shell/timer.h"
#include "shell/ui/qt_message_box.h"
#include "tests/support/sound_notice.h"
#include "tests/support/test_support.h"

namespace {

using namespace brovel;

// A clock that runs on at once, so frames need not wait for real time.
int64_t fakeNow = 0;
int64_t FakeNow() { return fakeNow; }
void FakeSleep(int64_t ticks) { fakeNow += ticks; }
void FakeYield() { fakeNow += 1000; }
const TTimerClock kFakeClock = {FakeNow, FakeSleep, FakeYield};

std::string Demo() { return testing_support::SourceFolder() + "/demo/sfc/sfc-demo.sfc"; }

struct TBox {
  std::string Text, Caption;
  THostIcon Icon;
};
std::vector<TBox> boxes;
THostAnswer boxAnswer = HOST_ANSWER_NO;
THostAnswer RecordBox(const std::string& text, const std::string& caption, THostIcon icon, THostButtons) {
  boxes.push_back({text, caption, icon});
  return boxAnswer;
}

class BrovelMainWindow : public ::testing::Test {
 protected:
  testing_support::TempFolders temp_;
  TBrovelSettings saved_ = Settings;
  std::string settingsFile_ = temp_.Path("config/brovel.ini");

  THostMessageBoxProc savedBox_ = nullptr;

  void SetUp() override {
    boxes.clear();
    boxAnswer = HOST_ANSWER_NO;
    savedBox_ = Host_SetMessageBoxProc(RecordBox);
    Settings = TBrovelSettings();
    Settings.ProgramFolder = temp_.Path("program");
    Host_CreateFolder(Settings.ProgramFolder);
    Timer_SetClock(&kFakeClock);
  }
  void TearDown() override {
    Host_SetMessageBoxProc(savedBox_);
    Timer_SetClock(nullptr);
    Cart.CartBattery = 0;
    Cart.GameLoaded = 0;  // the next window starts with nothing loaded
    Settings = saved_;
  }
  static void Drop(QWidget* target, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
  }
  // Shows the window and drops our demo on it.
  static void ShowWithDemo(TfrmMain& window) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    Drop(&window, {QUrl::fromLocalFile(QString::fromStdString(Demo()))});
    ASSERT_EQ(Cart.GameLoaded, 1);
  }
  // Pixels of the shown picture that are not black.
  static int LitPixels(QWidget* view) {
    const QImage shown = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int lit = 0;
    for (int y = 0; y < shown.height(); y++)
      for (int x = 0; x < shown.width(); x++)
        if ((shown.pixel(x, y) & 0xFFFFFF) != 0) lit++;
    return lit;
  }
};

TEST_F(BrovelMainWindow, StartsBlackWithItsTitleAndAnEmptyRecentList) {
  TfrmMain window(settingsFile_);
  EXPECT_EQ(window.objectName(), "frmMain");
  EXPECT_EQ(window.windowTitle(), "Super Brovel");
  EXPECT_EQ(window.FrameView()->size(), QSize(512, 476));
  EXPECT_TRUE(window.SoundAvailable());  // SDL's dummy driver
  auto* load = window.findChild<QAction*>("Load1");
  ASSERT_NE(load, nullptr);
  EXPECT_EQ(load->text(), "Load...");
  EXPECT_EQ(load->shortcut(), QKeySequence("Ctrl+L"));
  auto* reload = window.findChild<QMenu*>("Reload1");
  ASSERT_NE(reload, nullptr);
  EXPECT_EQ(reload->title(), "Reload");
  EXPECT_FALSE(reload->menuAction()->isEnabled());
  EXPECT_EQ(LitPixels(window.FrameView()), 0);
  window.RunIdle();  // nothing loaded: no frame
  EXPECT_EQ(window.windowTitle(), "Super Brovel");
}

// A drop of three files loads the first only; the event loop's frame step
// then runs it to a picture, the title says it runs, the recent list
// names it, and the settings file written at the end keeps it.
TEST_F(BrovelMainWindow, DroppedDemoRunsToAPicture) {
  const std::string other = temp_.Path("other.sfc");
  testing_support::WriteFile(other, std::string(0x8000, '\0'));
  {
    TfrmMain window(settingsFile_);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    Drop(&window, {QUrl::fromLocalFile(QString::fromStdString(Demo())), QUrl::fromLocalFile(QString::fromStdString(other)),
                   QUrl::fromLocalFile(QString::fromStdString(other))});
    ASSERT_EQ(Cart.GameLoaded, 1);
    ASSERT_GE(Settings.RecentCount, 1u);
    EXPECT_EQ(Settings.RecentFiles[0], Demo());
    EXPECT_EQ(Settings.RecentCount, 1u);  // the other files were not loaded

    // The event loop runs the frames (the timer's waits on the fake clock
    // take no time; the loop still comes back once a frame's time).
    const uint32_t start = FrameLoop.FrameCounter;
    EXPECT_TRUE(QTest::qWaitFor([start] { return FrameLoop.FrameCounter - start >= 120; }, 20000));
    EXPECT_EQ(window.windowTitle(), "Super Brovel [Running]");
    QApplication::processEvents();
    EXPECT_GT(LitPixels(window.FrameView()), 10000);

    auto* reload = window.findChild<QMenu*>("Reload1");
    ASSERT_NE(reload, nullptr);
    EXPECT_TRUE(reload->menuAction()->isEnabled());
    ASSERT_EQ(reload->actions().size(), 1);
    EXPECT_EQ(reload->actions()[0]->text(), "sfc-demo.sfc");

    // A pause stops the frames and the title says so.
    FrameLoop.PauseCount = 1;
    window.RunIdle();
    const uint32_t paused = FrameLoop.FrameCounter;
    for (int i = 0; i < 20; i++) window.RunIdle();
    EXPECT_EQ(FrameLoop.FrameCounter, paused);
    EXPECT_EQ(window.windowTitle(), "Super Brovel [Stopped]");
    FrameLoop.PauseCount = 0;
  }
  Settings.RecentCount = 0;
  ASSERT_TRUE(ShellSettings_Load(settingsFile_));
  ASSERT_EQ(Settings.RecentCount, 1u);
  EXPECT_EQ(Settings.RecentFiles[0], Demo());
}

// A modal window holds the machine, whether it raises the pause count (the
// state manager, the input dialog) or not (the folder and tool settings,
// the release notes, About, the reset question), and so does the
// inspector's stop at a breakpoint inside a frame; the title says so while
// it is open, and once it is closed the machine runs on and the title says
// that again.
TEST_F(BrovelMainWindow, TitleSaysStoppedWhileAModalWindowHoldsTheMachine) {
  TfrmMain window(settingsFile_);
  ASSERT_NO_FATAL_FAILURE(ShowWithDemo(window));
  QtMessageBox_Install();  // the reset question as a box of its own
  const auto titleBecomes = [&window](const char* title) {
    return QTest::qWaitFor([&window, title] { return window.windowTitle() == title; }, 5000);
  };
  ASSERT_TRUE(titleBecomes("Super Brovel [Running]"));
  // The breakpoint goes on the demo's NMI handler, which runs every frame.
  const std::vector<uint8_t> rom = testing_support::ReadFile(Demo());
  const uint32_t nmi = rom[0x7FEA] | rom[0x7FEB] << 8;
  for (const char* item : {"StateManager1", "ConfigureInput1", "FolderPreferences1", "ConfigureTools1",
                           "ReleaseNotes1", "About1", "Reset1", "breakpoint"}) {
    SCOPED_TRACE(item);
    bool seen = false;
    QString titleWhileOpen;
    uint32_t framesWhileOpen = 0;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || seen) return;
      seen = true;
      const uint32_t frames = FrameLoop.FrameCounter;
      titleBecomes("Super Brovel [Stopped]");
      titleWhileOpen = window.windowTitle();
      framesWhileOpen = FrameLoop.FrameCounter - frames;
      BreakpointTable = TBreakpointTable{};
      static_cast<QDialog*>(modal)->reject();
    });
    poll.start();
    if (QAction* action = window.findChild<QAction*>(item)) {
      action->trigger();
    } else {
      Debug_AddBreakpoint(nmi);
      EXPECT_TRUE(QTest::qWaitFor([&seen] { return seen; }, 5000));
    }
    poll.stop();
    EXPECT_TRUE(seen);
    EXPECT_EQ(titleWhileOpen.toStdString(), "Super Brovel [Stopped]");
    EXPECT_EQ(framesWhileOpen, 0u);
    EXPECT_TRUE(titleBecomes("Super Brovel [Running]"));
  }
}

// A state loaded from the state manager while the inspector holds the
// machine shows its picture at once, the one of the frame that follows
// it, and the machine stays where the state left it.
TEST_F(BrovelMainWindow, AStateLoadedWhileTheInspectorHoldsTheMachineShowsItsPicture) {
  // The slot files go beside the image: a copy.
  const std::string image = temp_.Path("sfc-demo.sfc");
  std::filesystem::copy_file(Demo(), image);
  TfrmMain window(settingsFile_);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  Drop(&window, {QUrl::fromLocalFile(QString::fromStdString(image))});
  ASSERT_EQ(Cart.GameLoaded, 1);
  Settings.BitmapTransfer = 0;  // states without a picture: the machine alone
  const auto picture = [] {
    const uint8_t* rows = &GFX.FrameBitmap[0][0];
    return std::vector<uint8_t>(rows, rows + sizeof(GFX.FrameBitmap));
  };
  for (int i = 0; i < 60; i++) FrameLoop_RunFrame();
  const std::string slot = StateSlots_FileName(StateSlots_BaseName(Cart.CartFileName, ShellSettings.BreakPointPath), 0);
  ASSERT_TRUE(StateFile_Write(slot));
  const uint8_t stateSkipCount = FrameLoop.FrameSkipCount;
  FrameLoop_RunFrame();
  const std::vector<uint8_t> statePicture = picture();
  for (int i = 0; i < 30; i++) FrameLoop_RunFrame();
  ASSERT_NE(picture(), statePicture) << "the demo's picture should move on";
  // A frame rate that leaves the next frame undrawn.
  FrameLoop.FrameSkip = 4;
  FrameLoop.FrameSkipCount = 2;

  window.findChild<QAction*>("StateInspector1")->trigger();
  ASSERT_EQ(FrameLoop.PauseCount, 1);
  window.RunIdle();
  const uint32_t frames = FrameLoop.FrameCounter;
  bool loaded = false;
  QTimer::singleShot(0, [&] {
    auto* manager = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(manager, nullptr);
    manager->findChild<QTableWidget*>("strStateList")->setCurrentCell(0, 0);
    manager->findChild<QPushButton*>("btnLoad")->click();
    loaded = !manager->isVisible();
  });
  window.findChild<QAction*>("StateManager1")->trigger();
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(picture() == statePicture) << "the picture is not the loaded state's";
  EXPECT_EQ(FrameLoop.FrameCounter, frames);
  EXPECT_EQ(FrameLoop.PauseCount, 1);
  EXPECT_EQ(window.windowTitle().toStdString(), "Super Brovel [Stopped]");
  EXPECT_EQ(FrameLoop.FrameSkipCount, stateSkipCount);
  FrameLoop.FrameSkip = 0;
  // The machine as the state holds it: a state written now is the loaded
  // one after the information block (which holds the time).
  const std::vector<uint8_t> expected = testing_support::ReadFile(slot);
  const std::string now = temp_.Path("now.state");
  ASSERT_TRUE(StateFile_Write(now));
  const std::vector<uint8_t> current = testing_support::ReadFile(now);
  const size_t info = kStateChunkHeaderSize + kStateFileInfoSize;
  ASSERT_EQ(current.size(), expected.size());
  EXPECT_TRUE(std::equal(expected.begin() + info, expected.end(), current.begin() + info));
  window.findChild<QAction*>("StateInspector1")->trigger();
  EXPECT_EQ(FrameLoop.PauseCount, 0);
}

// The Load command pauses the machine while the file is chosen, and a
// cancelled choice loads nothing.
TEST_F(BrovelMainWindow, LoadCommandPausesWhileAsking) {
  TfrmMain window(settingsFile_);
  static int32_t pauseWhileAsking = -1;
  static QString folderAsked;
  const TfrmMain::TAskImageName saved = TfrmMain::AskImageName;
  ShellSettings.SearchPath = "/search/here";
  TfrmMain::AskImageName = [](QWidget*, const QString& folder) {
    pauseWhileAsking = FrameLoop.PauseCount;
    folderAsked = folder;
    return std::string();
  };
  const uint8_t loaded = Cart.GameLoaded;
  window.LoadCommand();
  TfrmMain::AskImageName = saved;
  EXPECT_EQ(pauseWhileAsking, 1);
  EXPECT_EQ(folderAsked, "/search/here");
  EXPECT_EQ(FrameLoop.PauseCount, 0);
  EXPECT_EQ(Cart.GameLoaded, loaded);
}

// A file the machine cannot run, chosen with the Load command, is refused
// in a box; the cartridge that ran goes on, picture, frames and title.
TEST_F(BrovelMainWindow, RefusedFileKeepsTheRunningCartridge) {
  TfrmMain window(settingsFile_);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  static std::string chosen;
  const TfrmMain::TAskImageName saved = TfrmMain::AskImageName;
  TfrmMain::AskImageName = [](QWidget*, const QString&) { return chosen; };
  chosen = Demo();
  window.LoadCommand();
  ASSERT_EQ(Cart.GameLoaded, 1);
  auto runFrames = [](uint32_t n) {
    const uint32_t start = FrameLoop.FrameCounter;
    return QTest::qWaitFor([start, n] { return FrameLoop.FrameCounter - start >= n; }, 20000);
  };
  ASSERT_TRUE(runFrames(60));
  const std::string empty = temp_.Path("empty.sfc");
  testing_support::WriteFile(empty, std::string());
  for (const std::string& file : {empty, testing_support::SourceFolder() + "/demo/spc/morvane-scale.spc"}) {
    SCOPED_TRACE(file);
    boxes.clear();
    chosen = file;
    window.LoadCommand();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Caption, "Load Gamepak");
    EXPECT_EQ(boxes[0].Icon, HOST_ICON_ERROR);
    EXPECT_EQ(boxes[0].Text.rfind("The specified file could not be loaded.\r", 0), 0u) << boxes[0].Text;
    EXPECT_EQ(Cart.CartFileName, Demo());
    EXPECT_TRUE(runFrames(10));
    EXPECT_EQ(window.windowTitle(), "Super Brovel [Running]");
    QApplication::processEvents();
    EXPECT_GT(LitPixels(window.FrameView()), 10000);
  }
  TfrmMain::AskImageName = saved;
}

// Every item of the menu: caption, shortcut, and whether it is enabled and
// visible at the first start (nothing loaded).
TEST_F(BrovelMainWindow, MenuItemsAtTheFirstStart) {
  TfrmMain window(settingsFile_);
  window.UpdateMenus();
  struct Item {
    const char* Name;
    const char* Caption;
    const char* Shortcut;
    bool Enabled, Visible;
  };
  const Item items[] = {
      {"Load1", "Load...", "Ctrl+L", true, true},
      {"Properties1", "Properties", "Ctrl+Return", true, true},
      {"SavePNG1", "Save PNG", "Ctrl+P", true, true},
      {"Reset1", "Reset", "Ctrl+Del", true, true},
      {"SaveBackupRAM1", "Save BackupRAM", "Ctrl+S", false, true},
      {"SaveRTS1", "Save RTS...", "", false, true},
      {"Exit1", "Exit", "", true, true},
      {"Device1Joypad", "Joypad", "", true, true},
      {"Device1Mouse", "Mouse", "", true, true},
      {"Device1None", "None", "", true, true},
      {"Device2Joypad", "Joypad", "", true, true},
      {"Device2Mouse", "Mouse", "", true, true},
      {"Device2Scope", "Scope", "", true, true},
      {"Device2None", "None", "", true, true},
      {"Device3", "Device #&3", "", false, true},
      {"Device4", "Device #&4", "", false, true},
      {"Device5", "Device #&5", "", false, true},
      {"ConfigureInput1", "&Configure Input...", "", true, true},
      {"DisplayOptions1", "Display Options...", "", true, true},
      {"FolderPreferences1", "Folder Preferences...", "", true, true},
      {"FrameSkip4", "12 fps", "", true, true},
      {"FrameSkip3", "15 fps", "", true, true},
      {"FrameSkip2", "20 fps", "", true, true},
      {"FrameSkip1", "30 fps", "", true, true},
      {"FrameSkip0", "60 fps", "", true, true},
      {"FrameRateAuto1", "Auto", "", false, true},
      {"FullScreenMode1", "Full Screen Mode", "", true, true},
      {"EnableSound1", "Enable Sound", "", false, false},
      {"Mono1", "Mono", "", false, true},
      {"Scanlines1", "Scanlines", "", false, true},
      {"StateInspector1", "State Inspector...", "", true, true},
      {"TransferGamepak1", "Transfer Gamepak...", "", false, true},
      {"StateManager1", "State Manager...", "", false, true},
      {"ConfigureTools1", "Configure Tools...", "", true, true},
      {"Run1", "Run", "", false, true},
      {"Pause1", "Pause", "", false, true},
      {"Stop1", "Stop", "", false, true},
      {"ReleaseNotes1", "Release Notes", "", true, true},
      {"About1", "&About...", "", true, true},
  };
  for (const Item& item : items) {
    SCOPED_TRACE(item.Name);
    auto* action = window.findChild<QAction*>(item.Name);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), item.Caption);
    EXPECT_EQ(action->shortcut(), QKeySequence(item.Shortcut));
    EXPECT_EQ(action->isEnabled(), item.Enabled);
    EXPECT_EQ(action->isVisible(), item.Visible);
  }
  struct Menu {
    const char* Name;
    const char* Title;
    bool Visible;
  };
  const Menu menus[] = {{"Gamepak1", "&Gamepak", true},  {"Input1", "&Input", true},
                        {"Device1", "Device #&1", true}, {"Device2", "Device #&2", true},
                        {"Options1", "&Options", true},  {"FrameRate1", "Frame Rate", true},
                        {"Filters1", "Filters", false},  {"Tools1", "&Tools", true},
                        {"Control1", "&Control", false}, {"Help1", "&Help", true}};
  for (const Menu& menu : menus) {
    SCOPED_TRACE(menu.Name);
    auto* m = window.findChild<QMenu*>(menu.Name);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->title(), menu.Title);
    EXPECT_EQ(m->menuAction()->isVisible(), menu.Visible);
  }
  EXPECT_TRUE(window.findChild<QAction*>("FrameSkip0")->isChecked());
  EXPECT_TRUE(window.findChild<QAction*>("Device1Joypad")->isChecked());
  EXPECT_TRUE(window.findChild<QAction*>("Device2None")->isChecked());
  EXPECT_EQ(window.findChild<QAction*>("SaveBackupRAM1")->property("imageIndex").toInt(), 11);
  EXPECT_EQ(window.findChild<QAction*>("TransferGamepak1")->property("imageIndex").toInt(), 22);
  EXPECT_EQ(window.findChild<QAction*>("StateManager1")->property("imageIndex").toInt(), 40);
  EXPECT_EQ(window.findChild<QMenu*>("Device1")->menuAction()->property("imageIndex").toInt(), 6);
  EXPECT_FALSE(window.findChild<QMenu*>("Device1")->menuAction()->icon().isNull());
}

// Opening a menu applies its rules: the tools need a Super Famicom image,
// Save RTS an image, Save BackupRAM battery RAM; the recent files show
// their status; the frame rates read PAL's on a PAL machine; choosing one
// sets the frame skip.
TEST_F(BrovelMainWindow, OpeningMenusAppliesTheirRules) {
  TfrmMain window(settingsFile_);
  Cart_Load(Demo());
  ASSERT_EQ(Cart.GameLoaded, 1);
  Settings.RecentStatus[0] = kRecentVerified;
  auto* tools = window.findChild<QMenu*>("Tools1");
  emit tools->aboutToShow();
  auto* transfer = window.findChild<QAction*>("TransferGamepak1");
  EXPECT_TRUE(transfer->isEnabled());
  EXPECT_EQ(transfer->property("imageIndex").toInt(), 21);
  EXPECT_TRUE(window.findChild<QAction*>("StateManager1")->isEnabled());
  EXPECT_EQ(window.findChild<QAction*>("StateManager1")->property("imageIndex").toInt(), 36);
  emit window.findChild<QMenu*>("Gamepak1")->aboutToShow();
  EXPECT_TRUE(window.findChild<QAction*>("SaveRTS1")->isEnabled());
  EXPECT_FALSE(window.findChild<QAction*>("SaveBackupRAM1")->isEnabled());  // the demo has none
  auto* recent = window.findChild<QAction*>("Recent0");
  ASSERT_NE(recent, nullptr);
  EXPECT_EQ(recent->property("imageIndex").toInt(), 15);
  Cart.CartBattery = 1;
  emit window.findChild<QMenu*>("Gamepak1")->aboutToShow();
  EXPECT_TRUE(window.findChild<QAction*>("SaveBackupRAM1")->isEnabled());
  EXPECT_EQ(window.findChild<QAction*>("SaveBackupRAM1")->property("imageIndex").toInt(), 10);
  Cart.CartBattery = 0;
  Cart.NesMode = 1;
  emit tools->aboutToShow();
  EXPECT_FALSE(transfer->isEnabled());
  Cart.NesMode = 0;

  auto* rates = window.findChild<QMenu*>("FrameRate1");
  const char* names[] = {"FrameSkip0", "FrameSkip1", "FrameSkip2", "FrameSkip3", "FrameSkip4"};
  const char* pal[] = {"50 fps", "25 fps", "16 fps", "12 fps", "10 fps"};
  const char* ntsc[] = {"60 fps", "30 fps", "20 fps", "15 fps", "12 fps"};
  PPU.P2.STAT78 |= 0x10;
  emit rates->aboutToShow();
  for (int i = 0; i < 5; i++) EXPECT_EQ(window.findChild<QAction*>(names[i])->text(), pal[i]);
  PPU.P2.STAT78 &= ~0x10;
  emit rates->aboutToShow();
  for (int i = 0; i < 5; i++) EXPECT_EQ(window.findChild<QAction*>(names[i])->text(), ntsc[i]);
  window.findChild<QAction*>("FrameSkip3")->trigger();
  EXPECT_EQ(FrameLoop.FrameSkip, 3);
  EXPECT_TRUE(window.findChild<QAction*>("FrameSkip3")->isChecked());
  window.findChild<QAction*>("FrameSkip0")->trigger();
  EXPECT_EQ(FrameLoop.FrameSkip, 0);
}

// Stored settings outside their range start with the defaults: a capture
// format of 7 captures 256 x 224.
TEST_F(BrovelMainWindow, OutOfRangeSettingsAndSavePng) {
  Host_CreateFolder(temp_.Path("config"));
  testing_support::WriteFile(settingsFile_, "[General]\nCaptureFormat=7\nBrightness=150\nTransferPort=9\n"
                                            "CapturePath=" + temp_.Path("shots") + "\n");
  Host_CreateFolder(temp_.Path("shots"));
  TfrmMain window(settingsFile_);
  EXPECT_EQ(ShellSettings.CaptureFormat, 0);
  EXPECT_EQ(ShellSettings.Brightness, 50);
  EXPECT_EQ(ShellSettings.TransferPort, 0);
  Cart_Load(Demo());
  ASSERT_EQ(Cart.GameLoaded, 1);
  for (int i = 0; i < 30; i++) FrameLoop_RunFrame();
  window.findChild<QAction*>("SavePNG1")->trigger();
  window.findChild<QAction*>("SavePNG1")->trigger();
  uint32_t width = 0, height = 0;
  testing_support::CheckPng(testing_support::ReadFile(temp_.Path("shots/sfc-demo.png")), width, height);
  EXPECT_EQ(width, 256u);
  EXPECT_EQ(height, 224u);
  EXPECT_TRUE(Host_FileExists(temp_.Path("shots/sfc-demo (2).png")));
  EXPECT_TRUE(boxes.empty());
}

// Keys go through the virtual-key table to the pads: the arrow Up is port
// 1's Up by default. Escape leaves full screen and still reaches the
// tables; outside full screen it only reaches them.
TEST_F(BrovelMainWindow, KeysReachThePadsAndEscapeLeavesFullScreen) {
  TfrmMain window(settingsFile_);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QTest::keyPress(&window, Qt::Key_Up);
  EXPECT_EQ(Joypad_FirstWord(Joypad.PortReport1) & 0x0800, 0x0800);
  QTest::keyRelease(&window, Qt::Key_Up);
  EXPECT_EQ(Joypad_FirstWord(Joypad.PortReport1) & 0x0800, 0);
  QTest::keyPress(&window, Qt::Key_A);
  EXPECT_EQ(Joypad_FirstWord(Joypad.PortReport1) & 0x0080, 0x0080);
  QTest::keyRelease(&window, Qt::Key_A);

  // Escape as port 1's Start.
  Joypad.Joypad1.Keys[kKeyStart] = 0x1B;
  Input_BuildKeyTables();
  QTest::keyPress(&window, Qt::Key_Escape);
  EXPECT_FALSE(window.FullScreenMode());
  EXPECT_EQ(Joypad_FirstWord(Joypad.PortReport1) & 0x1000, 0x1000);
  QTest::keyRelease(&window, Qt::Key_Escape);

  window.findChild<QAction*>("FullScreenMode1")->trigger();
  EXPECT_TRUE(window.FullScreenMode());
  EXPECT_FALSE(window.menuBar()->isVisible());
  const QRect screen = window.screen()->geometry();
  EXPECT_EQ(window.FrameView()->FrameOriginX, screen.width() / 2 - 256);
  EXPECT_EQ(window.FrameView()->FrameOriginY, screen.height() / 2 - 239);
  EXPECT_EQ(window.FrameView()->cursor().shape(), Qt::BlankCursor);
  QTest::keyPress(&window, Qt::Key_Escape);
  EXPECT_FALSE(window.FullScreenMode());
  EXPECT_TRUE(window.menuBar()->isVisible());
  EXPECT_EQ(window.FrameView()->FrameOriginX, 0);
  EXPECT_EQ(window.FrameView()->size(), QSize(512, 476));
  EXPECT_EQ(Joypad_FirstWord(Joypad.PortReport1) & 0x1000, 0x1000);
  QTest::keyRelease(&window, Qt::Key_Escape);
  EXPECT_EQ(Joypad_FirstWord(Joypad.PortReport1) & 0x1000, 0);
}

// The scope on port 2: its cursor over the picture, the aim and the
// trigger; the mouse device reads the movement.
TEST_F(BrovelMainWindow, ScopeCursorAimAndMouseMovement) {
  TfrmMain window(settingsFile_);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.findChild<QAction*>("Device2Scope")->trigger();
  EXPECT_EQ(Joypad.Joypad2.Device, kDeviceScope);
  EXPECT_EQ(window.FrameView()->cursor().shape(), Qt::BitmapCursor);
  QTest::mousePress(window.FrameView(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 100));
  EXPECT_NE(Joypad.ScopeFlags & kScopeFire, 0);
  EXPECT_EQ(Joypad.ScopeX, 100);  // picture pixels are two window pixels
  EXPECT_EQ(Joypad.ScopeY, 50);
  QTest::mouseRelease(window.FrameView(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 100));
  EXPECT_EQ(Joypad.ScopeFlags & kScopeFire, 0);
  window.findChild<QAction*>("Device2Joypad")->trigger();
  EXPECT_EQ(Joypad.Joypad2.Device, kDeviceJoypad);
  EXPECT_EQ(window.FrameView()->cursor().shape(), Qt::ArrowCursor);

  THostMouse mouse{};
  window.ReadMouse(mouse);
  QTest::mouseMove(window.FrameView(), QPoint(210, 90));
  QTest::mouseMove(window.FrameView(), QPoint(215, 95));
  ASSERT_EQ(HostInput.ReadMouse(mouse), THostMouseResult::Ok);
  EXPECT_EQ(mouse.DeltaX, 15);
  EXPECT_EQ(mouse.DeltaY, -5);
  ASSERT_EQ(HostInput.ReadMouse(mouse), THostMouseResult::Ok);
  EXPECT_EQ(mouse.DeltaX, 0);
  Joypad.Joypad2.Device = kDeviceNone;
}

// While another application is active no frame runs (the title stays);
// coming back resumes the machine and asks about a changed image file.
TEST_F(BrovelMainWindow, StopsWhileAnotherApplicationIsActive) {
  const std::string image = temp_.Path("demo.sfc");
  testing_support::WriteFile(image, testing_support::ReadFile(Demo()));
  TfrmMain window(settingsFile_);
  Cart_Load(image);
  ASSERT_EQ(Cart.GameLoaded, 1);
  emit qApp->applicationStateChanged(Qt::ApplicationInactive);
  const uint32_t frames = FrameLoop.FrameCounter;
  for (int i = 0; i < 5; i++) window.RunIdle();
  QTest::qWait(50);
  EXPECT_EQ(FrameLoop.FrameCounter, frames);
  std::filesystem::last_write_time(image, std::filesystem::last_write_time(image) + std::chrono::hours(1));
  emit qApp->applicationStateChanged(Qt::ApplicationActive);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, "Super Brovel has detected changes to the gamepak. Reload?  ");
  window.RunIdle();
  EXPECT_GT(FrameLoop.FrameCounter, frames);
}

// A trace file that cannot be made brings the warning; the program runs on.
TEST_F(BrovelMainWindow, TraceFileWarning) {
  testing_support::WriteFile(temp_.Path("blocker"), std::string("x"));
  {
    TfrmMain window(temp_.Path("blocker/brovel.ini"));
    EXPECT_FALSE(window.TraceLogOpen());
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0].Text, "Could not create log file. CPU Tracing will be disabled for this session.  ");
    EXPECT_EQ(boxes[0].Caption, "Super Brovel");
    EXPECT_EQ(boxes[0].Icon, HOST_ICON_WARNING);
  }
  boxes.clear();
  TfrmMain window(settingsFile_);
  EXPECT_TRUE(window.TraceLogOpen());
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(Host_FileExists(temp_.Path("config/trace.log")));
}

// Without a sound device the program runs silent: the text stands in a
// notice beside the window (right of it, in the screen's corner), which
// asks nothing, holds up nothing and leaves the window active.
TEST_F(BrovelMainWindow, NoSoundDeviceGivesANoticeBesideTheWindow) {
  std::optional<testing_support::NoSoundDevice> noDevice(std::in_place);
  TfrmMain window(settingsFile_);
  noDevice.reset();
  EXPECT_FALSE(window.SoundAvailable());
  EXPECT_TRUE(boxes.empty()) << boxes[0].Text;
  QMessageBox* notice = testing_support::SoundNoticeBeside(window);
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->text(), "Unable to initialize Direct Sound.  ");
  EXPECT_EQ(notice->windowTitle(), "Direct Sound");
  EXPECT_EQ(notice->icon(), QMessageBox::Critical);
}

// A dropped file keeps its whole name, however long its path.
TEST_F(BrovelMainWindow, DroppedLongPathKeepsItsFullLength) {
  const std::string folder = temp_.Path(std::string(120, 'a') + "/" + std::string(120, 'b') + "/" + std::string(60, 'c'));
  std::filesystem::create_directories(folder);
  const std::string image = folder + "/" + std::string(40, 'd') + ".sfc";
  ASSERT_GT(image.size(), 300u);
  std::filesystem::copy_file(Demo(), image);
  TfrmMain window(settingsFile_);
  Drop(&window, {QUrl::fromLocalFile(QString::fromStdString(image))});
  ASSERT_EQ(Cart.GameLoaded, 1);
  EXPECT_EQ(Cart.CartFileName, image);
  EXPECT_EQ(Settings.RecentFiles[0], image);
}

// Save BackupRAM writes the battery file into the battery folder. At the
// close a battery file that cannot be written is kept in Super Brovel's own
// folder and a box says where; only when that copy fails too does the box
// ask, and OK keeps the window open (Cancel lets it go without the file).
TEST_F(BrovelMainWindow, SaveBackupRamAndTheCloseThatKeepsTheWindow) {
  const std::string image = temp_.Path("pak.sfc");
  std::filesystem::copy_file(Demo(), image);
  TfrmMain window(settingsFile_);
  Settings.BackupPath = temp_.Path("saves");  // after the settings were read
  Host_CreateFolder(Settings.BackupPath);
  window.show();
  Drop(&window, {QUrl::fromLocalFile(QString::fromStdString(image))});
  ASSERT_EQ(Cart.GameLoaded, 1);
  Cart.CartBattery = 1;
  window.UpdateMenus();
  window.findChild<QAction*>("SaveBackupRAM1")->trigger();
  EXPECT_TRUE(Host_FileExists(temp_.Path("saves/pak.srm")));
  EXPECT_TRUE(boxes.empty());

  Settings.BackupPath = temp_.Path("not-there");
  // A file where the folder of kept copies would be.
  const std::string blocker = Settings_UserFolder() + "BackupRAM";
  Host_CreateFolder(Settings_UserFolder());
  testing_support::WriteFile(blocker, std::string("x"));
  boxAnswer = HOST_ANSWER_OK;  // try again later: stay
  EXPECT_FALSE(window.close());
  EXPECT_TRUE(window.isVisible());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Caption, "Save BackupRAM");
  EXPECT_EQ(boxes[0].Icon, HOST_ICON_ERROR);
  std::filesystem::remove(blocker);
  boxes.clear();
  EXPECT_TRUE(window.close());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Icon, HOST_ICON_WARNING);
  EXPECT_TRUE(Host_FileExists(Cart_KeptBatteryName(temp_.Path("not-there/pak.srm"))));
}

}  // namespace

// Every item of a window built in its own unit opens that window: modal
// ones are seen as the active modal window and closed, the others as a
// shown top-level window.
TEST_F(BrovelMainWindow, ItemsOpenTheirWindows) {
  TfrmMain window(settingsFile_);
  ASSERT_NO_FATAL_FAILURE(ShowWithDemo(window));
  const auto opened = [&window](const char* item) {
    QString title;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&title] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        title = modal->windowTitle();
        modal->close();
      }
    });
    poll.start();
    QAction* action = window.findChild<QAction*>(item);
    if (!action) return QString("no item ") + item;
    action->trigger();
    poll.stop();
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top != &window && top->isVisible()) {
        if (title.isEmpty()) title = top->windowTitle();
        top->hide();
      }
    return title;
  };
  const struct {
    const char* Item;
    const char* Title;
  } kRows[] = {
      {"ConfigureInput1", "Configure Input Device"}, {"DisplayOptions1", "Display Options"},
      {"FolderPreferences1", "Folder Preferences"},  {"StateInspector1", "State Inspector"},
      {"TransferGamepak1", "Transfer"},              {"StateManager1", "State Manager"},
      {"ConfigureTools1", "Transfer Options"},       {"ReleaseNotes1", "Release Notes"},
      {"About1", "About"},                           {"Properties1", "Gamepak Properties"},
  };
  for (const auto& row : kRows) EXPECT_EQ(opened(row.Item).toStdString(), row.Title) << row.Item;
  EXPECT_EQ(FrameLoop.PauseCount, 0);  // every window gave its pause back
  // The inspector's buttons reach the breakpoint and vector windows.
  window.findChild<QAction*>("StateInspector1")->trigger();
  QWidget* inspector = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->windowTitle() == "State Inspector") inspector = top;
  ASSERT_NE(inspector, nullptr);
  for (const auto& [button, title] : {std::pair{"btnBreakpoint", "Breakpoints"}, std::pair{"btnInterrupt", "Interrupt Vectors"}}) {
    QString seen;
    QTimer::singleShot(50, [&seen] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        seen = modal->windowTitle();
        modal->close();
      }
    });
    auto* push = inspector->findChild<QPushButton*>(button);
    ASSERT_NE(push, nullptr) << button;
    push->click();
    EXPECT_EQ(seen.toStdString(), title) << button;
  }
  inspector->hide();
}
