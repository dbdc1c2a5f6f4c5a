#include "frame/log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "frame/console.h"

bool LogOpen = false;

namespace {
int LogHandle = -1;

void WriteAll(const char* data, size_t n) {
  while (n > 0 && LogHandle >= 0) {
    ssize_t w = write(LogHandle, data, n);
    if (w <= 0) return;
    data += w;
    n -= static_cast<size_t>(w);
  }
}
}  // namespace

bool Log_Open(const std::string& fileName) {
  Log_Close();
  LogHandle = open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  LogOpen = LogHandle >= 0;
  return LogOpen;
}

void Log_Close() {
  if (LogHandle >= 0) close(LogHandle);
  LogHandle = -1;
  LogOpen = false;
}

// The file holds text only: bytes outside printable ASCII (a header's
// title with NULs or high bytes) are written as '.'; the terminal window
// keeps its glyphs.
namespace {
char Printable(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return (u >= 0x20 && u < 0x7F) ? c : '.';
}
}  // namespace

size_t Log_FormatLine(char* dest, const TShortStr& text) {
  for (size_t i = 0; i < text.Len; i++) dest[i] = Printable(text.Chars[i]);
  dest[text.Len] = '\r';
  dest[text.Len + 1] = '\n';
  return text.Len + 2u;
}

void Log_Line(const TShortStr& text) {
  if (LogHandle >= 0) {
    char line[258];
    WriteAll(line, Log_FormatLine(line, text));
  }
  Console_WriteLn(text);
}

void Log_Text(const TShortStr& text) {
  if (LogHandle >= 0) {
    char part[256];
    for (size_t i = 0; i < text.Len; i++) part[i] = Printable(text.Chars[i]);
    WriteAll(part, text.Len);
  }
  Console_Write(text);
}

std::string LogMissingFile;

void Log_FileNotFound(bool found, const std::string& name) {
  ConsoleColour = 12;
  if (found) return;
  LogMissingFile = name;
  Log_FileError("file not found: ", name);
}

void Log_FileError(const char* what, const std::string& name) {
  TShortStr line(what);
  Common_PStrAppend(line, name);  // cut at 255 characters
  Log_ColourLine(12, line);
}

void Log_ColourLine(uint8_t colour, const TShortStr& text) {
  ConsoleColour = colour;
  Log_Line(text);
}
