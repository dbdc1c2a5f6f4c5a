// Benchmarks of the frame's hot paths: the scheduler as a running machine
// drives it, the 6502-style handler-table read, and band-limited synthesis.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "frame/blip_buffer.h"
#include "frame/blip_synth.h"
#include "frame/bus.h"
#include "frame/sched.h"

namespace {

// ---- scheduler: a processor event every 12 ticks (one clock of a 6502 on
// a 12-tick master clock) with a line event, a sound frame-counter event and
// a timer pending beside it; all re-insert themselves.

constexpr int32_t kClocksPerFrame = 29781;
uint64_t eventsRun;
TSchedEvent lineEvent, apuEvent, timerEvent;

void CPUTick() {
  eventsRun++;
  CycleBudget--;
  Sched_InsertEvent(&CPUEvent);
}

void OtherTick() {
  eventsRun++;
}
void LineTick() {
  OtherTick();
  Sched_InsertEvent(&lineEvent);
}
void APUTick() {
  OtherTick();
  Sched_InsertEvent(&apuEvent);
}
void TimerTick() {
  OtherTick();
  Sched_InsertEvent(&timerEvent);
}

void BM_SchedulerFrame(benchmark::State& state) {
  Sched_Clear();
  SchedTime = 0;
  Sched_SetupEvent(CPUEvent, "CPU", 12, CPUTick);
  Sched_SetupEvent(lineEvent, "LINE", 1364, LineTick);
  Sched_SetupEvent(apuEvent, "APU", 89490, APUTick);
  Sched_SetupEvent(timerEvent, "TIMER", 7457 * 12, TimerTick);
  for (TSchedEvent* e : {&CPUEvent, &lineEvent, &apuEvent, &timerEvent}) Sched_AddEvent(*e);
  eventsRun = 0;
  for (auto _ : state) {
    CycleBudget = kClocksPerFrame;
    Sched_Run();
    Sched_Rebase();
  }
  state.counters["events/s"] = benchmark::Counter(static_cast<double>(eventsRun), benchmark::Counter::kIsRate);
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  Sched_Clear();
  SchedTime = 0;
}
BENCHMARK(BM_SchedulerFrame);

// ---- handler tables: RAM at pages $00-$1F (2 KB mirrored), registers at
// $20-$3F and $40, battery RAM at $60-$7F, 32 KB of ROM at $80-$FF.

uint8_t ram[0x800];
uint8_t sram[0x2000];
uint8_t rom[0x8000];
uint8_t regs[8];

void ReadRAM(uint32_t a) { DataBus = ram[a & 0x7FF]; }
void ReadRegs(uint32_t a) {
  DataBus = regs[a & 7];
  AccessClass = 0;
}
void ReadSRAM(uint32_t a) { DataBus = sram[a & 0x1FFF]; }
void ReadROM(uint32_t a) {
  DataBus = rom[a & 0x7FFF];
  AccessClass = 1;
}

// An access mix like a running program's: mostly code fetches that walk
// through ROM, then zero page and stack, some registers and battery RAM.
std::vector<uint16_t> AccessPattern() {
  std::vector<uint16_t> a;
  uint32_t pc = 0x8000, seed = 12345;
  for (int i = 0; i < 4096; i++) {
    seed = seed * 1103515245u + 12345u;
    uint32_t r = (seed >> 16) % 100;
    if (r < 65) {
      a.push_back(static_cast<uint16_t>(pc));
      pc = pc >= 0xFFFF ? 0x8000 : pc + 1;
    } else if (r < 85) {
      a.push_back(static_cast<uint16_t>((seed >> 8) & 0x1FF));
    } else if (r < 92) {
      a.push_back(static_cast<uint16_t>(0x2000 + ((seed >> 8) & 7)));
    } else {
      a.push_back(static_cast<uint16_t>(0x6000 + ((seed >> 8) & 0x1FFF)));
    }
  }
  return a;
}

void BM_HandlerTableRead(benchmark::State& state) {
  Bus_ResetHandlers();
  Bus_SetHandlers(0x00, 0x1F, ReadRAM, nullptr);
  Bus_SetHandlers(0x20, 0x40, ReadRegs, nullptr);
  Bus_SetHandlers(0x60, 0x7F, ReadSRAM, nullptr);
  Bus_SetHandlers(0x80, 0xFF, ReadROM, nullptr);
  for (size_t i = 0; i < sizeof(rom); i++) rom[i] = static_cast<uint8_t>(i * 7);
  const std::vector<uint16_t> pattern = AccessPattern();
  uint32_t sum = 0;
  for (auto _ : state) {
    for (uint16_t address : pattern) {
      AddressBus = address;
      ReadHandlers[address >> 8](address);
      sum += DataBus;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(pattern.size()));
  Bus_ResetHandlers();
}
BENCHMARK(BM_HandlerTableRead);

// ---- synthesis: one frame of a busy sound unit (1000 level changes over a
// frame of 29781 clocks), then the frame's 735 samples read out.

void BM_BlipFrame(benchmark::State& state) {
  auto synthesizer = std::make_unique<TBlip_Synth>(static_cast<int32_t>(state.range(0)), 15);
  TBlip_Synth& synth = *synthesizer;
  synth.volume(0.5);
  TBlip_Buffer buffer;
  buffer.set_sample_rate(44100, 0);
  buffer.set_clock_rate(1789773);
  int16_t out[2 * 735];
  for (auto _ : state) {
    int32_t clocks = buffer.count_clocks(735);
    int32_t delta = 5;
    for (int32_t i = 0; i < 1000; i++) {
      synth.offset(buffer.resampled_time(i * clocks / 1000), delta, &buffer);
      delta = -delta;
    }
    buffer.end_frame(clocks);
    benchmark::DoNotOptimize(buffer.read_samples(out, 735));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1000);
}
BENCHMARK(BM_BlipFrame)->Arg(2)->Arg(3);

}  // namespace
