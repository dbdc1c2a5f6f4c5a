// Morvane's main window: start-up and shut-down, the settings record and the
// stored user choices, the menus, keys and mouse actions, drag and drop, the
// reload-on-change question, and the frame loop run from the event loop.
#pragma once

#include <QDialog>
#include <QMainWindow>
#include <QPoint>
#include <QString>
#include <QTimer>
#include <string>

class QAction;
class QActionGroup;
class QKeyEvent;
class QShowEvent;
class QMenu;
class TVideoWidget;
class TfrmConsole;

class TfrmMain : public QMainWindow {
  Q_OBJECT
 public:
  // Asks for a file to open; tests replace it. Empty: cancelled.
  using TFileDialogProc = QString (*)(QWidget* parent, const QString& title, const QString& filter);
  static TFileDialogProc FileDialogProc;
  // Asks for a tape to open or create; tests replace it. Empty: cancelled.
  static TFileDialogProc TapeDialogProc;

  explicit TfrmMain(QWidget* parent = nullptr);
  ~TfrmMain() override;

  // Start-up and shut-down of the window (the constructor and the destructor
  // run them).
  void FormCreate();
  void FormDestroy();

  // Loads an image and binds the controller devices of all ports.
  bool Load_ROM(const std::string& fileName);
  // Reload-on-change check, run when the window becomes active.
  void FormActivate();
  void FileReloadClick(int index);
  void SetWindowSize(int index);
  void SetAspectRatio(int index);
  void SetDisplayMode(bool full);
  // One pass of the idle handler; done is False when it ran a frame.
  void FormOnIdle(bool& done);
  // The keys the window handles itself.
  void FormKeyDown(int key, Qt::KeyboardModifiers modifiers);

  // The stored user choices ("registry" values) in INI form.
  void ReadRegistrySettings();
  void SaveRegistrySettings();
  static QString RegistryFileName();
  // "Description|patterns|..." -> "Description (patterns);;...".
  static QString DialogFilter(const QString& pipeFilter);
  // The open dialog's filter in "Description|patterns|..." form: first "All
  // Supported Files" with every name the loader knows, then one entry per
  // kind of image, then "All Files".
  static QString OpenFilter();

  // The debugger windows the Tools menu shows and hides.
  void SetDebuggerWindows(QWidget* inspector, TfrmConsole* console);
  void RefreshViewersMenu();
  QWidget* Inspector() const { return frmInspector_; }
  TfrmConsole* Console() const { return frmConsole_; }

  TVideoWidget* VideoWidget() const { return videoWidget_; }
  // Starts or stops the frame loop's timer (tests drive FormOnIdle themselves).
  void SetFrameLoopRunning(bool running);

  // Main-window state.
  bool LogOpened = false;
  bool ColourLevelsLoaded = false;
  bool VideoStarted = false;
  bool ActivationCheck = false;
  bool AutoPatchFile = true;
  bool SavedKeyMapsRead = false;  // a stored map was taken at start-up
  int WindowSizeIndex = 3;
  int AspectIndex = 0;

  // Menus and items (object names as below).
  QMenu *mnuFile, *mnuReOpen, *mnuInput, *mnuControl, *mnuTools, *mnuTape, *mnuHelp;
  QMenu *mnuPlayer[5], *mnuPlaySpeed, *mnuFormat, *mnuChannels, *mnuMasterVolume,
      *mnuAspectRatio, *mnuWindowSize;
  QAction *mnuOpen, *mnuProperties, *mnuReset, *mnuSaveBackupRAM, *mnuSaveROM, *mnuExit;
  QAction* mnuPreferences;
  QAction *mnuPause, *mnuSlow, *mnuNormal, *mnuFast, *mnuNTSC, *mnuPAL, *mnuAuto, *mnuMono,
      *mnuStereo, *mnuVolumeUp, *mnuVolumeDown, *mnuMute, *mnuVolumeControl, *mnuFullScreen;
  QAction *mnuAspect[3], *mnuSize[6];
  QAction *mnuTransfer, *mnuInspector, *mnuTerminal, *mnuRunScript;
  QMenu* mnuViewers;
  QAction *mnuTapePlay, *mnuTapeRewind, *mnuTapeForward, *mnuTapeStop, *mnuTapeRecord,
      *mnuAttachTape;
  QAction* mnuAbout;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildMenus();
  void RefreshFileMenu();
  void RefreshInputMenu();
  void RefreshControlMenu();
  void RefreshToolsMenu();
  void RefreshTapeMenu();
  void SetPlayerDevice(int player, uint8_t device);
  void UpdateCursor();
  void ApplyClientSize();
  void RunIdle();
  void ShowLoadedState();
  void ShowSoundNotice();

  void FileOpenClick();
  void ResetClick();
  void SaveBackupRAMClick();
  void PropertiesClick();
  void PreferencesClick();
  void RunScriptClick();
  void AttachTapeClick();
  void AboutClick();
  void ToggleWindow(QWidget* window);

  TVideoWidget* videoWidget_ = nullptr;
  QWidget* frmInspector_ = nullptr;
  bool inspectorPlaced_ = false;
  TfrmConsole* frmConsole_ = nullptr;
  QTimer idleTimer_;
  bool frameLoopRunning_ = true;
  bool inIdle_ = false;
  bool destroyed_ = false;
  bool fullScreen_ = false;
  QPoint windowedPos_;
  QPoint lastMouse_;
  bool haveLastMouse_ = false;
};

// The About box.
class TfrmAbout : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmAbout(QWidget* parent = nullptr);
  ~TfrmAbout() override;

 protected:
  void showEvent(QShowEvent* event) override;
};

// The tape file for a name chosen in the dialog: ".wav" is added to a name
// without an extension.
std::string Main_TapeFileName(const std::string& chosen);
// The host key (set-1 scan code) of a key event, from its native scan code
// or, when it has none, from its Qt key; 0 when unknown.
uint8_t Main_ScanCodeOf(const QKeyEvent* event);
// Keys 1-4 change disk sides only on an NES whose disk-system unit is attached.
bool Main_CanInsertDisk();
// Icon number of a player's device in the Input menu (-1: none).
int Main_DeviceIconIndex(int player, uint8_t device);
