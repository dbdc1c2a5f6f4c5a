#include "brovel/shell/ui/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QUrl>

#include "brovel/core/battery.h"
#include "brovel/core/display.h"
#include "brovel/core/frameloop.h"
#include "brovel/core/gamepak.h"
#include "brovel/core/gfx.h"
#include "brovel/core/joypad.h"
#include "brovel/core/rts.h"
#include "brovel/core/settings.h"
#include "brovel/core/startup.h"
#include "brovel/shell/frame_step.h"
#include "brovel/shell/settings.h"
#include "platform/host.h"
#include "shell/timer.h"
#include "shell/ui/sdl_sound.h"

namespace brovel {

TfrmMain* frmMain = nullptr;

namespace {

constexpr const char* kTitle = "Super Brovel";
constexpr int kClientWidth = 512;
constexpr int kClientHeight = 476;

const char* const kLoadFilters =
    "Super Nintendo (*.fig *.sfc *.smc *.swc);;Super Wildcard (*.swc *.1);;Game Doctor (sf* *.058 *.078);;"
    "Real-time Save (*.rts);;Nintendo (*.nes);;All Files (*)";

std::string DefaultAskImageName(QWidget* parent, const QString& folder) {
  QFileDialog dialog(parent, QString(), folder, kLoadFilters);
  dialog.setFileMode(QFileDialog::ExistingFile);
  const QStringList filters = dialog.nameFilters();
  const int index = ShellSettings.FilterIndex - 1;
  if (index >= 0 && index < filters.size()) dialog.selectNameFilter(filters[index]);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::string();
  ShellSettings.FilterIndex = static_cast<int32_t>(filters.indexOf(dialog.selectedNameFilter())) + 1;
  if (ShellSettings.FilterIndex < 1) ShellSettings.FilterIndex = 1;
  return dialog.selectedFiles().first().toStdString();
}

// The frame loop's window routines.
void SetTitle(const char* title) {
  if (frmMain) frmMain->setWindowTitle(QString::fromUtf8(title));
}
void DrawFrame() {
  if (frmMain) frmMain->FrameView()->update();
}

}  // namespace

TfrmMain::TAskImageName TfrmMain::AskImageName = DefaultAskImageName;

// ---------------------------------------------------------------------------
// the picture

TFrameView::TFrameView(QWidget* parent) : QWidget(parent) {
  setObjectName("FrameView");
  setFixedSize(kClientWidth, kClientHeight);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TFrameView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  // A view of the rows as they stand: no copy before drawing.
  const QImage frame(GFX.FrameRows[0], kFrameRowBytes / 3, kFrameRowCount, kFrameRowBytes, QImage::Format_BGR888);
  painter.drawImage(FrameOriginX, FrameOriginY, frame);
}

// ---------------------------------------------------------------------------
// creation and destruction

TfrmMain::TfrmMain(const std::string& settingsFile, QWidget* parent)
    : QMainWindow(parent), settingsFile_(settingsFile.empty() ? ShellSettings_FileName() : settingsFile) {
  setObjectName("frmMain");
  setWindowTitle(kTitle);
  setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  frameView_ = new TFrameView(this);
  setCentralWidget(frameView_);
  BuildMenus();
  idleTimer_.setTimerType(Qt::PreciseTimer);
  idleTimer_.setSingleShot(true);
  connect(&idleTimer_, &QTimer::timeout, this, &TfrmMain::RunIdle);
  connect(qApp, &QGuiApplication::applicationStateChanged, this,
          [this](Qt::ApplicationState state) { SetFrameLoopRunning(state == Qt::ApplicationActive); });
  frmMain = this;
  FormCreate();
}

TfrmMain::~TfrmMain() {
  FormDestroy();
  if (frmMain == this) frmMain = nullptr;
}

void TfrmMain::FormCreate() {
  Brovel_StartUp();
  FrameLoop.PauseCount = 0;
  ShellSettings_Load(settingsFile_);
  GFX_ClearFrameBuffer();
  Display_LoadColourCurve(Settings_ProgramFolder() + "Colormap.dat");
  Display_SetBrightness(ShellSettings.Brightness);
  Input_BuildKeyTables();
  savedShell_ = FrameShell;
  FrameShell.SetTitle = SetTitle;
  FrameShell.DrawFrame = DrawFrame;
  soundAvailable_ = Sound_Open();
  if (!soundAvailable_) Host_MessageBox("Unable to initialize Direct Sound.  ", "Direct Sound", HOST_ICON_ERROR);
  FrameStep = TFrameStep();
  setAcceptDrops(true);
  SetFrameLoopRunning(QGuiApplication::applicationState() == Qt::ApplicationActive);
}

void TfrmMain::FormDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  SetFrameLoopRunning(false);
  Sound_Close();
  FrameShell = savedShell_;
  // The folder of the settings file may not be there on a first start.
  Host_CreateFolder(QFileInfo(QString::fromStdString(settingsFile_)).absolutePath().toStdString());
  ShellSettings_Save(settingsFile_);
}

