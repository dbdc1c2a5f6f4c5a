// Super Brovel's dialogs, offscreen, controls found by name: the input
// configuration (BrovelInputDialog), the display options
// (BrovelDisplayOptions), the transfer options (BrovelTransferOptions),
// the folder preferences (BrovelFolderPreferences), the about box and the
// release notes (BrovelInformation), and the copier transfer dialog with
// Super Brovel's settings and source (BrovelTransferDialog).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <cstring>
#include <string>

#include "brovel/core/display.h"
#include "brovel/core/frameloop.h"
#include "brovel/core/gamepak.h"
#include "brovel/core/joypad.h"
#include "brovel/core/settings.h"
#include "brovel/shell/settings.h"
#include "brovel/shell/ui/display_dialog.h"
#include "brovel/shell/ui/input_dialog.h"
#include "brovel/shell/ui/options_dialogs.h"
#include "platform/host.h"
#include "platform/host_file.h"
#include "shell/transfer.h"
#include "tests/brovel/shell/machine_fixture.h"
#include "tests/support/test_support.h"

namespace {

using namespace brovel;

// EXPECT, not ASSERT: a missing child is reported and null is returned.
template <typename T>
T* Find(QWidget* parent, const char* name) {
  T* widget = parent->findChild<T*>(name);
  EXPECT_NE(widget, nullptr) << name;
  return widget;
}

// Reads the palette roles the dialogs colour: WindowText for labels, Text for line edits.
QColor TextColour(QLabel* label) { return label->palette().color(QPalette::WindowText); }
QColor TextColour(QLineEdit* edit) { return edit->palette().color(QPalette::Text); }

// ---------------------------------------------------------------------------

class BrovelInputDialog : public ::testing::Test {
 protected:
  // Copied at construction and restored in TearDown. The key tables are rebuilt after the restore
  // so they match the restored bindings.
  TJoypadState saved_ = Joypad;
  void SetUp() override {
    Joypad.Joypad1 = kDefaultJoypad1;
    Joypad.Joypad2 = kDefaultJoypad2;
    FrameLoop.PauseCount = 0;
  }
  void TearDown() override {
    Joypad = saved_;
    Input_BuildKeyTables();
    FrameLoop.PauseCount = 0;
  }
  // The same twelve labels, StaticText1 to StaticText12, show whichever port's tab is current.
  static QLabel* Field(TInputBox& box, int n) { return Find<QLabel>(&box, ("StaticText" + std::to_string(n)).c_str()); }
  // Clicks field n and presses a key on the dialog.
  static void Bind(TInputBox& box, int n, Qt::Key key) {
    QTest::mouseClick(Field(box, n), Qt::LeftButton);
    EXPECT_EQ(box.CaptureField(), n);
    EXPECT_FALSE(box.tabInput->isEnabled());
    QTest::keyClick(&box, key);
    EXPECT_EQ(box.CaptureField(), 0);
    EXPECT_TRUE(box.tabInput->isEnabled());
  }
};

TEST_F(BrovelInputDialog, ControlsAndNames) {
  TInputBox box;
  EXPECT_EQ(box.windowTitle(), "Configure Input Device");
  QTabBar* tabs = Find<QTabBar>(&box, "tabInput");
  ASSERT_EQ(tabs->count(), 2);
  EXPECT_EQ(tabs->tabText(0), " Device #1 ");
  EXPECT_EQ(tabs->tabText(1), " Device #2 ");
  box.show();
  // Default names in field order. A code without a name appears as "0x" and hex digits, as in port
  // 2's fifth and sixth fields.
  const char* const port1[12] = {"Up", "Down", "Left", "Right", "Space", "Enter", "A", "B", "X", "Y", "L", "R"};
  const char* const port2[12] = {"Numpad 8", "Numpad 2", "Numpad 4", "Numpad 6", "0xDB", "0xDD",
                                 "Page Up",  "Page Down", "Home", "End", "Insert", "Delete"};
  for (int i = 0; i < 12; i++) EXPECT_EQ(Field(box, i + 1)->text().toStdString(), port1[i]);
  tabs->setCurrentIndex(1);
  for (int i = 0; i < 12; i++) EXPECT_EQ(Field(box, i + 1)->text().toStdString(), port2[i]);
  EXPECT_EQ(box.lblButton[0]->toolTip(), "Click to define the keystroke ");
  for (const char* name : {"btnOK", "btnDefault", "btnCancel"}) Find<QPushButton>(&box, name);
}

// A key of port 1 also bound on port 2 (which has no device) is red on both
// tabs; binding B of port 1 to A's key turns both red; the rest is blue.
TEST_F(BrovelInputDialog, DuplicatesAreRedOnBothTabs) {
  Joypad.Joypad2.Device = kDeviceNone;
  // Port 2's Y (field 10) gets 'X', port 1's X (field 9). Each tab marks its one field red even
  // though port 2 has no device.
  Joypad.Joypad2.Keys[kKeyY] = 'X';  // port 1's X
  TInputBox box;
  box.show();
  for (int n = 1; n <= 12; n++) EXPECT_EQ(TextColour(Field(box, n)), n == 9 ? QColor(Qt::red) : QColor(Qt::blue)) << n;
  box.tabInput->setCurrentIndex(1);
  for (int n = 1; n <= 12; n++) EXPECT_EQ(TextColour(Field(box, n)), n == 10 ? QColor(Qt::red) : QColor(Qt::blue)) << n;
  box.tabInput->setCurrentIndex(0);
  // B (field 8) now shares 'A' with A (field 7). Field 9 stays red for the cross-port duplicate,
  // and field 1 stays blue.
  Bind(box, 8, Qt::Key_A);
  EXPECT_EQ(Field(box, 8)->text(), "A");
  for (int n : {7, 8, 9}) EXPECT_EQ(TextColour(Field(box, n)), QColor(Qt::red)) << n;
  EXPECT_EQ(TextColour(Field(box, 1)), QColor(Qt::blue));
  // OK accepts the double binding.
  box.btnOK->click();
  // OK stores both A and B as 'A' without complaint.
  EXPECT_EQ(Joypad.Joypad1.Keys[kKeyB], 'A');
  EXPECT_EQ(Joypad.Joypad1.Keys[kKeyA], 'A');
}

// A key without a name shows "0x" and its code and binds that code; while
// a field waits it is grey on white and the tabs are off.
TEST_F(BrovelInputDialog, UnnamedKeysAndCapture) {
  TInputBox box;
  box.show();
  // While field 5 waits it is white text on a grey background.
  QTest::mouseClick(Field(box, 5), Qt::LeftButton);
  EXPECT_EQ(Field(box, 5)->palette().color(QPalette::Window), QColor(Qt::gray));
  EXPECT_EQ(TextColour(Field(box, 5)), QColor(Qt::white));
  // The test expects this key to show as "0xBA" and bind code 0xBA; the field turns blue again.
  QTest::keyClick(&box, Qt::Key_Semicolon);
  EXPECT_EQ(Field(box, 5)->text(), "0xBA");
  EXPECT_EQ(TextColour(Field(box, 5)), QColor(Qt::blue));
  // A key with no field waiting changes nothing.
  QTest::keyClick(&box, Qt::Key_Q);
  // Records() holds the dialog's working bindings per port. Select has 0xBA, and Start keeps 0x0D
  // because the Q press came with no field waiting.
  EXPECT_EQ(box.Records()[0].Keys[kKeySelect], 0xBA);
  EXPECT_EQ(box.Records()[0].Keys[kKeyStart], 0x0D);
  // Tab binds like any other key.
  Bind(box, 12, Qt::Key_Tab);
  EXPECT_EQ(Field(box, 12)->text(), "Tab");
  box.btnOK->click();
  EXPECT_EQ(Joypad.Joypad1.Keys[kKeySelect], 0xBA);
  EXPECT_EQ(Joypad.Joypad1.Keys[kKeyR], 9);
}

// Cancel after changes on both tabs and a Default leaves every binding; the
// machine is paused only while the dialog is shown.
TEST_F(BrovelInputDialog, CancelKeepsBindingsAndThePauseEnds) {
  Joypad.Joypad1.Keys[kKeyL] = 'Q';
  const TJoypadConfig before1 = Joypad.Joypad1, before2 = Joypad.Joypad2;
  {
    TInputBox box;
    box.show();
    EXPECT_EQ(FrameLoop.PauseCount, 1);
    Bind(box, 1, Qt::Key_W);
    box.tabInput->setCurrentIndex(1);
    Bind(box, 3, Qt::Key_E);
    box.tabInput->setCurrentIndex(0);
    // Default resets only the current tab. Field 11 returns to "L" despite the stored 'Q', and Up
    // to 0x26, while tab 2's 'E' for Left remains.
    box.btnDefault->click();
    EXPECT_EQ(Field(box, 11)->text(), "L");
    EXPECT_EQ(box.Records()[0].Keys[kKeyUp], 0x26);
    EXPECT_EQ(box.Records()[1].Keys[kKeyLeft], 'E');  // the other tab keeps its change
    box.btnCancel->click();
    EXPECT_EQ(FrameLoop.PauseCount, 0);
  }
  // memcmp compares the whole configurations, not just the keys touched.
  EXPECT_EQ(std::memcmp(&Joypad.Joypad1, &before1, sizeof(before1)), 0);
  EXPECT_EQ(std::memcmp(&Joypad.Joypad2, &before2, sizeof(before2)), 0);
  EXPECT_EQ(FrameLoop.PauseCount, 0);
}

// ---------------------------------------------------------------------------

class BrovelDisplayOptions : public ::testing::Test {
 protected:
  // Setting and computed levels both start at 50, so a test sees only its own changes.
  void SetUp() override {
    Display_Init();
    ShellSettings.Brightness = 50;
    Display_SetBrightness(50);
  }
  void TearDown() override {
    // The later ShowDisplayOptions calls in the test go on using the same window and bar pointers,
    // so one window is reused. Deleting it here makes the next test build its own.
    delete frmDisplay;
    Display_Init();
    ShellSettings.Brightness = 50;
  }
};

TEST_F(BrovelDisplayOptions, PreviewOkCancelAndClose) {
  // The 70 table is computed first as the reference, then the levels go back to 50. Only the
  // dialog can bring them to 70 again.
  uint8_t levels70[16][256];
  Display_SetBrightness(70);
  std::memcpy(levels70, BrightnessLevels, sizeof(levels70));
  Display_SetBrightness(50);
  // The setting is 70 while the levels are still at 50, so the bar's position must come from the
  // setting.
  ShellSettings.Brightness = 70;
  QWidget main;
  main.move(100, 60);
  TfrmDisplay* window = ShowDisplayOptions(&main);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), "Display Options");
  auto* bar = Find<TExTrackBar>(window, "trkBrightness");
  auto* value = Find<QLabel>(window, "lblBrightnessVal");
  EXPECT_EQ(bar->value(), 70);
  EXPECT_EQ(value->text(), "70");
  EXPECT_FALSE(bar->ShowSelRange());
  EXPECT_EQ(bar->pageStep(), 20);
  EXPECT_EQ(bar->maximum(), 100);

  // Moving the bar changes the levels at once.
  bar->setValue(100);
  EXPECT_EQ(value->text(), "100");
  // At 100 the test expects 255 at [15][31] and 128 at [0][0], applied as the bar moves.
  EXPECT_EQ(BrightnessLevels[15][31], 255);
  EXPECT_EQ(BrightnessLevels[0][0], 128);
  // Cancel: the levels of the setting again, the setting unchanged.
  window->btnCancel->click();
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(ShellSettings.Brightness, 70);
  // Cancel recomputes the levels from the setting, 70, and matches the reference table byte for
  // byte.
  EXPECT_EQ(std::memcmp(levels70, BrightnessLevels, sizeof(levels70)), 0);

  // Default, then OK: the setting takes the position.
  ShowDisplayOptions(&main);
  // The reopened window is the same object, so window and bar are still valid. Default moves the
  // bar to 50, giving 248 at [15][31] and 124 at [7][31].
  window->btnDefault->click();
  EXPECT_EQ(bar->value(), 50);
  EXPECT_EQ(BrightnessLevels[15][31], 248);
  EXPECT_EQ(BrightnessLevels[7][31], 124);
  window->btnOK->click();
  EXPECT_EQ(ShellSettings.Brightness, 50);

  // The close box keeps the preview and leaves the setting.
  ShowDisplayOptions(&main);
  bar->setValue(0);
  window->close();
  EXPECT_EQ(ShellSettings.Brightness, 50);
  // Closing the window leaves the preview at 0 in place (0 at [15][16], 120 at [15][31]) while the
  // setting stays at 50.
  EXPECT_EQ(BrightnessLevels[15][16], 0);
  EXPECT_EQ(BrightnessLevels[15][31], 120);
}

