// PNG screenshots: a minimal RGB PNG (signature, IHDR, one IDAT with the
// whole zlib stream, a tEXt naming the software, IEND) written by hand, and
// the choice of a free file name beside the image.
#pragma once

#include <cstdint>
#include <string>

#include "frame/common.h"

// The tEXt chunk's data: "Software", a 0 byte, then the product text.
extern TShortStr PngText;

// A 32-bit bitmap seen through its row pointers (pixels 0x00RRGGBB, the
// frame bitmap's order). Every row from 0 to Height - 1 must be present.
struct TPngBitmap {
  const uint32_t* const* Rows;
  int32_t Width;
  int32_t Height;
};

// The frame bitmap as it stands (FrameLines, FrameWidth, FrameHeight).
TPngBitmap Png_FrameBitmap();

// Writes the bitmap as an RGB PNG file, replacing any file of that name only
// once the whole file has been written. False when the bitmap has no rows or
// no width, or when the file could not be written; a failed write leaves no
// partial file behind.
bool WritePNG(const std::string& fileName, const TPngBitmap& bitmap);

// The form Super Brovel uses: rows 0 to height - 1 of a 512-pixel-wide
// 24-bit bitmap (bytes blue, green, red per pixel); with half set, every
// second pixel of every second row (256 pixels wide, height / 2 rows).
bool WritePNG(const uint8_t* const* rows, const std::string& fileName, int32_t height, bool half);

// The first free screenshot name for an image: its name with the extension
// ".png", then " (2).png", " (3).png" ... in place of the extension (a name
// is taken by whatever is there: a file, a folder, a pipe).
std::string Png_ScreenshotName(const std::string& imageFileName);

// Writes the bitmap under the first free screenshot name of the image. On
// failure the file layer reports it (log line and box) and the result is
// False.
bool SaveScreenshot(const std::string& imageFileName, const TPngBitmap& bitmap);
