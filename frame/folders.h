// Per-user folders. Data folders live under $XDG_DATA_HOME/morvane, the
// files the program writes ("log.txt", "morvane.cfg") in
// $XDG_CONFIG_HOME/morvane. All names carry a trailing '/' and are empty when
// the folder could not be made.
#pragma once

#include <string>

extern std::string UserFolder;
extern std::string SRAMFolder;
extern std::string BreakpointsFolder;
extern std::string DisksFolder;
extern std::string ConfigFolder;

// Creates the folders and sets the names above. Tests call it again after
// pointing XDG_DATA_HOME and XDG_CONFIG_HOME at a temporary folder.
void Folders_Create();
// The special folder: id 0x1A is the per-user data folder, 0x1C the
// per-user configuration folder; the text is unchanged when unknown.
void Folders_GetSpecial(std::string& path, int folderId);
