/*
 * Drives the main window TfrmMain through its menus, key presses, file drops and idle calls, and
 * checks the global emulator state those change: stored settings, recent files, loaded images,
 * pause counts, frames, video output and the sound queue. Message boxes go through RecordBox,
 * which records each box and returns the answer the test chose, so no dialog waits for a user. The
 * fixture resets the shared globals in SetUp and TearDown. Each test opens the window with its
 * timer-driven loop off, so frames run only when a test calls FormOnIdle. File and tape dialogs
 * are static procedure pointers that tests replace and put back.
 */
#include "shell/ui/main_window.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <optional>
#include <QSettings>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "frame/console.h"
#include "debugger/trace.h"
#include "frame/bus.h"
#include "frame/chip.h"
#include "frame/folders.h"
#include "loader/gamepak.h"
#include "frame/sram.h"
#include "platform/host.h"
#include "shell/frameloop.h"
#include "shell/input.h"
#include "shell/keymaps.h"
#include "frame/ports.h"
#include "shell/settings.h"
#include "shell/sound.h"
#include "shell/tape.h"
#include "shell/ui/console_window.h"
#include "shell/ui/sdl_joystick.h"
#include "shell/ui/sdl_sound.h"
#include "shell/ui/video_widget.h"
#include "shell/video.h"
#include "sfc/chips/sa1.h"
#include "sfc/sfc_ppu.h"
#include "tests/shell/ui/stored_places.h"
#include "tests/support/sound_notice.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::TempFolders;

// Message boxes answered by the test and recorded.
struct AskedBox {
  std::string text, caption;
  THostIcon icon;
};
// Every box shown since the last SetUp, in the order shown; tests index it from the first box.
std::vector<AskedBox> asked;
// The answer RecordBox gives to every box. SetUp sets it back to No, so a reset confirmation is
// declined unless a test changes it.
THostAnswer answer = HOST_ANSWER_NO;
// Installed in SetUp as the message box procedure: it appends the box and returns answer without
// showing anything. The buttons argument is ignored.
THostAnswer RecordBox(const std::string& text, const std::string& caption, THostIcon icon,
                      THostButtons) {
  asked.push_back({text, caption, icon});
  return answer;
}

