#include "platform/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/host.h"

namespace {

// The reason of the calling thread's last failure.
thread_local int LastError = 0;
THostFileFault Fault = nullptr;
THostLogProc LogProc = nullptr;
// Files that exist but could not be read (or that a unit will not use),
// shared by every thread that reaches files.
std::mutex KeptLock;
std::vector<std::string> KeptFiles;

// Records a failure; errno says it too (EACCES for the layer's own reasons).
void SetError(int error) {
  LastError = error;
  errno = error > 0 ? error : EACCES;
}

bool InGroup(gid_t gid) {
  if (gid == getegid()) return true;
  gid_t groups[256];
  int n = getgroups(256, groups);
  for (int i = 0; i < n; i++)
    if (groups[i] == gid) return true;
  return false;
}

// Whether the permission bits give this user the access (S_IRUSR or
// S_IWUSR, and the same for group and others), decided from the bits alone.
bool BitsAllow(const struct stat& st, mode_t ownerBit) {
  mode_t bit = st.st_uid == geteuid() ? ownerBit : InGroup(st.st_gid) ? ownerBit >> 3 : ownerBit >> 6;
  return (st.st_mode & bit) != 0;
}

// Folder part of a path ("." when it has none).
std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Flushes a folder's entries to disk, so a rename in it survives a power loss.
void SyncFolder(const std::string& path) {
  int fd = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)fsync(fd);
  close(fd);
}

bool IsKept(const std::string& path) {
  std::lock_guard<std::mutex> hold(KeptLock);
  return std::find(KeptFiles.begin(), KeptFiles.end(), path) != KeptFiles.end();
}
void Remember(const std::string& path) {
  std::lock_guard<std::mutex> hold(KeptLock);
  if (std::find(KeptFiles.begin(), KeptFiles.end(), path) == KeptFiles.end()) KeptFiles.push_back(path);
}
void Forget(const std::string& path) {
  std::lock_guard<std::mutex> hold(KeptLock);
  auto it = std::find(KeptFiles.begin(), KeptFiles.end(), path);
  if (it != KeptFiles.end()) KeptFiles.erase(it);
}

int FaultFor(const std::string& path, THostFileOp op) { return Fault ? Fault(path, op) : 0; }

// The kind of the file's failure when it is not a regular file.
int KindError(const struct stat& st) { return S_ISDIR(st.st_mode) ? EISDIR : ENODEV; }

// Opens a regular file for reading, after the checks; -1 with the reason set.
// found tells whether something of that name exists.
int OpenForReading(const std::string& path, bool& found) {
  found = false;
  struct stat st;
  if (path.empty()) {
    SetError(ENOENT);
    return -1;
  }
  if (stat(path.c_str(), &st) != 0) {
    int error = errno;
    found = error != ENOENT && error != ENOTDIR;
    SetError(error);
    return -1;
  }
  found = true;
  if (!S_ISREG(st.st_mode)) {
    SetError(KindError(st));
    return -1;
  }
  if (!BitsAllow(st, S_IRUSR)) {
    SetError(EACCES);
    return -1;
  }
  if (int error = FaultFor(path, HOST_FILE_READ)) {
    SetError(error);
    return -1;
  }
  // Non-blocking, and checked again once open: the name may have been
  // replaced by a pipe in between.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    SetError(errno);
    return -1;
  }
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    SetError(ENODEV);
    return -1;
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

// The outcome of a read that did not succeed: a missing file is forgotten,
// anything else that is there is remembered. The reason stays as it was.
THostRead ReadFailed(const std::string& path, bool found) {
  if (!found) {
    Forget(path);
    return HOST_READ_MISSING;
  }
  Remember(path);
  return HOST_READ_FAILED;
}

// Whether path may be written: what is in its place and its folder. kept
// also refuses a file that could not be read; false sets the reason.
bool MayWrite(const std::string& path, bool keepUnreadable) {
  if (path.empty()) {
    SetError(ENOENT);
    return false;
  }
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      SetError(KindError(st));
      return false;
    }
    if (keepUnreadable && (IsKept(path) || !BitsAllow(st, S_IRUSR))) {
      SetError(HOST_ERROR_KEPT);
      return false;
    }
    if (!BitsAllow(st, S_IWUSR)) {
      SetError(HOST_ERROR_READ_ONLY);
      return false;
    }
  } else if (errno != ENOENT) {
    SetError(errno);
    return false;
  }
  if (stat(FolderOf(path).c_str(), &st) != 0) {
    SetError(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    SetError(ENOTDIR);
    return false;
  }
  if (!BitsAllow(st, S_IWUSR) || !BitsAllow(st, S_IXUSR)) {
    SetError(HOST_ERROR_READ_ONLY_FOLDER);
    return false;
  }
  return true;
}

