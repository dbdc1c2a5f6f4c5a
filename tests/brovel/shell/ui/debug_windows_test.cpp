// Super Brovel's breakpoint list, interrupt-vector window and watchpoint
// window, offscreen: typing and clicking as a user does, the two message
// boxes, Disable, OK and Cancel over the table, vectors that share one
// handler, and the watchpoint table's limit. Modal windows are driven from
// a timer that runs once they are up.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "brovel/core/breakpoints.h"
#include "brovel/core/watchpoints.h"
#include "brovel/shell/ui/breakpoints_window.h"
#include "brovel/shell/ui/interrupts_window.h"
#include "brovel/shell/ui/watchpoint_window.h"
#include "tests/brovel/cart_fixture.h"

namespace {

using namespace brovel;
using brovel_cart_test::Recorder;

// Runs f on the modal window once it is up (the caller then opens it).
void WhenModal(std::function<void(QWidget*)> f, int tries = 200) {
  // Each attempt is a fresh 5 ms single-shot timer, not a blocking wait, so the event loop keeps
  // running while the caller's modal window opens. With the default 200 tries the lambda looks for
  // the window at most 201 times.
  QTimer::singleShot(5, [f, tries] {
    QWidget* window = QApplication::activeModalWidget();
    if (window == nullptr && tries > 0) return WhenModal(f, tries - 1);
    // A failed ASSERT inside the lambda only returns from the lambda, so f is never called.
    ASSERT_NE(window, nullptr) << "no modal window came up";
    f(window);
  });
}

// Uses EXPECT, not ASSERT, so a missing child is reported and null is returned. Callers that
// dereference the result at once ASSERT on it themselves. findChild matches objectName at any
// depth below window.
template <typename T>
T* Find(QWidget* window, const char* name) {
  T* child = window->findChild<T*>(name);
  EXPECT_NE(child, nullptr) << name;
  return child;
}

// Row texts in row order, so a whole list can be compared with one vector in one EXPECT.
std::vector<std::string> Items(const QListWidget* list) {
  std::vector<std::string> texts;
  for (int i = 0; i < list->count(); i++) texts.push_back(list->item(i)->text().toStdString());
  return texts;
}
// Row check states in row order, including PartiallyChecked, which the interrupt window uses for
// disabled entries.
std::vector<Qt::CheckState> Checks(const QListWidget* list) {
  std::vector<Qt::CheckState> states;
  for (int i = 0; i < list->count(); i++) states.push_back(list->item(i)->checkState());
  return states;
}
// Copies the first Count raw entries, flag bits included, so tests can see kBreakpointDisabled as
// stored rather than as shown.
std::vector<uint32_t> Table() {
  return std::vector<uint32_t>(BreakpointTable.Entries, BreakpointTable.Entries + BreakpointTable.Count);
}

// Where a row's check box or its text sits in the list's viewport.
QPoint CheckBoxOf(QListWidget* list, int row) {
  // Builds the style option the list's delegate would paint with, so the style reports where the
  // check indicator sits. Without HasCheckIndicator the style has no indicator rectangle to give.
  // The result is in viewport coordinates, like visualItemRect.
  QStyleOptionViewItem option;
  option.initFrom(list);
  option.rect = list->visualItemRect(list->item(row));
  option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
  option.text = list->item(row)->text();
  return list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list).center();
}
// A point 8 pixels inside the row's right edge at mid height, so a click lands on the item but not
// on its check indicator.
QPoint TextOf(QListWidget* list, int row) {
  const QRect rect = list->visualItemRect(list->item(row));
  return QPoint(rect.right() - 8, rect.center().y());
}

// Both tables are emptied before and after each test, so entries never carry over to the next
// test. TearDown clears them before the base fixture tears down, the reverse of SetUp.
class DebugWindowTest : public brovel_cart_test::CartTest {
 protected:
  void SetUp() override {
    CartTest::SetUp();
    BreakpointTable = TBreakpointTable{};
    WatchpointTable = TWatchpointTable{};
  }
  void TearDown() override {
    BreakpointTable = TBreakpointTable{};
    WatchpointTable = TWatchpointTable{};
    CartTest::TearDown();
  }
  // An ASSERT in a helper only leaves the helper, but it still fails the test. An entry may carry
  // kBreakpointDisabled ORed into the address.
  static void Add(uint32_t entry) { ASSERT_TRUE(Debug_AddBreakpoint(entry)); }
};

