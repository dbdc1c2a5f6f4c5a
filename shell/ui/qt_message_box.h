// The message box of the window programs: Host_MessageBox shown as a
// QMessageBox with the system's captions, icons and buttons.
#pragma once

#include <string>

#include "platform/host.h"

THostAnswer QtMessageBox(const std::string& text, const std::string& caption, THostIcon icon,
                         THostButtons buttons);
// Makes Host_MessageBox show QtMessageBox (call once the application exists).
void QtMessageBox_Install();
