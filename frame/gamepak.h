// The image loader: turns a file name into a running machine, and the
// variables that describe the loaded image until the next load.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame/chip.h"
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

// Recognition by file extension and logo tests (ImageSelector).
enum : uint8_t {
  SELECT_AGB = 0,       // Game Boy Advance logo
  SELECT_D64 = 1,       // ".d64"
  SELECT_DMG = 2,       // Game Boy logo
  SELECT_CRT = 3,       // ".crt"
  SELECT_FDS = 4,       // ".fds"
  SELECT_NDS = 5,       // ".nds"
  SELECT_BY_KIND = 6,   // any other extension: ImageKind decides
  SELECT_SMD = 7,       // ".md"
  SELECT_SMS = 8,       // ".sms", ".sc", ".sg"
  SELECT_SPC = 9,       // ".spc"
  SELECT_PCE = 10,      // ".pce"
  SELECT_VCS = 11,      // ".a26"
  SELECT_APL = 12,      // ".dsk"
  SELECT_IBM = 13,      // ".286"
};

// Recognition by the file's first bytes (ImageKind).
enum : uint8_t {
  KIND_INES = 1,
  KIND_NINA = 2,
  KIND_PLAIN = 4,  // plain Super Famicom image (anything not recognised)
  KIND_SWC = 5,    // copier image with the $AA $BB $04 block header
  KIND_GD3 = 6,    // "GAME DOCTOR SF 3" multi-file image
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

// Called at the end of every successful load when set: the main window points
// it at the inspector's reset, which lives in the GUI.
using TGamePakHook = void (*)();
extern TGamePakHook InspectorResetHook;

// Loads an image. False when the file could not be opened (a message box
// said so and nothing changed), or when the machine's loader refused the
// image (logged in colour 12; the previous machine is gone and no image is
// loaded).
bool GamePak_Load(const std::string& fileName);
// CartImage.Data += count, ImageSize -= count (never below 0).
void GamePak_SkipHeader(uint32_t count);
// The split-file handling of the two copier kinds, ending with the skip of
// the 512-byte copier header.
void GamePak_LoadBlockHeaderParts();
void GamePak_LoadGameDoctorParts();
// ImageSelector of a file name by its extension (SELECT_BY_KIND when none
// of the table's extensions matches).
uint8_t GamePak_SelectorForName(const std::string& fileName);
// ImageKind of the first bytes of a file (at least 16 readable bytes).
uint8_t ImageKind_Detect(const uint8_t* data);

// ---- per-system loaders, machine attach and header report ----

// CartImage.Size := the smallest power of two not below ImageSize,
// Mask := Size - 1.
void GamePak_SetPowerOfTwoSpan();
// Runs the per-system loader chosen by ImageSelector (or ImageKind). False
// when the machine's loader refused the image (it logged why).
bool GamePak_RunSystemLoader();
// Region codes 2-11 and 17 are PAL.
bool Region_IsPAL(uint8_t region);
void GamePak_VideoStandardText(uint8_t region, TShortStr& out);
// Applies the Format setting to PALMode and attaches the whole-machine module.
void GamePak_AttachMachine();
// Writes the loaded image's header report to the log.
void GamePak_PrintHeader();
// One hex-dump row of the header report: the 16 bytes at data + rowOffset,
// labelled with base + rowOffset.
void GamePak_DumpRow(const uint8_t* data, uint32_t base, uint32_t rowOffset, TShortStr& out);

// The machine slot records: the NES and Super Famicom machine chosen for
// NTSC or PAL is copied into its slot, and the slot is attached.
extern TChipRecord NESMachineSlot;
extern TChipRecord SFCMachineSlot;
