/*
 * Builds and runs the interrupt-vector window. The constructor sets the row names down the left
 * and a checkable list that wraps into two columns. Each time the window is shown, the vectors are
 * read again with Interrupts_ReadVector, and each item's handler is stored in VectorTarget at the
 * item's list position. Checking an item toggles a breakpoint with Breakpoints_Toggle and copies
 * the new state to every item that has the same handler. filling_ makes sure that check changes
 * made by the code itself are not taken as clicks.
 */
#include "brovel/shell/ui/interrupts_window.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>

#include "brovel/core/gamepak.h"
#include "brovel/shell/breakpoint_rules.h"
#include "brovel/shell/ui/breakpoints_window.h"

namespace brovel {

namespace {

// Height shared by each list row and each row label, so the names on the left line up with the
// items beside them.
constexpr int kRowHeight = 18;

}  // namespace

TfrmInterrupts::TfrmInterrupts(QWidget* parent) : QDialog(parent) {
  setObjectName("frmInterrupts");
  setWindowTitle("Interrupt Vectors");
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);

  chkInterrupt = new QListWidget;
  chkInterrupt->setObjectName("chkInterrupt");
  chkInterrupt->setToolTip("Click the checkbox to add/remove a CPU breakpoint");
  chkInterrupt->setFont(QFont("Courier New", 9));
  // Items run down the first column and wrap into the second after six.
  chkInterrupt->setFlow(QListView::TopToBottom);
  chkInterrupt->setWrapping(true);
  chkInterrupt->setResizeMode(QListView::Adjust);
  chkInterrupt->setUniformItemSizes(true);
  chkInterrupt->setGridSize(QSize(110, kRowHeight));
  // Room for two 110-pixel grid columns and kVectorCount/2 rows: with twelve vectors the height is
  // 6 × 18 + 8 = 116 pixels. This is what makes the list wrap into its second column after six
  // items.
  chkInterrupt->setFixedSize(2 * 110 + 8, (kVectorCount / 2) * kRowHeight + 8);
  chkInterrupt->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  chkInterrupt->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  auto* layout = new QGridLayout(this);
  layout->setVerticalSpacing(0);
  auto* emulation = new QLabel("W65C02S");
  auto* native = new QLabel("W65C816S");
  auto* headings = new QHBoxLayout;
  headings->addWidget(emulation);
  headings->addWidget(native);
  layout->addLayout(headings, 0, 1);
  auto* rows = new QVBoxLayout;
  rows->setSpacing(0);
  rows->setContentsMargins(0, 0, 0, 8);
  // One fixed-height label per entry of kVectorRowName, stacked in grid column 0 to the left of
  // the list.
  for (const char* name : kVectorRowName) {
    auto* label = new QLabel(name);
    label->setFixedHeight(kRowHeight);
    rows->addWidget(label);
  }
  layout->addLayout(rows, 1, 0);
  layout->addWidget(chkInterrupt, 1, 1);

  // itemChanged also fires when the code calls setCheckState, so the handler has to tell real
  // clicks from fills by looking at filling_.
  connect(chkInterrupt, &QListWidget::itemChanged, this, &TfrmInterrupts::chkInterruptClickCheck);
}

void TfrmInterrupts::showEvent(QShowEvent* event) {
  // The list is filled before the base class shows the window, so it is complete when it first
  // appears.
  FormShow();
  QDialog::showEvent(event);
}

void TfrmInterrupts::FormShow() {
  // Raised while items are built, so that the setCheckState in AddVector does not reach
  // chkInterruptClickCheck and toggle a breakpoint.
  filling_ = true;
  if (Cart.GameLoaded == 1) {
    chkInterrupt->clear();
    for (uint16_t vector : kVectorAddress) AddVector(vector);
    chkInterrupt->setEnabled(true);
  } else {
    chkInterrupt->setEnabled(false);
  }
  filling_ = false;
}

void TfrmInterrupts::AddVector(uint16_t vectorAddress) {
  // The new item's row number becomes its slot in VectorTarget, which keeps items and handlers
  // paired by position. FormShow clears the list first, so the slots start at 0.
  const int index = chkInterrupt->count();
  const uint32_t target = Interrupts_ReadVector(vectorAddress);
  VectorTarget[index] = target;
  auto* item = new QListWidgetItem(QString::fromStdString(Breakpoints_ItemText(target)));
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  // The starting box state comes from the breakpoint table's current entry for this handler.
  item->setCheckState(BreakpointBoxOf(target));
  chkInterrupt->addItem(item);
}

void TfrmInterrupts::chkInterruptClickCheck(QListWidgetItem* item) {
  if (filling_) return;
  const int index = chkInterrupt->row(item);
  // A row without a VectorTarget slot is ignored.
  if (index < 0 || index >= kVectorCount) return;
  const uint32_t target = VectorTarget[index];
  // The state Breakpoints_Toggle returns becomes the new state: true is checked, false is
  // unchecked.
  const Qt::CheckState state = Breakpoints_Toggle(target) ? Qt::Checked : Qt::Unchecked;
  // Every vector with the same handler follows.
  filling_ = true;
  for (int i = 0; i < chkInterrupt->count(); i++)
    if (VectorTarget[i] == target) chkInterrupt->item(i)->setCheckState(state);
  filling_ = false;
}

// The window is a stack object: exec blocks until it closes, and the window is destroyed on
// return, so nothing outlives the call.
void ShowInterrupts(QWidget* parent) {
  TfrmInterrupts window(parent);
  window.exec();
}

}  // namespace brovel
