// Fuzzes the state-file reader: the input is written as the state file of an
// image and read back into a few registered blocks of odd sizes, two of them
// sharing a tag, whose after-load hooks use what was read as indices.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "frame/console.h"
#include "frame/folders.h"
#include "frame/state.h"

namespace {

uint8_t one[1];
uint8_t odd[7];
uint8_t twin1[13];
uint8_t twin2[5];
uint8_t big[301];
uint8_t empty[1];
uint8_t table[64];
TStateBlock blockOne, blockOdd, blockTwin1, blockTwin2, blockBig, blockEmpty;
uint32_t checksum;

void NoSink(const TShortStr&, bool, uint8_t) {}

// Hooks as a chip would write them: indices read from the state are masked
// before they are used.
void AfterOdd() { checksum += table[odd[3] & 63]; }
void AfterBig() {
  for (uint8_t b : big) checksum += table[b & 63];
}
void AfterTwin() { checksum += twin1[twin2[0] % sizeof(twin1)]; }

std::string stateFile;
std::string folder;  // removed again at exit

void RemoveTemp() {
  std::remove(stateFile.c_str());
  rmdir(folder.c_str());
}

void Setup() {
  Console_SetSink(NoSink);
  char tmpl[] = "/tmp/morvane-fuzz-state-XXXXXX";
  const char* dir = mkdtemp(tmpl);
  if (!dir) std::abort();
  folder = dir;
  std::atexit(RemoveTemp);
  BreakpointsFolder = std::string(dir) + "/";
  stateFile = BreakpointsFolder + "game.bps";
  State_ClearBlocks();
  State_InitBlock(blockOne, "ONE ", one, sizeof(one));
  State_InitBlock(blockOdd, "ODD7", odd, sizeof(odd), AfterOdd);
  State_InitBlock(blockTwin1, "TWIN", twin1, sizeof(twin1), AfterTwin);
  State_InitBlock(blockTwin2, "TWIN", twin2, sizeof(twin2), AfterTwin);
  State_InitBlock(blockBig, "BIG ", big, sizeof(big), AfterBig);
  State_InitBlock(blockEmpty, "NONE", empty, 0);
  for (TStateBlock* b : {&blockOne, &blockOdd, &blockTwin1, &blockTwin2, &blockBig, &blockEmpty})
    State_RegisterBlock(*b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (Setup(), true);
  (void)ready;
  FILE* f = std::fopen(stateFile.c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  State_LoadFile("/somewhere/game.sfc");
  return 0;
}
