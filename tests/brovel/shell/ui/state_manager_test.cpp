// Super Brovel's state manager (BrovelStateManager), offscreen: the slots
// of an image built here read from files built here (descriptions, the
// selected slot's information and thumbnail, other sizes black), saving
// ("Quick Save" offered for an empty slot, the old description for a
// present one, the author kept), the failure messages with the old file
// left as it was, loading, and the two small dialogs.
#include "brovel/shell/ui/state_manager.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "tests/brovel/cart_fixture.h"
#include "tests/brovel/shell/state_slot_files.h"
#include "tests/brovel/shell/ui/brovel_window_fixture.h"
#include "tests/shell/ui/clipped_texts.h"

namespace {

using namespace brovel;
using namespace brovel_slot_files;

using brovel_window_test::Boxes;

int FailWrites(const std::string&, THostFileOp op) { return op == HOST_FILE_WRITE ? EIO : 0; }

const char* const kSaveFailed =
    "The specified file could not be written to disk.  \rMake sure the specified path exists.";
const char* const kLoadFailed =
    "The specified file could not be loaded.\rMake sure the path and filename are correct.  ";

class BrovelStateManager : public brovel_window_test::BrovelWindowTest {
 protected:
  void SetUp() override {
    BrovelWindowTest::SetUp();
    Host_CreateFolder(temp_.Path("games"));
    Load("games/Test Game.sfc", brovel_cart_test::LoRom(0x20000));
  }
  std::string Slot(const char* name) const { return temp_.Path(std::string("games/Test Game.") + name); }

  static QTableWidget* Grid(QWidget& w, const char* name) { return w.findChild<QTableWidget*>(name); }
  static QString ListText(QWidget& w, int row, int column) {
    return Grid(w, "strStateList")->item(row, column)->text();
  }
  static QString InfoText(QWidget& w, int row) { return Grid(w, "strInfo")->item(row, 1)->text(); }
  static void Select(QWidget& w, int row) { Grid(w, "strStateList")->setCurrentCell(row, 0); }
  static QPushButton* Button(QWidget& w, const char* name) { return w.findChild<QPushButton*>(name); }

