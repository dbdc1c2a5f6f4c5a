// TfrmConsole, the terminal window: shows the terminal's 640 x 400 text
// screen (debugger/console.h) and a File menu with Exit.
#pragma once

#include <QMainWindow>

class QAction;
class QMenu;

class TfrmConsole : public QMainWindow {
  Q_OBJECT

 public:
  explicit TfrmConsole(QWidget* parent = nullptr);
  ~TfrmConsole() override;

  // Redraws the screen when it changed since the last redraw.
  void Update();
  // Chooses where the window opens, before it is shown: where it was left,
  // when that place lies on a screen and clear of the main window's menu
  // bar; else beside the main window (to its right, below it, to its left),
  // and when none of these fits on the screen, inside the screen under the
  // menu bar.
  void PlaceBeside(const QWidget* mainWindow, const QWidget* mainMenuBar);

  QMenu* mnuFile;
  QAction* Exit1;
  QWidget* Screen;

 public slots:
  void Exit1Click();

 private:
  void FormCreate();
  void FormDestroy();

  // The position came from the settings (a fresh settings file holds none)
  // or was chosen here before.
  bool placed_ = false;
};
