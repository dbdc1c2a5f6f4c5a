/*
 * Builds and drives the State Inspector, a tabbed debugger window with pages for the 65816,
 * SPC700, SA1, Super FX, PPU, CPU and DMA registers, NES PPU and bus memory. Inspector_Install
 * creates the single window, swaps in this file's breakpoint-stop and after-load routines, and
 * puts the earlier ones back when the window is destroyed. Showing the window raises
 * FrameLoop.PauseCount and marks every page stale; a page is filled only when it is current
 * (Refresh) or becomes current (PageShow), from the Inspector_* row builders and the shared
 * Inspector state. Buttons step the CPU, toggle tracing and open the breakpoint, interrupt and
 * watchpoint editors through InspectorHooks.
 */
#include "brovel/shell/ui/inspector.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "brovel/core/breakpoints.h"
#include "brovel/core/frameloop.h"
#include "brovel/core/gamepak.h"
#include "brovel/core/tracelog.h"
#include "brovel/shell/inspector_state.h"
#include "debugger/windows/fit_text.h"

namespace brovel {

// Optional editor callbacks; each is checked for null, so with a hook unset its button only
// re-reads the breakpoint states.
TInspectorHooks InspectorHooks{};
// Set by Inspector_Install and reset to null by the handler of its destroyed signal.
TfrmInspector* frmInspector = nullptr;

namespace {

// The routines replaced at install, put back when the window is destroyed.
TFrameShell savedFrameShell{};
TCartShell savedCartShell{};

// Every cell gets an empty item so ShowRows and ShowNames can call item() without a null check;
// grids built with 0 rows are instead grown by ShowList, which creates its own items.
QTableWidget* Grid(QWidget* parent, const char* name, int rows, int columns) {
  auto* grid = new QTableWidget(rows, columns, parent);
  grid->setObjectName(name);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->horizontalHeader()->setVisible(false);
  grid->verticalHeader()->setVisible(false);
  grid->verticalHeader()->setDefaultSectionSize(18);
  // Narrow columns that the page's texts widen (FillPage).
  grid->horizontalHeader()->setMinimumSectionSize(8);
  grid->horizontalHeader()->setDefaultSectionSize(24);
  for (int r = 0; r < rows; r++)
    for (int c = 0; c < columns; c++) grid->setItem(r, c, new QTableWidgetItem());
  return grid;
}

// Puts the rows into the grid from its first row on.
void ShowRows(QTableWidget* grid, const TGridRows& rows) {
  // Rows and cells beyond the grid's size are cut off; fromLatin1 with an explicit length maps
  // each byte, including those above 127, to one character.
  for (size_t r = 0; r < rows.size() && static_cast<int>(r) < grid->rowCount(); r++)
    for (size_t c = 0; c < rows[r].size() && static_cast<int>(c) < grid->columnCount(); c++)
      grid->item(static_cast<int>(r), static_cast<int>(c))->setText(QString::fromLatin1(rows[r][c].c_str(), static_cast<int>(rows[r][c].size())));
}
// Only the name column (the creation texts); values keep what they show.
void ShowNames(QTableWidget* grid, const TGridRows& rows, const char* value) {
  for (size_t r = 0; r < rows.size() && static_cast<int>(r) < grid->rowCount(); r++) {
    grid->item(static_cast<int>(r), 0)->setText(QString::fromStdString(rows[r][0]));
    if (value) grid->item(static_cast<int>(r), 1)->setText(value);
  }
}
// The grid is resized to the list; only rows added by the resize get new items, existing ones are
// reused.
void ShowList(QTableWidget* grid, const TValueList& list) {
  grid->setRowCount(static_cast<int>(list.size()));
  for (int r = 0; r < grid->rowCount(); r++) {
    for (int c = 0; c < 2; c++)
      if (!grid->item(r, c)) grid->setItem(r, c, new QTableWidgetItem());
    grid->item(r, 0)->setText(QString::fromStdString(list[static_cast<size_t>(r)].first));
    grid->item(r, 1)->setText(QString::fromStdString(list[static_cast<size_t>(r)].second));
  }
}

// Installed as FrameShell.BreakpointStop: the inspector runs modally, and the caller stays inside
// exec until Run rejects the dialog.
void StopOnBreakpoint() {
  if (frmInspector) frmInspector->exec();
}
// Installed as CartShell.RefreshInspector; it refreshes nothing while the window is hidden.
void RefreshAfterLoad() { Inspector_RefreshIfVisible(); }

}  // namespace

TfrmInspector::TfrmInspector(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint) {
  FormCreate();
}

// A window destroyed while shown still gives back the pause raised by showEvent.
TfrmInspector::~TfrmInspector() {
  if (shown_) FrameLoop.PauseCount--;
  Inspector.InspectorVisible = 0;
}

void TfrmInspector::FormCreate() {
  setObjectName("frmInspector");
  setWindowTitle("State Inspector");
  auto* layout = new QVBoxLayout(this);
  pgDebug = new QTabWidget(this);
  pgDebug->setObjectName("pgDebug");
  layout->addWidget(pgDebug);
  // Each page is a tab whose horizontal layout is returned to receive that page's widgets.
  auto page = [&](QWidget*& tab, const char* name, const char* caption) {
    tab = new QWidget(pgDebug);
    tab->setObjectName(name);
    pgDebug->addTab(tab, caption);
    return new QHBoxLayout(tab);
  };
  auto listing = [&](QWidget* tab, const char* name) {
    auto* list = new QListWidget(tab);
    list->setObjectName(name);
    list->setFont(QFont("Monospace"));
    return list;
  };

  QHBoxLayout* row = page(tab65816, "tab65816", "W65C816S");
  chkCPU = listing(tab65816, "chkCPU");
  chkCPU->setToolTip("Click the checkbox to add/remove a CPU breakpoint");
  strCPU = Grid(tab65816, "strCPU", 8, 2);
  // Stretch factors: the listing gets three parts of the row's width for each part given to the
  // register grid.
  row->addWidget(chkCPU, 3);
  row->addWidget(strCPU, 1);

  row = page(tabAPU, "tabAPU", "SPC700");
  chkSPC700 = listing(tabAPU, "chkSPC700");
  strAPU = Grid(tabAPU, "strAPU", 6, 2);
  strSPCREG = Grid(tabAPU, "strSPCREG", 16, 2);
  row->addWidget(chkSPC700, 3);
  row->addWidget(strAPU, 1);
  row->addWidget(strSPCREG, 1);

  row = page(tabSA1, "tabSA1", "SA1");
  lsbSA1 = listing(tabSA1, "lsbSA1");
  strSA1 = Grid(tabSA1, "strSA1", 8, 2);
  str22xx = Grid(tabSA1, "str22xx", 53, 2);
  str23xx = Grid(tabSA1, "str23xx", 12, 2);
  row->addWidget(lsbSA1, 3);
  row->addWidget(strSA1, 1);
  row->addWidget(str22xx, 1);
  row->addWidget(str23xx, 1);

  row = page(tabSFX, "tabSFX", "SUPER-FX");
  // Built with no rows; ShowList grows it to the length of the Super FX list.
  vleSFX = Grid(tabSFX, "vleSFX", 0, 2);
  btnSFXLog = new QPushButton("Log to File", tabSFX);  // does nothing
  btnSFXLog->setObjectName("btnSFXLog");
  row->addWidget(vleSFX, 1);
  row->addWidget(btnSFXLog);

  row = page(tabPPU, "tabPPU", "PPU");
  strPPU1 = Grid(tabPPU, "strPPU1", 60, 2);
  vlePPU1Detail = Grid(tabPPU, "vlePPU1Detail", 0, 2);
  strOAM = Grid(tabPPU, "strOAM", 128, 6);
  row->addWidget(strPPU1, 1);
  row->addWidget(vlePPU1Detail, 1);
  row->addWidget(strOAM, 2);

  row = page(tabCPU, "tabCPU", "CPU");
  strPPU2 = Grid(tabCPU, "strPPU2", 30, 2);
  strDMA = Grid(tabCPU, "strDMA", 16, 9);
  vlePPU2Detail = Grid(tabCPU, "vlePPU2Detail", 0, 2);
  row->addWidget(strPPU2, 1);
  row->addWidget(strDMA, 3);
  row->addWidget(vlePPU2Detail, 1);

  row = page(tabNES, "tabNES", "PPU");
  strPPU = Grid(tabNES, "strPPU", 8, 2);
  vleNES = Grid(tabNES, "vleNES", 0, 2);
  strSPR = Grid(tabNES, "strSPR", 64, 5);
  row->addWidget(strPPU, 1);
  row->addWidget(vleNES, 1);
  row->addWidget(strSPR, 2);

  // This page holds no widgets, but it still takes a tab position, and that position is the page
  // index FillPage and PageStale go by.
  page(tabDSP, "tabDSP", "DSP");

  row = page(tabMAP, "tabMAP", "BUS");
  strMemory = new QTableWidget(16, 16, tabMAP);
  strMemory->setObjectName("strMemory");
  strMemory->setToolTip("Hold Ctrl to increment/decrement the bank ");
  strMemory->setEditTriggers(QAbstractItemView::NoEditTriggers);
  strMemory->setSelectionMode(QAbstractItemView::SingleSelection);
  strMemory->setFont(QFont("Monospace"));
  QStringList titles;
  // Column titles +0 to +F, the offset within each 16-byte row.
  for (int c = 0; c < 16; c++) titles << QString("+%1").arg(c, 0, 16).toUpper();
  strMemory->setHorizontalHeaderLabels(titles);
  strMemory->verticalHeader()->setDefaultSectionSize(18);
  strMemory->horizontalHeader()->setDefaultSectionSize(26);
  for (int r = 0; r < 16; r++) {
    strMemory->setVerticalHeaderItem(r, new QTableWidgetItem());
    for (int c = 0; c < 16; c++) strMemory->setItem(r, c, new QTableWidgetItem());
  }
  // The filter sees key presses before the table moves its own cursor, so strMemoryKeyDown can
  // scroll instead.
  strMemory->installEventFilter(this);
  auto* side = new QVBoxLayout();
  btnHex = new QRadioButton("Hex", tabMAP);
  btnHex->setObjectName("btnHex");
  btnHex->setChecked(true);
  btnCharacter = new QRadioButton("Character", tabMAP);
  btnCharacter->setObjectName("btnCharacter");
  lblJumpTo = new QLineEdit(tabMAP);
  lblJumpTo->setObjectName("lblJumpTo");
  lblJumpTo->setPlaceholderText("Jump to");
  lblJumpTo->setMaxLength(6);
  // Six hex digits at most, enough for a 24-bit address.
  lblJumpTo->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9A-Fa-f]*"), lblJumpTo));
  // Filtered so that gaining focus selects the field's text.
  lblJumpTo->installEventFilter(this);
  side->addWidget(btnHex);
  side->addWidget(btnCharacter);
  side->addWidget(lblJumpTo);
  side->addStretch();
  row->addWidget(strMemory, 1);
  row->addLayout(side);

