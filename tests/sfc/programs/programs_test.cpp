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
// The PeterLemon programs are also compared with the expected picture beside
// each of them (the last frame, halved from output line 16, in 5-bit
// components), and the SPC700 ones run through the machine: the 65816
// uploads them to the sound unit and shows what they report on port 0.
//
// The engine column: Morvane's machine, or Super Brovel's through the
// runner's --brovel (its frame bitmap puts picture line 1 on row 0).
// Super Brovel's rows pin what it reports where it differs, with the
// reason.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench/runner_harness.h"
#include "brovel/core/bus.h"
#include "brovel/core/cpu.h"
#include "brovel/core/display.h"
#include "brovel/core/gfx.h"
#include "brovel/core/ppu.h"
#include "brovel/core/superfx.h"
#include "frame/trace.h"
#include "frame/video.h"
#include "loader/gamepak.h"
#include "platform/host.h"
#include "sfc/chips/gsu.h"
#include "sfc/sfc_cpu.h"
#include "sfc/sfc_ppu.h"
#include "sfc/sfc_smp.h"
#include "shell/frameloop.h"
#include "shell/video.h"
#include "tests/support/sfc_screen_compare.h"
#include "tests/support/test_support.h"


namespace {

enum TReport { TileMap, ScreenText };
enum TEngine { Morvane, Brovel };

struct TProgram {
  TEngine Engine;
  const char* Path;  // below <testroms>/sfc/, or "demo/..." below the source folder
  uint32_t Frames;   // limit
  TReport Report;
  int Passes;        // TileMap: PASS count expected
  const char* Text;  // ScreenText: the text expected
  const char* Why = "";  // the reason when the text is a failure
  // A known difference: why the program never reaches its final loop here
  // (nullptr: it must).
  const char* Hangs = nullptr;
};

// clang-format off
const char kDecimalWhy[] = "Super Brovel's ADC and SBC in decimal mode correct digits above 9 "
                           "their own way";
const TProgram kPrograms[] = {
    {Morvane, "peterlemon-cputest-65816/CPUADC.sfc", 1200, TileMap, 8, nullptr},   // 120 in all
    {Morvane, "peterlemon-cputest-65816/CPUAND.sfc", 1200, TileMap, 4, nullptr},   // 60
    {Morvane, "peterlemon-cputest-65816/CPUASL.sfc", 1200, TileMap, 4, nullptr},   // 20
    {Morvane, "peterlemon-cputest-65816/CPUBIT.sfc", 1200, TileMap, 4, nullptr},   // 36
    {Morvane, "peterlemon-cputest-65816/CPUBRA.sfc", 1200, TileMap, 10, nullptr},  // 10
    {Morvane, "peterlemon-cputest-65816/CPUCMP.sfc", 1200, TileMap, 4, nullptr},   // 84
    {Morvane, "peterlemon-cputest-65816/CPUDEC.sfc", 1200, TileMap, 4, nullptr},   // 28
    {Morvane, "peterlemon-cputest-65816/CPUEOR.sfc", 1200, TileMap, 4, nullptr},   // 60
    {Morvane, "peterlemon-cputest-65816/CPUINC.sfc", 1200, TileMap, 4, nullptr},   // 28
    {Morvane, "peterlemon-cputest-65816/CPUJMP.sfc", 1200, TileMap, 8, nullptr},   // 8
    {Morvane, "peterlemon-cputest-65816/CPULDR.sfc", 1200, TileMap, 4, nullptr},   // 100
    {Morvane, "peterlemon-cputest-65816/CPULSR.sfc", 1200, TileMap, 4, nullptr},   // 20
    {Morvane, "peterlemon-gsutest/GSUADC.sfc", 1200, TileMap, 16, nullptr}, // 64
    {Morvane, "peterlemon-gsutest/GSUADD.sfc", 1200, TileMap, 16, nullptr}, // 64
    {Morvane, "peterlemon-gsutest/GSUAND.sfc", 1200, TileMap, 16, nullptr}, // 64
    {Morvane, "peterlemon-gsutest/GSUASR.sfc", 1200, TileMap, 15, nullptr}, // 31
    {Morvane, "peterlemon-gsutest/GSUBIC.sfc", 1200, TileMap, 16, nullptr}, // 64
    // 2 in all. The program uploads its code into the cache and starts the
    // chip without setting RON in SCMR; the chip runs only while RON is set,
    // so the S-CPU waits for GO to clear for ever and no result is shown.
    {Morvane, "peterlemon-gsutest/GSUCACHEINJECT.sfc", 120, TileMap, 0, nullptr, "", "GO set, RON clear"},
    {Morvane, "peterlemon-gsutest/GSUCMP.sfc", 1200, TileMap, 16, nullptr}, // 32
    {Morvane, "peterlemon-gsutest/GSUDEC.sfc", 1200, TileMap, 14, nullptr}, // 30
    {Morvane, "peterlemon-gsutest/GSUDIV2.sfc", 1200, TileMap, 15, nullptr},// 31
    {Morvane, "peterlemon-gsutest/GSUFMULT.sfc", 1200, TileMap, 16, nullptr},// 32
    {Morvane, "peterlemon-gsutest/GSUHIB.sfc", 1200, TileMap, 15, nullptr}, // 31
    {Morvane, "peterlemon-gsutest/GSUIBT.sfc", 1200, TileMap, 14, nullptr}, // 30
    {Morvane, "peterlemon-gsutest/GSUINC.sfc", 1200, TileMap, 14, nullptr}, // 30
    {Morvane, "peterlemon-gsutest/GSUIWT.sfc", 1200, TileMap, 14, nullptr}, // 30
    {Morvane, "peterlemon-gsutest/GSULMULT.sfc", 1200, TileMap, 16, nullptr},// 32
    // Our SA-1 cartridge: seven checks on one page.
    {Morvane, "demo/sfc-sa1/sa1-demo.sfc", 120, TileMap, 7, nullptr},
    {Morvane, "blargg-snes-adc-sbc/test_adc.smc", 1500, ScreenText, 0, "Passed"},
    {Morvane, "blargg-snes-adc-sbc/test_adc_16.smc", 1500, ScreenText, 0, "Passed"},
    {Morvane, "blargg-snes-adc-sbc/test_sbc.smc", 1500, ScreenText, 0, "Passed"},
    {Morvane, "blargg-snes-adc-sbc/test_sbc_16.smc", 1500, ScreenText, 0, "Passed"},
    {Brovel,  "peterlemon-cputest-65816/CPUADC.sfc", 1200, TileMap, 8, nullptr},   // 120 in all
    {Brovel,  "peterlemon-cputest-65816/CPUAND.sfc", 1200, TileMap, 4, nullptr},   // 60
    {Brovel,  "peterlemon-cputest-65816/CPUASL.sfc", 1200, TileMap, 4, nullptr},   // 20
    {Brovel,  "peterlemon-cputest-65816/CPUBIT.sfc", 1200, TileMap, 4, nullptr},   // 36
    {Brovel,  "peterlemon-cputest-65816/CPUBRA.sfc", 1200, TileMap, 10, nullptr},  // 10
    {Brovel,  "peterlemon-cputest-65816/CPUCMP.sfc", 1200, TileMap, 4, nullptr},   // 84
    {Brovel,  "peterlemon-cputest-65816/CPUDEC.sfc", 1200, TileMap, 4, nullptr},   // 28
    {Brovel,  "peterlemon-cputest-65816/CPUEOR.sfc", 1200, TileMap, 4, nullptr},   // 60
    {Brovel,  "peterlemon-cputest-65816/CPUINC.sfc", 1200, TileMap, 4, nullptr},   // 28
    {Brovel,  "peterlemon-cputest-65816/CPUJMP.sfc", 1200, TileMap, 8, nullptr},   // 8
    {Brovel,  "peterlemon-cputest-65816/CPULDR.sfc", 1200, TileMap, 4, nullptr},   // 100
    {Brovel,  "peterlemon-cputest-65816/CPULSR.sfc", 1200, TileMap, 4, nullptr},   // 20
    {Brovel,  "peterlemon-gsutest/GSUADC.sfc", 1200, TileMap, 16, nullptr}, // 64
    {Brovel,  "peterlemon-gsutest/GSUADD.sfc", 1200, TileMap, 16, nullptr}, // 64
    {Brovel,  "peterlemon-gsutest/GSUAND.sfc", 1200, TileMap, 16, nullptr}, // 64
    {Brovel,  "peterlemon-gsutest/GSUASR.sfc", 1200, TileMap, 15, nullptr}, // 31
    {Brovel,  "peterlemon-gsutest/GSUBIC.sfc", 1200, TileMap, 16, nullptr}, // 64
    {Brovel,  "peterlemon-gsutest/GSUCACHEINJECT.sfc", 120, TileMap, 0, nullptr, "", "GO set, RON clear"},
    {Brovel,  "peterlemon-gsutest/GSUCMP.sfc", 1200, TileMap, 16, nullptr}, // 32
    {Brovel,  "peterlemon-gsutest/GSUDEC.sfc", 1200, TileMap, 14, nullptr}, // 30
    {Brovel,  "peterlemon-gsutest/GSUDIV2.sfc", 1200, TileMap, 15, nullptr},// 31
    {Brovel,  "peterlemon-gsutest/GSUFMULT.sfc", 1200, TileMap, 16, nullptr},// 32
    {Brovel,  "peterlemon-gsutest/GSUHIB.sfc", 1200, TileMap, 15, nullptr}, // 31
    {Brovel,  "peterlemon-gsutest/GSUIBT.sfc", 1200, TileMap, 14, nullptr}, // 30
    {Brovel,  "peterlemon-gsutest/GSUINC.sfc", 1200, TileMap, 14, nullptr}, // 30
    {Brovel,  "peterlemon-gsutest/GSUIWT.sfc", 1200, TileMap, 14, nullptr}, // 30
    {Brovel,  "peterlemon-gsutest/GSULMULT.sfc", 1200, TileMap, 16, nullptr},// 32
    {Brovel,  "demo/sfc-sa1/sa1-demo.sfc", 120, TileMap, 7, nullptr},
    // Its decimal mode corrects operands that are not decimal its own way.
    {Brovel,  "blargg-snes-adc-sbc/test_adc.smc", 1500, ScreenText, 0, "Takes 15 seconds 6146BA04 Decimal test_adc Failed #4", kDecimalWhy},
    {Brovel,  "blargg-snes-adc-sbc/test_adc_16.smc", 1500, ScreenText, 0, "Takes 10 seconds D07495BC Decimal test_adc_16 Failed #4", kDecimalWhy},
    {Brovel,  "blargg-snes-adc-sbc/test_sbc.smc", 1500, ScreenText, 0, "Takes 15 seconds BF5AA0FB Decimal test_sbc Failed #4", kDecimalWhy},
    {Brovel,  "blargg-snes-adc-sbc/test_sbc_16.smc", 1500, ScreenText, 0, "Takes 10 seconds 08C0BA0C Decimal test_sbc_16 Failed #4", kDecimalWhy},
};
// clang-format on

// The picture unit's video memory of the engine that runs: the low bytes of
// the 32768 words, then the high bytes.
TEngine Running = Morvane;
uint8_t* VRAMArray() { return Running == Brovel ? brovel::PPU.VRAM : SFCVRAM; }

// A jump or branch to its own address: two opcode fetches in a row at the
// same PB:PC. A block move fetches itself again for every byte it moves.
uint32_t LastFetch = 0xFFFFFFFF;
bool SelfLoop = false;
void WatchFetch() {
  uint32_t at = (static_cast<uint32_t>(SFCCPU.R.PB) << 16) | SFCCPU.R.PC;
  const bool blockMove = SFCCPU.Opcode == 0x44 || SFCCPU.Opcode == 0x54;
  if (at == LastFetch && !blockMove) SelfLoop = true;
  LastFetch = at;
}

// Super Brovel's S-CPU between two steps at a branch or jump to itself.
bool BrovelSelfLoop() {
  using brovel::BUS_PeekByte;
  const uint8_t pb = brovel::SCPU.PB;
  const uint16_t pc = brovel::SCPU.PC;
  auto at = [&](int k) { return BUS_PeekByte(pb, static_cast<uint16_t>(pc + k)); };
  const uint16_t word = static_cast<uint16_t>(at(1) | (at(2) << 8));
  switch (at(0)) {
    case 0x80: return at(1) == 0xFE;                    // BRA *
    case 0x82: return word == 0xFFFD;                   // BRL *
    case 0x4C: return word == pc;                       // JMP *
    case 0x5C: return word == pc && at(3) == pb;        // JML *
    default: return false;
  }
}

// The boxes shown while a program runs, one line each.
std::string Boxes;
THostAnswer KeepBox(const std::string& text, const std::string& caption, THostIcon, THostButtons) {
  Boxes += caption + ": " + text + "\n";
  return HOST_ANSWER_OK;
}

// One program on one engine: the load (video memory cleared: it keeps
// what the last program left) and its frames. A row leaves nothing for the
// next one: Morvane's machine is taken apart at the end of the row, so its
// battery file goes into the row's folder while that is there (Super
// Brovel's runner starts each load without a cartridge), and no box may be
// shown on the way.
class TProgramRun {
 public:
  TProgramRun(TEngine engine, const std::string& image) : engine_(engine) {
    Running = engine;
    Boxes.clear();
    previousBox_ = Host_SetMessageBoxProc(KeepBox);
    if (engine == Brovel) {
      std::string error;
      loaded_ = Runner_ParseOptions({"--brovel", image}, options_, error) && Runner_Load(options_, error);
    } else {
      loaded_ = GamePak_Load(image);
    }
    std::memset(VRAMArray(), 0, 0x10000);
    SFC_TraceHook = WatchFetch;
    LastFetch = 0xFFFFFFFF;
    SelfLoop = false;
  }
  ~TProgramRun() {
    SFC_TraceHook = Dbg_NoTrace;
    if (engine_ == Morvane) GamePak_Dismantle();
    Host_SetMessageBoxProc(previousBox_);
    EXPECT_EQ(Boxes, "");
  }
  bool Loaded() const { return loaded_; }
  void Frame() {
    if (engine_ == Brovel) {
      Runner_Step(options_, frame_++, result_);
      SelfLoop = SelfLoop || BrovelSelfLoop();
    } else {
      Main_RunFrame();
    }
  }
  // The last frame's rows from picture line 1 (0x00RRGGBB) and the
  // brightness row they were drawn through.
  std::vector<uint32_t> Picture(const uint8_t*& row) {
    if (engine_ == Morvane) {
      row = SFCBrightnessRow;
      return testing_support::HalveSFCFrame(FrameLines, FrameHeight, 16);
    }
    row = brovel::BrightnessLevels[15];
    std::vector<uint32_t> pixels(512 * brovel::kFrameRowCount);
    std::vector<const uint32_t*> rows(brovel::kFrameRowCount);
    for (int r = 0; r < brovel::kFrameRowCount; r++) {
      const uint8_t* p = brovel::GFX.FrameRows[r];
      for (int x = 0; x < 512; x++) pixels[r * 512 + x] = p[3 * x + 2] << 16 | p[3 * x + 1] << 8 | p[3 * x];
      rows[r] = &pixels[r * 512];
    }
    return testing_support::HalveSFCFrame(rows.data(), brovel::kFrameRowCount, 0);
  }

