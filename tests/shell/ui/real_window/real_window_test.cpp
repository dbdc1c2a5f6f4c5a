// Morvane's main window on a real X server: the demo image must show a
// picture and F12 must write a valid PNG. The tests start their own Xvfb
// with a window manager on it (x_display.h); without Xvfb they use the
// display they were started on, and without either they skip.
//
// With MORVANE_MEASURE=1 a second test runs the demo for a minute (or
// MORVANE_MEASURE_SECONDS) and prints the processor time used, the spacing
// of the presented frames and the sound underruns. It prints figures only;
// nothing is asserted about them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "loader/gamepak.h"
#include "platform/host.h"
#include "shell/frameloop.h"
#include "shell/timer.h"
#include "shell/sound.h"
#include "shell/ui/main_window.h"
#include "shell/ui/sdl_sound.h"
#include "shell/ui/video_widget.h"
#include "shell/video.h"
#include "tests/shell/ui/real_window/x_display.h"
#include "tests/support/test_support.h"

namespace {

bool haveDisplay = false;

std::string DemoImage() {
  std::string path = testing_support::SourceFolder() + "/demo/nes/nes-demo.nes";
  return testing_support::FileExists(path) ? path : std::string();
}

class RealWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!haveDisplay) GTEST_SKIP() << "no X display and no Xvfb: the real-window test is skipped";
    demo_ = DemoImage();
    if (demo_.empty()) GTEST_SKIP() << "demo/nes/nes-demo.nes is missing";
    Host_SetMessageBoxProc(nullptr);
    // The screenshot goes beside the image: work on a copy.
    image_ = folders_.Path("nes-demo.nes");
    std::filesystem::copy_file(demo_, image_);
  }
  testing_support::TempFolders folders_;
  std::string demo_, image_;
};

TEST_F(RealWindow, DemoShowsAPictureAndF12WritesAValidPng) {
  TfrmMain w;
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  w.activateWindow();
  ASSERT_TRUE(w.Load_ROM(image_));
  QTest::qWait(2000);  // the frame loop runs from the event loop
  EXPECT_GT(FrameCounter, 30u);

  TVideoWidget* video = w.VideoWidget();
  QPoint origin = video->mapTo(&w, QPoint(0, 0));
  QImage shot = w.screen()
                    ->grabWindow(w.winId(), origin.x(), origin.y(), video->width(), video->height())
                    .toImage();
  ASSERT_FALSE(shot.isNull());
  shot.save(QString::fromStdString(folders_.Path("window.png")));
  int lit = 0;
  std::vector<QRgb> colours;
  for (int y = 0; y < shot.height(); y += 4)
    for (int x = 0; x < shot.width(); x += 4) {
      QRgb c = shot.pixel(x, y) & 0xFFFFFF;
      if (c != 0) lit++;
      if (colours.size() < 16 && std::find(colours.begin(), colours.end(), c) == colours.end())
        colours.push_back(c);
    }
  EXPECT_GT(lit, 100) << "the window shows no picture";
  EXPECT_GE(colours.size(), 2u);

  QTest::keyClick(&w, Qt::Key_F12);
  std::string png = folders_.Path("nes-demo.png");
  ASSERT_TRUE(testing_support::FileExists(png));
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> raw = testing_support::CheckPng(testing_support::ReadFile(png), width, height);
  EXPECT_EQ(width, static_cast<uint32_t>(FrameWidth));
  EXPECT_EQ(height, static_cast<uint32_t>(FrameHeight));
  ASSERT_EQ(raw.size(), static_cast<size_t>(height) * (1 + 3 * width));
  bool anyLit = false;
  for (size_t i = 0; i < raw.size() && !anyLit; i++)
    if (i % (1 + 3 * width) != 0 && raw[i] != 0) anyLit = true;
  EXPECT_TRUE(anyLit) << "the screenshot is black";
}

// ---- signals ----

// Runs the real program on the demo with its own configuration and data
// folders, sends it a signal once it is up, and expects a normal exit with
// the settings files written. The shut-down takes a fraction of a second; the
// test allows five, for machines busy with other tests.
class QuitOnSignal : public ::testing::TestWithParam<int> {};

constexpr int kShutDownMilliseconds = 5000;

bool WaitForExit(pid_t pid, int milliseconds, int& status) {
  for (int waited = 0; waited <= milliseconds; waited += 10) {
    if (waitpid(pid, &status, WNOHANG) == pid) return true;
    usleep(10000);
  }
  return false;
}