  // Clicks the manager's button; the state properties dialog it opens is
  // handed to answer (which fills it and closes it).
  static void ClickWithDialog(QWidget& manager, const char* button, const char* dialogName,
                              std::function<void(QDialog&)> answer) {
    bool answered = false;
    QTimer::singleShot(0, &manager, [&] {
      auto* dialog = manager.findChild<QDialog*>(dialogName);
      ASSERT_NE(dialog, nullptr);
      answered = true;
      answer(*dialog);
    });
    Button(manager, button)->click();
    EXPECT_TRUE(answered);
  }
  static void AnswerSave(QDialog& dialog, const QString& description, const QString& author, bool ok = true) {
    EXPECT_EQ(dialog.windowTitle(), "State Properties");
    if (!description.isNull()) dialog.findChild<QLineEdit*>("txtDescription")->setText(description);
    if (!author.isNull()) dialog.findChild<QLineEdit*>("txtAuthor")->setText(author);
    dialog.findChild<QPushButton*>(ok ? "btnOK" : "btnCancel")->click();
  }
};

// The slots come from the files beside the image; the selected one shows
// its information and its thumbnail; a thumbnail of another size, a
// foreign file or none leaves the preview black.
TEST_F(BrovelStateManager, ShowsTheSlotsOfTheImage) {
  testing_support::WriteFile(Slot("S00"), Cat({Info("Level 2", "Ann"), Thumbnail(128, 120), Chunk("SRST", {})}));
  testing_support::WriteFile(Slot("S05"), Cat({Info("Small picture", "Bob"), Thumbnail(64, 60)}));
  testing_support::WriteFile(Slot("S07"), Cat({Chunk("XPS2", Bytes(166, 'x'))}));
  testing_support::WriteFile(Slot("S98"), Bytes{'B', 'P', 'S', '2', 0xA6, 0});  // present, block missing
  TfrmStateManager manager(nullptr);
  EXPECT_EQ(manager.windowTitle(), "State Manager");
  EXPECT_EQ(manager.findChild<QTabBar*>("tabStateSelect")->tabText(0), "Directory");
  EXPECT_FALSE(Button(manager, "btnExport")->isEnabled());
  manager.show();
  EXPECT_EQ(FrameLoop.PauseCount, 1);
  EXPECT_EQ(manager.SlotFile(5), Slot("S05"));

  EXPECT_EQ(ListText(manager, 0, 0), "S00");
  EXPECT_EQ(ListText(manager, 99, 0), "S99");
  EXPECT_EQ(ListText(manager, 0, 1), "Level 2");
  EXPECT_EQ(ListText(manager, 5, 1), "Small picture");
  EXPECT_EQ(ListText(manager, 7, 1), "");
  EXPECT_EQ(ListText(manager, 98, 1), "");

  // Row 0 is selected on show.
  EXPECT_EQ(manager.SelectedSlot(), 0u);
  EXPECT_EQ(InfoText(manager, 0), "Ann");
  EXPECT_FALSE(InfoText(manager, 1).isEmpty());
  EXPECT_EQ(InfoText(manager, 2), "Super Brovel <Personal Edition>");
  EXPECT_EQ(InfoText(manager, 3), "1.02");
  EXPECT_EQ(Grid(manager, "strInfo")->item(3, 0)->text(), "Version");
  EXPECT_TRUE(Button(manager, "btnLoad")->isEnabled());
  const QImage& preview = manager.Preview();
  // Pixels are stored blue, green, red.
  EXPECT_EQ(preview.pixel(0, 0) & 0xFFFFFF, (ThumbByte(2) << 16) | (ThumbByte(1) << 8) | ThumbByte(0));
  EXPECT_EQ(preview.pixel(127, 119) & 0xFFFFFF,
            (ThumbByte(kThumbBytes - 1) << 16) | (ThumbByte(kThumbBytes - 2) << 8) | ThumbByte(kThumbBytes - 3));
  EXPECT_EQ(manager.findChild<QLabel*>("imgPreview")->pixmap().toImage().pixel(0, 0), preview.pixel(0, 0));

  const auto black = [&] {
    for (int y = 0; y < 120; y++)
      for (int x = 0; x < 128; x++)
        if ((manager.Preview().pixel(x, y) & 0xFFFFFF) != 0) return false;
    return true;
  };
  Select(manager, 5);
  EXPECT_EQ(InfoText(manager, 0), "Bob");
  EXPECT_TRUE(Button(manager, "btnLoad")->isEnabled());
  EXPECT_TRUE(black());
  Select(manager, 7);
  EXPECT_EQ(InfoText(manager, 0), "");
  EXPECT_EQ(InfoText(manager, 3), "");
  EXPECT_FALSE(Button(manager, "btnLoad")->isEnabled());
  Select(manager, 98);
  EXPECT_TRUE(Button(manager, "btnLoad")->isEnabled());
  EXPECT_EQ(InfoText(manager, 3), "0.00");

  // Without the preview setting the thumbnail is not shown.
  ShellSettings.ThumbPreview = false;
  Select(manager, 0);
  EXPECT_EQ(InfoText(manager, 0), "Ann");
  EXPECT_TRUE(black());

  manager.hide();
  EXPECT_EQ(FrameLoop.PauseCount, 0);
}

// Every label, slot text and information value shows whole, also the
// longest description and author a slot can hold.
TEST_F(BrovelStateManager, EveryTextShowsWhole) {
  testing_support::WriteFile(Slot("S00"), Cat({Info(std::string(64, 'W'), std::string(32, 'W'))}));
  testing_support::WriteFile(Slot("S01"), Cat({Info("Level 2", "Ann")}));
  TfrmStateManager manager(nullptr);
  manager.show();
  for (int row : {0, 1, 2}) {
    SCOPED_TRACE(row);
    Select(manager, row);
    QApplication::processEvents();
    EXPECT_EQ(ui_test::ClippedTexts(&manager), "");
  }
  manager.hide();
}

// The states folder holds the slots when it is set; a game the database
// knows names the tab.
TEST_F(BrovelStateManager, StatesFolderAndTheGameName) {
  Host_CreateFolder(temp_.Path("states"));
  ShellSettings.BreakPointPath = temp_.Path("states");
  testing_support::WriteFile(temp_.Path("states/Test Game.S03"), Info("In the folder", "Cy"));
  testing_support::WriteFile(Slot("S04"), Info("Beside the image", "Cy"));
  Cart.CartDbValue = 0;
  Cart.CartDbRecord[0] = 9;
  std::memcpy(Cart.CartDbRecord + 1, "Some Game", 9);
  TfrmStateManager manager(nullptr);
  manager.show();
  EXPECT_EQ(manager.findChild<QTabBar*>("tabStateSelect")->tabText(0), "Some Game");
  EXPECT_EQ(ListText(manager, 3, 1), "In the folder");
  EXPECT_EQ(ListText(manager, 4, 1), "");
  Cart.CartDbValue = -1;
}

// Saving offers "Quick Save" into an empty slot and the old description
// into a present one; the author typed becomes the default.
TEST_F(BrovelStateManager, SaveWritesTheSlot) {
  ShellSettings.Author = "Jnr Brovel";
  TfrmStateManager manager(nullptr);
  manager.show();
  Select(manager, 3);
  ClickWithDialog(manager, "btnSave", "frmSaveState", [](QDialog& dialog) {
    EXPECT_EQ(dialog.findChild<QLineEdit*>("txtDescription")->text(), "Quick Save");
    EXPECT_EQ(dialog.findChild<QLineEdit*>("txtAuthor")->text(), "Jnr Brovel");
    AnswerSave(dialog, "Before the boss", "Dee");
  });
  TStateFileInfo info;
  ASSERT_TRUE(StateSlots_ReadInfo(Slot("S03"), info));
  EXPECT_EQ(StateSlots_FieldText(info.Description, 64), "Before the boss");
  EXPECT_EQ(StateSlots_FieldText(info.Author, 32), "Dee");
  EXPECT_EQ(ListText(manager, 3, 1), "Before the boss");
  EXPECT_EQ(InfoText(manager, 0), "Dee");
  EXPECT_EQ(InfoText(manager, 3), "1.02");
  EXPECT_TRUE(Button(manager, "btnLoad")->isEnabled());
  EXPECT_EQ(ShellSettings.Author, "Dee");
  EXPECT_TRUE(Boxes().empty());

  // The present slot offers its description; Cancel writes nothing.
  const std::vector<uint8_t> written = testing_support::ReadFile(Slot("S03"));
  ClickWithDialog(manager, "btnSave", "frmSaveState", [](QDialog& dialog) {
    EXPECT_EQ(dialog.findChild<QLineEdit*>("txtDescription")->text(), "Before the boss");
    EXPECT_EQ(dialog.findChild<QLineEdit*>("txtAuthor")->text(), "Dee");
    AnswerSave(dialog, "Never written", "Eve", false);
  });
  EXPECT_EQ(testing_support::ReadFile(Slot("S03")), written);
  EXPECT_EQ(ShellSettings.Author, "Dee");
}

// A failed save shows the message, with the file and the reason when the
// write failed, and leaves the slot's old file; the author still becomes
// the default. Without an image the writer refuses.
TEST_F(BrovelStateManager, FailedSaveKeepsTheOldFile) {
  const Bytes old = Cat({Info("Old save", "Ann"), Chunk("SRST", {})});
  testing_support::WriteFile(Slot("S02"), old);
  const struct {
    const char* Cause;
    bool Loaded;
    THostFileFault Fault;
    std::string Box;
  } causes[] = {{"write fails", true, FailWrites, kSaveFailed + std::string("\r\r") + Slot("S02") + ": input/output error"},
                {"no image", false, nullptr, kSaveFailed}};
  for (const auto& cause : causes) {
    SCOPED_TRACE(cause.Cause);
    Boxes().clear();
    ShellSettings.Author = "Jnr Brovel";
    TfrmStateManager manager(nullptr);
    manager.show();
    Select(manager, 2);
    Cart.GameLoaded = cause.Loaded;
    Host_SetFileFault(cause.Fault);
    ClickWithDialog(manager, "btnSave", "frmSaveState", [](QDialog& dialog) {
      EXPECT_EQ(dialog.findChild<QLineEdit*>("txtDescription")->text(), "Old save");
      AnswerSave(dialog, "New save", "Fay");
    });
    Host_SetFileFault(nullptr);
    Cart.GameLoaded = 1;
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].Text, cause.Box);
    EXPECT_EQ(Boxes()[0].Caption, "State Manager");
    EXPECT_EQ(Boxes()[0].Icon, HOST_ICON_ERROR);
    EXPECT_EQ(testing_support::ReadFile(Slot("S02")), old);
    EXPECT_EQ(ListText(manager, 2, 1), "Old save");
    EXPECT_EQ(ShellSettings.Author, "Fay");
  }
}