// A one-bank NROM image whose program loops forever.
std::vector<uint8_t> NesImage(uint8_t fill = 0) {
  // A 16-byte header, one 16 KB PRG bank and one 8 KB CHR bank, all filled with fill before the
  // header and code are written over it: 16 + 16384 + 8192 = 24592 bytes.
  std::vector<uint8_t> image(16 + 16384 + 8192, fill);
  const uint8_t header[16] = {'N', 'E', 'S', 0x1A, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  std::copy(header, header + 16, image.begin());
  uint8_t* prg = image.data() + 16;
  // The program is one JMP to its own address, so the CPU spins at $8000 for as long as frames
  // run.
  prg[0] = 0x4C;  // JMP $8000
  prg[1] = 0x00;
  prg[2] = 0x80;
  // With one 16 KB bank mirrored up to $C000, PRG offset 0x3FFC is $FFFC, so the reset vector
  // points at the JMP.
  prg[0x3FFC] = 0x00;  // reset vector
  prg[0x3FFD] = 0x80;
  return image;
}

class MainWindow : public ::testing::Test {
 protected:
  // Puts back every global the window reads or writes, so each test starts the same way: no
  // machine, no image, default key maps and hooks, unmuted, format 2, unpaused, no tracing, and a
  // main slot of 640 by 480, which is the client size the tests expect.
  void SetUp() override {
    asked.clear();
    answer = HOST_ANSWER_NO;
    Host_SetMessageBoxProc(RecordBox);
    Chip_DetachAll();
    CurrentSystem = sysNone;
    ImageSize = 0;
    ImageName.clear();
    RecentFiles.clear();
    Keymaps_SetDefaults();
    Port_ResetHooks();
    SoundMuted = false;
    VideoFormat = 2;
    PauseCount = 0;
    TraceFirstCPU = TraceSecondCPU = false;
    SettingsRecord = TWindowSettings{};
    SettingsRecord.Slot[SLOT_MAIN].Width = 640;
    SettingsRecord.Slot[SLOT_MAIN].Height = 480;
    Video_SetAspect(1, 1);
  }
  void TearDown() override {
    // The window is destroyed while RecordBox is still installed, so any boxes it shows while
    // closing and writing its settings are recorded.
    window_.reset();
    Host_SetMessageBoxProc(nullptr);
    Chip_DetachAll();
    CurrentSystem = sysNone;
    ImageSize = 0;
  }

  // Makes a new window, replacing any earlier one, and stops its timer loop at once so frames run
  // only through FormOnIdle.
  TfrmMain& Open() {
    window_ = std::make_unique<TfrmMain>();
    window_->SetFrameLoopRunning(false);
    return *window_;
  }
  void Close() { window_.reset(); }

  // Writes a NesImage into the temporary folder under name and returns its full path.
  std::string WriteNes(const std::string& name, uint8_t fill = 0) {
    std::string path = folders_.Path(name);
    testing_support::WriteFile(path, NesImage(fill));
    return path;
  }
  // Seeds the INI file the window reads at start. Call it before Open; sync flushes the values to
  // disk so the window sees them.
  void WriteRegistry(const std::vector<std::pair<QString, QVariant>>& values) {
    QSettings reg(TfrmMain::RegistryFileName(), QSettings::IniFormat);
    for (const auto& v : values) reg.setValue(v.first, v.second);
    reg.sync();
  }
  // The client area is measured as the video widget's size, which is what the window size settings
  // set.
  QSize ClientSize() { return window_->VideoWidget()->size(); }

  TempFolders folders_;
  std::unique_ptr<TfrmMain> window_;
};

// ---------------------------------------------------------------------------
// start-up and the stored settings

TEST_F(MainWindow, NoStoredSettingsGiveTheDefaults) {
  // With no INI file the defaults hold, no box is asked, and the log file is created in the config
  // folder.
  TfrmMain& w = Open();
  EXPECT_EQ(VideoFormat, 2);
  EXPECT_EQ(ClientSize(), QSize(640, 480));
  EXPECT_EQ(w.AspectIndex, 0);
  EXPECT_TRUE(RecentFiles.empty());
  EXPECT_FALSE(TraceFirstCPU);
  EXPECT_FALSE(TraceSecondCPU);
  EXPECT_TRUE(w.LogOpened);
  EXPECT_TRUE(testing_support::FileExists(ConfigFolder + "log.txt"));
  EXPECT_TRUE(asked.empty());
}

TEST_F(MainWindow, StoredValuesAreRangeChecked) {
  struct Case {
    const char* what;
    std::vector<std::pair<QString, QVariant>> values;
    int format, aspect;
    QSize client;
    bool trace1, trace2;
  };
  // Each row stores only its own values, and everything else must stay at the default. WindowSize
  // 5 gives 1024 by 768 and 1 gives 320 by 240, while 7 and -1 leave 640 by 480. A lower-case key
  // is still read. A trace of 2 turns on only the second CPU's trace; a missing or unreadable
  // trace leaves the first CPU's on.
  const Case cases[] = {
      {"key without trace", {{"Silence", false}}, 2, 0, QSize(640, 480), true, false},
      {"window size 7 ignored", {{"WindowSize", 7}}, 2, 0, QSize(640, 480), true, false},
      {"window size -1 ignored", {{"WindowSize", -1}}, 2, 0, QSize(640, 480), true, false},
      {"window size 5", {{"WindowSize", 5}}, 2, 0, QSize(1024, 768), true, false},
      {"lower-case name", {{"windowsize", 1}}, 2, 0, QSize(320, 240), true, false},
      {"aspect out of range", {{"AspectRatio", 9}, {"Format", 3}}, 2, 0, QSize(640, 480), true, false},
      {"negative values", {{"AspectRatio", -2}, {"Format", -1}}, 2, 0, QSize(640, 480), true, false},
      {"valid values", {{"AspectRatio", 2}, {"Format", 1}, {"trace", 2}}, 1, 2, QSize(640, 480), false, true},
      {"garbage", {{"Format", "PAL"}, {"trace", "x"}}, 2, 0, QSize(640, 480), true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with no file and VideoFormat 2, because the previous case's window wrote
    // its settings when it closed.
    QFile::remove(TfrmMain::RegistryFileName());
    VideoFormat = 2;
    WriteRegistry(c.values);
    TfrmMain& w = Open();
    EXPECT_EQ(VideoFormat, c.format);
    EXPECT_EQ(w.AspectIndex, c.aspect);
    EXPECT_EQ(ClientSize(), c.client);
    EXPECT_EQ(TraceFirstCPU, c.trace1);
    EXPECT_EQ(TraceSecondCPU, c.trace2);
    Close();
    QFile::remove(TfrmMain::RegistryFileName());
  }
}

// Only a 33-byte value replaces a map. Joy1 sets the device and key 1, while the 32-byte Joy2 and
// the 34-byte Joy3 leave JoyMaps[1] and JoyMaps[2] byte for byte as they were.
TEST_F(MainWindow, KeyMapsAreTakenOnlyWhenExactly33BytesLong) {
  QByteArray good(33, 0);
  good[0] = DEVICE_MOUSE;
  good[1] = 65;
  QByteArray shortMap(32, 0x77);
  QByteArray longMap(34, 0x77);
  WriteRegistry({{"Joy1", good}, {"Joy2", shortMap}, {"Joy3", longMap}});
  // Copies taken before Open, so a refused value can be shown to have changed nothing.
  TStandardJoy before2 = JoyMaps[1], before3 = JoyMaps[2];
  Open();
  EXPECT_EQ(JoyMaps[0].Device, DEVICE_MOUSE);
  EXPECT_EQ(JoyMaps[0].Key(1), 65);
  EXPECT_EQ(std::memcmp(&JoyMaps[1], &before2, 33), 0);
  EXPECT_EQ(std::memcmp(&JoyMaps[2], &before3, 33), 0);
}

TEST_F(MainWindow, SettingsAreWrittenAtExitAndReadAtStart) {
  {
    TfrmMain& w = Open();
    w.move(40, 30);
    w.mnuSize[1]->trigger();
    w.mnuAspect[1]->trigger();
    w.mnuMute->trigger();
    w.mnuPAL->trigger();
    JoyMaps[2].Device = DEVICE_KEYBOARD;
    RecentFiles = {"/a/one.nes", "/b/two.sfc"};
    TraceSecondCPU = true;
    Close();
  }
  // Slot 0 starts the file: Left in bytes 0 to 3, Top in 4 to 7, then Width, whose bytes 8 and 9
  // read low byte first give 640.
  auto cfg = testing_support::ReadFile(ConfigFolder + "morvane.cfg");
  ASSERT_EQ(cfg.size(), 432u);
  EXPECT_EQ(cfg[0], 40);  // slot 0 Left
  EXPECT_EQ(cfg[4], 30);  // slot 0 Top
  EXPECT_EQ(cfg[8] | cfg[9] << 8, 640);
  {
    QSettings reg(TfrmMain::RegistryFileName(), QSettings::IniFormat);
    EXPECT_EQ(reg.value("WindowSize").toInt(), 1);
    EXPECT_EQ(reg.value("Joy3").toByteArray().size(), 33);
    // Recent files are stored from File0, so with two entries File1 holds the second and no File2
    // is written.
    EXPECT_EQ(reg.value("File1").toString(), "/b/two.sfc");
    EXPECT_FALSE(reg.contains("File2"));
  }

  // Resets everything the two files hold, so the checks below pass only if the new window read
  // them back.
  SoundMuted = false;
  VideoFormat = 2;
  RecentFiles.clear();
  Keymaps_SetDefaults();
  TraceSecondCPU = false;
  SettingsRecord = TWindowSettings{};
  TfrmMain& w = Open();
  EXPECT_EQ(ClientSize(), QSize(320, 240));
  EXPECT_EQ(w.AspectIndex, 1);
  EXPECT_EQ(AspectNum, 5);
  EXPECT_TRUE(SoundMuted);
  EXPECT_EQ(VideoFormat, 1);
  EXPECT_EQ(JoyMaps[2].Device, DEVICE_KEYBOARD);
  EXPECT_EQ(RecentFiles, (std::vector<std::string>{"/a/one.nes", "/b/two.sfc"}));
  EXPECT_TRUE(TraceSecondCPU);
  EXPECT_EQ(w.pos(), QPoint(40, 30));
}

// A morvane.cfg shorter than the record: its eight bytes set only slot 0's Left and Top, and every
// field past them keeps the value it had in memory.
TEST_F(MainWindow, ShortSettingsFileFillsOnlyItsFirstSlots) {
  // Slot 0's Left and Top only.
  testing_support::WriteFile(ConfigFolder + "morvane.cfg",
                             std::vector<uint8_t>{25, 0, 0, 0, 35, 0, 0, 0});
  // Set before Open to show that a field past the file's end is not cleared.
  SettingsRecord.Slot[SLOT_CONSOLE].Left = 123;
  TfrmMain& w = Open();
  EXPECT_EQ(w.pos(), QPoint(25, 35));
  EXPECT_EQ(SettingsRecord.Slot[SLOT_MAIN].Width, 640);  // not in the file: kept
  EXPECT_EQ(SettingsRecord.Slot[SLOT_CONSOLE].Left, 123);
}

// The main window and the About box come back from their slots with the
// title bar on the screen (the About box is modal: out of reach it would
// hold the program up unseen).
TEST_F(MainWindow, WindowsRestoredFromTheirSlotsOpenWithTheTitleBarOnTheScreen) {
  {
    SCOPED_TRACE("main window");
    ui_test::ExpectOpensWithItsTitleBarOnTheScreen(SLOT_MAIN, [] {
      // No settings file (the last window wrote one): the record stands.
      std::filesystem::remove(ConfigFolder + "morvane.cfg");
      auto w = std::make_unique<TfrmMain>();
      w->SetFrameLoopRunning(false);
      return w;
    });
  }
  SCOPED_TRACE("About box");
  // The About box is checked the same way from its own slot.
  ui_test::ExpectOpensWithItsTitleBarOnTheScreen(SLOT_ABOUT, [] { return std::make_unique<TfrmAbout>(); });
}

TEST_F(MainWindow, UnwritableLogWarns) {
  // A folder named log.txt makes the log impossible to open. The window still opens, keeps
  // LogOpened false and shows one warning with the program name as caption.
  std::filesystem::create_directories(ConfigFolder + "log.txt");  // a folder in its place
  TfrmMain& w = Open();
  EXPECT_FALSE(w.LogOpened);
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked[0].text, "Unable to create log file.");
  EXPECT_EQ(asked[0].caption, "morvane");
  EXPECT_EQ(asked[0].icon, HOST_ICON_WARNING);
}

// Pipes named like the settings file, the stored choices, the log and the
// program's data files never hold up the window: each is refused at once,
// named in the log, and still a pipe after the window closed.
TEST_F(MainWindow, PipesInPlaceOfItsFilesNeverHoldItUp) {
  const std::vector<std::string> pipes = {ConfigFolder + "morvane.cfg", ConfigFolder + "morvane.ini",
                                          ConfigFolder + "log.txt", ProgramFolder + "8x16.fon",
                                          ProgramFolder + "morvane.sym"};
  // mkfifo makes a FIFO. Opening one for reading or writing blocks until the other end is opened,
  // so the window has to refuse these paths before it opens them.
  for (const std::string& p : pipes) ASSERT_EQ(mkfifo(p.c_str(), 0644), 0) << p;
  // A watchdog lets a blocked open go, so the test fails instead of hanging.
  std::atomic<bool> done{false}, blocked{false};
  // Polls for up to ten seconds (1000 × 10 ms). If Open has not returned by then, it records that,
  // and opens and closes each pipe read-write and non-blocking to supply the missing other end so
  // a blocked open returns.
  std::thread watchdog([&] {
    for (int i = 0; i < 1000 && !done; i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (done) return;
    blocked = true;
    for (const std::string& p : pipes) close(open(p.c_str(), O_RDWR | O_NONBLOCK));
  });
  testing_support::LogCapture log;
  TfrmMain& w = Open();
  done = true;
  watchdog.join();
  EXPECT_FALSE(blocked);
  EXPECT_TRUE(log.Contains("Unable to read settings file (not a regular file): " + pipes[0]));
  EXPECT_TRUE(log.Contains("Unable to read settings file (not a regular file): " + pipes[1]));
  EXPECT_TRUE(log.Contains("Unable to read symbol file (not a regular file): " + pipes[4]));
  // The log pipe is refused as well, so the log stays closed and the same warning as for an
  // unwritable log is shown.
  EXPECT_FALSE(w.LogOpened);
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked[0].text, "Unable to create log file.");
  // Cleared so that only the boxes shown while closing are counted.
  asked.clear();
  Close();
  EXPECT_TRUE(log.Contains("Unable to write settings file (not a regular file): " + pipes[0]));
  EXPECT_EQ(asked.size(), 2u);  // the two settings files could not be saved
  // No pipe was replaced or deleted by the window.
  for (const std::string& p : pipes) EXPECT_TRUE(std::filesystem::is_fifo(p)) << p;
}

// ---------------------------------------------------------------------------
// menus

TEST_F(MainWindow, MenusBeforeAnyImage) {
  // Items are enabled in each menu's aboutToShow handler, so the test emits that signal before it
  // reads their states.
  TfrmMain& w = Open();
  emit w.mnuFile->aboutToShow();
  EXPECT_FALSE(w.mnuReOpen->menuAction()->isEnabled());
  EXPECT_FALSE(w.mnuProperties->isEnabled());
  EXPECT_FALSE(w.mnuReset->isEnabled());
  EXPECT_FALSE(w.mnuSaveBackupRAM->isEnabled());
  EXPECT_FALSE(w.mnuSaveROM->isEnabled());
  EXPECT_EQ(w.mnuOpen->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
  emit w.mnuTape->aboutToShow();
  EXPECT_FALSE(w.mnuTapePlay->isEnabled());
  EXPECT_TRUE(w.mnuAttachTape->isEnabled());
  emit w.mnuTools->aboutToShow();
  EXPECT_FALSE(w.mnuTransfer->isEnabled());
  EXPECT_TRUE(w.mnuRunScript->isEnabled());
  EXPECT_FALSE(w.mnuPlayer[3]->menuAction()->isEnabled());
  EXPECT_FALSE(w.mnuPlayer[4]->menuAction()->isEnabled());
  // Menu items are found by object name, mnuPlayer<player>_<device>. Player 2's modem item exists
  // but is hidden.
  QAction* modem = w.findChild<QAction*>(QString("mnuPlayer2_%1").arg(DEVICE_JRAMODEM));
  ASSERT_NE(modem, nullptr);
  EXPECT_FALSE(modem->isVisible());
  // Six top-level menus in the bar.
  EXPECT_EQ(w.menuBar()->actions().size(), 6);
  EXPECT_EQ(w.mnuFile->title(), "&File");
  EXPECT_EQ(w.mnuTape->title(), "T&ape");  // its own Alt letter, apart from Tools
}

// Defaults after Open: Auto format (VideoFormat 2), size item 3, aspect item 0, Normal speed and
// stereo.
TEST_F(MainWindow, ControlMenuTicksFollowTheState) {
  TfrmMain& w = Open();
  emit w.mnuControl->aboutToShow();
  EXPECT_TRUE(w.mnuAuto->isChecked());
  EXPECT_TRUE(w.mnuSize[3]->isChecked());
  EXPECT_TRUE(w.mnuAspect[0]->isChecked());
  EXPECT_TRUE(w.mnuNormal->isChecked());
  EXPECT_TRUE(w.mnuStereo->isChecked());
  EXPECT_FALSE(w.mnuSlow->isEnabled());
  w.mnuNTSC->trigger();
  EXPECT_EQ(VideoFormat, 0);
  Video_SetFrameSize(256, 240);
  // Aspect item 2 sets 53/32. The numbers in the comment below check out as 512 × 53 / 32 = 848
  // and 480 × 640 / 848 = 362.3, so 362.
  w.mnuAspect[2]->trigger();
  EXPECT_EQ(AspectNum, 53);
  EXPECT_EQ(AspectDen, 32);
  EXPECT_EQ(OutputHeight, 362);  // stretched to 848 wide, reduced to the client width
  // Size item 4 gives an 800 by 600 client.
  w.mnuSize[4]->trigger();
  EXPECT_EQ(ClientSize(), QSize(800, 600));
  // After the changes, the ticks move with the state: NTSC replaces Auto, and size 4 replaces size
  // 3.
  emit w.mnuControl->aboutToShow();
  EXPECT_TRUE(w.mnuNTSC->isChecked());
  EXPECT_FALSE(w.mnuAuto->isChecked());
  EXPECT_TRUE(w.mnuAspect[2]->isChecked());
  EXPECT_TRUE(w.mnuSize[4]->isChecked());
  EXPECT_FALSE(w.mnuSize[3]->isChecked());
  w.mnuMute->trigger();
  EXPECT_TRUE(SoundMuted);
  w.mnuMute->trigger();
  EXPECT_FALSE(SoundMuted);
}

// PauseCount holds two counts in one word, open dialogs in the low bits and the user's pause at
// 0x100, so 1 becomes 0x101. Pausing twice adds and then removes only 0x100, and the dialog's
// count survives.
TEST_F(MainWindow, PauseTwiceRestoresTheCountEvenWithADialogOpen) {
  TfrmMain& w = Open();
  PauseCount = 1;  // a modal dialog holds the low bits
  w.mnuPause->trigger();
  EXPECT_EQ(PauseCount, 0x101u);
  emit w.mnuControl->aboutToShow();
  EXPECT_TRUE(w.mnuPause->isChecked());
  w.mnuPause->trigger();
  EXPECT_EQ(PauseCount, 1u);
  EXPECT_FALSE(w.mnuPause->isChecked());
  // Put back so nothing after this test starts paused.
  PauseCount = 0;
}

// The names contain '&' to show how items are labelled: '&i ' makes digit i the accelerator, and
// each '&' in the path is doubled so Qt shows it instead of taking it as an accelerator.
TEST_F(MainWindow, RecentFilesAreListedAndChosenFromTheFileMenu) {
  std::vector<std::string> names;
  for (int i = 0; i < 4; i++) names.push_back(WriteNes("game" + std::to_string(i) + " & co.nes"));
  RecentFiles = names;
  TfrmMain& w = Open();
  emit w.mnuFile->aboutToShow();
  ASSERT_TRUE(w.mnuReOpen->menuAction()->isEnabled());
  QList<QAction*> items = w.mnuReOpen->actions();
  ASSERT_EQ(items.size(), 4);
  for (int i = 0; i < 4; i++) {
    QString expected = QString("&%1 %2").arg(i).arg(QString::fromStdString(names[i]).replace("&", "&&"));
    EXPECT_EQ(items[i]->text(), expected);
  }
  // Choosing an item loads that file as an NES image and moves it to the front of the list.
  items[2]->trigger();
  EXPECT_EQ(ImageName, names[2]);
  EXPECT_GT(ImageSize, 0);
  EXPECT_EQ(CurrentSystem, sysNES);
  EXPECT_EQ(RecentFiles.front(), names[2]);
  emit w.mnuFile->aboutToShow();
  EXPECT_TRUE(w.mnuProperties->isEnabled());
  EXPECT_TRUE(w.mnuReset->isEnabled());
}

// The dialog procedure is replaced with one that records PauseCount while it runs. It sees 1
// during the dialog and 0 after, so the frame loop is paused for the dialog's whole life.
TEST_F(MainWindow, OpenRunsNoFrameWhileTheDialogIsShown) {
  std::string path = WriteNes("open.nes");
  TfrmMain& w = Open();
  // Static because the replacement is a captureless lambda turned into a plain function pointer,
  // which can only reach statics.
  static uint32_t pauseSeen;
  static std::string chosen;
  chosen = path;
  TfrmMain::TFileDialogProc saved = TfrmMain::FileDialogProc;
  TfrmMain::FileDialogProc = [](QWidget*, const QString& title, const QString& filter) {
    pauseSeen = PauseCount;
    EXPECT_EQ(title, "Open");
    EXPECT_TRUE(filter.startsWith("All Supported Files|*.crt;*.d64;"));
    return QString::fromStdString(chosen);
  };
  w.mnuOpen->trigger();
  TfrmMain::FileDialogProc = saved;
  EXPECT_EQ(pauseSeen, 1u);
  EXPECT_EQ(PauseCount, 0u);
  EXPECT_EQ(ImageName, path);
}

// "All Supported Files" comes first and holds every name the loader knows,
// so the folders of SPC music and of copier images do not look empty; the
// entries after it are the kinds of image, with "SPC Music" among them.
TEST_F(MainWindow, OpenFilterOffersEverySupportedFileFirst) {
  // The filter has the form 'name|patterns|name|patterns', so splitting on '|' gives pairs: a name
  // at each even index, its pattern list after it.
  QStringList parts = TfrmMain::OpenFilter().split('|');
  ASSERT_EQ(parts.size() % 2, 0);
  ASSERT_GE(parts.size(), 4);
  EXPECT_EQ(parts[0], "All Supported Files");
  QStringList all = parts[1].split(';');
  QStringList loader;
  for (const std::string& p : GamePak_ImagePatterns()) loader << QString::fromStdString(p);
  // The first list is exactly the loader's patterns, in the loader's order.
  EXPECT_EQ(all, loader);
  for (const char* p : {"*.smc", "*.swc", "*.fig", "*.sg", "*.sc", "*.spc", "*.sfc", "*.nes", "*.fds", "*.gb"})
    EXPECT_TRUE(all.contains(p)) << p;
  QStringList names;
  // Every pattern of each named kind must also be in the first list; only All Files, with its *.*,
  // is exempt.
  for (int i = 2; i < parts.size(); i += 2) {
    names << parts[i];
    if (parts[i] == "All Files") continue;
    for (const QString& p : parts[i + 1].split(';'))
      EXPECT_TRUE(all.contains(p)) << p.toStdString() << " of " << parts[i].toStdString();
  }
  EXPECT_EQ(names, QStringList({"Commodore 64", "Famicom Disk", "Game Boy", "Game Boy Advance", "Game Doctor",
                                "Nintendo", "Pro Fighter", "Sega Master System", "Sega Mega Drive", "SPC Music",
                                "Super Nintendo", "Super Wildcard", "Super UFO", "All Files"}));
  EXPECT_NE(TfrmMain::OpenFilter().indexOf("|SPC Music|*.spc|"), -1);
  EXPECT_TRUE(TfrmMain::OpenFilter().endsWith("|All Files|*.*"));
}

// Opened from the Tools menu, the terminal stands on the screen and clear of
// the main window's menu bar; where the user leaves it, it opens next time.
TEST_F(MainWindow, TerminalOpensOnScreenBelowTheMenuBarAndKeepsItsPlace) {
  // The window is shown at the screen's top left so the menu bar's place on the screen is known
  // before the console is placed.
  TfrmMain& w = Open();
  w.move(0, 0);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QWidget inspector;
  const QRect bar(w.menuBar()->mapToGlobal(QPoint(0, 0)), w.menuBar()->size());
  const QRect screen = w.screen()->availableGeometry();
  {
    SettingsRecord.Slot[SLOT_CONSOLE] = TWindowSlot{};  // a first start: no place stored
    TfrmConsole console;
    // The window is given a console to show from the Tools menu. It is handed null before the
    // console goes out of scope, so the window holds no pointer to a destroyed console.
    w.SetDebuggerWindows(&inspector, &console);
    w.mnuTerminal->trigger();
    ASSERT_TRUE(console.isVisible());
    QRect placed = console.frameGeometry();
    EXPECT_TRUE(screen.contains(placed)) << placed.x() << "," << placed.y() << " " << placed.width() << "x"
                                         << placed.height();
    EXPECT_FALSE(placed.intersects(bar)) << placed.y() << " vs menu bar bottom " << bar.bottom();
    EXPECT_GT(placed.top(), bar.bottom());
    w.mnuTerminal->trigger();
    // The console is hidden, then moved near the screen's lower left, and the slot record must
    // then hold that new Left.
    console.move(screen.left() + 20, screen.bottom() - console.frameGeometry().height() - 10);
    w.SetDebuggerWindows(nullptr, nullptr);
  }
  const TWindowSlot left = SettingsRecord.Slot[SLOT_CONSOLE];
  EXPECT_EQ(left.Left, screen.left() + 20);
  {
    TfrmConsole console;
    w.SetDebuggerWindows(&inspector, &console);
    w.mnuTerminal->trigger();
    // Reopened, the console stands exactly where it was left.
    EXPECT_EQ(console.pos(), QPoint(left.Left, left.Top));
    w.mnuTerminal->trigger();
    w.SetDebuggerWindows(nullptr, nullptr);
  }
  // A place off every screen (a monitor since unplugged), or one where the
  // screen shows one pixel, is not used.
  for (const QPoint& stored : {screen.bottomRight() + QPoint(500, 500), screen.bottomRight()}) {
    // Two stored places are tried, one far past the screen and one at the screen's bottom-right
    // corner. Each must be replaced by a place wholly on the screen and below the menu bar.
    SettingsRecord.Slot[SLOT_CONSOLE].Left = stored.x();
    SettingsRecord.Slot[SLOT_CONSOLE].Top = stored.y();
    TfrmConsole console;
    w.SetDebuggerWindows(&inspector, &console);
    w.mnuTerminal->trigger();
    EXPECT_TRUE(screen.contains(console.frameGeometry())) << ui_test::PointText(stored);
    EXPECT_FALSE(console.frameGeometry().intersects(bar)) << ui_test::PointText(stored);
    w.SetDebuggerWindows(nullptr, nullptr);
  }
}

// A Disk System image without the disk-system BIOS: a box says which file
// is missing and where it was looked for, instead of a black window.
TEST_F(MainWindow, DiskImageWithoutTheBiosShowsWhichFileIsMissing) {
  // 65500 zero bytes under an .fds name. With no disksys.rom in any data folder, Load_ROM fails
  // with one error box naming the file and both folders searched, and no machine is selected.
  std::string disk = folders_.Path("game.fds");
  testing_support::WriteFile(disk, std::vector<uint8_t>(65500, 0));
  TfrmMain& w = Open();
  EXPECT_FALSE(w.Load_ROM(disk));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].caption, "morvane");
  EXPECT_EQ(asked[0].icon, HOST_ICON_ERROR);
  EXPECT_NE(asked[0].text.find("\"nes/disksys.rom\""), std::string::npos) << asked[0].text;
  EXPECT_NE(asked[0].text.find(folders_.Path("data/morvane/")), std::string::npos) << asked[0].text;
  EXPECT_NE(asked[0].text.find(folders_.Path("program/")), std::string::npos) << asked[0].text;
  EXPECT_EQ(CurrentSystem, sysNone);
}