 private:
  TEngine engine_;
  THostMessageBoxProc previousBox_;
  bool loaded_ = false;
  TRunnerOptions options_;
  TRunnerResult result_;
  uint32_t frame_ = 0;
};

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

// The words of a text screen from the first word of the program's report
// on, one blank between them.
std::string ReportWords(const std::string& text) {
  std::string words;
  size_t at = text.find("Takes");
  if (at == std::string::npos) return words;
  bool blank = false;
  for (; at < text.size(); at++) {
    const char c = text[at];
    if (c == ' ') {
      blank = true;
      continue;
    }
    if (blank && !words.empty()) words += ' ';
    blank = false;
    words += c;
  }
  return words;
}

int Count(const std::string& text, const std::string& word) {
  int n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) n++;
  return n;
}

class SFCPrograms : public testing::TestWithParam<TProgram> {};

TEST_P(SFCPrograms, Reports) {
  const TProgram& p = GetParam();
  std::string image;
  testing_support::TempFolders temp;
  if (std::strncmp(p.Path, "demo/", 5) == 0) {
    // A copy, so that its battery file is written into the temporary folder.
    image = temp.Path("demo.sfc");
    testing_support::WriteFile(image, testing_support::ReadFile(testing_support::SourceFolder() + "/" + p.Path));
  } else {
    std::string root = testing_support::TestRomsFolder();
    if (root.empty()) MORVANE_TESTROMS_MISSING("the shared test programs are not present");
    image = root + "/sfc/" + p.Path;
    if (!testing_support::FileExists(image)) MORVANE_TESTROMS_MISSING(image << " is not present");
  }
  TProgramRun run(p.Engine, image);
  ASSERT_TRUE(run.Loaded());
  std::string text;
  int failsSeen = 0;
  for (uint32_t frame = 0; frame < p.Frames; frame++) {
    run.Frame();
    if (p.Report == TileMap) {
      failsSeen += Count(TileMapText(), "FAIL");
      if (SelfLoop) break;
    }
    if (p.Report == ScreenText) {
      text = AllText();
      if (text.find("Passed") != std::string::npos || text.find("Failed") != std::string::npos) break;
    }
  }
  if (p.Report == TileMap) {
    text = TileMapText();
    if (p.Hangs) {
      EXPECT_FALSE(SelfLoop) << p.Path << ": reached its final loop";
      const bool goWithoutRON = p.Engine == Brovel ? (brovel::GSU.SFR & 0x20) && !(brovel::GSU.SCMR & 0x10)
                                                   : (GSUState.SFR & GSU_SFR_GO) && !(GSUState.SCMR & 0x10);
      EXPECT_TRUE(goWithoutRON) << p.Path << ": " << p.Hangs;
    } else {
      EXPECT_TRUE(SelfLoop) << p.Path << ": never reached its final loop";
    }
    EXPECT_EQ(failsSeen, 0) << p.Path << ": " << text;
    EXPECT_EQ(Count(text, "PASS"), p.Passes) << p.Path << ": " << text;
  } else if (std::string(p.Text) == "Passed") {
    EXPECT_NE(text.find(p.Text), std::string::npos) << p.Path << ": " << text;
    EXPECT_EQ(text.find("Failed"), std::string::npos) << p.Path << ": " << text;
  } else {
    EXPECT_EQ(ReportWords(text), p.Text) << p.Path << ": " << p.Why;
  }
}

