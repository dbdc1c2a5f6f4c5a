/*
 * Builds a loaded image's slot file names and reads from a slot file only what the state manager
 * shows. BaseName feeds FileName. ReadInfo reads at most one chunk header plus the information
 * block and passes those bytes to InfoFromBytes. ReadThumbnail reads chunk headers one by one at
 * file offsets, and never loads the whole file.
 */
#include "brovel/shell/state_slots.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "frame/common.h"
#include "platform/host_file.h"

namespace brovel {

namespace {

// The most ReadInfo ever needs: the first chunk header and the block after it.
constexpr uint32_t kInfoFileBytes = kStateChunkHeaderSize + kStateFileInfoSize;

}  // namespace

std::string StateSlots_BaseName(const std::string& imagePath, const std::string& folder) {
  if (imagePath.empty()) return std::string();
  const size_t slash = imagePath.find_last_of('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  std::string base;
  if (folder.empty()) {
    base = imagePath;
  } else {
    base = folder;
    if (base.back() != '/') base += '/';
    base += imagePath.substr(nameStart);
  }
  // The extension is what follows the name's last dot.
  const size_t baseSlash = base.find_last_of('/');
  // For "/roms/game.sfc" with folder "/st" the base is "/st/game.", and with no folder it is
  // "/roms/game."; a dot before the last slash, as in "/a.b/game", is no extension and gives
  // "/a.b/game.".
  const size_t dot = base.find_last_of('.');
  if (dot != std::string::npos && (baseSlash == std::string::npos || dot > baseSlash)) base.resize(dot);
  return base + ".";
}

std::string StateSlots_SlotText(uint32_t slot) {
  char text[8];
  // The slot is taken modulo 100, so slot 105 gives "S05".
  std::snprintf(text, sizeof(text), "S%02u", slot % kStateSlotCount);
  return text;
}

std::string StateSlots_FileName(const std::string& base, uint32_t slot) {
  if (base.empty()) return std::string();
  return base + StateSlots_SlotText(slot);
}

bool StateSlots_InfoFromBytes(const uint8_t* data, size_t size, TStateFileInfo& info) {
  info = TStateFileInfo{};
  if (size < 4 || std::memcmp(data, "BPS2", 4) != 0) return false;
  uint8_t block[kStateFileInfoSize] = {};
  // The signature needs only 4 bytes; a file of 8 bytes or fewer copies nothing and the block
  // stays all zeros.
  if (size > kStateChunkHeaderSize) {
    const size_t have = size - kStateChunkHeaderSize;
    std::memcpy(block, data + kStateChunkHeaderSize, have < kStateFileInfoSize ? have : kStateFileInfoSize);
  }
  info = StateFile_GetInfo(block);
  return true;
}

bool StateSlots_ReadInfo(const std::string& file, TStateFileInfo& info) {
  info = TStateFileInfo{};
  if (file.empty()) return false;
  uint8_t head[kInfoFileBytes];
  size_t got = 0;
  if (Host_ReadFile(file, head, sizeof(head), got) != HOST_READ_OK) return false;
  return StateSlots_InfoFromBytes(head, got, info);
}

std::string StateSlots_FieldText(const char* field, size_t size) {
  const void* zero = std::memchr(field, 0, size);
  return std::string(field, zero ? static_cast<const char*>(zero) - field : size);
}

std::string StateSlots_VersionText(const TStateFileInfo& info) {
  char text[16];
  std::snprintf(text, sizeof(text), "%u.%02u", info.VersionMajor, info.VersionMinor);
  return text;
}

bool StateSlots_ReadThumbnail(const std::string& file, uint8_t* out) {
  uint64_t size = 0;
  if (file.empty() || Host_FileSize(file, size) != HOST_READ_OK) return false;
  uint64_t at = 0;
  // The walk stops once fewer than 8 bytes remain for a header; the offset is 64-bit, so adding a
  // 32-bit length cannot wrap.
  while (at + kStateChunkHeaderSize <= size) {
    uint8_t header[kStateChunkHeaderSize];
    size_t got = 0;
    if (Host_ReadFilePart(file, at, header, sizeof(header), got) != HOST_READ_OK || got != sizeof(header))
      return false;
    const uint32_t length = Common_GetLE32(header + 4);
    if (std::memcmp(header, "SBMP", 4) == 0) {
      uint8_t shape[8];
      if (Host_ReadFilePart(file, at + kStateChunkHeaderSize, shape, sizeof(shape), got) != HOST_READ_OK ||
          got != sizeof(shape))
        return false;
      // Another size ends the search with false rather than skipping on, so a later SBMP chunk is
      // never tried.
      if (Common_GetLE32(shape) != kThumbWidth || Common_GetLE32(shape + 4) != kThumbHeight) return false;
      // Read aside first, so a thumbnail cut short leaves out as it was.
      std::vector<uint8_t> rows(kThumbBytes);
      if (Host_ReadFilePart(file, at + kStateChunkHeaderSize + sizeof(shape), rows.data(), rows.size(), got) !=
              HOST_READ_OK ||
          got != rows.size())
        return false;
      std::memcpy(out, rows.data(), rows.size());
      return true;
    }
    // Length 0 ends the walk with no thumbnail, although the next header would lie 8 bytes on.
    if (length == 0) return false;
    at += kStateChunkHeaderSize + static_cast<uint64_t>(length);
  }
  return false;
}

}  // namespace brovel
