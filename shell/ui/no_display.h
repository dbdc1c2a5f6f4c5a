// The start of a graphical program on a machine without a display: one line
// that says so and how to run without a window, instead of the toolkit's
// abort.
#pragma once

// True when there is no display to open a window on: neither DISPLAY nor
// WAYLAND_DISPLAY is set, and no platform of the user's choice (offscreen,
// a virtual frame buffer ...) is named, in QT_QPA_PLATFORM or by the
// toolkit's -platform argument on the command line. Then it prints
// "<program>: no display (...); <headless>" on standard error, headless
// saying how to run without a window.
bool NoDisplay_Report(int argc, char** argv, const char* program, const char* headless);
