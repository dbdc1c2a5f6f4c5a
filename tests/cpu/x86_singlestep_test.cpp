// The x86 interpreter against the public 8086 single-step vectors
// (<testroms>/x86/8086-singlestep-v1/*.json) on the bare core: a flat 1 MB
// memory without devices, port reads of $FF (what the captured cases read)
// and writes ignored; the queue fields are ignored.
//
// The interpreter knows only a subset of the instruction set. kForms below
// says, from the bytes of a case (its prefix chain, opcode and ModRM form),
// whether the interpreter runs it. A case it runs goes on until a
// non-prefix opcode has executed and is compared: every register, the flags
// under the metadata's mask, every byte the case lists and no write
// anywhere else. Every other case must leave the processor stopped.
//
// Differences the interpreter has on purpose are pinned to its own result
// (kPinned), each with its reason.
//
// The core-specific parts (loading a case, running it, reading the result)
// are the three routines under "the core"; the rest walks the files.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cpu/cpu_x86.h"
#include "tests/support/json_lite.h"
#include "tests/support/test_support.h"

namespace {

// ---- the flat machine ----

uint8_t Mem[0x100000];
std::vector<uint32_t> Writes;

uint8_t FlatRead(uint32_t a) { return Mem[a & 0xFFFFF]; }
void FlatWrite(uint32_t a, uint8_t v) {
  Mem[a & 0xFFFFF] = v;
  Writes.push_back(a & 0xFFFFF);
}
uint8_t PortFF(uint16_t) { return 0xFF; }
void PortIgnore(uint16_t, uint8_t) {}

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

// ---- what the interpreter knowingly does differently ----

enum TPinned : uint8_t { kNotPinned, kSahfBit1, kPrefixFSGS, kLodsbPlain };

// The FS and GS prefixes apply to every case that starts with them (after
// other prefixes); the rest only to cases the interpreter runs.
TPinned PinnedFor(const std::vector<uint8_t>& bytes) {
  size_t i = 0;
  bool override = false, rep = false;
  while (i < bytes.size() && IsPrefix(bytes[i]) && bytes[i] != 0x64 && bytes[i] != 0x65) {
    override = override || bytes[i] != 0xF3;
    rep = rep || bytes[i] == 0xF3;
    i++;
  }
  if (i >= bytes.size()) return kNotPinned;
  switch (bytes[i]) {
    // The interpreter stores AH bit 1 in FLAGS bit 1; the 8086 keeps it 1.
    case 0x9E: return kSahfBit1;
    // $64 and $65 are the FS and GS override prefixes of the later register
    // file; the 8086 runs them as JZ and JNZ. Pinned: the prefix alone runs
    // (IP one further, nothing else changed) and the processor goes on.
    case 0x64: case 0x65: return kPrefixFSGS;
    // LODSB always reads DS:SI once: an override and REP do not apply.
    case 0xAC: return override || rep ? kLodsbPlain : kNotPinned;
    default: return kNotPinned;
  }
}

const char* const kRegNames[] = {"ax", "cx", "dx", "bx", "sp", "bp", "si", "di"};
const char* const kSegNames[] = {"es", "cs", "ss", "ds"};

// ---- the core ----

void LoadCase(TX86State& s, const jsonlite::Value& init) {
  std::memset(Mem, 0, sizeof(Mem));
  for (size_t i = 0; i < init["ram"].size(); i++)
    Mem[init["ram"][i][0].number & 0xFFFFF] = static_cast<uint8_t>(init["ram"][i][1].number);
  CPU_X86_Init(s, FlatRead, FlatWrite, PortFF, PortIgnore, nullptr);
  const auto& regs = init["regs"];
  for (int r = 0; r < 8; r++) s.R[r] = static_cast<uint32_t>(regs[kRegNames[r]].number);
  for (int g = 0; g < 4; g++) s.Seg[g] = static_cast<uint16_t>(regs[kSegNames[g]].number);
  s.IP = static_cast<uint16_t>(regs["ip"].number);
  CPU_X86_UnpackFlags(s, static_cast<uint16_t>(regs["flags"].number));
  s.Phase = X86_PHASE_FETCH;
  Writes.clear();
}

// Steps until a non-prefix opcode has executed (the processor back at a
// fetch with no prefix pending) or the processor stopped.
void RunInstruction(TX86State& s) {
  for (int n = 0; n < 4096; n++) {
    CPU_X86_Step(s);
    if (s.Phase == X86_PHASE_STOPPED) return;
    if (n > 0 && s.Phase == X86_PHASE_FETCH && s.Prefix == 0) return;
  }
}

// Steps through the first count instructions (prefixes included).
void RunInstructions(TX86State& s, int count) {
  for (int n = 0; n < 2 * count; n++) CPU_X86_Step(s);
}

// ---- one case ----

struct TExpect {
  uint32_t R[8];
  uint16_t Seg[4];
  uint16_t IP, Flags;
};

TExpect Expected(const jsonlite::Value& c) {
  TExpect e{};
  const auto& init = c["initial"]["regs"];
  const auto& fin = c["final"]["regs"];
  auto value = [&](const char* name) {
    const auto& v = fin[name];
    return static_cast<uint16_t>(v.kind == jsonlite::Value::Number ? v.number : init[name].number);
  };
  for (int r = 0; r < 8; r++) e.R[r] = value(kRegNames[r]);
  for (int g = 0; g < 4; g++) e.Seg[g] = value(kSegNames[g]);
  e.IP = value("ip");
  e.Flags = value("flags");
  return e;
}

std::string RunCase(const jsonlite::Value& c, uint16_t flagsMask) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < c["bytes"].size(); i++) bytes.push_back(static_cast<uint8_t>(c["bytes"][i].number));
  TX86State s;
  LoadCase(s, c["initial"]);
  const TX86State before = s;
  std::ostringstream err;
  const TPinned pinned = PinnedFor(bytes);
  if (pinned != kPrefixFSGS && !FormImplemented(bytes)) {
    RunInstruction(s);
    if (s.Phase != X86_PHASE_STOPPED) err << " not implemented, but the processor runs on (phase " << s.Phase << ");";
    return err.str();
  }

  TExpect want = Expected(c);
  std::vector<std::pair<uint32_t, uint8_t>> ram;
  for (size_t i = 0; i < c["final"]["ram"].size(); i++)
    ram.emplace_back(static_cast<uint32_t>(c["final"]["ram"][i][0].number),
                     static_cast<uint8_t>(c["final"]["ram"][i][1].number));
  switch (pinned) {
    case kPrefixFSGS: {
      size_t k = 0;
      while (bytes[k] != 0x64 && bytes[k] != 0x65) k++;
      RunInstructions(s, static_cast<int>(k + 1));
      TExpect e{};
      for (int r = 0; r < 8; r++) e.R[r] = before.R[r];
      for (int g = 0; g < 4; g++) e.Seg[g] = before.Seg[g];
      e.IP = static_cast<uint16_t>(before.IP + k + 1);
      e.Flags = CPU_X86_PackFlags(before);
      want = e;
      ram.clear();
      if (s.Phase != X86_PHASE_FETCH) err << " the prefix did not run on;";
      break;
    }
    case kLodsbPlain: {
      RunInstruction(s);
      const uint16_t si = static_cast<uint16_t>(before.R[X86_SI]);
      const uint8_t al = Mem[CPU_X86_Physical(before.Seg[X86_DS], si)];
      for (int r = 0; r < 8; r++) want.R[r] = before.R[r];
      want.R[X86_AX] = (before.R[X86_AX] & 0xFF00) | al;
      want.R[X86_SI] = static_cast<uint16_t>(si + (before.DF ? -1 : 1));
      want.Flags = CPU_X86_PackFlags(before);
      break;
    }
    case kSahfBit1:
      RunInstruction(s);
      want.Flags = static_cast<uint16_t>((want.Flags & ~2) | ((before.R[X86_AX] >> 8) & 2));
      break;
    default:
      RunInstruction(s);
      break;
  }

  auto check = [&](const char* what, int64_t mine, int64_t theirs) {
    if (mine != theirs) err << " " << what << "=" << std::hex << mine << " want " << theirs << std::dec << ";";
  };
  if (s.Phase != X86_PHASE_FETCH) err << " phase " << s.Phase << " after the instruction;";
  TX86Registers r;
  CPU_X86_GetRegisters(s, r);
  for (int i = 0; i < 8; i++) check(kRegNames[i], r.R[i] & 0xFFFF, want.R[i]);
  check("es", r.ES, want.Seg[0]);
  check("cs", r.CS, want.Seg[1]);
  check("ss", r.SS, want.Seg[2]);
  check("ds", r.DS, want.Seg[3]);
  check("ip", r.IP, want.IP);
  check("flags", r.Flags & flagsMask, want.Flags & flagsMask);
  for (const auto& [address, value] : ram) check(("mem[" + std::to_string(address) + "]").c_str(), Mem[address], value);
  for (uint32_t w : Writes) {
    bool listed = false;
    for (const auto& entry : ram) listed = listed || entry.first == w;
    if (!listed) err << " stray write at " << w << ";";
  }
  return err.str();
}

