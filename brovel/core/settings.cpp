/*
 * Resolves the folder the program's data files are read from and the per-user folder it writes its
 * own files to.
 */
#include "brovel/core/settings.h"

#include "platform/host.h"

namespace brovel {

TBrovelSettings Settings;

namespace {
std::string WithSlash(std::string folder) {
  // An empty folder stays empty instead of becoming "/".
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}
}  // namespace

std::string Settings_ProgramFolder() {
  return Settings.ProgramFolder.empty() ? Host_ExecutableFolder() : WithSlash(Settings.ProgramFolder);
}

std::string Settings_UserFolder() { return WithSlash(Host_UserConfigFolder()) + "brovel/"; }

}  // namespace brovel
