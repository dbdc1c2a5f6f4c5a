// The 6510 instruction programs of the shared test programs (c64/
// lorenz-2.15/) through the runner's harness, on a machine started as for a
// ".d64" image. The firmware is not ours to ship: the KERNAL and BASIC
// buffers hold test-only stand-ins as the suite's notes describe (every
// entry an RTS, the $FF48 interrupt handler and its vectors, the cells at
// $A002/$A003, the processor port set as the KERNAL's start sets it), and
// the processor's trace slot watches the program counter:
// at $FFD2 the character in A is collected, $FFE4 returns 3, and $E16F (the
// next program's LOAD), $8000 and $A474 end the run. A program's verdict is
// its first write to $D7FF, caught at the I/O area's write entry 7: $00
// passed, $FF failed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/runner_harness.h"
#include "frame/bus.h"
#include "frame/sched.h"
#include "systems/c64/c64_cpu.h"
#include "systems/c64/c64_map.h"
#include "tests/support/test_support.h"
#include "tests/systems/c64/c64_fixture.h"

namespace {

// clang-format off
const char* const kPrograms[] = {
    "adca", "adcax", "adcay", "adcb", "adcix", "adciy", "adcz", "adczx", "anda", "andax", "anday", "andb",
    "andix", "andiy", "andz", "andzx", "asla", "aslax", "asln", "aslz", "aslzx", "bccr", "bcsr", "beqr",
    "bita", "bitz", "bmir", "bner", "bplr", "brkn", "bvcr", "bvsr", "clcn", "cldn", "clin", "clvn",
    "cmpa", "cmpax", "cmpay", "cmpb", "cmpix", "cmpiy", "cmpz", "cmpzx", "cpxa", "cpxb", "cpxz", "cpya",
    "cpyb", "cpyz", "deca", "decax", "decz", "deczx", "dexn", "deyn", "eora", "eorax", "eoray", "eorb",
    "eorix", "eoriy", "eorz", "eorzx", "inca", "incax", "incz", "inczx", "inxn", "inyn", "jmpi", "jmpw",
    "jsrw", "ldaa", "ldaax", "ldaay", "ldab", "ldaix", "ldaiy", "ldaz", "ldazx", "ldxa", "ldxay", "ldxb",
    "ldxz", "ldxzy", "ldya", "ldyax", "ldyb", "ldyz", "ldyzx", "lsra", "lsrax", "lsrn", "lsrz", "lsrzx",
    "oraa", "oraax", "oraay", "orab", "oraix", "oraiy", "oraz", "orazx", "phan", "phpn", "plan", "plpn",
    "rola", "rolax", "roln", "rolz", "rolzx", "rora", "rorax", "rorn", "rorz", "rorzx", "rtin", "rtsn",
    "sbca", "sbcax", "sbcay", "sbcb", "sbcix", "sbciy", "sbcz", "sbczx", "secn", "sedn", "sein", "staa",
    "staax", "staay", "staix", "staiy", "staz", "stazx", "stxa", "stxz", "stxzy", "stya", "styz", "styzx",
    "taxn", "tayn", "tsxn", "txan", "txsn", "tyan",
};
// clang-format on

// The longest program runs about 40 emulated seconds.
constexpr uint32_t kFrameLimit = 60 * 120;

// What the watches saw.
struct TWatch {
  std::string Text;     // characters printed through $FFD2
  int Verdict = -1;     // the first byte written to $D7FF
  bool Ended = false;   // the program reached $E16F, $8000 or $A474
  uint16_t EndPC = 0;
  uint16_t Recent[16] = {};  // the last instructions' addresses, for a failure's account
  uint32_t Count = 0;
};
TWatch Watch;
TBusHandler SIDPageWrite = nullptr;

void WatchVerdict(uint32_t address) {
  if ((address & 0xFFFF) == 0xD7FF && Watch.Verdict < 0) {
    Watch.Verdict = DataBus;
    CycleBudget = 0;  // the frame ends after this cycle
  }
  SIDPageWrite(address);
}

// PETSCII as it prints: letters come in upper case, return ends a line.
char Printable(uint8_t c) {
  if (c == 13) return '\n';
  if (c >= 0xC1 && c <= 0xDA) return static_cast<char>(c - 0x80);
  if (c >= 0x20 && c < 0x7F) return static_cast<char>(c);
  return '.';
}

void WatchPC() {
  T6502State& core = C64CPU.Core;
  Watch.Recent[Watch.Count++ & 15] = core.PC;
  switch (core.PC) {
    case 0xFFD2:
      Watch.Text += Printable(core.A);
      WorkRAM[0x030C] = 0;
      break;
    case 0xFFE4:
      core.A = 3;
      break;
    case 0xE16F:
    case 0x8000:
    case 0xA474:
      if (!Watch.Ended) {
        Watch.Ended = true;
        Watch.EndPC = core.PC;
      }
      CycleBudget = 1;  // the frame ends with this cycle
      break;
    default: break;
  }
}

// The stand-ins for the firmware, as the suite's notes describe them.
void InstallStandIns() {
  std::memset(C64_KernalROM, 0x60, kC64KernalSize);  // RTS at every entry
  std::memset(C64_BasicROM, 0x60, kC64BasicSize);
  static const uint8_t kHandler[] = {0x48, 0x8A, 0x48, 0x98, 0x48, 0xBA, 0xBD, 0x04, 0x01,
                                     0x29, 0x10, 0xF0, 0x03, 0x6C, 0x16, 0x03, 0x6C, 0x14, 0x03};
  std::memcpy(C64_KernalROM + 0x1F48, kHandler, sizeof(kHandler));
  C64_KernalROM[0x1FFE] = 0x48;  // IRQ and BRK: $FF48
  C64_KernalROM[0x1FFF] = 0xFF;
  C64_BasicROM[0x0002] = 0x00;
  C64_BasicROM[0x0003] = 0x80;
}

class C64InstructionPrograms : public ::testing::TestWithParam<const char*> {};

TEST_P(C64InstructionPrograms, ProgramPasses) {
  const std::string folder = testing_support::TestRomsFolder();
  const std::string path = folder + "/c64/lorenz-2.15/" + GetParam() + ".prg";
  if (folder.empty() || !testing_support::FileExists(path)) MORVANE_TESTROMS_MISSING(path);
  const std::vector<uint8_t> program = testing_support::ReadFile(path);
  ASSERT_GT(program.size(), 2u);

  testing_support::TempFolders temp;
  TRunnerOptions o;
  o.Image = temp.Path("lorenz.d64");
  testing_support::WriteFile(o.Image, std::vector<uint8_t>(174848, 0));
  std::string error;
  ASSERT_TRUE(Runner_Load(o, error)) << error;

  InstallStandIns();
  const uint16_t load = static_cast<uint16_t>(program[0] | program[1] << 8);
  for (size_t i = 2; i < program.size(); i++) WorkRAM[(load + i - 2) & 0xFFFF] = program[i];
  // The port as the KERNAL's start leaves it: LORAM, HIRAM and CHAREN
  // outputs, all three 1.
  C64CPU.PortDDR = 0x2F;
  C64CPU.PortData = 0x37;
  C64_UpdateMemoryMap();
  WorkRAM[0x0002] = 0x00;
  WorkRAM[0x01FE] = 0xFF;  // the main program's return: $8000
  WorkRAM[0x01FF] = 0x7F;
  C64_CPU_SetRegisters(T6502Registers{0, 0, 0, 0xFD, 0x080E, 0x04});
  CPU_6502_ResumeFetch(C64CPU.Core);

  Watch = TWatch{};
  C64_TraceHook = WatchPC;
  SIDPageWrite = C64_IOWriteTable[7];
  C64_IOWriteTable[7] = WatchVerdict;
  TRunnerResult r;
  for (uint32_t frame = 0; frame < kFrameLimit && Watch.Verdict < 0 && !Watch.Ended; frame++)
    Runner_Step(o, frame, r);
  C64_TraceHook = Dbg_NoTrace;

  std::string recent;
  for (uint32_t i = 0; i < 16; i++) {
    char text[8];
    std::snprintf(text, sizeof(text), " %04X", Watch.Recent[(Watch.Count + i) & 15]);
    recent += text;
  }
  EXPECT_EQ(Watch.Verdict, 0x00) << "output:\n"
                                 << Watch.Text << "\nended at $" << std::hex << Watch.EndPC << " after "
                                 << std::dec << r.Frames << " frames; the last instructions:" << recent;
}

INSTANTIATE_TEST_SUITE_P(Programs, C64InstructionPrograms, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
