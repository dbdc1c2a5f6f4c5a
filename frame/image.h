// The loaded image as every machine sees it: the system codes, how the
// image was recognised, the image's name, span and CRC, and the helpers the
// per-system loaders share (header skip, battery-file name, power-of-two
// span, region, the header report's lines). The loading itself is
// loader/gamepak.h.
#pragma once

#include <cstdint>
#include <string>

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
extern std::string RTCFileName;
extern int32_t VideoFormat;  // 0 NTSC, 1 PAL, 2 Auto

// CartImage.Data += count, ImageSize -= count (never below 0).
void GamePak_SkipHeader(uint32_t count);
// CartImage.Size := the smallest power of two not below ImageSize,
// Mask := Size - 1.
void GamePak_SetPowerOfTwoSpan();
// An image as a machine's Check (frame/machine.h) sees it: the file's name,
// its first bytes as the arena holds them (at least kImageProbeBytes; past
// the file's end, the arena's fill), how many bytes of it the arena holds,
// and how it was recognised. The loader makes one from the file before it
// ends the running machine, and one from the arena (GamePak_LoadedImage)
// before the machine's Load.
constexpr uint32_t kImageProbeBytes = 1024;
struct TImageProbe {
  std::string Name;
  const uint8_t* Bytes = nullptr;
  int32_t Size = 0;
  uint8_t Selector = SELECT_BY_KIND;
  uint8_t Kind = 0;
};
// The image read into the arena: ImageName, ImageBase, ImageSize,
// ImageSelector, ImageKind.
TImageProbe GamePak_LoadedImage();
// False, with the refusal logged (Log_Refusal) naming the file, when the
// image is shorter than its own header ("iNES image refused: ... is too
// short ...").
bool GamePak_HeaderFits(const TImageProbe& image, const char* what, int32_t headerBytes);
// The battery file: the image's name with the extension ext.
void GamePak_SetBatteryFile(const char* ext);
// Region codes 2-11 and 17 are PAL.
bool Region_IsPAL(uint8_t region);
void GamePak_VideoStandardText(uint8_t region, TShortStr& out);

// ---- lines of the header report in the log ----
// One hex-dump row: the 16 bytes at data + rowOffset, labelled with
// base + rowOffset.
void GamePak_DumpRow(const uint8_t* data, uint32_t base, uint32_t rowOffset, TShortStr& out);
// Blank line, hex dump of count bytes, blank line, then the title line in
// colour 15; the caller adds the field lines and ends with
// GamePak_LogEmptyLine.
extern const char* const kInternalHeaderTitle;
void GamePak_BeginReport(const uint8_t* data, uint32_t base, uint32_t count,
                         const char* title = kInternalHeaderTitle);
void GamePak_LogEmptyLine();
void GamePak_LogField(const char* label, const TShortStr& value);
using TTextProc = void (*)(TShortStr&);
void GamePak_LogField(const char* label, TTextProc text);
