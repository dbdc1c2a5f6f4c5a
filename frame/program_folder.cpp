// The program folder and the data files: read from the user's data folder
// ($XDG_DATA_HOME/morvane/) when there, else from the program folder. Kept apart from
// the rest of Common so that programs linking only the Common helpers (the
// console tools) carry no frame state. Frame_Init sets the folder at
// program start.
#include "frame/common.h"
#include "platform/host.h"

std::string ProgramFolder;
std::string DataFilePath;

void Common_SetProgramFolder(const std::string& folder) {
  ProgramFolder = folder;
  if (!ProgramFolder.empty() && ProgramFolder.back() != '/') ProgramFolder += '/';
}

std::vector<std::string> Common_DataFolders() {
  // The user's own data folder first, so firmware never has to be copied
  // into the program's folder; then the program's folder.
  std::vector<std::string> folders;
  std::string user = Host_UserDataFolder();
  if (!user.empty()) folders.push_back(user + "/morvane/");
  folders.push_back(ProgramFolder);
  return folders;
}

std::string Common_DataFile(const char* relative) {
  // When no folder has the file, the first place looked is what "file not
  // found" names.
  std::vector<std::string> folders = Common_DataFolders();
  for (const std::string& folder : folders)
    if (Host_FileExists(folder + relative)) return folder + relative;
  return folders.front() + relative;
}
