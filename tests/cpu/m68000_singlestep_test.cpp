// The 68000 core against the public single-step vectors
// (<testroms>/m68k/singlestep-v1/*.json): one instruction per case on a flat
// 24-bit memory without devices that logs every access. A case starts at an
// A1 dispatch (AU = the vector's pc, PC = pc - 2, IRD the first prefetch
// word, IR and IRC the second) and runs to the next one; then the data and
// address registers, both stack pointers, SR, AU, PC, the prefetch words,
// memory and the order of the bus accesses (kind, word address, lanes, data)
// are compared. Idle entries, function codes and cycle counts are not.
//
// Left out: cases that fetch vector 3 ($00000C) or 8 ($000020), since the
// core has no address error and no privilege violation.
//
// The loader, the stepper and the comparison are apart from the table of
// known differences, so the test can move onto a shared single-step runner.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cpu/cpu_68000.h"
#include "tests/support/json_lite.h"
#include "tests/support/test_support.h"

namespace {

// ---- the flat machine ----

struct TAccess {
  char Kind;         // 'r' or 'w'
  uint32_t Address;  // word address
  bool Word;
  bool Upper, Lower;  // lanes
  uint16_t Data;      // a byte on the even lane stands in bits 15-8
  bool operator==(const TAccess&) const = default;
};

std::vector<uint8_t> Mem(1u << 24);
std::vector<uint32_t> Touched;
std::vector<TAccess> Log;
TM68000State Cpu;
bool Dispatched = false;

void Poke(uint32_t a, uint8_t v) {
  a &= 0xFFFFFF;
  Mem[a] = v;
  Touched.push_back(a);
}

uint8_t FlatRead(uint32_t a) {
  a &= 0xFFFFFF;
  const uint8_t v = Mem[a];
  const bool odd = a & 1;
  if (Cpu.ReadLanes == 0) {
    // A word: the even byte opens the entry, the odd byte completes it.
    if (!odd || Log.empty() || Log.back().Kind != 'r' || !Log.back().Word || Log.back().Lower)
      Log.push_back({'r', a & ~1u, true, true, false, static_cast<uint16_t>(v << 8)});
    else {
      Log.back().Lower = true;
      Log.back().Data = static_cast<uint16_t>(Log.back().Data | v);
    }
  } else {
    Log.push_back({'r', a & ~1u, false, !odd, odd, static_cast<uint16_t>(odd ? v : v << 8)});
  }
  return v;
}

void FlatWrite(uint32_t a, uint16_t value, uint8_t lanes) {
  a &= 0xFFFFFE;
  if (lanes == 0) {
    Poke(a, static_cast<uint8_t>(value >> 8));
    Poke(a + 1, static_cast<uint8_t>(value));
    Log.push_back({'w', a, true, true, true, value});
  } else if (lanes == 2) {
    Poke(a, static_cast<uint8_t>(value >> 8));
    Log.push_back({'w', a, false, true, false, static_cast<uint16_t>(value & 0xFF00)});
  } else {
    Poke(a + 1, static_cast<uint8_t>(value));
    Log.push_back({'w', a, false, false, true, static_cast<uint16_t>(value & 0xFF)});
  }
}

TTraceHook TraceSlot;
// The state at the dispatch, before the sequencer moves on to the next
// instruction's first word.
TM68000State AtDispatch;
void OnDispatch() {
  Dispatched = true;
  AtDispatch = Cpu;
}

// ---- what the core knowingly does differently ----

// Fields a difference exempts.
enum : uint32_t {
  kExRegisters = 1,  // data/address registers, stack pointers
  kExSR = 2,         // some SR bits (the mask says which)
  kExFlow = 4,       // AU, PC and prefetch
  kExMemory = 8,     // memory and the bus accesses
  kExNoEnd = 16,     // the instruction does not reach the next dispatch
};

struct TDifference {
  const char* File;  // vector file
  uint16_t OpMask, OpValue;  // the opcodes it covers (0, 0: all)
  uint32_t Fields;
  uint16_t SRMask;  // SR bits not compared under kExSR
  const char* Reason;
};

const TDifference kDifferences[] = {
#include "tests/cpu/m68000_differences.inc"
};

const TDifference* FindDifference(const std::string& file, uint16_t opcode) {
  for (const TDifference& d : kDifferences)
    if (file == d.File && (opcode & d.OpMask) == d.OpValue) return &d;
  return nullptr;
}

// ---- one case ----

uint32_t Num(const jsonlite::Value& v) { return static_cast<uint32_t>(v.number); }

bool FetchesVector3or8(const jsonlite::Value& c) {
  const auto& t = c["transactions"];
  for (size_t i = 0; i < t.size(); i++) {
    if (t[i][0].text != "r") continue;
    const uint32_t a = Num(t[i][3]);
    if (a == 0x0C || a == 0x0E || a == 0x20 || a == 0x22) return true;
  }
  return false;
}

// Loads the case's registers and memory and puts the core at the A1
// dispatch of its opcode.
void LoadCase(const jsonlite::Value& init) {
  for (uint32_t a : Touched) Mem[a] = 0;
  Touched.clear();
  Log.clear();
  for (size_t i = 0; i < init["ram"].size(); i++)
    Poke(Num(init["ram"][i][0]), static_cast<uint8_t>(Num(init["ram"][i][1])));
  CPU_68000_Init(Cpu, FlatRead, FlatWrite, &TraceSlot);
  T68000Registers r{};
  const char* dn[8] = {"d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7"};
  const char* an[7] = {"a0", "a1", "a2", "a3", "a4", "a5", "a6"};
  for (int i = 0; i < 8; i++) r.D[i] = Num(init[dn[i]]);
  for (int i = 0; i < 7; i++) r.A[i] = Num(init[an[i]]);
  r.USP = Num(init["usp"]);
  r.SSP = Num(init["ssp"]);
  r.SR = static_cast<uint16_t>(Num(init["sr"]));
  r.AU = Num(init["pc"]);
  r.PC = r.AU - 2;
  r.IRD = r.IRE = static_cast<uint16_t>(Num(init["prefetch"][0]));
  r.IR = r.IRC = static_cast<uint16_t>(Num(init["prefetch"][1]));
  CPU_68000_SetRegisters(Cpu, r);
  CPU_68000_UnpackStatus(Cpu, static_cast<uint8_t>(((r.SR & 0x10) ? 0x10 : 0) | (r.SR & 0xF)));
  M68K_MapA7(Cpu);
  M68K_DecodeFromIRE(Cpu);
  M68K_Sequence(Cpu, M68KTables.A1[r.IRD]);
}

// Steps to the next A1 dispatch; false when it is not reached.
bool RunToDispatch(int maxSteps, bool show = false) {
  TraceSlot = OnDispatch;
  Dispatched = false;
  for (int i = 0; i < maxSteps && !Dispatched; i++) {
    if (show && Cpu.MicroStep < 1024)
      std::printf("%4d %-5.*s IRD=%04x IR=%04x IRC=%04x AU=%06x PC=%06x AOB=%06x SR=%04x ALU=%04x\n", i,
                  M68KTables.Labels[Cpu.MicroStep][0], reinterpret_cast<const char*>(M68KTables.Labels[Cpu.MicroStep] + 1),
                  Cpu.IRD, Cpu.IR, Cpu.IRC, Cpu.AU, Cpu.PC, Cpu.AOB, Cpu.SR, Cpu.ALU);
    CPU_68000_Step(Cpu);
  }
  return Dispatched;
}

std::string CompareCase(const jsonlite::Value& c, uint32_t ex, uint16_t srMask) {
  const auto& fin = c["final"];
  std::ostringstream err;
  err << std::hex;
  auto check = [&](const char* what, uint32_t mine, uint32_t theirs) {
    if (mine != theirs) err << " " << what << "=" << mine << " want " << theirs << ";";
  };
  T68000Registers r;
  CPU_68000_GetRegisters(Dispatched ? AtDispatch : Cpu, r);
  if (!(ex & kExRegisters)) {
    const char* dn[8] = {"d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7"};
    const char* an[7] = {"a0", "a1", "a2", "a3", "a4", "a5", "a6"};
    for (int i = 0; i < 8; i++) check(dn[i], r.D[i], Num(fin[dn[i]]));
    for (int i = 0; i < 7; i++) check(an[i], r.A[i], Num(fin[an[i]]));
    check("usp", r.USP, Num(fin["usp"]));
    check("ssp", r.SSP, Num(fin["ssp"]));
  }
  const uint16_t mask = (ex & kExSR) ? static_cast<uint16_t>(~srMask) : 0xFFFF;
  check("sr", r.SR & mask, Num(fin["sr"]) & mask);
  if (!(ex & kExFlow)) {
    check("au", r.AU, Num(fin["pc"]));
    check("pc", r.PC, Num(fin["pc"]) - 2);
    check("ird", r.IRD, Num(fin["prefetch"][0]));
    check("irc", r.IRC, Num(fin["prefetch"][1]));
  }
  if (ex & kExMemory) return err.str();
  for (size_t i = 0; i < fin["ram"].size(); i++) {
    const uint32_t a = Num(fin["ram"][i][0]);
    check(("mem" + std::to_string(a)).c_str(), Mem[a], Num(fin["ram"][i][1]));
  }
  std::vector<TAccess> theirs;
  const auto& t = c["transactions"];
  for (size_t i = 0; i < t.size(); i++) {
    const std::string& k = t[i][0].text;
    if (k != "r" && k != "w" && k != "t") continue;
    theirs.push_back({k == "w" ? 'w' : 'r', Num(t[i][3]) & ~1u, t[i][4].text == ".w", Num(t[i][6]) != 0,
                      Num(t[i][7]) != 0, static_cast<uint16_t>(Num(t[i][5]))});
  }
  for (size_t i = 0; i < theirs.size() || i < Log.size(); i++) {
    if (i < theirs.size() && i < Log.size() && theirs[i] == Log[i]) continue;
    auto show = [&](const std::vector<TAccess>& v) {
      if (i >= v.size()) return std::string("none");
      char b[64];
      std::snprintf(b, sizeof(b), "%c%s%s%s@%06x=%04x", v[i].Kind, v[i].Word ? ".w" : ".b", v[i].Upper ? "U" : "",
                    v[i].Lower ? "L" : "", v[i].Address, v[i].Data);
      return std::string(b);
    };
    err << " access " << std::dec << i << ": " << show(Log) << " want " << show(theirs) << ";" << std::hex;
    break;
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

const char* const kFiles[] = {
    "ABCD", "ADD.b", "ADD.l", "ADD.w", "ADDA.l", "ADDA.w", "ADDX.b", "ADDX.l", "ADDX.w", "AND.b", "AND.l",
    "AND.w", "ANDItoCCR", "ANDItoSR", "ASL.b", "ASL.l", "ASL.w", "ASR.b", "ASR.l", "ASR.w", "BCHG", "BCLR",
    "BSET", "BSR", "BTST", "Bcc", "CHK", "CLR.b", "CLR.l", "CLR.w", "CMP.b", "CMP.l", "CMP.w", "CMPA.l",
    "CMPA.w", "DBcc", "DIVS", "DIVU", "EOR.b", "EOR.l", "EOR.w", "EORItoCCR", "EORItoSR", "EXG", "EXT.l",
    "EXT.w", "ILLEGAL_LINEA", "ILLEGAL_LINEF", "JMP", "JSR", "LEA", "LINK", "LSL.b", "LSL.l", "LSL.w",
    "LSR.b", "LSR.l", "LSR.w", "MOVE.b", "MOVE.l", "MOVE.q", "MOVE.w", "MOVEA.l", "MOVEA.w", "MOVEM.l",
    "MOVEM.w", "MOVEP.l", "MOVEP.w", "MOVEfromSR", "MOVEfromUSP", "MOVEtoCCR", "MOVEtoSR", "MOVEtoUSP",
    "MULS", "MULU", "NBCD", "NEG.b", "NEG.l", "NEG.w", "NEGX.b", "NEGX.l", "NEGX.w", "NOP", "NOT.b", "NOT.l",
    "NOT.w", "OR.b", "OR.l", "OR.w", "ORItoCCR", "ORItoSR", "PEA", "RESET", "ROL.b", "ROL.l", "ROL.w",
    "ROR.b", "ROR.l", "ROR.w", "ROXL.b", "ROXL.l", "ROXL.w", "ROXR.b", "ROXR.l", "ROXR.w", "RTE", "RTR",
    "RTS", "SBCD", "STOP", "SUB.b", "SUB.l", "SUB.w", "SUBA.l", "SUBA.w", "SUBX.b", "SUBX.l", "SUBX.w",
    "SWAP", "Scc", "TAS", "TRAP", "TRAPV", "TST.b", "TST.l", "TST.w", "UNLINK",
};

class M68000SingleStep : public ::testing::TestWithParam<const char*> {};

TEST_P(M68000SingleStep, MatchesVectors) {
  M68K_BuildTables();
  const std::string name = GetParam();
  const std::string path = testing_support::TestRomsFolder() + "/m68k/singlestep-v1/" + name + ".json";
  std::string text;
  if (!ReadWholeFile(path, text)) MORVANE_TESTROMS_MISSING("vector file missing: " + path);
  jsonlite::Value cases;
  ASSERT_TRUE(jsonlite::Parser(text).Parse(cases)) << path;
  int run = 0, failed = 0;
  std::string first;
  for (size_t i = 0; i < cases.size(); i++) {
    const auto& c = cases[i];
    if (FetchesVector3or8(c)) continue;
    run++;
    const TDifference* diff = FindDifference(name, static_cast<uint16_t>(Num(c["initial"]["prefetch"][0])));
    const uint32_t ex = diff ? diff->Fields : 0;
    LoadCase(c["initial"]);
    std::string err;
    const char* want = std::getenv("M68K_CASE");
    const bool show = want && c["name"].text == want;
    if (!RunToDispatch(4000, show) && !(ex & kExNoEnd)) err = " no next dispatch;";
    err += CompareCase(c, ex, diff ? diff->SRMask : 0);
    if (!err.empty()) {
      if (std::getenv("M68K_ALL")) std::printf("%s|%s|%s\n", name.c_str(), c["name"].text.c_str(), err.c_str());
      failed++;
      if (first.empty()) first = c["name"].text + ":" + err;
    }
  }
  EXPECT_EQ(failed, 0) << name << ": " << failed << " of " << run << " cases differ; first: " << first;
}

INSTANTIATE_TEST_SUITE_P(M68000Core, M68000SingleStep, ::testing::ValuesIn(kFiles),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string n = info.param;
                           for (char& ch : n)
                             if (ch == '.') ch = '_';
                           return n;
                         });

}  // namespace
