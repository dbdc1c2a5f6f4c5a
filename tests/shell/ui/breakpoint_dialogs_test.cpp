// The breakpoint list, the add dialog and the interrupt-vector window,
// offscreen, controls by name: the full table, deleting in the middle,
// disabling on close, the add dialog's input rules, and two vectors sharing
// one handler.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "debugger/breakpoints.h"
#include "debugger/windows/breakpoint_dialogs.h"
#include "debugger/windows/inspector.h"
#include "frame/chip.h"
#include "loader/gamepak.h"
#include "tests/support/test_support.h"

using namespace testing_support;

namespace {

// The answers AskAnswer hands back in place of the real add dialog. Add sets both before each
// click, so every add goes through the list's own code with scripted input.
QString AskAddress, AskCount;
// Always reports OK. An empty count string is passed on as given, and the list's parsing decides
// what it means.
bool AskAnswer(QWidget*, QString& address, QString& count) {
  address = AskAddress;
  count = AskCount;
  return true;
}

// SetUp and TearDown both clear the breakpoint table. TearDown also detaches the chips and selects
// sysNone, so a cartridge loaded by one test is gone before the next.
class BreakpointDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    Brk_Clear();
    // Keeps the previous hook so TearDown can restore it after the tests replace it.
    saved_ = TfrmBreakpoints::AskProc;
    TfrmBreakpoints::AskProc = AskAnswer;
  }
  void TearDown() override {
    TfrmBreakpoints::AskProc = saved_;
    Brk_Clear();
    Chip_DetachAll();
    SelectMachine(sysNone);
  }
  void Add(TfrmBreakpoints& d, const char* address, const char* count) {
    AskAddress = address;
    AskCount = count;
    QTest::mouseClick(d.btnAdd, Qt::LeftButton);
  }
  TfrmBreakpoints::TAskProc saved_ = nullptr;
};

TEST_F(BreakpointDialogs, ListAddsRowsAndRefusesDuplicatesAndThe33rd) {
  {
    TfrmBreakpoints d;
    EXPECT_FALSE(d.btnDeleteAll->isEnabled());
    EXPECT_FALSE(d.btnDisableAll->isEnabled());
    EXPECT_FALSE(d.btnEnableAll->isEnabled());
    EXPECT_FALSE(d.btnDelete->isEnabled());
    Add(d, "12ab", "5");
    ASSERT_EQ(d.lstBreakpoints->topLevelItemCount(), 1);
    QTreeWidgetItem* row = d.lstBreakpoints->topLevelItem(0);
    // The address is shown as six hex digits, zero-padded with its case kept: "12ab" becomes
    // "0012ab". The row is checked because the entry is enabled.
    EXPECT_EQ(row->text(0) + "|" + row->text(1) + "|" + row->text(2) + "|" + row->text(3), "0012ab|Break|5|(none)");
    EXPECT_EQ(row->checkState(0), Qt::Checked);
    EXPECT_TRUE(d.btnDeleteAll->isEnabled());
    EXPECT_FALSE(d.btnDelete->isEnabled());
    // "12AB" is the same address read as hex, so it is refused as a duplicate. The row count stays
    // 1 and the first counter of 5 is unchanged.
    Add(d, "12AB", "");
    EXPECT_EQ(d.lstBreakpoints->topLevelItemCount(), 1);
    EXPECT_EQ(BreakpointTable[0].Counter, 5);
    d.accept();
  }
  // These 31 plus the 0x12AB kept from the first dialog fill the table to 32. The add of 0x9999 is
  // then the 33rd and is refused.
  for (uint32_t i = 1; i < 32; i++) Brk_Add(0x8000 + i, 0, 0);
  TfrmBreakpoints d;
  EXPECT_EQ(d.lstBreakpoints->topLevelItemCount(), 32);
  Add(d, "9999", "0");
  EXPECT_EQ(d.lstBreakpoints->topLevelItemCount(), 32);
  EXPECT_EQ(BreakpointCount, 32);
  EXPECT_EQ(Brk_Find(0x9999), -1);
  d.accept();
}

TEST_F(BreakpointDialogs, DeleteOnTheSecondOfThreeShiftsTheThird) {
  for (uint32_t a : {0x100u, 0x200u, 0x300u}) Brk_Add(a, 0, 0);
  TfrmBreakpoints d;
  d.lstBreakpoints->setCurrentItem(d.lstBreakpoints->topLevelItem(1));
  EXPECT_TRUE(d.btnDelete->isEnabled());
  QTest::mouseClick(d.btnDelete, Qt::LeftButton);
  EXPECT_EQ(BreakpointCount, 2);
  EXPECT_EQ(BreakpointTable[1].Address, 0x300u);
  // Deleting row 1 moves 0x300 up in both the table and the list. The selection is lost, so Delete
  // is disabled again.
  EXPECT_EQ(d.lstBreakpoints->topLevelItem(1)->text(0), "000300");
  EXPECT_FALSE(d.btnDelete->isEnabled());
  QTest::mouseClick(d.btnDeleteAll, Qt::LeftButton);
  EXPECT_EQ(BreakpointCount, 0);
  EXPECT_FALSE(d.btnDeleteAll->isEnabled());
  d.accept();
}

