// The 68000 core against the public single-step vectors
// (<testroms>/m68k/singlestep-v1/*.json) through the shared runner: one
// instruction per case on a flat 16 MB memory without devices. A case
// starts at an A1 dispatch (AU = the vector's pc, PC = pc - 2, IRD the first
// prefetch word, IR and IRC the second) and runs to the next one; then the
// data and address registers, both stack pointers, SR, AU, PC, the prefetch
// words, memory and the bus accesses in order (kind, word address, size,
// lanes, data) are compared. Idle entries and function codes are not, nor
// the cycle count: the vectors count clock cycles, the core micro-steps, so
// Run reports the listed count once the instruction has ended and what the
// runner checks is that it ends (within 4,000 steps).
//
// Left out: cases that fetch vector 3 ($00000C) or 8 ($000020), since the
// core has no address error and no privilege violation. Every other case is
// compared in full: the core lists no differences from the vectors.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cpu/cpu_68000.h"
#include "tests/support/singlestep.h"

namespace {

using singlestep::Bus;
using singlestep::TAccess;
using singlestep::TCaseView;

// ---- the core on the flat bus ----

// A bus access as the vectors list it: the word address, and in the value
// the data (a byte on the even lane in bits 15-8) with bit 18 set for a word,
// bit 17 for the even (upper) lane and bit 16 for the odd (lower) one.
constexpr int64_t kWord = 1 << 18, kUpper = 1 << 17, kLower = 1 << 16;

TM68000State Cpu;
TTraceHook TraceSlot;
bool Dispatched = false;
// The state at the dispatch, before the sequencer moves on to the next
// instruction's first word.
TM68000State AtDispatch;
void OnDispatch() {
  Dispatched = true;
  AtDispatch = Cpu;
}

void Log(uint8_t kind, uint32_t address, int64_t value) {
  Bus.Log.push_back({Bus.Cycle, kind, address & 0xFFFFFE, value});
}

uint8_t FlatRead(uint32_t a) {
  a &= 0xFFFFFF;
  const uint8_t v = Bus.Peek(a);
  const bool odd = a & 1;
  if (Cpu.ReadLanes == 0) {
    // A word: the even byte opens the entry, the odd byte completes it.
    TAccess* last = Bus.Log.empty() ? nullptr : &Bus.Log.back();
    if (!odd || !last || last->Kind != singlestep::ACCESS_READ || !(last->Value & kWord) || (last->Value & kLower))
      Log(singlestep::ACCESS_READ, a, kWord | kUpper | (v << 8));
    else
      last->Value |= kLower | v;
  } else {
    Log(singlestep::ACCESS_READ, a, odd ? (kLower | v) : (kUpper | (v << 8)));
  }
  return v;
}

void FlatWrite(uint32_t a, uint16_t value, uint8_t lanes) {
  a &= 0xFFFFFE;
  if (lanes == 0) {
    Bus.Poke(a, static_cast<uint8_t>(value >> 8));
    Bus.Poke(a + 1, static_cast<uint8_t>(value));
    Log(singlestep::ACCESS_WRITE, a, kWord | kUpper | kLower | value);
  } else if (lanes == 2) {
    Bus.Poke(a, static_cast<uint8_t>(value >> 8));
    Log(singlestep::ACCESS_WRITE, a, kUpper | (value & 0xFF00));
  } else {
    Bus.Poke(a + 1, static_cast<uint8_t>(value));
    Log(singlestep::ACCESS_WRITE, a, kLower | (value & 0xFF));
  }
}

const char* const kDataRegisters[8] = {"d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7"};
const char* const kAddressRegisters[7] = {"a0", "a1", "a2", "a3", "a4", "a5", "a6"};

uint32_t U32(int64_t v) { return static_cast<uint32_t>(v); }
uint16_t Prefetch(const jsonlite::Value& state, int i) { return static_cast<uint16_t>(state["prefetch"][i].number); }

// The case's registers and the core at the A1 dispatch of its opcode.
void Load(const TCaseView& c) {
  M68K_BuildTables();
  CPU_68000_Init(Cpu, FlatRead, FlatWrite, &TraceSlot);
  T68000Registers r{};
  for (int i = 0; i < 8; i++) r.D[i] = U32(c.InitialField(kDataRegisters[i]));
  for (int i = 0; i < 7; i++) r.A[i] = U32(c.InitialField(kAddressRegisters[i]));
  r.USP = U32(c.InitialField("usp"));
  r.SSP = U32(c.InitialField("ssp"));
  r.SR = static_cast<uint16_t>(c.InitialField("sr"));
  r.AU = U32(c.InitialField("pc"));
  r.PC = r.AU - 2;
  r.IRD = r.IRE = Prefetch(c.Initial, 0);
  r.IR = r.IRC = Prefetch(c.Initial, 1);
  CPU_68000_SetRegisters(Cpu, r);
  CPU_68000_UnpackStatus(Cpu, static_cast<uint8_t>(((r.SR & 0x10) ? 0x10 : 0) | (r.SR & 0xF)));
  M68K_MapA7(Cpu);
  M68K_DecodeFromIRE(Cpu);
  M68K_Sequence(Cpu, M68KTables.A1[r.IRD]);
}

// Steps to the next A1 dispatch.
int32_t Run(int32_t limit, bool& ended) {
  TraceSlot = OnDispatch;
  Dispatched = false;
  int32_t steps = 0;
  for (; steps < 4000 && !Dispatched; steps++) {
    Bus.Cycle = steps;
    CPU_68000_Step(Cpu);
  }
  ended = Dispatched;
  return ended ? limit : steps;
}

void Registers(std::vector<singlestep::TRegister>& out) {
  T68000Registers r;
  CPU_68000_GetRegisters(Dispatched ? AtDispatch : Cpu, r);
  out.clear();
  for (int i = 0; i < 8; i++) out.push_back({kDataRegisters[i], r.D[i]});
  for (int i = 0; i < 7; i++) out.push_back({kAddressRegisters[i], r.A[i]});
  out.insert(out.end(), {{"usp", r.USP}, {"ssp", r.SSP}, {"sr", r.SR}, {"au", r.AU}, {"pc", r.PC},
                         {"ird", r.IRD}, {"irc", r.IRC}});
}

// AU is the vector's pc and PC two bytes behind it; IRD and IRC are its two
// prefetch words.
bool Expected(const TCaseView& c, const char* name, int64_t& want) {
  const std::string n = name;
  if (n == "au") want = c.FinalField("pc");
  else if (n == "pc") want = U32(c.FinalField("pc") - 2);
  else if (n == "ird") want = Prefetch(c.Final, 0);
  else if (n == "irc") want = Prefetch(c.Final, 1);
  else return false;
  return true;
}

// Transactions: [kind, cycles, function code, address, ".w"/".b", data,
// upper, lower]; "n" entries are idle cycles, "t" the read of a
// read-modify-write.
int32_t ExpectedBus(const TCaseView& c, std::vector<TAccess>& out) {
  const jsonlite::Value& t = c.Case["transactions"];
  for (size_t i = 0; i < t.size(); i++) {
    const std::string& k = t[i][0].text;
    if (k != "r" && k != "w" && k != "t") continue;
    const int64_t value = (t[i][4].text == ".w" ? kWord : 0) | (t[i][6].number ? kUpper : 0) |
                          (t[i][7].number ? kLower : 0) | t[i][5].number;
    out.push_back({0, k == "w" ? singlestep::ACCESS_WRITE : singlestep::ACCESS_READ,
                   U32(t[i][3].number) & 0xFFFFFE, value});
  }
  return static_cast<int32_t>(c.Case["length"].number);
}

bool RunsCase(const TCaseView& c) {
  const jsonlite::Value& t = c.Case["transactions"];
  for (size_t i = 0; i < t.size(); i++) {
    if (t[i][0].text != "r") continue;
    const uint32_t a = U32(t[i][3].number);
    if (a == 0x0C || a == 0x0E || a == 0x20 || a == 0x22) return false;
  }
  return true;
}

const singlestep::TProcessor kM68000 = {
    .Name = "68000",
    .Folder = "m68k/singlestep-v1",
    .MemorySize = 1u << 24,
    .Load = Load,
    .Run = Run,
    .Registers = Registers,
    .ExpectedBus = ExpectedBus,
    .BusCompare = singlestep::BUS_IN_ORDER,
    .RunsCase = RunsCase,
    .Expected = Expected,
};

// One test per vector file.
std::vector<singlestep::TGroup> Files() {
  static const char* const kFiles[] = {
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
  std::vector<singlestep::TGroup> groups;
  for (const char* f : kFiles) {
    std::string name = f;
    for (char& ch : name)
      if (ch == '.') ch = '_';
    groups.push_back({name, {f}});
  }
  return groups;
}

class M68000SingleStep : public singlestep::GroupTest {};

TEST_P(M68000SingleStep, MatchesVectors) { singlestep::RunGroup({&kM68000}, GetParam()); }

INSTANTIATE_TEST_SUITE_P(VectorFiles, M68000SingleStep, ::testing::ValuesIn(Files()), singlestep::GroupName);

}  // namespace
