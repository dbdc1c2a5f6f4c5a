// TfrmInspector: Super Brovel's state inspector ("State Inspector"). It
// shows the machine stopped between two processor steps: the listings of
// the S-CPU, the sound CPU and the SA-1, the register grids of every chip,
// a memory view of the S-CPU's bus, and it single-steps the machine. While
// it is shown the frame loop runs no frame (one count of PauseCount).
//
// The main window creates it once at start-up through Inspector_Install,
// which also makes it the frame loop's breakpoint stop (shown modally; the
// line runner goes on when "Run" closes it) and the loader's refresh after
// a load or a state read. The menu item "State Inspector..." calls
// Inspector_ShowHide; the Reset command calls Inspector_RefreshIfVisible.
//
// The machine side (listings, Step, page rows) is Qt-free in
// brovel/shell/inspector_state.h and brovel/shell/inspector_pages.h; this
// window only draws from it. Nothing in it changes a register, memory or
// I/O value.
#pragma once

#include <QDialog>
#include <cstdint>

#include "brovel/shell/inspector_pages.h"

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;

namespace brovel {

// The windows the inspector's buttons open, built elsewhere; nullptr: the
// button does nothing (the breakpoint states of the listing are re-read
// all the same).
struct TInspectorHooks {
  // The breakpoint list, modal and owned by the inspector; true when it
  // closed with OK. On false (Cancel, close box) the inspector puts back
  // the table it copied before the call.
  bool (*ShowBreakpoints)(QWidget* owner);
  // The interrupt vector window, modal and owned by the inspector.
  void (*ShowInterrupts)(QWidget* owner);
  // A double click on a memory byte: the watchpoint window for its 24-bit
  // address.
  void (*EditWatchpoint)(QWidget* owner, uint32_t address);
};
extern TInspectorHooks InspectorHooks;

class TfrmInspector : public QDialog {
 public:
  explicit TfrmInspector(QWidget* parent = nullptr);
  ~TfrmInspector() override;

  // Every page stale, tab visibility and button enabling, the active
  // page filled.
  void Refresh();

  QTabWidget* pgDebug;
  QWidget *tab65816, *tabAPU, *tabSA1, *tabSFX, *tabPPU, *tabCPU, *tabNES, *tabDSP, *tabMAP, *TabSheet1;
  QListWidget *chkCPU, *chkSPC700, *lsbSA1;
  QTableWidget *strCPU, *strAPU, *strSPCREG, *strSA1, *str22xx, *str23xx;
  QTableWidget *vleSFX, *strPPU1, *vlePPU1Detail, *strOAM, *strPPU2, *strDMA, *vlePPU2Detail;
  QTableWidget *strPPU, *vleNES, *strSPR, *strMemory;
  QRadioButton *btnHex, *btnCharacter;
  QLineEdit* lblJumpTo;
  QPushButton *btnSFXLog, *btnStep, *btnTrace, *btnBreakpoint, *btnInterrupt, *btnClose;

  void btnStepClick();
  void btnTraceClick();
  void btnBreakpointClick();
  void btnInterruptClick();
  void btnCloseClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate();
  void PageShow(int index);
  void FillPage(int index);
  void UpdateCPUPage();
  void UpdateAPUPage();
  void UpdateSA1Page();
  void UpdateSFXPage();
  void UpdatePPUPage();
  void UpdatePICPage();
  void UpdateNESPage();
  void UpdateMAPPage();
  void Update65816Registers();
  void UpdateSA1Registers();
  void UpdateAPURegisters();
  void ShowListing(QListWidget* list, const struct TInspectorListing& listing, bool checks);
  void ShowChecks();
  void chkCPUClickCheck(QListWidgetItem* item);
  bool strMemoryKeyDown(int key, Qt::KeyboardModifiers modifiers);
  void strMemoryDblClick(int row, int column);
  void lblJumpToChange(const QString& text);
  // Selects the memory grid's cell by its column (1-16) and row (1-16).
  void SetCursorPosition(int column, int row);

  TValueList sfxList_, ppu1Detail_, ppu2Detail_, nesDetail_;
  bool filling_ = false;  // item states are being set, not clicked
  bool shown_ = false;    // holds one count of PauseCount
  bool placed_ = false;   // centred on the main window once
};

// The one instance while installed.
extern TfrmInspector* frmInspector;

// Program start: creates the inspector over the main window and installs
// it as the breakpoint stop and the loader's refresh. Inspector_Uninstall
// destroys it (so does the main window's end, as its parent); the routines
// before it come back either way.
void Inspector_Install(QWidget* mainWindow);
void Inspector_Uninstall();
// "State Inspector...": hidden when visible, else shown (not modal).
void Inspector_ShowHide();
// Refresh, only while the window is visible.
void Inspector_RefreshIfVisible();

}  // namespace brovel