// ---- breakpoint list ----

using BrovelBreakpointList = DebugWindowTest;

// A stored disabled bit shows as an unchecked row. The text is six lowercase hex digits without
// the flag, so 0x008000|kBreakpointDisabled shows as an unchecked "008000".
TEST_F(BrovelBreakpointList, BuildsItsControlsAndListsTheTableInOrder) {
  Add(0x7E1234);
  Add(0x008000 | kBreakpointDisabled);
  Add(0xC0FFEE);
  TfrmBreakpoints window;
  EXPECT_EQ(window.windowTitle(), "Breakpoints");
  auto* pages = Find<QTabWidget>(&window, "pcBreakpoints");
  ASSERT_NE(pages, nullptr);
  EXPECT_EQ(pages->count(), 1);
  EXPECT_EQ(pages->widget(0)->objectName(), "ts65816");
  EXPECT_EQ(pages->tabText(0), "W65C816S");
  // Tool tips are compared exactly, including the trailing space in Add's hint. OK and Cancel have
  // an empty tip.
  const struct {
    const char* name;
    const char* caption;
    const char* hint;
  } buttons[] = {{"btnAdd", "Add", "Add breakpoint "},
                 {"btnDelete", "Remove", "Remove breakpoint"},
                 {"btnClearAll", "Disable", "Make all breakpoints non-breaking"},
                 {"btnOk", "OK", ""},
                 {"btnCancel", "Cancel", ""}};
  for (const auto& b : buttons) {
    auto* button = Find<QPushButton>(&window, b.name);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), b.caption) << b.name;
    EXPECT_EQ(button->toolTip(), b.hint) << b.name;
  }
  auto* field = Find<QLineEdit>(&window, "txtAddress");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->toolTip(), "Enter the breakpoint address");
  auto* list = Find<QListWidget>(&window, "chkBreakpoints");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"7e1234", "008000", "c0ffee"}));
  EXPECT_EQ(Checks(list), (std::vector<Qt::CheckState>{Qt::Checked, Qt::Unchecked, Qt::Checked}));
}

TEST_F(BrovelBreakpointList, TheAddressFieldTakesHexDigitsOnlyAndEnterAddsThem) {
  TfrmBreakpoints window;
  window.show();
  const struct {
    const char* typed;
    const char* kept;
    uint32_t added;
    const char* item;
  } cases[] = {
      {"8000", "8000", 0x008000, "008000"},
      {"7eG:f-FzA0", "7efFA0", 0x7EFFA0, "7effa0"},  // other keys dropped, either case
      {"1234567", "123456", 0x123456, "123456"},     // at most six digits
  };
  for (const auto& c : cases) {
    window.txtAddress->setFocus();
    QTest::keyClicks(window.txtAddress, c.typed);
    // The field filters keystrokes. "7eG:f-FzA0" keeps only its hex digits in their typed case,
    // and "1234567" stops at six digits, dropping the last 7.
    EXPECT_EQ(window.txtAddress->text().toStdString(), c.kept) << c.typed;
    QTest::keyClick(window.txtAddress, Qt::Key_Return);
    EXPECT_EQ(Debug_FindBreakpoint(c.added), 0) << c.typed;
    // The new row is appended last and checked. Its text is zero-padded and lowercase, so typed
    // "8000" shows as "008000" and "7efFA0" as "7effa0".
    EXPECT_EQ(window.chkBreakpoints->item(window.chkBreakpoints->count() - 1)->text().toStdString(), c.item);
    EXPECT_EQ(window.chkBreakpoints->item(window.chkBreakpoints->count() - 1)->checkState(), Qt::Checked);
    EXPECT_TRUE(window.txtAddress->text().isEmpty()) << "a successful add empties the field";
  }
  // Entries are stored in the order added and without the disabled bit.
  EXPECT_EQ(Table(), (std::vector<uint32_t>{0x008000, 0x7EFFA0, 0x123456}));
  // An empty field: Enter, Add and Remove do nothing.
  QTest::keyClick(window.txtAddress, Qt::Key_Return);
  window.btnAdd->click();
  window.btnDelete->click();
  EXPECT_EQ(BreakpointTable.Count, 3u);
  // An empty field is not reported as a missing or duplicate breakpoint; no box is shown at all.
  EXPECT_TRUE(Recorder().Messages.empty());
}