  page(TabSheet1, "TabSheet1", "DSP");
  // Both DSP tabs start hidden; Refresh later sets each tab's visibility from
  // Inspector_PageVisible.
  pgDebug->setTabVisible(kPageDsp, false);
  pgDebug->setTabVisible(kPageDsp2, false);

  auto* buttons = new QHBoxLayout();
  auto button = [&](const char* name, const char* caption, const char* hint) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    b->setToolTip(hint);
    // With autoDefault off, Enter in the jump field or the grids presses no button.
    b->setAutoDefault(false);
    buttons->addWidget(b);
    return b;
  };
  btnStep = button("btnStep", "Step", "Step a single CPU instruction");
  btnTrace = button("btnTrace", "Trace", "Enable/Disable CPU logging");
  btnBreakpoint = button("btnBreakpoint", "Breakpoints", "Manage CPU breakpoints");
  btnInterrupt = button("btnInterrupt", "Interrupts", "View Interrupt vector table");
  btnClose = button("btnClose", "Run", "Run");
  layout->addLayout(buttons);

  // The creation texts: every grid's names, "??" where no value is read,
  // "XX" in the DMA cells never read.
  ShowNames(strCPU, Inspector_CpuRows(TCPURegs{}), nullptr);
  ShowNames(strSA1, Inspector_CpuRows(TCPURegs{}), nullptr);
  ShowNames(strAPU, Inspector_ApuRows(TSPC700Regs{}), nullptr);
  ShowNames(strSPCREG, Inspector_SpcRegRows(), nullptr);
  ShowNames(str22xx, Inspector_Sa1WriteRows(), nullptr);
  ShowNames(str23xx, Inspector_Sa1ReadRows(), nullptr);
  ShowNames(strPPU1, Inspector_Ppu1Rows(), "??");
  ShowNames(strPPU2, Inspector_Ppu2Rows(), nullptr);
  ShowNames(strPPU, Inspector_NesRows(), nullptr);
  strPPU->item(7, 1)->setText("??");
  // The odd DMA rows get "XX" in columns 5 to 8.
  for (int r = 1; r < 16; r += 2)
    for (int c = 5; c <= 8; c++) strDMA->item(r, c)->setText("XX");
  // Register block addresses 8 bytes apart: row 3 shows 4318.
  for (int r = 0; r < 16; r++) strDMA->item(r, 0)->setText(QString::fromStdString(Inspector_Hex(0x4300 + 8 * r, 4)));
  for (int r = 0; r < 64; r++) strSPR->item(r, 0)->setText(QString::fromStdString(Inspector_Hex(r, 2)));
  for (int r = 0; r < 128; r++) strOAM->item(r, 0)->setText(QString::fromStdString(Inspector_Hex(r, 2)));
  pgDebug->setCurrentIndex(kPage65816);
  Inspector.InspectorVisible = 0;

  connect(pgDebug, &QTabWidget::currentChanged, this, [this](int index) { PageShow(index); });
  // itemChanged also fires when the code itself sets check states; chkCPUClickCheck ignores those
  // through filling_.
  connect(chkCPU, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { chkCPUClickCheck(item); });
  connect(strMemory, &QTableWidget::cellDoubleClicked, this, [this](int r, int c) { strMemoryDblClick(r, c); });
  connect(lblJumpTo, &QLineEdit::textChanged, this, [this](const QString& text) { lblJumpToChange(text); });
  connect(btnHex, &QRadioButton::clicked, this, [this] { UpdateMAPPage(); });
  connect(btnCharacter, &QRadioButton::clicked, this, [this] { UpdateMAPPage(); });
  connect(btnStep, &QPushButton::clicked, this, [this] { btnStepClick(); });
  connect(btnTrace, &QPushButton::clicked, this, [this] { btnTraceClick(); });
  connect(btnBreakpoint, &QPushButton::clicked, this, [this] { btnBreakpointClick(); });
  connect(btnInterrupt, &QPushButton::clicked, this, [this] { btnInterruptClick(); });
  connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
}