// Unchecked rows disable their entries when the list closes, and keep them.
TEST_F(BreakpointDialogs, DisableAllThenCloseKeepsTheEntriesDisabled) {
  Brk_Add(0x100, 0, 0);
  Brk_Add(0x1000200, 0, 0);  // disabled: an unchecked row
  TfrmBreakpoints d;
  EXPECT_EQ(d.lstBreakpoints->topLevelItem(1)->checkState(0), Qt::Unchecked);
  QTest::mouseClick(d.btnDisableAll, Qt::LeftButton);
  // Brk_Find returns 0 while the entry is enabled, 1 once disabled and -1 when absent. Disable All
  // only unchecks rows, and the table changes at Close.
  EXPECT_EQ(Brk_Find(0x100), 0);  // nothing changes before Close
  QTest::mouseClick(d.btnClose, Qt::LeftButton);
  EXPECT_EQ(BreakpointCount, 2);
  EXPECT_EQ(Brk_Find(0x100), 1);
  EXPECT_EQ(Brk_Find(0x200), 1);
  TfrmBreakpoints again;
  // A fresh list reads the disabled state back from the table. Enable All followed by Close makes
  // 0x200 enabled again.
  QTest::mouseClick(again.btnEnableAll, Qt::LeftButton);
  QTest::mouseClick(again.btnClose, Qt::LeftButton);
  EXPECT_EQ(Brk_Find(0x200), 0);
}

TEST_F(BreakpointDialogs, AddDialogTakesHexAddressesAndDecimalCounts) {
  TfrmAddBreakpoint d;
  EXPECT_EQ(d.windowTitle(), "Add Breakpoint");
  EXPECT_FALSE(d.btnOK->isEnabled());
  EXPECT_FALSE(d.btnHelp->isEnabled());
  EXPECT_EQ(d.edtPassCount->text(), "0");
  EXPECT_EQ(d.cmbAction->count(), 1);
  QTest::keyClicks(d.edtAddress, "7g:eF0z1234");
  // Keys that are not hex digits are dropped, case is kept and input stops at six characters:
  // "7g:eF0z1234" becomes "7eF012".
  EXPECT_EQ(d.edtAddress->text(), "7eF012");
  EXPECT_TRUE(d.btnOK->isEnabled());
  d.edtPassCount->clear();
  QTest::keyClicks(d.edtPassCount, "9x1");
  // Only decimal digits get through: "9x1" becomes "91".
  EXPECT_EQ(d.edtPassCount->text(), "91");
  d.edtAddress->clear();
  EXPECT_FALSE(d.btnOK->isEnabled());
}

// In emulation mode irq and brk share $FFFE: a click on either row sets or
// clears the one breakpoint and both boxes follow. A disabled breakpoint
// shows grayed.
TEST_F(BreakpointDialogs, InterruptRowsOfOneTargetChangeTogether) {
  ASSERT_TRUE(GamePak_Load(SourceFolder() + "/demo/sfc/sfc-demo.sfc"));
  TInterruptVector v[16];
  ASSERT_EQ(Int_ReadVectors(v), 16);
  // Vectors 0 and 4 share one handler, so one breakpoint serves both rows.
  ASSERT_EQ(v[4].Target, v[0].Target);
  int other = 1;
  while (other < 16 && v[other].Target == v[0].Target) other++;
  ASSERT_LT(other, 16);
  Brk_Add(v[other].Target | 0x1000000, 0, 0);  // disabled
  TfrmInterrupts d;
  EXPECT_EQ(d.windowTitle(), "Interrupt Table ");
  ASSERT_EQ(d.chkVectors->count(), 16);
  EXPECT_EQ(d.chkVectors->currentRow(), 0);
  EXPECT_EQ(d.chkVectors->item(0)->text().left(6), QString("%1").arg(v[0].Target, 6, 16, QChar('0')));
  EXPECT_EQ(d.chkVectors->item(other)->checkState(), Qt::PartiallyChecked);
  EXPECT_EQ(d.chkVectors->item(0)->checkState(), Qt::Unchecked);
  d.chkVectors->item(0)->setCheckState(Qt::Checked);  // irq
  EXPECT_EQ(Brk_Find(v[0].Target), 0);
  // Checking row 0 adds the breakpoint at the shared target, and row 4 turns checked without being
  // touched.
  EXPECT_EQ(d.chkVectors->item(4)->checkState(), Qt::Checked);  // brk
  d.chkVectors->item(4)->setCheckState(Qt::Unchecked);
  EXPECT_EQ(Brk_Find(v[0].Target), -1);
  EXPECT_EQ(d.chkVectors->item(0)->checkState(), Qt::Unchecked);
  EXPECT_EQ(d.chkVectors->item(other)->checkState(), Qt::PartiallyChecked);
}

// The inspector offers the list wherever its CPU page lists code and the
// vector table on the Super Famicom only.
TEST_F(BreakpointDialogs, InspectorEnablesItsButtonsByMachine) {
  TfrmInspector w;
  ASSERT_TRUE(GamePak_Load(SourceFolder() + "/demo/nes/nes-demo.nes"));
  w.show();
  EXPECT_TRUE(w.btnBreakpoint->isEnabled());
  EXPECT_FALSE(w.btnInterrupt->isEnabled());
  w.hide();
  ASSERT_TRUE(GamePak_Load(SourceFolder() + "/demo/sfc/sfc-demo.sfc"));
  // The cartridge changed while the window was hidden, so the button stays off until show() lists
  // the code again.
  EXPECT_FALSE(w.btnBreakpoint->isEnabled());  // no listing until shown
  w.show();
  EXPECT_TRUE(w.btnBreakpoint->isEnabled());
  EXPECT_TRUE(w.btnInterrupt->isEnabled());
  w.hide();
}

}  // namespace
