// Entry point of the widget tests: one QApplication on the offscreen
// platform for every test, SDL's dummy sound driver.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "loader/gamepak.h"
#include "shell/frameloop.h"
#include "tests/support/test_support.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  Shell_Init();
  return testing_support::RunAllTests();
}