// ---- show and hide ----

void TfrmInspector::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // shown_ ignores a second show event while the window is visible, so PauseCount rises once per
  // showing.
  if (shown_) return;
  shown_ = true;
  // Only the first showing with a parent sizes and centres the window; later showings keep its
  // place.
  if (!placed_ && parentWidget()) {
    placed_ = true;
    resize(760, 520);
    Fit_MoveOnScreen(this, parentWidget()->geometry().center() - rect().center());
  }
  FrameLoop.PauseCount++;
  // With the count raised the frame loop runs nothing and says in the title
  // that the machine stands: at once, also for a breakpoint's stop inside a
  // frame, where the frame step does not come round until the stop ends.
  FrameLoop_RunFrame();
  // Trace is enabled only while the trace log is open.
  btnTrace->setEnabled(TraceLog.TraceLogOpen == 1);
  Inspector.InspectorVisible = 1;
  // Puts the memory cursor on the top-left cell.
  SetCursorPosition(1, 1);
  Refresh();
}

void TfrmInspector::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  // Only the hide that really ends a showing lowers the count, matching the single raise in
  // showEvent.
  if (!shown_ || isVisible()) return;
  shown_ = false;
  Inspector.InspectorVisible = 0;
  FrameLoop.PauseCount--;
}

void TfrmInspector::Refresh() {
  // Each page is marked stale so it is read again when next shown.
  Common_FillBytes(Inspector.PageStale, 1, kInspectorPageCount);
  for (int page = 0; page < kInspectorPageCount; page++) pgDebug->setTabVisible(page, Inspector_PageVisible(page));
  const bool loaded = Cart.GameLoaded == 1;
  // Step, Breakpoints and Interrupts need a loaded game; Trace and Run keep their state.
  btnStep->setEnabled(loaded);
  btnBreakpoint->setEnabled(loaded);
  btnInterrupt->setEnabled(loaded);
  // A page that became active through the visibility change was filled
  // by its show handler already.
  const int current = pgDebug->currentIndex();
  if (current >= 0 && Inspector.PageStale[current]) FillPage(current);
}

