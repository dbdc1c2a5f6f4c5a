// The breakpoint list (TfrmBreakpoints): one page of 65816 execution
// breakpoints, an address field and the buttons Add, Remove, Disable, OK
// and Cancel. The window changes the table as the user works; the one who
// opens it keeps a copy and puts it back on Cancel (ShowBreakpoints does
// both).
#pragma once

#include <QDialog>
#include <cstdint>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTabWidget;
class QWidget;

namespace brovel {

class TfrmBreakpoints : public QDialog {
  Q_OBJECT

 public:
  // Builds the window and lists every table entry in table order (checked
  // when enabled).
  explicit TfrmBreakpoints(QWidget* parent = nullptr);

  // Adds the address enabled, or says it already exists; a full table
  // adds nothing and says nothing.
  void AddBreakPoint(uint32_t address);
  // Removes the address, or says it does not exist.
  void DeleteBreakPoint(uint32_t address);

  // 1: a click on an item copies its text into the address field; the
  // check-box handler clears it so the click that toggled a box copies
  // nothing.
  static uint8_t ClickCopiesText;

  QTabWidget* pcBreakpoints;
  QWidget* ts65816;
  QLineEdit* txtAddress;
  QListWidget* chkBreakpoints;
  QPushButton *btnAdd, *btnDelete, *btnClearAll, *btnOk, *btnCancel;

 public slots:
  void btnAddClick();
  void btnDeleteClick();
  void btnClearAllClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void AddItem(uint32_t entry);
  void chkBreakpointsClickCheck(QListWidgetItem* item);
  void chkBreakpointsClick(QListWidgetItem* item);
  bool filling_ = false;
};

// The inspector's "Breakpoints" button: keeps a copy of the table, shows
// the list modally over parent and puts the copy back when it closes with
// Cancel or its close box. True when it closed with OK. The caller then
// reads the breakpoint states of its own listing again.
bool ShowBreakpoints(QWidget* parent);

// How a breakpoint box shows the address's entry: checked when enabled,
// grayed (partly checked) when disabled, clear when there is none.
Qt::CheckState BreakpointBoxOf(uint32_t address);

}  // namespace brovel
