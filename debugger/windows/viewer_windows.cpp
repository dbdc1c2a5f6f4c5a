#include "debugger/windows/viewer_windows.h"

#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "debugger/logic.h"
#include "debugger/viewers.h"
#include "debugger/viewers_c64.h"
#include "debugger/viewers_sega.h"
#include "debugger/windows/fit_text.h"
#include "shell/settings.h"

namespace {

// The logic analyzer's scroll position and the pointer over its picture.
uint32_t LogicScroll = 0;
int32_t LogicPointerX = -1, LogicPointerY = -1;

void DrawLogic(uint32_t* pixels) {
  if (Logic_Draw(LogicScroll, pixels)) Logic_DrawReadout(LogicScroll, LogicPointerX, LogicPointerY, pixels);
}

constexpr int32_t kMaxWindows = 32;
TfrmViewer* Windows[kMaxWindows];
int32_t WindowCount = 0;

constexpr TViewerRow kTable[] = {
    {"frmModules", "Modules", 160, 256, SLOT_MODULES, sysNone, nullptr, Viewer_Modules, nullptr, false},
    {"frmCookies", "Cookie Jar", 160, 256, SLOT_COOKIES, sysNone, nullptr, Viewer_Cookies, nullptr, false},
    {"frmMonitor", "Monitor", 160, 240, SLOT_MONITOR, sysNone, nullptr, nullptr, Viewer_MonitorLine, true},
    {"frmSFC_PAL", "PAL", kSFCPALWidth, kSFCPALHeight, SLOT_SFC_PAL, sysSFC, Viewer_SFCPalette, nullptr, nullptr, false},
    {"frmSFC_SPR", "SPR", kSFCSPRWidth, kSFCSPRHeight, SLOT_SFC_SPR, sysSFC, Viewer_SFCSprites, nullptr, nullptr, false},
    {"frmNES_CHR", "CHR", kNESCHRWidth, kNESCHRHeight, SLOT_NES_CHR, sysNES, Viewer_NESPatterns, nullptr, nullptr, false},
    {"frmNES_SCR", "VRAM", kNESSCRWidth, kNESSCRHeight, SLOT_NES_SCR, sysNES, Viewer_NESNameTables, nullptr, nullptr, false},
    {"frmDMG_CHR", "CHR", kDMGCHRWidth, kDMGCHRHeight, SLOT_DMG_CHR, sysDMG, Viewer_DMGTiles, nullptr, nullptr, false},
    // The Commodore 64 and Sega viewers fill their input records from the
    // running machine before each picture.
    {"frmC64_CHR", "CHR", kC64CHRWidth, kC64CHRHeight, SLOT_C64_CHR, sysC64, Viewer_C64Characters, nullptr, nullptr, false},
    {"frmC64_SCR", "SCR", kC64SCRWidth, kC64SCRHeight, SLOT_C64_SCR, sysC64, Viewer_C64Screen, nullptr, nullptr, false},
    {"frmC64_SPR", "SPR", kC64SPRWidth, kC64SPRHeight, SLOT_C64_SPR, sysC64, Viewer_C64Sprites, nullptr, nullptr, false},
    {"frmSMS_PAL", "PAL", kSMSPALWidth, kSMSPALHeight, SLOT_SMS_PAL, sysSMS, Viewer_SMSPalette, nullptr, nullptr, false},
    {"frmSMD_PAL", "PAL", kSMDPALWidth, kSMDPALHeight, SLOT_SMD_PAL, sysSMD, Viewer_SMDPalette, nullptr, nullptr, false},
    {"frmSMD_SCR", "SCR", kSMDSCRWidth, kSMDSCRHeight, SLOT_SMD_SCR, sysSMD, Viewer_SMDPlanes, nullptr, nullptr, false},
    {"frmSMD_SPR", "SPR", kSMDSPRWidth, kSMDSPRHeight, SLOT_SMD_SPR, sysSMD, Viewer_SMDSprites, nullptr, nullptr, false},
    // Windows whose picture is not drawn: they open empty.
    {"frmDMG_SCR", "SCREEN", 256, 256, SLOT_DMG_SCR, sysDMG, nullptr, nullptr, nullptr, false},
    {"frmSMS_CHR", "CHR", 128, 256, SLOT_SMS_CHR, sysSMS, nullptr, nullptr, nullptr, false},
    {"frmSMS_SCR", "SCR", 256, 256, SLOT_SMS_SCR, sysSMS, nullptr, nullptr, nullptr, false},
    {"frmSMS_SPR", "SPR", 256, 240, SLOT_SMS_SPR, sysSMS, nullptr, nullptr, nullptr, false},
    {"frmSMD_CHR", "CHR", 256, 512, SLOT_SMD_CHR, sysSMD, nullptr, nullptr, nullptr, false},
    // The picture above its "Start" button and scroll bar.
    {"frmLOGIC", "Logic Analyzer", kLogicWidth, kLogicHeight + 18, SLOT_LOGIC, sysNone, DrawLogic, nullptr, nullptr,
     false},
};

}  // namespace

