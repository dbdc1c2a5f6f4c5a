/*
 * Builds and runs the main window: its menus, the video widget, the stored settings and the frame
 * loop that drives the emulated machine. FormCreate loads files and settings, opens sound, video
 * and input, and starts idleTimer_; RunIdle fires from that timer, lets FormOnIdle run one frame
 * when no modal widget is up and PauseCount is zero, then arms the timer for shortly before the
 * next frame boundary. Key events and the video widget's mouse events are passed to the input
 * layer. PauseCount is shared with dialogs and the Pause item, which owns its kUserPause bit. The
 * destructor runs FormDestroy, which saves everything.
 */
#include "shell/ui/main_window.h"

#include <QActionGroup>
#include <QApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cctype>
#include <cstring>

#include "frame/console.h"
#include "debugger/symbols.h"
#include "debugger/breakpoints.h"
#include "debugger/trace.h"
#include "debugger/windows/fit_text.h"
#include "debugger/windows/viewer_windows.h"
#include "frame/chip.h"
#include "frame/common.h"
#include "frame/folders.h"
#include "loader/gamepak.h"
#include "frame/log.h"
#include "frame/sched.h"
#include "frame/sram.h"
#include "frame/state.h"
#include "nes/nes.h"
#include "platform/host.h"
#include "shell/devices.h"
#include "shell/frameloop.h"
#include "shell/input.h"
#include "shell/keymaps.h"
#include "shell/png.h"
#include "shell/registry.h"
#include "shell/settings.h"
#include "shell/sound.h"
#include "shell/tape.h"
#include "shell/timer.h"
#include "shell/ui/console_window.h"
#include "shell/ui/info_dialog.h"
#include "shell/ui/input_box.h"
#include "shell/ui/notice.h"
#include "shell/ui/sdl_joystick.h"
#include "shell/ui/sdl_sound.h"
#include "shell/ui/video_widget.h"
#include "shell/video.h"
#include "frame/version.h"

namespace {

const char kProduct[] = "morvane";
// The open dialog's entries after "All Supported Files", whose patterns are
// every name the loader knows (TfrmMain::OpenFilter).
const char kOpenFilterEntries[] =
    "Commodore 64|*.crt;*.d64|Famicom Disk|*.fds|Game Boy|*.gb;*.gbc|Game Boy Advance|*.gba|Game "
    "Doctor|*.058;*.078;sf*|Nintendo|*.nes|Pro Fighter|*.fig|Sega Master System|*.sms;*.sg;*.sc|Sega "
    "Mega Drive|*.md|SPC Music|*.spc|Super Nintendo|*.sfc|Super Wildcard|*.smc;*.swc;*.1|Super "
    "UFO|*.ufo|All Files|*.*";
// Pipe-separated pairs of caption and patterns, turned into Qt's form by DialogFilter.
const char kScriptFilter[] = "Text Files|*.bas;*.txt|All Files|*.*";
const char kTapeFilter[] = "Tape Files|*.wav|All Files|*.*";

struct TClientSize {
  int Width, Height;
  const char* Caption;
};
// Client sizes of the video widget, indexed by WindowSizeIndex 0-5; the captions are the Window
// Size menu's items.
const TClientSize kWindowSizes[6] = {{320, 200, "320 x 200"}, {320, 240, "320 x 240"},
                                     {640, 400, "640 x 400"}, {640, 480, "640 x 480"},
                                     {800, 600, "800 x 600"}, {1024, 768, "1024 x 768"}};
struct TAspect {
  int Num, Den;
  const char* Caption;
};
// Factors passed to Video_SetAspect, indexed by AspectIndex 0-2; the captions are the Aspect Ratio
// menu's items.
const TAspect kAspects[3] = {{1, 1, "1 : 1"}, {5, 4, "4 : 3"}, {53, 32, "16 : 9"}};

// Read-only open dialog over a pipe filter; a cancel returns an empty string, which every caller
// treats as no choice.
QString DefaultFileDialog(QWidget* parent, const QString& title, const QString& filter) {
  return QFileDialog::getOpenFileName(parent, title, QString(), TfrmMain::DialogFilter(filter),
                                      nullptr, QFileDialog::ReadOnly);
}

// A tape is opened or created: the dialog accepts names that do not exist
// and never asks about overwriting (an existing tape is appended to, not
// replaced).
QString DefaultTapeDialog(QWidget* parent, const QString& title, const QString& filter) {
  return QFileDialog::getSaveFileName(parent, title, QString(), TfrmMain::DialogFilter(filter),
                                      nullptr, QFileDialog::DontConfirmOverwrite);
}

// Most menu items and keys test this before acting on the image.
bool ImageLoaded() { return ImageSize > 0; }

// Set-1 scan code of a Qt key, for key events that carry no native scan code
// (platforms without X11 key codes, synthesised events).
uint8_t QtKeyToScanCode(int key) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) {
    static const uint8_t letters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                        49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    return letters[key - Qt::Key_A];
  }
  // Digits 1-9 run on from 2 and 0 comes after 9 at 11, so Key_5 gives 2 + 4 = 6; F1-F10 run on
  // from 59, so F4 gives 62, while F11 and F12 are listed apart.
  if (key >= Qt::Key_1 && key <= Qt::Key_9) return static_cast<uint8_t>(2 + key - Qt::Key_1);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F10) return static_cast<uint8_t>(59 + key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_0: return 11;
    case Qt::Key_Escape: return 1;
    case Qt::Key_Minus: return 12;
    case Qt::Key_Equal: return 13;
    case Qt::Key_Backspace: return 14;
    case Qt::Key_Tab: return 15;
    case Qt::Key_BracketLeft: return 26;
    case Qt::Key_BracketRight: return 27;
    case Qt::Key_Return: return 28;
    case Qt::Key_Control: return 29;
    case Qt::Key_Semicolon: return 39;
    case Qt::Key_Apostrophe: return 40;
    case Qt::Key_QuoteLeft: return 41;
    case Qt::Key_Shift: return 42;
    case Qt::Key_Backslash: return 43;
    case Qt::Key_Comma: return 51;
    case Qt::Key_Period: return 52;
    case Qt::Key_Slash: return 53;
    case Qt::Key_Alt: return 56;
    case Qt::Key_Space: return 57;
    case Qt::Key_CapsLock: return 58;
    case Qt::Key_NumLock: return 69;
    case Qt::Key_ScrollLock: return 70;
    case Qt::Key_F11: return 87;
    case Qt::Key_F12: return 88;
    case Qt::Key_Enter: return 0x9C;
    case Qt::Key_Print: return 0xB7;
    case Qt::Key_AltGr: return 0xB8;
    case Qt::Key_Pause: return 0xC5;
    case Qt::Key_Home: return 0xC7;
    case Qt::Key_Up: return 0xC8;
    case Qt::Key_PageUp: return 0xC9;
    case Qt::Key_Left: return 0xCB;
    case Qt::Key_Right: return 0xCD;
    case Qt::Key_End: return 0xCF;
    case Qt::Key_Down: return 0xD0;
    case Qt::Key_PageDown: return 0xD1;
    case Qt::Key_Insert: return 0xD2;
    case Qt::Key_Delete: return 0xD3;
    case Qt::Key_Meta: return 0xDB;
    case Qt::Key_Menu: return 0xDD;
    default: return 0;
  }
}


