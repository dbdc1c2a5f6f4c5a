/*
 * Tests the image information dialog. The dialog builds its texts from the loaded image's globals:
 * the machine, image kind, size, packed DOS date, PAL flag, the copy of the SFC header, and the
 * game database record with its string pool. The fixture clears all of these before and after each
 * test, so one test's image never reaches another. The tests cover the Summary and Database pages
 * of a known image, the fallbacks for an unknown one, placement on the screen, and the helpers
 * that turn sizes, dates, formats, versions and profiles into text.
 */
#include "shell/ui/info_dialog.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <cstring>
#include <string>

#include "frame/gamedb.h"
#include "loader/gamepak.h"
#include "frame/sram.h"
#include "sfc/sfc_header.h"
#include "shell/settings.h"
#include "shell/ui/line.h"
#include "tests/shell/ui/stored_places.h"
#include "tests/support/test_support.h"

using testing_support::SelectMachine;

namespace {

class InfoDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { Clear(); }
  void TearDown() override { Clear(); }
  // pool_ restarts at 1, so the first string added lands at offset 1 and offset 0 is never handed
  // out. The first 4096 bytes of the pool are zeroed each time.
  static void Clear() {
    SelectMachine(sysNone);
    ImageKind = 0;
    ImageSize = 0;
    ImageDate = 0;
    ImageName.clear();
    PALMode = false;
    RAMFile.Time = 0;
    GameDBFound = false;
    std::memset(&GameDBRecord, 0, sizeof(GameDBRecord));
    std::memset(&SFCHeaderCopy, 0, sizeof(SFCHeaderCopy));
    pool_ = 1;
    std::memset(GameDBPool, 0, 4096);
  }
  // Adds a string to the database pool and returns its offset.
  static int32_t PoolString(const std::string& text) {
    int32_t offset = static_cast<int32_t>(pool_);
    // Each pool entry is a length byte followed by the text, with no terminator. For example,
    // "Some Game" added at offset 1 puts 9 at byte 1 and the text at bytes 2 to 10, leaving pool_
    // at 11.
    GameDBPool[pool_++] = static_cast<uint8_t>(text.size());
    std::memcpy(GameDBPool + pool_, text.data(), text.size());
    pool_ += static_cast<uint32_t>(text.size());
    // GameDBPoolSize is kept equal to the number of pool bytes used so far, counting the unused
    // byte 0.
    GameDBPoolSize = pool_;
    return offset;
  }
  // A Super Famicom image with its database entry.
  static void LoadKnownImage() {
    SelectMachine(sysSFC);
    ImageKind = KIND_PLAIN;
    // 1572864 bytes is 1.5 times 1048576, which the dialog shows as "1.5 MB".
    ImageSize = 1572864;
    ImageName = "/home/user/roms/Game.sfc";
    // This is the packed DOS layout: years since 1980 from bit 25, then the month from bit 21, the
    // day from bit 16, the hour from bit 11 and the minute from bit 5. Day 9, month 3 and hour 13
    // come out as day-first "09/03/1994 1:05 PM".
    ImageDate = (14u << 25) | (3u << 21) | (9u << 16) | (13u << 11) | (5u << 5);  // 09/03/1994 1:05 PM
    PALMode = false;
    std::memcpy(SFCHeaderCopy.GameCode, "AXYJ", 4);
    SFCHeaderCopy.Destination = 1;
    SFCHeaderCopy.Version = 2;
    GameDBFound = true;
    GameDBRecord.ReleaseDate = 0x1C21;  // 1994-01-01
    GameDBRecord.Players = 0x22;
    GameDBRecord.Genre = 0x92;
    GameDBRecord.Price = 9800;
    GameDBRecord.BoardPrefix = 3;
    // With BoardPrefix 3 and option 0x0A, the profile reads "SHVC-1A3M-30-0a". The board name is
    // upper-cased, its trailing space is dropped, and the option is written as two lowercase hex
    // digits.
    std::memcpy(GameDBRecord.BoardName, "1a3m-30 ", 8);
    GameDBRecord.BoardOption = 0x0A;
    GameDBRecord.NameOffset = PoolString("Some Game");
    GameDBRecord.PublisherOffset = PoolString("Some Publisher");
    GameDBRecord.DeveloperOffset = PoolString("Some Developer");
  }
  // Text tries a label first and then a line edit. A widget that is missing yields a marker naming
  // it, so a failed lookup shows in the comparison instead of dereferencing null.
  static QString Text(QWidget& w, const char* name) {
    if (auto* l = w.findChild<QLabel*>(name)) return l->text();
    if (auto* e = w.findChild<QLineEdit*>(name)) return e->text();
    return QString("<missing %1>").arg(name);
  }
  static inline uint32_t pool_ = 1;
};

