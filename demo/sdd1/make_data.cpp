// Writes the compressed block of the S-DD1 demo: its tiles
// (demo/sdd1/demo_tiles.h), encoded by the test encoder in the four-plane
// arrangement. The demo's image carries the block at $C0:8000.
//   make_sdd1_data OUT
#include <cstdint>
#include <cstdio>
#include <vector>

#include "demo/sdd1/demo_tiles.h"
#include "platform/host_file.h"
#include "tests/support/sdd1_encoder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sdd1_data OUT\n");
    return 2;
  }
  const std::vector<uint8_t> block = sdd1_encoder::Encode(sdd1_demo::Tiles(), sdd1_encoder::kFourPlanes, 0);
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
