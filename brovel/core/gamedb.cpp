/*
 * Finds an image's entry in the game database by size and CRC-32: reads the count, scans the index
 * in blocks of up to 256 entries, and on the first match seeks to its record and takes its value.
 */
#include "brovel/core/gamedb.h"

#include <cstdio>

#include "brovel/core/settings.h"
#include "frame/common.h"
#include "platform/host.h"

namespace brovel {

void Cart_LookupDatabase(uint32_t crc, uint32_t size, uint8_t* record, int32_t& value) {
  value = -1;
  const std::string path = Settings_ProgramFolder() + kGameDbFileName;
  FILE* f = Host_OpenRegularFile(path);
  if (!f) return;
  uint8_t head[4];
  if (std::fread(head, 1, 4, f) == 4) {
    const uint32_t count = Common_GetLE32(head);
    // Record offsets count from the end of the index: with 3 entries the record area starts at 4 +
    // 16 * 3 = 52.
    const uint64_t recordArea = 4 + static_cast<uint64_t>(kGameDbIndexEntrySize) * count;
    // The index is read in blocks; an index that ends early matches no more.
    uint8_t block[kGameDbIndexEntrySize * 256];
    uint32_t left = count;
    bool found = false;
    while (left > 0 && !found) {
      const uint32_t want = left < 256 ? left : 256;
      const size_t got = std::fread(block, kGameDbIndexEntrySize, want, f);
      for (size_t i = 0; i < got; i++) {
        const uint8_t* entry = block + i * kGameDbIndexEntrySize;
        if (Common_GetLE32(entry) != size || Common_GetLE32(entry + 4) != crc) continue;
        const uint64_t at = recordArea + Common_GetLE32(entry + 8);
        // Zeroed first, so a failed seek or a file ending inside the record leaves zeros.
        Common_ZeroBytes(record, kGameDbRecordSize);
        if (fseeko(f, static_cast<off_t>(at), SEEK_SET) == 0) (void)std::fread(record, 1, kGameDbRecordSize, f);
        value = static_cast<int32_t>(Common_GetLE32(entry + 12));
        found = true;
        break;
      }
      // A short block means the file ended.
      if (got < want) break;
      left -= want;
    }
  }
  std::fclose(f);
}

}  // namespace brovel
