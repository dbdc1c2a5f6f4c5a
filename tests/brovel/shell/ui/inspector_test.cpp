// Super Brovel's state inspector window (BrovelInspectorWindow), offscreen:
// the stop on a breakpoint (modal, Step inside it, Run goes on), pause and
// resume from the menu entry, tabs by image kind, the listing's boxes, the
// register grids and the memory page's keys and Jump to field.
#include "brovel/shell/ui/inspector.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

#include "brovel/core/apu.h"
#include "brovel/core/breakpoints.h"
#include "brovel/core/cpu.h"
#include "brovel/core/frameloop.h"
#include "brovel/core/gamepak.h"
#include "brovel/core/io.h"
#include "brovel/core/pcb.h"
#include "brovel/core/tracelog.h"
#include "brovel/core/wram.h"
#include "brovel/shell/inspector_state.h"
#include "tests/brovel/chip_fixture.h"
#include "tests/shell/ui/clipped_texts.h"

namespace brovel_test {
namespace {

using namespace brovel;

class BrovelInspectorWindow : public ChipMachine {
 protected:
  void SetUp() override {
    ChipMachine::SetUp();
    BreakpointTable = TBreakpointTable{};
    FrameLoop.PauseCount = 0;
    Inspector_Install(nullptr);
  }
  void TearDown() override {
    Inspector_Uninstall();
    BreakpointTable = TBreakpointTable{};
    InspectorHooks = TInspectorHooks{};
    ChipMachine::TearDown();
    // The windows tested after these start with nothing loaded.
    Cart = TCartState{};
    FrameLoop.PauseCount = 0;
    FrameLoop.TitleShowsRunning = 0;
  }
  // A plain LoROM image whose reset runs the bytes from $00:8000.
  void LoadProgram(const std::vector<uint8_t>& code) {
    std::vector<uint8_t> image = ChipImage(0x20000, 0x20, 0x00);
    for (size_t i = 0; i < code.size(); i++) image[i] = code[i];
    LoadImage(image, kChipNone);
  }
  static QString Cell(QTableWidget* grid, int row, int column) { return grid->item(row, column)->text(); }
};

// A breakpoint stops the frame loop in the inspector, shown modally with
// the machine paused; Step runs inside the stop; Run closes it and the
// frame goes on from where the step left the processor.
TEST_F(BrovelInspectorWindow, BreakpointOpensItModallyAndRunContinues) {
  // $8000 nop; $8001 nop; $8002 inx; $8003 bra $8003
  LoadProgram({0xEA, 0xEA, 0xE8, 0x80, 0xFE});
  Debug_AddBreakpoint(0x008001);
  struct TSeen {
    bool Modal = false;
    int32_t Pause = 0;
    QString FirstLine, Selected;
    uint16_t PcAfterStep = 0;
    int Stops = 0;
  } seen;
  QTimer::singleShot(0, [&] {
    TfrmInspector* w = frmInspector;
    seen.Stops++;
    seen.Modal = w->isVisible() && w->isModal();
    seen.Pause = FrameLoop.PauseCount;
    seen.FirstLine = w->chkCPU->item(0)->text();
    QTest::mouseClick(w->btnStep, Qt::LeftButton);
    seen.PcAfterStep = SCPU.PC;
    seen.Selected = w->chkCPU->currentItem()->text();
    QTest::mouseClick(w->btnClose, Qt::LeftButton);
  });
  EXPECT_TRUE(FrameLoop_RunFrame());
  EXPECT_EQ(seen.Stops, 1);
  EXPECT_TRUE(seen.Modal);
  EXPECT_EQ(seen.Pause, 1);
  EXPECT_EQ(seen.FirstLine, "008001 nop     ");
  EXPECT_EQ(seen.PcAfterStep, 0x8002);
  EXPECT_EQ(seen.Selected, "008002 inx     ");
  EXPECT_FALSE(frmInspector->isVisible());
  EXPECT_EQ(FrameLoop.PauseCount, 0);
  EXPECT_EQ(Inspector.InspectorVisible, 0);
  EXPECT_EQ(SCPU.PC, 0x8003);  // the frame ran on into the loop
  EXPECT_EQ(SCPU.X & 0xFF, 1);
}

// The menu entry shows it (pausing the machine) and hides it again.
TEST_F(BrovelInspectorWindow, MenuEntryPausesAndResumes) {
  LoadProgram({0x80, 0xFE});
  EXPECT_TRUE(FrameLoop_RunFrame());
  EXPECT_STREQ(FrameLoop.Title, "Super Brovel [Running]");
  Inspector_ShowHide();
  EXPECT_TRUE(frmInspector->isVisible());
  EXPECT_FALSE(frmInspector->isModal());
  EXPECT_EQ(FrameLoop.PauseCount, 1);
  EXPECT_EQ(Inspector.InspectorVisible, 1);
  EXPECT_FALSE(FrameLoop_RunFrame());
  EXPECT_STREQ(FrameLoop.Title, "Super Brovel [Stopped]");
  QTest::mouseClick(frmInspector->btnClose, Qt::LeftButton);
  EXPECT_FALSE(frmInspector->isVisible());
  EXPECT_EQ(FrameLoop.PauseCount, 0);
  EXPECT_TRUE(FrameLoop_RunFrame());
  EXPECT_STREQ(FrameLoop.Title, "Super Brovel [Running]");
}

// Tabs by image kind, the buttons by whether a cartridge is loaded, and
// the "??" rows that nothing fills.
TEST_F(BrovelInspectorWindow, TabsAndButtonsByImage) {
  TfrmInspector* w = frmInspector;
  Inspector_ShowHide();
  EXPECT_FALSE(w->btnStep->isEnabled());
  EXPECT_FALSE(w->btnBreakpoint->isEnabled());
  EXPECT_FALSE(w->btnInterrupt->isEnabled());
  EXPECT_FALSE(w->btnTrace->isEnabled());  // no trace file in the tests
  EXPECT_EQ(w->chkCPU->count(), 0);
  EXPECT_EQ(w->chkCPU->palette().color(QPalette::Base), w->palette().color(QPalette::Button));
  Inspector_ShowHide();
  struct Case {
    uint8_t NesMode, Chip;
    std::vector<QString> Tabs;
  };
  const Case cases[] = {
      {0, kChipNone, {"W65C816S", "SPC700", "PPU", "CPU", "BUS"}},
      {1, kChipNone, {"W65C816S", "PPU", "BUS"}},
      {0, kChipSa1, {"W65C816S", "SPC700", "SA1", "PPU", "CPU", "BUS"}},
      {0, kChipSuperFx, {"W65C816S", "SPC700", "SUPER-FX", "PPU", "CPU", "BUS"}},
  };
  LoadProgram({0x80, 0xFE});
  for (const Case& c : cases) {
    Cart.NesMode = c.NesMode;
    Cart.CartChipType = c.Chip;
    Inspector_ShowHide();
    std::vector<QString> tabs;
    for (int i = 0; i < w->pgDebug->count(); i++)
      if (w->pgDebug->isTabVisible(i)) tabs.push_back(w->pgDebug->tabText(i));
    EXPECT_EQ(tabs, c.Tabs) << int(c.NesMode) << " " << int(c.Chip);
    Inspector_ShowHide();
  }
  Cart.NesMode = 0;
  Cart.CartChipType = kChipNone;
  TCPURegs r{};
  CPU_GetRegisters(r);
  r.P = 0x34;  // emulation mode with the break bit
  CPU_SetRegisters(r);
  Inspector_ShowHide();
  EXPECT_TRUE(w->btnStep->isEnabled());
  EXPECT_EQ(w->chkCPU->count(), 64);
  EXPECT_EQ(w->chkCPU->palette().color(QPalette::Base), w->palette().color(QPalette::Base));
  EXPECT_EQ(Cell(w->strCPU, 7, 0), "P");
  EXPECT_EQ(Cell(w->strCPU, 7, 1), "34 E+");
  EXPECT_EQ(Cell(w->strCPU, 5, 1), "008000");
  EXPECT_EQ(Cell(w->strPPU1, 4, 0), "2104 OAMDATA");
  EXPECT_EQ(Cell(w->strPPU1, 4, 1), "??");
  EXPECT_EQ(Cell(w->strPPU, 7, 1), "??");
  EXPECT_EQ(Cell(w->strDMA, 1, 5), "XX");
}

// The sound CPU's page shows its registers as they stand, not as the
// listing from its PC on leaves the disassembly's: every cell of the
// register and I/O grids, when the page is shown and after a Step, with
// the listing's selected line at the PC shown.
TEST_F(BrovelInspectorWindow, SoundCpuPageShowsTheRegistersAsTheyStand) {
  LoadProgram({0x80, 0xFE});
  EXPECT_TRUE(FrameLoop_RunFrame());
  Apu.A = 0x12;
  Apu.X = 0x34;
  Apu.Y = 0x56;
  Apu.SP = 0xE9;
  Apu.N = Apu.C = 1;
  TfrmInspector* w = frmInspector;
  Inspector_ShowHide();
  w->pgDebug->setCurrentWidget(w->tabAPU);
  const auto expectCells = [&] {
    const std::pair<const char*, std::string> registers[] = {
        {"A", Inspector_Hex(Apu.A, 2)},           {"X", Inspector_Hex(Apu.X, 2)},
        {"Y", Inspector_Hex(Apu.Y, 2)},           {"SP", Inspector_Hex(0x100 + Apu.SP, 4)},
        {"PC", Inspector_Hex(Apu.PC, 4)},         {"P", Inspector_Hex(APU_PackPSW(), 2)}};
    for (int r = 0; r < 6; r++) {
      EXPECT_EQ(Cell(w->strAPU, r, 0), registers[r].first);
      EXPECT_EQ(Cell(w->strAPU, r, 1).toStdString(), registers[r].second) << registers[r].first;
    }
    for (int r = 0; r < 16; r++)
      EXPECT_EQ(Cell(w->strSPCREG, r, 1).toStdString(), Inspector_Hex(Apu.Io[r], 2)) << r;
    ASSERT_NE(w->chkSPC700->currentItem(), nullptr);
    EXPECT_EQ(w->chkSPC700->currentItem()->text().left(4).toUpper().toStdString(), Inspector_Hex(Apu.PC, 4));
  };
  expectCells();
  // Steps until the sound CPU, caught up with the S-CPU, has moved on.
  const uint16_t pc = Apu.PC;
  for (int i = 0; i < 50 && Apu.PC == pc; i++) QTest::mouseClick(w->btnStep, Qt::LeftButton);
  ASSERT_NE(Apu.PC, pc);
  expectCells();
}

// Every page of each image kind shows its texts whole, its grids' columns
// in view; opened from a main window in the screen's corner, the window
// stays on the screen.
TEST_F(BrovelInspectorWindow, EveryPageShowsItsTextsWholeOnTheScreen) {
  QWidget main;
  const QRect screen = main.screen()->availableGeometry();
  main.setGeometry(screen.left(), screen.top(), 200, 150);
  Inspector_Uninstall();
  Inspector_Install(&main);
  LoadProgram({0x80, 0xFE});
  for (const uint8_t chip : {kChipNone, kChipSa1, kChipSuperFx}) {
    SCOPED_TRACE(int(chip));
    Cart.CartChipType = chip;
    Inspector_ShowHide();
    TfrmInspector* w = frmInspector;
    EXPECT_TRUE(screen.contains(w->frameGeometry())) << w->frameGeometry().x() << "," << w->frameGeometry().y();
    for (int page = 0; page < w->pgDebug->count(); page++) {
      if (!w->pgDebug->isTabVisible(page)) continue;
      SCOPED_TRACE(w->pgDebug->tabText(page).toStdString());
      w->pgDebug->setCurrentIndex(page);
      QApplication::processEvents();
      EXPECT_EQ(ui_test::ClippedTexts(w->pgDebug->widget(page)), "");
    }
    Inspector_ShowHide();
  }
  Cart.CartChipType = kChipNone;
}

// Trace: enabled only with a trace file; the caption follows the switch,
// and switching off after lines were written ends the trace in the file.
TEST_F(BrovelInspectorWindow, TraceButton) {
  LoadProgram({0x80, 0xFE});
  const std::string log = Path("trace.log");
  ASSERT_TRUE(TraceLog_Open(log));
  TfrmInspector* w = frmInspector;
  Inspector_ShowHide();
  ASSERT_TRUE(w->btnTrace->isEnabled());
  QTest::mouseClick(w->btnTrace, Qt::LeftButton);
  EXPECT_EQ(w->btnTrace->text(), "Trace CPU");
  EXPECT_EQ(TraceLog.TraceEnabled, 1);
  EXPECT_EQ(TraceLog.TraceState, 1);
  TraceLog.TraceState = 2;  // a line was written
  QTest::mouseClick(w->btnTrace, Qt::LeftButton);
  EXPECT_EQ(w->btnTrace->text(), "Trace");
  EXPECT_EQ(TraceLog.TraceEnabled, 0);
  EXPECT_EQ(TraceLog.TraceState, 0);
  TraceLog_Close();
  const std::vector<uint8_t> text = testing_support::ReadFile(log);
  EXPECT_EQ(std::string(text.begin(), text.end()), "CPU Trace Stopped.\r\n\r\n");
}

// Grayed boxes for disabled entries; a click on one deletes it; the
// Breakpoints button's Cancel puts the table back.
TEST_F(BrovelInspectorWindow, ListingBoxesAndTheBreakpointList) {
  LoadProgram({0xEA, 0xEA, 0xEA, 0x80, 0xFE});
  Debug_AddBreakpoint(0x008000);
  Debug_AddBreakpoint(0x008001 | kBreakpointDisabled);
  TfrmInspector* w = frmInspector;
  Inspector_ShowHide();
  EXPECT_EQ(w->chkCPU->item(0)->checkState(), Qt::Checked);
  EXPECT_EQ(w->chkCPU->item(1)->checkState(), Qt::PartiallyChecked);
  EXPECT_EQ(w->chkCPU->item(2)->checkState(), Qt::Unchecked);
  w->chkCPU->item(1)->setCheckState(Qt::Checked);  // the user's click
  EXPECT_EQ(w->chkCPU->item(1)->checkState(), Qt::Unchecked);
  EXPECT_EQ(Debug_FindBreakpoint(0x008001), -1);
  w->chkCPU->item(2)->setCheckState(Qt::Checked);
  EXPECT_EQ(Debug_FindBreakpoint(0x008002), 0);

  static bool answer = false;
  InspectorHooks.ShowBreakpoints = [](QWidget*) {
    BreakpointTable = TBreakpointTable{};
    return answer;
  };
  QTest::mouseClick(w->btnBreakpoint, Qt::LeftButton);  // Cancel
  EXPECT_EQ(BreakpointTable.Count, 2u);
  EXPECT_EQ(w->chkCPU->item(0)->checkState(), Qt::Checked);
  answer = true;
  QTest::mouseClick(w->btnBreakpoint, Qt::LeftButton);  // OK
  EXPECT_EQ(BreakpointTable.Count, 0u);
  EXPECT_EQ(w->chkCPU->item(0)->checkState(), Qt::Unchecked);
  // The interrupt vector window's changes show once it closes.
  InspectorHooks.ShowInterrupts = [](QWidget*) { Debug_AddBreakpoint(0x008002 | kBreakpointDisabled); };
  QTest::mouseClick(w->btnInterrupt, Qt::LeftButton);
  EXPECT_EQ(w->chkCPU->item(2)->checkState(), Qt::PartiallyChecked);
}

// The memory page: Page Down / Up by 256 bytes, with Ctrl by a bank (bank
// 0 wraps to $FF), and the Jump to field.
TEST_F(BrovelInspectorWindow, MemoryPageKeysAndJumpTo) {
  LoadProgram({0x80, 0xFE});
  TfrmInspector* w = frmInspector;
  Inspector_ShowHide();
  w->pgDebug->setCurrentWidget(w->tabMAP);
  QTableWidget* grid = w->strMemory;
  auto top = [&] { return grid->verticalHeaderItem(0)->text(); };
  EXPECT_EQ(top(), "000000");
  EXPECT_EQ(Cell(grid, 0, 0).toStdString(), Inspector_Hex(WorkRAM[0], 2));
  EXPECT_EQ(grid->horizontalHeaderItem(15)->text(), "+F");
  struct Step {
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
    const char* Top;
  };
  const Step steps[] = {{Qt::Key_PageDown, Qt::NoModifier, "000100"},
                        {Qt::Key_PageUp, Qt::NoModifier, "000000"},
                        {Qt::Key_PageUp, Qt::ControlModifier, "ff0000"},
                        {Qt::Key_PageDown, Qt::ControlModifier, "000000"},
                        {Qt::Key_PageDown, Qt::ControlModifier | Qt::ShiftModifier, "000100"}};
  for (const Step& s : steps) {
    QTest::keyClick(grid, s.Key, s.Modifiers);
    EXPECT_EQ(top(), s.Top);
  }
  // Left in column 1 of row 1 scrolls up one row and selects column 16.
  grid->setCurrentCell(0, 0);
  QTest::keyClick(grid, Qt::Key_Left);
  EXPECT_EQ(top(), "0000f0");
  EXPECT_EQ(grid->currentColumn(), 15);
  EXPECT_EQ(grid->currentRow(), 0);

  w->lblJumpTo->clear();
  QTest::keyClicks(w->lblJumpTo, "7e123g4");  // g is refused
  EXPECT_EQ(w->lblJumpTo->text(), "7e1234");
  EXPECT_EQ(top(), "7e1230");
  EXPECT_EQ(grid->currentRow(), 0);
  EXPECT_EQ(grid->currentColumn(), 4);
  EXPECT_EQ(Inspector.MemoryBaseRow, 0x7E123u);

  // A double click on a byte asks the watchpoint window for its address.
  static uint32_t watched = 0;
  InspectorHooks.EditWatchpoint = [](QWidget*, uint32_t address) { watched = address; };
  emit grid->cellDoubleClicked(2, 3);
  EXPECT_EQ(watched, 0x7E1253u);

  // Showing the page reads through the peek: $4210's flag stays set.
  IO.RDNMI |= 0x80;
  w->lblJumpTo->setText("4210");
  EXPECT_EQ(top(), "004210");
  EXPECT_EQ(IO.RDNMI & 0x80, 0x80);
}

}  // namespace
}  // namespace brovel_test
