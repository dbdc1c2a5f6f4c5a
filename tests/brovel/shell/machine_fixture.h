// A base for tests that load images into Super Brovel's machine: the core
// settings kept and given back, a temporary program folder, message boxes
// answered silently, the machine started as the program starts it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "brovel/core/settings.h"
#include "brovel/core/startup.h"
#include "platform/host.h"
#include "platform/host_file.h"
#include "tests/support/test_support.h"

namespace brovel_shell_test {

class TBrovelMachineTest : public ::testing::Test {
 protected:
  testing_support::TempFolders temp_;
  brovel::TBrovelSettings savedSettings_ = brovel::Settings;
  THostMessageBoxProc savedBox_ = nullptr;

  static THostAnswer SilentBox(const std::string&, const std::string&, THostIcon, THostButtons) {
    return HOST_ANSWER_OK;
  }
  void SetUp() override {
    savedBox_ = Host_SetMessageBoxProc(SilentBox);
    brovel::Settings = brovel::TBrovelSettings();
    brovel::Settings.ProgramFolder = temp_.Path("program");
    Host_CreateFolder(brovel::Settings.ProgramFolder);
    brovel::Brovel_StartUp();
  }
  void TearDown() override {
    Host_SetMessageBoxProc(savedBox_);
    brovel::Settings = savedSettings_;
  }
};

}  // namespace brovel_shell_test
