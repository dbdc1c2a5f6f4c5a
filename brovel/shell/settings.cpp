/*
 * Loads and saves the shell's settings in a TRegistry, across the globals ShellSettings, Settings
 * and Joypad. ShellSettings_Load resets everything to defaults and then overlays the valid values
 * the file holds. ShellSettings_Save merges the current values into the existing file under the
 * same key names they are read from. The read helpers leave a cell unchanged when its key is
 * missing or its text fails the check, so a bad entry keeps its default.
 */
#include "brovel/shell/settings.h"

#include <charconv>
#include <cstring>
#include <vector>

#include "brovel/core/joypad.h"
#include "brovel/core/settings.h"
#include "shell/transfer.h"

namespace brovel {

TShellSettings ShellSettings;

namespace {

// A whole decimal number (a sign allowed) within [low, high].
bool ReadInteger(const TRegistry& reg, const char* name, int64_t low, int64_t high, int64_t& value) {
  // from_chars must consume the whole text: "12" passes, but "12 " and "0x10" fail. A leading
  // minus is accepted and a plus is not.
  std::string text;
  if (!Registry_ReadString(reg, name, text)) return false;
  int64_t number = 0;
  const char* end = text.data() + text.size();
  auto [at, error] = std::from_chars(text.data(), end, number);
  if (error != std::errc() || at != end || number < low || number > high) return false;
  value = number;
  return true;
}

template <typename T>
void ReadRanged(const TRegistry& reg, const char* name, int64_t low, int64_t high, T& cell) {
  int64_t value = 0;
  // The cast comes after the range check, so low and high must fit T.
  if (ReadInteger(reg, name, low, high, value)) cell = static_cast<T>(value);
}

// "true" / "false" as the file is written, "1" / "0" as well.
void ReadBool(const TRegistry& reg, const char* name, bool& cell) {
  std::string text;
  if (!Registry_ReadString(reg, name, text)) return;
  // Any other text, such as "yes", leaves the cell as it was.
  if (text == "true" || text == "1") cell = true;
  if (text == "false" || text == "0") cell = false;
}

void ReadText(const TRegistry& reg, const char* name, std::string& cell) {
  std::string text;
  if (Registry_ReadString(reg, name, text)) cell = text;
}

// A binding of exactly 13 bytes whose device the port can hold.
void ReadBinding(const TRegistry& reg, const char* name, uint8_t highestDevice, TJoypadConfig& cell) {
  std::vector<uint8_t> bytes;
  // The length must equal sizeof(TJoypadConfig): byte 0 is the device and the bytes after it go to
  // Keys.
  if (!Registry_ReadBinary(reg, name, bytes) || bytes.size() != sizeof(TJoypadConfig)) return;
  // Devices compare by number, so every device numbered up to highestDevice is accepted: Joypad1
  // up to kDeviceMouse, Joypad2 up to kDeviceScope.
  if (bytes[0] > highestDevice) return;
  cell.Device = bytes[0];
  std::memcpy(cell.Keys, bytes.data() + 1, sizeof(cell.Keys));
}

// The first kAuthorLength characters of UTF-8 text (a character is cut
// whole, never in the middle of its bytes).
std::string CutCharacters(const std::string& text, uint32_t count) {
  uint32_t seen = 0;
  for (size_t i = 0; i < text.size(); i++) {
    // UTF-8 continuation bytes have top bits 10; every other byte starts a character.
    const bool starts = (static_cast<uint8_t>(text[i]) & 0xC0) != 0x80;
    // With count 2, "aé b" is cut at byte 3, the space, giving "aé". Text with no more than count
    // characters is returned whole.
    if (starts && seen++ == count) return text.substr(0, i);
  }
  return text;
}

std::string FileName(uint32_t i) { return "File" + std::to_string(i); }

}  // namespace

void ShellSettings_Defaults() {
  ShellSettings = TShellSettings();
  // ProgramFolder survives the reset of Settings; every other core setting returns to its default.
  const std::string programFolder = Settings.ProgramFolder;
  Settings = TBrovelSettings();
  Settings.ProgramFolder = programFolder;
  Joypad.Joypad1 = kDefaultJoypad1;
  Joypad.Joypad2 = kDefaultJoypad2;
}

void ShellSettings_Read(const TRegistry& reg) {
  // The recent files in order, each one present appended.
  Settings.RecentCount = 0;
  for (uint32_t i = 0; i < kRecentFileCount; i++) {
    std::string path;
    // Empty or missing entries leave no gap: File0, an absent File1 and File2 become entries 0 and
    // 1.
    if (Registry_ReadString(reg, FileName(i), path) && !path.empty())
      Settings.RecentFiles[Settings.RecentCount++] = path;
  }
  std::vector<uint8_t> bytes;
  // Used only at exactly kRecentFileCount bytes. The statuses are copied by position, not shifted
  // for skipped files.
  if (Registry_ReadBinary(reg, "ReloadIcons", bytes) && bytes.size() == kRecentFileCount)
    std::memcpy(Settings.RecentStatus, bytes.data(), kRecentFileCount);
  ReadBinding(reg, "Joypad1", kDeviceMouse, Joypad.Joypad1);
  ReadBinding(reg, "Joypad2", kDeviceScope, Joypad.Joypad2);
  ReadRanged(reg, "TransferDevice", 0, kTransferGameDoctor, ShellSettings.TransferDevice);
  ReadRanged(reg, "TransferPort", 0, kTransferPortDisk, ShellSettings.TransferPort);
  // A stored empty folder stands for the first disk drive: the folder disk
  // transfers use when none is given. Absent, it stays empty.
  std::string transferPath;
  if (Registry_ReadString(reg, "TransferPath", transferPath)) {
    if (transferPath.empty()) {
      Transfer_SetDrivePath(std::string());
      transferPath = DrivePath;
    }
    ShellSettings.TransferPath = transferPath;
  }
  ReadBool(reg, "SendBackupRAM", ShellSettings.SendBackupRAM);
  ReadRanged(reg, "Brightness", 0, 100, ShellSettings.Brightness);
  ReadRanged(reg, "CaptureFormat", 0, kCapture512x478, ShellSettings.CaptureFormat);
  ReadText(reg, "LastDirectory", Settings.LastDirectory);
  ReadText(reg, "SearchPath", ShellSettings.SearchPath);
  ReadText(reg, "BackupPath", Settings.BackupPath);
  ReadText(reg, "CapturePath", ShellSettings.CapturePath);
  ReadText(reg, "BreakPointPath", ShellSettings.BreakPointPath);
  ReadRanged(reg, "BackupFormat", 0, kBackupB01, Settings.BackupFormat);
  ReadRanged(reg, "WMInitialValue", 0, 255, Settings.WMInitialValue);
  ReadRanged(reg, "FilterIndex", 1, 6, ShellSettings.FilterIndex);
  ReadText(reg, "Author", ShellSettings.Author);
  // Applied even when no Author key was read, so an over-long default is cut too.
  ShellSettings.Author = CutCharacters(ShellSettings.Author, kAuthorLength);
  ReadBool(reg, "ThumbPreview", ShellSettings.ThumbPreview);
  ReadBool(reg, "BitmapTransfer", Settings.BitmapTransfer);
  ReadBool(reg, "SRAMTransfer", Settings.SRAMTransfer);
  ReadBool(reg, "AutoCreateHeader", Settings.AutoCreateHeader);
}

void ShellSettings_Write(TRegistry& reg) {
  // Written as sizeof(TJoypadConfig) bytes from Device on, the layout ReadBinding expects: device
  // first, then keys.
  Registry_WriteBinary(reg, "Joypad1", &Joypad.Joypad1.Device, sizeof(TJoypadConfig));
  Registry_WriteBinary(reg, "Joypad2", &Joypad.Joypad2.Device, sizeof(TJoypadConfig));
  Registry_WriteBinary(reg, "ReloadIcons", Settings.RecentStatus, kRecentFileCount);
  Registry_WriteString(reg, "TransferPath", ShellSettings.TransferPath);
  Registry_WriteInteger(reg, "TransferDevice", ShellSettings.TransferDevice);
  Registry_WriteInteger(reg, "TransferPort", ShellSettings.TransferPort);
  Registry_WriteBool(reg, "SendBackupRAM", ShellSettings.SendBackupRAM);
  Registry_WriteInteger(reg, "Brightness", ShellSettings.Brightness);
  Registry_WriteInteger(reg, "CaptureFormat", ShellSettings.CaptureFormat);
  Registry_WriteString(reg, "CapturePath", ShellSettings.CapturePath);
  Registry_WriteString(reg, "SearchPath", ShellSettings.SearchPath);
  Registry_WriteString(reg, "LastDirectory", Settings.LastDirectory);
  Registry_WriteString(reg, "BreakPointPath", ShellSettings.BreakPointPath);
  Registry_WriteString(reg, "BackupPath", Settings.BackupPath);
  Registry_WriteInteger(reg, "BackupFormat", Settings.BackupFormat);
  Registry_WriteInteger(reg, "WMInitialValue", Settings.WMInitialValue);
  Registry_WriteInteger(reg, "FilterIndex", ShellSettings.FilterIndex);
  Registry_WriteString(reg, "Author", ShellSettings.Author);
  Registry_WriteBool(reg, "ThumbPreview", ShellSettings.ThumbPreview);
  Registry_WriteBool(reg, "BitmapTransfer", Settings.BitmapTransfer);
  Registry_WriteBool(reg, "SRAMTransfer", Settings.SRAMTransfer);
  Registry_WriteBool(reg, "AutoCreateHeader", Settings.AutoCreateHeader);
  // A shorter list than last time must not bring the old names back.
  const uint32_t count = Settings.RecentCount < kRecentFileCount ? Settings.RecentCount : kRecentFileCount;
  for (uint32_t i = 0; i < kRecentFileCount; i++) {
    if (i < count)
      Registry_WriteString(reg, FileName(i), Settings.RecentFiles[i]);
    else
      Registry_Remove(reg, FileName(i));
  }
}

std::string ShellSettings_FileName() { return Settings_UserFolder() + kShellSettingsFileName; }

bool ShellSettings_Load(const std::string& fileName) {
  // Defaults come first, so a missing or unreadable file leaves every setting at its default and
  // returns false.
  ShellSettings_Defaults();
  TRegistry reg;
  if (!Registry_Load(fileName, reg)) return false;
  ShellSettings_Read(reg);
  return true;
}

bool ShellSettings_Save(const std::string& fileName) {
  TRegistry reg;
  // The load result is not checked; keys this code does not write stay as the file had them.
  Registry_Load(fileName, reg);  // none yet: a new file
  ShellSettings_Write(reg);
  return Registry_Save(fileName, reg);
}

}  // namespace brovel
