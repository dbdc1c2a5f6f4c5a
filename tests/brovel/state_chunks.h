// The chunks of a Super Brovel state file as tests edit them: where a
// chunk's body lies, and a file without some chunks (as an earlier build
// wrote it).
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "frame/common.h"

namespace brovel_test {

// Where the body of a chunk starts in a state file; 0 when it has none.
inline size_t StateChunkBody(const std::vector<uint8_t>& file, const char* tag) {
  size_t at = 8 + Common_GetLE32(file.data() + 4);
  while (at + 8 <= file.size()) {
    if (std::memcmp(file.data() + at, tag, 4) == 0) return at + 8;
    at += 8 + Common_GetLE32(file.data() + at + 4);
  }
  return 0;
}

inline std::vector<uint8_t> WithoutStateChunks(std::vector<uint8_t> file, std::initializer_list<const char*> tags) {
  for (const char* tag : tags) {
    const size_t body = StateChunkBody(file, tag);
    if (!body) continue;
    const size_t end = body + Common_GetLE32(file.data() + body - 4);
    file.erase(file.begin() + static_cast<long>(body - 8), file.begin() + static_cast<long>(end));
  }
  return file;
}

}  // namespace brovel_test
