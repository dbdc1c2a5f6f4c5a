/*
 * Builds the three breakpoint dialogs in Qt and ties their buttons and boxes to the shared
 * breakpoint table through the Brk_ routines. The list shows one row per table entry in table
 * order, so a row's index is its breakpoint's index: adding appends a row for the index the table
 * returns, and deleting removes the row and the entry at the same index. Box changes in the list
 * stay in the rows until done writes them all into the table. The interrupt window instead adds or
 * deletes a breakpoint on each click, and both then call Dbg_UpdateHookSlots.
 */
#include "debugger/windows/breakpoint_dialogs.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "debugger/breakpoints.h"
#include "debugger/symbols.h"
#include "debugger/trace.h"

namespace {

// Not auto-default, so Enter goes only to a button set default (OK in the add dialog) and not to
// whichever button has focus.
QPushButton* Button(const char* name, const char* caption) {
  auto* b = new QPushButton(caption);
  b->setObjectName(name);
  b->setAutoDefault(false);
  return b;
}

// The default AskProc: runs the add dialog modally, and on Cancel leaves the texts untouched and
// returns false.
bool AskWithDialog(QWidget* parent, QString& address, QString& passCount) {
  TfrmAddBreakpoint dialog(parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  address = dialog.edtAddress->text();
  passCount = dialog.edtPassCount->text();
  return true;
}

}  // namespace

// ---- add dialog ----

TfrmAddBreakpoint::TfrmAddBreakpoint(QWidget* parent) : QDialog(parent) {
  setObjectName("frmAddBreakpoint");
  setWindowTitle("Add Breakpoint");
  edtAddress = new QLineEdit;
  edtAddress->setObjectName("edtAddress");
  edtAddress->setMaxLength(6);
  // At most six hex digits, so the address fits 24 bits; empty text passes the validator but keeps
  // OK disabled.
  edtAddress->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9A-Fa-f]{0,6}"), edtAddress));
  cmbAction = new QComboBox;
  cmbAction->setObjectName("cmbAction");
  cmbAction->addItem("Break");
  edtPassCount = new QLineEdit("0");
  edtPassCount->setObjectName("edtPassCount");
  // Digits only, and may be empty, which btnAddClick reads as 0.
  edtPassCount->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edtPassCount));
  btnOK = Button("btnOK", "OK");
  btnOK->setDefault(true);
  btnCancel = Button("btnCancel", "Cancel");
  btnHelp = Button("btnHelp", "Help");
  btnHelp->setEnabled(false);
  // OK starts disabled because the address starts empty; the textChanged handler below enables it
  // once there is text.
  btnOK->setEnabled(false);
  auto* form = new QFormLayout;
  form->addRow("Address:", edtAddress);
  form->addRow("Action:", cmbAction);
  form->addRow("Pass Count:", edtPassCount);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnHelp);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
  connect(edtAddress, &QLineEdit::textChanged, this, [this](const QString& text) { btnOK->setEnabled(!text.isEmpty()); });
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// ---- breakpoint list ----

TfrmBreakpoints::TAskProc TfrmBreakpoints::AskProc = AskWithDialog;

