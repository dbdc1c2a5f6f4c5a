#include "platform/host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

THostAnswer DefaultMessageBox(const std::string& text, const std::string& caption, THostIcon,
                              THostButtons buttons) {
  std::string shown = text;
  for (char& c : shown)
    if (c == '\r') c = '\n';
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), shown.c_str());
  return buttons == HOST_BUTTONS_YESNO ? HOST_ANSWER_YES : HOST_ANSWER_OK;
}

THostMessageBoxProc MessageBoxProc = DefaultMessageBox;
THostReadFault ReadFault = nullptr;

bool InGroup(gid_t gid) {
  if (gid == getegid()) return true;
  gid_t groups[256];
  int n = getgroups(256, groups);
  for (int i = 0; i < n; i++)
    if (groups[i] == gid) return true;
  return false;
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

std::string XdgFolder(const char* variable, const char* fallback) {
  const char* v = std::getenv(variable);
  if (v && *v) return v;
  const char* home = std::getenv("HOME");
  if (!home || !*home) return std::string();
  return std::string(home) + fallback;
}

}  // namespace

THostAnswer Host_MessageBox(const std::string& text, const std::string& caption, THostIcon icon,
                            THostButtons buttons) {
  return MessageBoxProc(text, caption, icon, buttons);
}

THostMessageBoxProc Host_SetMessageBoxProc(THostMessageBoxProc proc) {
  THostMessageBoxProc old = MessageBoxProc;
  MessageBoxProc = proc ? proc : DefaultMessageBox;
  return old;
}

std::string Host_ExecutableFolder() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return "./";
  std::string path(buf, static_cast<size_t>(n));
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "./";
  return path.substr(0, slash + 1);
}

std::string Host_UserDataFolder() { return XdgFolder("XDG_DATA_HOME", "/.local/share"); }

std::string Host_UserConfigFolder() { return XdgFolder("XDG_CONFIG_HOME", "/.config"); }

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

uint32_t Host_DosDateTimeFromUnix(int64_t unixSeconds) {
  time_t t = static_cast<time_t>(unixSeconds);
  struct tm lt;
  if (!localtime_r(&t, &lt)) return 0;
  int year = lt.tm_year + 1900;
  if (year < 1980) return (1u << 21) | (1u << 16);  // 1 January 1980
  if (year > 2107) year = 2107;
  return (static_cast<uint32_t>(year - 1980) << 25) | (static_cast<uint32_t>(lt.tm_mon + 1) << 21) |
         (static_cast<uint32_t>(lt.tm_mday) << 16) | (static_cast<uint32_t>(lt.tm_hour) << 11) |
         (static_cast<uint32_t>(lt.tm_min) << 5) | static_cast<uint32_t>(lt.tm_sec / 2);
}

uint32_t Host_DosDateTimeNow() { return Host_DosDateTimeFromUnix(static_cast<int64_t>(time(nullptr))); }

uint32_t Host_FileDosDateTime(const std::string& path) {
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0) return 0;
  return Host_DosDateTimeFromUnix(static_cast<int64_t>(st.st_mtime));
}

FILE* Host_OpenRegularFile(const std::string& path) {
  struct stat st;
  if (path.empty()) {
    errno = ENOENT;
    return nullptr;
  }
  if (stat(path.c_str(), &st) != 0) return nullptr;
  if (!S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
    return nullptr;
  }
  // Non-blocking, and checked again once open: the name may have been
  // replaced by a pipe in between.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    errno = ENODEV;
    return nullptr;
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  FILE* f = fdopen(fd, "rb");
  if (!f) close(fd);
  return f;
}

THostRead Host_ReadFile(const std::string& path, void* buffer, size_t size, size_t& got) {
  got = 0;
  struct stat st;
  if (path.empty() || (stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)))
    return HOST_READ_MISSING;
  FILE* f = Host_OpenRegularFile(path);
  if (!f) return HOST_READ_FAILED;
  bool failed = ReadFault && ReadFault(path);
  if (!failed && size) {
    got = std::fread(buffer, 1, size, f);
    failed = got < size && std::ferror(f);
  }
  std::fclose(f);
  if (failed) errno = EIO;
  return failed ? HOST_READ_FAILED : HOST_READ_OK;
}

THostReadFault Host_SetReadFault(THostReadFault proc) {
  THostReadFault old = ReadFault;
  ReadFault = proc;
  return old;
}

bool Host_FileIsReadOnly(const std::string& path) {
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0) return false;
  mode_t bit = st.st_uid == geteuid() ? S_IWUSR : InGroup(st.st_gid) ? S_IWGRP : S_IWOTH;
  return (st.st_mode & bit) == 0;
}

FILE* Host_CreateTempFile(const std::string& path) {
  if (path.empty()) return nullptr;
  if (Host_FileIsReadOnly(path)) {
    errno = EACCES;
    return nullptr;
  }
  return std::fopen((path + ".tmp").c_str(), "wb");
}

bool Host_CommitTempFile(FILE* file, const std::string& path, bool written) {
  const std::string temp = path + ".tmp";
  bool ok = written;
  ok = (std::fflush(file) == 0) && ok;
  ok = (fsync(fileno(file)) == 0 || errno == EINVAL) && ok;
  ok = (std::fclose(file) == 0) && ok;
  // The user may have made the file read-only while it was being written.
  if (!ok || Host_FileIsReadOnly(path) || std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  SyncFolder(path);
  return true;
}

bool Host_WriteFileAtomic(const std::string& path, const void* data, size_t size) {
  FILE* f = Host_CreateTempFile(path);
  if (!f) return false;
  return Host_CommitTempFile(f, path, size == 0 || std::fwrite(data, 1, size, f) == size);
}
