// The program folder, where the data files are read from. Kept apart from
// the rest of Common so that programs linking only the Common helpers (the
// console tools) carry no start-up work and no frame state.
#include "frame/common.h"
#include "platform/host.h"

std::string ProgramFolder;
std::string DataFilePath;

namespace {
struct ProgramFolderInit {
  ProgramFolderInit() { ProgramFolder = Host_ExecutableFolder(); }
};
ProgramFolderInit programFolderInit;
}  // namespace

void Common_SetProgramFolder(const std::string& folder) {
  ProgramFolder = folder;
  if (!ProgramFolder.empty() && ProgramFolder.back() != '/') ProgramFolder += '/';
}

std::string Common_DataFile(const char* relative) { return ProgramFolder + relative; }
