/*
 * Holds the frame bitmap, whose rows are reached through FrameLines, and its hand-over to an
 * optional output. Video_SetFrameSize lays the rows out packed at the new width, clears them and
 * the back bitmap, then tells the output and the size hook. Video_BlitFrame counts the frame,
 * copies it to the back bitmap while an output is attached, then calls the blit hook.
 */
#include "frame/video.h"

#include <cstring>

alignas(64) uint32_t FrameBitmap[kMaxFramePixels];
alignas(64) uint32_t VideoBackBitmap[kMaxFramePixels];
uint32_t* FrameLines[kMaxFrameRows];
int32_t FrameWidth = 640;
int32_t FrameHeight = 480;
uint32_t FramesBlitted = 0;
TVideoHook VideoBlitHook = nullptr;
TVideoHook VideoFrameSizeHook = nullptr;
TVideoRect SourceRect = {0, 0, 0, 0};
uint8_t BrightnessTable[16][256];

namespace {
// Null means headless: Video_BlitFrame then skips the back-bitmap copy.
const TVideoOutput* videoOutput = nullptr;
}  // namespace

void Video_AttachOutput(const TVideoOutput* output) {
  videoOutput = output;
  if (output && output->FrameResized) output->FrameResized();
}

const TVideoOutput* Video_Output() { return videoOutput; }

void Video_SetFrameSize(int32_t width, int32_t height) {
  if (width < 1) width = 1;
  // Capping both sides at 1024 keeps width times height within kMaxFramePixels.
  if (width > 1024) width = 1024;
  if (height < 1) height = 1;
  if (height > kMaxFrameRows) height = kMaxFrameRows;
  // Every row pointer is cleared first, so rows at and above the new height read as null, which
  // Video_FillLine checks.
  for (int i = 0; i < kMaxFrameRows; i++) FrameLines[i] = nullptr;
  for (int row = 0; row < height; row++) {
    // Row r starts r times width pixels in: at width 256, row 2 starts at pixel 512.
    FrameLines[row] = FrameBitmap + static_cast<size_t>(row) * width;
    std::memset(FrameLines[row], 0, sizeof(uint32_t) * width);
  }
  FrameWidth = width;
  FrameHeight = height;
  SourceRect = {0, 0, width, height};
  // The new "off-screen surface" starts black.
  std::memset(VideoBackBitmap, 0, sizeof(uint32_t) * static_cast<size_t>(width) * height);
  if (videoOutput && videoOutput->FrameResized) videoOutput->FrameResized();
  if (VideoFrameSizeHook) VideoFrameSizeHook();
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
  // Each even row 2k is copied onto row 2k+1; for an odd lineCount the last row gets no copy, and
  // rows past FrameHeight are skipped.
  for (int k = lineCount / 2 - 1; k >= 0; k--) {
    if (2 * k + 1 >= FrameHeight) continue;
    std::memcpy(FrameLines[2 * k + 1], FrameLines[2 * k], sizeof(uint32_t) * width);
  }
}

void Video_FillLine(uint32_t colour, int32_t row, int32_t count) {
  if (row < 0 || row >= FrameHeight || !FrameLines[row]) return;
  // The count is capped at the frame width; a count of zero or less paints nothing.
  if (count > FrameWidth) count = FrameWidth;
  for (int i = 0; i < count; i++) FrameLines[row][i] = colour;
}
