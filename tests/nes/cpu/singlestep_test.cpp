// The 6502 core against the public single-step vectors: one instruction per
// case on flat memory, comparing registers, memory and the bus cycles.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/nes/cpu/flat_6502.h"
#include "tests/support/json_lite.h"
#include "tests/support/test_support.h"

namespace {

using flat6502::FlatMachine;

// What the core knowingly does differently from the chip the vectors were
// recorded on. Each entry exempts some results of one opcode.
enum : uint32_t {
  kExA = 1,
  kExX = 2,
  kExS = 4,
  kExPC = 8,
  kExP = 16,        // the whole status byte
  kExB = 32,        // status bit 4 only
  kExStores = 64,   // memory written and the address/value of write cycles
  kExDecimalOnly = 128,  // only cases run with D set
  kExCycleCount = 256,   // the instruction does not end where the vector's does
};

constexpr uint32_t kJam = kExPC | kExCycleCount;

struct TDifference {
  uint8_t Opcode;
  uint32_t Fields;
  const char* Reason;
};

const TDifference kDifferences[] = {
    {0x00, kExB, "BRK sets B in the Status byte, where it stays until replaced"},
    {0x28, kExB, "PLP loads all eight pulled bits into Status, B included"},
    {0x40, kExB, "RTI loads all eight pulled bits into Status, B included"},
    // JAM halts until an interrupt or reset: no instruction end to compare,
    // and PC keeps counting while the processor is halted.
    {0x02, kJam, "JAM"}, {0x12, kJam, "JAM"}, {0x22, kJam, "JAM"}, {0x32, kJam, "JAM"},
    {0x42, kJam, "JAM"}, {0x52, kJam, "JAM"}, {0x62, kJam, "JAM"}, {0x72, kJam, "JAM"},
    {0x92, kJam, "JAM"}, {0xB2, kJam, "JAM"}, {0xD2, kJam, "JAM"}, {0xF2, kJam, "JAM"},
    // The vector files of these opcodes stop one cycle early: they leave out
    // the final data read that NOP abs and NOP abs,X perform (and discard).
    {0x0C, kExCycleCount, "NOP abs: vectors omit the data read"},
    {0x1C, kExCycleCount, "NOP abs,X"}, {0x3C, kExCycleCount, "NOP abs,X"},
    {0x5C, kExCycleCount, "NOP abs,X"}, {0x7C, kExCycleCount, "NOP abs,X"},
    {0xDC, kExCycleCount, "NOP abs,X"}, {0xFC, kExCycleCount, "NOP abs,X"},
    {0x8B, kExA | kExP, "XAA #: the core does nothing"},
    {0xAB, kExA | kExX | kExP, "LAX #: A := X := M, without the chip's magic-constant term"},
    {0x93, kExStores, "SHA (zp),Y: H is the high byte of base + Y, written at base + Y"},
    {0x9F, kExStores, "SHA abs,Y: H of base + Y, written at the uncarried address"},
    {0x9E, kExStores, "SHX abs,Y: H of base + Y, written at the uncarried address"},
    {0x9C, kExStores, "SHY abs,X: H of base + X, written at the uncarried address"},
    {0x9B, kExStores | kExS, "TAS abs,Y: S := A AND X AND H, written at the uncarried address"},
    {0x6B, kExA | kExP | kExDecimalOnly, "ARR with D set: only ADC and SBC honour D"},
};

uint32_t ExemptFields(uint8_t opcode, bool decimalCase) {
  uint32_t fields = 0;
  for (const TDifference& d : kDifferences) {
    if (d.Opcode != opcode) continue;
    if ((d.Fields & kExDecimalOnly) && !decimalCase) continue;
    fields |= d.Fields;
  }
  return fields;
}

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

void LoadCase(FlatMachine& m, const jsonlite::Value& state) {
  const auto& ram = state["ram"];
  for (size_t i = 0; i < ram.size(); i++) {
    m.Mem[ram[i][0].number & 0xFFFF] = static_cast<uint8_t>(ram[i][1].number);
  }
  m.Load(static_cast<uint16_t>(state["pc"].number), static_cast<uint8_t>(state["a"].number),
         static_cast<uint8_t>(state["x"].number), static_cast<uint8_t>(state["y"].number),
         static_cast<uint8_t>(state["s"].number), static_cast<uint8_t>(state["p"].number));
}

// Runs one case; returns "" when it matches, else a description.
std::string RunCase(const jsonlite::Value& c, bool decimal, bool binaryArithmetic) {
  static FlatMachine* machine = nullptr;
  if (!machine) machine = new FlatMachine(true);
  FlatMachine& m = *machine;
  std::memset(m.Mem, 0, sizeof(m.Mem));
  CPU_6502_Init(m.Cpu, nullptr, nullptr, nullptr, decimal);
  m.Log.clear();
  const auto& init = c["initial"];
  const auto& fin = c["final"];
  const auto& cycles = c["cycles"];
  LoadCase(m, init);
  const uint8_t opcode = m.Mem[m.Cpu.PC];
  const bool decimalCase = (init["p"].number & 0x08) != 0;
  const uint32_t ex = ExemptFields(opcode, decimalCase);
  const int expectedCycles = static_cast<int>(cycles.size());
  const int ran = m.RunInstruction(expectedCycles);

  std::ostringstream err;
  auto check = [&](const char* what, int64_t ours, int64_t theirs) {
    if (ours != theirs) err << " " << what << "=" << ours << " want " << theirs << ";";
  };
  T6502Registers r;
  CPU_6502_GetRegisters(m.Cpu, r);
  if (!(ex & kExPC)) check("pc", r.PC, fin["pc"].number);
  if (!(ex & kExS)) check("s", r.S, fin["s"].number);
  check("y", r.Y, fin["y"].number);

  uint8_t wantA = static_cast<uint8_t>(fin["a"].number);
  uint8_t wantP = static_cast<uint8_t>(fin["p"].number);
  if (binaryArithmetic) {
    // A 2A03 ignores D: the result is the plain binary one.
    const unsigned a = static_cast<unsigned>(init["a"].number);
    const unsigned carry = init["p"].number & 1;
    unsigned mByte = m.Log.back().Value;  // the operand is the last byte read
    const bool subtract = opcode >= 0xE0;
    if (subtract) mByte ^= 0xFF;
    const unsigned sum = a + mByte + carry;
    wantA = static_cast<uint8_t>(sum);
    const bool v = ((a ^ sum) & (mByte ^ sum) & 0x80) != 0;
    wantP = static_cast<uint8_t>((wantP & 0x3C) | (wantA & 0x80) | (v ? 0x40 : 0) |
                                 (wantA == 0 ? 0x02 : 0) | (sum > 0xFF ? 0x01 : 0));
  }
  if (!(ex & kExA)) check("a", r.A, wantA);
  if (!(ex & kExX)) check("x", r.X, fin["x"].number);
  if (!(ex & kExP)) {
    const uint8_t mask = (ex & kExB) ? 0xEF : 0xFF;
    check("p", r.P & mask, wantP & mask);
  }

  if (!(ex & kExStores)) {
    const auto& ram = fin["ram"];
    for (size_t i = 0; i < ram.size(); i++) {
      const uint16_t addr = static_cast<uint16_t>(ram[i][0].number);
      if (m.Mem[addr] != ram[i][1].number) {
        err << " mem[" << addr << "]=" << int(m.Mem[addr]) << " want " << ram[i][1].number << ";";
      }
    }
  }
  // No write outside the bytes the vector lists.
  for (const auto& cyc : m.Log) {
    if (cyc.Kind != BUS_CYCLE_WRITE || (ex & kExStores)) continue;
    bool listed = false;
    const auto& ram = fin["ram"];
    for (size_t i = 0; i < ram.size() && !listed; i++) listed = ram[i][0].number == cyc.Address;
    if (!listed) err << " stray write at " << cyc.Address << ";";
  }

  // Bus cycles: count always; address, value and direction wherever our
  // cycle is a real access (idle cycles stand for the chip's dummy reads).
  if (!(ex & kExCycleCount)) check("cycles", ran, expectedCycles);
  for (int i = 0; i < ran && i < expectedCycles; i++) {
    const auto& theirs = cycles[i];
    const auto& ours = m.Log[i];
    if (ours.Kind == BUS_CYCLE_IDLE) continue;
    const bool theirWrite = theirs[2].text == "write";
    const bool ourWrite = ours.Kind == BUS_CYCLE_WRITE;
    if (ourWrite && (ex & kExStores)) continue;
    if (ourWrite != theirWrite || ours.Address != theirs[0].number ||
        (ours.Value != theirs[1].number && !(binaryArithmetic && ourWrite))) {
      err << " cycle " << i << ": " << (ourWrite ? "w " : "r ") << ours.Address << "="
          << int(ours.Value) << " want " << theirs[2].text << " " << theirs[0].number << "="
          << theirs[1].number << ";";
    }
  }
  return err.str();
}

bool ReadWholeFile(const std::string& path, std::string& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream ss;
  ss << f.rdbuf();
  out = ss.str();
  return true;
}

// One parameter per row of the opcode map (16 opcode files each), so that a
// failure names its opcode while the test count stays small.
class SingleStep6502 : public ::testing::TestWithParam<int> {};

TEST_P(SingleStep6502, MatchesVectors) {
  const std::string roms = testing_support::TestRomsFolder();
  if (roms.empty()) MORVANE_TESTROMS_MISSING("shared test programs folder is absent");
  for (int opcode = GetParam() * 16; opcode < GetParam() * 16 + 16; opcode++) {
    char name[16];
    std::snprintf(name, sizeof(name), "%02x.json", opcode);
    const std::string path = roms + "/6502/singlestep-v1/" + name;
    std::string text;
    if (!ReadWholeFile(path, text)) {
      ADD_FAILURE() << "missing " << path;
      continue;
    }
    jsonlite::Value cases;
    ASSERT_TRUE(jsonlite::Parser(text).Parse(cases)) << path;
    ASSERT_GT(cases.size(), 0u) << path;

    int failures = 0;
    for (size_t i = 0; i < cases.size(); i++) {
      const auto& c = cases[i];
      // Every case on a decimal-mode instance.
      std::string e = RunCase(c, true, false);
      if (!e.empty() && ++failures <= 5) ADD_FAILURE() << c["name"].text << " (decimal):" << e;
      // ADC and SBC with D set on a 2A03 instance: D is ignored.
      if (IsADCorSBC(static_cast<uint8_t>(opcode)) && (c["initial"]["p"].number & 0x08)) {
        e = RunCase(c, false, true);
        if (!e.empty() && ++failures <= 5) ADD_FAILURE() << c["name"].text << " (2A03):" << e;
      }
    }
    EXPECT_EQ(failures, 0) << "opcode " << name;
  }
}

INSTANTIATE_TEST_SUITE_P(OpcodeRows, SingleStep6502, ::testing::Range(0, 16),
                         [](const ::testing::TestParamInfo<int>& info) {
                           char n[8];
                           std::snprintf(n, sizeof(n), "row%Xx", info.param);
                           return std::string(n);
                         });

}  // namespace
