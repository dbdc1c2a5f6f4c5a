// Morvane: the main window, the debugger windows, and an optional image
// named on the command line.
#include <QApplication>
#include <QStringList>
#include <QWidget>

#include "shell/ui/main_window.h"
#include "shell/ui/qt_message_box.h"
#include "shell/ui/quit_signals.h"
#include "shell/ui/console_window.h"
#include "frame/version.h"
#include "loader/gamepak.h"
#include "shell/frameloop.h"

int main(int argc, char** argv) {
  Shell_Init();
  QApplication app(argc, argv);
  QApplication::setApplicationName("morvane");
  QApplication::setApplicationVersion(MORVANE_VERSION);
  QtMessageBox_Install();

  TfrmMain frmMain;
  frmMain.setWindowTitle(MORVANE_PRODUCT);

  // The inspector stands in as an empty window until the debugger's own
  // inspector takes its place.
  QWidget frmInspector;
  frmInspector.setObjectName("frmInspector");
  frmInspector.setWindowTitle("Inspector");
  frmInspector.resize(480, 360);
  TfrmConsole frmConsole;
  // Closing the main window ends the program, whatever else is open.
  frmInspector.setAttribute(Qt::WA_QuitOnClose, false);
  frmConsole.setAttribute(Qt::WA_QuitOnClose, false);
  frmMain.SetDebuggerWindows(&frmInspector, &frmConsole);

  // An image named on the command line is loaded before the event loop
  // runs, and its controller devices are bound like on every other load.
  QStringList args = QApplication::arguments();
  if (args.size() > 1) frmMain.Load_ROM(args.at(1).toStdString());
  frmMain.show();
  // kill, Ctrl+C and logging out end the program like File > Exit.
  QuitSignals_Install(&frmMain);
  int result = app.exec();
  QuitSignals_Remove();
  return result;
}
