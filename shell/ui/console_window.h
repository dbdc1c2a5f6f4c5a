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

  QMenu* mnuFile;
  QAction* Exit1;
  QWidget* Screen;

 public slots:
  void Exit1Click();

 private:
  void FormCreate();
  void FormDestroy();
};
