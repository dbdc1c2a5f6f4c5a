// The file layer: the one way in to files outside the program (images,
// patches, battery, controller, side and clock files, states, symbol files,
// settings, key maps, firmware and data files, screenshots, tapes, logs).
// Nothing outside platform/ opens a file itself; the test command checks
// that (scripts/check-file-access.sh).
//
// The rules live here once:
// - Only regular files are opened. The kind of file is checked before any
//   open, so a named pipe or a device never blocks, and a folder in a file's
//   place is refused with that reason.
// - Permission bits decide, for every user including root: a file whose bits
//   deny this user reading is not read, one whose bits deny writing is not
//   replaced, and nothing is created in a folder whose bits deny writing.
// - A file that exists but could not be read is remembered and never written
//   over while it stays the unit's file (until a read of that name succeeds
//   or finds no file). A unit that will not use a file it read (one not in
//   its form) marks it the same way with Host_KeepFile.
// - Whole-file writes go to a temporary file in the same folder, which is
//   flushed, renamed over the old file (taking its permission bits), and the
//   folder flushed; a failure anywhere leaves the old file as it was.
// - Every failure leaves its reason (Host_LastFileError), and units report
//   it through one routine (Host_ReportFileFailure): a line in the log in
//   colour 12 and a message box.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// ---- reasons ----

// Reasons of the layer's own beside the errno values (which are positive).
enum : int {
  HOST_ERROR_KEPT = -1,              // the file could not be read, so it is kept as it is
  HOST_ERROR_READ_ONLY = -2,         // the file's bits deny writing
  HOST_ERROR_READ_ONLY_FOLDER = -3,  // the folder's bits deny writing
};

// The reason of the layer's last failure in the calling thread: an errno
// value (ENODEV for a file that is not a regular file, EISDIR for a folder)
// or one of the reasons above.
int Host_LastFileError();
// The reason in words ("not a regular file", "read-only file", "disk full").
std::string Host_FileErrorText(int error);
// Sets the reason, for a unit writing in place to a file the layer opened
// (a tape) whose write failed, before it reports that.
void Host_NoteFileError(int error);

// ---- folders and names ----

// Creates a folder (and its parents); true when it exists afterwards.
bool Host_CreateFolder(const std::string& path);
bool Host_FolderExists(const std::string& path);
// True when path names a regular file.
bool Host_FileExists(const std::string& path);
// DOS date-time of a file's modification time; 0 when it cannot be examined.
uint32_t Host_FileDosDateTime(const std::string& path);
// True when path is an existing file whose permission bits deny this user
// writing: the owner's bits when the user owns it, else the group's when the
// user is in its group, else the others'.
bool Host_FileIsReadOnly(const std::string& path);
// True when path exists (a file or a device) and its permission bits give
// this user both reading and writing, by the same rule.
bool Host_BitsAllowReadWrite(const std::string& path);
// Size and free bytes of the file system that holds a folder (the bytes an
// unprivileged user may still use); false when it cannot be examined.
bool Host_FolderSpace(const std::string& folder, uint64_t& size, uint64_t& free);

// ---- reading ----

enum THostRead : uint8_t {
  HOST_READ_OK = 0,   // the file was read to its end or to the buffer's size
  HOST_READ_MISSING,  // there is no file of that name
  HOST_READ_FAILED,   // something is there but could not be read in full
};

// Reads up to size bytes from the start of a regular file into buffer; got
// is the number of bytes read.
THostRead Host_ReadFile(const std::string& path, void* buffer, size_t size, size_t& got);
// The same from offset on: a bounded read of part of a file. An offset at or
// past the end reads nothing and is not a failure.
THostRead Host_ReadFilePart(const std::string& path, uint64_t offset, void* buffer, size_t size,
                            size_t& got);
// Reads at most limit bytes of a file into data (resized to what was read).
THostRead Host_ReadFileAll(const std::string& path, std::vector<uint8_t>& data, size_t limit);
// The size of a regular file.
THostRead Host_FileSize(const std::string& path, uint64_t& size);
// Opens a regular file for reading from a stream, for files the program only
// reads (images, patches, the game database): nullptr when it is missing,
// not a regular file, or cannot be read, with the reason set (and errno).
// Files that are written back are read with the routines above, which see a
// read that fails midway.
FILE* Host_OpenRegularFile(const std::string& path);

// ---- the unreadable-file memory ----

// Marks a file as one that is not to be written over (see the rules above).
void Host_KeepFile(const std::string& path);
bool Host_FileIsKept(const std::string& path);

// ---- writing ----

// Writes a whole file through a temporary name in the same folder; true when
// path now holds data. Refused (false, with the reason) when something that is
// not a regular file is in its place, when the file is kept, read-only or
// unreadable, or when the folder is read-only.
bool Host_WriteFileAtomic(const std::string& path, const void* data, size_t size);
// The same in steps, for files written piece by piece: create the temporary
// file (path + ".tmp"; nullptr when the write is refused or the file cannot be
// made), write to it, then commit. Committing flushes, syncs and closes the
// file and, when written is true and all of that worked, renames it over
// path and syncs the folder; otherwise it removes the temporary file. True
// when path now holds the new contents.
FILE* Host_CreateTempFile(const std::string& path);
bool Host_CommitTempFile(FILE* file, const std::string& path, bool written);
// Creates (or empties) a file written as a stream whose old contents are not
// kept: the log and trace files. Refused like a whole-file write, except
// that a kept or unreadable file may be emptied.
FILE* Host_CreateStreamFile(const std::string& path);
// Opens an existing regular file for reading and writing in place (a tape);
// with create, a file that does not exist yet is made (never an existing
// one). A file descriptor, or -1 with the reason.
int Host_OpenFileInPlace(const std::string& path, bool create);
// Removes a regular file (a tape that could not be started).
bool Host_RemoveFile(const std::string& path);

// ---- reporting ----

enum THostFileOp : uint8_t { HOST_FILE_READ, HOST_FILE_WRITE };

// Reports a failed read or write, the one way: the log line
// "<what> (<reason>): <path>" in colour 12, with the reason of the last
// failure, and a message box with box as its text (error icon for writes,
// warning icon for reads). An empty box shows the default of the operation:
// "<path> could not be saved." for a write, and for a read
// "<path> could not be read. It is kept as it is, and nothing is saved over it
// while it is in use."
void Host_ReportFileFailure(THostFileOp op, const char* what, const std::string& path,
                            const std::string& box = std::string());
// The same with the log line alone, for files only read (symbol files,
// settings) whose loss changes nothing the user made.
void Host_LogFileFailure(THostFileOp op, const char* what, const std::string& path);
// A line of a program without the log of its own (Super Brovel's core) to
// where the lines above go, in the colour given.
void Host_LogLine(uint8_t colour, const std::string& line);
// Where the log lines go: the log installs its routine at program start
// (Log_ConnectFileLayer); until then they go to standard error. nullptr
// restores that. Returns the previous routine.
using THostLogProc = void (*)(uint8_t colour, const std::string& line);
THostLogProc Host_SetLogProc(THostLogProc proc);

// ---- the test seam ----

// While a routine is installed, it is asked before every read (after the
// checks, when the file would be opened) and every write (when the data is
// written to the temporary file) of a file; a non-zero errno value makes
// that operation fail with it, as a failing disk (EIO), a full one (ENOSPC)
// or a missing permission would. A failed write still writes part of the
// data first. nullptr removes it; returns the previous routine.
using THostFileFault = int (*)(const std::string& path, THostFileOp op);
THostFileFault Host_SetFileFault(THostFileFault proc);
