/*
 * Builds the brightness tables the picture is drawn through: Display_Init sets a linear curve (0,
 * 8 … 248) and then builds the levels for brightness 50. Display_LoadColourCurve may replace the
 * curve, and a later Display_SetBrightness turns the curve and brightness into 16 rows.
 */
#include "brovel/core/display.h"

#include "frame/common.h"
#include "platform/host_file.h"

namespace brovel {

TDisplayState Display{};

namespace {

inline uint8_t Clamp(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

}  // namespace

void Display_SetBrightness(int32_t b) {
  Display.Brightness = b;
  // Example: brightness 100 gives +128, 0 gives -128 and 50 gives 0.
  const int32_t offset = (b - 50) * 128 / 50;
  // Every row starts as the black level; rows 1-15 then overwrite entries 1-127, leaving entry 0
  // and entries 128-255 black.
  Common_FillBytes(Display.BrightnessLevels, Clamp(Display.ColourCurve[0] + offset), sizeof(Display.BrightnessLevels));
  for (int r = 1; r < 16; r++) {
    uint8_t* row = Display.BrightnessLevels[r];
    // With the built-in curve, c 31 (248) at r 15 gives 248 × 16 >> 4 = 248, and at r 7 gives 124.
    for (int c = 1; c < 32; c++) row[c] = Clamp(((Display.ColourCurve[c] * (r + 1)) >> 4) + offset);
    Common_FillBytes(row + 32, row[31], 96);
  }
}

void Display_LoadColourCurve(const std::string& path) {
  uint8_t curve[32];
  size_t got = 0;
  const THostRead result = Host_ReadFile(path, curve, sizeof(curve), got);
  if (result == HOST_READ_FAILED) Host_LogFileFailure(HOST_FILE_READ, "Colour curve", path);
  // A short or failed read leaves the current curve in place.
  if (result == HOST_READ_OK && got == sizeof(curve)) Common_MoveBytes(Display.ColourCurve, curve, sizeof(curve));
}

void Display_Init() {
  Display = TDisplayState{};
  for (int c = 0; c < 32; c++) Display.ColourCurve[c] = static_cast<uint8_t>(8 * c);
  Display_SetBrightness(50);
}

}  // namespace brovel