// A small drawn icon per device kind for the Input menu (image-list numbers
// 6-13).
QIcon DeviceIcon(int index) {
  static const char* const labels[] = {"P", "M", "S", "T", "ST", "K", "J", "N"};
  // Indexes outside 6-13, such as the -1 Main_DeviceIconIndex gives for a device the player's menu
  // does not offer, give an empty icon.
  if (index < 6 || index > 13) return QIcon();
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setPen(Qt::black);
  painter.setBrush(QColor(200, 200, 210));
  painter.drawRoundedRect(0, 0, 15, 15, 3, 3);
  QFont font = painter.font();
  font.setPixelSize(9);
  font.setBold(true);
  painter.setFont(font);
  // labels[index - 6]: index 11, the keyboard, draws "K".
  painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, labels[index - 6]);
  return QIcon(pixmap);
}

// Each & is doubled so a recent file's path shows as written instead of marking a mnemonic.
QString EscapeAmpersands(QString text) { return text.replace('&', "&&"); }

}  // namespace

// The native scan code wins; QtKeyToScanCode is asked only when the native one maps to 0.
uint8_t Main_ScanCodeOf(const QKeyEvent* event) {
  uint8_t scan = Input_NativeToScanCode(event->nativeScanCode());
  return scan ? scan : QtKeyToScanCode(event->key());
}

// Hooks the dialogs go through: FileOpenClick and RunScriptClick call FileDialogProc,
// AttachTapeClick calls TapeDialogProc.
TfrmMain::TFileDialogProc TfrmMain::FileDialogProc = DefaultFileDialog;
TfrmMain::TFileDialogProc TfrmMain::TapeDialogProc = DefaultTapeDialog;

// Disk sides exist only while the disk-system unit is part of the machine; a
// cartridge's machine has none to change.
bool Main_CanInsertDisk() { return CurrentMachine->HasDiskDrive && CurrentMachine->HasDiskDrive(); }

// Image-list index of the icon for a player's device, -1 when that player's menu does not offer
// it; the cases follow the device lists in BuildMenus, so player 3 with the keyboard gives 11 and
// player 1 with none gives -1.
int Main_DeviceIconIndex(int player, uint8_t device) {
  switch (player) {
    case 1:
      if (device == DEVICE_JOYPAD) return 6;
      if (device == DEVICE_MOUSE) return 7;
      if (device == DEVICE_NTTJOYPAD) return 13;
      return -1;
    case 2:
      switch (device) {
        case DEVICE_JOYPAD: return 6;
        case DEVICE_MOUSE: return 7;
        case DEVICE_SCOPE: return 8;
        case DEVICE_TURBOFILE: return 9;
        case DEVICE_SUPERTURBOFILE: return 10;
        case DEVICE_JRAMODEM: return 12;
        case DEVICE_NTTJOYPAD: return 13;
        default: return -1;
      }
    case 3:
      if (device == DEVICE_JOYPAD) return 6;
      if (device == DEVICE_KEYBOARD) return 11;
      return -1;
    case 4:
    case 5:
      return device == DEVICE_JOYPAD ? 6 : -1;
    default:
      return -1;
  }
}

// ---------------------------------------------------------------------------
// creation and destruction

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent) {
  setObjectName("frmMain");
  setWindowTitle(kProduct);
  // No maximise button: the window's size is fixed by ApplyClientSize.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setFocusPolicy(Qt::StrongFocus);

  videoWidget_ = new TVideoWidget(this);
  // The video widget takes no focus, so keys go to the main window's keyPressEvent, while its
  // mouse events arrive through eventFilter.
  videoWidget_->setFocusPolicy(Qt::NoFocus);
  videoWidget_->installEventFilter(this);
  setCentralWidget(videoWidget_);
  BuildMenus();

  idleTimer_.setTimerType(Qt::PreciseTimer);
  // Single shot: RunIdle arms the timer again each time with the delay it works out.
  idleTimer_.setSingleShot(true);
  connect(&idleTimer_, &QTimer::timeout, this, &TfrmMain::RunIdle);

  // Runs after the video widget and the timer's connection exist, since FormCreate sizes the
  // widget and starts the timer.
  FormCreate();
}

TfrmMain::~TfrmMain() { FormDestroy(); }

void TfrmMain::FormCreate() {
  // The config folder when one is set, else the program folder; the same choice places the log and
  // morvane.ini.
  CfgFileName = (ConfigFolder.empty() ? ProgramFolder : ConfigFolder) + "morvane.cfg";

  // "colormap.dat" replaces the third colour curve only when 32 levels came.
  uint8_t levels[32];
  // Common_ReadFile gives the count read, at most 32; a shorter or missing file leaves
  // ColourCurves untouched.
  size_t count = Common_ReadFile(ProgramFolder + "colormap.dat", sizeof(levels), levels);
  ColourLevelsLoaded = count == 32;
  if (ColourLevelsLoaded) std::memcpy(ColourCurves[2], levels, 32);

  Console_LoadFont(ProgramFolder + "8x16.fon");
  NES_LoadPalette(ProgramFolder + "nes/palette.bin");
  Settings_Load(CfgFileName);

  LogOpened = Log_Open((ConfigFolder.empty() ? ProgramFolder : ConfigFolder) + "log.txt");
  if (!LogOpened) Host_MessageBox("Unable to create log file.", kProduct, HOST_ICON_WARNING);

  Sym_Clear();
  Sym_LoadFile(ProgramFolder + "morvane.sym");
  Sym_Commit();

  ReadRegistrySettings();
  // Apply the stored size even when no value was stored (the default 640 x 480).
  SetWindowSize(WindowSizeIndex);

  // Left and Top of slot 0; the screens decide where it opens when it is
  // shown (showEvent).
  const TWindowSlot& slot = SettingsRecord.Slot[SLOT_MAIN];
  // Slot 0's Left and Top come from Settings_Load above.
  move(slot.Left, slot.Top);

  BuildColourTable(1, DisplayBrightness);

  ConsoleColour = 12;
  if (!Sound_Open()) {
    // The program runs silent; a box that waited for an answer would hold
    // up start-up on a machine without a sound device, so the notice shows
    // beside the window once it is up.
    Log_Line("Unable to initialize sound object");
    QTimer::singleShot(0, this, &TfrmMain::ShowSoundNotice);
  }
  // VideoStarted records whether Video_Init worked; start-up goes on either way after the error
  // box.
  VideoStarted = Video_Init(videoWidget_);
  if (!VideoStarted) {
    Log_Line("Unable to initialize video object");
    Host_MessageBox("Unable to initialize video object", kProduct, HOST_ICON_ERROR);
  }
  Video_Refresh();

  ConsoleColour = 11;
  // Joysticks are opened before Input_Open and before Joysticks_Count chooses player 1's default
  // map below.
  Joysticks_Open();
  Input_Open(true, true);
  if (Input_HasKeyboard()) Log_Line("Keyboard device found");
  if (Input_HasMouse()) Log_Line("Mouse device found");
  // Joystick slots 0-3 are checked, and each one found logs its own line.
  for (int n = 0; n < 4; n++)
    if (Input_HasJoystick(n)) Log_Line("Joystick device found");
  // A first start without a joystick: player 1 plays on the keyboard.
  if (!SavedKeyMapsRead) JoyMaps[0] = Keymaps_DefaultFor(1, Joysticks_Count());

  UpdateCursor();
  KeyScript_Reset();

  setAcceptDrops(true);
  // Turns on the image-change check in FormActivate.
  ActivationCheck = true;
  // Arms the first RunIdle with no delay.
  idleTimer_.start(0);
}

