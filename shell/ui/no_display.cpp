#include "shell/ui/no_display.h"

#include <cstdio>
#include <cstdlib>

namespace {

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

}  // namespace

bool NoDisplay_Report(const char* program, const char* headless) {
  if (IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM")) return false;
  std::fprintf(stderr, "%s: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); %s\n",
               program, headless);
  return true;
}
