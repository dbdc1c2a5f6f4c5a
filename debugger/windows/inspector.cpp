/*
 * The debugger's inspector window: it shows six tabs (the main processor's registers and code
 * listing, the sound processor, two register pages, a second picture-unit page and a 16×16 memory
 * grid) above a row of Step, Run, Trace and dialog buttons. Pages are redrawn lazily. stale_ holds
 * one bit per tab index: Refresh marks every tab stale but redraws only the visible one, and
 * switching to a stale tab redraws it. Reset chooses the tabs from the machine's DebugPages bits
 * and is also reached from elsewhere through InspectorResetHook and the single Instance pointer.
 * While the window is shown it holds one count of PauseCount; the count is given back on a
 * non-spontaneous hide or on destruction.
 */
#include "debugger/windows/inspector.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "debugger/breakpoints.h"
#include "debugger/windows/breakpoint_dialogs.h"
#include "debugger/windows/fit_text.h"
#include "debugger/trace.h"
#include "frame/image.h"
#include "frame/log.h"
#include "loader/gamepak.h"
#include "shell/frameloop.h"

namespace {

// The one live inspector. The constructor sets it last, and the destructor clears it only if it
// still points at that window.
TfrmInspector* Instance = nullptr;

// Plain function stored in InspectorResetHook; it does nothing while no inspector exists.
void ResetHook() {
  if (Instance) Instance->Reset();
}

// The selected line's colour (red $D0, green $D8, blue $FF).
const QColor kHighlight(0xD0, 0xD8, 0xFF);

// Courier New 9 point, or another fixed-pitch font where it is missing, so
// that the columns of the lines and the memory view stay even.
QFont Courier() {
  QFont font("Courier New", 9);
  font.setStyleHint(QFont::TypeWriter);
  return font;
}

// A listing list in the fixed-pitch font with blue text, and black text on the light highlight for
// the selected row; a non-null hint becomes its tooltip.
QListWidget* List(const char* name, const char* hint = nullptr) {
  auto* l = new QListWidget;
  l->setObjectName(name);
  if (hint) l->setToolTip(hint);
  l->setFont(Courier());
  QPalette p = l->palette();
  p.setColor(QPalette::Highlight, kHighlight);
  p.setColor(QPalette::HighlightedText, Qt::black);
  p.setColor(QPalette::Text, Qt::blue);
  l->setPalette(p);
  return l;
}

// A headerless name/value grid that cannot be edited and selects whole rows; 60 and 80 are only
// starting widths before SetValues calls Fit_GridColumns.
QTableWidget* ValueList(const char* name, const QFont& font) {
  auto* t = new QTableWidget(0, 2);
  t->setObjectName(name);
  t->setFont(font);
  t->horizontalHeader()->hide();
  t->verticalHeader()->hide();
  t->setColumnWidth(0, 60);
  t->setColumnWidth(1, 80);
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  t->setSelectionBehavior(QAbstractItemView::SelectRows);
  QPalette p = t->palette();
  p.setColor(QPalette::Highlight, kHighlight);
  p.setColor(QPalette::HighlightedText, Qt::black);
  t->setPalette(p);
  return t;
}

// setRowCount drops rows left over from a longer earlier set, and every remaining row gets two new
// items; only the value column takes valueColour. An empty vector leaves an empty grid.
void SetValues(QTableWidget* t, const std::vector<TPageValue>& rows, const QColor& valueColour) {
  t->setRowCount(static_cast<int>(rows.size()));
  for (size_t i = 0; i < rows.size(); i++) {
    auto* name = new QTableWidgetItem(QString::fromStdString(rows[i].first));
    auto* value = new QTableWidgetItem(QString::fromStdString(rows[i].second));
    value->setForeground(valueColour);
    t->setItem(static_cast<int>(i), 0, name);
    t->setItem(static_cast<int>(i), 1, value);
  }
  Fit_GridColumns(t);
}

void SetLines(QListWidget* l, const std::vector<std::string>& lines) {
  l->clear();
  for (const std::string& line : lines) l->addItem(QString::fromStdString(line));
}

QWidget* Page(const char* name, QLayout* layout) {
  auto* w = new QWidget;
  w->setObjectName(name);
  w->setLayout(layout);
  return w;
}

// A page of a wide control on the left and two stacked on the right.
QWidget* Page(const char* name, QWidget* main, QWidget* top, QWidget* bottom) {
  // Stretch factors 3 and 2 share spare width between the main control and the side column, so 500
  // spare pixels split about 300 to 200.
  auto* layout = new QHBoxLayout;
  auto* side = new QVBoxLayout;
  side->addWidget(top);
  side->addWidget(bottom);
  layout->addWidget(main, 3);
  layout->addLayout(side, 2);
  return Page(name, layout);
}

QPushButton* Button(const char* name, const char* caption, const char* hint) {
  auto* b = new QPushButton(caption);
  b->setObjectName(name);
  if (hint) b->setToolTip(hint);
  return b;
}

}  // namespace

