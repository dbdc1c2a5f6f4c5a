// What the window tests of both programs share about the notice a window
// gives without a sound device: no device while a window starts, and the
// notice found and checked once the window is up.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <string>

namespace testing_support {

// SDL finds no sound device while this lives (a driver that does not exist).
class NoSoundDevice {
 public:
  NoSoundDevice() {
    const char* was = std::getenv("SDL_AUDIODRIVER");
    saved_ = was ? was : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  }
  ~NoSoundDevice() { setenv("SDL_AUDIODRIVER", saved_.c_str(), 1); }

 private:
  std::string saved_;
};

// Shows the window in the screen's corner, active, and lets the event loop
// run what its start-up queued; then the sound notice ("msgSoundNotice")
// stands beside it, not over it, and leaves it the active window and the
// keyboard. nullptr (with the failure) when there is none.
inline QMessageBox* SoundNoticeBeside(QWidget& window) {
  window.move(window.screen()->availableGeometry().topLeft());
  window.show();
  window.activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  QTest::qWait(50);  // the notice is shown from the event loop
  auto* notice = window.findChild<QMessageBox*>("msgSoundNotice");
  EXPECT_NE(notice, nullptr);
  if (!notice) return nullptr;
  EXPECT_TRUE(notice->isVisible());
  EXPECT_FALSE(notice->isModal());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_FALSE(notice->frameGeometry().intersects(window.frameGeometry()))
      << notice->frameGeometry().x() << "," << notice->frameGeometry().y();
  EXPECT_EQ(QApplication::activeWindow(), &window);
  EXPECT_FALSE(notice->isActiveWindow());
  QWidget* focus = QApplication::focusWidget();
  EXPECT_TRUE(focus == nullptr || focus == &window || window.isAncestorOf(focus));
  return notice;
}

}  // namespace testing_support
