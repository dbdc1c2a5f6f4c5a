// Where a window restored from its settings slot opens, for stored places
// the screen shows in full, in part or not at all: the window comes back
// with its whole title bar on the screen, at the stored place when the
// screen shows the title bar there, else as near it as keeps the window
// whole on the screen. Shared by the tests of every window that restores
// its place.
#pragma once

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "shell/settings.h"

namespace ui_test {

inline std::string PointText(const QPoint& p) { return std::to_string(p.x()) + "," + std::to_string(p.y()); }

// Each place is stored in the slot of the settings record before open
// makes the window, which is then shown; the screen is the primary one,
// its available area.
inline void ExpectOpensWithItsTitleBarOnTheScreen(int slot, const std::function<std::unique_ptr<QWidget>()>& open) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  struct Case {
    const char* What;
    QPoint Stored;
    // Where the window opens, for its frame's size.
    std::function<QPoint(const QSize&)> Opens;
  };
  const Case cases[] = {
      {"wholly on the screen: kept", screen.topLeft() + QPoint(30, 40),
       [&](const QSize&) { return screen.topLeft() + QPoint(30, 40); }},
      {"one pixel on the far corner", screen.bottomRight(),
       [&](const QSize& size) { return screen.bottomRight() - QPoint(size.width() - 1, size.height() - 1); }},
      {"on a monitor right of this one, since removed", QPoint(screen.right() + 300, screen.top() + 50),
       [&](const QSize& size) { return QPoint(screen.right() + 1 - size.width(), screen.top() + 50); }},
      {"the title bar half above the top edge", screen.topLeft() + QPoint(30, -8),
       [&](const QSize&) { return screen.topLeft() + QPoint(30, 0); }},
      // Where no title bar is drawn (the offscreen platform's frame is two
      // pixels) a title bar's height must still show.
      {"only the frame's top five rows on the screen", QPoint(screen.left() + 30, screen.bottom() - 4),
       [&](const QSize& size) { return QPoint(screen.left() + 30, screen.bottom() + 1 - size.height()); }},
  };
  for (const Case& c : cases) {
    SettingsRecord.Slot[slot].Left = c.Stored.x();
    SettingsRecord.Slot[slot].Top = c.Stored.y();
    const std::unique_ptr<QWidget> window = open();
    window->show();
    // The place is checked once the window is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get())) << c.What;
    const QRect frame = window->frameGeometry();
    EXPECT_EQ(PointText(frame.topLeft()), PointText(c.Opens(frame.size())))
        << c.What << " (stored at " << PointText(c.Stored) << ", frame " << frame.width() << "x" << frame.height()
        << " on " << screen.width() << "x" << screen.height() << ")";
  }
}

}  // namespace ui_test