void TfrmInspector::PageShow(int index) {
  if (index < 0 || index >= kInspectorPageCount) return;
  // The Super FX page is refilled on every switch to it, stale or not.
  if (Inspector.PageStale[index] || index == kPageSuperFx) FillPage(index);
  // Keys go to the memory grid at once, so paging and scrolling work without a click.
  if (index == kPageBus) strMemory->setFocus();
}

void TfrmInspector::FillPage(int index) {
  switch (index) {
    case kPage65816: UpdateCPUPage(); break;
    case kPageSpc700: UpdateAPUPage(); break;
    case kPageSa1: UpdateSA1Page(); break;
    case kPageSuperFx: UpdateSFXPage(); break;
    case kPagePpu: UpdatePPUPage(); break;
    case kPageCpu: UpdatePICPage(); break;
    case kPageNes: UpdateNESPage(); break;
    case kPageBus: UpdateMAPPage(); break;
    default: break;
  }
  // Each column as wide as its widest text, each grid as wide as its
  // columns; the window grows with them.
  for (QTableWidget* grid : pgDebug->widget(index)->findChildren<QTableWidget*>()) Fit_GridColumns(grid);
}

// ---- listings ----

void TfrmInspector::ShowListing(QListWidget* list, const TInspectorListing& listing, bool checks) {
  // filling_ keeps chkCPUClickCheck from treating the rebuild and the check states as user clicks.
  filling_ = true;
  // The list is rebuilt only when any line differs, so an unchanged listing keeps its items; one
  // changed line rebuilds the whole list.
  bool same = list->count() == static_cast<int>(listing.Lines.size());
  for (int i = 0; same && i < list->count(); i++)
    same = list->item(i)->text().toStdString() == listing.Lines[static_cast<size_t>(i)];
  if (!same) {
    list->clear();
    for (const std::string& line : listing.Lines) {
      auto* item = new QListWidgetItem(QString::fromStdString(line), list);
      if (checks) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
      }
    }
  }
  QPalette colours = list->palette();
  // A live listing gets the normal base colour, otherwise the button colour.
  colours.setColor(QPalette::Base, palette().color(listing.Live ? QPalette::Base : QPalette::Button));
  list->setPalette(colours);
  // An out-of-range Selected, such as -1, leaves the current row as it is.
  if (listing.Selected >= 0 && listing.Selected < list->count()) list->setCurrentRow(listing.Selected);
  filling_ = false;
}

