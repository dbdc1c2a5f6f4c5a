// Host layer: the few operating-system services the emulation code needs,
// without Qt. The GUI installs its own message box at start-up. Files are
// reached through the file layer (platform/host_file.h).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/host_file.h"

enum THostIcon : uint8_t {
  HOST_ICON_NONE = 0,
  HOST_ICON_INFORMATION,
  HOST_ICON_WARNING,
  HOST_ICON_ERROR,
  HOST_ICON_QUESTION,
};

// Buttons of a message box; the result is the button pressed.
enum THostButtons : uint8_t {
  HOST_BUTTONS_OK = 0,
  HOST_BUTTONS_YESNO,
  HOST_BUTTONS_OKCANCEL,
};

enum THostAnswer : uint8_t {
  HOST_ANSWER_OK = 1,
  HOST_ANSWER_CANCEL = 2,
  HOST_ANSWER_YES = 6,
  HOST_ANSWER_NO = 7,
};

using THostMessageBoxProc = THostAnswer (*)(const std::string& text, const std::string& caption,
                                            THostIcon icon, THostButtons buttons);

// Shows a message box. Headless (the default) it prints "caption: text" to
// stderr and answers OK / Yes.
THostAnswer Host_MessageBox(const std::string& text, const std::string& caption, THostIcon icon,
                            THostButtons buttons = HOST_BUTTONS_OK);
// Replaces the message-box routine (the GUI installs a QMessageBox version);
// nullptr restores the stderr default. Returns the previous routine.
THostMessageBoxProc Host_SetMessageBoxProc(THostMessageBoxProc proc);

// Asks the system to back the 2 MB pages that lie wholly inside a block
// with 2 MB pages where it can. A block filled at start-up then costs a
// few page faults instead of one per 4 KB; nothing else changes, and
// nothing happens where the system says no. (Only the pages inside: a
// static block aligned to 2 MB would give the program's segments that
// alignment, which some profilers cannot read.)
void Host_PreferLargePages(void* block, size_t bytes);

// Folder of the running executable with a trailing '/'.
std::string Host_ExecutableFolder();

// Per-user folders. Data: $XDG_DATA_HOME (default ~/.local/share);
// configuration: $XDG_CONFIG_HOME (default ~/.config). Empty when neither the
// variable nor HOME is set.
std::string Host_UserDataFolder();
std::string Host_UserConfigFolder();

// DOS date-time (bits 31-25 year-1980, 24-21 month, 20-16 day, 15-11 hour,
// 10-5 minute, 4-0 second/2) in local time.
uint32_t Host_DosDateTimeNow();
uint32_t Host_DosDateTimeFromUnix(int64_t unixSeconds);