std::string RowName(const testing::TestParamInfo<TProgram>& info) {
  std::string name = std::string(info.param.Engine == Brovel ? "Brovel_" : "") + info.param.Path;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Table, SFCPrograms, testing::ValuesIn(kPrograms), RowName);

// ---- running to the final loop ----

// What the sound unit's uploaded program writes to port 0 ($2140 on this
// side): sampled at every 65816 instruction once the SPC700 runs outside its
// boot program, each change appended. The boot program's echoes of the
// upload counter are left out; so is the value standing at the jump.
std::vector<uint8_t>* PortLog = nullptr;
bool PortLogStarted = false;
uint8_t PortLast = 0;
void WatchFetchAndPort() {
  WatchFetch();
  if (!PortLog || SMPCore.PC >= 0xFFC0) return;
  const uint8_t v = SMPIO.PortOut[0];
  if (!PortLogStarted) {
    PortLogStarted = true;
  } else if (v != PortLast) {
    PortLog->push_back(v);
  }
  PortLast = v;
}

// Runs the program until its final self-loop and one whole frame more, so
// the frame bitmap holds the last screen. False when the loop is not reached
// within the limit. FAIL must never appear in the tile map on the way.
bool RunToFinalLoop(TProgramRun& run, uint32_t frames, std::vector<uint8_t>* ports, int& failsSeen) {
  if (!run.Loaded()) return false;
  PortLog = ports;
  PortLogStarted = false;
  if (ports) ports->clear();
  if (ports) SFC_TraceHook = WatchFetchAndPort;
  failsSeen = 0;
  for (uint32_t frame = 0; frame < frames && !SelfLoop; frame++) {
    run.Frame();
    failsSeen += Count(TileMapText(), "FAIL");
  }
  SFC_TraceHook = Dbg_NoTrace;
  PortLog = nullptr;
  if (SelfLoop) run.Frame();
  return SelfLoop;
}

