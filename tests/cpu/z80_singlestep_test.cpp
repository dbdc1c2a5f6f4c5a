// The Z80 core against the public single-step vectors
// (<testroms>/z80/singlestep-v1/*.json) through the shared runner, one
// T-state a call and whole instructions a call, on a test bus of flat 64 KB
// memory whose ports answer an IN with the case's listed value and record
// every OUT. Compared: every register (WZ, I, R, IFF1/2, IM and the shadow
// pairs included; the vectors' q, p and ei are not), the memory, the port
// traffic, the T-state count (the next instruction's T1 not counted) and the
// memory and port accesses in order, one T-state a call with the T-state
// each falls in.
#include <cstring>

#include <gtest/gtest.h>

#include "cpu/cpu_z80.h"
#include "tests/support/singlestep.h"

namespace {

using singlestep::Bus;
using singlestep::TAccess;
using singlestep::TCaseView;
using singlestep::TDeviation;

TZ80State Cpu;

uint8_t BusRead(uint16_t address) { return Bus.Read(address); }
void BusWrite(uint16_t address, uint8_t value) { Bus.Write(address, value); }
uint8_t BusIn(uint16_t port) { return Bus.PortRead(port); }
void BusOut(uint16_t port, uint8_t value) { Bus.PortWrite(port, value); }

void Load(const TCaseView& c) {
  CPU_Z80_Init(Cpu, TZ80Links{BusRead, BusWrite, BusIn, BusOut, nullptr, nullptr});
  auto field = [&](const char* name) { return static_cast<uint16_t>(c.InitialField(name)); };
  auto pair = [&](const char* hi, const char* lo) {
    return static_cast<uint16_t>((field(hi) & 0xFF) << 8 | (field(lo) & 0xFF));
  };
  TZ80Registers r{};
  r.AF = pair("a", "f");
  r.BC = pair("b", "c");
  r.DE = pair("d", "e");
  r.HL = pair("h", "l");
  r.AF2 = field("af_");
  r.BC2 = field("bc_");
  r.DE2 = field("de_");
  r.HL2 = field("hl_");
  r.IX = field("ix");
  r.IY = field("iy");
  r.SP = field("sp");
  r.WZ = field("wz");
  r.IR = pair("i", "r");
  r.PC = field("pc");
  r.IM = static_cast<uint8_t>(field("im"));
  r.IFF = static_cast<uint8_t>((field("iff1") & 1) | (field("iff2") & 1) << 1);
  CPU_Z80_SetRegisters(Cpu, r);
  Cpu.Step = 0;
}

// T-states until the next one is T1 of an opcode fetch (index 0, or the T1
// without interrupt checks after EI and DI).
int32_t Run(int32_t limit, bool& ended) {
  int32_t n = 0;
  do {
    Bus.Cycle = n++;
    CPU_Z80_Step(Cpu);
  } while (Cpu.Step != 0 && Cpu.Step != 20 && n < limit);
  ended = Cpu.Step == 0 || Cpu.Step == 20;
  return n;
}

// The same through the whole-instruction path (CPU_Z80_RunInstruction):
// its routines chained without a call a T-state; a port access, and HALT's
// wait, one T-state at a time as the machine runs them.
int32_t RunWhole(int32_t limit, bool& ended) {
  int32_t n = 0;
  auto atFetch = [] { return Cpu.Step == 0 || Cpu.Step == 20; };
  while (n < limit) {
    n += static_cast<int32_t>(CPU_Z80_RunInstruction(Cpu, static_cast<uint32_t>(limit - n)));
    if (atFetch() || n >= limit) break;
    Bus.Cycle = n++;
    CPU_Z80_Step(Cpu);
    if (atFetch()) break;
  }
  ended = atFetch();
  return n;
}

void Registers(std::vector<singlestep::TRegister>& out) {
  TZ80Registers r;
  CPU_Z80_GetRegisters(Cpu, r);
  out = {{"a", r.AF >> 8},   {"f", r.AF & 0xFF},  {"b", r.BC >> 8},    {"c", r.BC & 0xFF},
         {"d", r.DE >> 8},   {"e", r.DE & 0xFF},  {"h", r.HL >> 8},    {"l", r.HL & 0xFF},
         {"af_", r.AF2},     {"bc_", r.BC2},      {"de_", r.DE2},      {"hl_", r.HL2},
         {"ix", r.IX},       {"iy", r.IY},        {"sp", r.SP},        {"pc", r.PC},
         {"wz", r.WZ},       {"i", r.IR >> 8},    {"r", r.IR & 0xFF},  {"im", r.IM},
         {"iff1", r.IFF & 1}, {"iff2", (r.IFF >> 1) & 1}};
}

// One entry per T-state: [address, data or null, pins], pins "rwmi" with
// '-' for a line not active. The chip's read strobe (memory and port) and
// its port-write strobe come one T-state after the one in which the core
// makes the access; memory writes line up. A read's byte is in the next
// entry.
int32_t ExpectedBus(const TCaseView& c, std::vector<TAccess>& out) {
  const jsonlite::Value& cycles = c.Case["cycles"];
  for (size_t i = 0; i < cycles.size(); i++) {
    const std::string& pins = cycles[i][2].text;
    if (pins.size() < 4) continue;
    const bool read = pins[0] == 'r', write = pins[1] == 'w', io = pins[3] == 'i';
    if (!read && !write) continue;
    TAccess a{static_cast<int32_t>(i), 0, static_cast<uint32_t>(cycles[i][0].number), -1};
    if (read) {
      a.Kind = io ? singlestep::ACCESS_PORT_READ : singlestep::ACCESS_READ;
      a.Cycle--;
      if (i + 1 < cycles.size() && cycles[i + 1][1].kind == jsonlite::Value::Number) a.Value = cycles[i + 1][1].number;
    } else {
      a.Kind = io ? singlestep::ACCESS_PORT_WRITE : singlestep::ACCESS_WRITE;
      if (io) a.Cycle--;
      if (cycles[i][1].kind == jsonlite::Value::Number) a.Value = cycles[i][1].number;
    }
    out.push_back(a);
  }
  return static_cast<int32_t>(cycles.size());
}

// ---- what the core knowingly does differently ----

int64_t Initial(const TCaseView& c, const char* name) { return c.InitialField(name); }
int64_t InitialPair(const TCaseView& c, const char* hi, const char* lo) {
  return (c.InitialField(hi) << 8) | c.InitialField(lo);
}
// The instruction's length before its operand: 1, or 2 after a prefix.
uint32_t OperandOffset(const TCaseView& c) { return c.File.size() > 2 ? 2 : 1; }
bool Repeated(const TCaseView& c) { return c.FinalField("pc") == c.InitialField("pc"); }

// R: the core counts all eight bits; the chip keeps bit 7.
int64_t CountedR(const TCaseView& c) {
  const int64_t r0 = c.InitialField("r");
  return (r0 + ((c.FinalField("r") - r0) & 0x7F)) & 0xFF;
}
bool NotLdRA(const TCaseView& c) { return c.File != "ed 4f"; }
// LD A,R: A and its flags from the counted R (R + 2).
int64_t LdARValue(const TCaseView& c) { return (c.InitialField("r") + 2) & 0xFF; }
int64_t LdARFlags(const TCaseView& c) {
  const int64_t v = LdARValue(c);
  return (c.FinalField("f") & 0x01) | (v & 0xA8) | (v == 0 ? 0x40 : 0) | (c.InitialField("iff2") ? 0x04 : 0);
}

int64_t KeptWZ(const TCaseView& c) { return Initial(c, "wz"); }
int64_t KeptIFF1(const TCaseView& c) { return Initial(c, "iff1"); }
int64_t RetnIFF1(const TCaseView& c) { return Initial(c, "iff1") | Initial(c, "iff2"); }
// 16-bit loads through (nn): WZ advances once per byte transferred.
int64_t WZPastTwoBytes(const TCaseView& c) { return (c.FinalField("wz") + 1) & 0xFFFF; }
int64_t WZLdNNA(const TCaseView& c) {
  const uint32_t at = static_cast<uint32_t>(Initial(c, "pc")) + OperandOffset(c);
  return ((c.InitialByte(at) | c.InitialByte(at + 1) << 8) + 1) & 0xFFFF;
}
int64_t WZLdBCA(const TCaseView& c) { return (InitialPair(c, "b", "c") + 1) & 0xFFFF; }
int64_t WZLdDEA(const TCaseView& c) { return (InitialPair(c, "d", "e") + 1) & 0xFFFF; }
int64_t WZOutNA(const TCaseView& c) {
  const uint32_t pc = static_cast<uint32_t>(Initial(c, "pc"));
  return ((Initial(c, "a") << 8 | c.InitialByte(pc + OperandOffset(c))) + 1) & 0xFFFF;
}
// Block instructions: a repeat leaves WZ at the instruction's address.
int64_t WZBlock(const TCaseView& c) {
  if (Repeated(c)) return Initial(c, "pc");
  const std::string& f = c.File;
  // The port address + 1: BC before the decrement for IND, after it for OUTD.
  if (f == "ed aa" || f == "ed ba") return (InitialPair(c, "b", "c") + 1) & 0xFFFF;
  if (f == "ed ab" || f == "ed bb") return ((((Initial(c, "b") - 1) & 0xFF) << 8 | Initial(c, "c")) + 1) & 0xFFFF;
  if (f == "ed a1" || f == "ed a9" || f == "ed b1" || f == "ed b9") return Initial(c, "wz");
  return c.FinalField("wz");
}

// Bits 5 and 3 of F: from A after SCF and CCF, kept by LDI/LDD/CPI/CPD.
int64_t FFromA(const TCaseView& c) { return (c.FinalField("f") & 0xD7) | (c.FinalField("a") & 0x28); }
int64_t FKept53(const TCaseView& c) { return (c.FinalField("f") & 0xD7) | (Initial(c, "f") & 0x28); }
// INI ... OTDR: S, Z and bits 5 and 3 from B, H = C = 0, N the byte's bit
// 7, P/V kept.
int64_t FBlockIO(const TCaseView& c) {
  const int64_t b = c.FinalField("b");
  const jsonlite::Value& ports = c.Case["ports"];
  const int64_t byte = ports.size() ? ports[0][1].number : 0;
  return (b & 0xA8) | (b == 0 ? 0x40 : 0) | (Initial(c, "f") & 0x04) | ((byte >> 7) << 1);
}

template <char R>
int64_t KeptReg(const TCaseView& c) {
  const char name[2] = {R, 0};
  return Initial(c, name);
}

constexpr const char* kRetFiles = "c9|c[08]|d[08]|e[08]|f[08]|[df]d c9|[df]d c[08]|[df]d d[08]|[df]d e[08]|[df]d f[08]";
constexpr const char* kRetnFiles = "ed 45|ed 55|ed 5d|ed 65|ed 6d|ed 75|ed 7d";
constexpr const char* kWord16Files =
    "22|2a|[df]d 22|[df]d 2a|ed 43|ed 4b|ed 53|ed 5b|ed 63|ed 6b|ed 73|ed 7b";
constexpr const char* kAdd16Files = "[0-3]9|[df]d [0-3]9|ed [4-7]2|ed [4-7]a";
constexpr const char* kBlockFiles = "ed a[0-3]|ed a[89ab]|ed b[0-3]|ed b[89ab]";
constexpr const char* kBlockIOFiles = "ed a[23]|ed a[ab]|ed b[23]|ed b[ab]";
constexpr const char* kMoveCompareFiles = "ed a[01]|ed a[89]|ed b[01]|ed b[89]";
// Indexed CB operations other than BIT, by the register bits 2-0 name.
#define Z80_CB_COPY(low) "[df]d cb __ [0-38-f]" low

const TDeviation kDifferences[] = {
    {"*", "r", "R counts all eight bits; the chip's bit 7 stays", ~uint64_t{0}, NotLdRA, CountedR},
    {"ed 5f", "a", "LD A,R reads R with bit 7 counted", ~uint64_t{0}, nullptr, LdARValue},
    {"ed 5f", "f", "LD A,R: flags of R with bit 7 counted", ~uint64_t{0}, nullptr, LdARFlags},
    {"ed 4d", "iff1", "RETI leaves the flip-flops (the chip copies IFF2 to IFF1)", ~uint64_t{0}, nullptr, KeptIFF1},
    {kRetnFiles, "iff1", "RETN: IFF1 := IFF1 or IFF2 (the chip: IFF2); the same wherever IFF1 = 1 implies IFF2 = 1",
     ~uint64_t{0}, nullptr, RetnIFF1},
    // WZ.
    {kRetFiles, "wz", "RET loads PC directly and leaves WZ", ~uint64_t{0}, nullptr, KeptWZ},
    {"ed 4d", "wz", "RETI loads PC directly and leaves WZ", ~uint64_t{0}, nullptr, KeptWZ},
    {kRetnFiles, "wz", "RETN loads PC directly and leaves WZ", ~uint64_t{0}, nullptr, KeptWZ},
    {kWord16Files, "wz", "LD (nn),rr / LD rr,(nn): WZ advances past both bytes (nn + 2)", ~uint64_t{0}, nullptr,
     WZPastTwoBytes},
    {"32|[df]d 32", "wz", "LD (nn),A: WZ := nn + 1 (the chip: A, nn + 1 low)", ~uint64_t{0}, nullptr, WZLdNNA},
    {"02|[df]d 02", "wz", "LD (BC),A: WZ := BC + 1 (the chip: A, C + 1)", ~uint64_t{0}, nullptr, WZLdBCA},
    {"12|[df]d 12", "wz", "LD (DE),A: WZ := DE + 1 (the chip: A, E + 1)", ~uint64_t{0}, nullptr, WZLdDEA},
    {"d3|[df]d d3", "wz", "OUT (n),A: WZ := A:n + 1 as a 16-bit sum", ~uint64_t{0}, nullptr, WZOutNA},
    {kAdd16Files, "wz", "ADD/ADC/SBC HL,rr are register-only: WZ kept (the chip: HL + 1)", ~uint64_t{0}, nullptr,
     KeptWZ},
    {"ed 67|ed 6f", "wz", "RRD/RLD have an (HL) operand: WZ kept (the chip: HL + 1)", ~uint64_t{0}, nullptr, KeptWZ},
    {"e3|[df]d e3", "wz", "EX (SP),HL: WZ kept (the chip: the new HL)", ~uint64_t{0}, nullptr, KeptWZ},
    {kBlockFiles, "wz",
     "Block instructions: a repeat leaves the instruction's address; CPI/CPD keep WZ; IND/OUTD leave the port + 1",
     ~uint64_t{0}, nullptr, WZBlock},
    // Flags.
    {"37|3f|[df]d 37|[df]d 3f", "f", "SCF/CCF: bits 5 and 3 from A", ~uint64_t{0}, nullptr, FFromA},
    {kMoveCompareFiles, "f", "LDI/LDD/CPI/CPD and repeats keep bits 5 and 3 of F", ~uint64_t{0}, nullptr, FKept53},
    {kBlockIOFiles, "f", "INI/IND/OUTI/OUTD and repeats: S, Z, 5, 3 from B, N from the byte, H = C = 0, P/V kept",
     ~uint64_t{0}, nullptr, FBlockIO},
    // Indexed CB: no register receives a copy of the result.
    {Z80_CB_COPY("[08]"), "b", "DD/FD CB: no copy into B", ~uint64_t{0}, nullptr, KeptReg<'b'>},
    {Z80_CB_COPY("[19]"), "c", "DD/FD CB: no copy into C", ~uint64_t{0}, nullptr, KeptReg<'c'>},
    {Z80_CB_COPY("[2a]"), "d", "DD/FD CB: no copy into D", ~uint64_t{0}, nullptr, KeptReg<'d'>},
    {Z80_CB_COPY("[3b]"), "e", "DD/FD CB: no copy into E", ~uint64_t{0}, nullptr, KeptReg<'e'>},
    {Z80_CB_COPY("[4c]"), "h", "DD/FD CB: no copy into H", ~uint64_t{0}, nullptr, KeptReg<'h'>},
    {Z80_CB_COPY("[5d]"), "l", "DD/FD CB: no copy into L", ~uint64_t{0}, nullptr, KeptReg<'l'>},
    {Z80_CB_COPY("[7f]"), "a", "DD/FD CB: no copy into A", ~uint64_t{0}, nullptr, KeptReg<'a'>},
    {"ed 71", "ports", "OUT (C),0 writes $FF (the vectors' chip writes $00)"},
    // HALT waits for an interrupt: compared over the T-states listed.
    {"76|[df]d 76", "cycles", "HALT: the processor waits; no instruction end"},
};
#undef Z80_CB_COPY

// The files of the opcodes that are prefixes themselves are absent.
bool HasFile(const std::string& name) {
  if (name == "cb" || name == "dd" || name == "ed" || name == "fd") return false;
  if (name.size() == 5 && (name.compare(0, 3, "dd ") == 0 || name.compare(0, 3, "fd ") == 0)) {
    const std::string b = name.substr(3);
    if (b == "cb" || b == "dd" || b == "ed" || b == "fd") return false;
  }
  if (name.size() == 5 && name.compare(0, 3, "ed ") == 0) {
    const int op = std::stoi(name.substr(3), nullptr, 16);
    return (op >= 0x40 && op <= 0x7F) || ((op & 0xE4) == 0xA0);
  }
  return true;
}

const singlestep::TProcessor kZ80 = {
    .Name = "Z80",
    .Folder = "z80/singlestep-v1",
    .Load = Load,
    .Run = Run,
    .Registers = Registers,
    .ExpectedBus = ExpectedBus,
    .BusCompare = singlestep::BUS_IN_ORDER_TIMED,
    .Deviations = kDifferences,
    .DeviationCount = singlestep::Count(kDifferences),
};

// The accesses' order is compared; the T-state each falls in only on the
// one-T-state path (the chained routines run without a clock).
const singlestep::TProcessor kZ80Whole = [] {
  singlestep::TProcessor p = kZ80;
  p.Name = "Z80 whole instructions";
  p.Run = RunWhole;
  p.BusCompare = singlestep::BUS_IN_ORDER;
  return p;
}();

class Z80SingleStep : public singlestep::GroupTest {};

TEST_P(Z80SingleStep, MatchesVectors) { singlestep::RunGroup({&kZ80, &kZ80Whole}, GetParam()); }

INSTANTIATE_TEST_SUITE_P(OpcodeRows, Z80SingleStep,
                         ::testing::ValuesIn(singlestep::HexRows({"", "cb ", "ed ", "dd ", "fd ", "dd cb __ ",
                                                                  "fd cb __ "},
                                                                 HasFile)),
                         singlestep::GroupName);

}  // namespace