// Every kind of image a machine's loader refuses, opened every way the
// window opens a file: the box says why, and the game that ran before goes
// on (same machine, the same bytes of its image, frames still run, its
// battery file not written, which ending it would do). So it does with a
// patch beside the image, whether the patch leaves the refusal as it was or
// is the cause of it; the reason then names the patch.
TEST_F(MainWindow, RefusedImagesSayWhyAndTheRunningGameGoesOn) {
  const std::string source = testing_support::SourceFolder();
  const std::vector<uint8_t> nes = testing_support::ReadFile(source + "/demo/nes/nes-demo.nes");
  const std::vector<uint8_t> spc = testing_support::ReadFile(source + "/demo/spc/morvane-scale.spc");
  // The two demo files must have the sizes the cut rows below are worked out from.
  ASSERT_EQ(nes.size(), 24592u);
  ASSERT_EQ(spc.size(), 66048u);
  // A 56-byte header plus 1000 bytes of data. The existing comment's 32 KB of PRG is far more than
  // those 1000 bytes.
  std::vector<uint8_t> nina(56 + 1000, 0);
  std::copy_n("NINA", 4, nina.begin());
  nina[8 + 39] = 0x05;  // 32 KB of PRG ROM, no CHR ROM
  // Only 100 bytes long; the refusal expected below is on length alone.
  std::vector<uint8_t> copier(100, 0);
  copier[8] = 0xAA;
  copier[9] = 0xBB;
  copier[10] = 0x04;
  // The missing-firmware text lists every data folder from Common_DataFolders, each after a '\r'.
  std::string missingBios = "This image cannot run without \"nes/disksys.rom\", which was not found.\r\rLooked in:";
  for (const std::string& folder : Common_DataFolders()) missingBios += "\r" + folder;
  missingBios += "\r\rFirmware is not part of morvane: put your own copy in one of these folders.";
  // Each row is written to a file; rows with a Patch also get name.ips beside it. For
  // cut20000.nes, the 16-byte header leaves 20000 − 16 = 19984 bytes against the 24576 announced.
  // patched20000's one record writes at offset 0x100, past the header, so the numbers stay the
  // same and only the patch note is added. bigger's record writes 2 into header byte 4, so two PRG
  // banks plus CHR make 32768 + 8192 = 40960.
  const struct {
    const char* Name;
    std::vector<uint8_t> Bytes;
    std::string Reason;  // empty: the box is the missing firmware's
    std::vector<uint8_t> Patch = {};  // when not empty, the ".ips" beside the image
  } rows[] = {
      {"cut10.nes", {nes.begin(), nes.begin() + 10},
       "iNES image refused: \"cut10.nes\" is too short: 10 bytes, its header needs 16."},
      {"cut20000.nes", {nes.begin(), nes.begin() + 20000},
       "iNES image refused: the header announces 24576 bytes of ROM, the image holds 19984."},
      {"cut.unf", nina, "NINA image refused: the header announces 32768 bytes of ROM, the image holds 1000."},
      {"cut.swc", copier, "Copier image refused: \"cut.swc\" is too short: 100 bytes, its header needs 512."},
      {"cut.spc", {spc.begin(), spc.begin() + 33024},
       "SPC file refused: it holds 33024 bytes, fewer than the 65920 that RAM and S-DSP registers need."},
      {"disk.fds", std::vector<uint8_t>(65500, 0), ""},
      {"patched20000.nes", {nes.begin(), nes.begin() + 20000},
       "iNES image refused: the header announces 24576 bytes of ROM, the image holds 19984. The patch "
       "\"patched20000.ips\" was applied first.",
       {'P', 'A', 'T', 'C', 'H', 0, 0x01, 0x00, 0, 1, 0x60, 'E', 'O', 'F'}},
      {"bigger.nes", nes,
       "iNES image refused: the header announces 40960 bytes of ROM, the image holds 24576. The patch "
       "\"bigger.ips\" was applied first.",
       {'P', 'A', 'T', 'C', 'H', 0, 0, 4, 0, 1, 2, 'E', 'O', 'F'}},  // two 16 KB banks of PRG ROM
  };

  // The SA-1 demo runs; its battery file is written when it is ended.
  const std::string game = folders_.Path("sa1.sfc");
  testing_support::WriteFile(game, testing_support::ReadFile(source + "/demo/sfc-sa1/sa1-demo.sfc"));
  const std::string battery = folders_.Path("sa1.srm");
  TfrmMain& w = Open();
  ASSERT_TRUE(w.Load_ROM(game));
  // The machine, the image bytes and one idle frame form the baseline that each refused file must
  // leave untouched.
  const TMachineRecord* machine = CurrentMachine;
  const std::vector<uint8_t> gameImage(CartImage.Data, CartImage.Data + ImageSize);
  bool done = false;
  w.FormOnIdle(done);

  // Static for the same reason as in OpenRunsNoFrameWhileTheDialogIsShown: the dialog lambda
  // captures nothing.
  static std::string chosen;
  const TfrmMain::TFileDialogProc savedDialog = TfrmMain::FileDialogProc;
  TfrmMain::FileDialogProc = [](QWidget*, const QString&, const QString&) { return QString::fromStdString(chosen); };
  // The four ways a file reaches the window; each must give the same single box.
  const std::pair<const char*, std::function<void(const std::string&)>> ways[] = {
      {"File > Open",
       [&w](const std::string& path) {
         chosen = path;
         w.mnuOpen->trigger();
       }},
      {"Re-Open",
       [&w](const std::string& path) {
         // The path is put first in the list, the menu is rebuilt by aboutToShow, its first item
         // is chosen, and the entry is taken out again so the list is as it was.
         RecentFiles.insert(RecentFiles.begin(), path);
         emit w.mnuFile->aboutToShow();
         w.mnuReOpen->actions().first()->trigger();
         RecentFiles.erase(RecentFiles.begin());
       }},
      {"dropped",
       [&w](const std::string& path) {
         QMimeData mime;
         mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
         QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
         // Sent straight to the window's event handler, as in DroppedFileIsLoadedByItsFullPath.
         static_cast<QObject&>(w).event(&drop);
       }},
      {"command line", [&w](const std::string& path) { EXPECT_FALSE(w.Load_ROM(path)); }},
  };
  for (const auto& row : rows) {
    const std::string path = folders_.Path(row.Name);
    testing_support::WriteFile(path, row.Bytes);
    if (!row.Patch.empty()) testing_support::WriteFile(Common_ChangeExt(path, ".ips"), row.Patch);
    const std::string box = row.Reason.empty()
                                ? missingBios
                                : "The specified file could not be loaded.\r\r" + row.Reason + "\r" + path;
    for (const auto& [way, open] : ways) {
      SCOPED_TRACE(std::string(row.Name) + ", " + way);
      asked.clear();
      open(path);
      EXPECT_EQ(asked.size(), 1u);
      // With no box shown, an empty record is compared, so the failure shows as a mismatch instead
      // of an index past the end.
      const AskedBox shown = asked.empty() ? AskedBox{} : asked[0];
      EXPECT_EQ(shown.text, box);
      EXPECT_EQ(shown.caption, "morvane");
      EXPECT_EQ(shown.icon, HOST_ICON_ERROR);
      EXPECT_EQ(CurrentMachine, machine);
      EXPECT_EQ(ImageName, game);
      EXPECT_TRUE(std::equal(gameImage.begin(), gameImage.end(), CartImage.Data)) << "the game's image changed";
      EXPECT_TRUE(Chip_IsAttached(SA1Chip));
      // sa1.srm is written when the game is ended, so its absence shows the game was not ended.
      EXPECT_FALSE(testing_support::FileExists(battery)) << "the game was ended";
      const uint32_t frames = FrameCounter;
      // One more idle call must run exactly one frame, which shows the game still runs.
      w.FormOnIdle(done);
      EXPECT_EQ(FrameCounter, frames + 1) << "the game no longer runs";
    }
  }
  TfrmMain::FileDialogProc = savedDialog;
}

