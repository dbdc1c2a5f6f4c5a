// What the tests of Super Brovel's smaller windows share: the machine
// started as the program starts it, the settings at their defaults with
// the program folder in a temporary folder (restored after the test),
// message boxes recorded, and images built in the test loaded from there.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brovel/core/frameloop.h"
#include "brovel/core/gamepak.h"
#include "brovel/core/settings.h"
#include "brovel/core/startup.h"
#include "brovel/shell/settings.h"
#include "platform/host.h"
#include "platform/host_file.h"
#include "tests/support/test_support.h"

namespace brovel_window_test {

struct TBox {
  std::string Text, Caption;
  THostIcon Icon;
};
inline std::vector<TBox>& Boxes() {
  static std::vector<TBox> boxes;
  return boxes;
}
inline THostAnswer RecordBox(const std::string& text, const std::string& caption, THostIcon icon, THostButtons) {
  Boxes().push_back({text, caption, icon});
  return HOST_ANSWER_OK;
}

class BrovelWindowTest : public ::testing::Test {
 protected:
  testing_support::TempFolders temp_;
  brovel::TBrovelSettings savedCore_ = brovel::Settings;
  brovel::TShellSettings savedShell_ = brovel::ShellSettings;
  THostMessageBoxProc savedBox_ = nullptr;

  void SetUp() override {
    Boxes().clear();
    savedBox_ = Host_SetMessageBoxProc(RecordBox);
    brovel::Brovel_StartUp();
    brovel::Settings = brovel::TBrovelSettings();
    brovel::Settings.ProgramFolder = temp_.Path("program");
    Host_CreateFolder(brovel::Settings.ProgramFolder);
    brovel::ShellSettings = brovel::TShellSettings();
    brovel::Cart = brovel::TCartState{};  // nothing of an earlier image is saved
    brovel::FrameLoop.PauseCount = 0;
  }
  void TearDown() override {
    Host_SetFileFault(nullptr);
    Host_SetMessageBoxProc(savedBox_);
    brovel::Cart.CartBattery = 0;
    brovel::Cart.GameLoaded = 0;
    brovel::Settings = savedCore_;
    brovel::ShellSettings = savedShell_;
  }
  // Writes the image under name (in the temporary folder) and loads it.
  void Load(const std::string& name, const std::vector<uint8_t>& image) {
    testing_support::WriteFile(temp_.Path(name), image);
    brovel::Cart_Load(temp_.Path(name));
    ASSERT_EQ(brovel::Cart.GameLoaded, 1);
  }
};

}  // namespace brovel_window_test
