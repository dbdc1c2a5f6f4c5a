// MainCommands: what the main window's commands do, without widgets: the
// menu's enabling rules and image numbers, the frame-rate captions, the
// PNG capture, the Reset command, the battery-RAM save, the real-time
// save's name and the question asked when the image file changed while
// the program was in the background. The window (brovel/shell/ui/
// main_window.h) calls these and only adds the dialogs and the menus.
#pragma once

#include <cstdint>
#include <string>

namespace brovel {

// Image numbers of the menu items (the window draws one small picture for
// each number).
enum : uint8_t {
  kImageChecksumGood = 3,
  kImageJoypad = 6,
  kImageMouse = 7,
  kImageScope = 8,
  kImageBattery = 10,
  kImageNoBattery = 11,
  kImageVerified = 15,
  kImageChecksumBad = 16,
  kImageTransfer = 21,
  kImageTransferOff = 22,
  kImageStates = 36,
  kImageStatesOff = 40,
  kImageNone = 0xFF,  // no image
};

// The image of a recent file by its status (0 checksum good, 1 bad,
// 2 verified by the database).
uint8_t MainCommands_RecentImage(uint8_t status);
// The image of a port's device item (joypad, mouse, scope; none shows none).
uint8_t MainCommands_DeviceImage(uint8_t device);

// "Transfer Gamepak..." and "State Manager...": a Super Famicom image is
// loaded.
bool MainCommands_ToolsEnabled();
// "Save RTS...": an image is loaded that is neither an NES image nor a
// Game Doctor image.
bool MainCommands_SaveRtsEnabled();
// "Save BackupRAM": the cartridge has battery RAM.
bool MainCommands_SaveBackupEnabled();

// The machine is a PAL one (STAT78 bit 4).
bool MainCommands_PalMachine();
// The caption of the Frame Rate item whose FrameSkip value is skip (0-4):
// "60 fps" ... "12 fps", or "50 fps" ... "10 fps" on a PAL machine.
const char* MainCommands_FrameRateCaption(uint8_t skip, bool pal);

// ---- PNG capture ----

// The PNG's width and the rows of the frame bitmap it takes for a capture
// format (0 256 x 224, 1 256 x 239, 2 512 x 448, 3 512 x 478); half: every
// second row and pixel.
struct TCaptureSize {
  int32_t Width, Height;  // of the PNG
  int32_t Rows;           // of the frame bitmap
  bool Half;
};
TCaptureSize MainCommands_CaptureSize(uint8_t captureFormat);
// The file the next capture of the loaded image goes to: in the capture
// folder when one is set, else beside the image; the first free name of
// "name.png", "name (2).png", "name (3).png" ...
std::string MainCommands_CaptureName();
// Save PNG: writes the frame bitmap at the size CaptureFormat chooses.
// Nothing without an image. On failure the box "The specified file could
// not be written to disk." (caption "Save PNG Capture"); false then.
bool MainCommands_SavePng();

// ---- Reset ----

// What the Reset command calls once the user agreed: the machine's reset
// (Brovel_Reset), then the inspector's refresh when it is open. Tests
// replace the routines to record the order.
struct TResetRoutines {
  void (*ResetMachine)();
  void (*RefreshInspector)();
};
extern TResetRoutines ResetRoutines;
// Reset: asks "Are you sure you want to reset the system?" (caption
// "System Reset", Yes/No); on Yes resets the machine. Nothing without an
// image. True when the machine was reset.
bool MainCommands_Reset();

// ---- battery RAM and real-time saves ----

// Save BackupRAM, and the same at the window's close: the Satellaview
// base unit's RAM, then the cartridge's battery RAM. False when the
// battery RAM's save failed (the close is then cancelled).
bool MainCommands_SaveBackupRAM();
// The real-time save offered for the loaded image: its folder and its name
// with ".rts" in place of the extension.
std::string MainCommands_RtsName();

// ---- reload question ----

struct TReloadCheck {
  bool Armed = true;  // off while a question is open
};
extern TReloadCheck ReloadCheck;
// When the program becomes the active application: if the image file's
// date changed since it was loaded, asks "Super Brovel has detected changes
// to the gamepak. Reload?" (caption "Gamepak Properties", Yes/No) and on
// Yes loads the file again. The date is taken as the new one either way.
// True when the file was loaded again.
bool MainCommands_CheckReload();

}  // namespace brovel
