// Super Brovel's game-pak properties window (BrovelPropertiesWindow),
// offscreen: the pages before and after a load, the texts and colours of
// small images built here, the copier header grid with its space-key
// toggle, and the save options page writing the settings.
#include "brovel/shell/ui/properties_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <string>
#include <vector>

#include "brovel/core/gamepak.h"
#include "brovel/core/settings.h"
#include "brovel/shell/settings.h"
#include "tests/brovel/cart_fixture.h"
#include "tests/brovel/shell/ui/brovel_window_fixture.h"
#include "tests/shell/ui/clipped_texts.h"

namespace {

using namespace brovel;
using brovel_cart_test::LoRom;
using brovel_cart_test::THeader;
using brovel_cart_test::WithCopierHeader;

class BrovelPropertiesWindow : public brovel_window_test::BrovelWindowTest {
 protected:
  static QString Text(QWidget& w, const char* name) { return w.findChild<QLineEdit*>(name)->text(); }
  static QColor Colour(QWidget& w, const char* name) {
    return w.findChild<QLineEdit*>(name)->palette().color(QPalette::Text);
  }
  static QTabWidget* Pages(QWidget& w) { return w.findChild<QTabWidget*>("pgcProperties"); }
  static int PageIndex(QWidget& w, const char* name) { return Pages(w)->indexOf(w.findChild<QWidget*>(name)); }
};

// Before a load only "Save Options" shows, with the settings as read; its
// controls write them back.
TEST_F(BrovelPropertiesWindow, SaveOptionsBeforeALoad) {
  Settings.BackupFormat = kBackupBbd;
  Settings.AutoCreateHeader = false;
  ShellSettings.CaptureFormat = kCapture512x448;
  TfrmProperties window(nullptr);
  EXPECT_EQ(window.windowTitle(), "Gamepak Properties");
  QTabWidget* pages = Pages(window);
  ASSERT_NE(pages, nullptr);
  EXPECT_FALSE(pages->isTabVisible(PageIndex(window, "tabGeneral")));
  EXPECT_FALSE(pages->isTabVisible(PageIndex(window, "tabHeader")));
  EXPECT_EQ(pages->currentWidget()->objectName(), "tabBackup");
  EXPECT_EQ(pages->tabText(PageIndex(window, "tabBackup")), " Save Options ");

  auto* format = window.findChild<QComboBox*>("cbxHeaderFormat");
  auto* capture = window.findChild<QComboBox*>("cbxCaptureSize");
  auto* header = window.findChild<QCheckBox*>("chkHeader");
  EXPECT_EQ(format->currentIndex(), 1);
  EXPECT_EQ(format->itemText(2), "Game Doctor (*.b01)");
  EXPECT_EQ(capture->currentIndex(), 2);
  EXPECT_EQ(capture->itemText(3), "ACM 512 x 478");
  EXPECT_EQ(header->text(), "AutoCreate Backup Header");
  EXPECT_FALSE(header->isChecked());

  format->setCurrentIndex(2);
  capture->setCurrentIndex(3);
  header->setChecked(true);
  EXPECT_EQ(Settings.BackupFormat, kBackupB01);
  EXPECT_EQ(ShellSettings.CaptureFormat, kCapture512x478);
  EXPECT_TRUE(Settings.AutoCreateHeader);
}

// Each load fills the general page and makes it the active one; the
// header page shows only for an image with a copier header.
TEST_F(BrovelPropertiesWindow, TextsOfLoadedImages) {
  TfrmProperties window(nullptr);
  THeader plain;
  plain.Title = "PLAIN TEST";
  THeader odd;
  odd.Title = "ODD COUNTRY";
  odd.Country = 20;
  odd.Licensee = 0x33;
  odd.Version = 3;
  odd.FixChecksum = false;
  THeader battery;
  battery.Title = "BATTERY";
  battery.RomType = 0x02;
  battery.SramSize = 3;  // 8 KB
  battery.Country = 2;
  battery.Licensee = 140;
  battery.Version = 1;
  const struct {
    const char* Name;
    std::vector<uint8_t> Image;
    const char *Title, *Type, *Size, *Country, *License, *Version, *Checksum;
    QColor ChecksumColour;
    const char* HeaderCaption;  // nullptr: no header page
  } cases[] = {
      {"plain.sfc", LoRom(0x40000, plain), "PLAIN TEST", "LOROM", "2MBIT ROM", "USA (NTSC)", "Nintendo", "1.0", "OK",
       Qt::blue, nullptr},
      {"odd.sfc", WithCopierHeader(LoRom(0x10000, odd)), "ODD COUNTRY", "LOROM", "512KBIT ROM", "Unknown (NTSC)",
       "Not Licensed", "1.0", "BAD", Qt::red, " Header "},
      {"battery.smc", WithCopierHeader(LoRom(0x300000, battery), true), "BATTERY", "LOROM", "24MBIT ROM + 64KBIT RAM",
       "Europe (PAL)", "Vic Tokai", "1.1", "OK", Qt::blue, " FFE Header "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Load(c.Name, c.Image);
    QTabWidget* pages = Pages(window);
    EXPECT_TRUE(pages->isTabVisible(PageIndex(window, "tabGeneral")));
    EXPECT_EQ(pages->currentWidget()->objectName(), "tabGeneral");
    EXPECT_EQ(Text(window, "txtTitle"), c.Title);
    EXPECT_EQ(Text(window, "txtType"), c.Type);
    EXPECT_EQ(Text(window, "txtSize"), c.Size);
    EXPECT_EQ(Text(window, "txtCountry"), c.Country);
    EXPECT_EQ(Text(window, "txtLicense"), c.License);
    EXPECT_EQ(Text(window, "txtVersion"), c.Version);
    EXPECT_EQ(Text(window, "txtChecksum"), c.Checksum);
    EXPECT_EQ(Colour(window, "txtChecksum"), c.ChecksumColour);
    EXPECT_EQ(Text(window, "txtCRC32").size(), 8);
    EXPECT_EQ(Colour(window, "txtCRC32"), QColor(Qt::red));  // not in the database
    const int header = PageIndex(window, "tabHeader");
    EXPECT_EQ(pages->isTabVisible(header), c.HeaderCaption != nullptr);
    if (c.HeaderCaption) { EXPECT_EQ(pages->tabText(header), c.HeaderCaption); }
  }
}

// Every label and field of every page shows its whole text: our demo's
// title and the widest title a header can hold.
TEST_F(BrovelPropertiesWindow, EveryTextShowsWhole) {
  TfrmProperties window(nullptr);
  window.show();
  THeader wide;
  wide.Title = std::string(21, 'W');
  wide.Country = 14;  // "Japan / USA (NTSC)"
  const struct {
    const char* Name;
    std::vector<uint8_t> Image;
  } cases[] = {
      {"demo.sfc", testing_support::ReadFile(testing_support::SourceFolder() + "/demo/sfc/sfc-demo.sfc")},
      {"wide.smc", WithCopierHeader(LoRom(0x300000, wide), true)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Load(c.Name, c.Image);
    QTabWidget* pages = Pages(window);
    for (int page = 0; page < pages->count(); page++) {
      if (!pages->isTabVisible(page)) continue;
      SCOPED_TRACE(pages->widget(page)->objectName().toStdString());
      pages->setCurrentIndex(page);
      QApplication::processEvents();
      EXPECT_EQ(ui_test::ClippedTexts(&window), "");
    }
  }
}

// The header grid: heads, bytes in hexadecimal, and the space key
// switching to characters and back.
TEST_F(BrovelPropertiesWindow, CopierHeaderGrid) {
  TfrmProperties window(nullptr);
  Load("header.smc", WithCopierHeader(LoRom(0x20000), true, 4, 0x00));
  auto* grid = window.findChild<QTableWidget*>("strHeader");
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->toolTip(), "Press the Spacebar to toggle hex/character mode");
  EXPECT_EQ(grid->rowCount(), 32);
  EXPECT_EQ(grid->columnCount(), 16);
  EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), "+0");
  EXPECT_EQ(grid->horizontalHeaderItem(15)->text(), "+F");
  EXPECT_EQ(grid->verticalHeaderItem(0)->text(), "0000");
  EXPECT_EQ(grid->verticalHeaderItem(31)->text(), "01F0");
  EXPECT_EQ(grid->item(0, 8)->text(), "aa");
  EXPECT_EQ(grid->item(0, 9)->text(), "bb");
  EXPECT_EQ(grid->item(0, 10)->text(), "04");
  EXPECT_EQ(grid->item(31, 15)->text(), "00");

