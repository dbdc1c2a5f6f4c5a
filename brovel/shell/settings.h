// ShellSettings: the settings file of Super Brovel's window ("brovel.ini"
// in the per-user folder, in the INI form of shell/registry.h). The window
// reads it at start-up and writes every value back at its end. Values the
// machine's units use live in their own records (brovel/core/settings.h:
// folders, battery kind, work-RAM fill, state-file options, the recent
// files; brovel/core/joypad.h: the port bindings); the window's own live
// in ShellSettings.
//
// A value is read only when present and valid: a number that does not
// parse or lies outside its range, a binding or status list of another
// length or with a device the port cannot hold, keeps its default. Paths
// keep their full length; the author text is cut to 32 characters.
#pragma once

#include <cstdint>
#include <string>

#include "shell/registry.h"

namespace brovel {

constexpr const char* kShellSettingsFileName = "brovel.ini";
constexpr uint32_t kAuthorLength = 32;  // characters

// Copier kinds and ports of a transfer.
enum : uint8_t { kTransferWildcard = 0, kTransferGameDoctor = 1 };
enum : uint8_t { kTransferPortDisk = 4 };

// PNG capture sizes: 256 x 224, 256 x 239, 512 x 448, 512 x 478.
enum : uint8_t { kCapture256x224 = 0, kCapture256x239 = 1, kCapture512x448 = 2, kCapture512x478 = 3 };

struct TShellSettings {
  uint8_t TransferDevice = kTransferWildcard;  // 0-1
  uint8_t TransferPort = 0;                    // 0-3 parallel ports, 4 disk folder
  std::string TransferPath;                    // folder of disk transfers (stored empty: the drive folder)
  bool SendBackupRAM = true;                   // battery RAM goes with a transfer
  int32_t Brightness = 50;                     // 0-100
  uint8_t CaptureFormat = kCapture256x224;     // 0-3
  std::string SearchPath;                      // first folder of the Load dialog
  std::string CapturePath;                     // folder of PNG captures
  std::string BreakPointPath;                  // folder of state files
  int32_t FilterIndex = 1;                     // 1-6: the Load dialog's filter
  std::string Author = "Jnr Brovel";           // author text of state files
  bool ThumbPreview = true;                    // thumbnails in the state manager
};
extern TShellSettings ShellSettings;

// Every value of the settings table to its default: ShellSettings, the
// values of brovel::Settings the table holds (its program folder stays),
// an empty recent list with ten zero statuses, and both port bindings.
void ShellSettings_Defaults();
// Takes the values present in reg (after the defaults), checked as above.
void ShellSettings_Read(const TRegistry& reg);
// Writes every value into reg, the recent files as File0.. for the
// existing entries (the names past them removed).
void ShellSettings_Write(TRegistry& reg);

// The file in the per-user folder.
std::string ShellSettings_FileName();
// Defaults, then the file when it exists. False when there is none or it
// could not be read (the defaults then stay).
bool ShellSettings_Load(const std::string& fileName);
// Writes every value into the file, keeping the lines it does not know;
// false (reported by the file layer) when that failed.
bool ShellSettings_Save(const std::string& fileName);

}  // namespace brovel