void TfrmMain::FormDestroy() {
  // destroyed_ makes any second call do nothing.
  if (destroyed_) return;
  destroyed_ = true;
  idleTimer_.stop();
  Sound_Close();
  Video_Done();
  Chip_DetachAll();  // every detach hook writes its battery and clock files
  Input_Close();
  Joysticks_Close();
  KeyScript_Close();
  CloseTape();
  // In full screen pos() is the screen's corner, so the place saved on entering full screen is
  // stored instead.
  QPoint pos = fullScreen_ ? windowedPos_ : this->pos();
  SettingsRecord.Slot[SLOT_MAIN].Left = pos.x();
  SettingsRecord.Slot[SLOT_MAIN].Top = pos.y();
  // The ini values are written before the config file, and both before the log closes.
  SaveRegistrySettings();
  Settings_Save(CfgFileName);
  Log_Close();  // last, so every step above can still report
}

void TfrmMain::ShowSoundNotice() {
  Notice_Show(this, "msgSoundNotice", QMessageBox::Warning, kProduct, "Unable to initialize sound object");
}

// ---------------------------------------------------------------------------
// stored user choices

QString TfrmMain::RegistryFileName() {
  std::string folder = ConfigFolder.empty() ? ProgramFolder : ConfigFolder;
  return QString::fromStdString(folder + "morvane.ini");
}

void TfrmMain::ReadRegistrySettings() {
  TRegistry reg;
  // The key is read only when it exists.
  if (!Registry_Load(RegistryFileName().toStdString(), reg)) return;

  // The recent list is replaced only when the ini file loads; File0-File9 are read in order, and a
  // missing entry is skipped without ending the list.
  RecentFiles.clear();
  for (int i = 0; i < 10; i++) {
    std::string file;
    if (Registry_ReadString(reg, "File" + std::to_string(i), file)) RecentFiles.push_back(file);
  }
  // Players 1-5 from Joy1-Joy5; any accepted record sets SavedKeyMapsRead, which keeps FormCreate
  // from installing player 1's default map.
  for (int p = 1; p <= 5; p++) {
    std::vector<uint8_t> bytes;
    if (!Registry_ReadBinary(reg, "Joy" + std::to_string(p), bytes)) continue;
    // Only a whole 33-byte map is taken.
    if (Keymaps_LoadRecord(p, bytes.data(), bytes.size())) SavedKeyMapsRead = true;
  }
  auto readText = [&reg](const char* name, QString& text) {
    std::string value;
    if (!Registry_ReadString(reg, name, value)) return false;
    text = QString::fromStdString(value).trimmed();
    return true;
  };
  // Case-insensitive true/false or 1/0; any other text leaves target as it was.
  auto readBool = [&readText](const char* name, bool& target) {
    QString text;
    if (!readText(name, text)) return;
    text = text.toLower();
    if (text == "true" || text == "1") target = true;
    if (text == "false" || text == "0") target = false;
  };
  // Returns true only when the text parses as an integer; otherwise the target keeps its value, so
  // callers can tell whether a stored value was used.
  auto readInt = [&readText](const char* name, int& target) {
    QString text;
    if (!readText(name, text)) return false;
    bool ok = false;
    int n = text.toInt(&ok);
    if (ok) target = n;
    return ok;
  };
  readBool("Silence", SoundMuted);
  readBool("AutoPatchFile", AutoPatchFile);
  int format = VideoFormat;
  // A Format outside 0-2 is ignored and VideoFormat stays as it was.
  if (readInt("Format", format) && format >= 0 && format <= 2) VideoFormat = format;
  int aspect = AspectIndex;
  // SetAspectRatio turns an index outside 0-2 into 0.
  if (readInt("AspectRatio", aspect)) SetAspectRatio(aspect);
  // Older files spell the value in lower case.
  int size = WindowSizeIndex;
  // The lower-case name is tried only when WindowSize is missing or not a number; SetWindowSize
  // ignores an index outside 0-5 and applies the current size again.
  if (readInt("WindowSize", size) || readInt("windowsize", size)) SetWindowSize(size);
  int trace = 1;  // the key exists: the first processor's trace is on by default
  readInt("trace", trace);
  // Bit 0 is the first processor and bit 1 the second: trace = 3 turns both on, 2 only the second.
  TraceFirstCPU = (trace & 1) != 0;
  TraceSecondCPU = (trace & 2) != 0;
}

void TfrmMain::SaveRegistrySettings() {
  const std::string file = RegistryFileName().toStdString();
  TRegistry reg;
  // Loading first keeps the keys this method does not write.
  Registry_Load(file, reg);  // values of others stay as they are
  for (size_t i = 0; i < RecentFiles.size() && i < 10; i++)
    Registry_WriteString(reg, "File" + std::to_string(i), RecentFiles[i]);
  for (int p = 1; p <= 5; p++) {
    // 33 bytes per player, the record length ReadRegistrySettings accepts back.
    uint8_t bytes[33];
    Keymaps_StoreRecord(p, bytes);
    Registry_WriteBinary(reg, "Joy" + std::to_string(p), bytes, sizeof(bytes));
  }
  Registry_WriteBool(reg, "Silence", SoundMuted);
  Registry_WriteBool(reg, "AutoPatchFile", AutoPatchFile);
  Registry_WriteInteger(reg, "Format", VideoFormat);
  Registry_WriteInteger(reg, "AspectRatio", AspectIndex);
  // Written under the name it is read by, so the choice survives a restart.
  Registry_WriteInteger(reg, "WindowSize", WindowSizeIndex);
  // The lower-case key is dropped once the value is stored under WindowSize.
  Registry_Remove(reg, "windowsize");
  // Packs the trace flags into the bits ReadRegistrySettings reads: both on gives 3.
  Registry_WriteInteger(reg, "trace", (TraceFirstCPU ? 1 : 0) | (TraceSecondCPU ? 2 : 0));
  Registry_Save(file, reg);
}

// ---------------------------------------------------------------------------
// loading

bool TfrmMain::Load_ROM(const std::string& fileName) {
  // Devices are bound again and the File menu refreshed even when the load fails; only a success
  // resets the timer and the frame count.
  bool ok = GamePak_Load(fileName);
  update();
  Input_AttachDevices(0);
  if (ok) {
    // A new machine starts with a fresh frame count and timer, and its
    // first on-time frame re-synchronises the sound.
    Timer_Reset();
    FrameCounter = 0;
    SoundWasLate = true;
  }
  RefreshFileMenu();  // the File menu's shortcuts follow the loaded image
  return ok;
}

void TfrmMain::FileReloadClick(int index) {
  // An index outside the recent list does nothing.
  if (index < 0 || index >= static_cast<int>(RecentFiles.size())) return;
  std::string name = RecentFiles[static_cast<size_t>(index)];
  Load_ROM(name);
  activateWindow();
  setFocus();
}