// ---------------------------------------------------------------------------

class BrovelTransferOptions : public ::testing::Test {
 protected:
  // The whole shell settings are restored after each test, since the dialog writes into them.
  TShellSettings saved_ = ShellSettings;
  void TearDown() override { ShellSettings = saved_; }
};

TEST_F(BrovelTransferOptions, ControlsFollowAndStoreTheSettings) {
  struct TCase {
    uint8_t Device, Port;
    bool Ram;
    int ShownPort;
    bool PortsEnabled;
  };
  const TCase cases[] = {
      {0, 2, true, 2, true},
      {0, 4, false, 4, true},
      {1, 0, true, 4, false},  // the Game Doctor writes disks only
  };
  for (const TCase& c : cases) {
    // Labels each case as device*10+port, e.g. 2, 4 and 10.
    SCOPED_TRACE(int(c.Device) * 10 + c.Port);
    ShellSettings.TransferDevice = c.Device;
    ShellSettings.TransferPort = c.Port;
    ShellSettings.SendBackupRAM = c.Ram;
    TfrmSetupDevice dialog;
    EXPECT_EQ(dialog.windowTitle(), "Transfer Options");
    auto* device = Find<QComboBox>(&dialog, "cboDevice");
    auto* port = Find<QComboBox>(&dialog, "cboPort");
    auto* ram = Find<QCheckBox>(&dialog, "chkRAM");
    EXPECT_EQ(device->currentIndex(), c.Device);
    EXPECT_EQ(port->currentIndex(), c.ShownPort);
    EXPECT_EQ(port->isEnabled(), c.PortsEnabled);
    EXPECT_EQ(ram->isChecked(), c.Ram);
    // Cancel stores nothing, even what the device rule chose.
    dialog.btnCancel->click();
    // Cancel leaves port 0 stored even though the dialog showed 4.
    EXPECT_EQ(ShellSettings.TransferPort, c.Port);
  }
}

