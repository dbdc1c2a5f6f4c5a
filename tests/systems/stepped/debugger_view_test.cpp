// The machines the debugger steps as their rows show them to the debugger:
// the main processor's registers (read after the processor is run to its
// next opcode fetch, so straight after loading they stand at the reset
// vector's target), its trace slot, and a listing from there through the
// row's processor kind.
#include <gtest/gtest.h>

#include <string>

#include "cpu/processor.h"
#include "debugger/listing.h"
#include "frame/machine.h"
#include "systems/apple2/apl_cpu.h"
#include "systems/pce/pce_cpu.h"
#include "systems/vcs/vcs_cpu.h"
#include "tests/systems/stepped/stepped_fixture.h"

namespace {

using namespace steppedtest;

TEST(SteppedMachineDebugger, RowsGiveRegistersSlotAndListing) {
  struct Case {
    const char* Image;
    const char* Name;
    TTraceHook* Slot;
    uint16_t ResetTarget;
    const char* FirstLine;
  } cases[] = {
      {"pce_test.pce", "test.pce", &PCE_TraceHook, 0xE000, "e000 sed"},
      {"vcs_test.a26", "test.a26", &VCS_TraceHook, 0xF800, "f800 ldx     #$ff"},
      {nullptr, "disk.dsk", &APL_TraceHook, 0xC380, "c380 ldx     #$ff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    testing_support::TempFolders temp;
    if (c.Image) {
      ASSERT_TRUE(LoadImage(temp, c.Name, Fixture(c.Image)));
    } else {
      InstallAppleFirmware(temp);
      ASSERT_TRUE(LoadImage(temp, c.Name, std::vector<uint8_t>(143360, 0)));
    }
    const TMachineProcessor& p = CurrentMachine->Processors[0];
    EXPECT_EQ(p.Slot, c.Slot);
    EXPECT_EQ(*p.Slot, Dbg_NoTrace);
    ASSERT_NE(p.Registers, nullptr);
    TCPURegisters r{};
    p.Registers(r);
    EXPECT_EQ(r.R6502.PC, c.ResetTarget);
    uint32_t address = r.R6502.PC;
    TShortStr line;
    ASSERT_TRUE(Dbg_DisassembleMain(address, line));
    std::string text = line.Str();
    text.erase(text.find_last_not_of(' ') + 1);
    EXPECT_EQ(text, c.FirstLine);
  }
}

}  // namespace
