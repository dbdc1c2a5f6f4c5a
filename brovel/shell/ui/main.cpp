// Super Brovel: its main window. Images come from the Gamepak menu, the
// recent list or a drop; the program takes none on its command line.
#include <QApplication>

#include "brovel/shell/ui/main_window.h"
#include "shell/ui/qt_message_box.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("brovel");
  const QString platform = QGuiApplication::platformName();
  // On the screenless platforms nobody answers a box: they print instead.
  if (platform != "offscreen" && platform != "minimal") QtMessageBox_Install();
  brovel::TfrmMain window;
  window.show();
  return QApplication::exec();
}