// Like WaitForExit, sending SIGTERM again every millisecond until the
// program has ended: a second request reaches every step of the shut-down.
bool WaitSignallingAgain(pid_t pid, int milliseconds, int& status) {
  for (int waited = 0; waited <= milliseconds * 10; waited++) {
    if (waitpid(pid, &status, WNOHANG) == pid) return true;
    kill(pid, SIGTERM);
    usleep(100);
  }
  return false;
}

// Starts the real program on image with its own configuration and data
// folders, waits until it is up (its log holds readyText) and settleMs more
// and sends it sig (and, with again, SIGTERM over and over until it ends);
// true when it ended within kShutDownMilliseconds (status holds how).
bool RunAndSignal(const std::string& image, const std::string& config, const std::string& data,
                  int sig, int& status, const char* readyText = "Keyboard device found", int settleMs = 500,
                  bool again = false) {
  std::string log = config + "/morvane/log.txt";
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Under the leak checker, leaks inside the system's libraries are not ours.
    const std::string suppressions =
        "suppressions=" + testing_support::SourceFolder() + "/tests/support/lsan_system.supp";
    setenv("LSAN_OPTIONS", suppressions.c_str(), 1);
    execl(MORVANE_PROGRAM, MORVANE_PROGRAM, image.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // Up: the log holds the start-up lines and the image's header report.
  bool up = false;
  for (int waited = 0; waited < 20000 && !up; waited += 20) {
    std::vector<uint8_t> text = testing_support::FileExists(log) ? testing_support::ReadFile(log)
                                                                 : std::vector<uint8_t>();
    up = std::string(text.begin(), text.end()).find(readyText) != std::string::npos;
    if (!up) usleep(20000);
  }
  usleep(settleMs * 1000);  // the event loop and the frame loop are running
  bool ended = false;
  if (up && kill(pid, sig) == 0)
    ended = again ? WaitSignallingAgain(pid, kShutDownMilliseconds, status)
                  : WaitForExit(pid, kShutDownMilliseconds, status);
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  return ended;
}

// The demo run from a temporary copy with settings and data folders of its
// own and sent a signal (RunAndSignal).
class SignalledDemo {
  testing_support::TempFolders folders_;

 public:
  const std::string Config = folders_.Path("config");

  // It ends within the time, through the normal shut-down (exit code 0,
  // the settings written).
  void ExpectEndsThroughTheShutDown(const std::string& demo, int sig, const char* readyText, int settleMs) {
    const std::string data = folders_.Path("data"), image = folders_.Path("nes-demo.nes");
    std::filesystem::create_directories(Config);
    std::filesystem::create_directories(data);
    std::filesystem::copy_file(demo, image);
    int status = 0;
    ASSERT_TRUE(RunAndSignal(image, Config, data, sig, status, readyText, settleMs))
        << "did not start, or still running five seconds after the signal";
    EXPECT_TRUE(WIFEXITED(status)) << "ended by the signal, not by the shut-down";
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
    EXPECT_TRUE(testing_support::FileExists(Config + "/morvane/morvane.cfg"));
  }
};

TEST_P(QuitOnSignal, EndsThroughTheNormalShutDown) {
  if (!haveDisplay) GTEST_SKIP() << "no X display and no Xvfb";
  const std::string demo = DemoImage();
  if (demo.empty()) GTEST_SKIP() << "demo/nes/nes-demo.nes is missing";
  SignalledDemo run;
  run.ExpectEndsThroughTheShutDown(demo, GetParam(), "Keyboard device found", 500);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(testing_support::FileExists(run.Config + "/morvane/morvane.ini"));
  EXPECT_EQ(std::filesystem::file_size(run.Config + "/morvane/morvane.cfg"), 432u);
}

// A signal as soon as the log holds its first lines, while the windows are
// still being made: the handlers are in place before the first window, so
// the program ends through the normal shut-down too.
TEST(QuitOnSignalAtStart, EndsThroughTheNormalShutDown) {
  if (!haveDisplay) GTEST_SKIP() << "no X display and no Xvfb";
  const std::string demo = DemoImage();
  if (demo.empty()) GTEST_SKIP() << "demo/nes/nes-demo.nes is missing";
  SignalledDemo().ExpectEndsThroughTheShutDown(demo, SIGTERM, "Keyboard device found", 0);
}

// The real program on the demo with battery RAM at $6000 ("battery.nes"),
// its battery file "battery.sav" (8 KB of $5A) made with the permissions
// a test gives, and folders of its own.
class QuitOnSignalWithABatteryFile : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!haveDisplay) GTEST_SKIP() << "no X display and no Xvfb";
    std::string demo = DemoImage();
    if (demo.empty()) GTEST_SKIP() << "demo/nes/nes-demo.nes is missing";
    std::filesystem::create_directories(config);
    std::filesystem::create_directories(data);
    std::vector<uint8_t> bytes = testing_support::ReadFile(demo);
    ASSERT_GT(bytes.size(), 16u);
    bytes[6] |= 0x02;  // battery-backed RAM at $6000
    testing_support::WriteFile(image, bytes);
    testing_support::WriteFile(save, std::vector<uint8_t>(8192, 0x5A));
  }
  std::string Log() const {
    std::vector<uint8_t> text = testing_support::ReadFile(config + "/morvane/log.txt");
    return std::string(text.begin(), text.end());
  }

  testing_support::TempFolders folders;
  std::string config = folders.Path("config"), data = folders.Path("data");
  std::string image = folders.Path("battery.nes"), save = folders.Path("battery.sav");
};