TEST_F(BrovelTransferOptions, GameDoctorForcesTheDiskAndOkStores) {
  ShellSettings = TShellSettings();
  TfrmSetupDevice dialog;
  EXPECT_EQ(dialog.cboDevice->itemText(0), "Super Wildcard");
  EXPECT_EQ(dialog.cboDevice->itemText(1), "Game Doctor SF III");
  ASSERT_EQ(dialog.cboPort->count(), 5);
  EXPECT_EQ(dialog.cboPort->itemText(0), "LPT1: (Send to Parallel Port)");
  EXPECT_EQ(dialog.cboPort->itemText(4), "DISK: (Send to Disk)");
  EXPECT_EQ(dialog.cboPort->toolTip(), "Select the Transfer Device Port");
  EXPECT_EQ(dialog.chkRAM->text(), "Send BackupRAM ");
  dialog.cboPort->setCurrentIndex(1);
  dialog.cboDevice->setCurrentIndex(1);
  // Choosing device 1 moves the port from 1 to 4 at once.
  EXPECT_EQ(dialog.cboPort->currentIndex(), 4);
  EXPECT_FALSE(dialog.cboPort->isEnabled());
  // Back to the Super Wildcard: the list is free again, the disk kept.
  dialog.cboDevice->setCurrentIndex(0);
  // Returning to device 0 enables the list again but keeps 4 selected.
  EXPECT_TRUE(dialog.cboPort->isEnabled());
  EXPECT_EQ(dialog.cboPort->currentIndex(), 4);
  dialog.cboDevice->setCurrentIndex(1);
  dialog.chkRAM->setChecked(false);
  dialog.btnOK->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(ShellSettings.TransferDevice, 1);
  EXPECT_EQ(ShellSettings.TransferPort, 4);
  EXPECT_FALSE(ShellSettings.SendBackupRAM);
}

