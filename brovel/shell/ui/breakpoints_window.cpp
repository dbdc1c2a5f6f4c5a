/*
 * Builds the breakpoint dialog and keeps its check list in step with BreakpointTable. Each add,
 * remove and toggle goes straight to the table and changes the list alike, so row i stays table
 * entry i. filling_ mutes the check handler while code sets boxes. ClickCopiesText lets a toggling
 * click skip copying the item's text. ShowBreakpoints makes all edits undoable by restoring the
 * saved table unless the dialog closes with OK.
 */
#include "brovel/shell/ui/breakpoints_window.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

#include "brovel/core/breakpoints.h"
#include "brovel/shell/breakpoint_rules.h"
#include "platform/host.h"

namespace brovel {

namespace {

QPushButton* Button(const char* name, const char* caption, const char* hint) {
  auto* b = new QPushButton(caption);
  b->setObjectName(name);
  b->setToolTip(hint);
  // No default button: Enter in the address field adds, nothing else.
  b->setAutoDefault(false);
  return b;
}

uint32_t FieldValue(const QLineEdit* field) {
  return Breakpoints_ParseHex(TShortStr(field->text().toStdString()));
}

}  // namespace

uint8_t TfrmBreakpoints::ClickCopiesText = 1;

TfrmBreakpoints::TfrmBreakpoints(QWidget* parent) : QDialog(parent) {
  setObjectName("frmBreakpoints");
  setWindowTitle("Breakpoints");
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

  txtAddress = new QLineEdit;
  txtAddress->setObjectName("txtAddress");
  // Six hex digits hold a 24-bit address, the width AddBreakPoint masks to.
  txtAddress->setMaxLength(6);
  txtAddress->setToolTip("Enter the breakpoint address");
  // Hex digits and Backspace only; every other key is dropped.
  txtAddress->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9A-Fa-f]{0,6}"), txtAddress));
  chkBreakpoints = new QListWidget;
  chkBreakpoints->setObjectName("chkBreakpoints");
  chkBreakpoints->setFont(QFont("Courier New", 9));
  btnAdd = Button("btnAdd", "Add", "Add breakpoint ");
  btnDelete = Button("btnDelete", "Remove", "Remove breakpoint");
  btnClearAll = Button("btnClearAll", "Disable", "Make all breakpoints non-breaking");
  btnOk = Button("btnOk", "OK", "");
  btnCancel = Button("btnCancel", "Cancel", "");

  ts65816 = new QWidget;
  ts65816->setObjectName("ts65816");
  auto* side = new QVBoxLayout;
  side->addWidget(txtAddress);
  side->addWidget(btnAdd);
  side->addWidget(btnDelete);
  side->addWidget(btnClearAll);
  side->addStretch();
  auto* page = new QHBoxLayout(ts65816);
  page->addWidget(chkBreakpoints, 1);
  page->addLayout(side);
  pcBreakpoints = new QTabWidget;
  pcBreakpoints->setObjectName("pcBreakpoints");
  pcBreakpoints->addTab(ts65816, "W65C816S");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pcBreakpoints, 1);
  layout->addLayout(buttons);
  resize(300, 280);

  connect(btnAdd, &QPushButton::clicked, this, &TfrmBreakpoints::btnAddClick);
  connect(btnDelete, &QPushButton::clicked, this, &TfrmBreakpoints::btnDeleteClick);
  connect(btnClearAll, &QPushButton::clicked, this, &TfrmBreakpoints::btnClearAllClick);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(txtAddress, &QLineEdit::returnPressed, this, &TfrmBreakpoints::btnAddClick);
  connect(chkBreakpoints, &QListWidget::itemChanged, this, &TfrmBreakpoints::chkBreakpointsClickCheck);
  connect(chkBreakpoints, &QListWidget::itemClicked, this, &TfrmBreakpoints::chkBreakpointsClick);

  // AddItem sets each box under filling_, so filling the list at start writes nothing back to the
  // table.
  for (uint32_t i = 0; i < BreakpointTable.Count; i++) AddItem(BreakpointTable.Entries[i]);
}

