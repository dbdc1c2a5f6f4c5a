// Whole test programs on the 6502 core with flat memory: the functional test
// (decimal mode on) and the NES CPU test in its automation mode.
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/nes/cpu/flat_6502.h"
#include "tests/support/test_support.h"

namespace {

using flat6502::FlatMachine;

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

TEST(Programs6502, FunctionalTestReachesItsSuccessLoop) {
  const std::string roms = testing_support::TestRomsFolder();
  if (roms.empty()) MORVANE_TESTROMS_MISSING("shared test programs folder is absent");
  const auto image = ReadBytes(roms + "/6502/klaus-functional/6502_functional_test.bin");
  if (image.size() != 0x10000) MORVANE_TESTROMS_MISSING("functional test image missing");

  auto m = std::make_unique<FlatMachine>(true);
  m->Logging = false;
  std::copy(image.begin(), image.end(), m->Mem);
  m->Load(0x0400, 0, 0, 0, 0xFD, 0x24);

  // A jump or branch to itself ends the run: $3469 is the success loop,
  // anything else a failure trap.
  uint16_t previous = 0xFFFF;
  uint16_t trap = 0;
  for (uint64_t instructions = 0; instructions < 60000000; instructions++) {
    const uint16_t pc = m->Cpu.PC;
    if (pc == previous) {
      trap = pc;
      break;
    }
    previous = pc;
    m->RunInstruction();
  }
  EXPECT_EQ(trap, 0x3469) << "stopped at a failure trap (or ran out of time) after "
                          << m->Cycles << " cycles";
}

// One line of the reference log: PC, A, X, Y, P, SP and the cycle count.
struct TLogLine {
  unsigned PC, A, X, Y, P, SP;
  unsigned long Cyc;
};

bool ParseLogLine(const std::string& line, TLogLine& out) {
  if (line.size() < 4) return false;
  if (std::sscanf(line.c_str(), "%4x", &out.PC) != 1) return false;
  const size_t a = line.find("A:");
  const size_t cyc = line.find("CYC:");
  if (a == std::string::npos || cyc == std::string::npos) return false;
  if (std::sscanf(line.c_str() + a, "A:%2x X:%2x Y:%2x P:%2x SP:%2x", &out.A, &out.X, &out.Y,
                  &out.P, &out.SP) != 5)
    return false;
  return std::sscanf(line.c_str() + cyc, "CYC:%lu", &out.Cyc) == 1;
}

TEST(Programs6502, NESTestAutomationMatchesTheLog) {
  const std::string roms = testing_support::TestRomsFolder();
  if (roms.empty()) MORVANE_TESTROMS_MISSING("shared test programs folder is absent");
  const auto image = ReadBytes(roms + "/nes/nestest/nestest.nes");
  std::ifstream logFile(roms + "/nes/nestest/nestest.log");
  if (image.size() < 16 + 16384 || !logFile) MORVANE_TESTROMS_MISSING("nestest files missing");

  // A 2A03 (no decimal mode) with the 16 KB program at $8000 and $C000.
  auto m = std::make_unique<FlatMachine>(false);
  m->Logging = false;
  std::copy(image.begin() + 16, image.begin() + 16 + 16384, m->Mem + 0x8000);
  std::copy(image.begin() + 16, image.begin() + 16 + 16384, m->Mem + 0xC000);
  m->Load(0xC000, 0, 0, 0, 0xFD, 0x24);
  const uint64_t startCycles = 7;  // the reset sequence the log counts

  std::string text;
  int lineNo = 0;
  int mismatches = 0;
  while (std::getline(logFile, text)) {
    TLogLine want;
    if (!ParseLogLine(text, want)) continue;
    lineNo++;
    T6502Registers r;
    CPU_6502_GetRegisters(m->Cpu, r);
    // Status bit 4: the core keeps B in its Status byte (PLP loads it), the
    // log shows the chip, which has no such bit.
    const bool same = r.PC == want.PC && r.A == want.A && r.X == want.X && r.Y == want.Y &&
                      (r.P & 0xEF) == (want.P & 0xEF) && r.S == want.SP &&
                      m->Cycles + startCycles == want.Cyc;
    if (!same) {
      char ours[96];
      std::snprintf(ours, sizeof(ours), "%04X A:%02X X:%02X Y:%02X P:%02X SP:%02X CYC:%lu", r.PC,
                    r.A, r.X, r.Y, r.P, r.S,
                    static_cast<unsigned long>(m->Cycles + startCycles));
      ADD_FAILURE() << "line " << lineNo << "\n want " << text << "\n ours " << ours;
      if (++mismatches >= 3) break;
    }
    m->RunInstruction();
  }
  EXPECT_EQ(lineNo, 8991);
  EXPECT_EQ(m->Mem[2], 0) << "official opcode failure code";
  EXPECT_EQ(m->Mem[3], 0) << "unofficial opcode failure code";
}

}  // namespace