  window.show();
  QTest::keyClick(grid, Qt::Key_Space);
  EXPECT_FALSE(window.HexMode());
  EXPECT_EQ(grid->item(0, 8)->text(), QString(QChar(0xAA)));
  EXPECT_EQ(grid->item(0, 10)->text(), QString(QChar(4)));
  QTest::keyClick(grid, Qt::Key_Space);
  EXPECT_TRUE(window.HexMode());
  EXPECT_EQ(grid->item(0, 9)->text(), "bb");

  // The next load without a header hides the page again.
  Load("noheader.sfc", LoRom(0x20000));
  EXPECT_FALSE(Pages(window)->isTabVisible(PageIndex(window, "tabHeader")));
}

// The entries the main window calls.
TEST_F(BrovelPropertiesWindow, ShownAndHiddenFromTheMenu) {
  QWidget main;
  TfrmProperties* window = CreatePropertiesWindow(&main);
  EXPECT_EQ(frmProperties, window);
  EXPECT_FALSE(PropertiesVisible());
  ShowOrHideProperties();
  EXPECT_TRUE(PropertiesVisible());
  ShowOrHideProperties();
  EXPECT_FALSE(PropertiesVisible());
  ShowOrHideProperties();
  HideProperties();
  EXPECT_FALSE(PropertiesVisible());
  delete window;
  EXPECT_EQ(frmProperties, nullptr);
}

}  // namespace
