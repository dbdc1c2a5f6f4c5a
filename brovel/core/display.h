// Display: the brightness levels the picture is drawn through. Each 5-bit
// colour component becomes an 8-bit channel value through one row of
// BrightnessLevels per display brightness level (INIDISP bits 0-3), built
// from a 32-entry colour curve and the user's brightness setting.
#pragma once

#include <cstdint>
#include <string>

namespace brovel {

struct TDisplayState {
  // The 8-bit value of each 5-bit component: built in as 0, 8 ... 248,
  // replaced by the 32 bytes of "Colormap.dat" when that file is read.
  uint8_t ColourCurve[32];
  // Rows 0-15: entry c (0-31) the channel value of component c at that
  // level; entries 32-127 repeat entry 31; entries 128-255 and the whole
  // of row 0 hold the value of component 0 (the black level).
  uint8_t BrightnessLevels[16][256];
  int32_t Brightness;  // 0-100, 50 by default
};
extern TDisplayState Display;
inline constexpr uint8_t (&BrightnessLevels)[16][256] = Display.BrightnessLevels;

// Rebuilds BrightnessLevels for brightness b (0-100): offset (b - 50) x 128
// / 50, row 0 and entry 0 the curve's first value plus the offset, every
// other entry (curve[c] x (r + 1)) >> 4 plus the offset, limited to 0-255.
void Display_SetBrightness(int32_t brightness);
// The colour curve from a file of 32 bytes (the program's "Colormap.dat");
// a missing file keeps the built-in curve silently, an unreadable one is
// reported through the file layer's log line. The levels are not rebuilt.
void Display_LoadColourCurve(const std::string& path);
// The built-in curve, brightness 50 and its levels.
void Display_Init();

}  // namespace brovel
