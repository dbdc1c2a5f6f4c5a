// Video output, the host side without Qt: the output rectangle in the
// window and its window-to-frame arithmetic, the colour curves and display
// brightness that fill the frame's brightness table, and presenting. The
// frame bitmap itself is frame/video.h.
#pragma once

#include <cstdint>

#include "frame/video.h"

// Output geometry in client coordinates (device-independent pixels).
extern int32_t WindowWidth, WindowHeight;
extern int32_t AspectNum, AspectDen;
extern int32_t OutputLeft, OutputTop, OutputWidth, OutputHeight;

extern uint8_t ColourCurves[3][32];  // curve 2 may come from "colormap.dat"
extern uint8_t CurrentColourCurve[32];
extern int32_t DisplayBrightness;  // 50 is neutral

// Program start-up (Shell_Init): the built-in colour curves, the output
// rectangle of the default window and the frame-size hook.
void Video_Init();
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
