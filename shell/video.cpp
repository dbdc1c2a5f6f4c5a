/*
 * Holds the output geometry and colour tables as globals shared with the widget layer. Video_Init
 * fills the curves, fits the rectangle and installs Video_Refresh as the frame-size hook, so a new
 * frame size clears and refits. Video_FitRectangle derives the output rectangle from window size,
 * frame size and aspect, and the window-to-frame functions invert that mapping. Clearing and
 * presenting go through the output Video_Output returns and do nothing when it or its hook is
 * null.
 */
#include "shell/video.h"

#include <cstring>

int32_t WindowWidth = 640, WindowHeight = 480;
int32_t AspectNum = 1, AspectDen = 1;
int32_t OutputLeft = 0, OutputTop = 0, OutputWidth = 640, OutputHeight = 480;

uint8_t ColourCurves[3][32];
uint8_t CurrentColourCurve[32];
int32_t DisplayBrightness = 50;

namespace {

// The built-in curves: 0 and 2 are linear (8 x component), 1 lifts the
// darker shades less than the brighter ones.
const uint8_t kCurve1[32] = {0,   1,   3,   6,   10,  15,  21,  28,  36,  45,  55,
                             66,  78,  91,  105, 120, 136, 144, 152, 160, 168, 176,
                             184, 192, 200, 208, 216, 224, 232, 240, 248, 255};

uint8_t Clamp255(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }
}  // namespace

void Video_Init() {
  for (int c = 0; c < 32; c++) {
    ColourCurves[0][c] = static_cast<uint8_t>(8 * c);
    ColourCurves[1][c] = kCurve1[c];
    ColourCurves[2][c] = static_cast<uint8_t>(8 * c);
  }
  Video_FitRectangle();
  VideoFrameSizeHook = Video_Refresh;
}

void Video_SetWindowSize(int32_t width, int32_t height) {
  WindowWidth = width < 0 ? 0 : width;
  WindowHeight = height < 0 ? 0 : height;
}

void Video_SetAspect(int32_t num, int32_t den) {
  AspectNum = num;
  AspectDen = den;
}

void Video_FitRectangle() {
  // A zero denominator would divide by zero; 1 keeps the frame unstretched.
  int64_t den = AspectDen > 0 ? AspectDen : 1;
  // A frame height of zero or less counts as 1, keeping the division below defined.
  int64_t frameH = FrameHeight > 0 ? FrameHeight : 1;
  int64_t height = WindowHeight;
  // Width follows from the full window height; the aspect division truncates first. Example: frame
  // 256x224, aspect 8:7, window 640x480: 256*8/7 = 292, then 292*480/224 = 625, so 625x480.
  int64_t width = (static_cast<int64_t>(FrameWidth) * AspectNum / den) * WindowHeight / frameH;
  // Too wide: width becomes the window's and height shrinks in proportion. Example: 480x320 frame
  // in a 400x480 window gives 720 first, then height 480*400/720 = 266.
  if (width > WindowWidth) {
    height = height * WindowWidth / width;
    width = WindowWidth;
  }
  OutputWidth = static_cast<int32_t>(width);
  OutputHeight = static_cast<int32_t>(height);
  // Integer halving centres the picture; an odd leftover pixel goes to the right or bottom bar.
  OutputLeft = (WindowWidth - OutputWidth) / 2;
  OutputTop = (WindowHeight - OutputHeight) / 2;
}

void Video_ClearScreen() {
  const TVideoOutput* output = Video_Output();
  if (output && output->ClearScreen) output->ClearScreen();
}

void Video_Refresh() {
  Video_ClearScreen();
  Video_FitRectangle();
}

void Video_Present() {
  const TVideoOutput* output = Video_Output();
  if (output && output->Present) output->Present();
}

int32_t Video_WindowToFrameX(int32_t x) {
  if (OutputWidth <= 0) return 0;
  // Not clamped: points left of the rectangle give negative values. Example: left 40, width 720,
  // frame 480: x 400 maps to 360*480/720 = 240.
  return static_cast<int32_t>(static_cast<int64_t>(x - OutputLeft) * FrameWidth / OutputWidth);
}

int32_t Video_WindowToFrameY(int32_t y) {
  if (OutputHeight <= 0) return 0;
  return static_cast<int32_t>(static_cast<int64_t>(y - OutputTop) * FrameHeight / OutputHeight);
}

void BuildColourTable(int32_t curve, int32_t brightness) {
  if (curve >= 0 && curve <= 2) std::memcpy(CurrentColourCurve, ColourCurves[curve], 32);
  // Brightness 0 gives -128, 50 gives 0, 100 gives +128; 75 gives 25*128/50 = 64.
  int32_t offset = (brightness - 50) * 128 / 50;
  // Fills every entry, so level 0 and column 0 of each level, which the loop never writes, hold
  // curve[0] plus the offset.
  std::memset(BrightnessTable, Clamp255(CurrentColourCurve[0] + offset), sizeof(BrightnessTable));
  for (int level = 1; level < 16; level++) {
    uint8_t* row = BrightnessTable[level];
    for (int c = 1; c < 32; c++)
      row[c] = Clamp255(offset + ((CurrentColourCurve[c] * (level + 1)) >> 4));
    // Columns 32-63 repeat column 31's value.
    std::memset(row + 32, row[31], 32);
  }
}