void TfrmInspector::ShowChecks() {
  filling_ = true;
  const TInspectorListing& l = Inspector.Cpu;
  // Stops at the shorter of the list and the Checks array.
  for (int i = 0; i < chkCPU->count() && static_cast<size_t>(i) < l.Checks.size(); i++) {
    const uint8_t check = l.Checks[static_cast<size_t>(i)];
    // kCheckOn shows checked, kCheckDisabled partially checked, any other value unchecked.
    chkCPU->item(i)->setCheckState(check == kCheckOn ? Qt::Checked : check == kCheckDisabled ? Qt::PartiallyChecked : Qt::Unchecked);
  }
  filling_ = false;
}

void TfrmInspector::Update65816Registers() { ShowRows(strCPU, Inspector_CpuRows(Inspector.CpuRegs)); }
void TfrmInspector::UpdateSA1Registers() {
  ShowRows(strSA1, Inspector_CpuRows(Inspector.Sa1Regs));
  ShowRows(str22xx, Inspector_Sa1WriteRows());
  ShowRows(str23xx, Inspector_Sa1ReadRows());
}
void TfrmInspector::UpdateAPURegisters() {
  ShowRows(strAPU, Inspector_ApuRows(Inspector.ApuRegs));
  ShowRows(strSPCREG, Inspector_SpcRegRows());
}

void TfrmInspector::UpdateCPUPage() {
  Inspector_UpdateCpuPage();
  Update65816Registers();
  ShowListing(chkCPU, Inspector.Cpu, true);
  ShowChecks();
}

void TfrmInspector::UpdateAPUPage() {
  Inspector_UpdateApuPage();
  UpdateAPURegisters();
  ShowListing(chkSPC700, Inspector.Spc, true);
}

void TfrmInspector::UpdateSA1Page() {
  Inspector_UpdateSa1Page();
  UpdateSA1Registers();
  ShowListing(lsbSA1, Inspector.Sa1, false);
}

// ---- register pages ----

void TfrmInspector::UpdateSFXPage() {
  Inspector_SfxList(sfxList_);
  ShowList(vleSFX, sfxList_);
}

void TfrmInspector::UpdatePPUPage() {
  ShowRows(strPPU1, Inspector_Ppu1Rows());
  Inspector_Ppu1Detail(ppu1Detail_);
  ShowList(vlePPU1Detail, ppu1Detail_);
  ShowRows(strOAM, Inspector_OamRows());
  Inspector.PageStale[kPagePpu] = 0;
}

