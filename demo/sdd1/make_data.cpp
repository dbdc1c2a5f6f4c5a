// Writes the compressed block of the S-DD1 demo: 16 KB of four-plane tiles
// (512 tiles of 8 x 8 pixels in 16 colours: rings, stripes and checks that
// change from tile to tile), encoded by the test encoder in the four-plane
// arrangement. The demo's image carries the block at $C0:8000.
//   make_sdd1_data OUT
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/host_file.h"
#include "tests/support/sdd1_encoder.h"

namespace {

// Pixel (x, y) of tile t, 0-15.
uint8_t Pixel(int t, int x, int y) {
  switch (t & 3) {
    case 0: return static_cast<uint8_t>(((x - 4) * (x - 4) + (y - 4) * (y - 4) + t / 4) & 15);
    case 1: return static_cast<uint8_t>(((x + y + t / 4) >> 1) & 15);
    case 2: return static_cast<uint8_t>((((x >> 1) ^ (y >> 1)) & 1) ? (t / 4) & 15 : 0);
    default: return static_cast<uint8_t>(y < (t / 4) % 9 ? 3 : 12);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sdd1_data OUT\n");
    return 2;
  }
  // Four-plane tiles as the picture unit stores them: rows of planes 0/1,
  // then rows of planes 2/3.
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
  const std::vector<uint8_t> block = sdd1_encoder::Encode(tiles, sdd1_encoder::kFourPlanes, 0);
  if (block.size() > 0x8000) {
    std::fprintf(stderr, "the block takes %zu bytes, more than 32 KB\n", block.size());
    return 1;
  }
  if (!Host_WriteFileAtomic(argv[1], block.data(), block.size())) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