void TfrmMain::FormActivate() {
  // Runs on every activation but acts only with an image loaded and ActivationCheck set.
  if (!ImageLoaded() || !ActivationCheck) return;
  ActivationCheck = false;  // the message box's own activation must not ask again
  uint32_t date = Host_FileDosDateTime(ImageName);
  // A date of 0 never triggers; a changed date is stored at once, so answering No does not ask
  // again at the next activation.
  if (date != 0 && date != ImageDate) {
    ImageDate = date;
    // Sound is silenced before the box, which holds up the frame loop while it waits.
    Main_ClearSoundAndResync();
    if (Host_MessageBox("morvane has detected changes. Reload?  ", kProduct, HOST_ICON_INFORMATION,
                        HOST_BUTTONS_YESNO) == HOST_ANSWER_YES) {
      std::string name = ImageName;
      Load_ROM(name);
      activateWindow();
      setFocus();
    }
  }
  ActivationCheck = true;
}

// ---------------------------------------------------------------------------
// window size, aspect and display mode

void TfrmMain::ApplyClientSize() {
  // WindowSizeIndex 3 gives a 640 x 480 video widget; the window then takes the fixed size its
  // layout needs around it and the menu bar.
  const TClientSize& s = kWindowSizes[WindowSizeIndex];
  videoWidget_->setFixedSize(s.Width, s.Height);
  // The window hugs its client area and menu: single border, no resizing.
  adjustSize();
  setFixedSize(sizeHint());
}

void TfrmMain::SetWindowSize(int index) {
  if (index >= 0 && index <= 5) WindowSizeIndex = index;  // anything else re-applies the current size
  // In full screen only the stored index changes; ApplyClientSize runs again on leaving full
  // screen.
  if (!fullScreen_) ApplyClientSize();
  // The video layer gets the widget's actual size, which in full screen is the screen's.
  Video_SetWindowSize(videoWidget_->width(), videoWidget_->height());
  Video_Refresh();
}

void TfrmMain::SetAspectRatio(int index) {
  // Out-of-range indexes fall back to 0, the "1 : 1" entry.
  if (index < 0 || index > 2) index = 0;
  AspectIndex = index;
  Video_SetAspect(kAspects[index].Num, kAspects[index].Den);
  Video_Refresh();
  videoWidget_->update();
}

void TfrmMain::SetDisplayMode(bool full) {
  // Only a real change of mode acts; a repeated request only updates the cursor and the video
  // size.
  if (full && !fullScreen_) {
    windowedPos_ = pos();
    fullScreen_ = true;
    menuBar()->hide();
    // The fixed sizes from ApplyClientSize are lifted first, or the window could not grow to the
    // screen.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    videoWidget_->setMinimumSize(0, 0);
    videoWidget_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    showFullScreen();
  } else if (!full && fullScreen_) {
    fullScreen_ = false;
    showNormal();
    menuBar()->show();
    // The fixed size is set again from WindowSizeIndex, then the window goes back to the place
    // saved on entry.
    ApplyClientSize();
    move(windowedPos_);
  }
  UpdateCursor();
  Video_SetWindowSize(videoWidget_->width(), videoWidget_->height());
  Video_Refresh();
}

void TfrmMain::UpdateCursor() {
  // Player 2's device alone decides the scope cross-hair, which is why SetPlayerDevice calls this
  // only for player 2.
  bool scope = JoyMaps[1].Device == DEVICE_SCOPE;
  if (scope)
    videoWidget_->setCursor(Qt::CrossCursor);  // the scope's cross-hair
  else if (fullScreen_)
    videoWidget_->setCursor(Qt::BlankCursor);
  else
    videoWidget_->unsetCursor();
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

void TfrmMain::FormOnIdle(bool& done) {
  // done = true tells RunIdle that nothing ran, so it waits 20 ms; it is cleared only after a
  // frame runs.
  done = true;
  // A frame runs only with a machine loaded and PauseCount at zero, whatever paused it.
  if (CurrentSystem != sysNone && PauseCount == 0) {
    // Order within a frame: wait for its time, read input, present the picture of the frame
    // before, run the machine, then refresh the visible viewers.
    FrameLate = Timer_WaitFrame();
    Input_Poll(isActiveWindow());
    if (TimerResetRequest) Timer_Reset();
    Video_Present();
    Main_RunFrame();
    Viewer_RefreshVisible();
    done = false;
    // A breakpoint paused the loop: the inspector shows where.
    if (BreakpointHit && frmInspector_ && !frmInspector_->isVisible()) ToggleWindow(frmInspector_);
  }
  // The console is updated on every pass, paused or not.
  if (frmConsole_ && frmConsole_->isVisible()) frmConsole_->Update();
}

void TfrmMain::RunIdle() {
  // inIdle_ keeps a nested call from running a frame inside another.
  if (inIdle_ || !frameLoopRunning_) return;
  bool done = true;
  // A modal box (a question, a dialog) blocks the loop as it would block an
  // idle handler; the timer restarts after it.
  if (!QApplication::activeModalWidget()) {
    inIdle_ = true;
    FormOnIdle(done);
    inIdle_ = false;
  }
  // The loop may have been stopped while the frame ran; the timer then stays off.
  if (!frameLoopRunning_) return;
  if (done) {
    idleTimer_.start(20);  // idle: look again shortly (pause, dialogs, no image)
    return;
  }
  // Come back a little before the next boundary; Timer_WaitFrame sleeps and
  // yields the rest, so the event loop runs in between.
  int64_t ticks = Timer_TicksToBoundary();
  // With 16,700,000 ticks to go, ms = 14,200,000 / 1,000,000 = 14; anything below 3,500,000 gives
  // 0 or less and the timer fires at once.
  int64_t ms = (ticks - 2500000) / 1000000;
  idleTimer_.start(ms > 0 ? static_cast<int>(ms) : 0);
}

// A state loaded while the machine stands: the picture it gives is drawn by
// running the frame that follows it (no sound queued, no trace lines; a
// breakpoint that ends the frame early leaves the picture as it was) and
// shown at once; the state is then loaded again, so the machine stands
// exactly where the state left it.
void TfrmMain::ShowLoadedState() {
  // A machine without RunFrame shows nothing new; the state stays loaded as it is.
  if (!CurrentMachine->RunFrame) return;
  // Trace and breakpoint state are kept aside so the extra frame leaves them as they were.
  const uint8_t trace = TraceEnabled;
  const bool hit = BreakpointHit;
  const uint32_t hitAddress = BreakpointHitAddress;
  TraceEnabled = 0;
  // The trace hooks are installed again after each change of TraceEnabled so the change takes
  // effect.
  Dbg_InstallTraceHooks();
  CurrentMachine->RunFrame(MixBuffer, SamplesPerFrame);
  Sched_Rebase();
  TraceEnabled = trace;
  Dbg_InstallTraceHooks();
  BreakpointHit = hit;
  BreakpointHitAddress = hitAddress;
  Video_Present();
  // Read again so the machine is back at the state itself, not one frame after it.
  State_LoadFile(ImageName, false);
}

// ---------------------------------------------------------------------------
// keys and mouse

void TfrmMain::keyPressEvent(QKeyEvent* event) {
  // Auto-repeats are filtered so the input layer sees one press and one release per key;
  // FormKeyDown still gets every repeat.
  if (!event->isAutoRepeat()) Input_HostKey(Main_ScanCodeOf(event), true);
  FormKeyDown(event->key(), event->modifiers());
}

void TfrmMain::keyReleaseEvent(QKeyEvent* event) {
  if (!event->isAutoRepeat()) Input_HostKey(Main_ScanCodeOf(event), false);
}

void TfrmMain::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  // Any Shift combination ends here: Shift+F2 saves and Shift+F3 loads a state, other Shift keys
  // do nothing, and none reach the switch below.
  if (modifiers & Qt::ShiftModifier) {
    if (!ImageLoaded()) return;
    if (key == Qt::Key_F2) {
      // A failed save is reported by the file layer ("The state could not be
      // saved.", the file and the reason).
      if (State_SaveFile(ImageName))
        Log_ColourLine(11, TShortStr(("State saved: " + State_FileName(ImageName)).c_str()));
    } else if (key == Qt::Key_F3) {
      // While paused, ShowLoadedState draws the loaded state's picture; while running, the next
      // frame draws it.
      if (State_LoadFile(ImageName) && PauseCount != 0) ShowLoadedState();
    }
    return;
  }
  switch (key) {
    case Qt::Key_Escape:
      if (fullScreen_) SetDisplayMode(false);
      break;
    case Qt::Key_1:
    case Qt::Key_2:
    case Qt::Key_3:
    case Qt::Key_4:
      // Keys 1-4 pick disk sides 0-3: Key_3 inserts side 2.
      if (Main_CanInsertDisk()) CurrentMachine->InsertDisk(key - Qt::Key_1);
      break;
    case Qt::Key_F10:
      ScopePause();
      break;
    case Qt::Key_F11:
      ScopeToggleTurbo();
      break;
    case Qt::Key_F12:
      if (ImageLoaded()) {
        std::string shot = Png_ScreenshotName(ImageName);
        // The log line is written only when SaveScreenshot succeeds.
        if (SaveScreenshot(ImageName, Png_FrameBitmap()))
          Log_ColourLine(11, TShortStr(("Screenshot saved: " + shot).c_str()));
      }
      break;
    default:
      break;
  }
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
  // Only the video widget's events are handled here; those too go on to the base filter and are
  // not consumed.
  if (watched != videoWidget_) return QMainWindow::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseMove: {
      auto* me = static_cast<QMouseEvent*>(event);
      QPoint p = me->position().toPoint();
      // Motion goes out as a change from the last point; the first move after leaving the widget
      // or losing activation only records the point.
      if (haveLastMouse_) Input_HostMouseMove(p.x() - lastMouse_.x(), p.y() - lastMouse_.y());
      lastMouse_ = p;
      haveLastMouse_ = true;
      // With the scope attached, its aim is the pointer's place in frame coordinates.
      if (ScopeAttached) {
        MouseX = Video_WindowToFrameX(p.x());
        MouseY = Video_WindowToFrameY(p.y());
      }
      break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
      auto* me = static_cast<QMouseEvent*>(event);
      bool down = event->type() == QEvent::MouseButtonPress;
      // Left 0, right 1, middle 2, any other button 3.
      int button = me->button() == Qt::LeftButton    ? 0
                   : me->button() == Qt::RightButton ? 1
                   : me->button() == Qt::MiddleButton ? 2
                                                      : 3;
      Input_HostMouseButton(button, down);
      if (ScopeAttached) {
        // Left fires the scope and right works its cursor button; press and release each make
        // their own call.
        if (button == 0) down ? ScopeFireDown() : ScopeFireUp();
        if (button == 1) down ? ScopeCursorDown() : ScopeCursorUp();
      }
      break;
    }
    case QEvent::Wheel:
      // The vertical wheel delta as Qt gives it, in eighths of a degree.
      Input_HostMouseWheel(static_cast<QWheelEvent*>(event)->angleDelta().y());
      break;
    case QEvent::Leave:
      haveLastMouse_ = false;
      break;
    default:
      break;
  }
  return QMainWindow::eventFilter(watched, event);
}

