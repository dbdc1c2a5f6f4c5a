// TfrmMain: Super Brovel's main window. It shows the frame bitmap
// (brovel/core/gfx.h) through a QImage over its rows, loads images from
// the Gamepak menu, its recent list or a drop, keeps the title the frame
// loop sets, and runs the paced frame step (brovel/shell/frame_step.h)
// from the event loop while the program is the active application. Keys
// go through the virtual-key table (InputBox_KeyCode) to the pads' key
// tables, the mouse to the mouse and scope devices. Its settings are read
// when it is created and written when it is destroyed; it opens in the
// middle of the screen. What its commands do without widgets is in
// brovel/shell/main_commands.h.
//
// The menu items of windows built in their own units (input, display,
// folders, inspector, transfer, state manager, tools, release notes,
// about) call OpenWindow with their item's name, which finds the window's
// entry in a table; the properties window is handed over through
// SetPropertiesWindow. Start-up installs the state inspector and hooks the
// breakpoint, vector and watchpoint windows to its buttons.
#pragma once

#include <QMainWindow>
#include <QTimer>
#include <QWidget>
#include <string>

#include "brovel/core/frameloop.h"
#include "brovel/core/joypad.h"

class QAction;
class QActionGroup;
class QIcon;
class QMenu;

namespace brovel {

// The picture: the 512 x 478 bitmap drawn at the frame origin on black.
class TFrameView : public QWidget {
 public:
  explicit TFrameView(QWidget* parent);
  int FrameOriginX = 0;
  int FrameOriginY = 0;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A small picture of our own for each image number of the menus
// (brovel/shell/main_commands.h); an empty icon for kImageNone.
QIcon BrovelImage(uint8_t number);

class TfrmMain : public QMainWindow {
 public:
  // settingsFile: the settings file (empty: the per-user one); the trace
  // file "trace.log" goes to the same folder.
  explicit TfrmMain(const std::string& settingsFile = std::string(), QWidget* parent = nullptr);
  ~TfrmMain() override;

  // The Load command's file choice; tests replace it. Empty: cancelled.
  using TAskImageName = std::string (*)(QWidget* parent, const QString& folder);
  static TAskImageName AskImageName;
  // The Save RTS command's file choice (the offered name given); empty:
  // cancelled.
  using TAskSaveName = std::string (*)(QWidget* parent, const QString& offered);
  static TAskSaveName AskRtsName;

  // The Load command: an ".rts" file is read as a real-time save, anything
  // else loaded as an image.
  void LoadCommand();
  void SavePngCommand();
  void ResetCommand();
  void SaveBackupRAMCommand();
  void SaveRtsCommand();
  // Full screen on (no menu, no border, the picture centred) or off.
  void SetDisplayMode(bool fullScreen);
  bool FullScreenMode() const { return fullScreen_; }
  // The device of a port (1 or 2): the bindings' device, the key tables
  // rebuilt, the scope's cursor.
  void SetPortDevice(int port, uint8_t device);
  // The game-pak properties window, once it exists: "Properties" shows or
  // hides it and full screen hides it.
  void SetPropertiesWindow(QWidget* window) { properties_ = window; }
  // What the menu items of windows built elsewhere call (the item's object
  // name); nothing until they are connected.
  void OpenWindow(const QString& item);
  // The menus' enabling rules, captions and images as they stand.
  void UpdateMenus();

  // One call of the event loop's frame step.
  void RunIdle();
  TFrameView* FrameView() const { return frameView_; }
  bool SoundAvailable() const { return soundAvailable_; }
  bool TraceLogOpen() const { return traceLogOpen_; }

  // The host mouse as the mouse device reads it: movement over the
  // picture since the last read, and the buttons.
  THostMouseResult ReadMouse(THostMouse& out);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  void FormCreate();
  void FormDestroy();
  void BuildMenus();
  QAction* AddItem(QMenu* menu, const char* caption, const char* name);
  QAction* AddWindowItem(QMenu* menu, const char* caption, const char* name);
  void FillReloadMenu();
  void RelabelFrameRates();
  void LoadFile(const std::string& name);
  void SetFrameLoopRunning(bool running);
  void ApplicationActivated(bool active);
  void ShowScopeCursor();
  void MouseEvent(QMouseEvent* event);

  std::string settingsFile_;
  TFrameView* frameView_ = nullptr;
  QMenu* mnuReload_ = nullptr;
  QMenu* mnuFrameRate_ = nullptr;
  QAction* actProperties_ = nullptr;
  QAction* actSaveBackup_ = nullptr;
  QAction* actSaveRts_ = nullptr;
  QAction* actTransfer_ = nullptr;
  QAction* actStateManager_ = nullptr;
  QAction* actDevice_[2] = {};
  QAction* actFrameRate_[5] = {};  // by FrameSkip
  QWidget* properties_ = nullptr;
  QTimer idleTimer_;
  TFrameShell savedShell_{};    // the frame loop's routines before the window's
  THostInput savedInput_{};     // the host input before the window's
  bool frameLoopRunning_ = false;
  bool soundAvailable_ = false;
  bool traceLogOpen_ = false;
  bool fullScreen_ = false;
  bool destroyed_ = false;
  // The mouse over the picture.
  QPoint lastMouse_;
  bool mouseSeen_ = false;
  int32_t mouseDeltaX_ = 0, mouseDeltaY_ = 0;
  uint8_t mouseLeft_ = 0, mouseRight_ = 0;
};

// The main window while one exists (the frame loop's title and drawing
// routines reach it through here).
extern TfrmMain* frmMain;

}  // namespace brovel
