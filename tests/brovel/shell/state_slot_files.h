// Slot files built in the tests: a "BPS2" information block and chunks
// (an "SBMP" thumbnail of any size, others by tag), as the state manager
// finds them in the states folder.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "brovel/core/state_file.h"
#include "frame/common.h"

namespace brovel_slot_files {

using Bytes = std::vector<uint8_t>;

inline Bytes Chunk(const char* tag, const Bytes& body) {
  Bytes chunk(8 + body.size());
  std::memcpy(chunk.data(), tag, 4);
  Common_PutLE32(chunk.data() + 4, static_cast<uint32_t>(body.size()));
  std::copy(body.begin(), body.end(), chunk.begin() + 8);
  return chunk;
}

inline Bytes Info(const std::string& description, const std::string& author, uint8_t major = 1, uint8_t minor = 2,
                  uint32_t date = 0x5A8F6B2Cu) {
  brovel::TStateFileInfo info{};
  info.VersionMajor = major;
  info.VersionMinor = minor;
  std::memcpy(info.Product, "Super Brovel <Personal Edition>", 31);
  std::memcpy(info.Description, description.data(), std::min<size_t>(description.size(), 64));
  std::memcpy(info.Author, author.data(), std::min<size_t>(author.size(), 32));
  info.FileDate = date;
  Bytes body(brovel::kStateFileInfoSize);
  brovel::StateFile_PutInfo(info, body.data());
  return Chunk("BPS2", body);
}

// The pixel bytes of a thumbnail: each byte tells its place.
inline uint8_t ThumbByte(uint32_t i) { return static_cast<uint8_t>(i * 7 + (i >> 9)); }

inline Bytes Thumbnail(uint32_t width, uint32_t height) {
  Bytes body(8 + width * height * 3);
  Common_PutLE32(body.data(), width);
  Common_PutLE32(body.data() + 4, height);
  for (uint32_t i = 0; i < width * height * 3; i++) body[8 + i] = ThumbByte(i);
  return Chunk("SBMP", body);
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

}  // namespace brovel_slot_files