TEST_F(BrovelBreakpointList, DuplicateAddsAndAbsentRemovesAreReportedAndChangeNothing) {
  Add(0x00C000 | kBreakpointDisabled);
  TfrmBreakpoints window;
  const struct {
    const char* typed;
    // A pointer to member lets each case pick Add or Remove on the same window.
    QPushButton* TfrmBreakpoints::*button;
    const char* text;
    const char* caption;
  } cases[] = {
      {"c000", &TfrmBreakpoints::btnAdd, "Breakpoint already exists.  ", "Add Breakpoint"},  // present, disabled
      {"C000", &TfrmBreakpoints::btnAdd, "Breakpoint already exists.  ", "Add Breakpoint"},
      {"8000", &TfrmBreakpoints::btnDelete, "Breakpoint does not exist.  ", "Remove Breakpoint"},
  };
  for (const auto& c : cases) {
    // Cleared per case, so the single recorded box belongs to this case. Both "c000" and "C000"
    // hit the disabled 0x00C000 entry: hex case is ignored, and a disabled entry still counts as
    // present.
    Recorder().Messages.clear();
    window.txtAddress->setText(c.typed);
    (window.*c.button)->click();
    ASSERT_EQ(Recorder().Messages.size(), 1u) << c.typed;
    // Texts end in two spaces and are compared exactly, as are caption, icon and buttons.
    EXPECT_EQ(Recorder().Messages[0].Text, c.text);
    EXPECT_EQ(Recorder().Messages[0].Caption, c.caption);
    EXPECT_EQ(Recorder().Messages[0].Icon, HOST_ICON_ERROR);
    EXPECT_EQ(Recorder().Messages[0].Buttons, HOST_BUTTONS_OK);
    EXPECT_EQ(window.txtAddress->text().toStdString(), c.typed) << "the field keeps its text";
    EXPECT_EQ(Table(), (std::vector<uint32_t>{0x00C000 | kBreakpointDisabled}));
    EXPECT_EQ(Items(window.chkBreakpoints), (std::vector<std::string>{"00c000"}));
  }
}

TEST_F(BrovelBreakpointList, RemovingTheMiddleEntryKeepsTheOthersInOrder) {
  Add(0x008000);
  Add(0x009000 | kBreakpointDisabled);
  Add(0x00A000);
  TfrmBreakpoints window;
  // Removing by address finds the entry whatever its disabled bit.
  window.txtAddress->setText("9000");
  window.btnDelete->click();
  EXPECT_EQ(Table(), (std::vector<uint32_t>{0x008000, 0x00A000}));
  EXPECT_EQ(Items(window.chkBreakpoints), (std::vector<std::string>{"008000", "00a000"}));
  EXPECT_TRUE(window.txtAddress->text().isEmpty());
  EXPECT_TRUE(Recorder().Messages.empty());
  // The rows still match the table: toggling the second row changes the second entry.
  window.chkBreakpoints->item(1)->setCheckState(Qt::Unchecked);
  // The row index maps onto the table index after the removal, so unchecking row 1 sets
  // kBreakpointDisabled on 0x00A000, not on a stale entry.
  EXPECT_EQ(Table(), (std::vector<uint32_t>{0x008000, 0x00A000 | kBreakpointDisabled}));
}

