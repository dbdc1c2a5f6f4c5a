// TfrmMain: Super Brovel's main window. It shows the frame bitmap
// (brovel/core/gfx.h) 1:1 through a QImage over its rows, loads images
// from the Gamepak menu, its recent list or a drop, keeps the title the
// frame loop sets, and runs the paced frame step (brovel/shell/frame_step.h)
// from the event loop while the program is the active application. Its
// settings are read when it is created and written when it is destroyed.
#pragma once

#include <QMainWindow>
#include <QTimer>
#include <QWidget>
#include <string>

#include "brovel/core/frameloop.h"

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

class TfrmMain : public QMainWindow {
 public:
  // settingsFile: the settings file (empty: the per-user one).
  explicit TfrmMain(const std::string& settingsFile = std::string(), QWidget* parent = nullptr);
  ~TfrmMain() override;

  // The Load command's file choice; tests replace it. Empty: cancelled.
  using TAskImageName = std::string (*)(QWidget* parent, const QString& folder);
  static TAskImageName AskImageName;

  // The Load command: an ".rts" file is read as a real-time save, anything
  // else loaded as an image.
  void LoadCommand();
  // One call of the event loop's frame step.
  void RunIdle();
  TFrameView* FrameView() const { return frameView_; }
  bool SoundAvailable() const { return soundAvailable_; }

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormCreate();
  void FormDestroy();
  void BuildMenus();
  void FillReloadMenu();
  void LoadFile(const std::string& name);
  void SetFrameLoopRunning(bool running);

  std::string settingsFile_;
  TFrameView* frameView_ = nullptr;
  QMenu* mnuReload_ = nullptr;
  QTimer idleTimer_;
  TFrameShell savedShell_{};  // the frame loop's routines before the window's
  bool frameLoopRunning_ = false;
  bool soundAvailable_ = false;
  bool destroyed_ = false;
};

// The main window while one exists (the frame loop's title and drawing
// routines reach it through here).
extern TfrmMain* frmMain;

}  // namespace brovel
