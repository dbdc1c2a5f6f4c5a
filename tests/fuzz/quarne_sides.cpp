// Fuzzes quarne's side walk: any bytes are an image. A short input is also
// walked as four sides, each starting with the input, so that the walk over
// several sides is reached without 64 KB inputs.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tools/quarne/quarne.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FILE* out = std::fopen("/dev/null", "w");
  if (!out) std::abort();
  quarne_LoadImage(data, size);
  quarne_WalkSides(out);
  if (size > 0 && size < static_cast<size_t>(kFdsSideSize)) {
    std::vector<uint8_t> sides(kFdsImageSize, 0);
    for (int s = 0; s < kFdsSideCount; s++)
      std::copy(data, data + size, sides.begin() + s * kFdsSideSize);
    quarne_LoadImage(sides.data(), sides.size());
    quarne_WalkSides(out);
  }
  return 0;
}
