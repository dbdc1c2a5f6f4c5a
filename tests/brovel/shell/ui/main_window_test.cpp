// Super Brovel's main window (BrovelMainWindow), offscreen: the window as
// it starts, our demo loaded by a drop of three files (only the first
// loads) and run from the event loop's frame step to a picture, the
// recent list, and the settings written when the window goes.
#include "brovel/shell/ui/main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <string>

#include "brovel/core/frameloop.h"
#include "brovel/core/gamepak.h"
#include "brovel/core/settings.h"
#include "brovel/shell/settings.h"
#include "platform/host.h"
#include "shell/timer.h"
#include "tests/support/test_support.h"

namespace {

using namespace brovel;

// A clock that runs on at once, so frames need not wait for real time.
int64_t fakeNow = 0;
int64_t FakeNow() { return fakeNow; }
void FakeSleep(int64_t ticks) { fakeNow += ticks; }
void FakeYield() { fakeNow += 1000; }
const TTimerClock kFakeClock = {FakeNow, FakeSleep, FakeYield};

std::string Demo() { return testing_support::SourceFolder() + "/demo/sfc/morvane-demo.sfc"; }

class BrovelMainWindow : public ::testing::Test {
 protected:
  testing_support::TempFolders temp_;
  TBrovelSettings saved_ = Settings;
  std::string settingsFile_ = temp_.Path("config/brovel.ini");

  void SetUp() override {
    Settings = TBrovelSettings();
    Settings.ProgramFolder = temp_.Path("program");
    Host_CreateFolder(Settings.ProgramFolder);
    Timer_SetClock(&kFakeClock);
  }
  void TearDown() override {
    Timer_SetClock(nullptr);
    Cart.CartBattery = 0;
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
    EXPECT_EQ(reload->actions()[0]->text(), "morvane-demo.sfc");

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

}  // namespace
