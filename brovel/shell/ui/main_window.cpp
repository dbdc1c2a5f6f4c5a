/*
 * The main window, covering the frame view, the menus, start-up and shut-down, input, and the
 * timer that drives the frame loop. The constructor builds the view and menus and then calls
 * FormCreate. FormCreate starts the machine, loads settings, opens sound and installs the
 * inspector; it keeps the previous HostInput and FrameShell so that FormDestroy can put them back.
 * A single-shot precise timer runs RunIdle, which does one FrameStep_Run and re-arms the timer to
 * fire just before the next timer boundary; application activation starts and stops this timer.
 * Mouse events on the view add up into deltas that ReadMouse hands over and then clears. frmMain
 * lets the free callbacks reach the live window.
 */
#include "brovel/shell/ui/main_window.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include "brovel/core/display.h"
#include "brovel/core/frameloop.h"
#include "brovel/core/gamepak.h"
#include "brovel/core/gfx.h"
#include "brovel/core/rts.h"
#include "brovel/core/settings.h"
#include "brovel/core/startup.h"
#include "brovel/core/tracelog.h"
#include "brovel/shell/frame_step.h"
#include "brovel/shell/main_commands.h"
#include "brovel/shell/settings.h"
#include "brovel/shell/ui/breakpoints_window.h"
#include "brovel/shell/ui/display_dialog.h"
#include "brovel/shell/ui/input_dialog.h"
#include "brovel/shell/ui/inspector.h"
#include "brovel/shell/ui/interrupts_window.h"
#include "brovel/shell/ui/options_dialogs.h"
#include "brovel/shell/ui/properties_window.h"
#include "brovel/shell/ui/state_manager.h"
#include "brovel/shell/ui/watchpoint_window.h"
#include "debugger/windows/fit_text.h"
#include "platform/host.h"
#include "platform/host_file.h"
#include "shell/timer.h"
#include "shell/ui/input_box.h"
#include "shell/ui/notice.h"
#include "shell/ui/sdl_sound.h"

namespace brovel {

// Set by the constructor and cleared by the destructor only while it still points at that window.
// Every free routine below checks it for null before use.
TfrmMain* frmMain = nullptr;

namespace {

constexpr const char* kTitle = "Super Brovel";
// Client size of the frame view in windowed mode; full screen lifts this limit and centres the
// picture instead.
constexpr int kClientWidth = 512;
constexpr int kClientHeight = 476;

// The order of these filters matters: ShellSettings.FilterIndex stores a 1-based position in this
// list.
const char* const kLoadFilters =
    "Super Nintendo (*.fig *.sfc *.smc *.swc);;Super Wildcard (*.swc *.1);;Game Doctor (sf* *.058 *.078);;"
    "Real-time Save (*.rts);;Nintendo (*.nes);;All Files (*)";

// Opens a file dialog on folder with the last-used filter already picked. It returns the chosen
// path, or an empty string when cancelled, and remembers the filter the user ended on.
std::string DefaultAskImageName(QWidget* parent, const QString& folder) {
  QFileDialog dialog(parent, QString(), folder, kLoadFilters);
  dialog.setFileMode(QFileDialog::ExistingFile);
  const QStringList filters = dialog.nameFilters();
  // FilterIndex is 1-based. For example, 4 picks "Real-time Save (*.rts)", while 0 or an
  // out-of-range value leaves the dialog's default filter.
  const int index = ShellSettings.FilterIndex - 1;
  if (index >= 0 && index < filters.size()) dialog.selectNameFilter(filters[index]);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::string();
  // indexOf returns -1 for an unknown filter, which becomes 0 here; the next line raises that to
  // 1.
  ShellSettings.FilterIndex = static_cast<int32_t>(filters.indexOf(dialog.selectedNameFilter())) + 1;
  if (ShellSettings.FilterIndex < 1) ShellSettings.FilterIndex = 1;
  return dialog.selectedFiles().first().toStdString();
}

// Returns an empty string on cancel, and SaveRtsCommand then writes nothing.
std::string DefaultAskRtsName(QWidget* parent, const QString& offered) {
  return QFileDialog::getSaveFileName(parent, QString(), offered, "Real-time Save (*.rts)").toStdString();
}

// The frame loop's window routines.
void SetTitle(const char* title) {
  if (frmMain) frmMain->setWindowTitle(QString::fromUtf8(title));
}
void DrawFrame() {
  if (frmMain) frmMain->FrameView()->update();
}

// The mouse device's host side.
THostMouseResult ReadHostMouse(THostMouse& out) {
  // Without a window, the mouse is reported as absent rather than as a mouse with zero motion.
  return frmMain ? frmMain->ReadMouse(out) : THostMouseResult::Absent;
}
// Nothing needs acquiring: mouse input reaches TfrmMain through the frame view's event filter.
void AcquireHostMouse() {}

// The menus' pictures: a shape in a colour per image number; the "off"
// forms are grey.
enum TShape : uint8_t { kDisc, kBox, kCross, kDiamond, kRing, kPad };
struct TImageRow {
  uint8_t Number;
  TShape Shape;
  QRgb Colour;
};
// A picture number missing from this table gets a null icon from BrovelImage.
constexpr TImageRow kImages[] = {
    {kImageChecksumGood, kDisc, 0x2E9E3E},  {kImageJoypad, kPad, 0x3050B0},    {kImageMouse, kDiamond, 0x3050B0},
    {kImageScope, kRing, 0xB03030},         {kImageBattery, kBox, 0xD09020},   {kImageNoBattery, kBox, 0x909090},
    {kImageVerified, kDiamond, 0x2E9E3E},   {kImageChecksumBad, kCross, 0xC02020},
    {kImageTransfer, kPad, 0x8040A0},       {kImageTransferOff, kPad, 0x909090},
    {kImageStates, kBox, 0x2080C0},         {kImageStatesOff, kBox, 0x909090},
};

// The scope's cursor: a ring with a cross, its hot spot in the middle.
QCursor ScopeCursor() {
  // The marks are drawn twice, first as a 3-pixel black pen and then as a 1-pixel white pen on
  // top, so the cursor shows on both light and dark pictures.
  QPixmap picture(32, 32);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 3));
  p.drawEllipse(QPointF(16, 16), 10, 10);
  p.drawLine(16, 1, 16, 31);
  p.drawLine(1, 16, 31, 16);
  p.setPen(QPen(Qt::white, 1));
  p.drawEllipse(QPointF(16, 16), 10, 10);
  p.drawLine(16, 2, 16, 30);
  p.drawLine(2, 16, 30, 16);
  p.end();
  // The hot spot (16,16) is where the ring's centre and the cross lines meet, so the reported
  // point is the aim point.
  return QCursor(picture, 16, 16);
}

}  // namespace

