// The settings record "morvane.cfg": 27 slots of four signed 32-bit
// little-endian values (Left, Top, Width, Height), one slot per window. Each
// window restores Left and Top from its slot when it is created and stores
// them when it is destroyed. The file is read and written field by field.
#pragma once

#include <cstdint>
#include <string>

struct TWindowSlot {
  int32_t Left, Top, Width, Height;
};

constexpr int kSettingsSlots = 27;
constexpr int kSettingsFileSize = kSettingsSlots * 16;  // 432 bytes

struct TWindowSettings {
  TWindowSlot Slot[kSettingsSlots];
};
static_assert(sizeof(TWindowSettings) == kSettingsFileSize, "the settings record is 432 bytes");

// Slot numbers of the windows.
enum : int {
  SLOT_MAIN = 0,
  SLOT_CONSOLE = 1,
  SLOT_ABOUT = 2,
  SLOT_INFO = 3,
  SLOT_TRANSFER = 4,
  SLOT_NES_CHR = 6,
  SLOT_NES_SCR = 7,
  SLOT_COOKIES = 8,
  SLOT_LOGIC = 9,
  SLOT_MONITOR = 10,
  SLOT_SFC_PAL = 11,
  SLOT_DMG_CHR = 12,
  SLOT_MODULES = 13,
  SLOT_DMG_SCR = 14,
  SLOT_C64_CHR = 15,
  SLOT_C64_SCR = 16,
  SLOT_C64_SPR = 17,
  SLOT_SMS_CHR = 18,
  SLOT_SMS_PAL = 19,
  SLOT_SMS_SCR = 20,
  SLOT_SMS_SPR = 21,
  SLOT_SMD_CHR = 22,
  SLOT_SMD_PAL = 23,
  SLOT_SMD_SCR = 24,
  SLOT_SMD_SPR = 25,
  SLOT_SFC_SPR = 26,
};

extern TWindowSettings SettingsRecord;
extern std::string CfgFileName;

// Reads up to 432 bytes; only whole 32-bit fields that the file holds are
// taken, the others keep their values. False when the file is missing or
// cannot be read (logged; such a file is kept and not written over).
bool Settings_Load(const std::string& fileName);
// Writes the 432-byte record (through a temporary file). False when it could
// not be written (reported by the file layer); the previous file then stays.
bool Settings_Save(const std::string& fileName);