// At the place read from slot 0 when the screens show its title bar there,
// else on the nearest screen.
void TfrmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!event->spontaneous()) Fit_KeepOnAScreen(this);
}

void TfrmMain::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::ActivationChange) return;
  // Gaining activation checks the image for changes; losing it releases every held key and forgets
  // the last mouse point.
  if (isActiveWindow()) {
    FormActivate();
  } else {
    Input_HostReleaseAll();  // no key stays down while another window has them
    haveLastMouse_ = false;
  }
}

// ---------------------------------------------------------------------------
// drag and drop

void TfrmMain::dragEnterEvent(QDragEnterEvent* event) {
  const QMimeData* mime = event->mimeData();
  // Only drags whose first URL is a local file are accepted; any other drag shows no drop.
  if (mime->hasUrls() && !mime->urls().isEmpty() && mime->urls().first().isLocalFile())
    event->acceptProposedAction();
}

void TfrmMain::dropEvent(QDropEvent* event) {
  const QMimeData* mime = event->mimeData();
  if (!mime->hasUrls() || mime->urls().isEmpty()) return;
  // The first file only, by its full path however long.
  QString path = mime->urls().first().toLocalFile();
  // A URL with no local path is refused without accepting the drop.
  if (path.isEmpty()) return;
  event->acceptProposedAction();
  Load_ROM(path.toStdString());
  activateWindow();
  setFocus();
}

// ---------------------------------------------------------------------------
// menus

QString TfrmMain::OpenFilter() {
  // "All Supported Files" joins every pattern GamePak_ImagePatterns gives with ';', ahead of the
  // fixed entries.
  QStringList all;
  for (const std::string& pattern : GamePak_ImagePatterns()) all << QString::fromStdString(pattern);
  return "All Supported Files|" + all.join(';') + "|" + kOpenFilterEntries;
}

QString TfrmMain::DialogFilter(const QString& pipeFilter) {
  QStringList parts = pipeFilter.split('|');
  QStringList filters;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    filters << QString("%1 (%2)").arg(parts[i], patterns);
  }
  return filters.join(";;");
}