// Load restores the slot and closes the window; a slot file that is not
// a whole state shows the message and the window stays.
TEST_F(BrovelStateManager, LoadRestoresOrSaysWhy) {
  testing_support::WriteFile(Slot("S01"), Info("Only the block", "Ann"));  // no closing chunk
  TfrmStateManager manager(nullptr);
  manager.show();
  // A state of the running machine in slot 0.
  ClickWithDialog(manager, "btnSave", "frmSaveState",
                  [](QDialog& dialog) { AnswerSave(dialog, QString(), QString()); });
  ASSERT_TRUE(Boxes().empty());

  Select(manager, 1);
  Button(manager, "btnLoad")->click();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].Text, kLoadFailed);
  EXPECT_EQ(Boxes()[0].Caption, "State Manager");
  EXPECT_EQ(Boxes()[0].Icon, HOST_ICON_ERROR);
  EXPECT_TRUE(manager.isVisible());

  Select(manager, 0);
  Button(manager, "btnLoad")->click();
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_FALSE(manager.isVisible());
  EXPECT_EQ(manager.result(), QDialog::Accepted);
  EXPECT_EQ(FrameLoop.PauseCount, 0);
}

// The properties dialog's OK needs both texts; the options dialog stores
// its three boxes on OK and nothing on Cancel.
TEST_F(BrovelStateManager, SmallDialogs) {
  TfrmSaveState save("Quick Save", "Ann", nullptr);
  auto* ok = save.findChild<QPushButton*>("btnOK");
  auto* author = save.findChild<QLineEdit*>("txtAuthor");
  auto* description = save.findChild<QLineEdit*>("txtDescription");
  EXPECT_EQ(author->maxLength(), 32);
  EXPECT_EQ(description->maxLength(), 64);
  const struct {
    const char* Author;
    const char* Description;
    bool Ok;
  } texts[] = {{"Ann", "Quick Save", true}, {"", "Quick Save", false}, {"Ann", "", false}, {"", "", false}};
  for (const auto& t : texts) {
    author->setText(t.Author);
    description->setText(t.Description);
    EXPECT_EQ(ok->isEnabled(), t.Ok) << t.Author << "/" << t.Description;
  }

  TfrmStateManager manager(nullptr);
  manager.show();
  ShellSettings.ThumbPreview = true;
  Settings.BitmapTransfer = true;
  Settings.SRAMTransfer = false;
  for (const bool confirm : {false, true}) {
    ClickWithDialog(manager, "btnOptions", "frmStateOptions", [confirm](QDialog& dialog) {
      EXPECT_EQ(dialog.windowTitle(), "State Options");
      auto* sram = dialog.findChild<QCheckBox*>("chkSRAM");
      auto* bitmap = dialog.findChild<QCheckBox*>("chkBitmap");
      auto* preview = dialog.findChild<QCheckBox*>("chkPreview");
      EXPECT_EQ(sram->text(), "Enable SRAM Transfer");
      EXPECT_EQ(bitmap->text(), "Enable Screen Capture Transfer");
      EXPECT_EQ(preview->text(), "Display Thumbnail Preview");
      EXPECT_FALSE(sram->isChecked());
      EXPECT_TRUE(bitmap->isChecked());
      EXPECT_TRUE(preview->isChecked());
      sram->setChecked(true);
      bitmap->setChecked(false);
      preview->setChecked(false);
      dialog.findChild<QPushButton*>(confirm ? "btnOK" : "btnCancel")->click();
    });
    EXPECT_EQ(Settings.SRAMTransfer, confirm);
    EXPECT_EQ(Settings.BitmapTransfer, !confirm);
    EXPECT_EQ(ShellSettings.ThumbPreview, !confirm);
  }
}

}  // namespace
