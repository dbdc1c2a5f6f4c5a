/*
 * Tests the console window. The first test checks that the window is built from the stored console
 * slot and has one File menu, and that logged lines are drawn on its text screen in the console
 * colours. The second checks that the window's position is written back to the slot when the
 * window is destroyed. The third checks that the menu bar keeps a palette of its own rather than
 * the text area's black.
 */
#include "shell/ui/console_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "frame/console.h"
#include "frame/log.h"
#include "shell/settings.h"

TEST(ConsoleWindowTest, ShowsTheTextScreenInItsColours) {
  Console_Init();
  // The stored width and height are zero here. After construction the slot holds 640 by 400, the
  // size of the screen widget, so the window sizes itself from its screen rather than from the
  // slot.
  SettingsRecord.Slot[SLOT_CONSOLE] = TWindowSlot{12, 34, 0, 0};
  TfrmConsole console;
  EXPECT_EQ(console.windowTitle(), "Terminal");
  EXPECT_EQ(SettingsRecord.Slot[SLOT_CONSOLE].Width, 640);
  EXPECT_EQ(SettingsRecord.Slot[SLOT_CONSOLE].Height, 400);
  EXPECT_EQ(console.pos(), QPoint(12, 34));
  ASSERT_NE(console.Screen, nullptr);
  EXPECT_EQ(console.Screen->size(), QSize(640, 400));
  EXPECT_EQ(console.menuBar()->actions().size(), 1);
  EXPECT_EQ(console.mnuFile->title(), "File");
  EXPECT_EQ(console.Exit1->text(), "Exit");

  console.show();
  Log_ColourLine(12, "Mapper not supported!");
  ConsoleColour = 0x1F;  // white on blue
  Log_Line(" ");
  // Update draws the pending lines, and ConsoleDirty reads 0 afterwards. The grab comes after it,
  // so the pixels show both logged lines.
  console.Update();
  EXPECT_EQ(ConsoleDirty, 0);
  QImage shot = console.Screen->grab().toImage();
  ASSERT_EQ(shot.size(), QSize(640, 400));
  // 'M' in light red on black in the first cell; the second row's blank is blue.
  bool sawRed = false;
  // These loops cover the first 8 by 16 pixels, the first character cell. Every pixel must be
  // either the glyph's red or the black background, and at least one must be red, so a blank or
  // miscoloured cell fails.
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 8; x++) {
      QRgb p = shot.pixel(x, y) & 0xFFFFFF;
      EXPECT_TRUE(p == 0xFF5555 || p == 0x000000) << x << "," << y;
      sawRed = sawRed || p == 0xFF5555;
    }
  EXPECT_TRUE(sawRed);
  // Pixel (3, 20) lies in the second row of cells, which holds the blank logged under colour 0x1F.
  // The bottom-right pixel, which nothing was written to, stays black.
  EXPECT_EQ(shot.pixel(3, 20) & 0xFFFFFF, 0x0000AAu);
  EXPECT_EQ(shot.pixel(639, 399) & 0xFFFFFF, 0u);

  // The move gives the window a place before Exit hides it. The second Console_Init clears the
  // console state that this test filled, so it does not reach later tests.
  console.move(70, 80);
  console.Exit1->trigger();
  EXPECT_FALSE(console.isVisible());
  Console_Init();
}

TEST(ConsoleWindowTest, PositionIsStoredWhenTheWindowGoes) {
  {
    TfrmConsole console;
    console.move(101, 202);
  }
  // The slot is read only after the inner scope ends, so the place was stored by the destructor
  // and not by the move itself.
  EXPECT_EQ(SettingsRecord.Slot[SLOT_CONSOLE].Left, 101);
  EXPECT_EQ(SettingsRecord.Slot[SLOT_CONSOLE].Top, 202);
}

namespace {

// The black of the text area does not reach the menu bar, whose text would
// vanish on it.
TEST(ConsoleWindowColours, MenuBarKeepsReadableColours) {
  TfrmConsole console;
  QPalette bar = console.menuBar()->palette();
  EXPECT_NE(bar.color(QPalette::Window), bar.color(QPalette::WindowText));
  EXPECT_NE(bar.color(QPalette::Window), QColor(Qt::black));
}

}  // namespace
