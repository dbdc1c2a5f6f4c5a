// The bare 68000 core: micro-steps per second on a flat memory, running a
// loop of moves, additions, a multiply and a branch.
#include <vector>

#include <benchmark/benchmark.h>

#include "cpu/cpu_68000.h"

namespace {

std::vector<uint8_t> Flat(1u << 24);
uint8_t Read(uint32_t a) { return Flat[a & 0xFFFFFF]; }
void Write(uint32_t a, uint16_t v, uint8_t lanes) {
  if (lanes != 1) Flat[a & 0xFFFFFF] = static_cast<uint8_t>(v >> 8);
  if (lanes != 2) Flat[(a + 1) & 0xFFFFFF] = static_cast<uint8_t>(v);
}

void BM_M68000MicroSteps(benchmark::State& state) {
  M68K_BuildTables();
  const uint16_t program[] = {0x207C, 0x00FF, 0x0000,  // MOVEA.L #$FF0000,A0
                              0x30C0,                  // MOVE.W D0,(A0)+
                              0x5240,                  // ADDQ.W #1,D0
                              0x2F00,                  // MOVE.L D0,-(A7)
                              0xC2C0,                  // MULU D0,D1
                              0x60F6};                 // BRA to the MOVEA
  const uint8_t vectors[8] = {0x00, 0xFF, 0xFE, 0x00, 0x00, 0x00, 0x02, 0x00};
  for (int i = 0; i < 8; i++) Flat[i] = vectors[i];
  for (int i = 0; i < 8; i++) {
    Flat[0x200 + 2 * i] = static_cast<uint8_t>(program[i] >> 8);
    Flat[0x201 + 2 * i] = static_cast<uint8_t>(program[i]);
  }
  TM68000State s;
  CPU_68000_Init(s, Read, Write, nullptr);
  CPU_68000_Reset(s);
  constexpr int kSteps = 127833;  // one Mega Drive frame
  for (auto _ : state) {
    for (int i = 0; i < kSteps; i++) CPU_68000_Step(s);
    benchmark::DoNotOptimize(s.R[0]);
  }
  state.SetItemsProcessed(state.iterations() * kSteps);
}
BENCHMARK(BM_M68000MicroSteps);

}  // namespace
