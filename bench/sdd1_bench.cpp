// The S-DD1 decoder's throughput: 64 KB blocks in each arrangement, encoded
// by the test encoder from tile data of the kind games compress (long runs
// broken by edges) and from denser noise; and the block our S-DD1 demo
// decodes every frame (16 KB of busy four-plane tiles).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "demo/sdd1/demo_tiles.h"
#include "sfc/chips/sdd1_decoder.h"
#include "tests/support/sdd1_encoder.h"

namespace {

std::vector<uint8_t> Data(bool noisy) {
  std::vector<uint8_t> d(0x10000);
  std::mt19937 rng(42);
  for (size_t i = 0; i < d.size(); i++) {
    const uint8_t shape = static_cast<uint8_t>(((i >> 5) & 7) * 0x11 ^ ((i & 1) ? 0x3C : 0x0F));
    d[i] = noisy ? static_cast<uint8_t>(rng()) : shape;
  }
  return d;
}

void SDD1Decode(benchmark::State& state) {
  const int arrangement = static_cast<int>(state.range(0));
  const std::vector<uint8_t> block = sdd1_encoder::Encode(Data(state.range(1) != 0), arrangement, 0);
  std::vector<uint8_t> out(0x10000);
  const TSDD1Source source{block.data(), static_cast<uint32_t>(block.size()), 0};
  for (auto _ : state) {
    SDD1_Decode(source, out.data(), 0x10000);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 0x10000);
}
BENCHMARK(SDD1Decode)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->ArgNames({"arrangement", "noise"});

void SDD1DecodeDemoBlock(benchmark::State& state) {
  const std::vector<uint8_t> block = sdd1_encoder::Encode(sdd1_demo::Tiles(), sdd1_encoder::kFourPlanes, 0);
  // What the demo's DMA of $4000 bytes has the chip decode.
  const uint32_t count = SDD1_DecodedLength(block[0], 0x4000);
  std::vector<uint8_t> out(count);
  const TSDD1Source source{block.data(), static_cast<uint32_t>(block.size()), 0};
  for (auto _ : state) {
    SDD1_Decode(source, out.data(), count);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * count);
}
BENCHMARK(SDD1DecodeDemoBlock);

}  // namespace