// Searches kImages for the number and draws the first match as a 16×16 antialiased icon, or
// returns an empty QIcon when nothing matches. Half-pixel coordinates keep 1-pixel outlines sharp
// on pixel centres.
QIcon BrovelImage(uint8_t number) {
  for (const TImageRow& row : kImages) {
    if (row.Number != number) continue;
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour(row.Colour);
    p.setPen(QPen(colour.darker(150), 1));
    p.setBrush(colour);
    switch (row.Shape) {
      case kDisc: p.drawEllipse(QRectF(2.5, 2.5, 11, 11)); break;
      case kBox: p.drawRect(QRectF(3.5, 2.5, 9, 11)); break;
      case kCross:
        p.setPen(QPen(colour, 3));
        p.drawLine(4, 4, 12, 12);
        p.drawLine(12, 4, 4, 12);
        break;
      case kDiamond: p.drawPolygon(QPolygonF({{8, 1.5}, {14.5, 8}, {8, 14.5}, {1.5, 8}})); break;
      case kRing:
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(colour, 2));
        p.drawEllipse(QRectF(3, 3, 10, 10));
        p.drawLine(8, 0, 8, 16);
        p.drawLine(0, 8, 16, 8);
        break;
      case kPad:
        p.drawRoundedRect(QRectF(1.5, 4.5, 13, 7), 3, 3);
        p.setPen(QPen(Qt::white, 1));
        p.drawLine(4, 8, 6, 8);
        p.drawLine(5, 7, 5, 9);
        p.drawPoint(11, 7);
        p.drawPoint(12, 9);
        break;
    }
    p.end();
    return QIcon(picture);
  }
  return QIcon();
}

// The commands ask for file names through these static pointers; by default they open the Qt file
// dialogs above.
TfrmMain::TAskImageName TfrmMain::AskImageName = DefaultAskImageName;
TfrmMain::TAskSaveName TfrmMain::AskRtsName = DefaultAskRtsName;

// ---------------------------------------------------------------------------
// the picture

