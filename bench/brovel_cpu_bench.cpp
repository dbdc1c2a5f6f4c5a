// The step loop of Super Brovel's 65816 on flat RAM, beside Morvane's 65816
// core on the same instructions, on two programs:
// - "Stream": 4,096 instructions drawn from a fixed seed out of the loads,
//   stores, logic, compares, arithmetic, read-modify-write instructions and
//   transfers (no control flow, no stack), half of them with 16-bit
//   registers and half with 8-bit ones, ending in a jump back to its start;
//   each instruction is met once a pass, the worst case for the host's
//   branch prediction.
// - "Loop": a small program shaped like a game's inner loops: table reads,
//   adds, indexed and indirect stores, a counted loop, a subroutine with
//   pushes and a loop of its own, width switches and branches.
// Memory is 128 KB mirrored through every pair of banks, as much as work
// RAM, so the stream's random addresses stay in the cache as a program's
// would; $8000-$FFFF of the even banks holds the code and takes no writes.
// Super Brovel's S-CPU reaches the memory through BUS_ReadByte and the
// handler tables, every access costing 1 line unit as work RAM does.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <random>
#include <vector>

#include "brovel/core/bus.h"
#include "brovel/core/cpu.h"
#include "cpu/cpu_65816.h"

namespace {

std::vector<uint8_t> Memory(0x20000);
inline uint32_t Index(uint8_t bank, uint16_t address) { return ((bank & 1u) << 16) | address; }
inline bool IsCode(uint32_t index) { return index >= 0x8000 && index < 0x10000; }

// The real machine's line units a second: 680 a line, 262 lines, 60.1 frames.
constexpr double kRealTimeUnits = 680.0 * 262 * 60.1;

// Opcodes of the stream with their operand bytes for an 8-bit (first) and
// a 16-bit (second) register: data instructions only.
struct TStreamOp {
  uint8_t Opcode;
  uint8_t Narrow, Wide;
};
std::vector<TStreamOp> StreamOps() {
  std::vector<TStreamOp> ops;
  // The accumulator groups in all their modes.
  for (uint8_t base : {0x00, 0x20, 0x40, 0x60, 0xA0, 0xC0, 0xE0}) {
    for (uint8_t low : {0x01, 0x03, 0x05, 0x07, 0x0D, 0x0F, 0x11, 0x12, 0x13, 0x15, 0x17, 0x19, 0x1D, 0x1F})
      ops.push_back({static_cast<uint8_t>(base + low), static_cast<uint8_t>(low == 0x0D || low == 0x19 || low == 0x1D ? 2 : low == 0x0F || low == 0x1F ? 3 : 1), 0});
    ops.push_back({static_cast<uint8_t>(base + 0x09), 1, 2});  // immediate
  }
  // Stores of A (the group at $80), loads and stores of X and Y, RMW, transfers.
  for (uint8_t op : {0x81, 0x83, 0x85, 0x87, 0x91, 0x92, 0x93, 0x95, 0x97, 0x64, 0x74, 0x84, 0x86, 0x94, 0x96,
                     0xA4, 0xA6, 0xB4, 0xB6, 0x06, 0x26, 0x46, 0x66, 0xC6, 0xE6, 0x16, 0x36, 0x56, 0x76, 0xD6, 0xF6,
                     0x04, 0x14, 0x24, 0x34, 0xE4, 0xC4})
    ops.push_back({op, 1, 0});
  for (uint8_t op : {0x8D, 0x8F, 0x99, 0x9D, 0x9F, 0x9C, 0x9E, 0x8C, 0x8E, 0xAC, 0xAE, 0xBC, 0xBE, 0x0E, 0x2E, 0x4E,
                     0x6E, 0xCE, 0xEE, 0x1E, 0x3E, 0x5E, 0x7E, 0xDE, 0xFE, 0x0C, 0x1C, 0x2C, 0x3C, 0xEC, 0xCC})
    ops.push_back({op, static_cast<uint8_t>(op == 0x8F || op == 0x9F ? 3 : 2), 0});
  for (uint8_t op : {0xA0, 0xA2, 0xC0, 0xE0, 0x89}) ops.push_back({op, 1, 2});
  for (uint8_t op : {0x0A, 0x2A, 0x4A, 0x6A, 0x1A, 0x3A, 0xE8, 0xC8, 0xCA, 0x88, 0xAA, 0xA8, 0x8A, 0x98, 0x9B, 0xBB,
                     0xEB, 0x18, 0x38, 0xB8, 0xEA})
    ops.push_back({op, 0, 0});
  for (TStreamOp& o : ops)
    if (o.Wide == 0) o.Wide = o.Narrow;
  return ops;
}

void FillMemory() {
  std::mt19937 random(816);
  for (uint8_t& b : Memory) b = static_cast<uint8_t>(random());
}

// Writes the stream at $00:8000; returns the number of instructions in one
// pass.
uint64_t BuildStream() {
  FillMemory();
  std::mt19937 random(65816);
  const std::vector<TStreamOp> ops = StreamOps();
  uint32_t at = 0x008000;
  uint64_t count = 0;
  auto put = [&](uint8_t b) { Memory[at++] = b; };
  for (int half = 0; half < 2; half++) {
    const bool wide = half == 0;
    put(wide ? 0xC2 : 0xE2);  // REP #$30 / SEP #$30
    put(0x30);
    count++;
    for (int i = 0; i < 2048; i++) {
      const TStreamOp& o = ops[random() % ops.size()];
      put(o.Opcode);
      for (int k = 0; k < (wide ? o.Wide : o.Narrow); k++) put(static_cast<uint8_t>(random()));
      count++;
    }
  }
  put(0x5C);  // JML $008000
  put(0x00);
  put(0x80);
  put(0x00);
  return count + 1;
}

// Writes the loop program at $00:8000 (native, 16-bit registers); returns
// how many instructions a benchmark pass runs.
uint64_t BuildLoop() {
  FillMemory();
  const uint8_t program[] = {
      0xA2, 0x00, 0x00,  // 8000 top:  LDX #$0000
      0xA0, 0x00, 0x00,  // 8003       LDY #$0000
      0xBD, 0x00, 0x10,  // 8006 loop: LDA $1000,X
      0x18,              // 8009       CLC
      0x65, 0x10,        // 800A       ADC $10
      0x99, 0x00, 0x20,  // 800C       STA $2000,Y
      0xB7, 0x20,        // 800F       LDA [$20],Y
      0x49, 0x55, 0x55,  // 8011       EOR #$5555
      0x91, 0x30,        // 8014       STA ($30),Y
      0xE8, 0xE8,        // 8016       INX, INX
      0xC8, 0xC8,        // 8018       INY, INY
      0xE0, 0x00, 0x04,  // 801A       CPX #$0400
      0xD0, 0xE7,        // 801D       BNE loop
      0x20, 0x40, 0x80,  // 801F       JSR sub
      0xE2, 0x20,        // 8022       SEP #$20
      0xA5, 0x00,        // 8024       LDA $00
      0x0A,              // 8026       ASL A
      0x26, 0x40,        // 8027       ROL $40
      0xC2, 0x20,        // 8029       REP #$20
      0xC6, 0x50,        // 802B       DEC $50
      0x80, 0xD1,        // 802D       BRA top
  };
  const uint8_t sub[] = {
      0xDA, 0x5A,        // 8040 sub:  PHX, PHY
      0xA2, 0x10, 0x00,  // 8042       LDX #$0010
      0xB5, 0x00,        // 8045 next: LDA $00,X
      0x95, 0x80,        // 8047       STA $80,X
      0xCA, 0xCA,        // 8049       DEX, DEX
      0x10, 0xF8,        // 804B       BPL next
      0x7A, 0xFA,        // 804D       PLY, PLX
      0x60,              // 804F       RTS
  };
  std::copy(std::begin(program), std::end(program), Memory.begin() + 0x8000);
  std::copy(std::begin(sub), std::end(sub), Memory.begin() + 0x8040);
  return 100000;
}

uint8_t FlatRead(uint8_t bank, uint16_t address) {
  brovel::LineClock += 1;
  return brovel::Bus.OpenBusValue = Memory[Index(bank, address)];
}
void FlatWrite(uint8_t bank, uint16_t address, uint8_t value) {
  brovel::LineClock += 1;
  const uint32_t i = Index(bank, address);
  if (!IsCode(i)) Memory[i] = value;
}

void BrovelSteps(benchmark::State& state, uint64_t (*build)()) {
  using namespace brovel;
  const uint64_t perPass = build();
  BUS_Init();
  Cart_Init();
  for (int i = 0; i < 512; i++) {
    Bus.BankRead[i] = FlatRead;
    Bus.BankWrite[i] = FlatWrite;
  }
  for (int i = 0; i < 128; i++) Bus.SysPageRead[i] = FlatRead;
  for (int i = 0; i < 256; i++) Bus.SysPageWrite[i] = FlatWrite;
  SCPU = CPU_SCPUInstance();
  TCPURegs r{};
  r.PC = 0x8000;
  r.S = 0x01FF;
  r.DB = 0x7E;
  r.P = 0x04;
  CPU_SetRegisters(r);
  uint64_t steps = 0, units = 0;
  for (auto _ : state) {
    for (uint64_t i = 0; i < perPass; i++) {
      const uint16_t before = LineClock;
      CPU_Step(SCPU);
      units += static_cast<uint16_t>(LineClock - before);
    }
    steps += perPass;
  }
  state.counters["instructions/s"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
  state.counters["line_units/s"] = benchmark::Counter(static_cast<double>(units), benchmark::Counter::kIsRate);
  state.counters["x_real_time"] =
      benchmark::Counter(static_cast<double>(units) / kRealTimeUnits, benchmark::Counter::kIsRate);
}
void BM_BrovelCPUStream(benchmark::State& state) { BrovelSteps(state, BuildStream); }
void BM_BrovelCPULoop(benchmark::State& state) { BrovelSteps(state, BuildLoop); }
BENCHMARK(BM_BrovelCPUStream);
BENCHMARK(BM_BrovelCPULoop);

uint8_t RefRead(uint8_t bank, uint16_t address, uint8_t) { return Memory[Index(bank, address)]; }
void RefWrite(uint8_t bank, uint16_t address, uint8_t value) {
  const uint32_t i = Index(bank, address);
  if (!IsCode(i)) Memory[i] = value;
}

void MorvaneSteps(benchmark::State& state, uint64_t (*build)()) {
  const uint64_t perPass = build();
  static uint8_t noLine = 0;
  T65816 c{};
  CPU_65816_Init(c, RefRead, RefWrite, &noLine, &noLine, nullptr);
  T65816Registers r{};
  r.PC = 0x8000;
  r.S = 0x01FF;
  r.DB = 0x7E;
  r.P = 0x04;
  CPU_65816_SetRegisters(c, r);
  uint64_t steps = 0;
  for (auto _ : state) {
    for (uint64_t i = 0; i < perPass; i++) CPU_65816_StepInstruction(c);
    steps += perPass;
  }
  state.counters["instructions/s"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
}
void BM_MorvaneCPU65816Stream(benchmark::State& state) { MorvaneSteps(state, BuildStream); }
void BM_MorvaneCPU65816Loop(benchmark::State& state) { MorvaneSteps(state, BuildLoop); }
BENCHMARK(BM_MorvaneCPU65816Stream);
BENCHMARK(BM_MorvaneCPU65816Loop);

}  // namespace
