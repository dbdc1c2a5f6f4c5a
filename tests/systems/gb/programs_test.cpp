// The public Game Boy test programs (<testroms>/gb/), run headless through
// the loader and the frame loop: one row per program with its frame limit
// and the result expected. A program that the machine knowingly fails is
// pinned to the status and text it reports, so a program that did not load
// or never reported fails its row.
//
// The shared folder is absent on some clones: the rows skip then, except
// under CI (CI=true), where its absence fails.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "loader/gamepak.h"
#include "shell/frameloop.h"
#include "tests/support/test_support.h"
#include "bench/runner_harness.h"

namespace {

struct TProgram {
  const char* Path;     // below <testroms>/gb/
  uint32_t Frames;      // limit
  int Status;           // expected status (0 = passed; 0x80 = still running at the limit)
  const char* Text;     // a piece of the reported text that must be there ("" = anything)
  const char* Reason;   // why the machine differs, for a status other than 0
};

// clang-format off
const TProgram kPrograms[] = {
    {"halt_bug.gb", 1200, 0, "halt bug", ""},
    {"dmg_sound/rom_singles/01-registers.gb", 200, 0, "", ""},
    {"dmg_sound/rom_singles/02-len ctr.gb", 1200, 0, "", ""},
    {"dmg_sound/rom_singles/03-trigger.gb", 1200, 0, "", ""},
    {"dmg_sound/rom_singles/04-sweep.gb", 300, 3, "If shift=0, doesn't calculate on trigger",
     "the sound unit computes a sweep step only when the shift is above 0; the chip also "
     "computes (and may turn the channel off) with shift 0"},
    {"dmg_sound/rom_singles/05-sweep details.gb", 300, 4,
     "Exiting negate mode after calculation disables channel",
     "the sound unit has no negate-mode exit rule"},
    {"dmg_sound/rom_singles/06-overflow on trigger.gb", 300, 0, "", ""},
    {"dmg_sound/rom_singles/07-len sweep period sync.gb", 120, 0x80, "07-len sweep period sync",
     "waits for a sweep overflow with shift 0, which the sound unit never computes: no result"},
    {"dmg_sound/rom_singles/08-len ctr during power.gb", 300, 0, "", ""},
    {"dmg_sound/rom_singles/09-wave read while on.gb", 300, 1, "Failed",
     "the sound unit returns the byte under the play position at any time; the DMG answers "
     "only in the cycle the channel reads it"},
    {"dmg_sound/rom_singles/10-wave trigger while on.gb", 300, 1, "Failed",
     "the sound unit has no wave RAM corruption on a trigger while playing"},
    {"dmg_sound/rom_singles/11-regs after power.gb", 300, 0, "", ""},
    {"dmg_sound/rom_singles/12-wave write while on.gb", 300, 1, "Failed",
     "the sound unit writes the addressed wave byte at any time"},
    {"oam_bug/rom_singles/1-lcd_sync.gb", 200, 0, "", ""},
    {"oam_bug/rom_singles/2-causes.gb", 200, 2, "LD DE,$FE00 : INC DE",
     "the picture unit has no OAM corruption bug"},
    {"oam_bug/rom_singles/3-non_causes.gb", 300, 0, "", ""},
    {"oam_bug/rom_singles/4-scanline_timing.gb", 200, 3, "INC DE at first corruption",
     "no OAM corruption bug"},
    {"oam_bug/rom_singles/5-timing_bug.gb", 200, 2, "Should corrupt at beginning of first scanline",
     "no OAM corruption bug"},
    {"oam_bug/rom_singles/6-timing_no_bug.gb", 200, 0, "", ""},
    {"oam_bug/rom_singles/7-timing_effect.gb", 900, 1, "Failed", "no OAM corruption bug"},
    {"oam_bug/rom_singles/8-instr_effect.gb", 200, 2, "INC/DEC rp pattern is wrong",
     "no OAM corruption bug"},
};
// clang-format on

void PrintTo(const TProgram& p, std::ostream* os) { *os << p.Path; }

// Runs one program through the runner's engine until it reports; the
// status is 0x80 when it never did within the frame limit.
int RunProgram(const TProgram& p, const std::string& image, bool& loaded, std::string& text) {
  TRunnerOptions o;
  o.Image = image;
  o.Frames = p.Frames;
  o.UntilStatus = true;
  std::string error;
  loaded = Runner_Load(o, error) && CurrentSystem == sysDMG;
  if (!loaded) return 0x80;
  TRunnerResult r;
  Runner_RunFrames(o, r);
  text = r.Text;
  return r.StatusFound ? r.Status : 0x80;
}

class GBPrograms : public testing::TestWithParam<TProgram> {};

TEST_P(GBPrograms, Reports) {
  const TProgram& p = GetParam();
  const std::string root = testing_support::TestRomsFolder();
  if (root.empty()) MORVANE_TESTROMS_MISSING("the shared test programs are not present");
  const std::string image = root + "/gb/" + p.Path;
  ASSERT_TRUE(testing_support::FileExists(image)) << image;
  testing_support::TempFolders temp;
  bool loaded = false;
  std::string text;
  const int status = RunProgram(p, image, loaded, text);
  ASSERT_TRUE(loaded) << p.Path << " did not load";
  EXPECT_EQ(status, p.Status) << p.Path << ": " << text << "\n" << p.Reason;
  EXPECT_NE(text.find(p.Text), std::string::npos) << p.Path << ": " << text;
}

std::string RowName(const testing::TestParamInfo<TProgram>& info) {
  std::string name = info.param.Path;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Table, GBPrograms, testing::ValuesIn(kPrograms), RowName);

}  // namespace