TEST_F(BrovelBreakpointList, TheThirtyThirdAddDoesNothingAndSaysNothing) {
  // Fills the table to kBreakpointCapacity with distinct addresses from 0x018000 up, so adding
  // 8000 meets a full table.
  for (uint32_t i = 0; i < kBreakpointCapacity; i++) Add(0x018000 + i);
  TfrmBreakpoints window;
  window.txtAddress->setText("8000");
  window.btnAdd->click();
  EXPECT_EQ(BreakpointTable.Count, kBreakpointCapacity);
  EXPECT_EQ(Debug_FindBreakpoint(0x008000), -1);
  EXPECT_EQ(window.chkBreakpoints->count(), static_cast<int>(kBreakpointCapacity));
  // Unlike a successful add, a refused add leaves the typed text in the field, and no box is
  // shown.
  EXPECT_EQ(window.txtAddress->text(), "8000");
  EXPECT_TRUE(Recorder().Messages.empty());
}

TEST_F(BrovelBreakpointList, ClickingATextCopiesItAndClickingACheckBoxTogglesTheEntryOnly) {
  Add(0x008000);
  Add(0x7E0100);
  TfrmBreakpoints window;
  window.show();
  QListWidget* list = window.chkBreakpoints;
  // A click on a row's text copies it into the field. The Remove that follows shows the copied
  // text works as an address.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, TextOf(list, 1));
  EXPECT_EQ(window.txtAddress->text(), "7e0100");
  window.btnDelete->click();
  EXPECT_EQ(Table(), (std::vector<uint32_t>{0x008000}));

  // A click on the indicator flips only the disabled bit of that entry and does not copy the row's
  // text.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, CheckBoxOf(list, 0));
  EXPECT_EQ(list->item(0)->checkState(), Qt::Unchecked);
  EXPECT_EQ(Table(), (std::vector<uint32_t>{0x008000 | kBreakpointDisabled}));
  EXPECT_TRUE(window.txtAddress->text().isEmpty()) << "the click that toggled a box copies nothing";
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, CheckBoxOf(list, 0));
  EXPECT_EQ(Table(), (std::vector<uint32_t>{0x008000}));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, TextOf(list, 0));
  // The copy-suppression lasts one click only; a later click on the text copies again.
  EXPECT_EQ(window.txtAddress->text(), "008000") << "the next plain click copies again";
}

TEST_F(BrovelBreakpointList, DisableThenOkKeepsEveryEntryDisabled) {
  Add(0x008000);
  Add(0x009000 | kBreakpointDisabled);
  Add(0x00A000);
  // Scheduled before ShowBreakpoints, because that call runs the modal window and returns only
  // after it closes. It returns true here after OK.
  WhenModal([](QWidget* window) {
    Find<QPushButton>(window, "btnClearAll")->click();
    EXPECT_EQ(Checks(Find<QListWidget>(window, "chkBreakpoints")),
              (std::vector<Qt::CheckState>(3, Qt::Unchecked)));
    Find<QPushButton>(window, "btnOk")->click();
  });
  EXPECT_TRUE(ShowBreakpoints(nullptr));
  EXPECT_EQ(Table(), (std::vector<uint32_t>{0x008000 | kBreakpointDisabled, 0x009000 | kBreakpointDisabled,
                                            0x00A000 | kBreakpointDisabled}));
  // Debug_BreakpointAt reports false for entries that carry kBreakpointDisabled.
  for (uint32_t address : {0x008000u, 0x009000u, 0x00A000u})
    EXPECT_FALSE(Debug_BreakpointAt(address)) << "the line runner stops on none of them";
}