// ---------------------------------------------------------------------------

class BrovelFolderPreferences : public ::testing::Test {
 protected:
  testing_support::TempFolders temp_;
  TShellSettings saved_ = ShellSettings;
  TBrovelSettings savedCore_ = Settings;
  TfrmFolders::TAskFolderProc savedAsk_ = TfrmFolders::AskFolder;
  // Static because AskFolder is a plain function pointer with no capture. Answer records the start
  // folder and returns the canned answer; an empty answer plays the browser's Cancel.
  static inline std::string answer_, asked_;
  static std::string Answer(QWidget*, const std::string& start) {
    asked_ = start;
    return answer_;
  }
  void SetUp() override { TfrmFolders::AskFolder = Answer; }
  void TearDown() override {
    TfrmFolders::AskFolder = savedAsk_;
    ShellSettings = saved_;
    Settings = savedCore_;
  }
};

TEST_F(BrovelFolderPreferences, MissingFoldersRedEditsBlueOkStores) {
  const std::string there = temp_.Path("states");
  Host_CreateFolder(there);
  const std::string missing = temp_.Path("no-such-folder");
  // A long path is stored whole.
  const std::string longPath = temp_.Path(std::string(300, 'c'));
  ShellSettings.SearchPath = there;
  Settings.BackupPath = missing;
  ShellSettings.BreakPointPath = there;
  ShellSettings.CapturePath = std::string();
  TfrmFolders dialog;
  EXPECT_EQ(dialog.windowTitle(), "Folder Preferences");
  auto* rom = Find<QLineEdit>(&dialog, "txtROMFilePath");
  auto* srm = Find<QLineEdit>(&dialog, "txtSRMFilePath");
  auto* bps = Find<QLineEdit>(&dialog, "txtBPSFilePath");
  auto* png = Find<QLineEdit>(&dialog, "txtPNGFilePath");
  EXPECT_EQ(rom->toolTip(), "Specify the directory where Gamepak files will located");
  EXPECT_EQ(png->toolTip(), "Specify the directory where Screen Capture files will stored");
  // Taken before showing, so the check after show() proves an existing folder keeps the default
  // colour.
  const QColor normal = TextColour(rom);
  dialog.show();
  EXPECT_EQ(rom->text().toStdString(), there);
  EXPECT_EQ(srm->text().toStdString(), missing);
  EXPECT_EQ(TextColour(rom), normal);
  EXPECT_EQ(TextColour(srm), QColor(Qt::red));
  // An empty path counts as missing and is red too.
  EXPECT_EQ(TextColour(png), QColor(Qt::red));
  // Typing turns an edit blue.
  QTest::keyClicks(srm, "x");
  EXPECT_EQ(TextColour(srm), QColor(Qt::blue));
  srm->setText(QString::fromStdString(longPath));
  // "...": the browser starts at an existing folder only; its Cancel
  // leaves the edit, its OK replaces the text.
  answer_.clear();
  // CapturePath is empty, so the browser is asked with an empty start. The empty answer leaves png
  // unchanged.
  Find<QPushButton>(&dialog, "btnPNGFilePath")->click();
  EXPECT_EQ(asked_, "");
  EXPECT_EQ(png->text(), "");
  answer_ = there;
  // BreakPointPath exists, so the browser starts there; its answer replaces the text and turns the
  // edit blue.
  Find<QPushButton>(&dialog, "btnBPSFilePath")->click();
  EXPECT_EQ(asked_, there);
  EXPECT_EQ(bps->text().toStdString(), there);
  EXPECT_EQ(TextColour(bps), QColor(Qt::blue));
  // A folder that does not exist is still accepted from the browser.
  answer_ = temp_.Path("captures");
  Find<QPushButton>(&dialog, "btnPNGFilePath")->click();
  EXPECT_EQ(png->text().toStdString(), answer_);
  rom->setText(QString::fromStdString(missing));
  // OK stores all four edits as shown, missing and long paths included.
  dialog.btnOK->click();
  EXPECT_EQ(ShellSettings.SearchPath, missing);
  EXPECT_EQ(Settings.BackupPath, longPath);
  EXPECT_EQ(ShellSettings.BreakPointPath, there);
  EXPECT_EQ(ShellSettings.CapturePath, answer_);
}

