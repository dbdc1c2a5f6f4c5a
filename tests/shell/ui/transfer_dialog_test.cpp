// The transfer dialog and the name and volume dialog offscreen, controls
// found by name: their texts, SetDevice per device code, the key filter,
// the reactions to the threads' reports, and whole transfers to the
// simulated copier and to volumes of fixed sizes.
#include "shell/ui/transfer_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <thread>

#include "frame/chip.h"
#include "frame/image.h"
#include "loader/gamepak.h"
#include "platform/host.h"
#include "platform/parport.h"
#include "shell/copier_sim.h"
#include "shell/frameloop.h"
#include "shell/settings.h"
#include "tests/loader/image_builders.h"
#include "tests/shell/transfer_fixture.h"
#include "tests/shell/ui/clipped_texts.h"
#include "tests/shell/ui/stored_places.h"
#include "tests/support/test_support.h"

namespace {

using transfer_test::TFixedVolume;

struct TBox {
  std::string Text, Caption;
  THostIcon Icon;
};
std::vector<TBox> Boxes;
THostAnswer RecordBox(const std::string& text, const std::string& caption, THostIcon icon, THostButtons) {
  Boxes.push_back({text, caption, icon});
  return HOST_ANSWER_OK;
}

int Beeps = 0;
void CountBeep() { Beeps++; }

// The answers of the "Send to Disk" and "Insert Next Volume" dialogs, and
// what they were shown.
struct TAsked {
  bool NextVolume;
  QString Name;
  int32_t Index;
};
std::vector<TAsked> Asked;
std::vector<TfrmTransfer::TVolumeAnswer> Answers;
TfrmTransfer::TVolumeAnswer ScriptedAsk(QWidget*, bool nextVolume, const QString& name, int32_t, int32_t index) {
  Asked.push_back({nextVolume, name, index});
  if (Answers.empty()) return {false, QString(), 0};
  auto a = Answers.front();
  Answers.erase(Answers.begin());
  return a;
}

// The dialog's own ways of asking and of opening a folder, before the
// tests replace them.
const TfrmTransfer::TAskVolumeProc kAskWithDialog = TfrmTransfer::AskVolume;
const TfrmTransfer::TOpenVolumeProc kFolderVolume = TfrmTransfer::OpenVolume;

std::shared_ptr<TFixedVolume> Volume;
std::shared_ptr<TVolume> GiveVolume(const std::string&) { return Volume; }

// Processes events until cond holds (at most 30 s).
template <typename F>
bool WaitFor(F cond) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class CopierTransferDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    Boxes.clear();
    Asked.clear();
    Answers.clear();
    Beeps = 0;
    Host_SetMessageBoxProc(RecordBox);
    TfrmSendToDisk::Beep = CountBeep;
    TfrmTransfer::AskVolume = ScriptedAsk;
    TfrmTransfer::OpenVolume = GiveVolume;
    CopierSim = TCopierSim();
    CopierSim.KeepWire = false;
    CopierSim_Install();
    PauseCount = 0;
    TransferMode = TRANSFER_IDLE;
  }
  void TearDown() override {
    Transfer_Release();
    CopierSim_Remove();
    CopierSim = TCopierSim();
    Port_SetDeviceFolder("/dev/");
    Host_SetMessageBoxProc(nullptr);
    Chip_DetachAll();
    Volume.reset();
    ImageSize = 0;
    CurrentSystem = sysNone;
  }
  // A LoROM image of size bytes, loaded.
  void LoadImage(uint32_t size, uint8_t map = 0x20, uint32_t headerBase = 0x7FB0) {
    loader_test::SFCImage image;
    image.Size = size;
    image.MapMode = map;
    image.HeaderBase = headerBase;
    testing_support::WriteFile(temp.Path("game.sfc"), image.Build());
    ASSERT_TRUE(GamePak_Load(temp.Path("game.sfc")));
  }
  template <typename T>
  static T* Find(QWidget& w, const char* name) {
    T* child = w.findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
  }

  testing_support::TempFolders temp;
  testing_support::LogCapture log;
};

