// Super Brovel on a real X server (BrovelRealWindow; ctest runs it under
// xvfb-run, and without a display it skips): the window gets our demo by a
// drop delivered in the process, as a file manager's drop arrives, shows a
// picture, writes a valid PNG from Ctrl+P and plays its sound through SDL's
// dummy driver; the window opens in the middle of the screen; the program
// itself starts and ends through its normal shut-down on a signal.
//
// With BROVEL_MEASURE=1 a further test runs the demo for BROVEL_MEASURE_SECONDS
// (10 by default) and prints the processor time the process used and the
// frames run and drawn; nothing is asserted about those figures.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QEventLoop>
#include <QMimeData>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "brovel/core/frameloop.h"
#include "brovel/core/gamepak.h"
#include "brovel/core/settings.h"
#include "brovel/shell/settings.h"
#include "brovel/shell/ui/main_window.h"
#include "platform/host.h"
#include "shell/sound.h"
#include "shell/ui/sdl_sound.h"
#include "tests/support/test_support.h"

namespace {

using namespace brovel;

bool haveDisplay = false;

std::string Demo() { return testing_support::SourceFolder() + "/demo/sfc/sfc-demo.sfc"; }

class BrovelRealWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!haveDisplay) GTEST_SKIP() << "no X display: the real-window test is skipped";
    Host_SetMessageBoxProc(nullptr);
    Settings = TBrovelSettings();
    Settings.ProgramFolder = folders_.Path("program");
    std::filesystem::create_directories(Settings.ProgramFolder);
    // The capture goes beside the image: work on a copy.
    std::filesystem::copy_file(Demo(), image_);
  }
  void TearDown() override { Settings = saved_; }

  // A drop as the window system delivers it: enter, then drop.
  static void Drop(QWidget* target, const std::string& file) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file))});
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
  }
  // Runs the event loop as the program does for ms milliseconds.
  static void RunEventLoop(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
  }

  TBrovelSettings saved_ = Settings;
  testing_support::TempFolders folders_;
  std::string image_ = folders_.Path("sfc-demo.sfc");
  std::string settings_ = folders_.Path("config/brovel.ini");
};

TEST_F(BrovelRealWindow, DroppedDemoShowsAPictureWritesAPngAndPlays) {
  TfrmMain w(settings_);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  w.activateWindow();
  ASSERT_TRUE(w.SoundAvailable());
  Drop(&w, image_);
  ASSERT_EQ(Cart.GameLoaded, 1);
  const uint32_t start = FrameLoop.FrameCounter;
  const uint32_t errors = SoundQueueErrors;
  RunEventLoop(2000);
  EXPECT_GT(FrameLoop.FrameCounter - start, 30u);
  EXPECT_EQ(w.windowTitle(), "Super Brovel [Running]");

  // What the X server shows of the picture.
  TFrameView* view = w.FrameView();
  const QPoint origin = view->mapTo(&w, QPoint(0, 0));
  const QImage shot =
      w.screen()->grabWindow(w.winId(), origin.x(), origin.y(), view->width(), view->height()).toImage();
  ASSERT_FALSE(shot.isNull());
  int lit = 0;
  std::vector<QRgb> colours;
  for (int y = 0; y < shot.height(); y += 4)
    for (int x = 0; x < shot.width(); x += 4) {
      const QRgb c = shot.pixel(x, y) & 0xFFFFFF;
      if (c != 0) lit++;
      if (colours.size() < 16 && std::find(colours.begin(), colours.end(), c) == colours.end()) colours.push_back(c);
    }
  EXPECT_GT(lit, 1000) << "the window shows no picture";
  EXPECT_GE(colours.size(), 3u);

  QTest::keyClick(&w, Qt::Key_P, Qt::ControlModifier);
  const std::string png = folders_.Path("sfc-demo.png");
  ASSERT_TRUE(testing_support::FileExists(png)) << "Ctrl+P wrote nothing";
  uint32_t width = 0, height = 0;
  const std::vector<uint8_t> raw = testing_support::CheckPng(testing_support::ReadFile(png), width, height);
  EXPECT_EQ(width, 256u);
  EXPECT_EQ(height, 224u);
  ASSERT_EQ(raw.size(), size_t{height} * (1 + 3 * width));
  size_t litBytes = 0;
  for (size_t i = 0; i < raw.size(); i++) litBytes += i % (1 + 3 * width) != 0 && raw[i] != 0;
  EXPECT_GT(litBytes, raw.size() / 20) << "the capture is black";

  // The sound went to the device, every block taken.
  EXPECT_TRUE(SoundStarted);
  EXPECT_EQ(SoundQueueErrors, errors);
}

