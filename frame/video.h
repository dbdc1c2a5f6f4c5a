// The frame bitmap every picture unit draws into: 32-bit pixels 0x00RRGGBB
// reached through FrameLines, its size, the hand-over of a finished frame to
// the video output, and the Super Famicom output-intensity table. The host
// shell's video widget installs the output hooks; headless, there are none.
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

// Output-intensity table of the Super Famicom picture unit: row = brightness
// level 0-15, column = component value. The shell fills it from the colour
// curve and the display brightness.
extern uint8_t BrightnessTable[16][256];

// Resizes and clears the frame bitmap and rebuilds FrameLines (rows at and
// above the height are null). Sizes beyond the bitmap are clamped. Calls the
// output's FrameResized hook and VideoFrameSizeHook.
void Video_SetFrameSize(int32_t width, int32_t height);
// Hands the finished frame to the video output.
void Video_BlitFrame();
void Video_DoubleLines(int32_t width, int32_t lineCount);
void Video_FillLine(uint32_t colour, int32_t row, int32_t count);

// Output hooks, installed by the window's video widget (nullptr: headless).
// Video_AttachOutput also enables the back-bitmap copy in Video_BlitFrame.
struct TVideoOutput {
  void (*Present)();      // draw VideoBackBitmap into the output rectangle now
  void (*ClearScreen)();  // black out the whole output area
  void (*FrameResized)(); // the frame size changed (re-wrap VideoBackBitmap)
};
void Video_AttachOutput(const TVideoOutput* output);
const TVideoOutput* Video_Output();

using TVideoHook = void (*)();
// Called by Video_BlitFrame when set.
extern TVideoHook VideoBlitHook;
// Called by Video_SetFrameSize when set: the shell refits its output
// rectangle to the new frame.
extern TVideoHook VideoFrameSizeHook;