TEST_F(CopierTransferDialog, ControlsByName) {
  TfrmTransfer dialog(TTransferChoice{COPIER_SWC, 2, "/media/floppy", true});
  // Wider only where the font needs more room for the device names.
  EXPECT_GE(dialog.width(), 474);
  EXPECT_EQ(dialog.height(), 340);
  EXPECT_EQ(dialog.windowTitle(), "Transfer");
  struct Text {
    const char* name;
    const char* text;
  };
  for (const Text& t : {Text{"btnRun", "Run"}, Text{"btnCancel", "Cancel"}, Text{"btnReceive", "Receive"},
                        Text{"btnSend", "Send"}})
    EXPECT_EQ(Find<QPushButton>(dialog, t.name)->text(), t.text);
  for (const Text& t : {Text{"grpMode", "Mode"}, Text{"grpParallel", "Parallel Port"}, Text{"grpDevice", "Device"},
                        Text{"grpOptions", "Options"}})
    EXPECT_EQ(Find<QGroupBox>(dialog, t.name)->title(), t.text);
  for (const Text& t : {Text{"rdoParallel", "Transfer via Parallel Port"}, Text{"rdoFile", "Transfer to File"},
                        Text{"rdoPort1", "LPT1"}, Text{"rdoPort2", "LPT2"}, Text{"rdoPort3", "LPT3"},
                        Text{"rdoPort4", "LPT4"}})
    EXPECT_EQ(Find<QRadioButton>(dialog, t.name)->text(), t.text);
  for (const Text& t : {Text{"chkTransferROM", "Transfer ROM"}, Text{"chkTransferRAM", "Transfer RAM"},
                        Text{"chkTransferOK", "Close window on transfer complete"}})
    EXPECT_EQ(Find<QCheckBox>(dialog, t.name)->text(), t.text);
  EXPECT_EQ(Find<QLabel>(dialog, "lblVolume")->text(), "Volume Size:");
  EXPECT_EQ(Find<QLineEdit>(dialog, "txtFilename")->text(), "/media/floppy/");
  auto* volume = Find<QComboBox>(dialog, "cboVolume");
  ASSERT_EQ(volume->count(), 1);
  EXPECT_EQ(volume->itemText(0), "3.5\" Floppy - 1440K (2HD)");
  auto* device = Find<QComboBox>(dialog, "cboDevice");
  ASSERT_EQ(device->count(), 3);
  EXPECT_EQ(device->itemText(0), "Game Doctor SF III");
  EXPECT_EQ(device->itemText(1), "Tarnwick Flash Programmer");
  EXPECT_EQ(device->itemText(2), "Super Wildcard DX2 64M");
  // The choices passed in.
  EXPECT_EQ(device->currentIndex(), 2);
  EXPECT_TRUE(dialog.rdoPort3->isChecked());
  EXPECT_TRUE(dialog.chkTransferRAM->isChecked());
  EXPECT_EQ(TransferDevice, COPIER_SWC);
  EXPECT_EQ(TransferPort, 2);
  EXPECT_TRUE(TransferBackupRAM);

  // The buttons set the port and the option the battery RAM.
  dialog.rdoPort2->click();
  EXPECT_EQ(TransferPort, 1);
  dialog.rdoFile->click();
  EXPECT_EQ(TransferPort, kTransferToFile);
  dialog.rdoParallel->click();
  EXPECT_EQ(TransferPort, 1);
  dialog.chkTransferRAM->click();
  EXPECT_FALSE(TransferBackupRAM);
}

// Every text of the dialog and of "Send to Disk" shows whole: the device
// list's longest name among them.
TEST_F(CopierTransferDialog, EveryTextShowsWhole) {
  TfrmTransfer dialog(TTransferChoice{COPIER_FLASH, kTransferToFile, "/media/floppy", false});
  TfrmSendToDisk small(nullptr);
  small.SetDevice(COPIER_SWC);
  for (QDialog* window : std::initializer_list<QDialog*>{&dialog, &small}) {
    SCOPED_TRACE(window->objectName().toStdString());
    window->show();
    QApplication::processEvents();
    EXPECT_EQ(ui_test::ClippedTexts(window), "");
    window->hide();
  }
}

