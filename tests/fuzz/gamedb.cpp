// Fuzzes the game database reader: the input is the "morvane.db" of the
// program folder. It is looked up by the key of its first record (so that
// the pool is read), by a key that is not in it, and every text of the
// record found is formatted.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "frame/common.h"
#include "frame/gamedb.h"

namespace {

std::string dbFile;
std::string folder;  // removed again at exit

void RemoveTemp() {
  std::remove(dbFile.c_str());
  rmdir(folder.c_str());
}

void Setup() {
  char tmpl[] = "/tmp/morvane-fuzz-gamedb-XXXXXX";
  const char* dir = mkdtemp(tmpl);
  if (!dir) std::abort();
  folder = dir;
  std::atexit(RemoveTemp);
  Common_SetProgramFolder(std::string(dir) + "/");
  dbFile = ProgramFolder + "morvane.db";
}

void FormatEverything() {
  const TGameDBRecord& r = GameDBRecord;
  TShortStr out;
  GameDB_PoolString(r.NameOffset, out);
  GameDB_PoolString(r.DeveloperOffset, out);
  GameDB_PoolString(r.PublisherOffset, out);
  // Offsets around the end of the pool.
  for (int32_t d = -2; d <= 2; d++) GameDB_PoolString(static_cast<int32_t>(GameDBPoolSize) + d, out);
  GameDB_NormalizeCode(out, sizeof(r.BoardName), r.BoardName);
  GameDB_YearText(r.ReleaseDate, out);
  GameDB_DateText(r.ReleaseDate, out);
  GameDB_PlayersText(r.Players, out);
  GameDB_GenreText(r.Genre, out);
  GameDB_PriceText(r.Price, out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (Setup(), true);
  (void)ready;
  FILE* f = std::fopen(dbFile.c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  uint32_t crc = 0, length = 0;
  if (size >= kGameDBHeaderSize + 8) {
    crc = Common_GetLE32(data + kGameDBHeaderSize);
    length = Common_GetLE32(data + kGameDBHeaderSize + 4);
  }
  if (GameDB_Lookup(crc, length)) FormatEverything();
  if (GameDB_Lookup(crc ^ 0x5A5A5A5A, length + 1)) FormatEverything();
  return 0;
}