TfrmInspector::TfrmInspector(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
  setObjectName("frmInspector");
  setWindowTitle("Inspector");
  setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  const QFont courier = Courier(), tahoma("Tahoma", 8);

  pgDebug = new QTabWidget;
  pgDebug->setObjectName("pgDebug");

  lsbCPU1 = List("lsbCPU1", "Click the checkbox to add/remove a CPU breakpoint");
  vleCPU1 = ValueList("vleCPU1", courier);
  chkCPU1 = new QCheckBox("Trace CPU");
  chkCPU1->setObjectName("chkCPU1");
  tabCPU1 = Page("tabCPU1", lsbCPU1, vleCPU1, chkCPU1);

  lsbCPU2 = List("lsbCPU2");
  vleCPU2 = ValueList("vleCPU2", courier);
  chkCPU2 = new QCheckBox("Trace CPU");
  chkCPU2->setObjectName("chkCPU2");
  tabCPU2 = Page("tabCPU2", lsbCPU2, vleCPU2, chkCPU2);

  lsbPPU1 = List("lsbPPU1");
  vlePPU1 = ValueList("vlePPU1", tahoma);
  lsbPPU2 = List("lsbPPU2");
  // On this page the sprite list is the wide control, and the register list sits above the value
  // grid.
  tabSPPU = Page("tabSPPU", lsbPPU2, lsbPPU1, vlePPU1);

  lsb5A22 = List("lsb5A22", "CPU Registers");
  lsbDMA1 = List("lsbDMA1", "DMA Registers");
  vle5A22 = ValueList("vle5A22", tahoma);
  tab5A22 = Page("tab5A22", lsbDMA1, lsb5A22, vle5A22);

  lsbNES = List("lsbNES");
  vleNES = ValueList("vleNES", tahoma);
  lsbSPR = List("lsbSPR");
  tab2C02 = Page("tab2C02", lsbSPR, lsbNES, vleNES);

  // Row 0 holds the headers "+0".."+f", and rows 1–16 are memory lines. Column 0 is the address,
  // columns 1–16 hold one byte each, and column 17 holds the characters. Grid row r therefore
  // starts at byte (busTopRow_ + r - 1) * 16.
  strBUS1 = new QTableWidget(17, 18);
  strBUS1->setObjectName("strBUS1");
  strBUS1->setToolTip("Hold Ctrl to increment/decrement the bank ");
  strBUS1->setFont(courier);
  strBUS1->horizontalHeader()->hide();
  strBUS1->verticalHeader()->hide();
  strBUS1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  strBUS1->setSelectionMode(QAbstractItemView::SingleSelection);
  strBUS1->setColumnWidth(0, 64);
  for (int c = 1; c <= 16; c++) {
    strBUS1->setColumnWidth(c, 19);
    // arg with base 16 gives one lowercase digit, so column 11 is headed "+a".
    strBUS1->setItem(0, c, new QTableWidgetItem(QString("+%1").arg(c - 1, 0, 16)));
  }
  strBUS1->setColumnWidth(17, 119);
  // item() returns null for a cell without an item, so each cell gets one here; UpdateDATA can
  // then call setText without checks.
  for (int r = 0; r < 17; r++)
    for (int c = 0; c < 18; c++)
      if (!strBUS1->item(r, c)) strBUS1->setItem(r, c, new QTableWidgetItem);
  // The view shows all its rows and columns; the keys scroll the memory.
  const int rowHeight = QFontMetrics(courier).height() + 4;
  strBUS1->verticalHeader()->setMinimumSectionSize(rowHeight);
  strBUS1->verticalHeader()->setDefaultSectionSize(rowHeight);
  strBUS1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  strBUS1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Fit_GridColumns(strBUS1);
  Fit_GridRows(strBUS1);
  // Key presses reach strBUS1KeyDown first, before the table's own cursor movement.
  strBUS1->installEventFilter(this);
  lblJumpTo = new QLineEdit;
  lblJumpTo->setObjectName("lblJumpTo");
  // Eight hex digits are the most a 32-bit address can hold.
  lblJumpTo->setMaxLength(8);
  lblJumpTo->installEventFilter(this);
  lblLabel = new QLineEdit;
  lblLabel->setObjectName("lblLabel");
  lblLabel->setReadOnly(true);
  lblSource = new QLineEdit;
  lblSource->setObjectName("lblSource");
  lblSource->hide();
  auto* data = new QVBoxLayout;
  data->addWidget(strBUS1);
  auto* dataRow = new QHBoxLayout;
  dataRow->addWidget(new QLabel("Jump to"));
  dataRow->addWidget(lblJumpTo);
  dataRow->addWidget(new QLabel("Identifier"));
  dataRow->addWidget(lblLabel);
  dataRow->addWidget(lblSource);
  data->addLayout(dataRow);
  tabDATA = Page("tabDATA", data);

  // Tab index i must match both bit i of DebugPages and the STALE_ flag 1 << i; UpdatePage and
  // Reset depend on this order.
  pgDebug->addTab(tabCPU1, "CPU");
  pgDebug->addTab(tabCPU2, "SSMP");
  pgDebug->addTab(tabSPPU, "SPPU");
  pgDebug->addTab(tab5A22, "5A22");
  pgDebug->addTab(tab2C02, "PPU");
  pgDebug->addTab(tabDATA, "BUS");

  btnStep = Button("btnStep", "Step", "Step a single CPU instruction");
  btnStepOver = Button("btnStepOver", "Step Over", nullptr);
  btnStepOver->setEnabled(false);
  btnTrace = Button("btnTrace", "Trace Off", "Enable/Disable CPU logging");
  btnBreakpoint = Button("btnBreakpoint", "Breakpoint", "Manage CPU breakpoints");
  btnInterrupt = Button("btnInterrupt", "Interrupt", "View Interrupt vector table");
  btnRun = Button("btnRun", "Run", "Run");
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {btnStep, btnStepOver, btnTrace, btnBreakpoint, btnInterrupt, btnRun}) buttons->addWidget(b);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pgDebug);
  layout->addLayout(buttons);
  resize(640, 480);

  connect(btnStep, &QPushButton::clicked, this, &TfrmInspector::btnStepClick);
  connect(btnRun, &QPushButton::clicked, this, &TfrmInspector::btnRunClick);
  connect(btnTrace, &QPushButton::clicked, this, &TfrmInspector::btnTraceClick);
  connect(btnBreakpoint, &QPushButton::clicked, this, &TfrmInspector::btnBreakpointClick);
  connect(btnInterrupt, &QPushButton::clicked, this, &TfrmInspector::btnInterruptClick);
  // The checkboxes write straight into the trace globals. The setChecked calls at the end of the
  // constructor run after these connections and write the same values back.
  connect(chkCPU1, &QCheckBox::toggled, this, [](bool on) { TraceFirstCPU = on; });
  connect(chkCPU2, &QCheckBox::toggled, this, [](bool on) { TraceSecondCPU = on; });
  // currentIndex is -1 when no tab is visible, so the index is checked before the shift. Index 5
  // is the memory grid; focusing it lets the keys scroll memory at once.
  connect(pgDebug, &QTabWidget::currentChanged, this, [this](int index) {
    if (index >= 0 && (stale_ & (1u << index))) UpdatePage(index);
    if (index == 5) strBUS1->setFocus();
  });
  // itemChanged also fires when code sets a check state, which is why lsbCPU1ClickCheck tests
  // filling_.
  connect(lsbCPU1, &QListWidget::itemChanged, this, &TfrmInspector::lsbCPU1ClickCheck);
  connect(strBUS1, &QTableWidget::cellClicked, this, &TfrmInspector::strBUS1SelectCell);
  // Keyboard moves change the current cell without a click; the previous row and column are
  // ignored.
  connect(strBUS1, &QTableWidget::currentCellChanged, this,
          [this](int row, int column, int, int) { strBUS1SelectCell(row, column); });
  connect(lblJumpTo, &QLineEdit::textEdited, this, &TfrmInspector::lblJumpToChange);

  Instance = this;
  InspectorResetHook = ResetHook;
  // The memory view's columns take the width of its addresses and
  // characters at once, so the window has its size before it is first
  // placed and shown.
  UpdateDATA();
  // The window is still hidden here, so the Refresh inside Reset only marks every page stale.
  Reset();
  pgDebug->setCurrentIndex(0);
  chkCPU1->setChecked(TraceFirstCPU);
  chkCPU2->setChecked(TraceSecondCPU);
}