TEST_F(BrovelBreakpointList, CancelAndTheCloseBoxPutTheTableBackAsItWas) {
  // Cancel and the window's close box must both end the same way, so each closer runs the same
  // edits.
  const std::function<void(QWidget*)> closers[] = {
      [](QWidget* window) { Find<QPushButton>(window, "btnCancel")->click(); },
      [](QWidget* window) { window->close(); },
  };
  for (const auto& close : closers) {
    // Rebuilt each pass, so both closers start from the same three entries and the same snapshot.
    BreakpointTable = TBreakpointTable{};
    Add(0x008000);
    Add(0x009000 | kBreakpointDisabled);
    Add(0x00A000);
    const std::vector<uint32_t> before = Table();
    // Capturing close by reference is sound because ShowBreakpoints runs the modal loop before
    // this loop iteration ends.
    WhenModal([&close](QWidget* window) {
      auto* field = Find<QLineEdit>(window, "txtAddress");
      auto* list = Find<QListWidget>(window, "chkBreakpoints");
      field->setText("9000");
      Find<QPushButton>(window, "btnDelete")->click();
      field->setText("7e0000");
      Find<QPushButton>(window, "btnAdd")->click();
      list->item(0)->setCheckState(Qt::Unchecked);
      Find<QPushButton>(window, "btnClearAll")->click();
      // Edits reach the live table while the window is open. 0x009000 is gone, 0x7E0000 is
      // appended last, and Disable sets the flag on all three.
      EXPECT_EQ(Table(), (std::vector<uint32_t>{0x008000 | kBreakpointDisabled, 0x00A000 | kBreakpointDisabled,
                                                0x7E0000 | kBreakpointDisabled}));
      close(window);
    });
    // Cancel or close returns false and puts back the table as it was when the window opened.
    EXPECT_FALSE(ShowBreakpoints(nullptr));
    EXPECT_EQ(Table(), before);
  }
}

// ---- interrupt vectors ----

// Handlers of the test image, by vector address: the native NMI and IRQ
// share one routine.
constexpr struct {
  uint16_t vector, handler;
} kHandlers[] = {
    {0xFFE4, 0x8104}, {0xFFE6, 0x8106}, {0xFFE8, 0x8108}, {0xFFEA, 0x8123}, {0xFFEC, 0x810C}, {0xFFEE, 0x8123},
    {0xFFF4, 0x8114}, {0xFFF6, 0x8116}, {0xFFF8, 0x8118}, {0xFFFA, 0x811A}, {0xFFFC, 0x8000}, {0xFFFE, 0x811E},
};

class BrovelInterruptVectors : public DebugWindowTest {
 protected:
  void LoadVectors() {
    // Vector addresses map into the LoRom image at address minus 0x8000, so 0xFFFC is written at
    // offset 0x7FFC. The low byte goes first.
    std::vector<uint8_t> image = brovel_cart_test::LoRom(0x20000);
    for (const auto& h : kHandlers) {
      image[h.vector - 0x8000] = static_cast<uint8_t>(h.handler);
      image[h.vector - 0x8000 + 1] = static_cast<uint8_t>(h.handler >> 8);
    }
    // Recomputed after patching, because the vector bytes changed the image's sum.
    brovel_cart_test::FixChecksum(image, 0x7FC0);
    Load("vectors.sfc", image);
    ASSERT_EQ(Cart.GameLoaded, 1);
  }
};

TEST_F(BrovelInterruptVectors, ListsTheHandlersInVectorOrderWithoutTouchingTheBus) {
  LoadVectors();
  Add(0x00811A);
  Add(0x008104 | kBreakpointDisabled);
  Bus.OpenBusValue = 0x5A;
  LineClock = 100;
  TfrmInterrupts window;
  EXPECT_EQ(window.windowTitle(), "Interrupt Vectors");
  EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(window.chkInterrupt->objectName(), "chkInterrupt");
  EXPECT_EQ(window.chkInterrupt->toolTip(), "Click the checkbox to add/remove a CPU breakpoint");
  window.show();
  // Rows run from the highest vector down. Row 0 is 0xFFFE → 811e and row 11 is 0xFFE4 → 8104.
  // 0xFFF0 and 0xFFF2 have no rows, so only 12 rows appear.
  EXPECT_EQ(Items(window.chkInterrupt), (std::vector<std::string>{"00811e", "008000", "00811a", "008118", "008116",
                                                                  "008114", "008123", "00810c", "008123", "008108",
                                                                  "008106", "008104"}));
  std::vector<Qt::CheckState> states(12, Qt::Unchecked);
  // Row 2 is vector 0xFFFA → 0x811A, an enabled entry, so it is Checked. Row 11 is 0xFFE4 →
  // 0x8104, a disabled entry, so it is PartiallyChecked.
  states[2] = Qt::Checked;
  states[11] = Qt::PartiallyChecked;
  EXPECT_EQ(Checks(window.chkInterrupt), states);
  EXPECT_TRUE(window.chkInterrupt->isEnabled());
  // The window reads the vectors without bus side effects: the open-bus value and LineClock keep
  // their set values.
  EXPECT_EQ(Bus.OpenBusValue, 0x5A) << "reading the vectors leaves the open-bus latch";
  EXPECT_EQ(LineClock, 100) << "and charges no time";
}

