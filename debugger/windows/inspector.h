// TfrmInspector, the debugger's main window: the loaded machine's
// registers and code listing with breakpoint boxes, the Super Famicom's
// sound processor, picture unit and I/O registers, the NES picture unit and
// a memory view. Showing it holds the frame loop (one count of PauseCount),
// hiding it lets the machine run again. Its texts come from the page
// routines of debugger/pages.h; which pages a machine has, its register
// rows and its Step come from the machine's row.
#pragma once

#include <QWidget>
#include <cstdint>

#include "debugger/pages.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTabWidget;
class QTableWidget;

// Page flags of InspectorStale, 1 shl the page index.
enum : uint32_t {
  STALE_CPU = 1,
  STALE_SSMP = 2,
  STALE_SPPU = 4,
  STALE_5A22 = 8,
  STALE_PPU = 16,
  STALE_BUS = 32,
  STALE_ALL = 63,
};

class TfrmInspector : public QWidget {
  Q_OBJECT

 public:
  explicit TfrmInspector(QWidget* parent = nullptr);
  ~TfrmInspector() override;

  // Sets the pages up for the loaded machine, then Refresh.
  void Reset();
  // Marks every page stale; when visible, updates the page shown.
  Q_INVOKABLE void Refresh();

  QTabWidget* pgDebug;
  QWidget *tabCPU1, *tabCPU2, *tabSPPU, *tab5A22, *tab2C02, *tabDATA;
  QListWidget *lsbCPU1, *lsbCPU2, *lsbPPU1, *lsbPPU2, *lsb5A22, *lsbDMA1, *lsbNES, *lsbSPR;
  QTableWidget *vleCPU1, *vleCPU2, *vlePPU1, *vle5A22, *vleNES;
  QCheckBox *chkCPU1, *chkCPU2;
  QTableWidget* strBUS1;
  QLineEdit *lblJumpTo, *lblLabel, *lblSource;
  QPushButton *btnStep, *btnStepOver, *btnTrace, *btnBreakpoint, *btnInterrupt, *btnRun;

  uint32_t Stale() const { return stale_; }
  int32_t BusTopRow() const { return busTopRow_; }
  const TPageListing& Listing() const { return listing_; }

 public slots:
  void btnStepClick();
  void btnRunClick();
  void btnTraceClick();
  void btnBreakpointClick();
  void btnInterruptClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void UpdatePage(int index);
  void UpdateCPU1();
  void UpdateCPU2();
  void UpdateSPPU();
  void UpdateSCPU();
  void Update2C02();
  void UpdateDATA();
  void SetBoxes();
  void lsbCPU1ClickCheck(QListWidgetItem* item);
  bool strBUS1KeyDown(int key, Qt::KeyboardModifiers modifiers);
  void strBUS1SelectCell(int row, int column);
  void lblJumpToChange(const QString& text);

  uint32_t stale_ = STALE_ALL;
  int32_t busTopRow_ = 0;
  TPageListing listing_;
  TPageListing soundListing_;
  bool filling_ = false;  // the listing's boxes are being set, not clicked
  bool shown_ = false;    // holds one count of PauseCount
};