// The window opens in the middle of the screen (a window manager's frame
// may shift it by a few pixels).
TEST_F(BrovelRealWindow, OpensInTheMiddleOfTheScreen) {
  TfrmMain w(settings_);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  const QPoint off = w.frameGeometry().center() - w.screen()->availableGeometry().center();
  EXPECT_LE(std::abs(off.x()), 16) << w.frameGeometry().x() << "," << w.frameGeometry().y();
  EXPECT_LE(std::abs(off.y()), 16) << w.frameGeometry().x() << "," << w.frameGeometry().y();
}

// The program on its own: it starts (its trace file appears in its
// settings folder), and a signal, settleMs after that, ends it through the
// normal shut-down, which writes the settings file. With again, SIGTERM
// follows over and over until the program has ended: such signals cannot cut
// the shut-down short (the last steps of leaving, after it, may end by one).
void SignalOnceStarted(const testing_support::TempFolders& folders, int settleMs, bool again = false) {
  const std::string config = folders.Path("xdg");
  std::filesystem::create_directories(config);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::string suppressions =
        "suppressions=" + testing_support::SourceFolder() + "/tests/support/lsan_system.supp";
    setenv("LSAN_OPTIONS", suppressions.c_str(), 1);
    execl(BROVEL_PROGRAM, BROVEL_PROGRAM, static_cast<char*>(nullptr));
    _exit(127);
  }
  const std::string trace = config + "/brovel/trace.log";
  bool up = false;
  for (int waited = 0; waited < 20000 && !up; waited += 20) {
    up = testing_support::FileExists(trace);
    if (!up) usleep(20000);
  }
  usleep(settleMs * 1000);
  int status = 0;
  bool ended = false;
  if (up && kill(pid, SIGTERM) == 0) {
    for (int waited = 0; waited <= 100000 && !ended; waited++) {
      ended = waitpid(pid, &status, WNOHANG) == pid;
      if (!ended && again) kill(pid, SIGTERM);
      if (!ended) usleep(100);
    }
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  ASSERT_TRUE(up) << "brovel did not start";
  ASSERT_TRUE(ended) << "brovel did not end on SIGTERM";
  if (!again) {
    EXPECT_TRUE(WIFEXITED(status)) << "ended by the signal, not by the shut-down";
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
  }
  EXPECT_TRUE(testing_support::FileExists(config + "/brovel/brovel.ini"));
}

// Half a second after the start: the event loop runs.
TEST_F(BrovelRealWindow, ProgramStartsAndEndsOnASignal) { SignalOnceStarted(folders_, 500); }

// At once, while the window is still being made: the handlers are in place
// before it.
TEST_F(BrovelRealWindow, ASignalDuringTheStartEndsItThroughTheShutDown) { SignalOnceStarted(folders_, 0); }

// A second Ctrl+C, or a script's SIGTERM after the terminal's SIGINT, while
// the shut-down runs.
TEST_F(BrovelRealWindow, SignalsDuringTheShutDownDoNotCutItShort) { SignalOnceStarted(folders_, 500, true); }

// ---- measurement (figures only) ----

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

TEST_F(BrovelRealWindow, MeasureLoad) {
  const char* enabled = std::getenv("BROVEL_MEASURE");
  if (!enabled || std::string(enabled) != "1") GTEST_SKIP() << "set BROVEL_MEASURE=1 to measure";
  int seconds = 10;
  if (const char* s = std::getenv("BROVEL_MEASURE_SECONDS")) seconds = std::max(2, std::atoi(s));
  TfrmMain w(settings_);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  w.activateWindow();
  Drop(&w, image_);
  ASSERT_EQ(Cart.GameLoaded, 1);
  RunEventLoop(1000);  // settle
  const uint32_t frames = FrameLoop.FrameCounter, underruns = SoundUnderruns;
  const double cpu = CpuSeconds();
  const auto wallStart = std::chrono::steady_clock::now();
  RunEventLoop(seconds * 1000);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  const double used = CpuSeconds() - cpu;
  std::printf("MEASURE wall %.1f s, frames %u (%.2f per second)\n", wall, FrameLoop.FrameCounter - frames,
              (FrameLoop.FrameCounter - frames) / wall);
  std::printf("MEASURE processor %.2f s = %.1f %% of one core\n", used, 100.0 * used / wall);
  std::printf("MEASURE sound underruns %u\n", SoundUnderruns - underruns);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const char* display = std::getenv("DISPLAY");
  haveDisplay = display && *display;
  if (!haveDisplay) return RUN_ALL_TESTS();
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