// The output is seeded with "garbage", so a helper that appends to it or leaves it unchanged fails
// the comparison. Only a helper that replaces the whole text passes.
std::string Call(void (*fn)(TShortStr&)) {
  TShortStr out("garbage");
  fn(out);
  return out.Str();
}

}  // namespace

TEST_F(InfoDialogTest, SummaryAndDatabasePagesOfAKnownImage) {
  LoadKnownImage();
  TfrmInfo info;
  info.show();
  EXPECT_EQ(info.windowTitle(), "morvane");
  EXPECT_EQ(info.size(), QSize(522, 448));
  auto* pages = info.findChild<QTabWidget*>("PageControl1");
  ASSERT_NE(pages, nullptr);
  EXPECT_EQ(pages->tabText(0), "Summary");
  EXPECT_EQ(pages->tabText(1), "Database");

  EXPECT_EQ(Text(info, "lblROMFilename"), "/home/user/roms/Game.sfc");
  EXPECT_EQ(Text(info, "lblFormatB"), "SFC");
  EXPECT_EQ(Text(info, "lblSizeB"), "1.5 MB");
  EXPECT_EQ(Text(info, "lblSerialB"), "SNS-AXYJ-2");
  EXPECT_EQ(Text(info, "lblVideoSystemB"), "NTSC");
  EXPECT_EQ(Text(info, "lblDateModifiedB"), "09/03/1994 1:05 PM");
  EXPECT_EQ(Text(info, "lblLanguageB"), "Not Available");
  EXPECT_EQ(Text(info, "lblLastPlayedB"), "Not Available");
  EXPECT_EQ(Text(info, "lblProfileB"), "SHVC-1A3M-30-0a");
  EXPECT_EQ(Text(info, "lblVideoSystem"), "Video Sytem:");
  EXPECT_EQ(Text(info, "lblLanguage"), "Rating:");

  EXPECT_EQ(Text(info, "txtName"), "Some Game");
  EXPECT_EQ(Text(info, "txtPublisher"), "Some Publisher");
  EXPECT_EQ(Text(info, "txtDeveloper"), "Some Developer");
  EXPECT_EQ(Text(info, "txtDate"), "1994-01-01");
  EXPECT_EQ(Text(info, "txtPlayers"), "2A 2S");
  EXPECT_EQ(Text(info, "txtGenre"), "Multi-Directional Shooter");
  EXPECT_EQ(Text(info, "txtPrice"), QString::fromUtf8("\xC2\xA5") + "9800");
  EXPECT_FALSE(info.findChild<QLineEdit*>("txtName")->isEnabled());
  EXPECT_FALSE(info.findChild<QPlainTextEdit*>("mmoComments")->isEnabled());

  // The large labels follow the Database page.
  EXPECT_EQ(Text(info, "lblName"), "Some Game");
  EXPECT_EQ(Text(info, "lblDeveloper"), "Some Developer");
  // The large publisher label puts the year of the release date before the publisher's name.
  EXPECT_EQ(Text(info, "lblPublisher"), "1994 Some Publisher");
  // Editing txtName and then selecting the Database page refreshes lblName. The large labels take
  // their texts from that page's fields, not from the record.
  info.findChild<QLineEdit*>("txtName")->setText("Renamed");
  pages->setCurrentIndex(1);
  EXPECT_EQ(Text(info, "lblName"), "Renamed");

  for (const char* name : {"Line1", "Line2"}) {
    auto* line = info.findChild<TLine*>(name);
    ASSERT_NE(line, nullptr) << name;
    EXPECT_EQ(line->width(), 479);
  }
  EXPECT_EQ(info.findChild<QPushButton*>("btnApply")->text(), "Apply");
  QTest::mouseClick(info.findChild<QPushButton*>("btnApply"), Qt::LeftButton);
  // Apply leaves the dialog open. Only OK ends it, with the Accepted result.
  EXPECT_TRUE(info.isVisible()) << "Apply does nothing";
  QTest::mouseClick(info.findChild<QPushButton*>("btnOk"), Qt::LeftButton);
  EXPECT_EQ(info.result(), QDialog::Accepted);
}