// Each 'name|a;b' pair becomes Qt's 'name (a b)', and the entries are joined with ';;'.
TEST_F(MainWindow, DialogFilterBecomesQtsForm) {
  EXPECT_EQ(TfrmMain::DialogFilter("Text Files|*.bas;*.txt|All Files|*.*"),
            "Text Files (*.bas *.txt);;All Files (*.*)");
}

// Loading binds both port read hooks. Choosing no device for player 1 puts Port1Read back to
// Port_NoRead and clears that player's icon, while port 2 keeps its hook and icon.
TEST_F(MainWindow, InputMenuBindsThePortAndShowsTheDevice) {
  std::string path = WriteNes("pad.nes");
  TfrmMain& w = Open();
  ASSERT_TRUE(w.Load_ROM(path));
  EXPECT_NE(Port1Read, Port_NoRead);  // the pads are bound on load
  EXPECT_NE(Port2Read, Port_NoRead);
  QAction* none = w.findChild<QAction*>(QString("mnuPlayer1_%1").arg(DEVICE_NONE));
  ASSERT_NE(none, nullptr);
  none->trigger();
  EXPECT_EQ(JoyMaps[0].Device, DEVICE_NONE);
  EXPECT_EQ(Port1Read, Port_NoRead);
  EXPECT_NE(Port2Read, Port_NoRead);  // the other port is left alone
  emit w.mnuInput->aboutToShow();
  EXPECT_TRUE(none->isChecked());
  EXPECT_TRUE(w.mnuPlayer[0]->icon().isNull());
  EXPECT_FALSE(w.mnuPlayer[1]->icon().isNull());
  // Choosing the scope for player 2 gives the video widget a cross cursor.
  QAction* scope = w.findChild<QAction*>(QString("mnuPlayer2_%1").arg(DEVICE_SCOPE));
  scope->trigger();
  EXPECT_EQ(w.VideoWidget()->cursor().shape(), Qt::CrossCursor);
}