TEST_F(BrovelFolderPreferences, CancelStoresNothing) {
  ShellSettings.SearchPath = "/a";
  TfrmFolders dialog;
  dialog.show();
  dialog.txtROMFilePath->setText("/b");
  dialog.btnCancel->click();
  EXPECT_EQ(ShellSettings.SearchPath, "/a");
}

// ---------------------------------------------------------------------------

TEST(BrovelInformation, AboutAndReleaseNotes) {
  TfrmAbout about;
  EXPECT_EQ(Find<QLabel>(&about, "lblProduct")->text(), "Super Brovel");
  EXPECT_EQ(Find<QLabel>(&about, "lblVersion")->text(), "Version 1.02");
  TfrmReleaseNotes notes;
  EXPECT_EQ(notes.windowTitle(), "Release Notes");
  auto* text = Find<QPlainTextEdit>(&notes, "txtNotes");
  EXPECT_TRUE(text->isReadOnly());
  // The notes must equal kReleaseNotesText exactly and must mention the version shown in the about
  // box.
  EXPECT_EQ(text->toPlainText().toStdString(), kReleaseNotesText);
  EXPECT_NE(text->toPlainText().indexOf("1.02"), -1);
  Find<QPushButton>(&notes, "btnOK")->click();
  EXPECT_EQ(notes.result(), QDialog::Accepted);
}