TfrmInspector::~TfrmInspector() {
  if (Instance == this) {
    Instance = nullptr;
    InspectorResetHook = nullptr;
  }
  // Gives back the PauseCount count that showEvent took, for a window destroyed while it held one.
  if (shown_) PauseCount--;
}

void TfrmInspector::Reset() {
  const uint8_t pages = CurrentMachine->DebugPages;
  // Bit i shows tab i; for example, pages 0b100001 leaves only the CPU and BUS tabs.
  for (int i = 0; i < 6; i++) pgDebug->setTabVisible(i, (pages & (1u << i)) != 0);
  const TMachineProcessor& main = CurrentMachine->Processors[0];
  const bool cpuPage = (pages & DEBUG_PAGE_CPU) != 0;
  TCPURegisters cleared{};
  // The otherwise zeroed registers get E = 1 when the main processor is a 65816.
  if (main.Kind == PROCESSOR_65816) cleared.R65816.E = 1;
  SetValues(vleCPU1, cpuPage ? Page_RegisterRows(main.Kind, cleared) : std::vector<TPageValue>{}, Qt::black);
  // The SSMP grid always gets zeroed SPC700 rows, even when its tab is hidden.
  SetValues(vleCPU2, Page_RegisterRows(PROCESSOR_SPC700, TCPURegisters{}), Qt::black);
  lsbCPU1->clear();
  lsbCPU2->clear();
  // Empty listings keep a previous machine's lines and addresses out of the breakpoint boxes and
  // the selection.
  listing_ = TPageListing();
  soundListing_ = TPageListing();
  // Step needs at least one page and a loaded system.
  btnStep->setEnabled(pages != 0 && CurrentSystem != sysNone);
  btnTrace->setEnabled(LogOpen);
  btnStepOver->setEnabled(false);
  // Breakpoints are set wherever the CPU page lists code; the vector table
  // is the Super Famicom's.
  btnBreakpoint->setEnabled(false);
  btnInterrupt->setEnabled(false);
  // When the current tab is hidden for this machine, the lowest visible tab becomes current. For
  // example, pages 0b110000 with index 0 selects tab 4, and its currentChanged may redraw that
  // tab.
  if (pages && !(pages & (1u << pgDebug->currentIndex()))) {
    for (int i = 0; i < 6; i++)
      if (pages & (1u << i)) {
        pgDebug->setCurrentIndex(i);
        break;
      }
  }
  Refresh();
  // A hidden window takes the size its grids now need, so that it is
  // placed by its real size.
  layout()->activate();
}

