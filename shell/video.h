// Video output, the part without Qt: the 32-bit frame bitmap that every
// picture unit draws into through FrameLines (pixels 0x00RRGGBB), and the
// output geometry. The main window's video widget presents it.
#pragma once

#include <cstdint>

constexpr int kMaxFrameRows = 1024;
constexpr int kMaxFramePixels = 1024 * 1024;

extern uint32_t FrameBitmap[kMaxFramePixels];
extern uint32_t* FrameLines[kMaxFrameRows];
extern int32_t FrameWidth;
extern int32_t FrameHeight;
extern uint32_t FramesBlitted;  // counts Video_BlitFrame calls

// Resizes and clears the frame bitmap and rebuilds FrameLines (rows at and
// above the height are null). Sizes beyond the bitmap are clamped.
void Video_SetFrameSize(int32_t width, int32_t height);
// Hands the finished frame to the video output.
void Video_BlitFrame();
void Video_DoubleLines(int32_t width, int32_t lineCount);
void Video_FillLine(uint32_t colour, int32_t row, int32_t count);

// Called by Video_BlitFrame when set (the video widget copies the frame).
using TVideoBlitHook = void (*)();
extern TVideoBlitHook VideoBlitHook;
