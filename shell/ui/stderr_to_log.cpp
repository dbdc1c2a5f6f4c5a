/*
 * Catches standard error in a temporary file for the life of a TStderrToLog and replays it into
 * the log line by line when the object goes.
 */
#include "shell/ui/stderr_to_log.h"

#include <unistd.h>

#include <cstring>

#include "frame/console.h"
#include "frame/log.h"

TStderrToLog::TStderrToLog() {
  std::fflush(stderr);
  caught_ = std::tmpfile();
  if (!caught_) return;
  saved_ = dup(STDERR_FILENO);
  // On any failure the object does nothing: caught_ stays null, so the destructor returns at once
  // and standard error is left as it was.
  if (saved_ < 0 || dup2(fileno(caught_), STDERR_FILENO) < 0) {
    if (saved_ >= 0) close(saved_);
    saved_ = -1;
    std::fclose(caught_);
    caught_ = nullptr;
  }
}

TStderrToLog::~TStderrToLog() {
  if (!caught_) return;
  std::fflush(stderr);
  dup2(saved_, STDERR_FILENO);
  close(saved_);
  std::rewind(caught_);
  uint8_t colour = ConsoleColour;  // the caller's colour goes on after the lines
  char line[256];
  while (std::fgets(line, sizeof(line), caught_)) {
    size_t n = std::strlen(line);
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = '\0';
    if (n > 0) Log_ColourLine(7, TShortStr(line));
  }
  ConsoleColour = colour;
  std::fclose(caught_);
}
