// The message box of the window programs: Host_MessageBox shown as a
// QMessageBox with the system's captions, icons and buttons.
#pragma once

#include <string>

#include "platform/host.h"

// Makes Host_MessageBox show a QMessageBox (call once the application exists).
void QtMessageBox_Install();
