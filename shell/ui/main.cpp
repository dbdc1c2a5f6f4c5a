// Morvane: the main window, the debugger windows, and an optional image
// named on the command line.
#include <QApplication>
#include <QStringList>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "shell/ui/main_window.h"
#include "shell/ui/no_display.h"
#include "shell/ui/qt_message_box.h"
#include "shell/ui/quit_signals.h"
#include "shell/ui/console_window.h"
#include "debugger/windows/inspector.h"
#include "debugger/windows/viewer_windows.h"
#include "shell/ui/transfer_dialog.h"
#include "frame/version.h"
#include "loader/gamepak.h"
#include "shell/frameloop.h"

namespace {

// Nobody is there to answer a box: on a virtual X server that
// scripts/run.sh --xvfb starts (it sets MORVANE_UNATTENDED=1), or on Qt's
// screenless platforms. Boxes then print on standard error, and an image
// named on the command line that does not load ends the program at once.
bool Unattended() {
  const char* env = std::getenv("MORVANE_UNATTENDED");
  if (env && *env && std::strcmp(env, "0") != 0) return true;
  QString platform = QGuiApplication::platformName();
  return platform == "offscreen" || platform == "minimal";
}

}  // namespace

int main(int argc, char** argv) {
  if (NoDisplay_Report(argc, argv, "morvane",
                       "run an image without a window with scripts/run.sh IMAGE or build/bench/runner IMAGE"))
    return 1;
  Shell_Init();
  QApplication app(argc, argv);
  QApplication::setApplicationName("morvane");
  QApplication::setApplicationVersion(MORVANE_VERSION);
  const bool unattended = Unattended();
  if (!unattended) QtMessageBox_Install();
  // kill, Ctrl+C and logging out end the program like File > Exit, from the
  // start: before the windows are made (a request then is counted, and the
  // window is never shown) and before the command line's image is loaded (a
  // message box of that load, such as an unreadable battery file, is closed
  // by them too).
  QuitSignals_Install(nullptr);

  // The windows live in this block: their shut-down (the battery files, the
  // settings) runs when it ends, with the quit signals still taken, so a
  // second Ctrl+C or a script's SIGTERM during it cannot cut it short.
  int result = 0;
  {
    TfrmMain frmMain;
    frmMain.setWindowTitle(MORVANE_PRODUCT);

    TfrmInspector frmInspector;
    TfrmConsole frmConsole;
    // The viewer and tool windows, created hidden for the whole run.
    std::vector<std::unique_ptr<TfrmViewer>> viewers;
    for (const TViewerRow& row : Viewer_Table()) viewers.push_back(Viewer_Create(row));
    // Closing the main window ends the program, whatever else is open.
    frmInspector.setAttribute(Qt::WA_QuitOnClose, false);
    frmConsole.setAttribute(Qt::WA_QuitOnClose, false);
    frmMain.SetDebuggerWindows(&frmInspector, &frmConsole);
    // Created at start-up and kept for the whole run; Morvane's menu item
    // "Transfer..." stays disabled, so it is never shown here.
    TfrmTransfer frmTransfer(TTransferChoice(), &frmMain);

    QuitSignals_SetTarget(&frmMain);
    // An image named on the command line is loaded before the event loop
    // runs, and its controller devices are bound like on every other load.
    QStringList args = QApplication::arguments();
    if (args.size() > 1 && !frmMain.Load_ROM(args.at(1).toStdString()) && unattended) {
      result = 1;
    } else if (QuitSignals_Count() == 0) {
      frmMain.show();
      result = app.exec();
    }
  }
  QuitSignals_Remove();
  return result;
}
