// The public 65816 test programs, run headless through the loader and the
// frame loop. One row per program: its image under the shared test-program
// folder, a frame limit, how it reports and what it must report.
//
// How they report (both through video memory, read from the picture unit's
// VRAM array, not through the bus):
// - TileMap: text in the BG1 tile map, VRAM words $7C00-$7FFF, the low byte
//   of each word an ASCII code; every check prints PASS or FAIL and the
//   program ends in a jump or branch to itself. The map is sampled after
//   every frame: FAIL must never appear, and the row pins the count of PASS
//   on the last page (the totals over all pages are in the comments).
// - ScreenText: the program prints "Passed" or "Failed" (with a code); the
//   low bytes of all VRAM words are searched for the text.
//
// These programs need the picture unit's VRAM ports ($2116-$2119) and its
// VRAM array SFCVRAM. Until the picture unit is linked in, SFCVRAM is not
// defined and every row is skipped with a message saying so.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

#include "frame/trace.h"
#include "loader/gamepak.h"
#include "sfc/sfc_cpu.h"
#include "sfc/sfc_ppu.h"
#include "shell/frameloop.h"
#include "tests/support/test_support.h"


namespace {

enum TReport { TileMap, ScreenText };

struct TProgram {
  const char* Path;  // below <testroms>/sfc/
  uint32_t Frames;   // limit
  TReport Report;
  int Passes;        // TileMap: PASS count expected
  const char* Text;  // ScreenText: the text expected
};

// clang-format off
const TProgram kPrograms[] = {
    {"peterlemon-cputest-65816/CPUADC.sfc", 1200, TileMap, 8, nullptr},   // 120 in all
    {"peterlemon-cputest-65816/CPUAND.sfc", 1200, TileMap, 4, nullptr},   // 60
    {"peterlemon-cputest-65816/CPUASL.sfc", 1200, TileMap, 4, nullptr},   // 20
    {"peterlemon-cputest-65816/CPUBIT.sfc", 1200, TileMap, 4, nullptr},   // 36
    {"peterlemon-cputest-65816/CPUBRA.sfc", 1200, TileMap, 10, nullptr},  // 10
    {"peterlemon-cputest-65816/CPUCMP.sfc", 1200, TileMap, 4, nullptr},   // 84
    {"peterlemon-cputest-65816/CPUDEC.sfc", 1200, TileMap, 4, nullptr},   // 28
    {"peterlemon-cputest-65816/CPUEOR.sfc", 1200, TileMap, 4, nullptr},   // 60
    {"peterlemon-cputest-65816/CPUINC.sfc", 1200, TileMap, 4, nullptr},   // 28
    {"peterlemon-cputest-65816/CPUJMP.sfc", 1200, TileMap, 8, nullptr},   // 8
    {"peterlemon-cputest-65816/CPULDR.sfc", 1200, TileMap, 4, nullptr},   // 100
    {"peterlemon-cputest-65816/CPULSR.sfc", 1200, TileMap, 4, nullptr},   // 20
    {"blargg-snes-adc-sbc/test_adc.smc", 1500, ScreenText, 0, "Passed"},
    {"blargg-snes-adc-sbc/test_adc_16.smc", 1500, ScreenText, 0, "Passed"},
    {"blargg-snes-adc-sbc/test_sbc.smc", 1500, ScreenText, 0, "Passed"},
    {"blargg-snes-adc-sbc/test_sbc_16.smc", 1500, ScreenText, 0, "Passed"},
};
// clang-format on

// The picture unit's video memory: the low bytes of the 32768 words, then
// the high bytes.
uint8_t* VRAMArray() { return SFCVRAM; }

// A jump or branch to its own address: two opcode fetches in a row at the
// same PB:PC.
uint32_t LastFetch = 0xFFFFFFFF;
bool SelfLoop = false;
void WatchFetch() {
  uint32_t at = (static_cast<uint32_t>(SFCCPU.R.PB) << 16) | SFCCPU.R.PC;
  if (at == LastFetch) SelfLoop = true;
  LastFetch = at;
}

std::string TileMapText() {
  std::string text;
  for (uint32_t w = 0x7C00; w < 0x8000; w++) {
    uint8_t c = VRAMArray()[w & 0x7FFF];
    text += std::isprint(c) ? static_cast<char>(c) : ' ';
  }
  return text;
}

std::string AllText() {
  std::string text;
  for (uint32_t w = 0; w < 0x8000; w++) {
    uint8_t c = VRAMArray()[w];
    text += std::isprint(c) ? static_cast<char>(c) : ' ';
  }
  return text;
}

int Count(const std::string& text, const std::string& word) {
  int n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) n++;
  return n;
}

class SFCPrograms : public testing::TestWithParam<TProgram> {};

TEST_P(SFCPrograms, Reports) {
  const TProgram& p = GetParam();
  std::string root = testing_support::TestRomsFolder();
  if (root.empty()) MORVANE_TESTROMS_MISSING("the shared test programs are not present");
  std::string image = root + "/sfc/" + p.Path;
  if (!testing_support::FileExists(image)) MORVANE_TESTROMS_MISSING(image << " is not present");
  testing_support::TempFolders temp;
  ASSERT_TRUE(GamePak_Load(image));
  // Video memory keeps what the last program left (no "sfc/vram.bin" here).
  std::memset(VRAMArray(), 0, 0x10000);
  SFC_TraceHook = WatchFetch;
  LastFetch = 0xFFFFFFFF;
  SelfLoop = false;
  std::string text;
  int failsSeen = 0;
  for (uint32_t frame = 0; frame < p.Frames; frame++) {
    Main_RunFrame();
    if (p.Report == TileMap) {
      failsSeen += Count(TileMapText(), "FAIL");
      if (SelfLoop) break;
    }
    if (p.Report == ScreenText) {
      text = AllText();
      if (text.find("Passed") != std::string::npos || text.find("Failed") != std::string::npos) break;
    }
  }
  SFC_TraceHook = Dbg_NoTrace;
  if (p.Report == TileMap) {
    text = TileMapText();
    EXPECT_TRUE(SelfLoop) << p.Path << ": never reached its final loop";
    EXPECT_EQ(failsSeen, 0) << p.Path << ": " << text;
    EXPECT_EQ(Count(text, "PASS"), p.Passes) << p.Path << ": " << text;
  } else {
    EXPECT_NE(text.find(p.Text), std::string::npos) << p.Path << ": " << text;
    EXPECT_EQ(text.find("Failed"), std::string::npos) << p.Path << ": " << text;
  }
}

std::string RowName(const testing::TestParamInfo<TProgram>& info) {
  std::string name = info.param.Path;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Table, SFCPrograms, testing::ValuesIn(kPrograms), RowName);

}  // namespace
