#include "shell/settings.h"

#include <cstdio>

#include "frame/common.h"
#include "platform/host_file.h"

// The main window starts at 640 x 480; every other value starts at 0.
constinit TWindowSettings SettingsRecord = {{{0, 0, 640, 480}}};
std::string CfgFileName;

namespace {

int32_t* Field(TWindowSettings& record, int index) {
  TWindowSlot& s = record.Slot[index / 4];
  switch (index & 3) {
    case 0: return &s.Left;
    case 1: return &s.Top;
    case 2: return &s.Width;
    default: return &s.Height;
  }
}

// The record as the file's 432 bytes, little-endian, field by field.
void Settings_Encode(const TWindowSettings& record, uint8_t* bytes) {
  TWindowSettings copy = record;
  for (int i = 0; i < kSettingsSlots * 4; i++) {
    uint32_t v = static_cast<uint32_t>(*Field(copy, i));
    for (int b = 0; b < 4; b++) bytes[4 * i + b] = static_cast<uint8_t>(v >> (8 * b));
  }
}

// Decodes count bytes (at most 432) into the record, whole fields only.
void Settings_Decode(const uint8_t* bytes, int count, TWindowSettings& record) {
  if (count > kSettingsFileSize) count = kSettingsFileSize;
  for (int i = 0; 4 * i + 4 <= count; i++) {
    const uint8_t* p = bytes + 4 * i;
    uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
    *Field(record, i) = static_cast<int32_t>(v);
  }
}

}  // namespace

bool Settings_Load(const std::string& fileName) {
  uint8_t bytes[kSettingsFileSize];
  size_t n = 0;
  switch (Host_ReadFile(fileName, bytes, sizeof(bytes), n)) {
    case HOST_READ_MISSING:
      return false;
    case HOST_READ_FAILED:
      // A pipe of that name is refused at once; the window starts with the
      // values it has, and the file is kept.
      Host_LogFileFailure(HOST_FILE_READ, "Unable to read settings file", fileName);
      return false;
    case HOST_READ_OK:
      break;
  }
  Settings_Decode(bytes, static_cast<int>(n), SettingsRecord);
  return true;
}

bool Settings_Save(const std::string& fileName) {
  uint8_t bytes[kSettingsFileSize];
  Settings_Encode(SettingsRecord, bytes);
  if (Host_WriteFileAtomic(fileName, bytes, sizeof(bytes))) return true;
  Host_ReportFileFailure(HOST_FILE_WRITE, "Unable to write settings file", fileName);
  return false;
}