// A battery file that cannot be written (the user made it read-only) is
// reported, but a shut-down started by a signal does not wait for anyone to
// close the message: it goes to the log and standard error.
TEST_F(QuitOnSignalWithABatteryFile, AFailedSaveDoesNotWaitForTheMessage) {
  std::filesystem::permissions(save, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);
  int status = 0;
  ASSERT_TRUE(RunAndSignal(image, config, data, SIGTERM, status))
      << "did not start, or still running five seconds after the signal";
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(testing_support::ReadFile(save), std::vector<uint8_t>(8192, 0x5A));
  EXPECT_NE(Log().find("battery"), std::string::npos);
}

// A signal while a message box of the command line's load waits (the battery
// file cannot be read) closes the box and ends the program through the
// normal shut-down, which keeps the battery file as it was.
TEST_F(QuitOnSignalWithABatteryFile, DuringTheLoadMessageEndsCleanly) {
  std::filesystem::permissions(save, std::filesystem::perms::owner_write);  // not readable
  int status = 0;
  ASSERT_TRUE(RunAndSignal(image, config, data, SIGTERM, status, "Unable to read battery file"))
      << "did not start, or still running five seconds after the signal";
  EXPECT_TRUE(WIFEXITED(status)) << "ended by the signal, not by the shut-down";
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
  EXPECT_EQ(testing_support::ReadFile(save), std::vector<uint8_t>(8192, 0x5A));
  EXPECT_NE(Log().find("Unable to write battery file (it could not be read, kept as it is): " + save),
            std::string::npos);
  EXPECT_TRUE(testing_support::FileExists(config + "/morvane/morvane.cfg"));
}

// Signals that come while the shut-down runs (Ctrl+C pressed twice, a
// script's trap sending SIGTERM after the terminal's SIGINT) cannot cut it
// short: the battery file and the settings are written. (Once they are, the
// last steps of leaving may end by such a signal.)
TEST_F(QuitOnSignalWithABatteryFile, SignalsDuringTheShutDownDoNotCutItShort) {
  std::filesystem::remove(save);
  int status = 0;
  ASSERT_TRUE(RunAndSignal(image, config, data, SIGINT, status, "Keyboard device found", 500, true))
      << "did not start, or still running five seconds after the signal";
  EXPECT_EQ(testing_support::ReadFile(save).size(), 8192u) << "the battery file";
  EXPECT_TRUE(testing_support::FileExists(config + "/morvane/morvane.cfg"));
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitOnSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == SIGTERM  ? "SIGTERM"
                                              : info.param == SIGINT ? "SIGINT"
                                                                     : "SIGHUP");
                         });

// ---- measurement (figures only) ----

std::vector<int64_t> presentTimes;
std::vector<double> presentCosts, frameCosts, wakeLateness;
const TVideoOutput* widgetOutput = nullptr;
TMachineFrame measuredMachine = nullptr;
int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
void MeasuredPresent() {
  int64_t now = NowNs();
  presentTimes.push_back(now);
  // How long after its boundary the frame timer let this frame start.
  int64_t boundary = TimerStart + (FrameTarget - CounterFrequency) / FramesPerSecond;
  wakeLateness.push_back(static_cast<double>(TimerNow - boundary) / 1e6);
  widgetOutput->Present();
  presentCosts.push_back(static_cast<double>(NowNs() - now) / 1e6);
}
int32_t MeasuredMachineFrame(int16_t* out, int32_t count) {
  int64_t start = NowNs();
  int32_t samples = measuredMachine(out, count);
  frameCosts.push_back(static_cast<double>(NowNs() - start) / 1e6);
  return samples;
}
void Summary(const char* what, std::vector<double> values) {
  if (values.empty()) return;
  std::sort(values.begin(), values.end());
  double mean = 0;
  for (double v : values) mean += v;
  mean /= static_cast<double>(values.size());
  auto at = [&values](int percent) { return values[(values.size() - 1) * percent / 100]; };
  std::printf("MEASURE %s: mean %.3f ms, p50 %.3f, p90 %.3f, p99 %.3f, max %.3f\n", what, mean,
              at(50), at(90), at(99), values.back());
}
void MeasuredClear() { widgetOutput->ClearScreen(); }
void MeasuredResized() { widgetOutput->FrameResized(); }
const TVideoOutput kMeasuredOutput = {MeasuredPresent, MeasuredClear, MeasuredResized};