// Icon indices by player and device, with -1 for no icon. The scope has none on player 1 but index
// 8 on player 2, and the joypad gives 6 on players 1 and 3.
TEST(DeviceIcons, ByPlayerAndDevice) {
  EXPECT_EQ(Main_DeviceIconIndex(1, DEVICE_JOYPAD), 6);
  EXPECT_EQ(Main_DeviceIconIndex(1, DEVICE_SCOPE), -1);
  EXPECT_EQ(Main_DeviceIconIndex(2, DEVICE_SCOPE), 8);
  EXPECT_EQ(Main_DeviceIconIndex(2, DEVICE_SUPERTURBOFILE), 10);
  EXPECT_EQ(Main_DeviceIconIndex(2, DEVICE_JRAMODEM), 12);
  EXPECT_EQ(Main_DeviceIconIndex(3, DEVICE_KEYBOARD), 11);
  EXPECT_EQ(Main_DeviceIconIndex(3, DEVICE_JOYPAD), 6);
  EXPECT_EQ(Main_DeviceIconIndex(5, DEVICE_MOUSE), -1);
}

// ---------------------------------------------------------------------------
// keys

TEST_F(MainWindow, ShiftF2BeforeAnyImageDoesNothing) {
  // With no image loaded, Shift+F2, Shift+F3 and F12 write nothing to the state folder and show no
  // box.
  TfrmMain& w = Open();
  QTest::keyClick(&w, Qt::Key_F2, Qt::ShiftModifier);
  QTest::keyClick(&w, Qt::Key_F3, Qt::ShiftModifier);
  QTest::keyClick(&w, Qt::Key_F12);
  EXPECT_TRUE(std::filesystem::is_empty(BreakpointsFolder));
  EXPECT_TRUE(asked.empty());
}

