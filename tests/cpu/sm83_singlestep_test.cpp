// The SM83 core against the public single-step vectors
// (<testroms>/sm83/singlestep-v1/*.json) through the shared runner: one
// instruction per case on a flat 64 KB memory without devices, comparing the
// registers, IME, every byte of memory the case lists (and that nothing else
// was written), the number of machine cycles and, cycle by cycle, the bus
// access: its direction, address and value wherever both sides make one.
#include <cstring>

#include <gtest/gtest.h>

#include "cpu/cpu_sm83.h"
#include "tests/support/singlestep.h"

namespace {

using singlestep::Bus;
using singlestep::TAccess;
using singlestep::TCaseView;
using singlestep::TDeviation;

uint8_t FlatRead(uint16_t address) { return Bus.Read(address); }
void FlatWrite(uint16_t address, uint8_t value) { Bus.Write(address, value); }

TSM83State Cpu;

void Load(const TCaseView& c) {
  static uint8_t pending = 0;
  CPU_SM83_Init(Cpu, FlatRead, FlatWrite, &pending, nullptr, nullptr);
  auto pair = [&](const char* hi, const char* lo) {
    return static_cast<uint16_t>((c.InitialField(hi) & 0xFF) << 8 | (c.InitialField(lo) & 0xFF));
  };
  TSM83Registers r{};
  r.AF = pair("a", "f");
  r.BC = pair("b", "c");
  r.DE = pair("d", "e");
  r.HL = pair("h", "l");
  r.SP = static_cast<uint16_t>(c.InitialField("sp"));
  r.PC = static_cast<uint16_t>(c.InitialField("pc"));
  r.IntDisable = c.InitialField("ime") ? 0 : 1;
  CPU_SM83_SetRegisters(Cpu, r);
  Cpu.Step = SM83_STEP_FETCH;
}

// Machine cycles until the instruction ends (the next cycle is a fetch).
int32_t Run(int32_t limit, bool& ended) {
  int32_t n = 0;
  do {
    Bus.Cycle = n++;
    CPU_SM83_Step(Cpu);
  } while (!CPU_SM83_AtFetch(Cpu) && n < limit);
  ended = CPU_SM83_AtFetch(Cpu);
  return n;
}

void Registers(std::vector<singlestep::TRegister>& out) {
  TSM83Registers r;
  CPU_SM83_GetRegisters(Cpu, r);
  out = {{"a", r.AF >> 8}, {"f", r.AF & 0xFF}, {"b", r.BC >> 8}, {"c", r.BC & 0xFF},
         {"d", r.DE >> 8}, {"e", r.DE & 0xFF}, {"h", r.HL >> 8}, {"l", r.HL & 0xFF},
         {"sp", r.SP},     {"pc", r.PC},       {"ime", (r.IntDisable & 1) ? 0 : 1}};
}

// IME: EI leaves "ime" 0 and "ei" 1 in the vectors (enabled after the next
// instruction); the core clears its disable flag at once and skips the
// interrupt test of the next fetch instead, the same behaviour.
bool Expected(const TCaseView& c, const char* name, int64_t& want) {
  if (std::strcmp(name, "ime") != 0) return false;
  want = (c.FinalField("ime") > 0 || c.FinalField("ei") > 0) ? 1 : 0;
  return true;
}

// One entry per machine cycle: [address, data or null, "r-m" | "-wm" | "---"].
int32_t ExpectedBus(const TCaseView& c, std::vector<TAccess>& out) {
  const jsonlite::Value& cycles = c.Case["cycles"];
  for (size_t i = 0; i < cycles.size(); i++) {
    const std::string& pins = cycles[i][2].text;
    const uint8_t kind = pins == "r-m"   ? singlestep::ACCESS_READ
                         : pins == "-wm" ? singlestep::ACCESS_WRITE
                                         : singlestep::ACCESS_NONE;
    const int64_t value = cycles[i][1].kind == jsonlite::Value::Number ? cycles[i][1].number : -1;
    out.push_back({int32_t(i), kind, static_cast<uint32_t>(cycles[i][0].number), value});
  }
  return static_cast<int32_t>(cycles.size());
}

const TDeviation kDifferences[] = {
    // INC rr and DEC rr read the byte at the pair's old value in their second
    // cycle (the value is discarded). The chip only drives the address
    // (the source of the OAM corruption bug) in that cycle; the vectors list
    // it as an internal cycle. Registers, memory and cycle count agree.
    {"03|13|23|33", "bus", "INC rr: the core reads at the pair in cycle 2"},
    {"0b|1b|2b|3b", "bus", "DEC rr: the core reads at the pair in cycle 2"},
    // STOP and HALT: the processor waits (STOP for good, HALT until an
    // interrupt is pending, which never happens here); the vectors end after
    // three cycles. Compared over those cycles, without an instruction end.
    {"10", "cycles", "STOP: the processor stops; nothing after the fetch is read"},
    {"76", "cycles", "HALT: the processor waits for an interrupt"},
};

// The opcodes that have no vector file: the eleven undefined ones and the
// $CB prefix itself.
bool HasFile(const std::string& name) {
  static const char* const kNone[] = {"cb", "d3", "db", "dd", "e3", "e4", "eb", "ec", "ed", "f4", "fc", "fd"};
  for (const char* n : kNone)
    if (name == n) return false;
  return true;
}

const singlestep::TProcessor kSM83 = {
    .Name = "SM83",
    .Folder = "sm83/singlestep-v1",
    .Load = Load,
    .Run = Run,
    .Registers = Registers,
    .ExpectedBus = ExpectedBus,
    .Deviations = kDifferences,
    .DeviationCount = singlestep::Count(kDifferences),
    .Expected = Expected,
};

// One test per row of sixteen opcodes: rows 0-15 the base opcodes, then the
// $CB opcodes.
class SingleStepSM83 : public singlestep::GroupTest {};

TEST_P(SingleStepSM83, MatchesVectors) { singlestep::RunGroup({&kSM83}, GetParam()); }

INSTANTIATE_TEST_SUITE_P(OpcodeRows, SingleStepSM83, ::testing::ValuesIn(singlestep::HexRows({"", "cb "}, HasFile)),
                         singlestep::GroupName);

// The undefined opcodes have no vectors: each is a one-cycle no-operation
// that only moves PC past itself.
TEST(SM83Core, UndefinedOpcodesAreOneCycleNoOperations) {
  for (int op : {0xD3, 0xDB, 0xDD, 0xE3, 0xE4, 0xEB, 0xEC, 0xED, 0xF4, 0xFC, 0xFD}) {
    Bus.Reset(0x10000);
    Bus.Poke(0x1234, static_cast<uint8_t>(op));
    TSM83State s;
    CPU_SM83_Init(s, FlatRead, FlatWrite, nullptr, nullptr, nullptr);
    s.PC = 0x1234;
    s.A = 0x55;
    CPU_SM83_Step(s);
    EXPECT_TRUE(CPU_SM83_AtFetch(s)) << op;
    EXPECT_EQ(s.PC, 0x1235) << op;
    EXPECT_EQ(s.A, 0x55) << op;
  }
}

}  // namespace