// The battery RAM goes to its file first; when that failed and the user
// chose to stop, the window stays open.
void TfrmMain::closeEvent(QCloseEvent* event) {
  if (Cart.BsxBaseUnit) Cart_SaveBsxSram();
  if (Cart.CartBattery && !Cart_SaveBackupRAM()) {
    event->ignore();
    return;
  }
  event->accept();
}

// ---------------------------------------------------------------------------
// menus

void TfrmMain::BuildMenus() {
  QMenu* gamepak = menuBar()->addMenu("&Gamepak");
  gamepak->setObjectName("Gamepak1");
  QAction* load = gamepak->addAction("Load...", this, &TfrmMain::LoadCommand);
  load->setObjectName("Load1");
  load->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
  mnuReload_ = gamepak->addMenu("Reload");
  mnuReload_->setObjectName("Reload1");
  gamepak->addSeparator();
  QAction* exit = gamepak->addAction("Exit", this, &QWidget::close);
  exit->setObjectName("Exit1");
  connect(gamepak, &QMenu::aboutToShow, this, &TfrmMain::FillReloadMenu);
  FillReloadMenu();
}

void TfrmMain::FillReloadMenu() {
  mnuReload_->clear();
  for (uint32_t i = 0; i < Settings.RecentCount && i < kRecentFileCount; i++) {
    const std::string path = Settings.RecentFiles[i];
    QAction* item = mnuReload_->addAction(QFileInfo(QString::fromStdString(path)).fileName());
    item->setObjectName(QString("Recent%1").arg(i));
    connect(item, &QAction::triggered, this, [this, path] { LoadFile(path); });
  }
  mnuReload_->menuAction()->setEnabled(Settings.RecentCount != 0);
}

// ---------------------------------------------------------------------------
// commands

void TfrmMain::LoadCommand() {
  FrameLoop.PauseCount++;
  const std::string& folder = ShellSettings.SearchPath.empty() ? Settings.LastDirectory : ShellSettings.SearchPath;
  const std::string name = AskImageName(this, QString::fromStdString(folder));
  if (!name.empty()) {
    if (QFileInfo(QString::fromStdString(name)).suffix().toUpper() == "RTS")
      Cart_ReadRTS(name);
    else
      LoadFile(name);
  }
  FrameLoop.PauseCount--;
  FillReloadMenu();
}

void TfrmMain::LoadFile(const std::string& name) {
  Cart_Load(name);
  FillReloadMenu();
  frameView_->update();
}

// ---------------------------------------------------------------------------
// drop

void TfrmMain::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TfrmMain::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  // Only the first dropped file loads, with its whole name.
  if (urls.isEmpty() || !urls.first().isLocalFile()) return;
  event->acceptProposedAction();
  LoadFile(urls.first().toLocalFile().toStdString());
}

// ---------------------------------------------------------------------------
// the frame loop

void TfrmMain::SetFrameLoopRunning(bool running) {
  frameLoopRunning_ = running;
  if (running)
    idleTimer_.start(0);
  else
    idleTimer_.stop();
}

void TfrmMain::RunIdle() {
  if (!frameLoopRunning_) return;
  // A modal box or dialog holds the machine as it holds the event loop's
  // idle time.
  const bool ran = !QApplication::activeModalWidget() && FrameStep_Run();
  if (!frameLoopRunning_) return;
  if (!ran) {
    idleTimer_.start(20);  // nothing to run: look again shortly
    return;
  }
  // Back a little before the next boundary; the timer's wait sleeps and
  // yields the rest.
  const int64_t ms = (Timer_TicksToBoundary() - 2500000) / 1000000;
  idleTimer_.start(ms > 0 ? static_cast<int>(ms) : 0);
}

}  // namespace brovel