TEST_F(InfoDialogTest, UnknownImageLeavesTheDatabasePageEmpty) {
  // With sysPCE there is no format name, so lblFormatB is empty. With no database record, the
  // serial, profile, name and publisher fall back to "Not Available" or empty. ImageDate stays 0,
  // and every field of zero shows as "00/00/1980 12:00 AM".
  SelectMachine(sysPCE);  // no format name
  ImageKind = KIND_PLAIN;
  ImageSize = 100;
  PALMode = true;
  // RAMFile.Time supplies the last-played text: 20 years after 1980, month 12, day 31, hour 0,
  // minute 7, shown as "31/12/2000 12:07 AM".
  RAMFile.Time = (20u << 25) | (12u << 21) | (31u << 16) | (0u << 11) | (7u << 5);
  // A stored place is set before the dialog opens. The move inside the scope and the destruction
  // at its end must replace it with 55, 66.
  SettingsRecord.Slot[SLOT_INFO].Left = 33;
  SettingsRecord.Slot[SLOT_INFO].Top = 44;
  {
    TfrmInfo info;
    info.show();
    EXPECT_EQ(Text(info, "lblFormatB"), "");
    EXPECT_EQ(Text(info, "lblSizeB"), "100 B");
    EXPECT_EQ(Text(info, "lblSerialB"), "Not Available");
    EXPECT_EQ(Text(info, "lblVideoSystemB"), "PAL");
    EXPECT_EQ(Text(info, "lblDateModifiedB"), "00/00/1980 12:00 AM");
    EXPECT_EQ(Text(info, "lblLastPlayedB"), "31/12/2000 12:07 AM");
    EXPECT_EQ(Text(info, "lblProfileB"), "Not Available");
    EXPECT_EQ(Text(info, "txtName"), "");
    EXPECT_EQ(Text(info, "lblPublisher"), "");
    info.move(55, 66);
  }
  EXPECT_EQ(SettingsRecord.Slot[SLOT_INFO].Left, 55);
  EXPECT_EQ(SettingsRecord.Slot[SLOT_INFO].Top, 66);
}

// The dialog opens at its stored place where the screen shows its title
// bar; anywhere else (a monitor since removed, one pixel on the screen's
// corner) it opens whole on the screen. Being modal, with its title bar
// out of reach it would leave a program that answers nothing.
TEST_F(InfoDialogTest, OpensOnTheScreenWhateverPlaceWasStored) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // The screen must have at least 548 pixels of available height: the dialog's 448 plus 100 more.
  // Without that room the placement check could not pass.
  ASSERT_GE(screen.bottom() + 1 - screen.top(), 100 + 448);
  ui_test::ExpectOpensWithItsTitleBarOnTheScreen(SLOT_INFO, [] { return std::make_unique<TfrmInfo>(); });
}

TEST_F(InfoDialogTest, SizeAndDateTexts) {
  struct SizeCase {
    uint32_t Bytes;
    const char* Text;
  } sizes[] = {
      {0, "0 B"},         {1023, "1023 B"},       {1024, "1 KB"},        {524288, "512 KB"},
      {1048575, "1023 KB"}, {1048576, "1 MB"},    {1572864, "1.5 MB"},   {4194304, "4 MB"},
      {1153434, "1 MB"},    {1154048, "1.1 MB"},  {33554432, "32 MB"},
  };
  // Sizes below 1024 are shown in bytes, then in KB, and from 1048576 in MB. The one decimal is
  // truncated and dropped when it is zero. For example, 1048575 gives 1023 KB, 1153434 is 1.0999
  // MB and shows as "1 MB", and 1154048 is 1.1005 MB and shows as "1.1 MB".
  for (const SizeCase& c : sizes) {
    TShortStr out;
    Info_ByteSizeText(c.Bytes, out);
    EXPECT_EQ(out.Str(), c.Text) << c.Bytes;
  }
  struct DateCase {
    uint32_t Hour, Minute;
    const char* Text;
  } times[] = {
      {0, 0, "01/02/2003 12:00 AM"},  {0, 30, "01/02/2003 12:30 AM"}, {9, 5, "01/02/2003 9:05 AM"},
      {11, 59, "01/02/2003 11:59 AM"}, {12, 0, "01/02/2003 12:00 PM"}, {23, 45, "01/02/2003 11:45 PM"},
  };
  for (const DateCase& c : times) {
    // Each case packs 1 February 2003 with the case's hour and minute, plus 17 in the low seconds
    // field, which must not appear. Hours become a 12-hour clock: 0 gives 12 AM, 12 gives 12 PM,
    // and 23 gives 11 PM.
    uint32_t dos = (23u << 25) | (2u << 21) | (1u << 16) | (c.Hour << 11) | (c.Minute << 5) | 17;
    TShortStr out;
    Info_DateTimeText(dos, out);
    EXPECT_EQ(out.Str(), c.Text) << c.Hour << ":" << c.Minute;
  }
}