TfrmBreakpoints::TfrmBreakpoints(QWidget* parent) : QDialog(parent) {
  setObjectName("frmBreakpoints");
  setWindowTitle("Breakpoint List");
  lstBreakpoints = new QTreeWidget;
  lstBreakpoints->setObjectName("lstBreakpoints");
  lstBreakpoints->setRootIsDecorated(false);
  lstBreakpoints->setHeaderLabels({"Address", "Action", "Pass Count", "Identifier"});
  btnAdd = Button("btnAdd", "Add");
  btnDelete = Button("btnDelete", "Delete");
  btnDeleteAll = Button("btnDeleteAll", "Delete All");
  btnDisableAll = Button("btnDisableAll", "Disable All");
  btnEnableAll = Button("btnEnableAll", "Enable All");
  btnClose = Button("btnClose", "Close");
  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {btnAdd, btnDelete, btnDeleteAll, btnDisableAll, btnEnableAll, btnClose}) buttons->addWidget(b);
  buttons->addStretch();
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(lstBreakpoints, 1);
  layout->addLayout(buttons);
  resize(480, 260);
  connect(btnAdd, &QPushButton::clicked, this, &TfrmBreakpoints::btnAddClick);
  connect(btnDelete, &QPushButton::clicked, this, &TfrmBreakpoints::btnDeleteClick);
  connect(btnDeleteAll, &QPushButton::clicked, this, &TfrmBreakpoints::btnDeleteAllClick);
  connect(btnDisableAll, &QPushButton::clicked, this, [this] { SetAllChecks(false); });
  connect(btnEnableAll, &QPushButton::clicked, this, [this] { SetAllChecks(true); });
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
  connect(lstBreakpoints, &QTreeWidget::itemSelectionChanged, this, &TfrmBreakpoints::UpdateButtons);
  for (int32_t i = 0; i < BreakpointCount; i++) AddItem(i);
  UpdateButtons();
}

void TfrmBreakpoints::AddItem(int32_t index) {
  const TBreakpoint& b = BreakpointTable[index];
  // Only the low 24 bits are shown; an Address of 0x1000000 or more shows with its box clear.
  const uint32_t address = b.Address & 0xFFFFFF;
  // A symbol name is a length byte followed by that many Latin-1 characters; with no symbol the
  // row shows (none).
  const uint8_t* name = Sym_Find(address);
  auto* item = new QTreeWidgetItem(
      {QString("%1").arg(address, 6, 16, QChar('0')), "Break", QString::number(b.Counter),
       name ? QString::fromLatin1(reinterpret_cast<const char*>(name + 1), name[0]) : QString("(none)")});
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(0, b.Address < 0x1000000 ? Qt::Checked : Qt::Unchecked);
  lstBreakpoints->addTopLevelItem(item);
}

void TfrmBreakpoints::UpdateButtons() {
  const bool rows = lstBreakpoints->topLevelItemCount() > 0;
  btnDeleteAll->setEnabled(rows);
  btnDisableAll->setEnabled(rows);
  btnEnableAll->setEnabled(rows);
  // Delete needs a current item that is also selected, because clearing the selection can leave a
  // current item behind.
  btnDelete->setEnabled(lstBreakpoints->currentItem() != nullptr && !lstBreakpoints->selectedItems().isEmpty());
}

void TfrmBreakpoints::btnAddClick() {
  QString addressText, countText;
  if (AskProc(this, addressText, countText)) {
    bool ok = false;
    // The text is read as hex; empty or bad text leaves ok false and adds nothing, whatever
    // AskProc returned.
    const uint32_t address = addressText.toUInt(&ok, 16) & 0xFFFFFF;
    // An empty pass count is 0, and toInt also gives 0 for text it cannot read.
    const int32_t count = countText.isEmpty() ? 0 : countText.toInt();
    // One breakpoint per address; a full table adds nothing.
    if (ok && Brk_Find(address) < 0) {
      const int32_t index = Brk_Add(address, 0, count);
      // A negative index means the table took nothing, so no row is added.
      if (index >= 0) AddItem(index);
    }
  }
  UpdateButtons();
  // Focus goes back to the list, whether or not anything was added.
  lstBreakpoints->setFocus();
}

void TfrmBreakpoints::btnDeleteClick() {
  QTreeWidgetItem* item = lstBreakpoints->currentItem();
  if (!item) return;
  const int index = lstBreakpoints->indexOfTopLevelItem(item);
  // The entry and the row share the index, so both are removed together; takeTopLevelItem hands
  // the item over, hence the delete.
  Brk_Delete(index);
  delete lstBreakpoints->takeTopLevelItem(index);
  // With nothing selected or current, Delete stays disabled until a row is chosen again.
  lstBreakpoints->clearSelection();
  lstBreakpoints->setCurrentItem(nullptr);
  UpdateButtons();
}

