// Whole frames of the NES and Super Famicom demos with and without the
// machine's viewer routines drawn after every frame, as the windows draw
// them while visible (the Release ratio to real time is in
// docs/PERFORMANCE.md).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "debugger/viewers.h"
#include "loader/gamepak.h"
#include "shell/frameloop.h"

namespace {

bool Load(const char* image) {
  Shell_Init();
  return GamePak_Load(std::string(MORVANE_SOURCE_DIR) + image);
}

void BM_NESFrame(benchmark::State& state) {
  if (!Load("/demo/nes/nes-demo.nes")) {
    state.SkipWithError("demo did not load");
    return;
  }
  std::vector<uint32_t> chr(kNESCHRWidth * kNESCHRHeight), scr(kNESSCRWidth * kNESSCRHeight);
  for (auto _ : state) {
    Main_RunFrame();
    if (state.range(0)) {
      Viewer_NESPatterns(chr.data());
      Viewer_NESNameTables(scr.data());
    }
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NESFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SFCFrame(benchmark::State& state) {
  if (!Load("/demo/sfc/sfc-demo.sfc")) {
    state.SkipWithError("demo did not load");
    return;
  }
  std::vector<uint32_t> pal(kSFCPALWidth * kSFCPALHeight), spr(kSFCSPRWidth * kSFCSPRHeight);
  for (auto _ : state) {
    Main_RunFrame();
    if (state.range(0)) {
      Viewer_SFCPalette(pal.data());
      Viewer_SFCSprites(spr.data());
    }
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SFCFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
