#include "brovel/core/battery.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "brovel/core/gamepak.h"
#include "brovel/core/settings.h"
#include "platform/host.h"

namespace brovel {

namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

const char* const kSaveCaption = "Save BackupRAM";

// Reads up to size bytes of path from offset into BatteryRAM; the buffer
// changes only when the read worked. A file that is there but cannot be
// read is reported (and kept from being written over).
void ReadIntoBattery(const std::string& path, uint64_t offset, size_t size, const char* what) {
  std::vector<uint8_t> data(size);
  size_t got = 0;
  const THostRead result = Host_ReadFilePart(path, offset, data.data(), size, got);
  if (result == HOST_READ_OK) {
    Common_MoveBytes(BatteryRAM, data.data(), got);
  } else if (result == HOST_READ_FAILED) {
    Host_ReportFileFailure(HOST_FILE_READ, what, path);
  }
}

}  // namespace

std::string Cart_BatteryFileName(const std::string& imageName) {
  std::string base = imageName;
  if (!Settings.BackupPath.empty()) base = WithSlash(Settings.BackupPath) + Common_FileNameOnly(imageName);
  const char* ext = Settings.BackupFormat == kBackupBbd ? ".bbd" : Settings.BackupFormat == kBackupB01 ? ".b01" : ".srm";
  return Common_ChangeExt(base, ext);
}

uint32_t Cart_TrimmedSRAMSize() {
  uint32_t cover = 0;
  for (uint32_t i = kBatteryRAMSize; i > 0; i--) {
    if (BatteryRAM[i - 1] != 0xFF) {
      cover = Cart_NextPowerOfTwo(i);
      break;
    }
  }
  uint32_t size = std::min(std::max(Cart.SramSize, cover), kBatteryRAMSize);
  // Never 512 bytes: the reader would take them for a copier header.
  if (size > 0 && size < 1024) size = 1024;
  return size;
}

std::string Cart_KeptBatteryName(const std::string& batteryFileName) {
  // The battery file's whole path, from the root, below the folder: two
  // cartridges of one name in different folders never share a copy. The
  // path is made plain first (no "." or ".." left), so the copy stays
  // inside the folder.
  std::error_code error;
  std::filesystem::path path = std::filesystem::absolute(batteryFileName, error);
  if (error) path = std::filesystem::path("/") / batteryFileName;
  std::string kept = Settings_UserFolder() + kKeptBatteryFolder;
  const size_t folderLength = kept.size();
  for (const std::filesystem::path& part : path.lexically_normal().relative_path()) {
    if (part.empty()) continue;
    if (kept.size() > folderLength) kept += '/';
    kept += part.string();
  }
  return kept;
}

bool Cart_SaveBackupRAM() {
  Cart.BatteryFileName = Cart_BatteryFileName(Cart.CartFileName);
  const uint32_t trimmed = Cart_TrimmedSRAMSize();
  std::vector<uint8_t> data;
  if (Settings.BackupFormat == kBackupBbd) {
    data.assign(512, 0);
    data[8] = 0xAA;
    data[9] = 0xBB;
    data[10] = 0x05;
    data[11] = 0xCC;
    Common_MoveBytes(data.data() + 16, Cart.CartHeader + kHdrTitle, 21);
  }
  const uint32_t size = Settings.BackupFormat == kBackupBbd || Settings.BackupFormat == kBackupB01
                            ? std::max(trimmed, kCopierFormatSize)
                            : trimmed;
  data.insert(data.end(), BatteryRAM, BatteryRAM + size);
  if (Host_WriteFileAtomic(Cart.BatteryFileName, data.data(), data.size())) return true;
  Host_LogFileFailure(HOST_FILE_WRITE, "Unable to write battery file", Cart.BatteryFileName);
  const std::string reason = Host_FileErrorText(Host_LastFileError());
  // The battery RAM is never dropped: a copy goes into Super Brovel's own
  // folder, and what follows can go on without losing it.
  const std::string kept = Cart_KeptBatteryName(Cart.BatteryFileName);
  if (Host_CreateFolder(FolderOf(kept)) && Host_WriteFileAtomic(kept, data.data(), data.size())) {
    Host_MessageBox("An error occured attempting to write BackupRAM to disk.  \r" + Cart.BatteryFileName + ": " +
                        reason + "\r\rIt was saved to " + kept + " instead.",
                    kSaveCaption, HOST_ICON_WARNING);
    return true;
  }
  Host_LogFileFailure(HOST_FILE_WRITE, "Unable to keep battery file", kept);
  const THostAnswer answer = Host_MessageBox(
      "An error occured attempting to write BackupRAM to disk.  \rMake sure the specified BackupRAM path "
      "exists.\r\rClick Cancel to continue without writing to disk.",
      kSaveCaption, HOST_ICON_ERROR, HOST_BUTTONS_OKCANCEL);
  return answer == HOST_ANSWER_CANCEL;
}

void Cart_LoadBackupRAM() {
  uint64_t size = 0;
  const THostRead result = Host_FileSize(Cart.BatteryFileName, size);
  if (result == HOST_READ_MISSING) return;
  if (result != HOST_READ_OK) {
    Host_ReportFileFailure(HOST_FILE_READ, "Unable to read battery file", Cart.BatteryFileName);
    return;
  }
  ReadIntoBattery(Cart.BatteryFileName, size % 32768 == 512 ? 512 : 0, kBatteryRAMSize, "Unable to read battery file");
}

std::string Cart_BsxSramName() {
  const std::string folder = Settings.BackupPath.empty() ? Settings_UserFolder() : WithSlash(Settings.BackupPath);
  return folder + kBsxSramName;
}

void Cart_LoadBsxSram() { ReadIntoBattery(Cart_BsxSramName(), 0, kBsxSramSize, "Unable to read Satellaview battery file"); }

void Cart_SaveBsxSram() {
  const std::string name = Cart_BsxSramName();
  // Super Brovel's own folder is made when it is first needed; a chosen
  // BackupPath must exist.
  if (Settings.BackupPath.empty()) Host_CreateFolder(FolderOf(name));
  if (!Host_WriteFileAtomic(name, BatteryRAM, kBsxSramSize)) Host_ReportFileFailure(HOST_FILE_WRITE, "Unable to write Satellaview battery file", name);
}

}  // namespace brovel
