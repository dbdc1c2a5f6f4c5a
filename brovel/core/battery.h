// Battery: the files of the cartridge's battery RAM. The battery file is
// named after the image, in BackupPath or beside the image, with the
// extension of BackupFormat: ".srm" (plain), ".bbd" (a 512-byte copier
// header in front) or ".b01". Reading takes any of them: a file whose size
// is 512 more than a multiple of 32 KB has its header skipped. The
// Satellaview base unit keeps its 32 KB in "BS-X.SRM".
//
// Every file is written whole through a temporary file and renamed over the
// old one; when that fails the old file stays and the failure is reported.
// Battery RAM that its file could not take is kept in Super Brovel's own
// folder instead, so a load or the window's close never drops it.
#pragma once

#include <cstdint>
#include <string>

namespace brovel {

constexpr const char* kBsxSramName = "BS-X.SRM";
constexpr uint32_t kBsxSramSize = 32768;
constexpr uint32_t kCopierFormatSize = 32768;  // ".bbd" and ".b01" hold at least this

// The battery file of image name under the current settings.
std::string Cart_BatteryFileName(const std::string& imageName);
// Bytes an ".srm" holds: the larger of SramSize and the smallest power of
// two covering the last byte of BatteryRAM that is not $FF (byte 0
// included; at least 1 KB when anything is written).
uint32_t Cart_TrimmedSRAMSize();
// Writes the battery file of the loaded cartridge. When that fails (the
// reason is logged), the same bytes are kept in Cart_KeptBatteryName and a
// box says where: true, the caller goes on. Only when that copy cannot be
// written either does the box ask: OK (the default) stops the caller, so the
// cartridge keeps running with its battery RAM, false; Cancel goes on
// without the file, true. Every later call tries both again.
bool Cart_SaveBackupRAM();
// Where the battery RAM goes when its battery file cannot be written:
// "BackupRAM/" in Super Brovel's configuration folder, followed by the
// battery file's whole path from the root (a relative name taken from the
// working folder), so no other cartridge's copy takes its place.
constexpr const char* kKeptBatteryFolder = "BackupRAM/";
std::string Cart_KeptBatteryName(const std::string& batteryFileName);
// Reads the battery file (Cart.BatteryFileName) into BatteryRAM at a load;
// a missing file is silent.
void Cart_LoadBackupRAM();
// "BS-X.SRM": in BackupPath, else in Super Brovel's configuration folder.
std::string Cart_BsxSramName();
void Cart_LoadBsxSram();
void Cart_SaveBsxSram();

}  // namespace brovel