// ---------------------------------------------------------------------------

class BrovelTransferDialog : public brovel_shell_test::TBrovelMachineTest {
 protected:
  // The shell settings are restored and the pause count reset on the way out, after
  // TransferBattery is cleared.
  TShellSettings saved_ = ShellSettings;
  void SetUp() override {
    TBrovelMachineTest::SetUp();
    FrameLoop.PauseCount = 0;
  }
  void TearDown() override {
    TransferBattery = TTransferBattery();
    ShellSettings = saved_;
    FrameLoop.PauseCount = 0;
    TBrovelMachineTest::TearDown();
  }
};

// The settings reach the shared dialog as its device, port and battery-RAM
// choice; showing it prepares the loaded image's blocks and pauses the
// machine until it closes.
TEST_F(BrovelTransferDialog, SettingsSourceAndPause) {
  Cart_Load(testing_support::SourceFolder() + "/demo/sfc/sfc-demo.sfc");
  ASSERT_EQ(Cart.GameLoaded, 1);
  struct TCase {
    uint8_t Device, Port;
    bool Ram;
    const char* DeviceText;
    const char* PortButton;
  };
  const TCase cases[] = {
      {0, 2, true, "Super Wildcard DX2 64M", "rdoPort3"},
      {1, 4, false, "Game Doctor SF III", "rdoFile"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.DeviceText);
    ShellSettings.TransferDevice = c.Device;
    ShellSettings.TransferPort = c.Port;
    ShellSettings.SendBackupRAM = c.Ram;
    // The choice is built from ShellSettings when the dialog is made. Port 2 selects the third
    // port button and port 4 the file button.
    TfrmTransfer dialog(BrovelTransferChoice());
    EXPECT_EQ(dialog.cboDevice->currentText(), c.DeviceText);
    EXPECT_TRUE(Find<QRadioButton>(&dialog, c.PortButton)->isChecked());
    EXPECT_EQ(dialog.chkTransferRAM->isChecked(), c.Ram);
    dialog.show();
    EXPECT_EQ(FrameLoop.PauseCount, 1);
    // BlockCount is ImageSize divided by kTransferBlockSize, rounded up: an image of 2.5 blocks
    // gives 3.
    EXPECT_EQ(BlockCount, static_cast<int32_t>((Cart.ImageSize + kTransferBlockSize - 1) / kTransferBlockSize));
    // The first block starts at the start of RomImage.
    EXPECT_EQ(BlockList[0], RomImage);
    EXPECT_TRUE(dialog.btnRun->isEnabled());
    dialog.btnCancel->click();
    EXPECT_EQ(FrameLoop.PauseCount, 0);
  }
  // Without an image there is nothing to run.
  Cart.GameLoaded = 0;
  // With GameLoaded cleared, Run is disabled, and closing still lifts the pause.
  TfrmTransfer dialog(BrovelTransferChoice());
  dialog.show();
  EXPECT_FALSE(dialog.btnRun->isEnabled());
  dialog.close();
  EXPECT_EQ(FrameLoop.PauseCount, 0);
}

}  // namespace