TEST_F(CopierTransferDialog, SetDevicePerCode) {
  struct Case {
    int32_t code;
    bool ports, parallel, file, volume, fileChecked;
  };
  for (const Case& c : {Case{1, true, true, true, false, false}, Case{2, true, true, true, false, false},
                        Case{19, false, false, true, true, true}, Case{22, false, false, true, true, true},
                        Case{23, false, false, true, true, true}, Case{32, false, false, false, false, false},
                        Case{7, true, true, true, false, false}}) {
    SCOPED_TRACE(c.code);
    TfrmTransfer dialog;
    dialog.SetDevice(c.code);
    for (QRadioButton* p : {dialog.rdoPort1, dialog.rdoPort2, dialog.rdoPort3, dialog.rdoPort4})
      EXPECT_EQ(p->isEnabled(), c.ports);
    EXPECT_EQ(dialog.rdoParallel->isEnabled(), c.parallel);
    EXPECT_EQ(dialog.rdoFile->isEnabled(), c.file);
    EXPECT_EQ(dialog.rdoFile->isChecked(), c.fileChecked);
    for (QWidget* w : std::initializer_list<QWidget*>{dialog.cboVolume, dialog.lblVolume, dialog.txtFilename})
      EXPECT_EQ(w->isEnabled(), c.volume);
  }
  // Choosing a device in the list sets the code.
  TfrmTransfer dialog;
  QComboBox* device = dialog.cboDevice;
  for (auto [index, code] : {std::pair{0, COPIER_GD3}, std::pair{1, COPIER_FLASH}, std::pair{2, COPIER_SWC}}) {
    device->setCurrentIndex(index);
    emit device->activated(index);
    EXPECT_EQ(TransferDevice, code);
  }
}