// Shift+F2 saves to the state folder under the image's base name with .bps and logs the path;
// Shift+F3 loads it back.
TEST_F(MainWindow, StatesSaveAndLoadAndAFailedSaveIsReported) {
  std::string path = WriteNes("state.nes");
  TfrmMain& w = Open();
  ASSERT_TRUE(w.Load_ROM(path));
  testing_support::LogCapture log;
  QTest::keyClick(&w, Qt::Key_F2, Qt::ShiftModifier);
  EXPECT_TRUE(testing_support::FileExists(BreakpointsFolder + "state.bps"));
  EXPECT_TRUE(asked.empty());
  EXPECT_TRUE(log.Contains("State saved: " + BreakpointsFolder + "state.bps"));
  QTest::keyClick(&w, Qt::Key_F3, Qt::ShiftModifier);
  EXPECT_TRUE(log.Contains("State loaded."));

  // A folder where the state file should go: the save cannot replace it.
  std::string target = BreakpointsFolder + "state.bps";
  // A folder with a child takes the file's name, so the save fails and one error box is shown.
  std::filesystem::remove(target);
  std::filesystem::create_directories(target + "/keep");
  QTest::keyClick(&w, Qt::Key_F2, Qt::ShiftModifier);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].icon, HOST_ICON_ERROR);
}

// A state loaded while the machine stands shows its picture at once (the
// frame the machine shows first when it runs on), and the machine stays
// exactly where the state left it.
TEST_F(MainWindow, StateLoadedWhilePausedShowsItsPictureAtOnce) {
  // The demo runs 30 frames before the save. The frame after the save is the picture a load must
  // show, and 60 more frames prove the picture moves on.
  TfrmMain& w = Open();
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  ASSERT_TRUE(w.Load_ROM(testing_support::SourceFolder() + "/demo/sfc/sfc-demo.sfc"));
  bool done = false;
  for (int i = 0; i < 30; i++) w.FormOnIdle(done);
  QTest::keyClick(&w, Qt::Key_F2, Qt::ShiftModifier);
  // Work RAM at save time; it must be equal again after the load.
  const std::vector<uint8_t> ram(WorkRAM, WorkRAM + kWorkRAMSize);
  const auto picture = [] { return std::vector<uint32_t>(VideoBackBitmap, VideoBackBitmap + FrameWidth * FrameHeight); };
  w.FormOnIdle(done);
  const std::vector<uint32_t> loadedPicture = picture();
  for (int i = 0; i < 60; i++) w.FormOnIdle(done);
  ASSERT_NE(picture(), loadedPicture) << "the demo's picture moves on";

  // With the user pause set, idle calls run no frames, so only the load can change the picture and
  // RAM.
  PauseCount |= kUserPause;
  const uint64_t painted = w.VideoWidget()->FramesPainted();
  testing_support::LogCapture log;
  QTest::keyClick(&w, Qt::Key_F3, Qt::ShiftModifier);
  EXPECT_TRUE(picture() == loadedPicture);
  // At least one more paint shows that the loaded picture was put on the widget at once.
  EXPECT_GT(w.VideoWidget()->FramesPainted(), painted);
  EXPECT_TRUE(std::equal(ram.begin(), ram.end(), WorkRAM));
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"State loaded."});
  PauseCount = 0;
}

// In header byte 6, bit 1 flags battery RAM, so the image gets a backup RAM file and Save Backup
// RAM is enabled.
TEST_F(MainWindow, AFailedBatterySaveIsReported) {
  std::string path = folders_.Path("battery.nes");
  std::vector<uint8_t> image = NesImage();
  image[6] = 0x02;  // battery-backed RAM
  testing_support::WriteFile(path, image);
  TfrmMain& w = Open();
  ASSERT_TRUE(w.Load_ROM(path));
  ASSERT_TRUE(RAMFile.Enabled);
  ASSERT_TRUE(w.mnuSaveBackupRAM->isEnabled());
  w.mnuSaveBackupRAM->trigger();
  EXPECT_TRUE(asked.empty());
  // A folder where the battery file goes: the write cannot replace it.
  std::filesystem::remove(RAMFile.Name);
  std::filesystem::create_directories(RAMFile.Name + "/keep");
  w.mnuSaveBackupRAM->trigger();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].icon, HOST_ICON_ERROR);
  // The folder is removed so later tests find the place empty.
  std::filesystem::remove_all(RAMFile.Name);
}

// F12 saves a PNG named after the image beside it. The second press finds shot.png taken and
// writes shot (2).png.
TEST_F(MainWindow, ScreenshotOnF12) {
  std::string path = WriteNes("shot.nes");
  TfrmMain& w = Open();
  ASSERT_TRUE(w.Load_ROM(path));
  testing_support::LogCapture log;
  QTest::keyClick(&w, Qt::Key_F12);
  QTest::keyClick(&w, Qt::Key_F12);
  EXPECT_TRUE(log.Contains("Screenshot saved: " + folders_.Path("shot (2).png")));
  EXPECT_TRUE(testing_support::FileExists(folders_.Path("shot.png")));
  EXPECT_TRUE(testing_support::FileExists(folders_.Path("shot (2).png")));
}

// Escape acts only in full screen. Leaving full screen shows the menu bar again and restores the
// 640 by 480 client.
TEST_F(MainWindow, FullScreenWithAltEnterAndBackWithEscape) {
  TfrmMain& w = Open();
  w.show();
  QTest::keyClick(&w, Qt::Key_Escape);  // windowed: nothing happens
  EXPECT_FALSE(w.isFullScreen());
  EXPECT_EQ(ClientSize(), QSize(640, 480));
  w.mnuFullScreen->trigger();
  EXPECT_TRUE(w.isFullScreen());
  EXPECT_FALSE(w.menuBar()->isVisible());
  QTest::keyClick(&w, Qt::Key_Escape);
  EXPECT_FALSE(w.isFullScreen());
  EXPECT_TRUE(w.menuBar()->isVisible());
  EXPECT_EQ(ClientSize(), QSize(640, 480));
}

// A press sets and a release clears the HostKeyDown entry the test expects for each key, 30 for A
// and 0xCB for Left. Releasing A leaves Left held, and Input_HostReleaseAll clears it for later
// tests.
TEST_F(MainWindow, KeyEventsFeedTheHostKeyState) {
  TfrmMain& w = Open();
  QTest::keyPress(&w, Qt::Key_A);
  QTest::keyPress(&w, Qt::Key_Left);
  EXPECT_NE(HostKeyDown[30], 0);
  EXPECT_NE(HostKeyDown[0xCB], 0);
  QTest::keyRelease(&w, Qt::Key_A);
  EXPECT_EQ(HostKeyDown[30], 0);
  EXPECT_NE(HostKeyDown[0xCB], 0);
  Input_HostReleaseAll();
}

// ---------------------------------------------------------------------------
// reset, reload-on-change, drag and drop

int resets = 0;
// The reset callback of the COUNTER chip record, so a test can count resets.
void CountReset() { resets++; }

TEST_F(MainWindow, ResetAsksFirst) {
  std::string path = WriteNes("reset.nes");
  TfrmMain& w = Open();
  ASSERT_TRUE(w.Load_ROM(path));
  // Static so the record lives on while it is attached after this function's locals are gone.
  static TChipRecord counter;
  counter = Chip_Record("COUNTER", nullptr, nullptr, CountReset);
  Chip_Attach(counter);
  resets = 0;
  answer = HOST_ANSWER_NO;
  w.mnuReset->trigger();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, "Are you sure you want to reset the system?  ");
  EXPECT_EQ(asked[0].caption, "System Reset");
  EXPECT_EQ(resets, 0);
  EXPECT_TRUE(TimerResetRequest);
  answer = HOST_ANSWER_YES;
  w.mnuReset->trigger();
  EXPECT_EQ(resets, 1);
}

// At first activation nothing has changed and no box is shown. After utime changes the file's
// times, one information box asks to reload. A further activation does not ask again, and
// ActivationCheck stays true.
TEST_F(MainWindow, ChangedImageAsksOnceWhenTheWindowIsActivated) {
  std::string path = WriteNes("change.nes");
  TfrmMain& w = Open();
  ASSERT_TRUE(w.Load_ROM(path));
  w.FormActivate();
  EXPECT_TRUE(asked.empty());
  struct utimbuf times = {1000000000, 1000000000};
  utime(path.c_str(), &times);
  answer = HOST_ANSWER_NO;
  w.FormActivate();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, "morvane has detected changes. Reload?  ");
  EXPECT_EQ(asked[0].icon, HOST_ICON_INFORMATION);
  w.FormActivate();
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_TRUE(w.ActivationCheck);
}

// A path over 300 characters, built by repeating one folder name, checks that the full path
// reaches the loader. Of the two dropped files, only the first is loaded.
TEST_F(MainWindow, DroppedFileIsLoadedByItsFullPath) {
  std::string dir = folders_.Root();
  while (dir.size() < 300) dir += "/a-rather-long-folder-name-for-the-drop-test";
  std::filesystem::create_directories(dir);
  std::string path = dir + "/dropped.nes";
  testing_support::WriteFile(path, NesImage());
  TfrmMain& w = Open();
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(path)),
                QUrl::fromLocalFile(QString::fromStdString(WriteNes("second.nes")))});
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  // Delivered straight to the window: without a drag in progress the
  // application would not route a drop.
  static_cast<QObject&>(w).event(&drop);
  EXPECT_EQ(ImageName, path);
  EXPECT_EQ(CurrentSystem, sysNES);
}