// Pixels of the last frame (halved from picture line 1) that differ from
// the expected picture in a 5-bit component, or -1 with a message when the
// picture cannot be read. The frame's intensities are mapped back to
// components through the brightness row that drew them.
int DifferingPixels(TProgramRun& run, const std::string& png, std::string& message) {
  testing_support::TDecodedPNG expected;
  if (!testing_support::DecodePNG(testing_support::ReadFile(png), expected, message)) return -1;
  const uint8_t* row = nullptr;
  const std::vector<uint32_t> picture = run.Picture(row);
  const testing_support::TScreenDiff d = testing_support::CompareScreens5Bit(picture, expected.Pixels, row);
  message = "first difference at (" + std::to_string(d.FirstX) + ", " + std::to_string(d.FirstY) + ")";
  return d.Count;
}

// ---- the expected screens ----

// The expected picture beside each 65816 and Super FX program: its text
// screen at the end. Differing pins the count of pixels that differ; a row
// with a difference gives its reason. (GSUCACHEINJECT never reaches its
// final loop here; see its row above.)
struct TScreen {
  TEngine Engine;
  const char* Name;  // below <testroms>/sfc/, without ".sfc"
  int Differing;
  const char* Why;
};

const TScreen kScreens[] = {
    {Morvane, "peterlemon-cputest-65816/CPUADC", 0, ""},
    {Morvane, "peterlemon-cputest-65816/CPUAND", 0, ""},
    {Morvane, "peterlemon-cputest-65816/CPUASL", 0, ""},
    {Morvane, "peterlemon-cputest-65816/CPUBIT", 0, ""},
    {Morvane, "peterlemon-cputest-65816/CPUBRA", 0, ""},
    {Morvane, "peterlemon-cputest-65816/CPUCMP", 0, ""},
    {Morvane, "peterlemon-cputest-65816/CPUDEC", 0, ""},
    {Morvane, "peterlemon-cputest-65816/CPUEOR", 0, ""},
    {Morvane, "peterlemon-cputest-65816/CPUINC", 0, ""},
    {Morvane, "peterlemon-cputest-65816/CPUJMP", 0, ""},
    {Morvane, "peterlemon-cputest-65816/CPULDR", 0, ""},
    {Morvane, "peterlemon-cputest-65816/CPULSR", 0, ""},
    {Brovel, "peterlemon-cputest-65816/CPUADC", 0, ""},
    {Brovel, "peterlemon-cputest-65816/CPUAND", 0, ""},
    {Brovel, "peterlemon-cputest-65816/CPUASL", 0, ""},
    {Brovel, "peterlemon-cputest-65816/CPUBIT", 0, ""},
    {Brovel, "peterlemon-cputest-65816/CPUBRA", 0, ""},
    {Brovel, "peterlemon-cputest-65816/CPUCMP", 0, ""},
    {Brovel, "peterlemon-cputest-65816/CPUDEC", 0, ""},
    {Brovel, "peterlemon-cputest-65816/CPUEOR", 0, ""},
    {Brovel, "peterlemon-cputest-65816/CPUINC", 0, ""},
    {Brovel, "peterlemon-cputest-65816/CPUJMP", 0, ""},
    {Brovel, "peterlemon-cputest-65816/CPULDR", 0, ""},
    {Brovel, "peterlemon-cputest-65816/CPULSR", 0, ""},
    {Morvane, "peterlemon-gsutest/GSUADC", 0, ""},
    {Morvane, "peterlemon-gsutest/GSUADD", 0, ""},
    {Morvane, "peterlemon-gsutest/GSUAND", 0, ""},
    {Morvane, "peterlemon-gsutest/GSUASR", 0, ""},
    {Morvane, "peterlemon-gsutest/GSUBIC", 0, ""},
    {Morvane, "peterlemon-gsutest/GSUCMP", 0, ""},
    {Morvane, "peterlemon-gsutest/GSUDEC", 0, ""},
    {Morvane, "peterlemon-gsutest/GSUDIV2", 0, ""},
    {Morvane, "peterlemon-gsutest/GSUFMULT", 0, ""},
    {Morvane, "peterlemon-gsutest/GSUHIB", 0, ""},
    {Morvane, "peterlemon-gsutest/GSUIBT", 0, ""},
    {Morvane, "peterlemon-gsutest/GSUINC", 0, ""},
    {Morvane, "peterlemon-gsutest/GSUIWT", 0, ""},
    {Morvane, "peterlemon-gsutest/GSULMULT", 0, ""},
};

