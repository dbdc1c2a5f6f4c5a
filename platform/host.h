// Host layer: the few operating-system services the emulation code needs,
// without Qt. The GUI installs its own message box at start-up.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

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

// Folder of the running executable with a trailing '/'.
std::string Host_ExecutableFolder();

// Per-user folders. Data: $XDG_DATA_HOME (default ~/.local/share);
// configuration: $XDG_CONFIG_HOME (default ~/.config). Empty when neither the
// variable nor HOME is set.
std::string Host_UserDataFolder();
std::string Host_UserConfigFolder();

// Creates a folder (and its parents); true when it exists afterwards.
bool Host_CreateFolder(const std::string& path);
bool Host_FolderExists(const std::string& path);
bool Host_FileExists(const std::string& path);

// DOS date-time (bits 31-25 year-1980, 24-21 month, 20-16 day, 15-11 hour,
// 10-5 minute, 4-0 second/2) in local time.
uint32_t Host_DosDateTimeNow();
// Of a file's modification time; 0 when the file cannot be examined.
uint32_t Host_FileDosDateTime(const std::string& path);
uint32_t Host_DosDateTimeFromUnix(int64_t unixSeconds);

// Opens a file for reading, but only a regular file: the kind is checked
// before the file is opened, so a named pipe or a device is never opened
// (opening a pipe would block). nullptr otherwise, with errno saying why
// (ENOENT, EISDIR for a folder, ENODEV for any other kind, EACCES ...).
FILE* Host_OpenRegularFile(const std::string& path);

enum THostRead : uint8_t {
  HOST_READ_OK = 0,   // the file was read to its end or to the buffer's size
  HOST_READ_MISSING,  // there is no file of that name
  HOST_READ_FAILED,   // a file is there but could not be read in full
};
// Reads up to size bytes of a regular file into buffer; got is the number of
// bytes read. Anything that exists but is not a regular file fails.
THostRead Host_ReadFile(const std::string& path, void* buffer, size_t size, size_t& got);

// Test seam: while a routine is installed, every read of a file for which it
// returns true fails with an I/O error after the file was opened (a failing
// disk, or permissions that the tests' root user would pass). nullptr
// removes it. Returns the previous routine.
using THostReadFault = bool (*)(const std::string& path);
THostReadFault Host_SetReadFault(THostReadFault proc);

// True when path is an existing file whose permission bits deny this user
// writing: the owner's bits when the user owns it, else the group's when the
// user is in its group, else the others'. Decided from the bits alone, so a
// file the user made read-only counts even for root.
bool Host_FileIsReadOnly(const std::string& path);

// Writes a whole file through a temporary name in the same folder and renames
// it over the target, so a failure midway leaves the old file intact. The
// file is flushed to disk before the rename and the folder after it. A target
// that is read-only (Host_FileIsReadOnly) is not replaced: that is a failure.
bool Host_WriteFileAtomic(const std::string& path, const void* data, size_t size);
// The same in steps, for files written piece by piece: create the temporary
// file (path + ".tmp"; nullptr when it cannot be created or the target is
// read-only), write to it, then commit. Committing flushes, syncs and closes
// the file and, when written is true and all of that worked, renames it over
// path and syncs the folder; otherwise it removes the temporary file. True
// when path now holds the new contents.
FILE* Host_CreateTempFile(const std::string& path);
bool Host_CommitTempFile(FILE* file, const std::string& path, bool written);