TEST_F(BrovelInterruptVectors, VectorsSharingAHandlerShowOneStateAndMakeOneEntry) {
  LoadVectors();
  TfrmInterrupts window;
  window.show();
  QListWidget* list = window.chkInterrupt;
  // Following the row order, row 6 is vector 0xFFEE and row 8 is 0xFFEA. Both point at 0x8123.
  const int irq = 6, nmi = 8;
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, CheckBoxOf(list, nmi));
  // One click on either twin makes a single bank-0 entry, and both rows show it checked.
  EXPECT_EQ(Table(), (std::vector<uint32_t>{0x008123}));
  EXPECT_EQ(list->item(irq)->checkState(), Qt::Checked);
  EXPECT_EQ(list->item(nmi)->checkState(), Qt::Checked);
  // Unchecking the other twin removes that same single entry.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, CheckBoxOf(list, irq));
  EXPECT_EQ(BreakpointTable.Count, 0u);
  EXPECT_EQ(list->item(irq)->checkState(), Qt::Unchecked);
  EXPECT_EQ(list->item(nmi)->checkState(), Qt::Unchecked);
}

TEST_F(BrovelInterruptVectors, ADisabledHandlerShowsGrayedAndOneClickRemovesIt) {
  LoadVectors();
  Add(0x008000);
  Add(0x008116 | kBreakpointDisabled);
  TfrmInterrupts window;
  window.show();
  // Row 4 is vector 0xFFF6 → 0x8116, which was added disabled.
  const int emulationBreak = 4;
  ASSERT_EQ(window.chkInterrupt->item(emulationBreak)->checkState(), Qt::PartiallyChecked);
  QTest::mouseClick(window.chkInterrupt->viewport(), Qt::LeftButton, {},
                    CheckBoxOf(window.chkInterrupt, emulationBreak));
  EXPECT_EQ(window.chkInterrupt->item(emulationBreak)->checkState(), Qt::Unchecked);
  // Clicking a grayed row removes the entry rather than enabling it; other entries stay.
  EXPECT_EQ(Table(), (std::vector<uint32_t>{0x008000}));
}

TEST_F(BrovelInterruptVectors, AFullTableLeavesTheItemAndItsTwinUnchecked) {
  LoadVectors();
  for (uint32_t i = 0; i < kBreakpointCapacity; i++) Add(0x018000 + i);
  TfrmInterrupts window;
  window.show();
  // Row 6 (0xFFEE → 0x8123) with a full table: no entry is made, row 8 stays unchecked too, and no
  // box is shown.
  QTest::mouseClick(window.chkInterrupt->viewport(), Qt::LeftButton, {}, CheckBoxOf(window.chkInterrupt, 6));
  EXPECT_EQ(window.chkInterrupt->item(6)->checkState(), Qt::Unchecked);
  EXPECT_EQ(window.chkInterrupt->item(8)->checkState(), Qt::Unchecked);
  EXPECT_EQ(Debug_FindBreakpoint(0x008123), -1);
  EXPECT_TRUE(Recorder().Messages.empty());
}