void TfrmBreakpoints::AddItem(uint32_t entry) {
  auto* item = new QListWidgetItem(QString::fromStdString(Breakpoints_ItemText(entry)));
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  // Guards the check state so chkBreakpointsClickCheck ignores any change caused while building
  // the item.
  filling_ = true;
  item->setCheckState((entry & kBreakpointDisabled) ? Qt::Unchecked : Qt::Checked);
  chkBreakpoints->addItem(item);
  filling_ = false;
}

void TfrmBreakpoints::showEvent(QShowEvent* event) {
  // Each showing starts with clicks copying text, whatever the last toggle left.
  ClickCopiesText = 1;
  QDialog::showEvent(event);
}

void TfrmBreakpoints::AddBreakPoint(uint32_t address) {
  switch (Breakpoints_AddAddress(address)) {
    case BREAKPOINT_EXISTS:
      Host_MessageBox(kBreakpointExistsText, kBreakpointExistsCaption, HOST_ICON_ERROR);
      return;
    case BREAKPOINT_FULL:
      // A full table adds no item and the field keeps its text.
      return;
    case BREAKPOINT_ADDED:
      // The item is built from the address cut to 24 bits.
      AddItem(address & 0xFFFFFF);
      txtAddress->clear();
      return;
  }
}

void TfrmBreakpoints::DeleteBreakPoint(uint32_t address) {
  if (!Breakpoints_RemoveAddress(address)) {
    Host_MessageBox(kBreakpointMissingText, kBreakpointMissingCaption, HOST_ICON_ERROR);
    return;
  }
  // The row is found by item text, so this relies on ItemText giving the same text as when the
  // entry was added; only the first match is removed.
  const QString text = QString::fromStdString(Breakpoints_ItemText(address));
  for (int i = 0; i < chkBreakpoints->count(); i++) {
    if (chkBreakpoints->item(i)->text() != text) continue;
    delete chkBreakpoints->takeItem(i);
    break;
  }
  // Cleared only after a removal, so a failed one leaves the typed address.
  txtAddress->clear();
}

void TfrmBreakpoints::btnAddClick() {
  // An empty field does nothing; Enter in the field also lands here.
  if (!txtAddress->text().isEmpty()) AddBreakPoint(FieldValue(txtAddress));
}

void TfrmBreakpoints::btnDeleteClick() {
  if (!txtAddress->text().isEmpty()) DeleteBreakPoint(FieldValue(txtAddress));
}

void TfrmBreakpoints::btnClearAllClick() {
  // Boxes are cleared under filling_ so no per-row SetEnabled runs; one DisableAll then updates
  // the table.
  filling_ = true;
  for (int i = 0; i < chkBreakpoints->count(); i++) chkBreakpoints->item(i)->setCheckState(Qt::Unchecked);
  filling_ = false;
  Breakpoints_DisableAll();
}

void TfrmBreakpoints::chkBreakpointsClickCheck(QListWidgetItem* item) {
  if (filling_) return;
  // The list is built in table order and every add and remove changes
  // both alike, so the row is the table index.
  Breakpoints_SetEnabled(static_cast<uint32_t>(chkBreakpoints->row(item)), item->checkState() == Qt::Checked);
  // Marks the click as a toggle so the next item click copies nothing.
  ClickCopiesText = 0;
}

void TfrmBreakpoints::chkBreakpointsClick(QListWidgetItem* item) {
  // The flag is used up: reset it so later plain clicks copy again.
  if (ClickCopiesText == 0) {
    ClickCopiesText = 1;
    return;
  }
  txtAddress->setText(item->text());
}

Qt::CheckState BreakpointBoxOf(uint32_t address) {
  const int32_t flag = Debug_FindBreakpoint(address);
  // The find result maps as 0 to checked, -1 to clear and any other value to grayed.
  return flag == 0 ? Qt::Checked : flag == -1 ? Qt::Unchecked : Qt::PartiallyChecked;
}

bool ShowBreakpoints(QWidget* parent) {
  // Saved before the window can change the table; any result but Accepted assigns it back, undoing
  // every add, removal and toggle.
  const TBreakpointTable saved = BreakpointTable;
  TfrmBreakpoints window(parent);
  if (window.exec() == QDialog::Accepted) return true;
  BreakpointTable = saved;
  return false;
}

}  // namespace brovel