TFrameView::TFrameView(QWidget* parent) : QWidget(parent) {
  setObjectName("FrameView");
  setFixedSize(kClientWidth, kClientHeight);
  // paintEvent covers every pixel itself (the picture plus the black border), so Qt does not need
  // to erase the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Tracking sends MouseMove events even with no button held, which both the mouse deltas and the
  // scope cursor need.
  setMouseTracking(true);
}

void TFrameView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // A view of the rows as they stand: the drawing is the only copy.
  const QImage frame(GFX.FrameRows[0], kFrameRowBytes / 3, kFrameRowCount, kFrameRowBytes, QImage::Format_BGR888);
  painter.drawImage(FrameOriginX, FrameOriginY, frame);
  // Black only where the picture does not reach (the border in full screen).
  const QRegion border = QRegion(rect()).subtracted(QRect(QPoint(FrameOriginX, FrameOriginY), frame.size()));
  for (const QRect& r : border) painter.fillRect(r, Qt::black);
}

// ---------------------------------------------------------------------------
// creation and destruction

TfrmMain::TfrmMain(const std::string& settingsFile, QWidget* parent)
    : QMainWindow(parent), settingsFile_(settingsFile.empty() ? ShellSettings_FileName() : settingsFile) {
  setObjectName("frmMain");
  setWindowTitle(kTitle);
  setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setFocusPolicy(Qt::StrongFocus);
  frameView_ = new TFrameView(this);
  // Routes the view's mouse events to TfrmMain::eventFilter.
  frameView_->installEventFilter(this);
  setCentralWidget(frameView_);
  BuildMenus();
  // A precise single-shot timer, because RunIdle works out each wait in milliseconds and re-arms
  // the timer itself every time.
  idleTimer_.setTimerType(Qt::PreciseTimer);
  idleTimer_.setSingleShot(true);
  connect(&idleTimer_, &QTimer::timeout, this, &TfrmMain::RunIdle);
  // Gaining or losing application focus starts or stops the frame loop through
  // ApplicationActivated.
  connect(qApp, &QGuiApplication::applicationStateChanged, this,
          [this](Qt::ApplicationState state) { ApplicationActivated(state == Qt::ApplicationActive); });
  // Set before FormCreate, so that SetTitle, DrawFrame and ReadHostMouse find the window once
  // FormCreate installs them.
  frmMain = this;
  FormCreate();
  // It opens in the middle of the screen.
  adjustSize();
  Fit_MoveOnScreen(this, screen()->availableGeometry().center() - rect().center());
}

TfrmMain::~TfrmMain() {
  FormDestroy();
  if (frmMain == this) frmMain = nullptr;
}

// Start-up, in order: the machine's tables, the trace file, the settings,
// the picture and its brightness, the mouse, the key tables, the sound,
// then drops and the activation handler.
void TfrmMain::FormCreate() {
  Brovel_StartUp();
  // The loop starts with no pause; the load command and modal windows raise the count while they
  // are open.
  FrameLoop.PauseCount = 0;
  const std::string folder = QFileInfo(QString::fromStdString(settingsFile_)).absolutePath().toStdString();
  // The folder of the settings file may not be there on a first start.
  Host_CreateFolder(folder);
  // The trace file sits beside the settings file. On failure, traceLogOpen_ stays false and a
  // warning is shown.
  traceLogOpen_ = TraceLog_Open(folder + "/trace.log");
  if (!traceLogOpen_)
    Host_MessageBox("Could not create log file. CPU Tracing will be disabled for this session.  ", kTitle,
                    HOST_ICON_WARNING);
  ShellSettings_Load(settingsFile_);
  SetPropertiesWindow(CreatePropertiesWindow(this));
  GFX_ClearFrameBuffer();
  Display_LoadColourCurve(Settings_ProgramFolder() + "Colormap.dat");
  Display_SetBrightness(ShellSettings.Brightness);
  // The current hooks are kept so that FormDestroy can restore them.
  savedInput_ = HostInput;
  HostInput = {ReadHostMouse, AcquireHostMouse};
  Input_BuildKeyTables();
  ShowScopeCursor();
  // The frame loop's window routines are saved the same way before they are replaced.
  savedShell_ = FrameShell;
  FrameShell.SetTitle = SetTitle;
  FrameShell.DrawFrame = DrawFrame;
  // The inspector takes the breakpoint stop and the loader's refresh; its
  // buttons open the breakpoint, vector and watchpoint windows.
  Inspector_Install(this);
  InspectorHooks.ShowBreakpoints = ShowBreakpoints;
  InspectorHooks.ShowInterrupts = ShowInterrupts;
  InspectorHooks.EditWatchpoint = ShowWatchpoint;
  soundAvailable_ = Sound_Open();
  // The program runs silent: the notice stands beside the window once it is
  // up, without holding up start-up or taking the keyboard.
  if (!soundAvailable_)
    QTimer::singleShot(0, this, [this] {
      Notice_Show(this, "msgSoundNotice", QMessageBox::Critical, "Direct Sound", "Unable to initialize Direct Sound.  ");
    });
  // Starts the frame step state from its default values.
  FrameStep = TFrameStep();
  setAcceptDrops(true);
  ReloadCheck.Armed = true;
  UpdateMenus();
  // The loop runs at once only if the application is already active; otherwise it waits for the
  // activation signal.
  SetFrameLoopRunning(QGuiApplication::applicationState() == Qt::ApplicationActive);
}

