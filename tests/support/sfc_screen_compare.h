// Comparing a Super Famicom frame with an expected 256 x 224 screen stored as
// a PNG: a small PNG reader (8-bit grey, RGB, RGBA; the five row filters;
// zlib's inflate), the halving of the 512 x 480 frame bitmap from the row
// that holds picture line 1, and a comparison of 5-bit components.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace testing_support {

struct TDecodedPNG {
  int Width = 0;
  int Height = 0;
  std::vector<uint32_t> Pixels;  // 0x00RRGGBB, rows packed
};

namespace png_detail {
inline uint32_t BE32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
inline uint8_t Paeth(int a, int b, int c) {
  int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}
}  // namespace png_detail

// False with a reason for anything but a non-interlaced 8-bit grey, RGB or
// RGBA picture; every length is checked against the file.
inline bool DecodePNG(const std::vector<uint8_t>& file, TDecodedPNG& out, std::string& error) {
  using namespace png_detail;
  static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
  if (file.size() < 8 || !std::equal(sig, sig + 8, file.begin())) return error = "not a PNG", false;
  size_t pos = 8;
  std::vector<uint8_t> idat;
  int width = 0, height = 0, channels = 0;
  bool ended = false;
  while (!ended) {
    if (file.size() - pos < 12) return error = "truncated chunk", false;
    uint32_t length = BE32(&file[pos]);
    if (length > file.size() - pos - 12) return error = "chunk runs past the file", false;
    const uint8_t* type = &file[pos + 4];
    const uint8_t* data = &file[pos + 8];
    std::string t(reinterpret_cast<const char*>(type), 4);
    if (t == "IHDR") {
      if (length != 13) return error = "bad IHDR", false;
      width = static_cast<int>(BE32(data));
      height = static_cast<int>(BE32(data + 4));
      if (data[8] != 8 || data[10] != 0 || data[11] != 0 || data[12] != 0) return error = "unsupported form", false;
      channels = data[9] == 0 ? 1 : data[9] == 2 ? 3 : data[9] == 6 ? 4 : 0;
      if (!channels || width <= 0 || height <= 0 || width > 4096 || height > 4096)
        return error = "unsupported colour type or size", false;
    } else if (t == "IDAT") {
      idat.insert(idat.end(), data, data + length);
    } else if (t == "IEND") {
      ended = true;
    }
    pos += 12 + length;
  }
  if (!channels) return error = "no IHDR", false;
  const size_t stride = static_cast<size_t>(width) * channels;
  std::vector<uint8_t> raw((stride + 1) * height);
  uLongf rawSize = static_cast<uLongf>(raw.size());
  if (uncompress(raw.data(), &rawSize, idat.data(), static_cast<uLong>(idat.size())) != Z_OK ||
      rawSize != raw.size())
    return error = "bad image data", false;
  std::vector<uint8_t> prev(stride, 0), cur(stride);
  out.Width = width;
  out.Height = height;
  out.Pixels.assign(static_cast<size_t>(width) * height, 0);
  for (int y = 0; y < height; y++) {
    const uint8_t* line = &raw[y * (stride + 1)];
    const uint8_t filter = line[0];
    for (size_t i = 0; i < stride; i++) {
      int a = i >= size_t(channels) ? cur[i - channels] : 0, b = prev[i];
      int c = i >= size_t(channels) ? prev[i - channels] : 0;
      int v = line[1 + i];
      switch (filter) {
        case 0: break;
        case 1: v += a; break;
        case 2: v += b; break;
        case 3: v += (a + b) / 2; break;
        case 4: v += Paeth(a, b, c); break;
        default: return error = "bad filter", false;
      }
      cur[i] = static_cast<uint8_t>(v);
    }
    for (int x = 0; x < width; x++) {
      const uint8_t* p = &cur[static_cast<size_t>(x) * channels];
      uint32_t r = p[0], g = channels >= 3 ? p[1] : p[0], bl = channels >= 3 ? p[2] : p[0];
      out.Pixels[static_cast<size_t>(y) * width + x] = (r << 16) | (g << 8) | bl;
    }
    prev.swap(cur);
  }
  return true;
}

// The 256 x 224 picture in a 512 x 480 Super Famicom frame: every second
// pixel of every second row from firstRow (picture line 1 is row 16). Rows
// that are missing or null read as black.
inline std::vector<uint32_t> HalveSFCFrame(const uint32_t* const* rows, int rowCount, int firstRow = 16) {
  std::vector<uint32_t> out(256 * 224, 0);
  for (int y = 0; y < 224; y++) {
    int row = firstRow + 2 * y;
    if (row < 0 || row >= rowCount || rows[row] == nullptr) continue;
    for (int x = 0; x < 256; x++) out[y * 256 + x] = rows[row][2 * x];
  }
  return out;
}

// An expected picture's 8-bit component as the 5-bit value it shows: the
// nearest of the 32 steps of 0-255 (v x 31 / 255, rounded). This undoes both
// usual ways of widening 5 bits to 8 (c x 8 + c / 4, and c x 255 / 31), and
// reads the shared programs' pictures right: there component 30 stands as
// 248 beside 31 as 255, and cutting off the low 3 bits would read 248 as 31.
inline int Component5Bit(uint32_t v) { return static_cast<int>((v * 31 + 127) / 255); }

struct TScreenDiff {
  int Count = 0;
  int FirstX = -1, FirstY = -1;
};

// Compares 5-bit components. The frame's intensities are mapped back through
// the brightness row that produced them (the first component index giving
// that intensity); the expected picture's 8-bit components through
// Component5Bit.
inline TScreenDiff CompareScreens5Bit(const std::vector<uint32_t>& frame, const std::vector<uint32_t>& expected,
                                      const uint8_t* brightnessRow) {
  auto back = [brightnessRow](uint32_t v) {
    for (int c = 0; c < 32; c++)
      if (brightnessRow[c] == v) return c;
    return -1;
  };
  TScreenDiff d;
  for (size_t i = 0; i < frame.size() && i < expected.size(); i++) {
    for (int shift : {16, 8, 0}) {
      if (back((frame[i] >> shift) & 0xFF) != Component5Bit((expected[i] >> shift) & 0xFF)) {
        if (d.Count++ == 0) {
          d.FirstX = static_cast<int>(i % 256);
          d.FirstY = static_cast<int>(i / 256);
        }
        break;
      }
    }
  }
  if (frame.size() != expected.size()) d.Count += 1;
  return d;
}

}  // namespace testing_support
