/*
 * Linux implementations of the host services. Message boxes go through a replaceable function
 * pointer whose default prints to stderr. The other services are a huge-page hint for large
 * blocks, the executable folder read from /proc, the per-user folders taken from XDG variables or
 * HOME, and DOS date-time words built from Unix seconds in local time.
 */
#include "platform/host.h"

#include <fcntl.h>
#include <sys/mman.h>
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
  // Carriage returns become newlines, so "\r" line breaks print as separate lines.
  for (char& c : shown)
    if (c == '\r') c = '\n';
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), shown.c_str());
  // Yes/No boxes answer Yes; OK and OK/Cancel boxes answer OK.
  return buttons == HOST_BUTTONS_YESNO ? HOST_ANSWER_YES : HOST_ANSWER_OK;
}

THostMessageBoxProc MessageBoxProc = DefaultMessageBox;

std::string XdgFolder(const char* variable, const char* fallback) {
  const char* v = std::getenv(variable);
  // An empty variable counts as unset and falls back to HOME.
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
  // A null argument restores the default, so MessageBoxProc is never null.
  MessageBoxProc = proc ? proc : DefaultMessageBox;
  return old;
}

void Host_PreferLargePages(void* block, size_t bytes) {
  constexpr uintptr_t kLarge = 0x200000;
  const uintptr_t start = reinterpret_cast<uintptr_t>(block);
  // Rounds the start up and the end down to 2 MB. For example, start 0x1F0000 with 0x500000 bytes
  // gives first 0x200000 and end 0x600000, so 4 MB is advised. A block that holds no whole 2 MB
  // page makes no call, and madvise's result is ignored.
  const uintptr_t first = (start + kLarge - 1) & ~(kLarge - 1);
  const uintptr_t end = (start + bytes) & ~(kLarge - 1);
  if (first < end) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

std::string Host_ExecutableFolder() {
  char buf[4096];
  // readlink writes no terminator, so the string is built from the length n; a failure yields
  // "./".
  ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return "./";
  std::string path(buf, static_cast<size_t>(n));
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "./";
  // The trailing slash is kept.
  return path.substr(0, slash + 1);
}

std::string Host_UserDataFolder() { return XdgFolder("XDG_DATA_HOME", "/.local/share"); }

std::string Host_UserConfigFolder() { return XdgFolder("XDG_CONFIG_HOME", "/.config"); }

uint32_t Host_DosDateTimeFromUnix(int64_t unixSeconds) {
  time_t t = static_cast<time_t>(unixSeconds);
  struct tm lt;
  // A time that localtime_r cannot convert yields 0.
  if (!localtime_r(&t, &lt)) return 0;
  int year = lt.tm_year + 1900;
  // Years before 1980 clamp to month 1, day 1, at 00:00:00.
  if (year < 1980) return (1u << 21) | (1u << 16);  // 1 January 1980
  // The year field has seven bits (0-127), so 2107 is the largest year it can hold.
  if (year > 2107) year = 2107;
  // Seconds are stored halved in five bits, so 59 is stored as 29.
  return (static_cast<uint32_t>(year - 1980) << 25) | (static_cast<uint32_t>(lt.tm_mon + 1) << 21) |
         (static_cast<uint32_t>(lt.tm_mday) << 16) | (static_cast<uint32_t>(lt.tm_hour) << 11) |
         (static_cast<uint32_t>(lt.tm_min) << 5) | static_cast<uint32_t>(lt.tm_sec / 2);
}

uint32_t Host_DosDateTimeNow() { return Host_DosDateTimeFromUnix(static_cast<int64_t>(time(nullptr))); }
