// The viewer and tool windows in the main window's Tools > "Viewers" menu:
// the loaded machine's viewers and the tools are listed, a visible viewer
// redraws once per frame while hidden ones are never drawn, the lists fill
// on show, and each window keeps its place in its settings slot.
#include <gtest/gtest.h>

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <memory>
#include <vector>

#include "debugger/viewers.h"
#include "debugger/windows/viewer_windows.h"
#include "frame/chip.h"
#include "shell/frameloop.h"
#include "shell/settings.h"
#include "shell/ui/console_window.h"
#include "shell/ui/main_window.h"
#include "tests/support/test_support.h"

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
  ASSERT_TRUE(main.Load_ROM(SourceFolder() + "/demo/nes/morvane-demo.nes"));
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

  ASSERT_TRUE(main.Load_ROM(SourceFolder() + "/demo/sfc/morvane-demo.sfc"));
  emit main.mnuViewers->aboutToShow();
  EXPECT_EQ(MenuTexts(main.mnuViewers), (QStringList{"Modules", "Cookie Jar", "Monitor", "SFC PAL", "SFC SPR", "Logic Analyzer"}));
  Chip_DetachAll();
  SelectMachine(sysNone);
}

TEST(ViewerWindows, PlaceComesFromAndGoesToTheSettingsSlot) {
  SettingsRecord.Slot[SLOT_SFC_PAL].Left = 40;
  SettingsRecord.Slot[SLOT_SFC_PAL].Top = 50;
  {
    TfrmViewer w(Viewer_Table()[3]);
    EXPECT_EQ(w.objectName(), "frmSFC_PAL");
    EXPECT_EQ(w.pos(), QPoint(40, 50));
    w.move(70, 80);
  }
  EXPECT_EQ(SettingsRecord.Slot[SLOT_SFC_PAL].Left, 70);
  EXPECT_EQ(SettingsRecord.Slot[SLOT_SFC_PAL].Top, 80);
  EXPECT_TRUE(Viewer_Windows().empty());
}

}  // namespace