// ---------------------------------------------------------------------------
// frame loop, picture and sound

TEST_F(MainWindow, IdleRunsFramesOnlyWhileLoadedAndNotPaused) {
  // FormOnIdle sets done when it runs no frame: with nothing loaded, or with any nonzero
  // PauseCount, whether user bits (0x100) or dialog bits (1). Loading alone runs no frame.
  std::string path = WriteNes("loop.nes");
  TfrmMain& w = Open();
  bool done = false;
  w.FormOnIdle(done);
  EXPECT_TRUE(done);  // nothing loaded
  ASSERT_TRUE(w.Load_ROM(path));
  EXPECT_EQ(FrameCounter, 0u);
  w.FormOnIdle(done);
  w.FormOnIdle(done);
  EXPECT_FALSE(done);
  EXPECT_EQ(FrameCounter, 2u);
  PauseCount = 0x100;
  w.FormOnIdle(done);
  EXPECT_TRUE(done);
  EXPECT_EQ(FrameCounter, 2u);
  PauseCount = 1;  // an open dialog
  w.FormOnIdle(done);
  EXPECT_EQ(FrameCounter, 2u);
  PauseCount = 0;
  w.FormOnIdle(done);
  EXPECT_EQ(FrameCounter, 3u);
}

// Our SA-1 cartridge in the window: both processors run from the frame
// loop, and the S-CPU's tile map shows the seven checks passed.
TEST_F(MainWindow, TheSA1CartridgeRunsInTheWindow) {
  // After 30 frames the tile map at VRAM words 0x7C00 to 0x7FFF is read as text, one char per
  // word. The demo must have written PASS seven times and FAIL nowhere.
  const std::string path = folders_.Path("sa1.sfc");
  testing_support::WriteFile(path, testing_support::ReadFile(testing_support::SourceFolder() +
                                                             "/demo/sfc-sa1/sa1-demo.sfc"));
  TfrmMain& w = Open();
  ASSERT_TRUE(w.Load_ROM(path));
  EXPECT_TRUE(Chip_IsAttached(SA1Chip));
  bool done = false;
  for (int i = 0; i < 30; i++) w.FormOnIdle(done);
  std::string map;
  for (uint32_t word = 0x7C00; word < 0x8000; word++) map += static_cast<char>(SFCVRAM[word]);
  int passes = 0;
  for (size_t at = map.find("PASS"); at != std::string::npos; at = map.find("PASS", at + 1)) passes++;
  EXPECT_EQ(passes, 7);
  EXPECT_EQ(map.find("FAIL"), std::string::npos);
}

// Writing a line sets ConsoleDirty. One idle call under the user pause clears it even though it
// runs no frame.
TEST_F(MainWindow, TerminalRefreshesEvenWhilePaused) {
  std::string path = WriteNes("terminal.nes");
  TfrmMain& w = Open();
  TfrmConsole console;
  QWidget inspector;
  w.SetDebuggerWindows(&inspector, &console);
  ASSERT_TRUE(w.Load_ROM(path));
  w.mnuTerminal->trigger();
  EXPECT_TRUE(console.isVisible());
  emit w.mnuTools->aboutToShow();
  EXPECT_TRUE(w.mnuTerminal->isChecked());
  PauseCount = kUserPause;
  Console_WriteLn("paused");
  EXPECT_EQ(ConsoleDirty, 1);
  bool done = false;
  w.FormOnIdle(done);
  EXPECT_TRUE(done);
  EXPECT_EQ(ConsoleDirty, 0);
  PauseCount = 0;
  w.mnuTerminal->trigger();
  EXPECT_FALSE(console.isVisible());
  w.SetDebuggerWindows(nullptr, nullptr);
}

// With the timer loop on, frames run from Qt's event loop; up to 20 s is allowed for ten frames.
TEST_F(MainWindow, TheTimerDrivenLoopRunsPacedFramesFromTheEventLoop) {
  std::string path = WriteNes("paced.nes");
  TfrmMain& w = Open();
  ASSERT_TRUE(w.Load_ROM(path));
  auto start = std::chrono::steady_clock::now();
  w.SetFrameLoopRunning(true);
  EXPECT_TRUE(QTest::qWaitFor([] { return FrameCounter >= 10; }, 20000));
  w.SetFrameLoopRunning(false);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Paced to 60 a second: never more frames than boundaries have passed.
  EXPECT_LE(FrameCounter, static_cast<uint32_t>(seconds * 60) + 2);
}

// Main_CanInsertDisk is true only while the NES-FDS chip is attached and the machine is NES.
// Selecting the SFC makes it false again.
TEST_F(MainWindow, DiskSidesOnlyWithTheDiskSystemAttached) {
  std::string path = WriteNes("cart.nes");
  TfrmMain& w = Open();
  ASSERT_TRUE(w.Load_ROM(path));
  EXPECT_FALSE(Main_CanInsertDisk());  // a cartridge: keys 1-4 do nothing
  static TChipRecord disk;
  disk = Chip_Record("NES-FDS");
  Chip_Attach(disk);
  EXPECT_TRUE(Main_CanInsertDisk());
  testing_support::SelectMachine(sysSFC);
  EXPECT_FALSE(Main_CanInsertDisk());
  // Key 1 goes through the window's key handler while no disk can be inserted.
  QTest::keyClick(&w, Qt::Key_1);
}

// One orange frame is filled, blitted and presented, and the grab shows it at the centre with
// black at x 10. OutputLeft 64 is (640 − 512) / 2. The lines are then refilled blue without a
// blit, and the repaint still shows orange: the widget paints the last finished frame, not lines
// in progress.
TEST_F(MainWindow, VideoWidgetShowsTheLastFinishedFrameInTheOutputRectangle) {
  TfrmMain& w = Open();
  w.show();
  Video_SetFrameSize(256, 240);
  for (int y = 0; y < 240; y++) Video_FillLine(0x00FF8000, y, 256);
  Video_BlitFrame();
  Video_Present();
  QImage shot = w.VideoWidget()->grab().toImage();
  ASSERT_EQ(OutputLeft, 64);
  EXPECT_EQ(shot.pixelColor(320, 240).rgb() & 0xFFFFFF,
            0xFF8000u);
  EXPECT_EQ(shot.pixelColor(10, 240).rgb() & 0xFFFFFF, 0u);  // the bar left of the picture
  for (int y = 0; y < 240; y++) Video_FillLine(0x000000FF, y, 256);  // a frame in progress
  w.VideoWidget()->repaint();
  shot = w.VideoWidget()->grab().toImage();
  EXPECT_EQ(shot.pixelColor(320, 240).rgb() & 0xFFFFFF,
            0xFF8000u);
}

// ClearSoundBuffer empties the queue. Three on-time blocks then queue more than nothing but at
// most three blocks' bytes, with no new queue errors.
TEST_F(MainWindow, SoundIsQueuedThroughTheDeviceEveryFrame) {
  TfrmMain& w = Open();
  (void)w;
  ASSERT_TRUE(SoundStarted);
  ASSERT_NE(Sound_Queue(), nullptr);
  const TSoundQueue* q = Sound_Queue();
  ClearSoundBuffer();
  EXPECT_EQ(q->QueuedBytes(), 0u);
  SoundWasLate = false;
  uint32_t errors = SoundQueueErrors;
  for (int i = 0; i < 3; i++) Main_QueueSoundBlock(false);
  EXPECT_EQ(SoundQueueErrors, errors);
  EXPECT_GT(q->QueuedBytes(), 0u);
  EXPECT_LE(q->QueuedBytes(), 3u * SoundBlockSize);

  // Late frames, the device runs dry, then an on-time frame: the block goes
  // about four blocks ahead of what plays.
  Main_QueueSoundBlock(true);
  Main_QueueSoundBlock(true);
  ClearSoundBuffer();  // as good as played
  SoundWasLate = true;
  Main_QueueSoundBlock(false);
  // Between four and five blocks queued after the late frames and the drained device, and still no
  // new errors.
  EXPECT_GE(q->QueuedBytes(), 4u * SoundBlockSize);
  EXPECT_LE(q->QueuedBytes(), 5u * SoundBlockSize);
  EXPECT_EQ(SoundQueueErrors, errors);
}

// Fills count stereo pairs with ±12000. (i & 2) switches every two samples, so both halves of a
// pair match and the sign flips each pair. Returns count.
int32_t LoudMachine(int16_t* samples, int32_t count) {
  for (int i = 0; i < 2 * count; i++) samples[i] = (i & 2) ? 12000 : -12000;
  return count;
}

