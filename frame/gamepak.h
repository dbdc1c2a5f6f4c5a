// The image loader: turns a file name into a running machine, and the
// variables that describe the loaded image until the next load.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame/common.h"
#include "frame/rom.h"

using TSystemCode = uint8_t;
enum : uint8_t {
  sysNone = 0,
  sysNES = 1,
  sysSFC = 2,
  sysDMG = 6,
  sysAGB = 8,
  sysNDS = 9,
  sysC64 = 12,
  sysSMS = 16,
  sysSMD = 17,
  sysVCS = 18,
  sysPCE = 23,
  sysAPL = 24,
  sys286 = 26,
  sysSPC = 29,
};

extern std::string ImageName;
extern uint32_t ImageDate;
extern int32_t ImageSize;  // > 0 once an image is loaded
extern bool PatchApplied;
extern uint8_t ImageSelector;
extern uint8_t ImageKind;
extern TSystemCode CurrentSystem;
extern bool PALMode;
extern TRomFile CartImage;
extern uint32_t ImageCRC;
extern TShortStr GameTitle;
extern std::vector<std::string> RecentFiles;  // most recent first, at most 10
extern std::string RTCFileName;
extern int32_t VideoFormat;  // 0 NTSC, 1 PAL, 2 Auto

// Loads an image. False when the file could not be opened (a message box
// said so and nothing changed) or was refused.
bool GamePak_Load(const std::string& fileName);
void GamePak_SkipHeader(uint32_t count);
