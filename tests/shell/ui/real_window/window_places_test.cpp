// Windows restored from their settings slots on an X server with a window
// manager, which puts a frame and title bar around each: a place stored
// when a window closes opens there again and is stored back unchanged,
// start after start; a place that shows no whole title bar comes back with
// the title bar the window manager draws whole on the screen, and stays
// there from then on.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>

#include "debugger/windows/fit_text.h"
#include "debugger/windows/viewer_windows.h"
#include "frame/folders.h"
#include "shell/settings.h"
#include "shell/ui/main_window.h"
#include "tests/shell/ui/stored_places.h"
#include "tests/shell/ui/real_window/x_display.h"
#include "tests/support/test_support.h"

namespace {

using ui_test::PointText;

std::string RectText(const QRect& r) {
  return PointText(r.topLeft()) + " " + std::to_string(r.width()) + "x" + std::to_string(r.height());
}

// Shows the window and waits until the window manager has framed it and
// it has stood still for a moment (a window moved onto the screen moves
// once it is exposed).
QRect ShowAndSettle(QWidget* window) {
  window->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
  QRect last = window->frameGeometry();
  QElapsedTimer still, all;
  still.start();
  all.start();
  while (all.elapsed() < 5000 && (still.elapsed() < 300 || last == window->geometry())) {
    QTest::qWait(20);
    if (window->frameGeometry() != last) {
      last = window->frameGeometry();
      still.restart();
    }
  }
  return last;
}

// A window that restores its place from a slot: opening it is a start of
// the program as far as the window goes.
struct TWindowKind {
  const char* Name;  // of the test
  const char* What;
  int Slot;
  std::unique_ptr<QWidget> (*Open)();
};

const TWindowKind kKinds[] = {
    {"MainWindow", "main window", SLOT_MAIN,
     [] {
       auto window = std::make_unique<TfrmMain>();
       window->SetFrameLoopRunning(false);
       return std::unique_ptr<QWidget>(std::move(window));
     }},
    {"AboutBox", "About box", SLOT_ABOUT, [] { return std::unique_ptr<QWidget>(std::make_unique<TfrmAbout>()); }},
    {"PaletteViewer", "palette viewer", SLOT_SFC_PAL,
     [] { return std::unique_ptr<QWidget>(Viewer_Create(Viewer_Table()[3])); }},
};

class WindowPlaces : public ::testing::TestWithParam<TWindowKind> {
 protected:
  void SetUp() override {
    if (!real_window::HaveWindowManager()) {
      const char* why = "no window manager frames windows on the test display (is openbox installed?)";
      if (real_window::WindowManagerRequired()) GTEST_FAIL() << why;
      GTEST_SKIP() << why;
    }
    SettingsRecord = TWindowSettings{};
    SettingsRecord.Slot[SLOT_MAIN].Width = 640;
    SettingsRecord.Slot[SLOT_MAIN].Height = 480;
  }

  testing_support::TempFolders folders_;
  testing_support::BoxCapture boxes_;
};

TEST_P(WindowPlaces, AStoredPlaceOpensWithTheTitleBarOnTheScreenAndStaysThere) {
  const TWindowKind& kind = GetParam();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const int border = real_window::WindowManagerFrame().left();
  struct Case {
    const char* What;
    QPoint Stored;
    // Where the frame opens, for its size.
    QPoint (*Opens)(const QRect& screen, const QPoint& stored, const QSize& frame);
  };
  const auto kept = [](const QRect&, const QPoint& stored, const QSize&) { return stored; };
  const Case cases[] = {
      {"wholly on the screen", screen.topLeft() + QPoint(30, 40), kept},
      {"the left border off the left edge", QPoint(screen.left() - border, screen.top() + 120), kept},
      {"at the left edge", QPoint(screen.left() - 300, screen.top() + 200),
       [](const QRect& s, const QPoint& stored, const QSize&) { return QPoint(s.left(), stored.y()); }},
      {"the title bar half above the top edge", QPoint(screen.left() + 60, screen.top() - 8),
       [](const QRect& s, const QPoint& stored, const QSize&) { return QPoint(stored.x(), s.top()); }},
      {"above the top edge", QPoint(screen.left() + 100, screen.top() - 224),
       [](const QRect& s, const QPoint& stored, const QSize&) { return QPoint(stored.x(), s.top()); }},
      {"at the right edge", QPoint(screen.right(), screen.top()),
       [](const QRect& s, const QPoint&, const QSize& frame) { return QPoint(s.right() + 1 - frame.width(), s.top()); }},
      {"off every screen", QPoint(-5000, -5000),
       [](const QRect& s, const QPoint&, const QSize&) { return s.topLeft(); }},
  };
  const int styleHeight = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(kind.What) + ", stored " + c.What + " at " + PointText(c.Stored));
    // The first start reads the place from the slot, as the settings file
    // gave it; the main window reads that file itself, so there is none.
    std::filesystem::remove(ConfigFolder + "morvane.cfg");
    SettingsRecord.Slot[kind.Slot].Left = c.Stored.x();
    SettingsRecord.Slot[kind.Slot].Top = c.Stored.y();
    QPoint opened;
    for (int start = 1; start <= 3; start++) {
      SCOPED_TRACE("start " + std::to_string(start));
      std::unique_ptr<QWidget> window = kind.Open();
      const QRect frame = ShowAndSettle(window.get());
      const QRect titleBar = Fit_TitleBar(frame, window->geometry(), styleHeight);
      EXPECT_TRUE(screen.contains(titleBar)) << "title bar at " << RectText(titleBar) << ", frame at "
                                             << RectText(frame) << ", screen " << RectText(screen);
      const QPoint expected = start == 1 ? c.Opens(screen, c.Stored, frame.size()) : opened;
      EXPECT_EQ(PointText(frame.topLeft()), PointText(expected)) << "frame " << RectText(frame);
      if (start == 1) opened = frame.topLeft();
      window.reset();
      const TWindowSlot& slot = SettingsRecord.Slot[kind.Slot];
      EXPECT_EQ(PointText(QPoint(slot.Left, slot.Top)), PointText(frame.topLeft())) << "stored at close";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(RealWindow, WindowPlaces, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<TWindowKind>& info) { return info.param.Name; });

}  // namespace
