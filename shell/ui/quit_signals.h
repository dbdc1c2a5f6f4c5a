// SIGTERM, SIGINT and SIGHUP (kill, Ctrl+C in the terminal, the desktop
// logging out) end Morvane through the main window's normal shut-down, the
// same path as File > Exit: open dialogs and menus are closed first, then
// the main window, whose destruction writes every file.
#pragma once

class QWidget;

// Installs the handlers; the signal is taken over by the event loop of the
// calling (GUI) thread. Returns false when the handlers could not be set.
// The programs install them before they make their main window (nullptr),
// so that no signal of the start-up finds the default action, and name the
// window once it is made; a request taken over before that is counted.
bool QuitSignals_Install(QWidget* mainWindow);
// The window a quit request closes.
void QuitSignals_SetTarget(QWidget* mainWindow);
// Restores the previous handlers.
void QuitSignals_Remove();
// The number of quit requests taken over by the event loop so far.
int QuitSignals_Count();
