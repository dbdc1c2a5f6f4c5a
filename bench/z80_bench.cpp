// The bare Z80 core: T-states per second running zexdoc (the shared test
// programs' CP/M instruction exerciser) under the small CP/M host, against
// the Master System's 3,579,545 T-states a second.
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/host_file.h"
#include "tests/support/z80_cpm.h"

namespace {

void BM_Z80Zexdoc(benchmark::State& state) {
  const char* env = std::getenv("MORVANE_TESTROMS");
  const std::string path = std::string(env && *env ? env : MORVANE_TESTROMS) + "/z80/zexdoc/zexdoc.com";
  std::vector<uint8_t> program;
  Host_ReadFileAll(path, program, 0x10000);
  static z80cpm::THost host;
  if (!host.Load(program)) {
    state.SkipWithError(("cannot read " + path).c_str());
    return;
  }
  constexpr uint64_t kTStates = 100'000'000;
  for (auto _ : state) {
    host.Load(program);
    host.Run(kTStates);
    benchmark::DoNotOptimize(host.Cpu.PC);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kTStates));
  state.counters["x real time"] = benchmark::Counter(static_cast<double>(state.iterations() * kTStates) / 3579545.0,
                                                     benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Z80Zexdoc)->Unit(benchmark::kMillisecond);

}  // namespace
