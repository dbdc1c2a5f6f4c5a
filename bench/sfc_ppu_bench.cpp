// The Super Famicom picture unit drawing whole frames of busy scenes: the
// unit's line steps called line after line as the machine's line routine
// calls them (262 lines, sprite evaluation ticks, fetch at 548), with no
// processor. Reports the time per drawn line.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "frame/bus.h"
#include "frame/chip.h"
#include "frame/state.h"
#include "sfc/sfc_bus.h"
#include "sfc/sfc_ppu.h"
#include "shell/video.h"
#include "tests/sfc/ppu/sfc_ppu_driver.h"

namespace {

using sfc_ppu_test::RunFrame;

void W(uint8_t low, uint8_t v) { SFC_BBusWrite(low, v); }
void W16(uint8_t low, uint16_t v) {
  W(low, static_cast<uint8_t>(v));
  W(low, static_cast<uint8_t>(v >> 8));
}

uint32_t seed = 12345;
uint8_t Next() {
  seed = seed * 1664525u + 1013904223u;
  return static_cast<uint8_t>(seed >> 16);
}

void Power() {
  State_ClearBlocks();
  Chip_DetachAll();
  Bus_ResetHandlers();
  SFC_ClearIOTables();
  BuildColourTable(1, 50);
  SFC_VRAM_Attach();
  SFC_PPU_Attach();
  SFC_PPU_SetPPU1Version(1);
  SFC_PPU_SetPPU2Version(3, 0);
  seed = 12345;
  for (uint8_t& b : SFCVRAM) b = Next();
  W(0x21, 0);
  for (int i = 0; i < 512; i++) W(0x22, Next());
  // 48 sprites spread over the screen, small 16 x 16 and large 32 x 32.
  W(0x01, 0x60);
  W(0x02, 0);
  W(0x03, 0);
  for (int i = 0; i < 128; i++) {
    W(0x04, i < 48 ? static_cast<uint8_t>(Next() % 224) : 0x80);
    W(0x04, i < 48 ? static_cast<uint8_t>(Next() % 220) : 0);
    W(0x04, Next());
    W(0x04, Next());
  }
  for (int i = 0; i < 32; i++) W(0x04, i < 12 ? 0xAA & Next() : 0x55);
  W(0x07, 0x01);
  W(0x08, 0x09);
  W(0x09, 0x10);
  W(0x0B, 0x42);
  W(0x0C, 0x06);
  for (int k = 0; k < 8; k++) W16(static_cast<uint8_t>(0x0D + k), static_cast<uint16_t>(Next() * 3));
}

// Mode 1 with three layers, sprites, a window on BG1 and sub-screen math.
void BusyMode1() {
  Power();
  W(0x05, 0x09);
  W(0x2C, 0x13);
  W(0x2D, 0x04);
  W(0x23, 0x02);
  W(0x26, 40);
  W(0x27, 200);
  W(0x2E, 0x01);
  W(0x30, 0x02);
  W(0x31, 0x43);
  W(0x00, 0x0F);
}

void HiResMode5() {
  Power();
  W(0x05, 0x05);
  W(0x2C, 0x13);
  W(0x2D, 0x02);
  W(0x30, 0x02);
  W(0x31, 0x41);
  W(0x00, 0x0F);
}

void RotatingMode7() {
  Power();
  W(0x05, 0x07);
  W(0x2C, 0x11);
  W16(0x1B, 0x00D0);
  W16(0x1C, 0xFF90);
  W16(0x1D, 0x0070);
  W16(0x1E, 0x00D0);
  W(0x00, 0x0F);
}

void Frames(benchmark::State& state, void (*setup)()) {
  setup();
  RunFrame();
  int64_t frames = 0;
  for (auto _ : state) {
    RunFrame();
    benchmark::DoNotOptimize(FrameBitmap[16 * 512]);
    frames++;
  }
  // Seconds per drawn line (224 a frame; the other 38 lines only blank or
  // evaluate), printed with an SI prefix (n = nanoseconds).
  state.counters["s_per_line"] =
      benchmark::Counter(static_cast<double>(frames * 224), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  Chip_DetachAll();
  State_ClearBlocks();
}

void BM_SFCPPU_Mode1Frame(benchmark::State& state) { Frames(state, BusyMode1); }
void BM_SFCPPU_Mode5Frame(benchmark::State& state) { Frames(state, HiResMode5); }
void BM_SFCPPU_Mode7Frame(benchmark::State& state) { Frames(state, RotatingMode7); }
BENCHMARK(BM_SFCPPU_Mode1Frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SFCPPU_Mode5Frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SFCPPU_Mode7Frame)->Unit(benchmark::kMicrosecond);

}  // namespace