void TfrmInspector::Refresh() {
  stale_ = STALE_ALL;
  if (isVisible()) UpdatePage(pgDebug->currentIndex());
}

void TfrmInspector::UpdatePage(int index) {
  switch (index) {
    case 0: UpdateCPU1(); break;
    case 1: UpdateCPU2(); break;
    case 2: UpdateSPPU(); break;
    case 3: UpdateSCPU(); break;
    case 4: Update2C02(); break;
    case 5: UpdateDATA(); break;
    default: break;
  }
}

void TfrmInspector::UpdateCPU1() {
  // The stale bit is cleared even on the early return, so a page without data is not retried on
  // every tab switch.
  stale_ &= ~STALE_CPU;
  if (!(CurrentMachine->DebugPages & DEBUG_PAGE_CPU) || CurrentSystem == sysNone) return;
  const TMachineProcessor& p = CurrentMachine->Processors[0];
  // At a breakpoint the processor stands on the opcode it stopped at: it is
  // shown before that instruction runs.
  if (p.Sync && !BreakpointHit) p.Sync();
  TCPURegisters r = Page_Registers(p);
  // At a breakpoint the shown program address is replaced by the address that was hit.
  if (BreakpointHit) Page_SetProgramAddress(p.Kind, r, BreakpointHitAddress);
  SetValues(vleCPU1, Page_RegisterRows(p.Kind, r), Qt::black);
  const uint32_t address = Page_ProgramAddress(p.Kind, r);
  // The list is rebuilt only when Page_UpdateListing reports a change; otherwise only the selected
  // row moves. filling_ stays set while items are added, so their creation toggles no breakpoint.
  if (Page_UpdateListing(p, address, kListingLines, listing_)) {
    filling_ = true;
    lsbCPU1->clear();
    for (const std::string& line : listing_.Lines) {
      auto* item = new QListWidgetItem(QString::fromStdString(line));
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsUserTristate);
      lsbCPU1->addItem(item);
    }
    filling_ = false;
    SetBoxes();
  }
  if (listing_.Selected >= 0) lsbCPU1->setCurrentRow(listing_.Selected);
  btnBreakpoint->setEnabled(!listing_.Lines.empty());
  // Interrupt needs a listing and a non-null vector table on the machine.
  btnInterrupt->setEnabled(!listing_.Lines.empty() && CurrentMachine->InterruptVectors);
}

