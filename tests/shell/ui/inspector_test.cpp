// The inspector window, offscreen, its controls found by name: the pages
// each machine shows, the pause it holds while visible, stepping through
// the listing, the listing's breakpoint boxes, the memory view's keys and
// "Jump to", and a breakpoint hit in the frame loop opening it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <string>

#include "debugger/breakpoints.h"
#include "debugger/pages.h"
#include "debugger/symbols.h"
#include "debugger/trace.h"
#include "debugger/windows/inspector.h"
#include "frame/chip.h"
#include "loader/gamepak.h"
#include "nes/nes_cpu.h"
#include "shell/frameloop.h"
#include "shell/ui/console_window.h"
#include "shell/ui/main_window.h"
#include "tests/shell/ui/clipped_texts.h"
#include "tests/shell/ui/demo_images.h"
#include "tests/support/test_support.h"
#include "tests/systems/ibmpc/ibm_fixture.h"

using namespace testing_support;

namespace {

class Inspector : public ::testing::Test {
 protected:
  void SetUp() override {
    PauseCount = 0;
    Brk_Clear();
  }
  void TearDown() override {
    Brk_Clear();
    Dbg_UpdateHookSlots();
    Chip_DetachAll();
    SelectMachine(sysNone);
    PauseCount = 0;
  }
  template <typename T>
  T* Find(TfrmInspector& w, const char* name) {
    T* c = w.findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
  std::string Pages(TfrmInspector& w) {
    auto* pages = Find<QTabWidget>(w, "pgDebug");
    std::string shown;
    for (int i = 0; i < pages->count(); i++)
      if (pages->isTabVisible(i)) shown += pages->tabText(i).toStdString() + " ";
    return shown;
  }
};

TEST_F(Inspector, PagesAndStepPerMachine) {
  TfrmInspector w;
  struct {
    const char* image;  // nullptr: no image, the machine selected by code
    TSystemCode system;
    const char* pages;
    bool step;
  } cases[] = {
      {nullptr, sysNone, "CPU ", false},
      {"/demo/nes/nes-demo.nes", sysNES, "CPU PPU BUS ", true},
      {"/demo/sfc/sfc-demo.sfc", sysSFC, "CPU SSMP SPPU 5A22 BUS ", true},
      {"/demo/spc/morvane-scale.spc", sysSPC, "SSMP BUS ", true},
      {nullptr, sysNDS, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.system));
    if (c.image) {
      ASSERT_TRUE(GamePak_Load(SourceFolder() + c.image));  // the loader resets the inspector
    } else {
      SelectMachine(c.system);
      w.Reset();
    }
    EXPECT_EQ(Pages(w), c.pages);
    EXPECT_EQ(Find<QPushButton>(w, "btnStep")->isEnabled(), c.step);
    EXPECT_FALSE(Find<QPushButton>(w, "btnStepOver")->isEnabled());
  }
  // The SFC register rows as a reset leaves them.
  ASSERT_TRUE(GamePak_Load(SourceFolder() + "/demo/sfc/sfc-demo.sfc"));
  auto* regs = Find<QTableWidget>(w, "vleCPU1");
  ASSERT_EQ(regs->rowCount(), 8);
  EXPECT_EQ(regs->item(7, 0)->text() + "=" + regs->item(7, 1)->text(), "P=00 E+");
}

TEST_F(Inspector, ShowAndHideHoldThePause) {
  ASSERT_TRUE(GamePak_Load(SourceFolder() + "/demo/nes/nes-demo.nes"));
  TfrmInspector w;
  w.show();
  EXPECT_EQ(PauseCount, 1u);
  w.show();
  EXPECT_EQ(PauseCount, 1u);
  w.hide();
  EXPECT_EQ(PauseCount, 0u);
  w.show();
  QTest::keyClick(&w, Qt::Key_Escape);  // Run
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(PauseCount, 0u);
}

// Every page of every demo's inspector shows its texts whole: the value
// lists' names, the register and memory lines, and the memory view's
// address, byte and character columns, all 17 of its rows in view.
TEST_F(Inspector, EveryPageOfEveryDemoShowsItsTextsWhole) {
  TempFolders temp;
  ibmtest::InstallBIOS(temp);
  TfrmInspector w;
  auto* pages = Find<QTabWidget>(w, "pgDebug");
  auto* bus = Find<QTableWidget>(w, "strBUS1");
  for (const ui_test::TDemoImage& demo : ui_test::kDemoImages) {
    SCOPED_TRACE(demo.Path);
    ASSERT_TRUE(GamePak_Load(SourceFolder() + demo.Path));
    // Named registers, so that the register lists have lines.
    Sym_Clear();
    for (const auto& [address, name] : {std::pair{0x2100u, "INIDISP"}, std::pair{0x2133u, "SETINI"},
                                        std::pair{0x4200u, "NMITIMEN"}, std::pair{0x420Cu, "HDMAEN"}})
      Sym_Add(address, 0xFFFFFF, 0, TShortStr(name));
    Sym_Activate(0);
    w.show();
    for (int page = 0; page < pages->count(); page++) {
      if (!pages->isTabVisible(page)) continue;
      SCOPED_TRACE(pages->tabText(page).toStdString());
      pages->setCurrentIndex(page);
      QApplication::processEvents();
      EXPECT_EQ(ui_test::ClippedTexts(pages->widget(page)), "");
    }
    int rows = 0;
    for (int r = 0; r < bus->rowCount(); r++) rows += bus->rowHeight(r);
    EXPECT_LE(rows, bus->viewport()->height());
    w.hide();
  }
  Sym_Clear();
  GamePak_Dismantle();
}

// The inspector opens over the middle of the main window, but on the
// screen: a main window in the screen's corner, smaller than the inspector,
// does not push it past the screen's edge.
TEST_F(Inspector, OpensOnTheScreenBesideASmallMainWindowInTheCorner) {
  TfrmMain main;
  main.SetFrameLoopRunning(false);
  TfrmInspector w;
  TfrmConsole console;
  main.SetDebuggerWindows(&w, &console);
  const QRect screen = main.screen()->availableGeometry();
  main.setGeometry(screen.left(), screen.top(), 200, 150);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  main.mnuInspector->trigger();
  ASSERT_TRUE(w.isVisible());
  EXPECT_TRUE(screen.contains(w.frameGeometry()))
      << w.frameGeometry().x() << "," << w.frameGeometry().y() << " in " << screen.width() << "x" << screen.height();
  main.mnuInspector->trigger();
  main.SetDebuggerWindows(nullptr, nullptr);
  PauseCount = 0;
}

// Stepping inside the 41 lines moves the selection; a jump elsewhere
// rebuilds the listing from the new address. Box clicks add and delete.
TEST_F(Inspector, NESStepMovesTheSelectionAndAJumpRebuilds) {
  ASSERT_TRUE(GamePak_Load(SourceFolder() + "/demo/nes/nes-demo.nes"));
  TfrmInspector w;
  w.show();
  auto* listing = Find<QListWidget>(w, "lsbCPU1");
  ASSERT_EQ(listing->count(), 41);
  EXPECT_EQ(listing->currentRow(), 0);
  const std::string first = listing->item(0)->text().toStdString();
  QTest::mouseClick(Find<QPushButton>(w, "btnStep"), Qt::LeftButton);
  EXPECT_EQ(listing->currentRow(), 1);
  EXPECT_EQ(listing->item(0)->text().toStdString(), first);
  auto* regs = Find<QTableWidget>(w, "vleCPU1");
  EXPECT_EQ(regs->item(4, 0)->text(), "PC");
  EXPECT_EQ(regs->item(4, 1)->text().toUInt(nullptr, 16), w.Listing().Addresses[1]);

  T6502Registers r{};
  NES_CPU_GetRegisters(r);
  const uint16_t far = static_cast<uint16_t>(w.Listing().Addresses[40] + 0x40);
  r.PC = far;
  NES_CPU_SetRegisters(r);
  w.Refresh();
  EXPECT_EQ(listing->currentRow(), 0);
  EXPECT_EQ(w.Listing().Addresses[0], far);

  QListWidgetItem* line = listing->item(3);
  line->setCheckState(Qt::Checked);  // a click on the box
  EXPECT_EQ(Brk_Find(w.Listing().Addresses[3]), 0);
  EXPECT_EQ(line->checkState(), Qt::Checked);
  Brk_SetEnabled(0, false);
  w.Refresh();  // the same listing: boxes stay as they were set
  line->setCheckState(Qt::Unchecked);
  EXPECT_EQ(Brk_Find(w.Listing().Addresses[3]), -1);
  EXPECT_EQ(line->checkState(), Qt::Unchecked);
}

TEST_F(Inspector, MemoryViewKeysAndJumpTo) {
  ASSERT_TRUE(GamePak_Load(SourceFolder() + "/demo/nes/nes-demo.nes"));
  TfrmInspector w;
  w.show();
  auto* pages = Find<QTabWidget>(w, "pgDebug");
  pages->setCurrentIndex(5);
  auto* grid = Find<QTableWidget>(w, "strBUS1");
  EXPECT_EQ(grid->item(1, 0)->text(), "00000000");
  EXPECT_EQ(grid->item(0, 16)->text(), "+f");
  QTest::keyClick(grid, Qt::Key_PageDown, Qt::ControlModifier);
  EXPECT_EQ(w.BusTopRow(), 4096);
  EXPECT_EQ(grid->item(1, 0)->text(), "00010000");
  QTest::keyClick(grid, Qt::Key_PageUp);
  EXPECT_EQ(w.BusTopRow(), 4096 - 16);
  grid->setCurrentCell(16, 16);
  QTest::keyClick(grid, Qt::Key_Right);
  EXPECT_EQ(w.BusTopRow(), 4096 - 15);
  EXPECT_EQ(grid->currentRow(), 16);
  EXPECT_EQ(grid->currentColumn(), 1);
  auto* jump = Find<QLineEdit>(w, "lblJumpTo");
  jump->setFocus();
  QTest::keyClicks(jump, "7e0013");
  EXPECT_EQ(w.BusTopRow(), 0x7E001);
  EXPECT_EQ(grid->currentRow(), 1);
  EXPECT_EQ(grid->currentColumn(), 4);
  EXPECT_EQ(Find<QLineEdit>(w, "lblLabel")->text(), "007e0013");
}

// A breakpoint on the demo's NMI handler stops the frame loop and opens the
// inspector on that line, before the instruction runs; Step runs it, Run
// lets the loop go on.
TEST_F(Inspector, SFCBreakpointOpensTheInspectorOnItsLine) {
  TfrmMain main;
  main.SetFrameLoopRunning(false);
  main.setGeometry(50, 100, 700, 600);  // on the 800x800 offscreen screen
  TfrmInspector w;
  TfrmConsole console;
  main.SetDebuggerWindows(&w, &console);
  ASSERT_TRUE(main.Load_ROM(SourceFolder() + "/demo/sfc/sfc-demo.sfc"));
  TInterruptVector vectors[16];
  ASSERT_EQ(Int_ReadVectors(vectors), 16);
  const uint32_t nmi = vectors[10].Target;  // native-mode nmi
  ASSERT_EQ(std::string(vectors[10].Name), "nmi");
  ASSERT_GE(Brk_Add(nmi, 0, 0), 0);
  Dbg_UpdateHookSlots();
  bool done = false;
  for (int i = 0; i < 10 && !w.isVisible(); i++) main.FormOnIdle(done);
  ASSERT_TRUE(w.isVisible());
  const QPoint offset = w.frameGeometry().center() - main.frameGeometry().center();
  EXPECT_LE(offset.manhattanLength(), 8) << "opened in the middle of the main window";
  EXPECT_EQ(BreakpointHitAddress, nmi);
  auto* listing = Find<QListWidget>(w, "lsbCPU1");
  char want[8];
  std::snprintf(want, sizeof want, "%06x", nmi);
  EXPECT_EQ(listing->currentItem()->text().left(6).toStdString(), want);
  EXPECT_EQ(listing->currentItem()->checkState(), Qt::Checked);
  const std::string pc = Find<QTableWidget>(w, "vleCPU1")->item(5, 1)->text().toStdString();
  EXPECT_EQ(pc, want);
  QTest::mouseClick(Find<QPushButton>(w, "btnStep"), Qt::LeftButton);
  EXPECT_EQ(listing->currentRow(), listing->row(listing->currentItem()));
  EXPECT_NE(Find<QTableWidget>(w, "vleCPU1")->item(5, 1)->text().toStdString(), pc);
  Brk_Clear();
  Dbg_UpdateHookSlots();
  QTest::mouseClick(Find<QPushButton>(w, "btnRun"), Qt::LeftButton);
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(PauseCount, 0u);
  main.SetDebuggerWindows(nullptr, nullptr);
}

}  // namespace
