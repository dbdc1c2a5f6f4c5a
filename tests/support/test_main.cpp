// Entry point of the test programs: the program start-up every machine needs
// (Machine_InitAll), then every test.
#include <gtest/gtest.h>

#include "loader/gamepak.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  Machine_InitAll();
  return RUN_ALL_TESTS();
}