TEST_F(CopierTransferDialog, SendToDisk) {
  TfrmSendToDisk dialog;
  EXPECT_EQ(dialog.windowTitle(), "Send to Disk");
  EXPECT_EQ(dialog.size(), QSize(214, 151));
  EXPECT_EQ(Find<QLabel>(dialog, "lblVolume")->text(), "Volume Split Size");
  EXPECT_EQ(Find<QLabel>(dialog, "lblFileName")->text(), "File Name");
  QPushButton* ok = Find<QPushButton>(dialog, "btnOK");
  QLineEdit* name = Find<QLineEdit>(dialog, "txtFileName");
  EXPECT_EQ(ok->text(), "Cancel");

  // Refused keys beep and leave the name as it was.
  dialog.show();
  QTest::keyClicks(name, "ga me.*\"<>?|x");
  EXPECT_EQ(name->text().toStdString(), "gamex");
  EXPECT_EQ(Beeps, 8);
  EXPECT_EQ(ok->text(), "OK");
  name->clear();
  EXPECT_EQ(ok->text(), "Cancel");

  dialog.SetDevice(COPIER_SWC);
  ASSERT_EQ(dialog.cboVolume->count(), 7);
  EXPECT_EQ(dialog.cboVolume->itemText(0), "Auto Detect");
  EXPECT_EQ(dialog.cboVolume->itemText(1), "3.5\" Floppy - 720K (2DD)");
  EXPECT_EQ(dialog.cboVolume->itemText(6), "3.5\" Floppy - 3200K (2ED)");
  EXPECT_EQ(dialog.cboVolume->currentIndex(), 0);
  TfrmSendToDisk gd3;
  gd3.SetDevice(COPIER_GD3);
  ASSERT_EQ(gd3.cboVolume->count(), 1);
  EXPECT_EQ(gd3.cboVolume->itemText(0), "3.5\" Floppy - 1440K (2HD)");
  TfrmSendToDisk other;
  other.SetDevice(32);
  EXPECT_EQ(other.cboVolume->count(), 0);

  // Enter presses the button: OK with a name, which is taken with its file
  // name in upper case and its folders as they were typed; Cancel without.
  name->setText("/tmp/Disk/game");
  QTest::keyClick(name, Qt::Key_Return);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(name->text().toStdString(), "/tmp/Disk/GAME");
  dialog.show();
  name->clear();
  QTest::keyClick(name, Qt::Key_Return);
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// Showing prepares the blocks (Run only when there are some) and holds the
// emulation; closing lets it go on; the position is kept in the settings.
TEST_F(CopierTransferDialog, ShowPreparesAndPauses) {
  SettingsRecord.Slot[SLOT_TRANSFER].Left = 40;
  SettingsRecord.Slot[SLOT_TRANSFER].Top = 30;
  {
    TfrmTransfer dialog(TTransferChoice{COPIER_SWC, 0, "", false});
    EXPECT_EQ(dialog.pos(), QPoint(40, 30));
    dialog.show();
    EXPECT_EQ(PauseCount, 1u);
    EXPECT_FALSE(dialog.btnRun->isEnabled());  // no image
    dialog.close();
    EXPECT_EQ(PauseCount, 0u);

    LoadImage(0x100000);
    dialog.show();
    EXPECT_TRUE(dialog.btnRun->isEnabled());
    EXPECT_EQ(BlockCount, 128);
    dialog.setWindowTitle("x");
    BlockCount = 256;
    dialog.WMUser1(TRANSFER_PROGRESS, 128);
    EXPECT_EQ(dialog.windowTitle(), "Transfer (50% Complete)");
    dialog.reject();
    EXPECT_EQ(PauseCount, 0u);
    dialog.show();
    dialog.move(70, 60);
  }
  EXPECT_EQ(PauseCount, 0u);  // released when the window goes
  EXPECT_EQ(SettingsRecord.Slot[SLOT_TRANSFER].Left, 70);
  EXPECT_EQ(SettingsRecord.Slot[SLOT_TRANSFER].Top, 60);

  // An image the copier cannot hold is refused when the dialog shows.
  LoadImage(12 * 0x100000, 0x25, 0x40FFB0);
  TfrmTransfer dialog(TTransferChoice{COPIER_SWC, 0, "", false});
  dialog.show();
  EXPECT_FALSE(dialog.btnRun->isEnabled());
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, "The image is larger than the copier's 8 MB; nothing is transferred.");
  EXPECT_EQ(Boxes[0].Caption, "Transfer");
  dialog.close();
}

// The dialog is modal: it comes back from its slot with its title bar on
// the screen.
TEST_F(CopierTransferDialog, OpensFromItsSlotWithTheTitleBarOnTheScreen) {
  ui_test::ExpectOpensWithItsTitleBarOnTheScreen(
      SLOT_TRANSFER, [] { return std::make_unique<TfrmTransfer>(TTransferChoice{COPIER_SWC, 0, "", false}); });
}

// To the copier on LPT1: Run, the blocks, "done", and Run again sends
// command 6 with the mode byte and closes the dialog.
TEST_F(CopierTransferDialog, ParallelTransferAndStart) {
  LoadImage(0x100000);
  TfrmTransfer dialog(TTransferChoice{COPIER_SWC, 0, "", false});
  dialog.show();
  dialog.btnRun->click();
  EXPECT_EQ(TransferMode, TRANSFER_RUNNING);
  ASSERT_TRUE(WaitFor([] { return TransferMode == TRANSFER_FINISHED; }));
  EXPECT_TRUE(dialog.btnRun->isEnabled());
  EXPECT_EQ(dialog.windowTitle(), "Transfer (100% Complete)");
  EXPECT_FALSE(TransferThread);
  EXPECT_EQ(CopierSim.BlocksWritten, 128u);
  EXPECT_TRUE(CopierSim.HeaderWritten);
  dialog.btnRun->click();
  EXPECT_EQ(CopierSim.Starts, (std::vector<uint32_t>{(128u << 8) | 5, 1u | (0x2Cu << 8)}));
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(PauseCount, 0u);
}