void TfrmInspector::SetBoxes() {
  filling_ = true;
  // The loop stops at the shorter of the list and the address table.
  for (int i = 0; i < lsbCPU1->count() && i < static_cast<int>(listing_.Addresses.size()); i++)
    lsbCPU1->item(i)->setCheckState(Brk_BoxOf(Page_BoxState(listing_.Addresses[static_cast<size_t>(i)])));
  filling_ = false;
}

void TfrmInspector::lsbCPU1ClickCheck(QListWidgetItem* item) {
  if (filling_) return;
  const int row = lsbCPU1->row(item);
  if (row < 0 || row >= static_cast<int>(listing_.Addresses.size())) return;
  // The toggle returns the new state. The box is set under filling_, so this change is not handled
  // a second time.
  const int32_t state = Page_ToggleBreakpoint(listing_.Addresses[static_cast<size_t>(row)]);
  filling_ = true;
  item->setCheckState(Brk_BoxOf(state));
  filling_ = false;
}

void TfrmInspector::UpdateCPU2() {
  stale_ &= ~STALE_SSMP;
  if (!(CurrentMachine->DebugPages & DEBUG_PAGE_SSMP)) return;
  // The sound processor is Processors[0] when that one is an SPC700, and Processors[1] otherwise.
  const TMachineProcessor& p = CurrentMachine->Processors[0].Kind == PROCESSOR_SPC700
                                   ? CurrentMachine->Processors[0]
                                   : CurrentMachine->Processors[1];
  const TCPURegisters r = Page_Registers(p);
  SetValues(vleCPU2, Page_RegisterRows(PROCESSOR_SPC700, r), Qt::black);
  if (Page_UpdateListing(p, r.RSPC700.PC, kSoundListingLines, soundListing_)) {
    lsbCPU2->clear();
    for (const std::string& line : soundListing_.Lines) lsbCPU2->addItem(QString::fromStdString(line));
  }
  if (soundListing_.Selected >= 0) lsbCPU2->setCurrentRow(soundListing_.Selected);
}