// Removes a leftover of that name and creates a fresh file, never opening
// anything that was there.
int CreateFresh(const std::string& path, int access, mode_t mode) {
  unlink(path.c_str());
  return open(path.c_str(), access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

void DefaultLog(uint8_t, const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

void Report(THostFileOp op, const char* what, const std::string& path, const std::string* box) {
  std::string line = std::string(what) + " (" + Host_FileErrorText(LastError) + "): " + path;
  (LogProc ? LogProc : DefaultLog)(12, line);
  if (!box) return;
  std::string text = *box;
  if (text.empty())
    text = op == HOST_FILE_WRITE
               ? path + " could not be saved."
               : path + " could not be read. It is kept as it is, and nothing is saved over it "
                        "while it is in use.";
  Host_MessageBox(text, "morvane", op == HOST_FILE_WRITE ? HOST_ICON_ERROR : HOST_ICON_WARNING);
}

}  // namespace

// ---- reasons ----

int Host_LastFileError() { return LastError; }

void Host_NoteFileError(int error) { SetError(error); }

std::string Host_FileErrorText(int error) {
  switch (error) {
    case HOST_ERROR_KEPT: return "it could not be read, kept as it is";
    case HOST_ERROR_READ_ONLY: return "read-only file";
    case HOST_ERROR_READ_ONLY_FOLDER: return "read-only folder";
    case 0: return "unknown reason";
    case ENOENT:
    case ENOTDIR: return "not found";
    case EISDIR: return "is a folder";
    case ENODEV: return "not a regular file";
    case EACCES:
    case EPERM: return "permission denied";
    case ENOSPC: return "disk full";
    case EDQUOT: return "disk quota exceeded";
    case EROFS: return "read-only file system";
    case EIO: return "input/output error";
    default: return std::strerror(error);
  }
}

// ---- folders and names ----

bool Host_FolderExists(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Host_FileExists(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool Host_CreateFolder(const std::string& path) {
  if (path.empty()) return false;
  std::string partial;
  size_t pos = 0;
  while (pos != std::string::npos) {
    pos = path.find('/', pos + 1);
    partial = path.substr(0, pos);
    if (!partial.empty() && !Host_FolderExists(partial)) mkdir(partial.c_str(), 0755);
  }
  return Host_FolderExists(path);
}

uint32_t Host_FileDosDateTime(const std::string& path) {
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0) return 0;
  return Host_DosDateTimeFromUnix(static_cast<int64_t>(st.st_mtime));
}

bool Host_FileIsReadOnly(const std::string& path) {
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0) return false;
  return !BitsAllow(st, S_IWUSR);
}

bool Host_BitsAllowReadWrite(const std::string& path) {
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0) return false;
  return BitsAllow(st, S_IRUSR) && BitsAllow(st, S_IWUSR);
}

bool Host_FolderSpace(const std::string& folder, uint64_t& size, uint64_t& free) {
  struct statvfs vfs;
  if (folder.empty() || statvfs(folder.c_str(), &vfs) != 0) return false;
  size = static_cast<uint64_t>(vfs.f_blocks) * vfs.f_frsize;
  free = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  return true;
}

// ---- reading ----

FILE* Host_OpenRegularFile(const std::string& path) {
  bool found;
  int fd = OpenForReading(path, found);
  if (fd < 0) {
    ReadFailed(path, found);
    return nullptr;
  }
  FILE* f = fdopen(fd, "rb");
  if (!f) {
    SetError(errno);
    close(fd);
  }
  return f;
}

THostRead Host_ReadFilePart(const std::string& path, uint64_t offset, void* buffer, size_t size,
                            size_t& got) {
  got = 0;
  bool found;
  int fd = OpenForReading(path, found);
  if (fd < 0) return ReadFailed(path, found);
  uint8_t* out = static_cast<uint8_t*>(buffer);
  bool failed = false;
  while (got < size) {
    ssize_t n = pread(fd, out + got, size - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      SetError(errno);
      failed = true;
    }
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  if (failed) return ReadFailed(path, true);
  Forget(path);
  return HOST_READ_OK;
}

THostRead Host_ReadFile(const std::string& path, void* buffer, size_t size, size_t& got) {
  return Host_ReadFilePart(path, 0, buffer, size, got);
}

THostRead Host_FileSize(const std::string& path, uint64_t& size) {
  size = 0;
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0) {
    int error = path.empty() ? ENOENT : errno;
    SetError(error);
    return error == ENOENT || error == ENOTDIR ? HOST_READ_MISSING : HOST_READ_FAILED;
  }
  if (!S_ISREG(st.st_mode)) {
    SetError(KindError(st));
    return HOST_READ_FAILED;
  }
  size = static_cast<uint64_t>(st.st_size);
  return HOST_READ_OK;
}

THostRead Host_ReadFileAll(const std::string& path, std::vector<uint8_t>& data, size_t limit) {
  data.clear();
  uint64_t size = 0;
  THostRead result = Host_FileSize(path, size);
  if (result == HOST_READ_MISSING) return ReadFailed(path, false);
  if (result == HOST_READ_FAILED) return ReadFailed(path, true);
  data.resize(static_cast<size_t>(std::min<uint64_t>(size, limit)));
  size_t got = 0;
  result = Host_ReadFile(path, data.data(), data.size(), got);
  data.resize(got);
  return result;
}

// ---- the unreadable-file memory ----

void Host_KeepFile(const std::string& path) { Remember(path); }

bool Host_FileIsKept(const std::string& path) { return IsKept(path); }

// ---- writing ----

FILE* Host_CreateTempFile(const std::string& path) {
  if (!MayWrite(path, true)) return nullptr;
  // The new file takes the old one's permission bits.
  mode_t mode = 0666;
  struct stat st;
  bool existed = stat(path.c_str(), &st) == 0;
  if (existed) mode = st.st_mode & 07777;
  int fd = CreateFresh(path + ".tmp", O_WRONLY, mode);
  if (fd < 0) {
    SetError(errno);
    return nullptr;
  }
  if (existed) (void)fchmod(fd, mode);
  FILE* f = fdopen(fd, "wb");
  if (!f) {
    SetError(errno);
    close(fd);
    unlink((path + ".tmp").c_str());
    return nullptr;
  }
  LastError = 0;
  errno = 0;
  return f;
}

bool Host_CommitTempFile(FILE* file, const std::string& path, bool written) {
  const std::string temp = path + ".tmp";
  // A write the caller saw fail leaves its reason in the layer's error (an
  // injected one) or in errno.
  int error = written ? 0 : LastError ? LastError : errno ? errno : EIO;
  if (!error) error = FaultFor(path, HOST_FILE_WRITE);
  if (std::fflush(file) != 0 && !error) error = errno;
  if (fsync(fileno(file)) != 0 && errno != EINVAL && !error) error = errno;
  if (std::fclose(file) != 0 && !error) error = errno;
  // The file may have changed while it was being written (made read-only,
  // replaced by a pipe): the same checks again before the rename.
  if (!error && !MayWrite(path, true)) error = LastError;
  if (!error && std::rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error) {
    unlink(temp.c_str());
    SetError(error);
    return false;
  }
  SyncFolder(path);
  Forget(path);
  return true;
}

bool Host_WriteFileAtomic(const std::string& path, const void* data, size_t size) {
  FILE* f = Host_CreateTempFile(path);
  if (!f) return false;
  size_t part = size;
  // An injected failure writes half of the data first, as a disk that
  // fills up midway would.
  if (int error = FaultFor(path, HOST_FILE_WRITE)) {
    part = size / 2;
    LastError = error;
  }
  bool written = part == 0 || std::fwrite(data, 1, part, f) == part;
  if (!written) LastError = errno;
  return Host_CommitTempFile(f, path, written && LastError == 0);
}

FILE* Host_CreateStreamFile(const std::string& path) {
  if (!MayWrite(path, false)) return nullptr;
  // Non-blocking, and checked once open: a pipe put there in between would
  // otherwise hold the open until a reader came.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  struct stat st;
  if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    close(fd);
    fd = -1;
    errno = ENODEV;
  }
  if (fd < 0 || ftruncate(fd, 0) != 0) {
    SetError(errno);
    if (fd >= 0) close(fd);
    return nullptr;
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  FILE* f = fdopen(fd, "wb");
  if (!f) {
    SetError(errno);
    close(fd);
  }
  return f;
}

int Host_OpenFileInPlace(const std::string& path, bool create) {
  struct stat st;
  if (!path.empty() && stat(path.c_str(), &st) != 0 && errno == ENOENT) {
    if (!create) {
      SetError(ENOENT);
      return -1;
    }
    if (!MayWrite(path, true)) return -1;
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) SetError(errno);
    return fd;
  }
  // An existing file: readable (its contents are kept) and writable.
  bool found;
  int fd = OpenForReading(path, found);
  if (fd < 0) {
    ReadFailed(path, found);
    return -1;
  }
  close(fd);
  if (!MayWrite(path, true)) return -1;
  fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    close(fd);
    fd = -1;
    errno = ENODEV;
  }
  if (fd < 0) {
    SetError(errno);
    return -1;
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

bool Host_RemoveFile(const std::string& path) {
  struct stat st;
  if (path.empty() || lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return unlink(path.c_str()) == 0;
}

// ---- reporting ----

void Host_ReportFileFailure(THostFileOp op, const char* what, const std::string& path,
                            const std::string& box) {
  Report(op, what, path, &box);
}

void Host_LogFileFailure(THostFileOp op, const char* what, const std::string& path) {
  Report(op, what, path, nullptr);
}

void Host_LogLine(uint8_t colour, const std::string& line) { (LogProc ? LogProc : DefaultLog)(colour, line); }

THostLogProc Host_SetLogProc(THostLogProc proc) {
  THostLogProc old = LogProc;
  LogProc = proc;
  return old;
}

// ---- the test seam ----

THostFileFault Host_SetFileFault(THostFileFault proc) {
  THostFileFault old = Fault;
  Fault = proc;
  return old;
}
