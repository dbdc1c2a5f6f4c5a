#include "shell/video.h"

#include <cstring>

alignas(64) uint32_t FrameBitmap[kMaxFramePixels];
alignas(64) uint32_t VideoBackBitmap[kMaxFramePixels];
uint32_t* FrameLines[kMaxFrameRows];
int32_t FrameWidth = 640;
int32_t FrameHeight = 480;
uint32_t FramesBlitted = 0;
TVideoBlitHook VideoBlitHook = nullptr;
TVideoRect SourceRect = {0, 0, 0, 0};

int32_t WindowWidth = 640, WindowHeight = 480;
int32_t AspectNum = 1, AspectDen = 1;
int32_t OutputLeft = 0, OutputTop = 0, OutputWidth = 640, OutputHeight = 480;

uint8_t BrightnessTable[16][256];
uint8_t ColourCurves[3][32];
uint8_t CurrentColourCurve[32];
int32_t DisplayBrightness = 50;

namespace {
const TVideoOutput* videoOutput = nullptr;

// The built-in curves: 0 and 2 are linear (8 x component), 1 lifts the
// darker shades less than the brighter ones.
const uint8_t kCurve1[32] = {0,   1,   3,   6,   10,  15,  21,  28,  36,  45,  55,
                             66,  78,  91,  105, 120, 136, 144, 152, 160, 168, 176,
                             184, 192, 200, 208, 216, 224, 232, 240, 248, 255};

struct VideoInit {
  VideoInit() {
    for (int c = 0; c < 32; c++) {
      ColourCurves[0][c] = static_cast<uint8_t>(8 * c);
      ColourCurves[1][c] = kCurve1[c];
      ColourCurves[2][c] = static_cast<uint8_t>(8 * c);
    }
    Video_FitRectangle();
  }
};
VideoInit videoInit;

uint8_t Clamp255(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }
}  // namespace

void Video_AttachOutput(const TVideoOutput* output) {
  videoOutput = output;
  if (output && output->FrameResized) output->FrameResized();
}

const TVideoOutput* Video_Output() { return videoOutput; }

void Video_SetFrameSize(int32_t width, int32_t height) {
  if (width < 1) width = 1;
  if (width > 1024) width = 1024;
  if (height < 1) height = 1;
  if (height > kMaxFrameRows) height = kMaxFrameRows;
  for (int i = 0; i < kMaxFrameRows; i++) FrameLines[i] = nullptr;
  for (int row = 0; row < height; row++) {
    FrameLines[row] = FrameBitmap + static_cast<size_t>(row) * width;
    std::memset(FrameLines[row], 0, sizeof(uint32_t) * width);
  }
  FrameWidth = width;
  FrameHeight = height;
  SourceRect = {0, 0, width, height};
  // The new "off-screen surface" starts black.
  std::memset(VideoBackBitmap, 0, sizeof(uint32_t) * static_cast<size_t>(width) * height);
  if (videoOutput && videoOutput->FrameResized) videoOutput->FrameResized();
  Video_Refresh();
}

void Video_BlitFrame() {
  FramesBlitted++;
  if (videoOutput)
    std::memcpy(VideoBackBitmap, FrameBitmap,
                sizeof(uint32_t) * static_cast<size_t>(FrameWidth) * FrameHeight);
  if (VideoBlitHook) VideoBlitHook();
}

void Video_DoubleLines(int32_t width, int32_t lineCount) {
  if (width > FrameWidth) width = FrameWidth;
  if (width <= 0) return;
  for (int k = lineCount / 2 - 1; k >= 0; k--) {
    if (2 * k + 1 >= FrameHeight) continue;
    std::memcpy(FrameLines[2 * k + 1], FrameLines[2 * k], sizeof(uint32_t) * width);
  }
}

void Video_FillLine(uint32_t colour, int32_t row, int32_t count) {
  if (row < 0 || row >= FrameHeight || !FrameLines[row]) return;
  if (count > FrameWidth) count = FrameWidth;
  for (int i = 0; i < count; i++) FrameLines[row][i] = colour;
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
  int64_t frameH = FrameHeight > 0 ? FrameHeight : 1;
  int64_t height = WindowHeight;
  int64_t width = (static_cast<int64_t>(FrameWidth) * AspectNum / den) * WindowHeight / frameH;
  if (width > WindowWidth) {
    height = height * WindowWidth / width;
    width = WindowWidth;
  }
  OutputWidth = static_cast<int32_t>(width);
  OutputHeight = static_cast<int32_t>(height);
  OutputLeft = (WindowWidth - OutputWidth) / 2;
  OutputTop = (WindowHeight - OutputHeight) / 2;
}

void Video_ClearScreen() {
  if (videoOutput && videoOutput->ClearScreen) videoOutput->ClearScreen();
}

void Video_Refresh() {
  Video_ClearScreen();
  Video_FitRectangle();
}

void Video_Present() {
  if (videoOutput && videoOutput->Present) videoOutput->Present();
}

int32_t Video_WindowToFrameX(int32_t x) {
  if (OutputWidth <= 0) return 0;
  return static_cast<int32_t>(static_cast<int64_t>(x - OutputLeft) * FrameWidth / OutputWidth);
}

int32_t Video_WindowToFrameY(int32_t y) {
  if (OutputHeight <= 0) return 0;
  return static_cast<int32_t>(static_cast<int64_t>(y - OutputTop) * FrameHeight / OutputHeight);
}

void BuildColourTable(int32_t curve, int32_t brightness) {
  if (curve >= 0 && curve <= 2) std::memcpy(CurrentColourCurve, ColourCurves[curve], 32);
  int32_t offset = (brightness - 50) * 128 / 50;
  std::memset(BrightnessTable, Clamp255(CurrentColourCurve[0] + offset), sizeof(BrightnessTable));
  for (int level = 1; level < 16; level++) {
    uint8_t* row = BrightnessTable[level];
    for (int c = 1; c < 32; c++)
      row[c] = Clamp255(offset + ((CurrentColourCurve[c] * (level + 1)) >> 4));
    std::memset(row + 32, row[31], 32);
  }
}