void TfrmInspector::UpdatePICPage() {
  ShowRows(strPPU2, Inspector_Ppu2Rows());
  ShowRows(strDMA, Inspector_DmaRows());
  Inspector_Ppu2Detail(ppu2Detail_);
  ShowList(vlePPU2Detail, ppu2Detail_);
  Inspector.PageStale[kPageCpu] = 0;
}

void TfrmInspector::UpdateNESPage() {
  ShowRows(strPPU, Inspector_NesRows());
  Inspector_NesDetail(nesDetail_);
  ShowList(vleNES, nesDetail_);
  ShowRows(strSPR, Inspector_SprRows());
  Inspector.PageStale[kPageNes] = 0;
}

void TfrmInspector::UpdateMAPPage() {
  // Each builder row holds the address label in cell 0 and the 16 byte texts after it, hex or
  // characters as btnHex chooses.
  const TGridRows rows = Inspector_MemoryRows(Inspector.MemoryBaseRow, btnHex->isChecked());
  for (int r = 0; r < 16; r++) {
    const TGridRow& row = rows[static_cast<size_t>(r)];
    strMemory->verticalHeaderItem(r)->setText(QString::fromStdString(row[0]));
    for (int c = 0; c < 16; c++) {
      const std::string& cell = row[static_cast<size_t>(c) + 1];
      strMemory->item(r, c)->setText(QString::fromLatin1(cell.data(), static_cast<int>(cell.size())));
    }
  }
  Inspector.PageStale[kPageBus] = 0;
}

// ---- buttons ----

void TfrmInspector::btnStepClick() {
  Inspector_Step();
  // The SA1 views are refreshed only while the SA1 runs; the CPU and SPC700 views are refreshed
  // after every step.
  if (FrameLoop.Sa1Running == 1) {
    UpdateSA1Registers();
    ShowListing(lsbSA1, Inspector.Sa1, false);
  }
  UpdateAPURegisters();
  ShowListing(chkSPC700, Inspector.Spc, true);
  Update65816Registers();
  ShowListing(chkCPU, Inspector.Cpu, true);
  ShowChecks();
}

void TfrmInspector::btnTraceClick() {
  // Flips the trace state; the caption reads "Trace CPU" while tracing is on.
  TraceLog_SetEnabled(TraceLog.TraceEnabled != 1);
  btnTrace->setText(TraceLog.TraceEnabled == 1 ? "Trace CPU" : "Trace");
}

void TfrmInspector::btnBreakpointClick() {
  // Copied first so that a hook returning false restores the table as it was.
  const TBreakpointTable copy = BreakpointTable;
  if (InspectorHooks.ShowBreakpoints && !InspectorHooks.ShowBreakpoints(this)) BreakpointTable = copy;
  Inspector_ReadBreakpointStates();
  ShowChecks();
}

void TfrmInspector::btnInterruptClick() {
  if (InspectorHooks.ShowInterrupts) InspectorHooks.ShowInterrupts(this);
  Inspector_ReadBreakpointStates();
  ShowChecks();
}

void TfrmInspector::btnCloseClick() {
  // Modal only when opened by StopOnBreakpoint's exec; reject returns from that exec.
  if (isModal())
    reject();
  else
    hide();
}

void TfrmInspector::chkCPUClickCheck(QListWidgetItem* item) {
  if (filling_) return;
  // The item's row is the listing line whose breakpoint is toggled.
  Inspector_ToggleBreakpoint(chkCPU->row(item));
  ShowChecks();
}

// ---- memory page ----

void TfrmInspector::SetCursorPosition(int column, int row) { strMemory->setCurrentCell(row - 1, column - 1); }