// Plays a few frames into SDL's "disk" driver and returns what reached it.
std::vector<uint8_t> PlayToDisk(const std::string& file, bool muted) {
  // Sound is closed and reopened on SDL's disk driver writing to file. The driver is set back to
  // dummy right after opening, so later opens use the dummy driver.
  Sound_Close();
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  bool opened = Sound_Open();
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  EXPECT_TRUE(opened);
  if (!opened) return {};
  {
    // Six frames run with LoudMachine as the NES frame function. The 250 ms wait lets the device
    // consume the queue before Sound_Close, so the file holds what was played.
    testing_support::MachineFrameOverride machine(sysNES, LoudMachine);
    SoundMuted = muted;
    for (int i = 0; i < 6; i++) Main_RunFrame();
    QTest::qWait(250);
    Sound_Close();
  }
  // Reset so the fixture's state is as SetUp left it.
  CurrentSystem = sysNone;
  SoundMuted = false;
  return testing_support::ReadFile(file);
}

// The muted run must write only zero bytes and the loud run at least one nonzero byte, so muting
// turns frames into silence rather than stopping them.
TEST_F(MainWindow, MutedFramesReachTheDeviceAsSilence) {
  Open();
  std::vector<uint8_t> muted = PlayToDisk(folders_.Path("muted.raw"), true);
  ASSERT_GT(muted.size(), 0u);
  for (uint8_t b : muted) ASSERT_EQ(b, 0);
  std::vector<uint8_t> loud = PlayToDisk(folders_.Path("loud.raw"), false);
  EXPECT_TRUE(std::any_of(loud.begin(), loud.end(), [](uint8_t b) { return b != 0; }));
}

}  // namespace

namespace {

// Without a sound device the program starts silent: the line is logged in
// colour 12 and the notice neither asks nor blocks.
TEST_F(MainWindow, NoSoundDeviceGivesANoticeThatDoesNotBlock) {
  testing_support::LogCapture log;
  // The missing device is in force only while the window opens, then removed.
  std::optional<testing_support::NoSoundDevice> noDevice(std::in_place);
  TfrmMain& w = Open();
  noDevice.reset();
  EXPECT_TRUE(asked.empty()) << "a box that waits for an answer was shown";
  bool logged = false;
  // Lines come as colour and text pairs; the last matching line decides.
  for (const auto& line : log.Lines())
    if (line.second == "Unable to initialize sound object") logged = line.first == 12;
  EXPECT_TRUE(logged);
  // The event loop runs briefly so the notice, which appears after Open, can be shown.
  QTest::qWait(50);
  auto* notice = w.findChild<QWidget*>("msgSoundNotice");
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(notice->isVisible());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_FALSE(notice->isModal());
}

// The notice shows up after the game window, beside it (where the screen
// has room: the window at its smallest, in the corner), without taking the
// keyboard from it: the game window stays the active one.
TEST_F(MainWindow, SoundNoticeStandsBesideTheGameAndLeavesItTheKeyboard) {
  std::optional<testing_support::NoSoundDevice> noDevice(std::in_place);
  TfrmMain& w = Open();
  noDevice.reset();
  // Size 0 is the smallest window, which leaves the screen room beside it for the notice.
  w.SetWindowSize(0);
  QMessageBox* notice = testing_support::SoundNoticeBeside(w);
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->text(), "Unable to initialize sound object");
}

}  // namespace

namespace {

// Global because ChooseTape is a plain function installed as the tape dialog procedure.
std::string chosenTape;
QString ChooseTape(QWidget*, const QString&, const QString&) {
  return QString::fromStdString(chosenTape);
}

class TapeDialog : public MainWindow {
 protected:
  void SetUp() override {
    MainWindow::SetUp();
    TfrmMain::TapeDialogProc = ChooseTape;
  }
  void TearDown() override {
    // The tape is closed before the procedure is put back and the base TearDown runs.
    CloseTape();
    TfrmMain::TapeDialogProc = saved_;
    MainWindow::TearDown();
  }
  // Initialised when the fixture is built, before SetUp installs ChooseTape, so TearDown can put
  // the earlier procedure back.
  TfrmMain::TFileDialogProc saved_ = TfrmMain::TapeDialogProc;
};

// .wav is added only when the last path part has no extension. An existing extension, .wav or
// .WAV, is kept; a dot in a folder name does not count, and a name that only starts with a dot
// gets .wav.
TEST(TapeFileName, WavIsAddedOnlyWhenTheNameHasNoExtension) {
  EXPECT_EQ(Main_TapeFileName("/t/basic"), "/t/basic.wav");
  EXPECT_EQ(Main_TapeFileName("/t/basic.wav"), "/t/basic.wav");
  EXPECT_EQ(Main_TapeFileName("/t/basic.WAV"), "/t/basic.WAV");
  EXPECT_EQ(Main_TapeFileName("/t.d/basic"), "/t.d/basic.wav");
  EXPECT_EQ(Main_TapeFileName("/t/.hidden"), "/t/.hidden.wav");
}

// A new name gets .wav, opens as the tape with no box, and after CloseTape the file is a 44-byte
// WAV with only its header: RIFF at 0, WAVE at 8.
TEST_F(TapeDialog, ANewNameCreatesTheTape) {
  TfrmMain& w = Open();
  chosenTape = folders_.Path("program");
  w.mnuAttachTape->trigger();
  EXPECT_TRUE(TapeIsOpen());
  EXPECT_TRUE(asked.empty());
  CloseTape();
  std::vector<uint8_t> wav = testing_support::ReadFile(folders_.Path("program.wav"));
  ASSERT_EQ(wav.size(), 44u);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 12), "WAVE");
}

// An empty file and a five-byte text file are each refused with one box naming the path, and
// neither file's bytes change.
TEST_F(TapeDialog, AnEmptyOrForeignFileIsRefusedAndLeftAlone) {
  const std::vector<std::vector<uint8_t>> contents = {{}, {'h', 'e', 'l', 'l', 'o'}};
  for (const auto& content : contents) {
    asked.clear();
    TfrmMain& w = Open();
    chosenTape = folders_.Path("notes.wav");
    testing_support::WriteFile(chosenTape, content);
    w.mnuAttachTape->trigger();
    EXPECT_FALSE(TapeIsOpen());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].text.find(chosenTape), std::string::npos) << asked[0].text;
    EXPECT_EQ(testing_support::ReadFile(chosenTape), content);
    Close();
  }
}

}  // namespace

namespace {

// First start on a machine without a joystick (the test machine has none):
// player 1 is on the keyboard. Stored maps are taken as they are.
TEST_F(MainWindow, KeyboardDefaultsOnlyWithoutStoredMapsAndJoysticks) {
  // Stops the test if a joystick is connected, since these defaults apply only without one.
  ASSERT_EQ(Joysticks_Count(), 0) << "a joystick is connected";
  Open();
  EXPECT_EQ(JoyMaps[0].Device, DEVICE_JOYPAD);
  EXPECT_EQ(JoyMaps[0].Key(JOY_UP), 38);
  EXPECT_EQ(JoyMaps[0].Key(JOY_RIGHT), 39);
  EXPECT_EQ(JoyMaps[0].Key(JOY_B), 'Z');
  EXPECT_EQ(JoyMaps[0].Key(JOY_A), 'X');
  EXPECT_EQ(JoyMaps[0].Key(JOY_SELECT), 161);
  EXPECT_EQ(JoyMaps[0].Key(JOY_START), 13);
  // Player 2's map keeps its own default.
  EXPECT_EQ(JoyMaps[1].Key(JOY_UP), Keymaps_Default(2).Key(JOY_UP));  // player 2 untouched
  Close();

  Keymaps_SetDefaults();
  TStandardJoy stored = Keymaps_Default(1);
  stored.Key(JOY_A) = 'Q';
  // The map is stored as its 33 raw bytes, the only length the window accepts.
  WriteRegistry({{"Joy1", QByteArray(reinterpret_cast<const char*>(&stored), 33)}});
  Open();
  EXPECT_EQ(JoyMaps[0].Key(JOY_A), 'Q');
  EXPECT_EQ(JoyMaps[0].Key(JOY_UP), stored.Key(JOY_UP));
}

}  // namespace

namespace {

// Clicking btnOK hides the About box and leaves its result as Accepted.
TEST_F(MainWindow, AboutBoxClosesWithItsButton) {
  TfrmAbout about;
  about.show();
  auto* ok = about.findChild<QPushButton*>("btnOK");
  ASSERT_NE(ok, nullptr);
  QTest::mouseClick(ok, Qt::LeftButton);
  EXPECT_FALSE(about.isVisible());
  EXPECT_EQ(about.result(), QDialog::Accepted);
}

}  // namespace