// Shut-down: the settings written, the mouse and the sound let go, the
// trace's stop line and the trace file closed.
void TfrmMain::FormDestroy() {
  // destroyed_ lets the destructor call this after an earlier shut-down without doing the work
  // twice.
  if (destroyed_) return;
  destroyed_ = true;
  // The timer is stopped first, so no frame step runs while settings, sound and hooks are being
  // torn down.
  SetFrameLoopRunning(false);
  const std::string folder = QFileInfo(QString::fromStdString(settingsFile_)).absolutePath().toStdString();
  Host_CreateFolder(folder);
  ShellSettings_Save(settingsFile_);
  HostInput = savedInput_;
  Sound_Close();
  TraceLog_Close();
  // The inspector is uninstalled before FrameShell is restored, following the install order in
  // reverse.
  Inspector_Uninstall();
  FrameShell = savedShell_;
}

// The battery RAM goes to its file first; when that failed and the user
// chose to stop, the window stays open.
void TfrmMain::closeEvent(QCloseEvent* event) {
  // MainCommands_SaveBackupRAM returning false keeps the window open; ignore() cancels the close.
  if (!MainCommands_SaveBackupRAM()) {
    event->ignore();
    return;
  }
  event->accept();
}

// ---------------------------------------------------------------------------
// menus

QAction* TfrmMain::AddItem(QMenu* menu, const char* caption, const char* name) {
  QAction* item = menu->addAction(caption);
  item->setObjectName(name);
  return item;
}

QAction* TfrmMain::AddWindowItem(QMenu* menu, const char* caption, const char* name) {
  QAction* item = AddItem(menu, caption, name);
  const QString itemName = name;
  // The name is captured by value, since the local QString is gone by the time the item is
  // triggered.
  connect(item, &QAction::triggered, this, [this, itemName] { OpenWindow(itemName); });
  return item;
}