void TfrmBreakpoints::btnDeleteAllClick() {
  Brk_Clear();
  lstBreakpoints->clear();
  UpdateButtons();
}

// Only the boxes change; the table takes them in done.
void TfrmBreakpoints::SetAllChecks(bool checked) {
  for (int i = 0; i < lstBreakpoints->topLevelItemCount(); i++)
    lstBreakpoints->topLevelItem(i)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

// accept and reject both end here, so Close, Escape and closing the window all write the boxes
// into the table.
void TfrmBreakpoints::done(int result) {
  // The rows' boxes go into the table when the list closes.
  for (int i = 0; i < lstBreakpoints->topLevelItemCount(); i++)
    Brk_SetEnabled(i, lstBreakpoints->topLevelItem(i)->checkState(0) == Qt::Checked);
  // Called once the table's enabled states are set.
  Dbg_UpdateHookSlots();
  QDialog::done(result);
}

// ---- interrupt vectors ----

TfrmInterrupts::TfrmInterrupts(QWidget* parent) : QDialog(parent) {
  setObjectName("frmInterrupts");
  setWindowTitle("Interrupt Table ");
  // Kept above the other windows.
  setWindowFlag(Qt::WindowStaysOnTopHint);
  chkVectors = new QListWidget;
  chkVectors->setObjectName("chkVectors");
  chkVectors->setFont(QFont("Courier New", 9));
  QPalette p = chkVectors->palette();
  p.setColor(QPalette::Highlight, QColor(0xD0, 0xD8, 0xFF));
  p.setColor(QPalette::HighlightedText, Qt::black);
  p.setColor(QPalette::Text, Qt::blue);
  chkVectors->setPalette(p);
  btnClose = Button("btnClose", "Close");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(chkVectors);
  layout->addWidget(btnClose);
  resize(260, 360);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
  connect(chkVectors, &QListWidget::itemChanged, this, &TfrmInterrupts::chkVectorsClickCheck);
  FormShow();
}

void TfrmInterrupts::FormShow() {
  // itemChanged fires as rows are added and their boxes set; filling_ keeps chkVectorsClickCheck
  // from taking those as clicks.
  filling_ = true;
  chkVectors->clear();
  TInterruptVector vectors[16];
  const int32_t count = Int_ReadVectors(vectors);
  for (int32_t i = 0; i < count; i++) {
    TShortStr text;
    Int_RowText(vectors[i], text);
    auto* item = new QListWidgetItem(QString::fromStdString(text.Str()));
    // The vector's target address goes with the row and is read back when its box is clicked.
    item->setData(Qt::UserRole, vectors[i].Target);
    // Tristate lets a row show a grayed box.
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsUserTristate);
    item->setCheckState(Brk_BoxOf(Brk_Find(vectors[i].Target)));
    chkVectors->addItem(item);
  }
  if (count > 0) chkVectors->setCurrentRow(0);
  filling_ = false;
}

void TfrmInterrupts::chkVectorsClickCheck(QListWidgetItem* item) {
  if (filling_) return;
  const uint32_t target = item->data(Qt::UserRole).toUInt();
  // A click toggles by the table, not by the box: no breakpoint at the target adds one with pass
  // count 0, otherwise the existing one is deleted.
  if (Brk_Find(target) < 0) {
    Brk_Add(target, 0, 0);
  } else {
    Brk_Delete(static_cast<int32_t>(BreakpointProbe));
  }
  Dbg_UpdateHookSlots();
  // Every row of the same target follows.
  const bool exists = Brk_Find(target) >= 0;
  // setCheckState fires itemChanged again; filling_ keeps that from toggling the breakpoint a
  // second time.
  filling_ = true;
  for (int i = 0; i < chkVectors->count(); i++) {
    QListWidgetItem* row = chkVectors->item(i);
    if (row->data(Qt::UserRole).toUInt() == target) row->setCheckState(exists ? Qt::Checked : Qt::Unchecked);
  }
  filling_ = false;
}
