// The x86 interpreter against the public 8086 single-step vectors
// (<testroms>/x86/8086-singlestep-v1/*.json) on the shared single-step
// runner: the bare core on the runner's flat 1 MB bus, port reads of $FF
// (what the captured cases read); the queue fields and the 8086's bus cycles
// are not compared.
//
// The interpreter knows only a subset of the instruction set. FormImplemented
// says, from the bytes of a case (its prefix chain, opcode and ModRM form),
// whether the interpreter runs it. Two processor rows share the files:
// "x86" takes the cases it runs, which go on until a non-prefix opcode has
// executed and are compared (registers, the flags under the mask of
// metadata.json, the bytes listed and no write elsewhere); "x86 stop" takes
// every other case, which must leave the processor stopped.
//
// What the interpreter does differently on purpose is pinned to its own
// result (the deviations with a value Instead), each with its reason.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cpu/cpu_x86.h"
#include "tests/support/singlestep.h"
#include "tests/support/test_support.h"

namespace {

using singlestep::Bus;
using singlestep::TCaseView;

constexpr const char* kFolder = "x86/8086-singlestep-v1";

// ---- which forms the interpreter runs ----

bool IsPrefix(uint8_t b) {
  return b == 0x26 || b == 0x2E || b == 0x36 || b == 0x3E || b == 0x64 || b == 0x65 || b == 0xF3;
}

// The implemented opcodes and the ModRM forms each accepts.
bool FormImplemented(const std::vector<uint8_t>& bytes) {
  size_t i = 0;
  while (i < bytes.size() && IsPrefix(bytes[i])) i++;
  if (i >= bytes.size()) return false;
  const uint8_t op = bytes[i];
  const uint8_t modrm = i + 1 < bytes.size() ? bytes[i + 1] : 0;
  const int mod = modrm >> 6, reg = (modrm >> 3) & 7, rm = modrm & 7;
  const bool regForm = mod == 3, mem00 = mod == 0, siDisp8 = mod == 1 && rm == 4;
  if (op < 0x40 && (op & 7) == 3) return regForm;     // ALU r16, r/m16
  if (op < 0x40 && (op & 6) == 4) return true;        // ALU AL/AX, imm
  if (op >= 0x40 && op <= 0x4F) return true;          // INC, DEC r16
  if (op >= 0x70 && op <= 0x7B) return op != 0x76 && op != 0x77;
  if (op >= 0x90 && op <= 0x99) return true;          // NOP, XCHG, CBW, CWD
  if (op >= 0xB0 && op <= 0xBF) return true;          // MOV r, imm
  if (op >= 0xE0 && op <= 0xE3) return true;          // LOOPs, JCXZ
  if (op >= 0xF8 && op <= 0xFD) return true;          // flag instructions
  switch (op) {
    case 0x02: return regForm || mem00;
    case 0x0A: case 0x32: case 0x3A: return regForm;
    case 0x06: return true;
    case 0x0F: return i + 1 < bytes.size() && bytes[i + 1] == 0x01;
    case 0x80: case 0x82: return regForm;
    case 0x81: return regForm || (mem00 && reg == 7);
    case 0x8A: case 0x8C: return regForm;
    case 0x8B: return regForm || mem00 || siDisp8;
    case 0x8E: return regForm || mem00;
    case 0x9E: case 0x9F: case 0xA0: case 0xA8: case 0xAA: case 0xAC: return true;
    case 0xE4: case 0xE6: case 0xE9: case 0xEA: case 0xEB: case 0xEC: case 0xEE: return true;
    case 0xF5: return true;
    case 0xFE: return regForm && reg <= 1;
    case 0xFF: return regForm && reg == 4;
    default: return false;
  }
}

std::vector<uint8_t> Bytes(const TCaseView& c) {
  std::vector<uint8_t> b;
  for (size_t i = 0; i < c.Case["bytes"].size(); i++) b.push_back(static_cast<uint8_t>(c.Case["bytes"][i].number));
  return b;
}

// The position of the first byte after the 8086's own prefixes (segment
// overrides and REP), and whether an override or a REP came before it.
struct TPrefixes {
  size_t First = 0;
  bool Override = false, Rep = false;
};
TPrefixes PrefixesOf(const std::vector<uint8_t>& b) {
  TPrefixes p;
  while (p.First < b.size() && IsPrefix(b[p.First]) && b[p.First] != 0x64 && b[p.First] != 0x65) {
    p.Override = p.Override || b[p.First] != 0xF3;
    p.Rep = p.Rep || b[p.First] == 0xF3;
    p.First++;
  }
  return p;
}

// $64 and $65 are the FS and GS override prefixes here: such a case runs
// the prefix chain up to them, and goes on.
bool StartsWithFSGS(const TCaseView& c) {
  const std::vector<uint8_t> b = Bytes(c);
  const TPrefixes p = PrefixesOf(b);
  return p.First < b.size() && (b[p.First] == 0x64 || b[p.First] == 0x65);
}

bool Runs(const TCaseView& c) { return StartsWithFSGS(c) || FormImplemented(Bytes(c)); }
bool Stops(const TCaseView& c) { return !Runs(c); }

// ---- the core ----

TX86State Cpu;
int PrefixesOnly = 0;  // instructions to run for an FS or GS case; 0: one whole instruction

const char* const kRegNames[] = {"ax", "cx", "dx", "bx", "sp", "bp", "si", "di"};
const char* const kSegNames[] = {"es", "cs", "ss", "ds"};

uint8_t BusRead(uint32_t a) { return Bus.Read(a); }
void BusWrite(uint32_t a, uint8_t v) { Bus.Write(a, v); }
uint8_t BusPortRead(uint16_t port) { return Bus.PortRead(port); }
void BusPortWrite(uint16_t port, uint8_t v) { Bus.PortWrite(port, v); }

void Load(const TCaseView& c) {
  CPU_X86_Init(Cpu, BusRead, BusWrite, BusPortRead, BusPortWrite, nullptr);
  for (int r = 0; r < 8; r++) Cpu.R[r] = static_cast<uint32_t>(c.InitialField(kRegNames[r]));
  for (int g = 0; g < 4; g++) Cpu.Seg[g] = static_cast<uint16_t>(c.InitialField(kSegNames[g]));
  Cpu.IP = static_cast<uint16_t>(c.InitialField("ip"));
  CPU_X86_UnpackFlags(Cpu, static_cast<uint16_t>(c.InitialField("flags")));
  Cpu.Phase = X86_PHASE_FETCH;
  PrefixesOnly = StartsWithFSGS(c) ? static_cast<int>(PrefixesOf(Bytes(c)).First) + 1 : 0;
}

// Steps until a non-prefix opcode has executed (the processor back at a
// fetch with no prefix pending) or the processor stopped; the runner's
// limit is the 8086's cycle count, which the steps do not follow.
int32_t Run(int32_t, bool& ended) {
  int32_t n = 0;
  if (PrefixesOnly > 0) {
    for (; n < 2 * PrefixesOnly; n++) CPU_X86_Step(Cpu);
  } else {
    do {
      Bus.Cycle = n++;
      CPU_X86_Step(Cpu);
    } while (Cpu.Phase != X86_PHASE_STOPPED && !(Cpu.Phase == X86_PHASE_FETCH && Cpu.Prefix == 0) && n < 4096);
  }
  ended = Cpu.Phase == X86_PHASE_FETCH;
  return n;
}

void Registers(std::vector<singlestep::TRegister>& out) {
  TX86Registers r;
  CPU_X86_GetRegisters(Cpu, r);
  out.clear();
  for (int i = 0; i < 8; i++) out.push_back({kRegNames[i], r.R[i] & 0xFFFF});
  out.push_back({"es", r.ES});
  out.push_back({"cs", r.CS});
  out.push_back({"ss", r.SS});
  out.push_back({"ds", r.DS});
  out.push_back({"ip", r.IP});
  out.push_back({"flags", r.Flags});
  out.push_back({"phase", Cpu.Phase});
}

// A case the interpreter runs ends at the next fetch, not stopped.
bool ExpectRunning(const TCaseView&, const char* name, int64_t& want) {
  want = X86_PHASE_FETCH;
  return std::strcmp(name, "phase") == 0;
}

// A stopped processor is all the "x86 stop" row looks at.
void Phase(std::vector<singlestep::TRegister>& out) { out = {{"phase", Cpu.Phase}}; }
bool ExpectStopped(const TCaseView&, const char* name, int64_t& want) {
  want = X86_PHASE_STOPPED;
  return std::strcmp(name, "phase") == 0;
}

// The bus list is not compared (queue and 8086 bus cycles); its length is.
int32_t ExpectedBus(const TCaseView& c, std::vector<singlestep::TAccess>&) {
  return static_cast<int32_t>(c.Case["cycles"].size());
}

// ---- what the interpreter knowingly does differently ----

int64_t Initial(const TCaseView& c, const char* name) { return c.InitialField(name); }
bool DF(const TCaseView& c) { return (Initial(c, "flags") >> 10) & 1; }

// SAHF stores AH bit 1 in FLAGS bit 1; the 8086 keeps that bit 1.
int64_t SahfFlags(const TCaseView& c) {
  const int64_t flags = c.FinalField("flags") < 0 ? Initial(c, "flags") : c.FinalField("flags");
  return (flags & ~int64_t{2}) | ((Initial(c, "ax") >> 8) & 2);
}
// An FS or GS prefix: IP past the prefix chain, nothing else changed.
int64_t PrefixIP(const TCaseView& c) {
  return (Initial(c, "ip") + static_cast<int64_t>(PrefixesOf(Bytes(c)).First) + 1) & 0xFFFF;
}
// LODSB reads DS:SI once, whatever override or REP precedes it.
bool LodsbWithPrefix(const TCaseView& c) {
  const TPrefixes p = PrefixesOf(Bytes(c));
  return p.Override || p.Rep;
}
int64_t LodsbAX(const TCaseView& c) {
  const uint32_t a = CPU_X86_Physical(static_cast<uint16_t>(Initial(c, "ds")), static_cast<uint16_t>(Initial(c, "si")));
  return (Initial(c, "ax") & 0xFF00) | Bus.Peek(a);
}
int64_t LodsbSI(const TCaseView& c) { return (Initial(c, "si") + (DF(c) ? -1 : 1)) & 0xFFFF; }
int64_t LodsbCX(const TCaseView& c) { return Initial(c, "cx"); }
int64_t LodsbFlags(const TCaseView& c) { return Initial(c, "flags"); }

const singlestep::TDeviation kDifferences[] = {
    {"*", "cycles", "one tick per step of the interpreter, not the 8086's bus cycles"},
    {"E4|E6|EC|EE", "ports", "the vectors list no port traffic; reads give $FF as captured"},
    {"9E", "flags", "SAHF stores AH bit 1 in FLAGS bit 1 (the 8086 keeps it 1)", ~uint64_t{0}, nullptr, SahfFlags},
    {"64|65", "ip", "$64/$65 are the FS/GS prefixes: the prefix runs, the 8086's JZ/JNZ does not", ~uint64_t{0},
     nullptr, PrefixIP},
    {"AC", "ax", "LODSB reads DS:SI: the override does not apply", ~uint64_t{0}, LodsbWithPrefix, LodsbAX},
    {"AC", "si", "LODSB steps SI once: REP does not apply", ~uint64_t{0}, LodsbWithPrefix, LodsbSI},
    {"AC", "cx", "LODSB leaves CX: REP does not apply", ~uint64_t{0}, LodsbWithPrefix, LodsbCX},
    {"AC", "flags", "LODSB with REP changes no flag", ~uint64_t{0}, LodsbWithPrefix, LodsbFlags},
};

const singlestep::TDeviation kStopDifferences[] = {
    {"*", "cycles ram ports", "the processor stops at an opcode or form it lacks"},
};

// The rows, with the flags each file leaves undefined (metadata.json's
// masks) added to the differences above. Built once, on first use.
struct TRows {
  std::vector<std::string> Files;  // kept for the rows' patterns
  std::vector<singlestep::TDeviation> Deviations;
  singlestep::TProcessor Runs, Stops;
};

const TRows& Rows() {
  static TRows rows;
  static bool built = false;
  if (built) return rows;
  built = true;
  const std::string roms = testing_support::TestRomsFolder();
  const std::vector<uint8_t> text = testing_support::ReadFile(roms + "/" + kFolder + "/metadata.json");
  jsonlite::Value meta;
  jsonlite::Parser(std::string(text.begin(), text.end())).Parse(meta);
  std::vector<std::pair<std::string, uint16_t>> masks;
  for (const auto& [op, entry] : meta["opcodes"].fields) {
    if (entry["flags-mask"].kind == jsonlite::Value::Number)
      masks.emplace_back(op, static_cast<uint16_t>(entry["flags-mask"].number));
    for (const auto& [group, e] : entry["reg"].fields)
      if (e["flags-mask"].kind == jsonlite::Value::Number)
        masks.emplace_back(op + "." + group, static_cast<uint16_t>(e["flags-mask"].number));
  }
  rows.Files.reserve(masks.size());
  for (const singlestep::TDeviation& d : kDifferences) rows.Deviations.push_back(d);
  for (const auto& [file, mask] : masks) {
    rows.Files.push_back(file);
    rows.Deviations.push_back({rows.Files.back().c_str(), "flags", "flags the 8086 leaves undefined (metadata.json)",
                               static_cast<uint64_t>(static_cast<uint16_t>(~mask))});
  }
  rows.Runs = {.Name = "x86", .Folder = kFolder, .MemorySize = 0x100000, .RegisterObject = "regs",
               .FinalListsChangesOnly = true, .Load = Load, .Run = Run, .Registers = Registers,
               .ExpectedBus = ExpectedBus, .BusCompare = singlestep::BUS_NOT_COMPARED,
               .Deviations = rows.Deviations.data(), .DeviationCount = rows.Deviations.size(), .RunsCase = Runs,
               .Expected = ExpectRunning};
  rows.Stops = {.Name = "x86 stop", .Folder = kFolder, .MemorySize = 0x100000, .RegisterObject = "regs",
                .FinalListsChangesOnly = true, .Load = Load, .Run = Run, .Registers = Phase,
                .ExpectedBus = ExpectedBus, .BusCompare = singlestep::BUS_NOT_COMPARED,
                .Deviations = kStopDifferences, .DeviationCount = singlestep::Count(kStopDifferences),
                .RunsCase = Stops, .Expected = ExpectStopped};
  return rows;
}

// ---- the files: a group per row of sixteen opcodes ----

// Opcodes whose cases are split by the ModRM reg field ("80.0" .. "80.7").
bool Grouped(int op) {
  return (op >= 0x80 && op <= 0x83) || (op >= 0xD0 && op <= 0xD3) || op == 0xF6 || op == 0xF7 || op == 0xFE ||
         op == 0xFF;
}
// The opcodes the vector set has no file for (prefixes, MOVSB/MOVSW, WAIT,
// LOCK, HLT and the like).
bool Absent(int op) {
  for (int a : {0x0F, 0x26, 0x2E, 0x36, 0x3E, 0x9B, 0xA4, 0xA5, 0xF0, 0xF1, 0xF2, 0xF3, 0xF4})
    if (op == a) return true;
  return false;
}

std::vector<singlestep::TGroup> Groups() {
  std::vector<singlestep::TGroup> groups;
  for (int row = 0; row < 16; row++) {
    singlestep::TGroup g;
    char name[8];
    std::snprintf(name, sizeof(name), "row%Xx", row);
    g.Name = name;
    for (int op = row * 16; op < row * 16 + 16; op++) {
      if (Absent(op)) continue;
      char hex[3];
      std::snprintf(hex, sizeof(hex), "%02X", op);
      if (!Grouped(op)) {
        g.Files.push_back(hex);
        continue;
      }
      const int groupsOf = op == 0xFE ? 2 : 8;
      for (int r = 0; r < groupsOf; r++) g.Files.push_back(std::string(hex) + "." + std::to_string(r));
    }
    groups.push_back(g);
  }
  return groups;
}

class X86SingleStep : public singlestep::GroupTest {};

TEST_P(X86SingleStep, MatchesVectorsOrStops) {
  const TRows& rows = Rows();
  singlestep::RunGroup({&rows.Runs, &rows.Stops}, GetParam());
}

INSTANTIATE_TEST_SUITE_P(OpcodeRows, X86SingleStep, ::testing::ValuesIn(Groups()), singlestep::GroupName);

}  // namespace