void TfrmMain::BuildMenus() {
  // Gamepak
  QMenu* gamepak = menuBar()->addMenu("&Gamepak");
  gamepak->setObjectName("Gamepak1");
  QAction* load = AddItem(gamepak, "Load...", "Load1");
  load->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
  connect(load, &QAction::triggered, this, &TfrmMain::LoadCommand);
  mnuReload_ = gamepak->addMenu("Reload");
  mnuReload_->setObjectName("Reload1");
  actProperties_ = AddItem(gamepak, "Properties", "Properties1");
  actProperties_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
  actProperties_->setCheckable(true);
  // Toggles the properties window if it exists; otherwise it creates and opens it through
  // OpenWindow. Either way, the check mark then reflects whether the window is actually visible.
  connect(actProperties_, &QAction::triggered, this, [this] {
    if (properties_)
      properties_->setVisible(!properties_->isVisible());
    else
      OpenWindow("Properties1");
    actProperties_->setChecked(properties_ && properties_->isVisible());
  });
  gamepak->addSeparator();
  QAction* png = AddItem(gamepak, "Save PNG", "SavePNG1");
  png->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  connect(png, &QAction::triggered, this, &TfrmMain::SavePngCommand);
  QAction* reset = AddItem(gamepak, "Reset", "Reset1");
  reset->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
  connect(reset, &QAction::triggered, this, &TfrmMain::ResetCommand);
  actSaveBackup_ = AddItem(gamepak, "Save BackupRAM", "SaveBackupRAM1");
  actSaveBackup_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  connect(actSaveBackup_, &QAction::triggered, this, &TfrmMain::SaveBackupRAMCommand);
  actSaveRts_ = AddItem(gamepak, "Save RTS...", "SaveRTS1");
  connect(actSaveRts_, &QAction::triggered, this, &TfrmMain::SaveRtsCommand);
  gamepak->addSeparator();
  QAction* exit = AddItem(gamepak, "Exit", "Exit1");
  connect(exit, &QAction::triggered, this, &QWidget::close);
  // Enablings and icons are worked out again just before each of these menus opens, rather than
  // tracked as they change.
  connect(gamepak, &QMenu::aboutToShow, this, &TfrmMain::UpdateMenus);

  // Input
  QMenu* input = menuBar()->addMenu("&Input");
  input->setObjectName("Input1");
  struct TDeviceItem {
    const char* Caption;
    uint8_t Device;
  };
  const TDeviceItem port1[] = {{"Joypad", kDeviceJoypad}, {"Mouse", kDeviceMouse}, {"None", kDeviceNone}};
  const TDeviceItem port2[] = {
      {"Joypad", kDeviceJoypad}, {"Mouse", kDeviceMouse}, {"Scope", kDeviceScope}, {"None", kDeviceNone}};
  for (int port = 1; port <= 2; port++) {
    QMenu* device = input->addMenu(QString("Device #&%1").arg(port));
    device->setObjectName(QString("Device%1").arg(port));
    // The submenu's own action is kept so that UpdateMenus can set its icon and reach its items.
    actDevice_[port - 1] = device->menuAction();
    auto* group = new QActionGroup(device);
    const TDeviceItem* items = port == 1 ? port1 : port2;
    // These counts must match the lengths of port1 and port2.
    const int count = port == 1 ? 3 : 4;
    for (int i = 0; i < count; i++) {
      QAction* item = device->addAction(items[i].Caption);
      item->setObjectName(QString("Device%1%2").arg(port).arg(items[i].Caption));
      item->setCheckable(true);
      group->addAction(item);
      const uint8_t code = items[i].Device;
      connect(item, &QAction::triggered, this, [this, port, code] { SetPortDevice(port, code); });
    }
  }
  // Ports 3 to 5 are listed but always disabled and connected to nothing.
  for (int port = 3; port <= 5; port++) {
    QAction* device = input->addAction(QString("Device #&%1").arg(port));
    device->setObjectName(QString("Device%1").arg(port));
    device->setEnabled(false);
  }
  input->addSeparator();
  AddWindowItem(input, "&Configure Input...", "ConfigureInput1");
  connect(input, &QMenu::aboutToShow, this, &TfrmMain::UpdateMenus);

  // Options
  QMenu* options = menuBar()->addMenu("&Options");
  options->setObjectName("Options1");
  AddWindowItem(options, "Display Options...", "DisplayOptions1");
  AddWindowItem(options, "Folder Preferences...", "FolderPreferences1");
  mnuFrameRate_ = options->addMenu("Frame Rate");
  mnuFrameRate_->setObjectName("FrameRate1");
  auto* rates = new QActionGroup(mnuFrameRate_);
  // Items run from skip 4 down to 0, so the top item skips the most frames; actFrameRate_ is
  // indexed by skip.
  for (int skip = 4; skip >= 0; skip--) {
    QAction* item = mnuFrameRate_->addAction(MainCommands_FrameRateCaption(static_cast<uint8_t>(skip), false));
    item->setObjectName(QString("FrameSkip%1").arg(skip));
    item->setCheckable(true);
    item->setData(skip);  // the item's tag
    rates->addAction(item);
    actFrameRate_[skip] = item;
    connect(item, &QAction::triggered, this, [skip] { FrameLoop.FrameSkip = static_cast<uint8_t>(skip); });
  }
  // No skip is the default, and the loop is set to match so that the menu and the machine agree
  // from the start.
  actFrameRate_[0]->setChecked(true);
  FrameLoop.FrameSkip = 0;
  QAction* autoRate = AddItem(mnuFrameRate_, "Auto", "FrameRateAuto1");
  autoRate->setEnabled(false);
  // Captions are redrawn each time the menu opens, because they depend on whether the machine is
  // PAL.
  connect(mnuFrameRate_, &QMenu::aboutToShow, this, &TfrmMain::RelabelFrameRates);
  QAction* full = AddItem(options, "Full Screen Mode", "FullScreenMode1");
  connect(full, &QAction::triggered, this, [this] { SetDisplayMode(true); });
  // Items kept for later that never show.
  QAction* sound = AddItem(options, "Enable Sound", "EnableSound1");
  sound->setVisible(false);
  sound->setEnabled(false);
  QMenu* filters = options->addMenu("Filters");
  filters->setObjectName("Filters1");
  AddItem(filters, "Mono", "Mono1")->setEnabled(false);
  AddItem(filters, "Scanlines", "Scanlines1")->setEnabled(false);
  filters->menuAction()->setVisible(false);

  // Tools
  QMenu* tools = menuBar()->addMenu("&Tools");
  tools->setObjectName("Tools1");
  AddWindowItem(tools, "State Inspector...", "StateInspector1");
  actTransfer_ = AddWindowItem(tools, "Transfer Gamepak...", "TransferGamepak1");
  actStateManager_ = AddWindowItem(tools, "State Manager...", "StateManager1");
  tools->addSeparator();
  AddWindowItem(tools, "Configure Tools...", "ConfigureTools1");
  connect(tools, &QMenu::aboutToShow, this, &TfrmMain::UpdateMenus);

  QMenu* control = menuBar()->addMenu("&Control");
  control->setObjectName("Control1");
  for (const char* caption : {"Run", "Pause", "Stop"})
    AddItem(control, caption, (std::string(caption) + "1").c_str())->setEnabled(false);
  control->menuAction()->setVisible(false);

  // Help
  QMenu* help = menuBar()->addMenu("&Help");
  help->setObjectName("Help1");
  AddWindowItem(help, "Release Notes", "ReleaseNotes1");
  AddWindowItem(help, "&About...", "About1");

  FillReloadMenu();
}