void TfrmInspector::UpdateSPPU() {
  stale_ &= ~STALE_SPPU;
  if (!(CurrentMachine->DebugPages & DEBUG_PAGE_SPPU)) return;
  SetLines(lsbPPU1, Page_SPPURegisters());
  SetLines(lsbPPU2, Page_SPPUSprites());
  SetValues(vlePPU1, Page_SPPUValues(), Qt::darkBlue);
}

void TfrmInspector::UpdateSCPU() {
  stale_ &= ~STALE_5A22;
  if (!(CurrentMachine->DebugPages & DEBUG_PAGE_5A22)) return;
  SetLines(lsb5A22, Page_5A22Registers());
  SetLines(lsbDMA1, Page_DMARegisters());
  SetValues(vle5A22, Page_5A22Values(), Qt::darkBlue);
}

void TfrmInspector::Update2C02() {
  stale_ &= ~STALE_PPU;
  if (!(CurrentMachine->DebugPages & DEBUG_PAGE_PPU)) return;
  SetLines(lsbNES, Page_NESRegisters());
  SetValues(vleNES, Page_NESValues(), Qt::darkBlue);
  SetLines(lsbSPR, Page_NESSprites());
}

void TfrmInspector::UpdateDATA() {
  stale_ &= ~STALE_BUS;
  // Grid row r + 1 shows 16 bytes from (busTopRow_ + r) * 16; for example, busTopRow_ 0x12 puts
  // 0x120 on the first memory line.
  for (int r = 0; r < 16; r++) {
    const TBusRow row = Page_BusRow(static_cast<uint32_t>(busTopRow_ + r) * 16);
    strBUS1->item(r + 1, 0)->setText(QString::fromStdString(row.Address));
    for (int c = 0; c < 16; c++) strBUS1->item(r + 1, c + 1)->setText(QString::fromStdString(row.Cells[c]));
    QString text;
    // Zero characters are shown as spaces.
    for (char ch : row.Text) text += ch ? QChar(ch) : QChar(' ');
    strBUS1->item(r + 1, 17)->setText(text);
  }
  Fit_GridColumns(strBUS1);
}

void TfrmInspector::strBUS1SelectCell(int row, int column) {
  // The header row, the address column and the character column select no byte.
  if (row < 1 || column < 1 || column > 16) return;
  // The address is masked to 24 bits. busTopRow_ -1 at row 1, column 1 gives -16, which becomes
  // 0xFFFFF0.
  const uint32_t address = static_cast<uint32_t>((busTopRow_ + row - 1) * 16 + column - 1) & 0xFFFFFF;
  lblLabel->setText(QString::fromStdString(Page_Identifier(address)));
}

bool TfrmInspector::strBUS1KeyDown(int key, Qt::KeyboardModifiers modifiers) {
  int row = strBUS1->currentRow(), column = strBUS1->currentColumn();
  // A cursor outside the byte cells counts as the first byte of its line, or of the first line.
  if (row < 1) row = 1;
  if (column < 1 || column > 16) column = 1;
  const bool ctrl = (modifiers & Qt::ControlModifier) != 0;
  bool scrolled = false, moved = true;
  switch (key) {
    case Qt::Key_PageUp:
      // Ctrl moves 4096 lines, which is 0x10000 bytes; a plain page moves 16 lines, which is 256
      // bytes.
      busTopRow_ -= ctrl ? 4096 : 16;
      scrolled = true;
      break;
    case Qt::Key_PageDown:
      busTopRow_ += ctrl ? 4096 : 16;
      scrolled = true;
      break;
    case Qt::Key_Home: column = 1; break;
    case Qt::Key_End: column = 16; break;
    // Left from the first byte wraps to the last byte of the line above; on the top line the view
    // scrolls back one line instead.
    case Qt::Key_Left:
      if (column > 1) {
        column--;
      } else {
        column = 16;
        if (row > 1) {
          row--;
        } else {
          busTopRow_--;
          scrolled = true;
        }
      }
      break;
    case Qt::Key_Right:
      if (column < 16) {
        column++;
      } else {
        column = 1;
        if (row < 16) {
          row++;
        } else {
          busTopRow_++;
          scrolled = true;
        }
      }
      break;
    case Qt::Key_Up:
      if (row > 1) {
        row--;
      } else {
        busTopRow_--;
        scrolled = true;
      }
      break;
    case Qt::Key_Down:
      if (row < 16) {
        row++;
      } else {
        busTopRow_++;
        scrolled = true;
      }
      break;
    default: moved = false; break;
  }
  // Other keys return false and fall through to the table's own handling.
  if (!moved) return false;
  if (scrolled) UpdateDATA();
  // setCurrentCell emits currentCellChanged only when the cell changes. After a scroll the cell
  // may stay the same while its address moves, so the identifier is refreshed directly.
  strBUS1->setCurrentCell(row, column);
  strBUS1SelectCell(row, column);
  return true;
}