// Closing while a transfer runs asks it to stop; the thread's "aborted"
// then closes the dialog, with the finishing steps skipped.
TEST_F(CopierTransferDialog, ClosingWhileRunningAbortsFirst) {
  static std::mutex lock;
  static std::condition_variable cv;
  static bool reached, go;
  reached = go = false;
  CopierSim.OnBlockWritten = [](uint32_t block) {
    if (block != 3) return;
    std::unique_lock<std::mutex> g(lock);
    reached = true;
    cv.notify_all();
    cv.wait(g, [] { return go; });
  };
  LoadImage(0x100000);
  TfrmTransfer dialog(TTransferChoice{COPIER_SWC, 0, "", false});
  dialog.show();
  dialog.btnRun->click();
  {
    std::unique_lock<std::mutex> g(lock);
    ASSERT_TRUE(cv.wait_for(g, std::chrono::seconds(30), [] { return reached; }));
  }
  dialog.close();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_TRUE(TransferAbort);
  {
    std::lock_guard<std::mutex> g(lock);
    go = true;
  }
  cv.notify_all();
  ASSERT_TRUE(WaitFor([&] { return !dialog.isVisible(); }));
  EXPECT_EQ(TransferMode, TRANSFER_IDLE);
  EXPECT_FALSE(TransferThread);
  EXPECT_EQ(CopierSim.BlocksWritten, 4u);
  EXPECT_FALSE(CopierSim.HeaderWritten);
  EXPECT_EQ(PauseCount, 0u);
}

// A copier that does not answer, and a port that is not there: a box
// captioned "Transfer", a colour-12 line, Run enabled again.
TEST_F(CopierTransferDialog, CopierOrPortFailures) {
  LoadImage(0x100000);
  {
    CopierSim.Answers = false;
    TfrmTransfer dialog(TTransferChoice{COPIER_SWC, 0, "", false});
    dialog.show();
    dialog.btnRun->click();
    ASSERT_TRUE(WaitFor([] { return !Boxes.empty(); }));
    EXPECT_EQ(Boxes[0].Text, "The copier does not answer (block 0).");
    EXPECT_EQ(Boxes[0].Caption, "Transfer");
    EXPECT_EQ(Boxes[0].Icon, HOST_ICON_ERROR);
    EXPECT_TRUE(dialog.btnRun->isEnabled());
    EXPECT_EQ(TransferMode, TRANSFER_IDLE);
    EXPECT_FALSE(TransferThread);
    EXPECT_EQ(log.Lines().back().first, 12);
    EXPECT_TRUE(log.Lines().back().second.ends_with("The copier does not answer (block 0)."));
    dialog.close();
  }
  Boxes.clear();
  CopierSim_Remove();
  Port_SetDeviceFolder(temp.Path("dev/"));
  TfrmTransfer dialog(TTransferChoice{COPIER_SWC, 1, "", false});
  dialog.show();
  dialog.btnRun->click();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, "There is no parallel port LPT2: " + temp.Path("dev/parport1") +
                               " does not exist (the ppdev module may not be loaded).");
  EXPECT_TRUE(dialog.btnRun->isEnabled());
  EXPECT_EQ(TransferMode, TRANSFER_IDLE);
  dialog.close();
}