double CpuSeconds() {
  std::ifstream stat("/proc/self/stat");
  std::string content((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  size_t close = content.rfind(')');
  std::vector<std::string> fields;
  size_t pos = close + 2;
  while (pos < content.size()) {
    size_t next = content.find(' ', pos);
    if (next == std::string::npos) next = content.size();
    fields.push_back(content.substr(pos, next - pos));
    pos = next + 1;
  }
  // Fields 14 and 15 of the file (utime, stime) are 11 and 12 after the name.
  double ticks = std::stod(fields.at(11)) + std::stod(fields.at(12));
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

TEST_F(RealWindow, MeasureLoadAndPacing) {
  const char* enabled = std::getenv("MORVANE_MEASURE");
  if (!enabled || std::string(enabled) != "1") GTEST_SKIP() << "set MORVANE_MEASURE=1 to measure";
  int seconds = 60;
  if (const char* s = std::getenv("MORVANE_MEASURE_SECONDS")) seconds = std::max(5, std::atoi(s));

  TfrmMain w;
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  w.activateWindow();
  ASSERT_TRUE(w.Load_ROM(image_));
  QTest::qWait(1000);  // settle
  widgetOutput = Video_Output();
  Video_AttachOutput(&kMeasuredOutput);
  testing_support::MachineFrameOverride machine(CurrentSystem, MeasuredMachineFrame);
  measuredMachine = machine.Original();
  presentTimes.clear();
  presentTimes.reserve(static_cast<size_t>(seconds) * 70);
  uint32_t underruns = SoundUnderruns, errors = SoundQueueErrors, frames = FrameCounter;
  double cpu = CpuSeconds();
  int64_t start = NowNs();
  // A real event loop, as in the program: QTest::qWait would sleep in
  // 10 ms steps between event batches and delay the frame timer.
  QEventLoop loop;
  QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
  loop.exec();
  double wall = static_cast<double>(NowNs() - start) / 1e9;
  cpu = CpuSeconds() - cpu;
  Video_AttachOutput(widgetOutput);

  std::vector<double> deviation;
  for (size_t i = 1; i < presentTimes.size(); i++)
    deviation.push_back(std::fabs(static_cast<double>(presentTimes[i] - presentTimes[i - 1]) / 1e6 -
                                  1000.0 / 60.0));
  std::sort(deviation.begin(), deviation.end());
  double mean = 0;
  for (double d : deviation) mean += d;
  if (!deviation.empty()) mean /= static_cast<double>(deviation.size());
  auto pct = [&deviation](double p) {
    return deviation.empty() ? 0.0 : deviation[static_cast<size_t>(p * (deviation.size() - 1))];
  };
  std::printf("MEASURE wall %.1f s, frames %u (%.2f per second)\n", wall, FrameCounter - frames,
              (FrameCounter - frames) / wall);
  std::printf("MEASURE processor %.2f s = %.1f %% of one core\n", cpu, 100.0 * cpu / wall);
  std::printf("MEASURE frame spacing deviation from 16.667 ms: mean %.3f ms, p50 %.3f, p90 %.3f, p99 %.3f, max %.3f\n",
              mean, pct(0.5), pct(0.9), pct(0.99), pct(1.0));
  Summary("frame start after its boundary", wakeLateness);
  Summary("present (paint and flush)", presentCosts);
  Summary("machine frame", frameCosts);
  std::printf("MEASURE sound underruns %u, queue errors %u\n", SoundUnderruns - underruns,
              SoundQueueErrors - errors);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  Shell_Init();
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  haveDisplay = real_window::StartDisplay();
  int result = 0;
  if (haveDisplay) {
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication app(argc, argv);
    real_window::WaitForWindowManager();
    result = RUN_ALL_TESTS();
  } else {
    result = RUN_ALL_TESTS();
  }
  real_window::StopDisplay();
  return result;
}