std::span<const TViewerRow> Viewer_Table() { return kTable; }
std::span<TfrmViewer* const> Viewer_Windows() { return {Windows, static_cast<size_t>(WindowCount)}; }

bool Viewer_ShownFor(const TViewerRow& row, TSystemCode system) {
  return row.System == sysNone || row.System == system;
}

void Viewer_RefreshVisible() {
  for (int32_t i = 0; i < WindowCount; i++)
    if (Windows[i]->isVisible()) Windows[i]->Refresh();
}

TfrmViewer::TfrmViewer(const TViewerRow& row, QWidget* parent)
    : QWidget(parent, Qt::Tool), row_(row), image_(row.Width, row.Height, QImage::Format_RGB32) {
  setObjectName(row.Name);
  setWindowTitle(row.Caption);
  setFixedSize(row.Width, row.Height);
  setAttribute(Qt::WA_QuitOnClose, false);
  image_.fill(Qt::black);
  if (row.OnTop) setWindowFlag(Qt::WindowStaysOnTopHint);
  if (row.Lines || row.Line) {
    list_ = new QListWidget;
    list_->setObjectName("lstItems");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_);
  }
  // The stored place; the screens decide where it opens only when it is
  // shown (showEvent).
  const TWindowSlot& slot = SettingsRecord.Slot[row.Slot];
  move(slot.Left, slot.Top);
  if (WindowCount < kMaxWindows) Windows[WindowCount++] = this;
}

TfrmViewer::~TfrmViewer() {
  // A window never shown in this run leaves the place it read as it was,
  // though no screen of this run may show it: a run on a smaller screen
  // does not move the windows it never opened.
  if (shown_) {
    TWindowSlot& slot = SettingsRecord.Slot[row_.Slot];
    slot.Left = x();
    slot.Top = y();
  }
  TfrmViewer** end = std::remove(Windows, Windows + WindowCount, this);
  WindowCount = static_cast<int32_t>(end - Windows);
}

void TfrmViewer::Refresh() {
  if (!isVisible()) return;
  std::string line;
  if (row_.Line && row_.Line(line)) {
    list_->clear();
    list_->addItem(QString::fromStdString(line));
  }
  if (!row_.Draw) return;
  row_.Draw(reinterpret_cast<uint32_t*>(image_.bits()));
  draws_++;
  update();
}

void TfrmViewer::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Opened from the menu: at its place, unless the screens do not show its
  // title bar there now (a screen taken away or made smaller); then on the
  // nearest screen.
  if (!event->spontaneous()) {
    shown_ = true;
    Fit_KeepOnAScreen(this);
  }
  // The list tools fill their lists here; the monitor's line comes with
  // its refreshes.
  if (row_.Lines) {
    list_->clear();
    for (const std::string& line : row_.Lines()) list_->addItem(QString::fromStdString(line));
  }
  Refresh();
}

void TfrmViewer::paintEvent(QPaintEvent*) {
  if (list_) return;
  QPainter painter(this);
  painter.drawImage(0, 0, image_);
}

TfrmLOGIC::TfrmLOGIC(const TViewerRow& row, QWidget* parent) : TfrmViewer(row, parent) {
  btnStart = new QPushButton("Start", this);
  btnStart->setObjectName("btnStart");
  btnStart->setGeometry(0, kLogicHeight, 64, 18);
  sbrSamples = new QScrollBar(Qt::Horizontal, this);
  sbrSamples->setObjectName("sbrSamples");
  sbrSamples->setGeometry(64, kLogicHeight, kLogicWidth - 64, 18);
  sbrSamples->setRange(0, kLogicScrollMax);
  sbrSamples->setSingleStep(kLogicScrollStep);
  sbrSamples->setPageStep(kLogicColumns);
  setMouseTracking(true);
  connect(btnStart, &QPushButton::clicked, this, [] { Logic_Start(); });
  connect(sbrSamples, &QScrollBar::valueChanged, this, [this](int value) {
    LogicScroll = static_cast<uint32_t>(value);
    Refresh();
  });
}

void TfrmLOGIC::mouseMoveEvent(QMouseEvent* event) {
  LogicPointerX = event->pos().x();
  LogicPointerY = event->pos().y();
  Refresh();
}

std::unique_ptr<TfrmViewer> Viewer_Create(const TViewerRow& row) {
  if (row.Slot == SLOT_LOGIC) return std::make_unique<TfrmLOGIC>(row);
  return std::make_unique<TfrmViewer>(row);
}