void TfrmMain::FillReloadMenu() {
  mnuReload_->clear();
  // Limited by both the stored count and the array size, so a RecentCount above kRecentFileCount
  // cannot index past the end.
  for (uint32_t i = 0; i < Settings.RecentCount && i < kRecentFileCount; i++) {
    const std::string path = Settings.RecentFiles[i];
    QAction* item = mnuReload_->addAction(QFileInfo(QString::fromStdString(path)).fileName());
    item->setObjectName(QString("Recent%1").arg(i));
    const uint8_t image = MainCommands_RecentImage(Settings.RecentStatus[i]);
    item->setIcon(BrovelImage(image));
    item->setProperty("imageIndex", image);
    // The full path is copied into the lambda; the menu shows only the file name.
    connect(item, &QAction::triggered, this, [this, path] { LoadFile(path); });
  }
  mnuReload_->menuAction()->setEnabled(Settings.RecentCount != 0);
}

namespace {
void SetImage(QAction* item, uint8_t image) {
  item->setIcon(BrovelImage(image));
  item->setProperty("imageIndex", image);
}
}  // namespace

void TfrmMain::UpdateMenus() {
  FillReloadMenu();
  const bool battery = MainCommands_SaveBackupEnabled();
  actSaveBackup_->setEnabled(battery);
  SetImage(actSaveBackup_, battery ? kImageBattery : kImageNoBattery);
  actSaveRts_->setEnabled(MainCommands_SaveRtsEnabled());
  const bool tools = MainCommands_ToolsEnabled();
  actTransfer_->setEnabled(tools);
  SetImage(actTransfer_, tools ? kImageTransfer : kImageTransferOff);
  actStateManager_->setEnabled(tools);
  SetImage(actStateManager_, tools ? kImageStates : kImageStatesOff);
  const TJoypadConfig* ports[2] = {&Joypad.Joypad1, &Joypad.Joypad2};
  for (int port = 0; port < 2; port++) {
    SetImage(actDevice_[port], MainCommands_DeviceImage(ports[port]->Device));
    // The device is matched from the item's caption, and any caption not listed counts as None, so
    // these strings must match those in BuildMenus.
    for (QAction* item : actDevice_[port]->menu()->actions()) {
      const QString caption = item->text();
      const uint8_t device = caption == "Joypad"  ? kDeviceJoypad
                             : caption == "Mouse" ? kDeviceMouse
                             : caption == "Scope" ? kDeviceScope
                                                  : kDeviceNone;
      item->setChecked(device == ports[port]->Device);
    }
  }
  actProperties_->setChecked(properties_ && properties_->isVisible());
}

void TfrmMain::RelabelFrameRates() {
  const bool pal = MainCommands_PalMachine();
  for (int skip = 0; skip <= 4; skip++)
    actFrameRate_[skip]->setText(MainCommands_FrameRateCaption(static_cast<uint8_t>(skip), pal));
}