class SFCScreens : public testing::TestWithParam<TScreen> {};

TEST_P(SFCScreens, LastFrameMatchesTheExpectedPicture) {
  const TScreen& s = GetParam();
  const std::string root = testing_support::TestRomsFolder();
  if (root.empty()) MORVANE_TESTROMS_MISSING("the shared test programs are not present");
  const std::string base = root + "/sfc/" + s.Name;
  if (!testing_support::FileExists(base + ".sfc")) MORVANE_TESTROMS_MISSING(base << ".sfc is not present");
  if (!testing_support::FileExists(base + ".png")) MORVANE_TESTROMS_MISSING(base << ".png is not present");
  testing_support::TempFolders temp;
  BuildColourTable(1, 50);
  int failsSeen = 0;
  TProgramRun run(s.Engine, base + ".sfc");
  ASSERT_TRUE(RunToFinalLoop(run, 1200, nullptr, failsSeen)) << s.Name << ": never reached its final loop";
  std::string message;
  EXPECT_EQ(DifferingPixels(run, base + ".png", message), s.Differing) << s.Name << ": " << message << ". " << s.Why;
}

// The headless runner's PNG of the last frame is the same picture: the
// runner builds the colour table the window builds (it starts here from an
// empty one, as in a fresh process).
TEST(SFCRunner, PNGOfTheLastFrameMatchesTheExpectedPicture) {
  const std::string root = testing_support::TestRomsFolder();
  if (root.empty()) MORVANE_TESTROMS_MISSING("the shared test programs are not present");
  const std::string base = root + "/sfc/peterlemon-cputest-65816/CPUBRA";
  if (!testing_support::FileExists(base + ".sfc")) MORVANE_TESTROMS_MISSING(base << ".sfc is not present");
  if (!testing_support::FileExists(base + ".png")) MORVANE_TESTROMS_MISSING(base << ".png is not present");
  testing_support::TempFolders temp;
  std::memset(BrightnessTable, 0, sizeof(BrightnessTable));
  const std::string png = temp.Path("last.png");
  testing::internal::CaptureStdout();
  const int code = Runner_Main({"--frames", "60", "--png", png, base + ".sfc"});
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(code, 0);
  testing_support::TDecodedPNG frame, expected;
  std::string error;
  ASSERT_TRUE(testing_support::DecodePNG(testing_support::ReadFile(png), frame, error)) << error;
  ASSERT_TRUE(testing_support::DecodePNG(testing_support::ReadFile(base + ".png"), expected, error)) << error;
  ASSERT_EQ(frame.Width, 512);
  ASSERT_EQ(frame.Height, 480);
  std::vector<const uint32_t*> rows(480);
  for (int y = 0; y < 480; y++) rows[y] = &frame.Pixels[static_cast<size_t>(y) * 512];
  const testing_support::TScreenDiff d = testing_support::CompareScreens5Bit(
      testing_support::HalveSFCFrame(rows.data(), 480, 16), expected.Pixels, BrightnessTable[15]);
  EXPECT_EQ(d.Count, 0) << "first difference at (" << d.FirstX << ", " << d.FirstY << ")";
}

