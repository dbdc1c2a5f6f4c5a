// The tiles the S-DD1 demo decodes every frame: 16 KB of four-plane tiles
// (512 tiles of 8 x 8 pixels in 16 colours: rings, stripes and checks that
// change from tile to tile), laid out as the picture unit stores them (rows
// of planes 0/1, then rows of planes 2/3). make_sdd1_data encodes them into
// the demo's block; the decoder's benchmark decodes the same block.
#pragma once

#include <cstdint>
#include <vector>

namespace sdd1_demo {

// Pixel (x, y) of tile t, 0-15.
inline uint8_t Pixel(int t, int x, int y) {
  switch (t & 3) {
    case 0: return static_cast<uint8_t>(((x - 4) * (x - 4) + (y - 4) * (y - 4) + t / 4) & 15);
    case 1: return static_cast<uint8_t>(((x + y + t / 4) >> 1) & 15);
    case 2: return static_cast<uint8_t>((((x >> 1) ^ (y >> 1)) & 1) ? (t / 4) & 15 : 0);
    default: return static_cast<uint8_t>(y < (t / 4) % 9 ? 3 : 12);
  }
}

inline std::vector<uint8_t> Tiles() {
  std::vector<uint8_t> tiles(16384);
  for (int t = 0; t < 512; t++) {
    for (int y = 0; y < 8; y++) {
      uint8_t planes[4] = {};
      for (int x = 0; x < 8; x++) {
        const uint8_t p = Pixel(t, x, y);
        for (int b = 0; b < 4; b++)
          if (p & (1 << b)) planes[b] = static_cast<uint8_t>(planes[b] | (0x80 >> x));
      }
      uint8_t* tile = tiles.data() + 32 * t;
      tile[2 * y] = planes[0];
      tile[2 * y + 1] = planes[1];
      tile[16 + 2 * y] = planes[2];
      tile[17 + 2 * y] = planes[3];
    }
  }
  return tiles;
}

}  // namespace sdd1_demo
