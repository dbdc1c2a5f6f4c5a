// Super Brovel's cartridge load, off the hot path: Cart_Load of a 6 MB
// extended HiROM image and of a 4 MB LoROM image from a file in memory
// (/dev/shm when it is there), no database, no battery RAM. A load fills
// the 12 MB image area, reads and places the image, mirrors it, sums it,
// takes its CRC-32 and runs the overdump check over every slot.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "brovel/core/bus.h"
#include "brovel/core/cpu.h"
#include "brovel/core/gamepak.h"
#include "brovel/core/joypad.h"
#include "brovel/core/settings.h"
#include "platform/host.h"

namespace {

THostAnswer Quiet(const std::string&, const std::string&, THostIcon, THostButtons) { return HOST_ANSWER_CANCEL; }

std::vector<uint8_t> Image(uint32_t size, uint32_t headerAt, uint8_t map, uint8_t romSize) {
  std::vector<uint8_t> image(size);
  for (uint32_t i = 0; i < size; i++) image[i] = static_cast<uint8_t>((i & 1) ? i * 7 : (i >> 15) + 0x10);
  const char title[] = "BROVEL BENCH";
  for (uint32_t i = 0; i < 21; i++) image[headerAt + i] = i < sizeof(title) - 1 ? title[i] : ' ';
  image[headerAt + 21] = map;
  image[headerAt + 23] = romSize;
  image[headerAt + 0x3C] = 0x00;
  image[headerAt + 0x3D] = 0x80;
  return image;
}

void Load(benchmark::State& state, const std::vector<uint8_t>& image, const char* name) {
  using namespace brovel;
  const std::string folder = Host_FolderExists("/dev/shm") ? "/dev/shm/" : "/tmp/";
  const std::string path = folder + name;
  if (!Host_WriteFileAtomic(path, image.data(), image.size())) {
    state.SkipWithError("the image could not be written");
    return;
  }
  Host_SetMessageBoxProc(Quiet);
  Settings.ProgramFolder = folder + "brovel-bench-none/";
  BUS_Init();
  Cart_Init();
  Joypad_Init();
  SCPU = CPU_SCPUInstance();
  for (auto _ : state) {
    Cart.CartBattery = 0;
    Cart_Load(path);
    benchmark::DoNotOptimize(Cart.RomCrc32);
  }
  state.counters["MB/s"] = benchmark::Counter(static_cast<double>(image.size()) * state.iterations() / 1e6,
                                              benchmark::Counter::kIsRate);
  Host_RemoveFile(path);
  Host_SetMessageBoxProc(nullptr);
}

void BM_BrovelLoadExHiRom6MB(benchmark::State& state) {
  Load(state, Image(6u << 20, 0x40FFC0, 0x25, 13), "brovel-bench-exhirom.sfc");
}
void BM_BrovelLoadLoRom4MB(benchmark::State& state) {
  Load(state, Image(4u << 20, 0x7FC0, 0x20, 12), "brovel-bench-lorom.sfc");
}

}  // namespace

BENCHMARK(BM_BrovelLoadExHiRom6MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrovelLoadLoRom4MB)->Unit(benchmark::kMillisecond);
