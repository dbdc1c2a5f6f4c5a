// The viewer and tool windows in the main window's Tools > "Viewers" menu:
// the loaded machine's viewers and the tools are listed, a visible viewer
// redraws once per frame while hidden ones are never drawn, the lists fill
// on show, every window any machine lists opens, draws and closes whole,
// and each window keeps its place in its settings slot.
#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QListWidget>
#include <QMenu>
#include <QScreen>
#include <memory>
#include <string>
#include <vector>

#include "debugger/viewers.h"
#include "debugger/windows/fit_text.h"
#include "debugger/windows/viewer_windows.h"
#include "frame/chip.h"
#include "shell/frameloop.h"
#include "shell/settings.h"
#include "shell/ui/console_window.h"
#include "shell/ui/main_window.h"
#include "tests/shell/ui/clipped_texts.h"
#include "tests/shell/ui/demo_images.h"
#include "tests/shell/ui/stored_places.h"
#include "tests/support/test_support.h"
#include "tests/systems/ibmpc/ibm_fixture.h"

using namespace testing_support;

namespace {

QStringList MenuTexts(QMenu* menu) {
  QStringList texts;
  for (QAction* a : menu->actions()) texts << a->text();
  return texts;
}

TfrmViewer* WindowNamed(const char* name) {
  for (TfrmViewer* w : Viewer_Windows())
    if (w->objectName() == name) return w;
  return nullptr;
}

TEST(ViewerWindows, MenuListsTheMachinesViewersAndOnlyVisibleOnesDraw) {
  PauseCount = 0;
  std::vector<std::unique_ptr<TfrmViewer>> viewers;
  for (const TViewerRow& row : Viewer_Table()) viewers.push_back(Viewer_Create(row));
  TfrmMain main;
  main.SetFrameLoopRunning(false);
  ASSERT_TRUE(main.Load_ROM(SourceFolder() + "/demo/nes/nes-demo.nes"));
  emit main.mnuViewers->aboutToShow();
  EXPECT_EQ(MenuTexts(main.mnuViewers), (QStringList{"Modules", "Cookie Jar", "Monitor", "NES CHR", "NES SCR", "Logic Analyzer"}));
  QAction* chr = main.mnuViewers->findChild<QAction*>("mnuNES_CHR");
  ASSERT_NE(chr, nullptr);
  chr->trigger();
  TfrmViewer* chrWindow = WindowNamed("frmNES_CHR");
  TfrmViewer* scrWindow = WindowNamed("frmNES_SCR");
  ASSERT_TRUE(chrWindow && scrWindow);
  EXPECT_TRUE(chrWindow->isVisible());
  EXPECT_EQ(chrWindow->windowTitle(), "CHR");
  EXPECT_EQ(chrWindow->size(), QSize(128, 256));
  const uint32_t before = chrWindow->Draws();
  bool done = false;
  for (int i = 0; i < 3; i++) main.FormOnIdle(done);
  EXPECT_EQ(chrWindow->Draws(), before + 3);
  EXPECT_EQ(scrWindow->Draws(), 0u);
  std::vector<uint32_t> want(kNESCHRWidth * kNESCHRHeight);
  Viewer_NESPatterns(want.data());
  const uint32_t* got = reinterpret_cast<const uint32_t*>(chrWindow->Image().constBits());
  int differ = 0;
  for (size_t i = 0; i < want.size(); i++) differ += (got[i] & 0xFFFFFF) != want[i];
  EXPECT_EQ(differ, 0);
  emit main.mnuViewers->aboutToShow();
  EXPECT_TRUE(main.mnuViewers->findChild<QAction*>("mnuNES_CHR")->isChecked());

  TfrmViewer* modules = WindowNamed("frmModules");
  modules->show();
  EXPECT_GT(modules->List()->count(), 0);
  modules->hide();
  chrWindow->hide();

  ASSERT_TRUE(main.Load_ROM(SourceFolder() + "/demo/sfc/sfc-demo.sfc"));
  emit main.mnuViewers->aboutToShow();
  EXPECT_EQ(MenuTexts(main.mnuViewers), (QStringList{"Modules", "Cookie Jar", "Monitor", "SFC PAL", "SFC SPR", "Logic Analyzer"}));
  Chip_DetachAll();
  SelectMachine(sysNone);
}

// Every window that the Viewers submenu lists for each machine of the
// machine table: chosen from the menu it opens, draws (a list tool fills its
// list), shows its texts whole and closes when chosen again. Machines with a
// demo run it; the others are selected without an image.
TEST(ViewerWindows, EveryListedWindowOfEveryMachineOpensDrawsAndCloses) {
  TempFolders temp;
  ibmtest::InstallBIOS(temp);
  PauseCount = 0;
  std::vector<std::unique_ptr<TfrmViewer>> viewers;
  for (const TViewerRow& row : Viewer_Table()) viewers.push_back(Viewer_Create(row));
  TfrmMain main;
  main.SetFrameLoopRunning(false);
  for (int m = 0; m < MachineTableSize; m++) {
    const TSystemCode system = MachineTable[m]->System;
    SCOPED_TRACE(MachineTable[m]->Name);
    const char* demo = ui_test::DemoImageOf(system);
    if (demo) {
      ASSERT_TRUE(main.Load_ROM(SourceFolder() + demo));
      bool done = false;
      for (int i = 0; i < 30; i++) main.FormOnIdle(done);
    } else {
      GamePak_Dismantle();
      SelectMachine(system);
    }
    emit main.mnuViewers->aboutToShow();
    const QList<QAction*> items = main.mnuViewers->actions();
    EXPECT_FALSE(items.isEmpty());
    for (QAction* item : items) {
      SCOPED_TRACE(item->text().toStdString());
      TfrmViewer* window = WindowNamed(("frm" + item->objectName().mid(3)).toUtf8().constData());
      ASSERT_NE(window, nullptr);
      const uint32_t draws = window->Draws();
      item->trigger();
      ASSERT_TRUE(window->isVisible());
      Viewer_RefreshVisible();
      window->grab();
      if (window->Row().Draw) {
        EXPECT_GT(window->Draws(), draws);
      }
      // A loaded machine has modules and state blocks to list.
      if (window->Row().Lines && demo) {
        EXPECT_GT(window->List()->count(), 0);
      }
      EXPECT_EQ(ui_test::ClippedTexts(window), "");
      item->trigger();
      EXPECT_FALSE(window->isVisible());
    }
  }
  GamePak_Dismantle();
  SelectMachine(sysNone);
}

TEST(ViewerWindows, PlaceComesFromAndGoesToTheSettingsSlot) {
  SettingsRecord.Slot[SLOT_SFC_PAL].Left = 40;
  SettingsRecord.Slot[SLOT_SFC_PAL].Top = 50;
  {
    TfrmViewer w(Viewer_Table()[3]);
    EXPECT_EQ(w.objectName(), "frmSFC_PAL");
    w.show();
    EXPECT_EQ(w.pos(), QPoint(40, 50));
    w.move(70, 80);
  }
  EXPECT_EQ(SettingsRecord.Slot[SLOT_SFC_PAL].Left, 70);
  EXPECT_EQ(SettingsRecord.Slot[SLOT_SFC_PAL].Top, 80);
  EXPECT_TRUE(Viewer_Windows().empty());
}

// The title bar of a window manager's frame lies between its borders (as
// wide all round as the frame left of the client area); where none is
// drawn, the style's title bar height along the top of the client area
// stands for it.
TEST(WindowPlacement, TheTitleBarIsTheFramesStripAboveTheClientAreaBetweenItsBorders) {
  const QRect frame(100, 200, 402, 325);
  EXPECT_EQ(Fit_TitleBar(frame, QRect(101, 220, 400, 300), 24), QRect(101, 201, 400, 19));
  EXPECT_EQ(Fit_TitleBar(frame, QRect(100, 224, 402, 301), 20), QRect(100, 200, 402, 24));
  EXPECT_EQ(Fit_TitleBar(QRect(100, 200, 400, 300), QRect(100, 200, 400, 300), 24), QRect(100, 200, 400, 24));
  EXPECT_EQ(Fit_TitleBar(QRect(98, 198, 404, 304), QRect(100, 200, 400, 300), 24), QRect(100, 200, 400, 24));
}

// Where a window with a 400 x 300 frame comes back among the screens: kept
// where the screens show its whole title bar, else whole on the screen
// nearest its title bar (of two it reaches, the one showing more of it), as
// near the stored place as that allows. The frame has a 24-row title bar
// and no borders, or is a window manager's with one-pixel borders, a
// 19-row title bar and a 5-row foot, whose borders may leave the screens.
TEST(WindowPlacement, ATitleBarOnTheScreensStaysElseTheWindowComesWholeOntoTheNearest) {
  // Two screens side by side, the right one with a panel along its top.
  const std::vector<QRect> sideBySide = {QRect(0, 0, 1920, 1080), QRect(1920, 30, 1280, 994)};
  // A small screen, and a large one right of it and lower.
  const std::vector<QRect> smallAndLarge = {QRect(0, 0, 1000, 250), QRect(1200, 250, 1000, 800)};
  struct Case {
    const char* What;
    const std::vector<QRect>& Screens;
    bool Bordered;
    QPoint Stored, Placed;
  };
  const Case cases[] = {
      {"wholly on the left screen", sideBySide, false, {100, 200}, {100, 200}},
      {"the title bar on the screen, the foot below it", sideBySide, false, {600, 900}, {600, 900}},
      {"the title bar across both screens", sideBySide, false, {1700, 100}, {1700, 100}},
      {"one pixel on the left screen's far corner", sideBySide, false, {1919, 1079}, {1920 - 400, 1080 - 300}},
      {"one column on the left screen", sideBySide, false, {-399, 40}, {0, 40}},
      {"the title bar half above the top edge", sideBySide, false, {500, -12}, {500, 0}},
      {"the title bar under the right screen's panel", sideBySide, false, {2500, 10}, {2500, 30}},
      {"the title bar partly below the right screen", sideBySide, false, {1900, 1050}, {1920 - 400, 1080 - 300}},
      {"mostly on the right screen, partly under its panel", sideBySide, false, {1880, 20}, {1920, 30}},
      {"below the left screen", sideBySide, false, {660, 1210}, {660, 1080 - 300}},
      {"right of the right screen (a monitor since removed)", sideBySide, false, {3300, 500}, {3200 - 400, 500}},
      {"below the right one, which is nearer", sideBySide, false, {2500, 1500}, {2500, 1024 - 300}},
      {"beyond the left top corner", sideBySide, false, {-900, -900}, {0, 0}},
      {"above the right one: below its panel", sideBySide, false, {3000, -350}, {2800, 30}},
      {"the left border off the left edge", sideBySide, true, {-1, 380}, {-1, 380}},
      {"the top border above the top edge", sideBySide, true, {500, -1}, {500, -1}},
      {"the right border off the right screen", sideBySide, true, {3200 - 399, 500}, {3200 - 399, 500}},
      {"the title bar's first column off the left edge", sideBySide, true, {-2, 380}, {0, 380}},
      {"the title bar above the top edge", sideBySide, true, {200, -224}, {200, 0}},
      {"off every screen", sideBySide, true, {-5000, -5000}, {0, 0}},
      // The title bar is nearer the small screen, though most of the
      // window is nearer the large one.
      {"above the large screen, right of the small one", smallAndLarge, false, {1200, 0}, {600, 0}},
      {"right of the small screen, in the gap", smallAndLarge, true, {1050, 100}, {600, 0}},
  };
  for (const Case& c : cases) {
    const QRect frame(c.Stored, QSize(400, 300));
    const QRect client = c.Bordered ? frame.adjusted(1, 20, -1, -5) : frame.adjusted(0, 24, 0, 0);
    EXPECT_EQ(ui_test::PointText(Fit_PlaceOnScreens(frame, Fit_TitleBar(frame, client, 24), c.Screens)),
              ui_test::PointText(c.Placed))
        << c.What;
  }
  // A window wider than the two screens together cannot show its whole
  // title bar: it comes against the left edge of the screen showing most
  // of that, the left end of its title bar shown.
  EXPECT_EQ(ui_test::PointText(Fit_PlaceOnScreens(QRect(100, 200, 3400, 300), QRect(100, 200, 3400, 24), sideBySide)),
            "0,200");
  // With no screen known the window stays where it is.
  EXPECT_EQ(ui_test::PointText(Fit_PlaceOnScreens(QRect(3300, 500, 400, 300), QRect(3300, 500, 400, 24), {})),
            "3300,500");
}

// The viewer windows come back from their slots with the title bar on the
// screen (the palette viewer stands for them all).
TEST(ViewerWindows, AStoredPlaceOpensWithTheTitleBarOnTheScreen) {
  const TViewerRow& palette = Viewer_Table()[3];
  ASSERT_STREQ(palette.Name, "frmSFC_PAL");
  ui_test::ExpectOpensWithItsTitleBarOnTheScreen(SLOT_SFC_PAL, [&palette] { return Viewer_Create(palette); });
}

// A session on a screen that shows none of the stored places (they were
// stored on a larger one): the windows it never opens write back exactly
// the places they read, so the settings file keeps them for the larger
// screen; the one it opens comes onto this screen when shown and stores
// the place the user moved it to.
TEST(ViewerWindows, OnlyAWindowShownInTheSessionStoresItsPlace) {
  TempFolders temp;
  const TWindowSettings kept = SettingsRecord;
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  TWindowSettings stored = SettingsRecord;
  for (const TViewerRow& row : Viewer_Table()) {
    stored.Slot[row.Slot].Left = screen.right() + 200 + 10 * row.Slot;
    stored.Slot[row.Slot].Top = screen.bottom() + 100 + row.Slot;
  }
  SettingsRecord = stored;
  const std::string file = temp.Path("morvane.cfg");
  ASSERT_TRUE(Settings_Save(file));
  ASSERT_TRUE(Settings_Load(file));
  const QPoint movedTo = screen.topLeft() + QPoint(30, 40);
  {
    std::vector<std::unique_ptr<TfrmViewer>> viewers;
    for (const TViewerRow& row : Viewer_Table()) viewers.push_back(Viewer_Create(row));
    TfrmViewer* monitor = WindowNamed("frmMonitor");
    ASSERT_NE(monitor, nullptr);
    monitor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(monitor));
    EXPECT_TRUE(screen.contains(monitor->frameGeometry()));
    monitor->move(movedTo);
    monitor->hide();
  }
  ASSERT_TRUE(Settings_Save(file));
  SettingsRecord = TWindowSettings{};
  ASSERT_TRUE(Settings_Load(file));
  stored.Slot[SLOT_MONITOR].Left = movedTo.x();
  stored.Slot[SLOT_MONITOR].Top = movedTo.y();
  for (const TViewerRow& row : Viewer_Table()) {
    const TWindowSlot& want = stored.Slot[row.Slot];
    const TWindowSlot& got = SettingsRecord.Slot[row.Slot];
    EXPECT_EQ(std::to_string(got.Left) + "," + std::to_string(got.Top),
              std::to_string(want.Left) + "," + std::to_string(want.Top))
        << row.Name;
  }
  SettingsRecord = kept;
}

}  // namespace
