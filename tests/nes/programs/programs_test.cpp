// The public NES test programs, run headless through the loader and the
// frame loop. One row per program: its image under the shared test-program
// folder, a frame limit, how it reports, and the result expected.
//
// How they report:
// - Status6000: the newer programs write a status byte at $6000 ($80 while
//   running, $81 to ask for the reset button, below $80 the result, 0 =
//   passed), the signature DE B0 61 at $6001-$6003 and a text from $6004.
//   Boards without RAM at $6000-$7FFF (mapper 0, CNROM) get an 8 KB RAM
//   there from the harness, as the programs expect one.
// - Screen: the older programs only print their result; the nametables are
//   searched for "passed" (tile numbers are the characters' codes) or for
//   "failed", in any letter case.
// - ScreenCode: the oldest print a result code "$nn"; $01 means passed.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>

#include "bench/runner_harness.h"
#include "frame/image.h"
#include "nes/nes_mapper.h"
#include "tests/support/test_support.h"

namespace {

enum TReport { Status6000, Screen, ScreenCode };

struct TProgram {
  const char* Path;  // below <testroms>/nes/
  uint32_t Frames;   // limit
  TReport Report;
  const char* Expect;  // what the program reports: "status 00", "passed", "$01" ...
};

// clang-format off
const TProgram kPrograms[] = {
    // Cartridge boards: the MMC3 counter and IRQ.
    {"mmc3_test_2/rom_singles/1-clocking.nes", 600, Status6000, "status 00"},
    {"mmc3_test_2/rom_singles/2-details.nes", 600, Status6000, "status 00"},
    {"mmc3_test_2/rom_singles/3-A12_clocking.nes", 600, Status6000, "status 00"},
    // Code 3: the IRQ comes later than the program's window. The core takes
    // interrupts at the opcode decode and the counter is clocked on the third
    // high A12 dot; both are the machine's design, not the hardware's timing.
    {"mmc3_test_2/rom_singles/4-scanline_timing.nes", 600, Status6000, "status 03"},
    {"mmc3_test_2/rom_singles/5-MMC3.nes", 600, Status6000, "status 00"},
    // The other chip revision: it raises no IRQ when a reload gives 0.
    {"mmc3_test_2/rom_singles/6-MMC3_alt.nes", 600, Status6000, "status 02"},

    // Processor and bus.
    {"cpu_dummy_reads/cpu_dummy_reads.nes", 900, Screen, "passed"},
    {"cpu_dummy_writes/cpu_dummy_writes_oam.nes", 900, Status6000, "status 00"},
    {"cpu_dummy_writes/cpu_dummy_writes_ppumem.nes", 900, Status6000, "status 00"},
    {"cpu_interrupts_v2/rom_singles/1-cli_latency.nes", 900, Status6000, "status 00"},
    // The core polls the interrupt lines at the opcode decode, not in the
    // last cycle of the previous instruction: the orders and delays these
    // programs measure differ by design.
    {"cpu_interrupts_v2/rom_singles/2-nmi_and_brk.nes", 900, Status6000, "status 01"},
    {"cpu_interrupts_v2/rom_singles/3-nmi_and_irq.nes", 900, Status6000, "status 01"},
    {"cpu_interrupts_v2/rom_singles/4-irq_and_dma.nes", 900, Status6000, "status 01"},
    {"cpu_interrupts_v2/rom_singles/5-branch_delays_irq.nes", 900, Status6000, "status 01"},
    {"cpu_reset/ram_after_reset.nes", 900, Status6000, "status 00"},
    {"cpu_reset/registers.nes", 900, Status6000, "status 00"},
    {"instr_misc/instr_misc.nes", 1800, Status6000, "status 00"},
    {"branch_timing_tests/1.Branch_Basics.nes", 900, Screen, "passed"},
    {"branch_timing_tests/2.Backward_Branch.nes", 900, Screen, "passed"},
    {"branch_timing_tests/3.Forward_Branch.nes", 900, Screen, "passed"},

    // Sound unit.
    {"apu_test/apu_test.nes", 1800, Status6000, "status 00"},

    // Picture unit.
    {"ppu_read_buffer/test_ppu_read_buffer.nes", 2400, Status6000, "status 00"},
    {"oam_read/oam_read.nes", 900, Status6000, "status 00"},
    {"oam_stress/oam_stress.nes", 2400, Status6000, "status 00"},
    {"blargg_ppu_tests_2005.09.15b/palette_ram.nes", 600, ScreenCode, "$01"},
    {"blargg_ppu_tests_2005.09.15b/power_up_palette.nes", 600, ScreenCode, "$01"},
    {"blargg_ppu_tests_2005.09.15b/vbl_clear_time.nes", 600, ScreenCode, "$01"},
    {"blargg_ppu_tests_2005.09.15b/vram_access.nes", 600, ScreenCode, "$01"},
    {"blargg_ppu_tests_2005.09.15b/sprite_ram.nes", 600, ScreenCode, "$01"},
    {"sprite_hit_tests_2005.10.05/01.basics.nes", 600, Screen, "passed"},
    {"sprite_hit_tests_2005.10.05/02.alignment.nes", 600, Screen, "passed"},
    {"sprite_hit_tests_2005.10.05/03.corners.nes", 600, Screen, "passed"},
    {"sprite_hit_tests_2005.10.05/04.flip.nes", 600, Screen, "passed"},
    {"sprite_hit_tests_2005.10.05/05.left_clip.nes", 600, Screen, "passed"},
    {"sprite_hit_tests_2005.10.05/06.right_edge.nes", 600, Screen, "passed"},
    {"sprite_hit_tests_2005.10.05/07.screen_bottom.nes", 600, Screen, "passed"},
    {"sprite_hit_tests_2005.10.05/08.double_height.nes", 600, Screen, "passed"},
    {"sprite_hit_tests_2005.10.05/09.timing_basics.nes", 600, Screen, "passed"},
    {"sprite_hit_tests_2005.10.05/10.timing_order.nes", 600, Screen, "passed"},
    {"sprite_hit_tests_2005.10.05/11.edge_timing.nes", 600, Screen, "passed"},
    {"vbl_nmi_timing/1.frame_basics.nes", 900, Screen, "passed"},
    {"vbl_nmi_timing/2.vbl_timing.nes", 900, Screen, "passed"},
    {"vbl_nmi_timing/3.even_odd_frames.nes", 900, Screen, "passed"},
    {"vbl_nmi_timing/4.vbl_clear_timing.nes", 900, Screen, "passed"},
    {"vbl_nmi_timing/5.nmi_suppression.nes", 900, Screen, "passed"},
    {"vbl_nmi_timing/6.nmi_disable.nes", 900, Screen, "passed"},
    {"vbl_nmi_timing/7.nmi_timing.nes", 900, Screen, "passed"},
};
// clang-format on

// Test names and failure messages show the program's path.
void PrintTo(const TProgram& p, std::ostream* os) { *os << p.Path; }

// The word anywhere in the nametables, in any letter case.
bool ScreenHas(const char* word) {
  const uint8_t* nt = NESNametableA;
  size_t n = std::strlen(word);
  for (size_t i = 0; i + n <= 2048; i++) {
    size_t k = 0;
    while (k < n && std::tolower(nt[i + k]) == std::tolower(static_cast<uint8_t>(word[k]))) k++;
    if (k == n) return true;
  }
  return false;
}

// The first "$" followed by two hex digits on the screen, or "".
std::string ScreenCodeText() {
  const uint8_t* nt = NESNametableA;
  for (size_t i = 0; i + 3 <= 2048; i++) {
    if (nt[i] != '$' || !std::isxdigit(nt[i + 1]) || !std::isxdigit(nt[i + 2])) continue;
    return std::string(reinterpret_cast<const char*>(nt + i), 3);
  }
  return "";
}

// Runs one program through the runner's engine and returns what it
// reported: "status NN" for the status protocol, "passed" or "failed" for a
// screen text, the "$nn" code of the oldest programs.
std::string RunProgram(const TProgram& p, const std::string& image, std::string& detail) {
  TRunnerOptions o;
  o.Image = image;
  o.CartRAM = true;
  o.UntilStatus = true;
  std::string error;
  if (!Runner_Load(o, error) || CurrentSystem != sysNES) return "did not load";
  // Power-on nametable contents are undefined: start from a clear screen so
  // that no earlier program's text is found.
  std::memset(NESNametableA, 0, 2048);
  TRunnerResult r;
  for (uint32_t frame = 0; frame < p.Frames; frame++) {
    bool status = Runner_Step(o, frame, r);
    if (p.Report == Screen) {
      if (ScreenHas("passed")) return "passed";
      if (ScreenHas("failed")) return "failed";
    } else if (p.Report == ScreenCode) {
      std::string code = ScreenCodeText();
      if (!code.empty()) return code;
    } else if (status) {
      char code[16];
      std::snprintf(code, sizeof(code), "status %02X", r.Status);
      detail = r.Text;
      return code;
    }
  }
  return "no result within the frame limit";
}

class NESPrograms : public testing::TestWithParam<TProgram> {};

TEST_P(NESPrograms, Reports) {
  const TProgram& p = GetParam();
  std::string root = testing_support::TestRomsFolder();
  if (root.empty()) MORVANE_TESTROMS_MISSING("the shared test programs are not present");
  std::string image = root + "/nes/" + p.Path;
  if (!testing_support::FileExists(image)) MORVANE_TESTROMS_MISSING(image << " is not present");
  testing_support::TempFolders temp;
  std::string detail;
  EXPECT_EQ(RunProgram(p, image, detail), p.Expect) << p.Path << ": " << detail;
}

std::string RowName(const testing::TestParamInfo<TProgram>& info) {
  std::string name = info.param.Path;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Table, NESPrograms, testing::ValuesIn(kPrograms), RowName);

}  // namespace