// The windows the menu items open, by item name.
namespace {
struct TWindowItem {
  const char* Item;
  void (*Open)(QWidget* mainWindow);
};
constexpr TWindowItem kWindowItems[] = {
    {"ConfigureInput1", ShowInputConfiguration},
    {"DisplayOptions1", [](QWidget* mainWindow) { ShowDisplayOptions(mainWindow); }},
    {"FolderPreferences1", ShowFolderPreferences},
    {"StateInspector1", [](QWidget*) { Inspector_ShowHide(); }},
    {"TransferGamepak1", ShowTransferGamepak},
    {"StateManager1", ShowStateManager},
    {"ConfigureTools1", ShowTransferOptions},
    {"ReleaseNotes1", ShowReleaseNotes},
    {"About1", ShowAbout},
};
}  // namespace

// A name with no entry in kWindowItems does nothing.
void TfrmMain::OpenWindow(const QString& item) {
  for (const TWindowItem& entry : kWindowItems)
    if (item == QLatin1String(entry.Item)) {
      entry.Open(this);
      return;
    }
}

// ---------------------------------------------------------------------------
// commands

void TfrmMain::LoadCommand() {
  // Holds the frame loop while the file dialog is open; the count goes back down after the load or
  // cancel.
  FrameLoop.PauseCount++;
  const std::string& folder = ShellSettings.SearchPath.empty() ? Settings.LastDirectory : ShellSettings.SearchPath;
  const std::string name = AskImageName(this, QString::fromStdString(folder));
  if (!name.empty()) {
    // The extension check ignores case, so "game.rts" and "GAME.RTS" both go to Cart_ReadRTS, and
    // anything else goes to LoadFile.
    if (QFileInfo(QString::fromStdString(name)).suffix().toUpper() == "RTS")
      Cart_ReadRTS(name);
    else
      LoadFile(name);
  }
  FrameLoop.PauseCount--;
  UpdateMenus();
}

void TfrmMain::LoadFile(const std::string& name) {
  Cart_Load(name);
  UpdateMenus();
  frameView_->update();
}

void TfrmMain::SavePngCommand() { MainCommands_SavePng(); }

void TfrmMain::ResetCommand() {
  if (MainCommands_Reset()) frameView_->update();
}

void TfrmMain::SaveBackupRAMCommand() {
  if (MainCommands_SaveBackupEnabled()) MainCommands_SaveBackupRAM();
}

void TfrmMain::SaveRtsCommand() {
  if (!MainCommands_SaveRtsEnabled()) return;
  const std::string name = AskRtsName(this, QString::fromStdString(MainCommands_RtsName()));
  if (!name.empty()) Cart_WriteRTS(name);
}

void TfrmMain::SetPortDevice(int port, uint8_t device) {
  TJoypadConfig& config = port == 1 ? Joypad.Joypad1 : Joypad.Joypad2;
  if (port == 1 && device == kDeviceScope) return;  // the scope plugs into port 2 only
  config.Device = device;
  // The key tables are rebuilt after a device change.
  Input_BuildKeyTables();
  ShowScopeCursor();
  UpdateMenus();
}

void TfrmMain::ShowScopeCursor() {
  const bool scope = Joypad.Joypad2.Device == kDeviceScope;
  // The scope's cross takes priority; otherwise the cursor is hidden in full screen and set back
  // to the default in a window.
  if (scope)
    frameView_->setCursor(ScopeCursor());
  else if (fullScreen_)
    frameView_->setCursor(Qt::BlankCursor);
  else
    frameView_->unsetCursor();
}

// ---------------------------------------------------------------------------
// full screen

void TfrmMain::SetDisplayMode(bool fullScreen) {
  // Asking for the mode that is already active does nothing.
  if (fullScreen == fullScreen_) return;
  fullScreen_ = fullScreen;
  if (fullScreen) {
    if (properties_ && properties_->isVisible()) properties_->hide();
    menuBar()->hide();
    // Lifts the fixed size so that the view can fill the screen.
    frameView_->setMinimumSize(0, 0);
    frameView_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    showFullScreen();
    const QRect screen = this->screen()->geometry();
    // Centres the picture: on a 1920×1080 screen the origin becomes (1920/2 − 256, 1080/2 − 239) =
    // (704, 301).
    frameView_->FrameOriginX = screen.width() / 2 - 256;
    frameView_->FrameOriginY = screen.height() / 2 - 239;
  } else {
    showNormal();
    menuBar()->show();
    // Back to the fixed client size, with the picture at the view's corner.
    frameView_->setFixedSize(kClientWidth, kClientHeight);
    frameView_->FrameOriginX = 0;
    frameView_->FrameOriginY = 0;
  }
  ShowScopeCursor();
  frameView_->update();
}

