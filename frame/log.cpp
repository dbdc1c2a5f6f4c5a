#include "frame/log.h"

#include <cstdio>
#include <cstring>

#include "frame/console.h"
#include "platform/host_file.h"

bool LogOpen = false;

namespace {
FILE* LogHandle = nullptr;

// Unbuffered: every line is in the file as soon as it is logged.
void WriteAll(const char* data, size_t n) {
  if (LogHandle) std::fwrite(data, 1, n, LogHandle);
}
}  // namespace

bool Log_Open(const std::string& fileName) {
  Log_Close();
  LogHandle = Host_CreateStreamFile(fileName);
  if (LogHandle) std::setvbuf(LogHandle, nullptr, _IONBF, 0);
  LogOpen = LogHandle != nullptr;
  return LogOpen;
}

void Log_Close() {
  if (LogHandle) std::fclose(LogHandle);
  LogHandle = nullptr;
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
  if (LogHandle) {
    char line[258];
    WriteAll(line, Log_FormatLine(line, text));
  }
  Console_WriteLn(text);
}

void Log_Text(const TShortStr& text) {
  if (LogHandle) {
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

std::string LogRefusal;
std::string LogRefusalNote;

void Log_Refusal(const TShortStr& line) {
  LogRefusal = line.Str();
  if (!LogRefusalNote.empty()) LogRefusal += " " + LogRefusalNote;
  TShortStr logged;
  Common_PStrAppend(logged, LogRefusal);  // cut at 255 characters
  Log_ColourLine(12, logged);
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

namespace {
void FileLayerLine(uint8_t colour, const std::string& text) {
  TShortStr line;
  Common_PStrAppend(line, text);  // cut at 255 characters
  Log_ColourLine(colour, line);
}
}  // namespace

void Log_ConnectFileLayer() { Host_SetLogProc(FileLayerLine); }
