// The breakpoint dialogs the inspector opens: the breakpoint list
// (TfrmBreakpoints) with its add dialog (TfrmAddBreakpoint), and the
// interrupt-vector window (TfrmInterrupts). The list works on a copy of the
// check states until it closes; the vector window changes the table at once.
#pragma once

#include <QDialog>
#include <cstdint>

// A breakpoint state as a box: 0 (enabled) checked, 1 (disabled) grayed,
// -1 (none) clear.
inline Qt::CheckState Brk_BoxOf(int32_t state) {
  return state == 0 ? Qt::Checked : state == 1 ? Qt::PartiallyChecked : Qt::Unchecked;
}

class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTreeWidget;

class TfrmAddBreakpoint : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmAddBreakpoint(QWidget* parent = nullptr);

  QLineEdit* edtAddress;    // up to 6 hex digits
  QComboBox* cmbAction;     // "Break" only
  QLineEdit* edtPassCount;  // decimal digits, "0" to start with
  QPushButton *btnOK, *btnCancel, *btnHelp;
};

class TfrmBreakpoints : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmBreakpoints(QWidget* parent = nullptr);

  // Asks for a new breakpoint (the add dialog by default; tests answer
  // themselves): true on OK, with the address and pass-count texts.
  using TAskProc = bool (*)(QWidget* parent, QString& address, QString& passCount);
  static TAskProc AskProc;

  QTreeWidget* lstBreakpoints;
  QPushButton *btnAdd, *btnDelete, *btnDeleteAll, *btnDisableAll, *btnEnableAll, *btnClose;

 public slots:
  void btnAddClick();
  void btnDeleteClick();
  void btnDeleteAllClick();
  void SetAllChecks(bool checked);

 protected:
  void done(int result) override;

 private:
  void AddItem(int32_t index);
  void UpdateButtons();
};

class TfrmInterrupts : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmInterrupts(QWidget* parent = nullptr);

  QListWidget* chkVectors;
  QPushButton* btnClose;

 private:
  void FormShow();
  void chkVectorsClickCheck(QListWidgetItem* item);
  bool filling_ = false;
};
