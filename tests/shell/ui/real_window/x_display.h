// The X server the real-window tests run on: an Xvfb of their own with a
// decorating window manager (openbox) on it, so that windows get a frame
// and a title bar as on a desktop. Without Xvfb the display the tests were
// started on serves, with whatever manages its windows.
#pragma once

#include <QMargins>

namespace real_window {

// Starts the server and the window manager and points DISPLAY at them;
// true when there is a display to run windows on.
bool StartDisplay();
// After the QApplication is made: waits until the window manager frames a
// window (it has had time to come up), or a few seconds when none does.
void WaitForWindowManager();
// True when the window manager framed a window (WaitForWindowManager).
bool HaveWindowManager();
// The frame it put around that window: how far it reaches beyond the
// window on each side.
QMargins WindowManagerFrame();
// True when a missing window manager must fail the tests that need one
// instead of skipping them: MORVANE_REQUIRE_WINDOW_MANAGER=1 (.ci/run sets
// it) or CI=true.
bool WindowManagerRequired();
// Ends the window manager and the server this process started.
void StopDisplay();

}  // namespace real_window
