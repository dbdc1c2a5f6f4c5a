/*
 * Creates the per-user folder tree and publishes each folder's name as a global string ending in
 * '/'. Folders_Create clears every name, then sets the configuration folder and, under the data
 * folder, the SRAM, Breakpoints and Disks subfolders. A name stays empty when the host reports no
 * such location or the parent folder could not be made, so callers must test for empty before
 * joining file names to it.
 */
#include "frame/folders.h"

#include "platform/host.h"

std::string UserFolder;
std::string SRAMFolder;
std::string BreakpointsFolder;
std::string DisksFolder;
std::string ConfigFolder;

namespace {
std::string MakeFolder(const std::string& path) {
  Host_CreateFolder(path);
  return path + "/";
}
}  // namespace

void Folders_GetSpecial(std::string& path, int folderId) {
  std::string p;
  if (folderId == 0x1A) p = Host_UserDataFolder();
  if (folderId == 0x1C) p = Host_UserConfigFolder();
  if (!p.empty()) path = p;
}

void Folders_Create() {
  // Clearing every name first means a repeated call, as the tests make, keeps no name from the
  // earlier environment when a look-up now fails.
  UserFolder.clear();
  SRAMFolder.clear();
  BreakpointsFolder.clear();
  DisksFolder.clear();
  ConfigFolder.clear();

  std::string config;
  Folders_GetSpecial(config, 0x1C);
  if (!config.empty() && Host_CreateFolder(config + "/morvane")) ConfigFolder = config + "/morvane/";

  std::string data;
  Folders_GetSpecial(data, 0x1A);
  if (data.empty()) return;
  std::string user = data + "/morvane";
  Host_CreateFolder(user);
  if (!Host_FolderExists(user)) return;
  UserFolder = user + "/";
  SRAMFolder = MakeFolder(user + "/SRAM");
  BreakpointsFolder = MakeFolder(user + "/Breakpoints");
  DisksFolder = MakeFolder(user + "/Disks");
}