void TfrmMain::BuildMenus() {
  auto item = [](QMenu* menu, const char* name, const QString& caption) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    return a;
  };
  QMenuBar* bar = menuBar();
  // A null parent puts the menu on the bar, otherwise it becomes a submenu of parent; either way
  // it gets an object name.
  auto menu = [bar](QMenu* parent, const char* name, const QString& caption) {
    QMenu* m = new QMenu(caption, parent ? static_cast<QWidget*>(parent) : bar);
    if (parent)
      parent->addMenu(m);
    else
      bar->addMenu(m);
    m->setObjectName(name);
    // A menu blocks nothing here, but the sound is silenced and the timer
    // restarted as for any interruption of the frame loop.
    QObject::connect(m, &QMenu::aboutToShow, [] { Main_ClearSoundAndResync(); });
    return m;
  };

  // File
  mnuFile = menu(nullptr, "mnuFile", "&File");
  mnuOpen = item(mnuFile, "mnuOpen", "&Open...");
  mnuOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  connect(mnuOpen, &QAction::triggered, this, &TfrmMain::FileOpenClick);
  mnuReOpen = menu(mnuFile, "mnuReOpen", "Re-Open");
  mnuProperties = item(mnuFile, "mnuProperties", "Properties");
  // Both Return and keypad Enter, which Qt reports as different keys.
  mnuProperties->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
  connect(mnuProperties, &QAction::triggered, this, &TfrmMain::PropertiesClick);
  mnuReset = item(mnuFile, "mnuReset", "Reset");
  mnuReset->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
  connect(mnuReset, &QAction::triggered, this, &TfrmMain::ResetClick);
  mnuSaveBackupRAM = item(mnuFile, "mnuSaveBackupRAM", "Save BackupRAM");
  mnuSaveBackupRAM->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  connect(mnuSaveBackupRAM, &QAction::triggered, this, &TfrmMain::SaveBackupRAMClick);
  mnuSaveROM = item(mnuFile, "mnuSaveROM", "Save ROM...");
  mnuFile->addSeparator();
  mnuExit = item(mnuFile, "mnuExit", "Exit");
  connect(mnuExit, &QAction::triggered, this, &QWidget::close);
  // The recent list and enabled items are rebuilt each time the File menu opens.
  connect(mnuFile, &QMenu::aboutToShow, this, &TfrmMain::RefreshFileMenu);

  // Input
  mnuInput = menu(nullptr, "mnuInput", "&Input");
  struct DeviceItem {
    const char* caption;
    uint8_t device;
  };
  const DeviceItem p1[] = {{"Controller", DEVICE_JOYPAD}, {"Mouse", DEVICE_MOUSE},
                           {"NTT Controller", DEVICE_NTTJOYPAD}, {"None", DEVICE_NONE}};
  const DeviceItem p2[] = {{"Controller", DEVICE_JOYPAD},
                           {"Mouse", DEVICE_MOUSE},
                           {"Nintendo Scope", DEVICE_SCOPE},
                           {"NTT Controller", DEVICE_NTTJOYPAD},
                           {"Turbo File", DEVICE_TURBOFILE},
                           {"Super Turbo File", DEVICE_SUPERTURBOFILE},
                           {"JRA PAT Modem", DEVICE_JRAMODEM},
                           {"None", DEVICE_NONE}};
  const DeviceItem p3[] = {{"Keyboard", DEVICE_KEYBOARD}, {"None", DEVICE_NONE}};
  const DeviceItem p45[] = {{"Controller", DEVICE_JOYPAD}, {"None", DEVICE_NONE}};
  struct PlayerMenu {
    const DeviceItem* items;
    int count;
  };
  // Device lists per player with their counts; players 4 and 5 share p45.
  const PlayerMenu players[5] = {{p1, 4}, {p2, 8}, {p3, 2}, {p45, 2}, {p45, 2}};
  for (int p = 0; p < 5; p++) {
    QString name = QString("mnuPlayer%1").arg(p + 1);
    mnuPlayer[p] = menu(mnuInput, name.toLatin1().constData(), QString("Player %1").arg(p + 1));
    for (int i = 0; i < players[p].count; i++) {
      const DeviceItem& d = players[p].items[i];
      QAction* a = mnuPlayer[p]->addAction(d.caption);
      // Each action's data holds its device number, which RefreshInputMenu compares with JoyMaps
      // to check the current one.
      a->setObjectName(QString("%1_%2").arg(name).arg(d.device));
      a->setData(d.device);
      a->setCheckable(true);
      // The JRA PAT Modem item exists but stays hidden.
      if (d.device == DEVICE_JRAMODEM) a->setVisible(false);
      int player = p + 1;
      uint8_t device = d.device;
      connect(a, &QAction::triggered, this, [this, player, device] { SetPlayerDevice(player, device); });
    }
    // Players 4 and 5 (p = 3 and 4) have their menus disabled.
    if (p >= 3) mnuPlayer[p]->menuAction()->setEnabled(false);
  }
  mnuInput->addSeparator();
  mnuPreferences = item(mnuInput, "mnuPreferences", "Preferences...");
  connect(mnuPreferences, &QAction::triggered, this, &TfrmMain::PreferencesClick);
  connect(mnuInput, &QMenu::aboutToShow, this, &TfrmMain::RefreshInputMenu);

  // Control
  mnuControl = menu(nullptr, "mnuControl", "&Control");
  mnuPause = item(mnuControl, "mnuPause", "Pause");
  mnuPause->setCheckable(true);
  connect(mnuPause, &QAction::triggered, this, [this] {
    // XOR toggles only the kUserPause bit, so this pause is apart from the ones dialogs add to and
    // take from the count.
    PauseCount ^= kUserPause;
    mnuPause->setChecked((PauseCount & kUserPause) != 0);
  });
  mnuPlaySpeed = menu(mnuControl, "mnuPlaySpeed", "Play Speed");
  mnuSlow = item(mnuPlaySpeed, "mnuSlow", "Slow");
  mnuNormal = item(mnuPlaySpeed, "mnuNormal", "Normal");
  mnuFast = item(mnuPlaySpeed, "mnuFast", "Fast");
  mnuSlow->setEnabled(false);
  mnuFast->setEnabled(false);
  mnuNormal->setCheckable(true);
  mnuNormal->setChecked(true);
  // Normal is the only speed: a click checks it again, since triggering a checkable action toggles
  // it off.
  connect(mnuNormal, &QAction::triggered, mnuNormal, [this] { mnuNormal->setChecked(true); });
  mnuFormat = menu(mnuControl, "mnuFormat", "Format");
  mnuNTSC = item(mnuFormat, "mnuNTSC", "NTSC");
  mnuPAL = item(mnuFormat, "mnuPAL", "PAL");
  mnuAuto = item(mnuFormat, "mnuAuto", "Auto");
  QAction* formats[3] = {mnuNTSC, mnuPAL, mnuAuto};
  for (int f = 0; f < 3; f++) {
    formats[f]->setCheckable(true);
    connect(formats[f], &QAction::triggered, this, [this, f] {
      VideoFormat = f;  // takes effect at the next load
      RefreshControlMenu();
    });
  }
  mnuChannels = menu(mnuControl, "mnuChannels", "Channels");
  mnuMono = item(mnuChannels, "mnuMono", "Mono");
  mnuStereo = item(mnuChannels, "mnuStereo", "Stereo");
  mnuMono->setEnabled(false);
  mnuStereo->setCheckable(true);
  mnuStereo->setChecked(true);
  // Stereo is the only channel setting and is checked again on each click, as with Normal.
  connect(mnuStereo, &QAction::triggered, mnuStereo, [this] { mnuStereo->setChecked(true); });
  mnuMasterVolume = menu(mnuControl, "mnuMasterVolume", "Master Volume");
  mnuVolumeUp = item(mnuMasterVolume, "mnuVolumeUp", "Up");
  mnuVolumeDown = item(mnuMasterVolume, "mnuVolumeDown", "Down");
  mnuMute = item(mnuMasterVolume, "mnuMute", "Mute");
  mnuVolumeUp->setEnabled(false);
  mnuVolumeDown->setEnabled(false);
  mnuMute->setCheckable(true);
  // SoundMuted follows the item's checked state directly.
  connect(mnuMute, &QAction::triggered, this, [](bool checked) { SoundMuted = checked; });
  mnuVolumeControl = item(mnuControl, "mnuVolumeControl", "Volume Control...");
  mnuVolumeControl->setEnabled(false);
  mnuAspectRatio = menu(mnuControl, "mnuAspectRatio", "Aspect Ratio");
  for (int a = 0; a < 3; a++) {
    mnuAspect[a] = item(mnuAspectRatio, "", kAspects[a].Caption);
    mnuAspect[a]->setObjectName(QString("mnuAspect%1").arg(a));
    mnuAspect[a]->setCheckable(true);
    connect(mnuAspect[a], &QAction::triggered, this, [this, a] {
      SetAspectRatio(a);
      RefreshControlMenu();
    });
  }
  mnuWindowSize = menu(mnuControl, "mnuWindowSize", "Window Size");
  for (int s = 0; s < 6; s++) {
    mnuSize[s] = item(mnuWindowSize, "", kWindowSizes[s].Caption);
    mnuSize[s]->setObjectName(QString("mnuSize%1").arg(s));
    mnuSize[s]->setCheckable(true);
    connect(mnuSize[s], &QAction::triggered, this, [this, s] {
      SetWindowSize(s);
      RefreshControlMenu();
    });
  }
  mnuFullScreen = item(mnuControl, "mnuFullScreen", "&Full Screen");
  // Alt+Return and Alt+keypad Enter both go full screen; Escape in FormKeyDown leaves it.
  mnuFullScreen->setShortcuts({QKeySequence(Qt::ALT | Qt::Key_Return), QKeySequence(Qt::ALT | Qt::Key_Enter)});
  connect(mnuFullScreen, &QAction::triggered, this, [this] { SetDisplayMode(true); });
  connect(mnuControl, &QMenu::aboutToShow, this, &TfrmMain::RefreshControlMenu);

  // Tools
  mnuTools = menu(nullptr, "mnuTools", "&Tools");
  mnuTransfer = item(mnuTools, "mnuTransfer", "Transfer...");
  mnuTransfer->setEnabled(false);
  mnuInspector = item(mnuTools, "mnuInspector", "Inspector...");
  mnuInspector->setCheckable(true);
  connect(mnuInspector, &QAction::triggered, this, [this] { ToggleWindow(frmInspector_); });
  mnuTerminal = item(mnuTools, "mnuTerminal", "Terminal...");
  mnuTerminal->setCheckable(true);
  connect(mnuTerminal, &QAction::triggered, this, [this] { ToggleWindow(frmConsole_); });
  mnuViewers = mnuTools->addMenu("Viewers");
  mnuViewers->setObjectName("mnuViewers");
  connect(mnuViewers, &QMenu::aboutToShow, this, &TfrmMain::RefreshViewersMenu);
  mnuRunScript = item(mnuTools, "mnuRunScript", "Run Script...");
  connect(mnuRunScript, &QAction::triggered, this, &TfrmMain::RunScriptClick);
  connect(mnuTools, &QMenu::aboutToShow, this, &TfrmMain::RefreshToolsMenu);

  // Tape
  mnuTape = menu(nullptr, "mnuTape", "T&ape");  // Alt+A: Alt+T is the Tools menu
  struct TapeItem {
    QAction** action;
    const char* name;
    const char* caption;
    int command;
  };
  const TapeItem tapeItems[] = {{&mnuTapePlay, "mnuTapePlay", "Play", 1},
                                {&mnuTapeRewind, "mnuTapeRewind", "Rewind", 2},
                                {&mnuTapeForward, "mnuTapeForward", "Forward", 3},
                                {&mnuTapeStop, "mnuTapeStop", "Stop", 0},
                                {&mnuTapeRecord, "mnuTapeRecord", "Record", 4}};
  for (const auto& t : tapeItems) {
    *t.action = item(mnuTape, t.name, t.caption);
    // Command numbers Play 1, Rewind 2, Forward 3, Stop 0 and Record 4 go to TapeCommand only
    // while a tape is open.
    int command = t.command;
    connect(*t.action, &QAction::triggered, this, [command] {
      if (TapeIsOpen()) TapeCommand(command);
    });
  }
  mnuTape->addSeparator();
  mnuAttachTape = item(mnuTape, "mnuAttachTape", "Attach Tape...");
  connect(mnuAttachTape, &QAction::triggered, this, &TfrmMain::AttachTapeClick);
  connect(mnuTape, &QMenu::aboutToShow, this, &TfrmMain::RefreshTapeMenu);

  // Help
  mnuHelp = menu(nullptr, "mnuHelp", "&Help");
  mnuAbout = item(mnuHelp, "mnuAbout", "&About...");
  connect(mnuAbout, &QAction::triggered, this, &TfrmMain::AboutClick);

  // Shortcuts stay active in full screen, where the menu bar is hidden.
  for (QAction* a : {mnuOpen, mnuProperties, mnuReset, mnuSaveBackupRAM, mnuFullScreen}) addAction(a);
  // Filled once now so the items' state is right before any menu first opens, as their shortcuts
  // can fire without it.
  RefreshFileMenu();
  RefreshControlMenu();
  RefreshToolsMenu();
  RefreshTapeMenu();
  RefreshInputMenu();
}

