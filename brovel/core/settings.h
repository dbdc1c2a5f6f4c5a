// Settings: the values of Super Brovel's settings that the machine's units
// read (the cartridge loader, the battery files, the state file, the
// overdump check and the recent-file list). The main window reads them from
// the settings file at start-up and writes them back at its end; until it
// does, they hold their defaults. Paths keep their full length.
#pragma once

#include <cstdint>
#include <string>

namespace brovel {

constexpr uint32_t kRecentFileCount = 10;

// Recent-file statuses (the icons of the reload menu).
enum : uint8_t { kRecentChecksumOk = 0, kRecentChecksumBad = 1, kRecentVerified = 2 };

// Battery file kinds (BackupFormat).
enum : uint8_t { kBackupSrm = 0, kBackupBbd = 1, kBackupB01 = 2 };

struct TBrovelSettings {
  // Folder of battery files and of "BS-X.SRM" (empty: the image's folder,
  // and the per-user configuration folder for "BS-X.SRM").
  std::string BackupPath;
  uint8_t BackupFormat = kBackupSrm;
  uint8_t WMInitialValue = 85;       // work-RAM fill byte of a load
  bool AutoCreateHeader = true;      // copier header in front of a trimmed copy
  std::string LastDirectory;         // folder of the last loaded image
  bool BitmapTransfer = true;        // "SBMP" thumbnail in state files
  bool SRAMTransfer = false;         // "SRAM" chunk in state files
  // Recent images, newest first, and one status per entry.
  std::string RecentFiles[kRecentFileCount];
  uint32_t RecentCount = 0;
  uint8_t RecentStatus[kRecentFileCount] = {};
  // Where the data files ("Brovel.db", "BS-X.SFC", "autoexec.bin") are
  // read from; empty: the folder of the running program.
  std::string ProgramFolder;
};
extern TBrovelSettings Settings;

// The program folder with a trailing '/': Settings.ProgramFolder, or the
// running program's folder when that is empty.
std::string Settings_ProgramFolder();
// Folder of the files Super Brovel writes for itself (its
// $XDG_CONFIG_HOME/brovel/), with a trailing '/'.
std::string Settings_UserFolder();

}  // namespace brovel
