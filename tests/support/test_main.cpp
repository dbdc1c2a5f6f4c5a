// Entry point of the test programs: the program start-up (Shell_Init: the
// frame, every machine, the shell's hooks), then every test.
#include <gtest/gtest.h>

#include "shell/frameloop.h"
#include "tests/support/test_support.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  Shell_Init();
  return testing_support::RunAllTests();
}
