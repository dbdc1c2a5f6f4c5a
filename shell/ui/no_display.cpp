/*
 * Checks the environment and the command line for a display before any window is made, and prints
 * one line on standard error when none is found.
 */
#include "shell/ui/no_display.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// An empty value counts as unset.
bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

}  // namespace

bool NoDisplay_Report(int argc, char** argv, const char* program, const char* headless) {
  if (IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM")) return false;
  for (int i = 1; i < argc; i++)
    if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) return false;
  std::fprintf(stderr, "%s: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); %s\n",
               program, headless);
  return true;
}