// To files over two floppies: the name dialog, then "Insert Next Volume"
// with the part's name; Cancel in the name dialog leaves the dialog idle.
TEST_F(CopierTransferDialog, FilesOverTwoVolumes) {
  LoadImage(0x200000);
  TfrmTransfer dialog(TTransferChoice{COPIER_SWC, kTransferToFile, temp.Path("disk"), false});
  std::filesystem::create_directories(temp.Path("disk"));
  Volume = std::make_shared<TFixedVolume>(temp.Path("disk"), transfer_test::k1440KSize, transfer_test::k1440KFree);
  dialog.show();
  dialog.btnRun->click();  // the name dialog is cancelled
  EXPECT_EQ(TransferMode, TRANSFER_IDLE);
  EXPECT_TRUE(dialog.btnRun->isEnabled());
  ASSERT_EQ(Asked.size(), 1u);
  EXPECT_EQ(Asked[0].Name, "");

  Answers = {{true, "GAME", kVolume1440K}, {true, "", kVolume1440K}};
  // The next volume goes in while the prompt is open.
  TfrmTransfer::AskVolume = [](QWidget* p, bool next, const QString& n, int32_t d, int32_t i) {
    if (next) Volume->Insert();
    return ScriptedAsk(p, next, n, d, i);
  };
  dialog.btnRun->click();
  ASSERT_TRUE(WaitFor([] { return TransferMode != TRANSFER_RUNNING; }));
  EXPECT_EQ(TransferMode, TRANSFER_FINISHED);
  ASSERT_EQ(Asked.size(), 3u);
  EXPECT_TRUE(Asked[2].NextVolume);
  EXPECT_EQ(Asked[2].Name, "GAME.2");  // the folder is the default one: the name alone
  EXPECT_EQ(Asked[2].Index, kVolume1440K);
  EXPECT_TRUE(transfer_test::Exists(temp.Path("disk/GAME.1")));
  EXPECT_TRUE(transfer_test::Exists(temp.Path("disk/GAME.2")));
  dialog.btnRun->click();  // done: closes
  EXPECT_FALSE(dialog.isVisible());
}

// A folder typed key by key into "Send to Disk" keeps the case it was typed
// in: the image goes into that folder, under its name in upper case, with
// no prompt for another volume.
TEST_F(CopierTransferDialog, TypedFolderKeepsItsCase) {
  LoadImage(0x20000);
  const std::string folder = temp.Path("Roms/Copier");
  std::filesystem::create_directories(folder);
  TfrmTransfer::AskVolume = kAskWithDialog;
  TfrmTransfer::OpenVolume = kFolderVolume;
  TfrmTransfer dialog(TTransferChoice{COPIER_SWC, kTransferToFile, "", false});
  dialog.show();
  QStringList prompts;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&prompts, &folder] {
    auto* small = qobject_cast<TfrmSendToDisk*>(QApplication::activeModalWidget());
    if (!small) return;
    prompts << small->windowTitle();
    if (prompts.size() > 1) {
      small->reject();  // "Insert Next Volume": the folder was not found
      return;
    }
    QTest::keyClicks(small->txtFileName, QString::fromStdString(folder + "/game"));
    QTest::keyClick(small->txtFileName, Qt::Key_Return);
  });
  poll.start();
  dialog.btnRun->click();
  ASSERT_TRUE(WaitFor([] { return TransferMode != TRANSFER_RUNNING; }));
  poll.stop();
  EXPECT_EQ(prompts.join(", ").toStdString(), "Send to Disk");
  EXPECT_EQ(TransferMode, TRANSFER_FINISHED);
  EXPECT_TRUE(transfer_test::Exists(folder + "/GAME.SWC"));
  dialog.close();
}

// A file that cannot be created: the box, Run disabled, the waiting thread
// let go with the abort flag set and joined.
TEST_F(CopierTransferDialog, FileNotCreated) {
  LoadImage(0x100000);
  Volume = std::make_shared<TFixedVolume>(temp.Path(""), transfer_test::k1440KSize, transfer_test::k1440KFree);
  Volume->refuse_ = "GAME.SWC";
  Answers = {{true, "GAME", kVolume1440K}};
  TfrmTransfer dialog(TTransferChoice{COPIER_SWC, kTransferToFile, "", false});
  dialog.show();
  dialog.btnRun->click();
  ASSERT_TRUE(WaitFor([] { return !Boxes.empty(); }));
  EXPECT_EQ(Boxes[0].Text, "File could not be created on volume  ");
  EXPECT_EQ(Boxes[0].Caption, "Transfer");
  EXPECT_FALSE(dialog.btnRun->isEnabled());
  EXPECT_EQ(TransferMode, TRANSFER_IDLE);
  EXPECT_TRUE(TransferAbort);
  EXPECT_FALSE(TransferThread);
  QApplication::processEvents();
  EXPECT_EQ(Boxes.size(), 1u);  // nothing reported after it
  dialog.close();
  EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