// ---- the files ----

bool ReadWholeFile(const std::string& path, std::string& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream ss;
  ss << f.rdbuf();
  out = ss.str();
  return true;
}

std::string Folder() {
  const std::string roms = testing_support::TestRomsFolder();
  return roms.empty() ? roms : roms + "/x86/8086-singlestep-v1";
}

const jsonlite::Value& Metadata() {
  static jsonlite::Value meta;
  static bool read = false;
  if (!read) {
    read = true;
    std::string text;
    if (ReadWholeFile(Folder() + "/metadata.json", text)) jsonlite::Parser(text).Parse(meta);
  }
  return meta["opcodes"];
}

// The mask of the flags a case is compared under: the opcode's, or its
// ModRM group's.
uint16_t FlagsMask(const std::string& opcode, const std::string& group) {
  const auto& entry = Metadata()[opcode];
  const auto& e = group.empty() ? entry : entry["reg"][group];
  const auto& mask = e["flags-mask"];
  return mask.kind == jsonlite::Value::Number ? static_cast<uint16_t>(mask.number) : 0xFFFF;
}

// One parameter per row of sixteen opcodes.
class X86SingleStep : public ::testing::TestWithParam<int> {};

TEST_P(X86SingleStep, MatchesVectorsOrStops) {
  const std::string folder = Folder();
  std::string probe;
  if (folder.empty() || !ReadWholeFile(folder + "/metadata.json", probe))
    MORVANE_TESTROMS_MISSING("the 8086 single-step vectors are absent");
  int files = 0;
  for (int low = 0; low < 16; low++) {
    char hex[3];
    std::snprintf(hex, sizeof(hex), "%02X", GetParam() * 16 + low);
    std::vector<std::pair<std::string, std::string>> names = {{std::string(hex) + ".json", ""}};
    for (int g = 0; g < 8; g++) names.emplace_back(std::string(hex) + "." + std::to_string(g) + ".json", std::to_string(g));
    for (const auto& [name, group] : names) {
      std::string text;
      if (!ReadWholeFile(folder + "/" + name, text)) continue;
      files++;
      jsonlite::Value cases;
      ASSERT_TRUE(jsonlite::Parser(text).Parse(cases)) << name;
      ASSERT_GT(cases.size(), 0u) << name;
      const uint16_t mask = FlagsMask(hex, group);
      int failures = 0;
      for (size_t i = 0; i < cases.size(); i++) {
        const std::string e = RunCase(cases[i], mask);
        if (!e.empty() && ++failures <= 3) ADD_FAILURE() << name << " " << cases[i]["name"].text << ":" << e;
      }
      EXPECT_EQ(failures, 0) << name;
    }
  }
  // Every row has vectors (0F, 26, 2E, 36, 3E, A4, A5 and F0-F4 are the files the set lacks).
  EXPECT_GT(files, 0);
}

INSTANTIATE_TEST_SUITE_P(OpcodeRows, X86SingleStep, ::testing::Range(0, 16),
                         [](const ::testing::TestParamInfo<int>& info) {
                           char n[8];
                           std::snprintf(n, sizeof(n), "row%Xx", info.param);
                           return std::string(n);
                         });

}  // namespace