// ---------------------------------------------------------------------------
// keys and mouse

void TfrmMain::keyPressEvent(QKeyEvent* event) {
  // Escape leaves full screen and is still passed on to the key tables below.
  if (event->key() == Qt::Key_Escape && fullScreen_) SetDisplayMode(false);
  const int code = InputBox_KeyCode(event->key(), event->modifiers(), event->nativeScanCode());
  // Only codes 1 to 255 reach the machine; 0 or negative codes from unmapped keys are dropped.
  if (code > 0 && code < 256) Input_KeyDown(static_cast<uint8_t>(code));
  event->accept();
}

void TfrmMain::keyReleaseEvent(QKeyEvent* event) {
  // The host's repeats come as release and press pairs: the key stays down.
  if (event->isAutoRepeat()) return;
  const int code = InputBox_KeyCode(event->key(), event->modifiers(), event->nativeScanCode());
  if (code > 0 && code < 256) Input_KeyUp(static_cast<uint8_t>(code));
  event->accept();
}

// Tab is a pad key like any other.
bool TfrmMain::focusNextPrevChild(bool) { return false; }

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == frameView_) {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseMove: MouseEvent(static_cast<QMouseEvent*>(event)); break;
      default: break;
    }
  }
  // The base class result is returned, so the view still gets its own handling of the event.
  return QMainWindow::eventFilter(watched, event);
}

void TfrmMain::MouseEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  // The first event only records a position, so no jump from the initial lastMouse_ is counted as
  // motion.
  if (mouseSeen_) {
    mouseDeltaX_ += at.x() - lastMouse_.x();
    mouseDeltaY_ += at.y() - lastMouse_.y();
  }
  lastMouse_ = at;
  mouseSeen_ = true;
  // Button state is taken from the buttons held after the event, so a release clears the flag.
  mouseLeft_ = (event->buttons() & Qt::LeftButton) ? 1 : 0;
  mouseRight_ = (event->buttons() & Qt::RightButton) ? 1 : 0;
  if (Joypad.Joypad2.Device != kDeviceScope) return;
  // The picture's origin is passed along so the scope routines can turn view coordinates into
  // picture coordinates, including the centred full-screen offset.
  const int32_t ox = frameView_->FrameOriginX, oy = frameView_->FrameOriginY;
  if (event->type() == QEvent::MouseMove) {
    Scope_MouseMove(at.x(), at.y(), ox, oy);
  } else if (event->type() == QEvent::MouseButtonPress) {
    if (event->button() == Qt::LeftButton) Scope_LeftDown(at.x(), at.y(), ox, oy);
    if (event->button() == Qt::RightButton) Scope_RightDown(at.x(), at.y(), ox, oy);
  } else {
    if (event->button() == Qt::LeftButton) Scope_LeftUp();
    if (event->button() == Qt::RightButton) Scope_RightUp();
  }
}

THostMouseResult TfrmMain::ReadMouse(THostMouse& out) {
  out.DeltaX = mouseDeltaX_;
  out.DeltaY = mouseDeltaY_;
  out.Left = mouseLeft_;
  out.Right = mouseRight_;
  // The deltas are cleared on every read, so each read returns only the motion since the previous
  // one.
  mouseDeltaX_ = mouseDeltaY_ = 0;
  return THostMouseResult::Ok;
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

void TfrmMain::ApplicationActivated(bool active) {
  // On activation, MainCommands_CheckReload runs before the loop restarts; the menus are rebuilt
  // when it returns true.
  if (active && MainCommands_CheckReload()) UpdateMenus();
  SetFrameLoopRunning(active);
}

void TfrmMain::SetFrameLoopRunning(bool running) {
  frameLoopRunning_ = running;
  if (running)
    idleTimer_.start(0);
  else
    idleTimer_.stop();
}

void TfrmMain::RunIdle() {
  // Timeouts that arrive after the loop was stopped are ignored.
  if (!frameLoopRunning_) return;
  // A modal box or dialog holds the machine as it holds the event loop's
  // idle time: one that raised no pause count of its own (the reset
  // question, About, the folder and tool settings) counts as a pause for
  // this step, so the title says the machine is stopped and its timer
  // starts afresh once the window closes.
  const bool held = QApplication::activeModalWidget() && FrameLoop.PauseCount == 0;
  if (held) FrameLoop.PauseCount++;
  const bool ran = FrameStep_Run();
  if (held) FrameLoop.PauseCount--;
  // The loop may have been stopped while the step ran; in that case no timer is re-armed.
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
