// The Super Famicom with a µPD77C25 board: a synthetic LoROM cartridge whose
// S-CPU program exchanges numbers with our own adding DSP program as fast as
// the handshake lets it (the speed target's loop), whole frames through
// Main_RunFrame. The DSP runs one instruction per scheduler event, about
// 126,700 a frame, beside the S-CPU, picture and sound units. Reports frames
// per second and the multiple of real time (60.1 frames a second).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <string>

#include "frame/common.h"
#include "frame/folders.h"
#include "frame/sched.h"
#include "loader/gamepak.h"
#include "platform/host_file.h"
#include "sfc/chips/upd77c25.h"
#include "shell/frameloop.h"
#include "tests/sfc/chips/dsp_program.h"

namespace {

bool Write(const std::string& path, const dsp::Bytes& bytes) {
  return Host_WriteFileAtomic(path, bytes.data(), bytes.size());
}

// The cartridge and its firmware in a folder of their own, which is also
// the program folder and the data folder, then the load.
bool LoadCartridge() {
  static bool loaded = false;
  if (loaded) return true;
  char tmpl[] = "/tmp/morvane-dsp-bench-XXXXXX";
  const char* dir = mkdtemp(tmpl);
  if (!dir) return false;
  const std::string folder = std::string(dir) + "/";
  setenv("XDG_DATA_HOME", (folder + "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (folder + "config").c_str(), 1);
  Common_SetProgramFolder(folder);
  Folders_Create();
  Machine_InitAll();
  dsp::Cartridge cart;
  cart.Code = dsp::HostAddLoop();
  if (!Host_CreateFolder(folder + "sfc") ||
      !Write(folder + "sfc/upd77c25-2.bin", dsp::PackSmall(dsp::AddProgram(false).Words(), {})) ||
      !Write(folder + "dsp.sfc", cart.Build()) || !GamePak_Load(folder + "dsp.sfc"))
    return false;
  loaded = true;
  return true;
}

// Argument 1 takes DSPEvent out of the scheduler first: the S-CPU then
// polls the status port for ever, which shows what the S-CPU's busy loop
// costs without the DSP.
void BM_SFCDSPHostLoopFrame(benchmark::State& state) {
  if (!LoadCartridge()) {
    state.SkipWithError("the cartridge could not be set up");
    return;
  }
  if (state.range(0) == 1) Sched_CancelEvent(DSPEvent);
  for (auto _ : state) Main_RunFrame();
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["x_real_time"] =
      benchmark::Counter(static_cast<double>(state.iterations()) / 60.0988, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SFCDSPHostLoopFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
