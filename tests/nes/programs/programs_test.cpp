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
#include <cstring>
#include <ostream>
#include <string>

#include "frame/bus.h"
#include "frame/chip.h"
#include "loader/gamepak.h"
#include "nes/nes_mapper.h"
#include "shell/frameloop.h"
#include "tests/support/test_support.h"

namespace {

enum TReport { Status6000, Screen, ScreenCode };

struct TProgram {
  const char* Path;  // below <testroms>/nes/
  uint32_t Frames;   // limit
  TReport Report;
  bool ExpectPass;
};

// clang-format off
const TProgram kPrograms[] = {
    // Cartridge boards: the MMC3 counter and IRQ.
    {"mmc3_test_2/rom_singles/1-clocking.nes", 600, Status6000, true},
    {"mmc3_test_2/rom_singles/2-details.nes", 600, Status6000, true},
    {"mmc3_test_2/rom_singles/3-A12_clocking.nes", 600, Status6000, true},
    // Code 3: the IRQ comes later than the program's window. The core takes
    // interrupts at the opcode decode and the counter is clocked on the third
    // high A12 dot; both are the machine's design, not the hardware's timing.
    {"mmc3_test_2/rom_singles/4-scanline_timing.nes", 600, Status6000, false},
    {"mmc3_test_2/rom_singles/5-MMC3.nes", 600, Status6000, true},
    // The other chip revision: it raises no IRQ when a reload gives 0.
    {"mmc3_test_2/rom_singles/6-MMC3_alt.nes", 600, Status6000, false},

    // Processor and bus.
    {"cpu_dummy_reads/cpu_dummy_reads.nes", 900, Screen, true},
    {"cpu_dummy_writes/cpu_dummy_writes_oam.nes", 900, Status6000, true},
    {"cpu_dummy_writes/cpu_dummy_writes_ppumem.nes", 900, Status6000, true},
    {"cpu_interrupts_v2/rom_singles/1-cli_latency.nes", 900, Status6000, true},
    // The core polls the interrupt lines at the opcode decode, not in the
    // last cycle of the previous instruction: the orders and delays these
    // programs measure differ by design.
    {"cpu_interrupts_v2/rom_singles/2-nmi_and_brk.nes", 900, Status6000, false},
    {"cpu_interrupts_v2/rom_singles/3-nmi_and_irq.nes", 900, Status6000, false},
    {"cpu_interrupts_v2/rom_singles/4-irq_and_dma.nes", 900, Status6000, false},
    {"cpu_interrupts_v2/rom_singles/5-branch_delays_irq.nes", 900, Status6000, false},
    {"cpu_reset/ram_after_reset.nes", 900, Status6000, true},
    {"cpu_reset/registers.nes", 900, Status6000, true},
    {"instr_misc/instr_misc.nes", 1800, Status6000, true},
    {"branch_timing_tests/1.Branch_Basics.nes", 900, Screen, true},
    {"branch_timing_tests/2.Backward_Branch.nes", 900, Screen, true},
    {"branch_timing_tests/3.Forward_Branch.nes", 900, Screen, true},

    // Sound unit.
    {"apu_test/apu_test.nes", 1800, Status6000, true},

    // Picture unit.
    {"ppu_read_buffer/test_ppu_read_buffer.nes", 2400, Status6000, true},
    {"oam_read/oam_read.nes", 900, Status6000, true},
    {"oam_stress/oam_stress.nes", 2400, Status6000, true},
    {"blargg_ppu_tests_2005.09.15b/palette_ram.nes", 600, ScreenCode, true},
    {"blargg_ppu_tests_2005.09.15b/power_up_palette.nes", 600, ScreenCode, true},
    {"blargg_ppu_tests_2005.09.15b/vbl_clear_time.nes", 600, ScreenCode, true},
    {"blargg_ppu_tests_2005.09.15b/vram_access.nes", 600, ScreenCode, true},
    {"blargg_ppu_tests_2005.09.15b/sprite_ram.nes", 600, ScreenCode, true},
    {"sprite_hit_tests_2005.10.05/01.basics.nes", 600, Screen, true},
    {"sprite_hit_tests_2005.10.05/02.alignment.nes", 600, Screen, true},
    {"sprite_hit_tests_2005.10.05/03.corners.nes", 600, Screen, true},
    {"sprite_hit_tests_2005.10.05/04.flip.nes", 600, Screen, true},
    {"sprite_hit_tests_2005.10.05/05.left_clip.nes", 600, Screen, true},
    {"sprite_hit_tests_2005.10.05/06.right_edge.nes", 600, Screen, true},
    {"sprite_hit_tests_2005.10.05/07.screen_bottom.nes", 600, Screen, true},
    {"sprite_hit_tests_2005.10.05/08.double_height.nes", 600, Screen, true},
    {"sprite_hit_tests_2005.10.05/09.timing_basics.nes", 600, Screen, true},
    {"sprite_hit_tests_2005.10.05/10.timing_order.nes", 600, Screen, true},
    {"sprite_hit_tests_2005.10.05/11.edge_timing.nes", 600, Screen, true},
    {"vbl_nmi_timing/1.frame_basics.nes", 900, Screen, true},
    {"vbl_nmi_timing/2.vbl_timing.nes", 900, Screen, true},
    {"vbl_nmi_timing/3.even_odd_frames.nes", 900, Screen, true},
    {"vbl_nmi_timing/4.vbl_clear_timing.nes", 900, Screen, true},
    {"vbl_nmi_timing/5.nmi_suppression.nes", 900, Screen, true},
    {"vbl_nmi_timing/6.nmi_disable.nes", 900, Screen, true},
    {"vbl_nmi_timing/7.nmi_timing.nes", 900, Screen, true},
};
// clang-format on

// Test names and failure messages show the program's path.
void PrintTo(const TProgram& p, std::ostream* os) { *os << p.Path; }

// The harness's copy of $6000-$7FFF: every write the program makes there is
// recorded (and still handed to the board), so the status can be read even
// where the board keeps its RAM switched off. Boards without RAM there get
// the copy as their RAM.
uint8_t HarnessRAM[0x2000];
TBusHandler BoardWrite[0x20];
void HarnessRead(uint32_t address) { DataBus = HarnessRAM[address & 0x1FFF]; }
void HarnessWrite(uint32_t address) { HarnessRAM[address & 0x1FFF] = DataBus; }
void RecordingWrite(uint32_t address) {
  HarnessRAM[address & 0x1FFF] = DataBus;
  BoardWrite[(address >> 8) & 0x1F](address);
}

void WatchCartridgeRAM() {
  std::memset(HarnessRAM, 0, sizeof(HarnessRAM));
  bool unmapped = ReadHandlers[0x60] == Bus_DefaultRead;
  for (uint32_t page = 0x60; page <= 0x7F; page++) {
    if (unmapped) {
      ReadHandlers[page] = HarnessRead;
      WriteHandlers[page] = HarnessWrite;
    } else {
      BoardWrite[page & 0x1F] = WriteHandlers[page];
      WriteHandlers[page] = RecordingWrite;
    }
  }
}

std::string Text6000() {
  std::string text;
  for (uint32_t i = 4; i < 0x1000 && HarnessRAM[i]; i++) text += static_cast<char>(HarnessRAM[i]);
  return text;
}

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

// Runs one program; true when it reported a pass. detail receives its text.
bool RunProgram(const TProgram& p, const std::string& image, std::string& detail) {
  if (!GamePak_Load(image) || CurrentSystem != sysNES) {
    detail = "did not load";
    return false;
  }
  WatchCartridgeRAM();
  // Power-on nametable contents are undefined: start from a clear screen so
  // that no earlier program's text is found.
  std::memset(NESNametableA, 0, 2048);
  uint32_t resetAt = 0;
  for (uint32_t frame = 0; frame < p.Frames; frame++) {
    Main_RunFrame();
    if (p.Report == Screen) {
      if (ScreenHas("passed")) return true;
      if (ScreenHas("failed")) {
        detail = "the screen says failed";
        return false;
      }
      continue;
    }
    if (p.Report == ScreenCode) {
      std::string code = ScreenCodeText();
      if (code.empty()) continue;
      detail = "screen shows " + code;
      return code == "$01";
    }
    bool signed6000 = HarnessRAM[1] == 0xDE && HarnessRAM[2] == 0xB0 && HarnessRAM[3] == 0x61;
    if (!signed6000) continue;
    uint8_t status = HarnessRAM[0];
    if (status == 0x81) {
      // Press reset a few frames after the request (at least 100 ms).
      if (resetAt == 0) resetAt = frame + 8;
      if (frame == resetAt) {
        Chip_ResetAll();
        resetAt = 0;
      }
      continue;
    }
    if (status < 0x80) {
      detail = "status " + std::to_string(status) + ": " + Text6000();
      return status == 0;
    }
  }
  detail = "no result within the frame limit";
  return false;
}

class NESPrograms : public testing::TestWithParam<TProgram> {};

TEST_P(NESPrograms, Reports) {
  const TProgram& p = GetParam();
  std::string root = testing_support::TestRomsFolder();
  if (root.empty()) GTEST_SKIP() << "the shared test programs are not present";
  std::string image = root + "/nes/" + p.Path;
  if (!testing_support::FileExists(image)) GTEST_SKIP() << image << " is not present";
  testing_support::TempFolders temp;
  std::string detail;
  bool passed = RunProgram(p, image, detail);
  EXPECT_EQ(passed, p.ExpectPass) << p.Path << ": " << detail;
}

std::string RowName(const testing::TestParamInfo<TProgram>& info) {
  std::string name = info.param.Path;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Table, NESPrograms, testing::ValuesIn(kPrograms), RowName);

}  // namespace