void TfrmInspector::lblJumpToChange(const QString& text) {
  if (text.isEmpty()) return;
  uint32_t value = 0;
  for (QChar ch : text) {
    // toInt returns 0 for a non-hex character, so any such character other than '0' ends the
    // parse. For example, "1A2G" reads as 0x1A2.
    const int digit = QString(ch).toInt(nullptr, 16);
    if (!ch.isLetterOrNumber() || (digit == 0 && ch != '0')) break;
    value = value * 16 + static_cast<uint32_t>(digit);
  }
  busTopRow_ = static_cast<int32_t>(value >> 4);
  UpdateDATA();
  strBUS1->setCurrentCell(1, static_cast<int>(value & 15) + 1);
}

bool TfrmInspector::eventFilter(QObject* watched, QEvent* event) {
  if (watched == strBUS1 && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (strBUS1KeyDown(key->key(), key->modifiers())) return true;
  }
  // The field is emptied on every focus gain, and the event still goes on to the base handler.
  if (watched == lblJumpTo && event->type() == QEvent::FocusIn) lblJumpTo->clear();
  return QWidget::eventFilter(watched, event);
}

void TfrmInspector::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // shown_ makes repeated show events, such as restoring from minimized, take only one PauseCount
  // count.
  if (!shown_) {
    shown_ = true;
    PauseCount++;
  }
  // The cursor returns to the first byte each time the window is shown.
  strBUS1->setCurrentCell(1, 1);
  Refresh();
}

void TfrmInspector::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // A spontaneous hide, such as minimizing, keeps the pause and skips the trace hooks.
  if (event->spontaneous()) return;
  Dbg_InstallTraceHooks();
  if (shown_) {
    shown_ = false;
    PauseCount--;
  }
}

void TfrmInspector::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // Escape acts as Run.
    btnRunClick();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TfrmInspector::btnStepClick() {
  // A disabled button returns early, which also covers direct calls while it is disabled.
  if (!btnStep->isEnabled()) return;
  Dbg_InstallTraceHooks();
  // Any page may change after a step. The processor's page is redrawn first, then the current tab
  // if it is still stale.
  stale_ = STALE_ALL;
  const TMachineProcessor& p = CurrentMachine->Processors[0];
  if (p.Step) p.Step();
  BreakpointHit = false;
  if (p.Kind == PROCESSOR_SPC700) {
    UpdateCPU2();
  } else {
    UpdateCPU1();
  }
  const int page = pgDebug->currentIndex();
  if (stale_ & (1u << page)) UpdatePage(page);
}

void TfrmInspector::btnRunClick() {
  // A breakpoint's pause ends with it.
  PauseCount &= ~kUserPause;
  // Run hides the window, and hideEvent then releases the window's own PauseCount count.
  BreakpointHit = false;
  hide();
}

void TfrmInspector::btnBreakpointClick() {
  if (!btnBreakpoint->isEnabled()) return;
  TfrmBreakpoints dialog(this);
  dialog.exec();
  // The dialog may change breakpoints, so the listing's boxes are read again.
  SetBoxes();
}

void TfrmInspector::btnInterruptClick() {
  if (!btnInterrupt->isEnabled()) return;
  TfrmInterrupts dialog(this);
  dialog.exec();
  SetBoxes();
}

void TfrmInspector::btnTraceClick() {
  // TraceEnabled flips between 0 and 1, and the caption follows it.
  TraceEnabled = TraceEnabled ? 0 : 1;
  btnTrace->setText(TraceEnabled ? "Trace On" : "Trace Off");
}