void TfrmMain::RefreshFileMenu() {
  mnuReOpen->clear();
  for (size_t i = 0; i < RecentFiles.size(); i++) {
    // Entry i shows "&i path", so digits pick entries by key.
    QString caption = QString("&%1 %2").arg(i).arg(EscapeAmpersands(QString::fromStdString(RecentFiles[i])));
    QAction* a = mnuReOpen->addAction(caption);
    a->setObjectName(QString("mnuReOpen%1").arg(i));
    a->setData(static_cast<int>(i));
    int index = static_cast<int>(i);
    connect(a, &QAction::triggered, this, [this, index] { FileReloadClick(index); });
  }
  mnuReOpen->menuAction()->setEnabled(!RecentFiles.empty());
  bool loaded = ImageLoaded();
  mnuProperties->setEnabled(loaded);
  mnuReset->setEnabled(loaded);
  // Save BackupRAM also needs battery RAM (RAMFile.Enabled), and Save ROM an applied patch.
  mnuSaveBackupRAM->setEnabled(loaded && RAMFile.Enabled);
  mnuSaveROM->setEnabled(loaded && PatchApplied);
}

void TfrmMain::RefreshInputMenu() {
  for (int p = 0; p < 5; p++) {
    uint8_t device = JoyMaps[p].Device;
    // The action whose data equals the player's device is checked and every other one unchecked.
    for (QAction* a : mnuPlayer[p]->actions()) a->setChecked(a->data().toInt() == device);
    mnuPlayer[p]->setIcon(DeviceIcon(Main_DeviceIconIndex(p + 1, device)));
  }
}

void TfrmMain::RefreshControlMenu() {
  mnuPause->setChecked((PauseCount & kUserPause) != 0);
  mnuNTSC->setChecked(VideoFormat == 0);
  mnuPAL->setChecked(VideoFormat == 1);
  mnuAuto->setChecked(VideoFormat == 2);
  mnuMute->setChecked(SoundMuted);
  for (int a = 0; a < 3; a++) mnuAspect[a]->setChecked(a == AspectIndex);
  for (int s = 0; s < 6; s++) mnuSize[s]->setChecked(s == WindowSizeIndex);
}

void TfrmMain::RefreshToolsMenu() {
  mnuInspector->setEnabled(frmInspector_ != nullptr);
  mnuInspector->setChecked(frmInspector_ && frmInspector_->isVisible());
  mnuTerminal->setEnabled(frmConsole_ != nullptr);
  mnuTerminal->setChecked(frmConsole_ && frmConsole_->isVisible());
  // Run Script is enabled only while KeyScript_Done returns true, the same test RunScriptClick
  // makes.
  mnuRunScript->setEnabled(KeyScript_Done());
}

void TfrmMain::RefreshTapeMenu() {
  bool open = TapeIsOpen();
  for (QAction* a : {mnuTapePlay, mnuTapeRewind, mnuTapeForward, mnuTapeStop, mnuTapeRecord})
    a->setEnabled(open);
}

void TfrmMain::SetPlayerDevice(int player, uint8_t device) {
  JoyMaps[player - 1].Device = device;
  // Player 2 may now be the scope, so the cursor is updated.
  if (player == 2) UpdateCursor();
  Input_AttachDevices(player);
  RefreshInputMenu();
}

