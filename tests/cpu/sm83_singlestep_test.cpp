// The SM83 core against the public single-step vectors
// (<testroms>/sm83/singlestep-v1/*.json): one instruction per case on a flat
// 64 KB memory without devices, comparing the registers, IME, every byte of
// memory the case lists (and that nothing else was written), the number of
// machine cycles and, cycle by cycle, the bus access: its direction, address
// and value wherever both sides make one.
//
// A missing vector folder skips the test, except under CI (CI=true), where
// the shared folder is always present and its absence fails.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cpu/cpu_sm83.h"
#include "frame/bus.h"
#include "tests/support/json_lite.h"
#include "tests/support/test_support.h"

namespace {

// ---- the flat machine ----

enum TAccess : uint8_t { kNone, kRead, kWrite };
struct TCycle {
  TAccess Kind;
  uint16_t Address;
  uint8_t Value;
};

uint8_t Mem[0x10000];
TCycle Current;

uint8_t FlatRead(uint16_t address) {
  Current = {kRead, address, Mem[address]};
  return Mem[address];
}
void FlatWrite(uint16_t address, uint8_t value) {
  Current = {kWrite, address, value};
  Mem[address] = value;
}

// ---- what the core knowingly does differently ----

// Cycle kinds: the vectors record an internal cycle where the core reads.
constexpr uint32_t kExBusKind = 1;
// The instruction has no end within the cycles listed (the processor waits).
constexpr uint32_t kExNoEnd = 2;

struct TDifference {
  int Opcode;  // $00-$FF, or $100 + the byte after $CB
  uint32_t Fields;
  const char* Reason;
};

const TDifference kDifferences[] = {
    // INC rr and DEC rr read the byte at the pair's old value in their second
    // cycle (the value is discarded). The chip only drives the address
    // (the source of the OAM corruption bug) in that cycle; the vectors list
    // it as an internal cycle. Registers, memory and cycle count agree.
    {0x03, kExBusKind, "INC BC: the core reads at BC in cycle 2"},
    {0x13, kExBusKind, "INC DE: the core reads at DE in cycle 2"},
    {0x23, kExBusKind, "INC HL: the core reads at HL in cycle 2"},
    {0x33, kExBusKind, "INC SP: the core reads at SP in cycle 2"},
    {0x0B, kExBusKind, "DEC BC: the core reads at BC in cycle 2"},
    {0x1B, kExBusKind, "DEC DE: the core reads at DE in cycle 2"},
    {0x2B, kExBusKind, "DEC HL: the core reads at HL in cycle 2"},
    {0x3B, kExBusKind, "DEC SP: the core reads at SP in cycle 2"},
    // STOP and HALT: the processor waits (STOP for good, HALT until an
    // interrupt is pending, which never happens here); the vectors end after
    // three cycles. Compared over those cycles, without an instruction end.
    {0x10, kExNoEnd, "STOP: the processor stops; nothing after the fetch is read"},
    {0x76, kExNoEnd, "HALT: the processor waits for an interrupt"},
};

uint32_t ExemptFields(int opcode) {
  uint32_t fields = 0;
  for (const TDifference& d : kDifferences)
    if (d.Opcode == opcode) fields |= d.Fields;
  return fields;
}

// ---- one case ----

std::string RunCase(const jsonlite::Value& c, int opcode) {
  const auto& init = c["initial"];
  const auto& fin = c["final"];
  const auto& cycles = c["cycles"];
  const uint32_t ex = ExemptFields(opcode);

  std::memset(Mem, 0, sizeof(Mem));
  for (size_t i = 0; i < init["ram"].size(); i++)
    Mem[init["ram"][i][0].number & 0xFFFF] = static_cast<uint8_t>(init["ram"][i][1].number);

  static uint8_t pending = 0;
  TSM83State s;
  CPU_SM83_Init(s, FlatRead, FlatWrite, &pending, nullptr, nullptr);
  TSM83Registers r{};
  auto pair = [&](const char* hi, const char* lo) {
    return static_cast<uint16_t>((init[hi].number & 0xFF) << 8 | (init[lo].number & 0xFF));
  };
  r.AF = pair("a", "f");
  r.BC = pair("b", "c");
  r.DE = pair("d", "e");
  r.HL = pair("h", "l");
  r.SP = static_cast<uint16_t>(init["sp"].number);
  r.PC = static_cast<uint16_t>(init["pc"].number);
  r.IntDisable = init["ime"].number ? 0 : 1;
  CPU_SM83_SetRegisters(s, r);
  s.Step = SM83_STEP_FETCH;

  // Run cycles until the instruction ends (the next cycle is a fetch), at
  // most as many as the vector lists.
  const int listed = static_cast<int>(cycles.size());
  std::vector<TCycle> ours;
  do {
    Current = {kNone, 0, 0};
    CPU_SM83_Step(s);
    ours.push_back(Current);
  } while (!CPU_SM83_AtFetch(s) && static_cast<int>(ours.size()) < listed);

  std::ostringstream err;
  auto check = [&](const char* what, int64_t mine, int64_t theirs) {
    if (mine != theirs) err << " " << what << "=" << mine << " want " << theirs << ";";
  };
  CPU_SM83_GetRegisters(s, r);
  check("a", r.AF >> 8, fin["a"].number);
  check("f", r.AF & 0xFF, fin["f"].number);
  check("b", r.BC >> 8, fin["b"].number);
  check("c", r.BC & 0xFF, fin["c"].number);
  check("d", r.DE >> 8, fin["d"].number);
  check("e", r.DE & 0xFF, fin["e"].number);
  check("h", r.HL >> 8, fin["h"].number);
  check("l", r.HL & 0xFF, fin["l"].number);
  check("sp", r.SP, fin["sp"].number);
  check("pc", r.PC, fin["pc"].number);
  // IME: EI leaves "ime" 0 and "ei" 1 in the vectors (enabled after the next
  // instruction); the core clears its disable flag at once and skips the
  // interrupt test of the next fetch instead, the same behaviour.
  check("ime", (r.IntDisable & 1) ? 0 : 1, (fin["ime"].number | fin["ei"].number) ? 1 : 0);

  for (size_t i = 0; i < fin["ram"].size(); i++) {
    const uint16_t a = static_cast<uint16_t>(fin["ram"][i][0].number);
    check(("mem[" + std::to_string(a) + "]").c_str(), Mem[a], fin["ram"][i][1].number);
  }
  for (const TCycle& cyc : ours) {
    if (cyc.Kind != kWrite) continue;
    bool listedByVector = false;
    for (size_t i = 0; i < fin["ram"].size() && !listedByVector; i++)
      listedByVector = fin["ram"][i][0].number == cyc.Address;
    if (!listedByVector) err << " stray write at " << cyc.Address << ";";
  }

  if (!(ex & kExNoEnd)) {
    check("cycles", static_cast<int64_t>(ours.size()), listed);
    if (!CPU_SM83_AtFetch(s)) err << " the instruction did not end;";
  }
  for (size_t i = 0; i < ours.size() && i < cycles.size(); i++) {
    const auto& theirs = cycles[i];
    const std::string& pins = theirs[2].text;
    const TAccess want = pins == "r-m" ? kRead : pins == "-wm" ? kWrite : kNone;
    const TCycle& mine = ours[i];
    if (mine.Kind != want) {
      if (!(ex & kExBusKind)) err << " cycle " << i << ": kind " << int(mine.Kind) << " want " << pins << ";";
      continue;
    }
    if (want == kNone) continue;
    if (mine.Address != theirs[0].number || mine.Value != theirs[1].number)
      err << " cycle " << i << ": " << mine.Address << "=" << int(mine.Value) << " want "
          << theirs[0].number << "=" << theirs[1].number << ";";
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

// The opcodes that have no vector file: the eleven undefined ones and the
// $CB prefix itself.
bool HasNoFile(int opcode) {
  switch (opcode) {
    case 0xCB: case 0xD3: case 0xDB: case 0xDD: case 0xE3: case 0xE4:
    case 0xEB: case 0xEC: case 0xED: case 0xF4: case 0xFC: case 0xFD:
      return true;
    default:
      return false;
  }
}

// One parameter per row of sixteen opcodes: rows 0-15 the base opcodes,
// 16-31 the $CB opcodes.
class SingleStepSM83 : public ::testing::TestWithParam<int> {};

TEST_P(SingleStepSM83, MatchesVectors) {
  const std::string roms = testing_support::TestRomsFolder();
  if (roms.empty()) MORVANE_TESTROMS_MISSING("the shared test programs folder is absent");
  const int row = GetParam();
  const bool cb = row >= 16;
  for (int low = 0; low < 16; low++) {
    const int byte = (row & 15) * 16 + low;
    const int opcode = cb ? 0x100 + byte : byte;
    char name[16];
    std::snprintf(name, sizeof(name), cb ? "cb %02x.json" : "%02x.json", byte);
    const std::string path = roms + "/sm83/singlestep-v1/" + name;
    std::string text;
    if (!ReadWholeFile(path, text)) {
      if (!cb && HasNoFile(byte)) continue;
      ADD_FAILURE() << "missing " << path;
      continue;
    }
    jsonlite::Value cases;
    ASSERT_TRUE(jsonlite::Parser(text).Parse(cases)) << path;
    ASSERT_GT(cases.size(), 0u) << path;
    int failures = 0;
    for (size_t i = 0; i < cases.size(); i++) {
      const std::string e = RunCase(cases[i], opcode);
      if (!e.empty() && ++failures <= 3) ADD_FAILURE() << cases[i]["name"].text << ":" << e;
    }
    EXPECT_EQ(failures, 0) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(OpcodeRows, SingleStepSM83, ::testing::Range(0, 32),
                         [](const ::testing::TestParamInfo<int>& info) {
                           char n[16];
                           std::snprintf(n, sizeof(n), info.param >= 16 ? "cb_row%Xx" : "row%Xx",
                                         info.param & 15);
                           return std::string(n);
                         });

// The undefined opcodes have no vectors: each is a one-cycle no-operation
// that only moves PC past itself.
TEST(SM83Core, UndefinedOpcodesAreOneCycleNoOperations) {
  for (int op : {0xD3, 0xDB, 0xDD, 0xE3, 0xE4, 0xEB, 0xEC, 0xED, 0xF4, 0xFC, 0xFD}) {
    std::memset(Mem, 0, sizeof(Mem));
    Mem[0x1234] = static_cast<uint8_t>(op);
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