TEST_F(InfoDialogTest, FormatVersionAndProfileByMachineAndKind) {
  struct FormatCase {
    uint8_t System, Kind;
    const char* Text;
  } formats[] = {
      {1, KIND_INES, "NES"}, {2, KIND_PLAIN, "SFC"}, {6, 0, "DMG"},   {12, 0, "C64"},   {16, 0, "SMS"},
      {17, 0, "SMD"},        {26, 0, "286"},         {29, 0, "SPC"},  {8, 0, "GBA"},    {9, 0, "NDS"},
      {24, 0, ""},           {2, KIND_SWC, "SWC"},   {2, KIND_GD3, "GD3"},
  };
  // Machines are given by their raw codes. The format depends only on the machine, except for the
  // SFC code, where KIND_SWC and KIND_GD3 name those formats. Code 24 has no format text.
  for (const FormatCase& c : formats) {
    SelectMachine(c.System);
    ImageKind = c.Kind;
    EXPECT_EQ(Call(Info_FormatText), c.Text) << int(c.System) << "/" << int(c.Kind);
  }

  // An old-style header (zero game code) has no version; a two-letter code does.
  SelectMachine(sysSFC);
  // SetUp zeroed the header, so the game code is blank and there is no version.
  EXPECT_EQ(Call(Info_VersionText), "Not Available");
  std::memcpy(SFCHeaderCopy.GameCode, "AB  ", 4);
  SFCHeaderCopy.Destination = 0;
  SFCHeaderCopy.Version = 1;
  // The trailing spaces of "AB  " are dropped. Destination 0 and Version 1 give "SHVC-AB-1".
  EXPECT_EQ(Call(Info_VersionText), "SHVC-AB-1");
  SFCHeaderCopy.Destination = 18;  // above the known destinations
  EXPECT_EQ(Call(Info_VersionText), "Not Available");
  std::memcpy(SFCHeaderCopy.GameCode, "ABC ", 4);  // three characters do not count
  SFCHeaderCopy.Destination = 0;
  EXPECT_EQ(Call(Info_VersionText), "Not Available");

  // NES versions come from the database record.
  SelectMachine(sysNES);
  EXPECT_EQ(Call(Info_VersionText), "Not Available");
  GameDBFound = true;
  // The NES version is built from the record's region, game code and revision. Only some regions
  // map to a prefix: 134 gives "NBF", while 255 and 5 give "Not Available".
  GameDBRecord.Region = 134;
  std::memcpy(GameDBRecord.GameCode, "MK", 2);
  GameDBRecord.Revision = 3;
  EXPECT_EQ(Call(Info_VersionText), "NBF-MK-3");
  GameDBRecord.Region = 255;
  EXPECT_EQ(Call(Info_VersionText), "Not Available");
  GameDBRecord.Region = 5;
  EXPECT_EQ(Call(Info_VersionText), "Not Available");
  SelectMachine(sysDMG);
  EXPECT_EQ(Call(Info_VersionText), "Not Available");

  // Profiles: the board from the database, or the copier formats.
  GameDBRecord.BoardPrefix = 0;  // no prefix, no leading minus
  std::memcpy(GameDBRecord.BoardName, "NROM-128", 8);
  GameDBRecord.BoardOption = 0xFF;
  ImageKind = KIND_INES;
  // The option 0xFF is written as "ff". Because BoardPrefix is 0, nothing goes before the board
  // name.
  EXPECT_EQ(Call(Info_ProfileText), "NROM-128-ff");
  GameDBFound = false;
  // Without a database record, KIND_INES has no profile. The copier kinds give "SWC-64" and
  // "GD3-96" from the kind alone, and kind 3 gives none.
  EXPECT_EQ(Call(Info_ProfileText), "Not Available");
  ImageKind = KIND_SWC;
  EXPECT_EQ(Call(Info_ProfileText), "SWC-64");
  ImageKind = KIND_GD3;
  EXPECT_EQ(Call(Info_ProfileText), "GD3-96");
  ImageKind = 3;
  EXPECT_EQ(Call(Info_ProfileText), "Not Available");
}