bool TfrmInspector::strMemoryKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  // The cursor's 1-based column and row.
  const int column = strMemory->currentColumn() + 1, row = strMemory->currentRow() + 1;
  auto scroll = [this](int32_t rows) {
    // Adding a negative step as unsigned wraps modulo 2^32: base 0 with PageUp becomes 0xFFFFFFF0.
    Inspector.MemoryBaseRow += static_cast<uint32_t>(rows);
    UpdateMAPPage();
  };
  switch (key) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
      // With Ctrl, PageUp and PageDown move 4096 rows, 65536 bytes; otherwise 16 rows, one
      // screenful.
      const int32_t step = (modifiers == Qt::ControlModifier) ? 4096 : 16;
      scroll(key == Qt::Key_PageUp ? -step : step);
      return true;
    }
    case Qt::Key_Home: SetCursorPosition(1, row); return true;
    case Qt::Key_End: SetCursorPosition(16, row); return true;
    case Qt::Key_Left:
      // Returning false lets the table move the cursor inside the grid; only the edges are handled
      // here, wrapping to column 16 of the row above and scrolling one row when already at the
      // top.
      if (column != 1) return false;
      if (row == 1) scroll(-1);
      SetCursorPosition(16, row == 1 ? 1 : row - 1);
      return true;
    case Qt::Key_Right:
      if (column != 16) return false;
      // Mirrors Left: column 16 wraps to column 1 of the next row, scrolling one row at the bottom
      // edge.
      if (row == 16) scroll(1);
      SetCursorPosition(1, row == 16 ? 16 : row + 1);
      return true;
    case Qt::Key_Up:
      // Inside the grid the table moves the cursor; only the top row scrolls the view.
      if (row != 1) return false;
      scroll(-1);
      return true;
    case Qt::Key_Down:
      if (row != 16) return false;
      scroll(1);
      return true;
    default: return false;
  }
}

void TfrmInspector::strMemoryDblClick(int row, int column) {
  // Example: base row 0x123, row 2, column 5 gives 0x125 * 16 + 5 = 0x1255, kept within 24 bits by
  // the mask.
  const uint32_t address = ((Inspector.MemoryBaseRow + static_cast<uint32_t>(row)) * 16 + static_cast<uint32_t>(column)) & 0xFFFFFF;
  if (InspectorHooks.EditWatchpoint) InspectorHooks.EditWatchpoint(this, address);
}

void TfrmInspector::lblJumpToChange(const QString& text) {
  // Emptying the field leaves the view where it was.
  if (text.isEmpty()) return;
  TShortStr digits;
  // The field's text is copied as Latin-1 bytes into the short string that Breakpoints_ParseHex
  // reads.
  Common_PStrAppend(digits, text.toLatin1().constData());
  const uint32_t v = Breakpoints_ParseHex(digits);
  // Example: "7E1234" sets base row 0x7E123 and puts the cursor in row 1, column 5, the +4 cell.
  Inspector.MemoryBaseRow = v >> 4;
  UpdateMAPPage();
  SetCursorPosition(static_cast<int>(v & 15) + 1, 1);
}

bool TfrmInspector::eventFilter(QObject* watched, QEvent* event) {
  if (watched == strMemory && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    return strMemoryKeyDown(key->key(), key->modifiers());
  }
  if (watched == lblJumpTo && event->type() == QEvent::FocusIn) {
    // Queued so the selection is made after the focus event has been handled, not inside it.
    QMetaObject::invokeMethod(lblJumpTo, &QLineEdit::selectAll, Qt::QueuedConnection);
  }
  return QDialog::eventFilter(watched, event);
}

// ---- entries ----

void Inspector_Install(QWidget* mainWindow) {
  // A second install does nothing while the window exists.
  if (frmInspector) return;
  Inspector_Init();
  frmInspector = new TfrmInspector(mainWindow);
  savedFrameShell = FrameShell;
  savedCartShell = CartShell;
  FrameShell.BreakpointStop = StopOnBreakpoint;
  CartShell.RefreshInspector = RefreshAfterLoad;
  // Destroyed with the main window or by Inspector_Uninstall: the routines
  // before it come back.
  QObject::connect(frmInspector, &QObject::destroyed, [] {
    frmInspector = nullptr;
    FrameShell.BreakpointStop = savedFrameShell.BreakpointStop;
    CartShell.RefreshInspector = savedCartShell.RefreshInspector;
  });
}

// Deleting fires destroyed, whose handler restores the earlier routines; with no window, delete of
// null does nothing.
void Inspector_Uninstall() { delete frmInspector; }

void Inspector_ShowHide() {
  // Does nothing before Inspector_Install.
  if (!frmInspector) return;
  if (frmInspector->isVisible())
    frmInspector->hide();
  else
    frmInspector->show();
}

void Inspector_RefreshIfVisible() {
  // InspectorVisible is 1 only between showEvent and the hide that ends a showing.
  if (frmInspector && Inspector.InspectorVisible == 1) frmInspector->Refresh();
}

}  // namespace brovel