// ---- the SPC700 programs through the machine ----

// The 65816 uploads the test program through the sound unit's boot program,
// then shows what the SPC700 reports: n on port 0 after check n passes,
// $80 + n when check n fails (and the program stops there). A row pins the
// values reported after the upload, the PASS count on the last page and the
// pixels that differ from the expected picture.
struct TSoundProgram {
  const char* Name;  // below <testroms>/spc700/peterlemon-cputest-spc700/, without ".sfc"
  int Checks;        // reports 1 .. Checks, one after the other
  int Differing;     // pixels that differ from the expected picture
  const char* Why;   // the reason when Differing is not 0
};

const TSoundProgram kSoundPrograms[] = {
    {"SPC700ADC", 26, 0, ""},
    {"SPC700AND", 28, 0, ""},
    {"SPC700DEC", 14, 0, ""},
    {"SPC700EOR", 26, 0, ""},
};

class SFCSoundPrograms : public testing::TestWithParam<TSoundProgram> {};

TEST_P(SFCSoundPrograms, ReportEveryCheckOnThePortAndOnScreen) {
  const TSoundProgram& s = GetParam();
  const std::string root = testing_support::TestRomsFolder();
  if (root.empty()) MORVANE_TESTROMS_MISSING("the shared test programs are not present");
  const std::string base = root + "/spc700/peterlemon-cputest-spc700/" + s.Name;
  if (!testing_support::FileExists(base + ".sfc")) MORVANE_TESTROMS_MISSING(base << ".sfc is not present");
  if (!testing_support::FileExists(base + ".png")) MORVANE_TESTROMS_MISSING(base << ".png is not present");
  testing_support::TempFolders temp;
  BuildColourTable(1, 50);
  std::vector<uint8_t> ports;
  int failsSeen = 0;
  // The checks are about a second of the sound unit's timer apart.
  TProgramRun run(Morvane, base + ".sfc");
  const bool looped = RunToFinalLoop(run, 60 * (s.Checks + 10), &ports, failsSeen);
  std::string reported;
  for (uint8_t v : ports) reported += (reported.empty() ? "" : " ") + std::to_string(v);
  std::vector<uint8_t> expected;
  for (int n = 1; n <= s.Checks; n++) expected.push_back(static_cast<uint8_t>(n));
  EXPECT_EQ(ports, expected) << s.Name << " reported: " << reported;
  EXPECT_TRUE(looped) << s.Name << ": never reached its final loop";
  const std::string text = TileMapText();
  EXPECT_EQ(failsSeen, 0) << s.Name << ": " << text;
  EXPECT_EQ(Count(text, "PASS"), 2) << s.Name << ": " << text;
  std::string message;
  EXPECT_EQ(DifferingPixels(run, base + ".png", message), s.Differing) << s.Name << ": " << message << ". " << s.Why;
}

std::string SoundRowName(const testing::TestParamInfo<TSoundProgram>& info) { return info.param.Name; }

INSTANTIATE_TEST_SUITE_P(Table, SFCSoundPrograms, testing::ValuesIn(kSoundPrograms), SoundRowName);

std::string ScreenRowName(const testing::TestParamInfo<TScreen>& info) {
  std::string name = info.param.Name;
  return std::string(info.param.Engine == Brovel ? "Brovel_" : "") + name.substr(name.find('/') + 1);
}

INSTANTIATE_TEST_SUITE_P(Table, SFCScreens, testing::ValuesIn(kScreens), ScreenRowName);

}  // namespace
