// The common set-up of the loader tests: a temporary program and user
// folder, a log capture, and the loader's settings back at their defaults.
#pragma once

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "frame/chip.h"
#include "loader/gamepak.h"
#include "tests/loader/image_builders.h"
#include "tests/support/test_support.h"

namespace loader_test {

inline bool IsAttached(const char* name) {
  for (TChipRecord* c = Chip_ActiveList(); c; c = c->Next)
    if (std::strncmp(c->Name, name, sizeof(c->Name)) == 0) return true;
  return false;
}

class LoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RecentFiles.clear();
    VideoFormat = 2;
  }
  // Dismantle while the temporary folder still exists, so detach hooks that
  // write battery files do not fail into the next test's log.
  void TearDown() override { Chip_DetachAll(); }

  std::string Write(const std::string& name, const Bytes& bytes) {
    std::string path = temp.Path(name);
    testing_support::WriteFile(path, bytes);
    return path;
  }

  // Writes the file and loads it; fails the test when the load is refused.
  std::string Load(const std::string& name, const Bytes& bytes) {
    std::string path = Write(name, bytes);
    EXPECT_TRUE(GamePak_Load(path)) << name;
    return path;
  }

  testing_support::TempFolders temp;
  testing_support::LogCapture log;
};

}  // namespace loader_test
