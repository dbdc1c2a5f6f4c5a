// Super Brovel: its main window. Images come from the Gamepak menu, the
// recent list or a drop; the program takes none on its command line.
// SIGTERM, SIGINT and SIGHUP end it through the window's normal shut-down,
// which saves the battery RAM and writes the settings.
#include <QApplication>

#include "brovel/shell/ui/main_window.h"
#include "shell/ui/no_display.h"
#include "shell/ui/qt_message_box.h"
#include "shell/ui/quit_signals.h"

int main(int argc, char** argv) {
  if (NoDisplay_Report(argc, argv, "brovel",
                       "run a cartridge without a window with build/bench/runner --brovel IMAGE"))
    return 1;
  QApplication app(argc, argv);
  QApplication::setApplicationName("brovel");
  const QString platform = QGuiApplication::platformName();
  // On the screenless platforms nobody answers a box: they print instead.
  if (platform != "offscreen" && platform != "minimal") QtMessageBox_Install();
  // Installed before the window is made, so that a signal of the start-up
  // ends the program through the same shut-down; one taken over before the
  // window is shown keeps it hidden.
  QuitSignals_Install(nullptr);
  // The window's shut-down runs at the end of the block, with the quit
  // signals still taken: a second one cannot cut it short.
  int result = 0;
  {
    brovel::TfrmMain window;
    QuitSignals_SetTarget(&window);
    if (QuitSignals_Count() == 0) {
      window.show();
      result = QApplication::exec();
    }
  }
  QuitSignals_Remove();
  return result;
}