TEST_F(BrovelInterruptVectors, WithoutACartridgeTheListIsEmptyAndDisabled) {
  ASSERT_EQ(Cart.GameLoaded, 0);
  // seen proves the lambda actually ran before ShowInterrupts returned.
  bool seen = false;
  WhenModal([&seen](QWidget* window) {
    auto* list = Find<QListWidget>(window, "chkInterrupt");
    EXPECT_EQ(list->count(), 0);
    EXPECT_FALSE(list->isEnabled());
    seen = true;
    window->close();
  });
  ShowInterrupts(nullptr);
  EXPECT_TRUE(seen);
}

// ---- watchpoints ----

using BrovelWatchpointWindow = DebugWindowTest;

struct TWatchSeen {
  std::string caption;
  // enabled starts true, so only the window's own boxes can make it false.
  bool write = false, read = false, trace = false, enabled = true;
};

// Opens the window for the address and records what it showed.
TWatchSeen DoubleClick(uint32_t address) {
  // Inspection is scheduled first, then ShowWatchpoint opens the modal window; the lambda reads it
  // and closes it. enabled is true if any one of the three boxes is enabled.
  TWatchSeen seen;
  WhenModal([&seen](QWidget* window) {
    seen.caption = window->windowTitle().toStdString();
    auto* write = Find<QCheckBox>(window, "CheckBox1");
    auto* read = Find<QCheckBox>(window, "CheckBox2");
    auto* trace = Find<QCheckBox>(window, "CheckBox3");
    seen.write = write->isChecked();
    seen.read = read->isChecked();
    seen.trace = trace->isChecked();
    seen.enabled = write->isEnabled() || read->isEnabled() || trace->isEnabled();
    EXPECT_EQ(write->text(), "Write");
    EXPECT_EQ(read->text(), "Read");
    EXPECT_EQ(trace->text(), "Trace");
    window->close();
  });
  ShowWatchpoint(nullptr, address);
  return seen;
}

TEST_F(BrovelWatchpointWindow, ADoubleClickStoresOneEntryForTheAddressAndShowsItAgain) {
  const TWatchSeen first = DoubleClick(0x7E00AB);
  EXPECT_EQ(first.caption, "Add Watch: 7E00AB");
  EXPECT_FALSE(first.write || first.read || first.trace);
  EXPECT_FALSE(first.enabled) << "the attributes cannot be changed";
  ASSERT_EQ(WatchpointTable.Count, 1u);
  EXPECT_EQ(WatchpointTable.Entries[0], 0x7E00ABu);
  DoubleClick(0x7E00AB);
  // The second call finds the existing entry and does not append.
  EXPECT_EQ(WatchpointTable.Count, 1u) << "a second double click rewrites the entry in place";
  // An entry's bits are shown and kept; the address wraps at 24 bits.
  WatchpointTable.Entries[0] |= kWatchRead | kWatchTrace;
  // 0x17E00AB loses the bits above 24 and becomes 0x7E00AB. The caption shows six uppercase
  // digits. The read and trace bits set directly in the table come back checked and stay stored.
  const TWatchSeen again = DoubleClick(0x17E00AB);
  EXPECT_EQ(again.caption, "Add Watch: 7E00AB");
  EXPECT_TRUE(again.read && again.trace && !again.write);
  EXPECT_EQ(WatchpointTable.Count, 1u);
  EXPECT_EQ(WatchpointTable.Entries[0], 0x7E00ABu | kWatchRead | kWatchTrace);
}

TEST_F(BrovelWatchpointWindow, AfterTwoHundredFiftySixAddressesTheNextIsNotStoredButTheWindowOpens) {
  // Fills the table to kWatchpointCapacity with distinct addresses from 0x010000 up.
  for (uint32_t i = 0; i < kWatchpointCapacity; i++) ASSERT_TRUE(Watchpoint_Add(0x010000 + i));
  // With the table full the window still opens with its caption, but nothing is stored.
  const TWatchSeen seen = DoubleClick(0x00ABCD);
  EXPECT_EQ(seen.caption, "Add Watch: 00ABCD");
  EXPECT_EQ(WatchpointTable.Count, kWatchpointCapacity);
  EXPECT_EQ(Watchpoint_Find(0x00ABCD), -1);
}

}  // namespace
