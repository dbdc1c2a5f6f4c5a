// The 6502 core against the public single-step vectors
// (<testroms>/6502/singlestep-v1/*.json) through the shared runner: one
// instruction per case on flat memory, comparing registers, memory and the
// bus cycles. Every case runs on a decimal-mode instance; ADC and SBC with D
// set run again on a 2A03 instance, which ignores D.
#include <gtest/gtest.h>

#include "cpu/cpu_6502.h"
#include "frame/bus.h"
#include "tests/support/singlestep.h"

namespace {

using singlestep::Bus;
using singlestep::TAccess;
using singlestep::TCaseView;
using singlestep::TDeviation;

T6502State Cpu;

// The access the last step set up (reads are every kind above a write).
void Perform() {
  const uint8_t kind = BusCycle;
  if (kind == BUS_CYCLE_WRITE)
    Bus.Write(Cpu.Address, DataBus);
  else if (kind > BUS_CYCLE_WRITE)
    DataBus = Bus.Read(Cpu.Address);
  Bus.Cycle++;
}

void Load(const TCaseView& c, bool decimal) {
  CPU_6502_Init(Cpu, nullptr, nullptr, nullptr, decimal);
  auto byte = [&](const char* name) { return static_cast<uint8_t>(c.InitialField(name)); };
  T6502Registers r{byte("a"), byte("x"), byte("y"), byte("s"), static_cast<uint16_t>(c.InitialField("pc")),
                   byte("p")};
  CPU_6502_SetRegisters(Cpu, r);
  CPU_6502_ResumeFetch(Cpu);
}

// Runs the instruction at PC and stops when the next opcode fetch has been
// set up but not performed.
int32_t Run(int32_t limit, bool& ended) {
  int32_t n = 1;
  CPU_6502_Step(Cpu);  // the opcode fetch
  Perform();
  for (;;) {
    CPU_6502_Step(Cpu);
    if (BusCycle == BUS_CYCLE_OPCODE) {
      ended = true;
      return n;
    }
    if (n >= limit) {
      ended = false;
      return n;
    }
    Perform();
    n++;
  }
}

void Registers(std::vector<singlestep::TRegister>& out) {
  T6502Registers r;
  CPU_6502_GetRegisters(Cpu, r);
  out = {{"pc", r.PC}, {"s", r.S}, {"a", r.A}, {"x", r.X}, {"y", r.Y}, {"p", r.P}};
}

// One read or write per cycle: [address, value, "read" | "write"].
int32_t ExpectedBus(const TCaseView& c, std::vector<TAccess>& out) {
  const jsonlite::Value& cycles = c.Case["cycles"];
  for (size_t i = 0; i < cycles.size(); i++) {
    const uint8_t kind = cycles[i][2].text == "write" ? singlestep::ACCESS_WRITE : singlestep::ACCESS_READ;
    out.push_back({int32_t(i), kind, static_cast<uint32_t>(cycles[i][0].number), cycles[i][1].number});
  }
  return static_cast<int32_t>(cycles.size());
}

bool DecimalCase(const TCaseView& c) { return (c.InitialField("p") & 0x08) != 0; }

// What the core knowingly does differently from the chip the vectors were
// recorded on.
constexpr const char* kJam = "02|12|22|32|42|52|62|72|92|b2|d2|f2";
const TDeviation kDifferences[] = {
    {"00", "p", "BRK sets B in the Status byte, where it stays until replaced", 0x10},
    {"28", "p", "PLP loads all eight pulled bits into Status, B included", 0x10},
    {"40", "p", "RTI loads all eight pulled bits into Status, B included", 0x10},
    // JAM halts until an interrupt or reset: no instruction end to compare,
    // and PC keeps counting while the processor is halted.
    {kJam, "pc cycles", "JAM"},
    // The vector files of these opcodes stop one cycle early: they leave out
    // the final data read that NOP abs and NOP abs,X perform (and discard).
    {"0c", "cycles", "NOP abs: vectors omit the data read"},
    {"1c|3c|5c|7c|dc|fc", "cycles", "NOP abs,X: vectors omit the data read"},
    {"8b", "a p", "XAA #: the core does nothing"},
    {"ab", "a x p", "LAX #: A := X := M, without the chip's magic-constant term"},
    {"93", "ram stores", "SHA (zp),Y: H is the high byte of base + Y, written at base + Y"},
    {"9f", "ram stores", "SHA abs,Y: H of base + Y, written at the uncarried address"},
    {"9e", "ram stores", "SHX abs,Y: H of base + Y, written at the uncarried address"},
    {"9c", "ram stores", "SHY abs,X: H of base + X, written at the uncarried address"},
    {"9b", "ram stores s", "TAS abs,Y: S := A AND X AND H, written at the uncarried address"},
    {"6b", "a p", "ARR with D set: only ADC and SBC honour D", ~uint64_t{0}, DecimalCase},
};

const singlestep::TProcessor kDecimal = {
    .Name = "decimal",
    .Folder = "6502/singlestep-v1",
    .Load = [](const TCaseView& c) { Load(c, true); },
    .Run = Run,
    .Registers = Registers,
    .ExpectedBus = ExpectedBus,
    // Idle cycles stand for the chip's dummy reads.
    .IdleMatchesAnyAccess = true,
    .Deviations = kDifferences,
    .DeviationCount = singlestep::Count(kDifferences),
};

// ---- the 2A03: ADC and SBC with D set give the plain binary result ----

bool IsADCorSBC(uint8_t op) {
  switch (op) {
    case 0x61: case 0x65: case 0x69: case 0x6D: case 0x71: case 0x75: case 0x79: case 0x7D:
    case 0xE1: case 0xE5: case 0xE9: case 0xEB: case 0xED: case 0xF1: case 0xF5: case 0xF9:
    case 0xFD:
      return true;
    default:
      return false;
  }
}

bool BinaryCase(const TCaseView& c) {
  return DecimalCase(c) && IsADCorSBC(static_cast<uint8_t>(std::stoi(c.File, nullptr, 16)));
}

// A + M + C, with M inverted for SBC (opcodes $E0 and up); the operand is the
// last byte read.
unsigned BinarySum(const TCaseView& c, unsigned& operand) {
  operand = 0;
  for (const TAccess& a : Bus.Log)
    if (a.Kind == singlestep::ACCESS_READ) operand = static_cast<unsigned>(a.Value);
  if (std::stoi(c.File, nullptr, 16) >= 0xE0) operand ^= 0xFF;
  return static_cast<unsigned>(c.InitialField("a")) + operand + (c.InitialField("p") & 1);
}

int64_t BinaryA(const TCaseView& c) {
  unsigned m;
  return BinarySum(c, m) & 0xFF;
}

int64_t BinaryP(const TCaseView& c) {
  unsigned m;
  const unsigned a = static_cast<unsigned>(c.InitialField("a"));
  const unsigned sum = BinarySum(c, m);
  const uint8_t result = static_cast<uint8_t>(sum);
  const bool v = ((a ^ sum) & (m ^ sum) & 0x80) != 0;
  return (c.FinalField("p") & 0x3C) | (result & 0x80) | (v ? 0x40 : 0) | (result == 0 ? 0x02 : 0) |
         (sum > 0xFF ? 0x01 : 0);
}

const TDeviation kBinary[] = {
    {"*", "a", "A 2A03 ignores D: A is the binary sum", ~uint64_t{0}, nullptr, BinaryA},
    {"*", "p", "A 2A03 ignores D: N, V, Z and C of the binary sum", ~uint64_t{0}, nullptr, BinaryP},
};

const singlestep::TProcessor k2A03 = {
    .Name = "2A03",
    .Folder = "6502/singlestep-v1",
    .Load = [](const TCaseView& c) { Load(c, false); },
    .Run = Run,
    .Registers = Registers,
    .ExpectedBus = ExpectedBus,
    .IdleMatchesAnyAccess = true,
    .Deviations = kBinary,
    .DeviationCount = singlestep::Count(kBinary),
    .RunsCase = BinaryCase,
};

// One test per row of the opcode map (16 opcode files each), so that a
// failure names its opcode while the test count stays small.
class SingleStep6502 : public singlestep::GroupTest {};

TEST_P(SingleStep6502, MatchesVectors) { singlestep::RunGroup({&kDecimal, &k2A03}, GetParam()); }

INSTANTIATE_TEST_SUITE_P(OpcodeRows, SingleStep6502, ::testing::ValuesIn(singlestep::HexRows({""})),
                         singlestep::GroupName);

}  // namespace