// The viewers of the loaded machine and the tools of every machine, each
// showing or hiding its window.
void TfrmMain::RefreshViewersMenu() {
  mnuViewers->clear();
  for (TfrmViewer* window : Viewer_Windows()) {
    const TViewerRow& row = window->Row();
    if (!Viewer_ShownFor(row, CurrentSystem)) continue;
    // Tools (System sysNone) show their Caption; viewers show Name from its fourth character with
    // underscores as spaces, and the same part names the action after "mnu".
    const QString text = row.System == sysNone ? QString(row.Caption) : QString(row.Name + 3).replace('_', ' ');
    QAction* action = mnuViewers->addAction(text);
    action->setObjectName(QString("mnu") + (row.Name + 3));
    action->setCheckable(true);
    action->setChecked(window->isVisible());
    // With the window as context object, the connection ends if the window is destroyed.
    connect(action, &QAction::triggered, window, [window] { window->setVisible(!window->isVisible()); });
  }
}

void TfrmMain::SetDebuggerWindows(QWidget* inspector, TfrmConsole* console) {
  frmInspector_ = inspector;
  frmConsole_ = console;
  RefreshToolsMenu();
}

void TfrmMain::ToggleWindow(QWidget* window) {
  if (!window) return;
  // The console is placed beside the main window each time it opens.
  if (window == frmConsole_ && !window->isVisible()) frmConsole_->PlaceBeside(this, menuBar());
  // The inspector opens in the middle of the main window the first time,
  // kept on the screen where the main window is smaller than it near an
  // edge; afterwards it stays where the user put it.
  if (window == frmInspector_ && !window->isVisible() && !inspectorPlaced_) {
    inspectorPlaced_ = true;
    // Top-left chosen so the two centres meet: a main-window centre at (400, 300) and an inspector
    // rect centre at (150, 100) give (250, 200).
    Fit_MoveOnScreen(window, frameGeometry().center() - window->rect().center());
  }
  window->setVisible(!window->isVisible());
  RefreshToolsMenu();
}

void TfrmMain::FileOpenClick() {
  // PauseCount stays raised across the dialog and the load, so no frame runs in between.
  PauseCount++;
  QString name = FileDialogProc(this, "Open", OpenFilter());
  if (!name.isEmpty()) Load_ROM(name.toStdString());
  PauseCount--;
}

void TfrmMain::ResetClick() {
  if (!ImageLoaded()) return;
  Main_ClearSoundAndResync();
  // Sound is silenced first; any answer but Yes leaves the machine untouched.
  if (Host_MessageBox("Are you sure you want to reset the system?  ", "System Reset", HOST_ICON_WARNING,
                      HOST_BUTTONS_YESNO) != HOST_ANSWER_YES)
    return;
  Chip_ResetAll();
  // Refresh is called only when the inspector's class has such a method, since frmInspector_ is
  // held as a plain QWidget.
  if (frmInspector_ && frmInspector_->metaObject()->indexOfMethod("Refresh()") >= 0)
    QMetaObject::invokeMethod(frmInspector_, "Refresh");
}

void TfrmMain::SaveBackupRAMClick() {
  if (!ImageLoaded() || !RAMFile.Enabled) return;
  SRAM_SaveFile();  // a failure shows "The battery RAM could not be saved."
}

void TfrmMain::PropertiesClick() {
  if (!ImageLoaded()) return;
  // Modal, and destroyed when exec returns; nothing opens without an image.
  TfrmInfo info(this);
  info.exec();
}

void TfrmMain::PreferencesClick() {
  TInputBox box(this);
  box.exec();
  // The cursor follows JoyMaps[1].Device, checked again after the dialog may have written the maps
  // back.
  UpdateCursor();
}

void TfrmMain::RunScriptClick() {
  if (!KeyScript_Done()) return;
  QString name = FileDialogProc(this, "Run Script", kScriptFilter);
  if (!name.isEmpty()) KeyScript_Open(name.toStdString());
}

// Appends ".wav" when the last path part has no dot after its first character: "tapes/game" and
// "tapes/.tape" get it, "tapes/game.bin" is kept.
std::string Main_TapeFileName(const std::string& chosen) {
  size_t slash = chosen.rfind('/');
  size_t dot = chosen.rfind('.');
  bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  return hasExtension ? chosen : chosen + ".wav";
}

void TfrmMain::AttachTapeClick() {
  // Any open tape is closed before the dialog, even if it is then cancelled.
  CloseTape();
  // The dialog takes a new name too: a tape that does not exist is created.
  QString name = TapeDialogProc(this, "Attach Tape", kTapeFilter);
  if (name.isEmpty()) return;
  std::string file = Main_TapeFileName(name.toStdString());
  AttachTape(file);
  std::string ext = Common_ExtOf(file);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Silent when the tape opened or when a name not ending ".wav" failed; only a failed ".wav" name
  // is reported.
  if (TapeIsOpen() || ext != ".wav") return;
  // An existing file that is not a WAV tape is left as it is.
  uint64_t size = 0;
  // Host_FileSize tells a file that exists but is not a WAV tape from one that could not be
  // created.
  std::string text = (Host_FileSize(file, size) != HOST_READ_MISSING
                          ? "The file is not a WAV tape and was left unchanged: "
                          : "The tape file could not be created: ") +
                     file;
  Log_ColourLine(12, TShortStr(text.c_str()));
  Main_ClearSoundAndResync();
  Host_MessageBox(text, kProduct, HOST_ICON_ERROR);
}

void TfrmMain::AboutClick() {
  TfrmAbout about(this);
  about.exec();
}

// ---------------------------------------------------------------------------
// About box

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent) {
  setObjectName("frmAbout");
  setWindowTitle("About");
  auto* layout = new QVBoxLayout(this);
  auto* lblProduct = new QLabel(MORVANE_PRODUCT, this);
  lblProduct->setObjectName("lblProduct");
  QFont big = lblProduct->font();
  // Six points larger than the label's font, and bold.
  big.setPointSize(big.pointSize() + 6);
  big.setBold(true);
  lblProduct->setFont(big);
  auto* lblBuild = new QLabel("Preview Build 2", this);
  lblBuild->setObjectName("lblBuild");
  auto* lblSite = new QLabel("https://morvane.example.org/", this);
  lblSite->setObjectName("lblSite");
  lblSite->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(lblProduct);
  layout->addWidget(lblBuild);
  layout->addWidget(lblSite);
  auto* btnOK = new QPushButton("OK", this);
  btnOK->setObjectName("btnOK");
  btnOK->setDefault(true);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(btnOK, 0, Qt::AlignRight);
  const TWindowSlot& slot = SettingsRecord.Slot[SLOT_ABOUT];
  // Moved to its stored slot before showing; showEvent then keeps it on a screen.
  move(slot.Left, slot.Top);
}

// At its stored place when the screens show its title bar there, else on
// the nearest screen: modal, out of reach it would hold the program up.
void TfrmAbout::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) Fit_KeepOnAScreen(this);
}

// The place at closing goes back into the About slot for the next opening.
TfrmAbout::~TfrmAbout() {
  SettingsRecord.Slot[SLOT_ABOUT].Left = pos().x();
  SettingsRecord.Slot[SLOT_ABOUT].Top = pos().y();
}
