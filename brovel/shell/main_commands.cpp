/*
 * Carries out the main window's commands over the global Cart, Settings, ShellSettings and PPU
 * state. Enable rules read Cart flags, and the image and caption lookups map small codes to fixed
 * table entries. The capture, reset, backup-save and reload commands do the work and report
 * success with a bool. Reset calls through the replaceable ResetRoutines table, and the reload
 * check disarms ReloadCheck while its question is open.
 */
#include "brovel/shell/main_commands.h"

#include "brovel/core/battery.h"
#include "brovel/core/gamepak.h"
#include "brovel/core/gfx.h"
#include "brovel/core/joypad.h"
#include "brovel/core/ppu.h"
#include "brovel/core/startup.h"
#include "brovel/shell/settings.h"
#include "frame/common.h"
#include "platform/host.h"
#include "platform/host_file.h"
#include "shell/png.h"

namespace brovel {

namespace {

void RefreshInspectorWhenOpen() { CartShell.RefreshInspector(); }

}  // namespace

// The order is used by MainCommands_Reset: the machine is reset first, so the inspector's refresh
// sees the state after reset.
TResetRoutines ResetRoutines = {Brovel_Reset, RefreshInspectorWhenOpen};
TReloadCheck ReloadCheck;

uint8_t MainCommands_RecentImage(uint8_t status) {
  switch (status) {
    // Any status other than 1 or 2, 0 included, gives the good-checksum image.
    case 1: return kImageChecksumBad;
    case 2: return kImageVerified;
    default: return kImageChecksumGood;
  }
}

uint8_t MainCommands_DeviceImage(uint8_t device) {
  switch (device) {
    case kDeviceJoypad: return kImageJoypad;
    case kDeviceMouse: return kImageMouse;
    case kDeviceScope: return kImageScope;
    default: return kImageNone;
  }
}

// Needs GameLoaded exactly 1, while the Save RTS rule accepts any nonzero value.
bool MainCommands_ToolsEnabled() { return Cart.GameLoaded == 1 && Cart.NesMode == 0; }
bool MainCommands_SaveRtsEnabled() { return Cart.GameLoaded != 0 && Cart.NesMode == 0 && Cart.CartGd3 == 0; }
bool MainCommands_SaveBackupEnabled() { return Cart.CartBattery != 0; }

bool MainCommands_PalMachine() { return (PPU.P2.STAT78 & 0x10) != 0; }

const char* MainCommands_FrameRateCaption(uint8_t skip, bool pal) {
  static const char* const kNtsc[5] = {"60 fps", "30 fps", "20 fps", "15 fps", "12 fps"};
  static const char* const kPal[5] = {"50 fps", "25 fps", "16 fps", "12 fps", "10 fps"};
  // An out-of-range skip falls back to entry 0: skip 7 gives "60 fps", or "50 fps" on PAL.
  if (skip > 4) skip = 0;
  return pal ? kPal[skip] : kNtsc[skip];
}

TCaptureSize MainCommands_CaptureSize(uint8_t captureFormat) {
  switch (captureFormat) {
    // Fields are width, height, bitmap rows and half. Both 256-wide formats take every second row
    // of a 448- or 478-row bitmap.
    case kCapture256x239: return {256, 239, 478, true};
    case kCapture512x448: return {512, 448, 448, false};
    case kCapture512x478: return {512, 478, 478, false};
    // Format 0 and any unknown value give 256 x 224.
    default: return {256, 224, 448, true};
  }
}

std::string MainCommands_CaptureName() {
  std::string base = Cart.CartFileName;
  if (!ShellSettings.CapturePath.empty()) {
    base = ShellSettings.CapturePath;
    // A slash is added only when missing: "/shots" and "game.smc" give "/shots/game.smc" before
    // Png_ScreenshotName derives the file name.
    if (base.back() != '/') base += '/';
    base += Common_FileNameOnly(Cart.CartFileName);
  }
  return Png_ScreenshotName(base);
}

bool MainCommands_SavePng() {
  if (!Cart.GameLoaded) return false;
  const TCaptureSize size = MainCommands_CaptureSize(ShellSettings.CaptureFormat);
  if (WritePNG(GFX.FrameRows, MainCommands_CaptureName(), size.Rows, size.Half)) return true;
  Host_MessageBox("The specified file could not be written to disk.  \rMake sure the specified path exists.",
                  "Save PNG Capture", HOST_ICON_ERROR);
  return false;
}

bool MainCommands_Reset() {
  if (!Cart.GameLoaded) return false;
  if (Host_MessageBox("Are you sure you want to reset the system?  ", "System Reset", HOST_ICON_WARNING,
                      HOST_BUTTONS_YESNO) != HOST_ANSWER_YES)
    return false;
  ResetRoutines.ResetMachine();
  ResetRoutines.RefreshInspector();
  return true;
}

bool MainCommands_SaveBackupRAM() {
  // The Satellaview save's result is not checked. Only the battery save decides the return, and a
  // cartridge without battery counts as success.
  if (Cart.BsxBaseUnit) Cart_SaveBsxSram();
  if (Cart.CartBattery) return Cart_SaveBackupRAM();
  return true;
}

std::string MainCommands_RtsName() { return Common_ChangeExt(Cart.CartFileName, ".rts"); }

bool MainCommands_CheckReload() {
  if (!Cart.GameLoaded || !ReloadCheck.Armed) return false;
  // Disarmed before the message box so that becoming active again while the question is open does
  // not ask twice. Every path after this point arms it again.
  ReloadCheck.Armed = false;
  // The load replaces the cartridge's cells: keep the name apart.
  const std::string name = Cart.CartFileName;
  const uint32_t date = Host_FileDosDateTime(name);
  bool reloaded = false;
  if (date != Cart.CartFileDate &&
      Host_MessageBox("Super Brovel has detected changes to the gamepak. Reload?  ", "Gamepak Properties",
                      HOST_ICON_QUESTION, HOST_BUTTONS_YESNO) == HOST_ANSWER_YES) {
    Cart_Load(name);
    reloaded = true;
  }
  // Stored even after No, so the same change is not asked about again.
  Cart.CartFileDate = date;
  ReloadCheck.Armed = true;
  return reloaded;
}

}  // namespace brovel
