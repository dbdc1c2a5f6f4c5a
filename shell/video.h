// Video output, the part without Qt: the 32-bit frame bitmap that every
// picture unit draws into through FrameLines (pixels 0x00RRGGBB), the copy
// of the last finished frame that the window presents, the output rectangle
// and its window-to-frame arithmetic, and the Super Famicom brightness table.
// The main window's video widget installs the output hooks below.
#pragma once

#include <cstdint>

constexpr int kMaxFrameRows = 1024;
constexpr int kMaxFramePixels = 1024 * 1024;

extern uint32_t FrameBitmap[kMaxFramePixels];
extern uint32_t* FrameLines[kMaxFrameRows];
extern int32_t FrameWidth;
extern int32_t FrameHeight;
extern uint32_t FramesBlitted;  // counts Video_BlitFrame calls

// The last finished frame (FrameWidth x FrameHeight, rows packed), filled by
// Video_BlitFrame while an output is attached. The window shows this copy,
// so a frame still being drawn is never presented.
extern uint32_t VideoBackBitmap[kMaxFramePixels];

struct TVideoRect {
  int32_t Left, Top, Right, Bottom;
};
extern TVideoRect SourceRect;  // (0, 0, FrameWidth, FrameHeight) after Video_SetFrameSize

// Output geometry in client coordinates (device-independent pixels).
extern int32_t WindowWidth, WindowHeight;
extern int32_t AspectNum, AspectDen;
extern int32_t OutputLeft, OutputTop, OutputWidth, OutputHeight;

// Output-intensity table of the Super Famicom picture unit: row = brightness
// level 0-15, column = component value.
extern uint8_t BrightnessTable[16][256];
extern uint8_t ColourCurves[3][32];  // curve 2 may come from "colormap.dat"
extern uint8_t CurrentColourCurve[32];
extern int32_t DisplayBrightness;  // 50 is neutral

// Resizes and clears the frame bitmap and rebuilds FrameLines (rows at and
// above the height are null). Sizes beyond the bitmap are clamped.
void Video_SetFrameSize(int32_t width, int32_t height);
// Hands the finished frame to the video output.
void Video_BlitFrame();
void Video_DoubleLines(int32_t width, int32_t lineCount);
void Video_FillLine(uint32_t colour, int32_t row, int32_t count);

void Video_SetWindowSize(int32_t width, int32_t height);
void Video_SetAspect(int32_t num, int32_t den);
void Video_FitRectangle();
// Clears the whole output area to black (through the output's hook).
void Video_ClearScreen();
// Video_ClearScreen, then Video_FitRectangle.
void Video_Refresh();
// Shows the last finished frame in the output rectangle.
void Video_Present();
// Client point -> frame point. A window whose output rectangle is empty
// (minimised, zero client size) maps every point to 0.
int32_t Video_WindowToFrameX(int32_t x);
int32_t Video_WindowToFrameY(int32_t y);

// Fills BrightnessTable from curve 0-2 (other indexes keep the current
// curve) shifted by (brightness - 50) x 128 / 50.
void BuildColourTable(int32_t curve, int32_t brightness);

// Output hooks, installed by the window's video widget (nullptr: headless).
// VideoAttachOutput also enables the back-bitmap copy in Video_BlitFrame.
struct TVideoOutput {
  void (*Present)();      // draw VideoBackBitmap into the output rectangle now
  void (*ClearScreen)();  // black out the whole output area
  void (*FrameResized)(); // the frame size changed (re-wrap VideoBackBitmap)
};
void Video_AttachOutput(const TVideoOutput* output);
const TVideoOutput* Video_Output();

// Called by Video_BlitFrame when set.
using TVideoBlitHook = void (*)();
extern TVideoBlitHook VideoBlitHook;
