// The inspector's Step on the machines the debugger steps: each one
// instruction, the same instructions as stepping the events by hand.
#include <gtest/gtest.h>

#include <vector>

#include "frame/machine.h"
#include "systems/apple2/apl_cpu.h"
#include "systems/pce/pce_cpu.h"
#include "systems/vcs/vcs_cpu.h"
#include "tests/systems/stepped/stepped_fixture.h"

namespace {

using namespace steppedtest;

struct TStepCase {
  const char* Name;
  const char* Image;     // fixture image, or nullptr for a blank Apple II disk
  TSystemCode System;
  TSync Sync;
  TSnapshot Snapshot;
};

const TStepCase kCases[] = {
    {"test.pce", "pce_test.pce", sysPCE, PCE_CPU_SyncInstruction, PCE_CPU_GetRegisters},
    {"test.a26", "vcs_test.a26", sysVCS, VCS_CPU_SyncInstruction, VCS_CPU_GetRegisters},
    {"disk.dsk", nullptr, sysAPL, APL_CPU_SyncInstruction, APL_CPU_GetRegisters},
};

TEST(SteppedMachines, InspectorStepRunsOneInstruction) {
  for (const TStepCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    testing_support::TempFolders temp;
    if (!c.Image) InstallAppleFirmware(temp);
    const std::vector<uint8_t> image = c.Image ? Fixture(c.Image) : std::vector<uint8_t>(143360, 0xE5);
    std::vector<uint16_t> byHand, byStep;
    for (int pass = 0; pass < 2; pass++) {
      ASSERT_TRUE(LoadImage(temp, c.Name, image));
      ASSERT_EQ(CurrentSystem, c.System);
      void (*step)() = CurrentMachine->Processors[0].Step;
      ASSERT_NE(step, nullptr);
      c.Sync();
      for (int i = 0; i < 40; i++) {
        T6502Registers r;
        if (pass == 0) {
          r = Step(c.Sync, c.Snapshot);
          byHand.push_back(r.PC);
        } else {
          step();
          c.Snapshot(r);
          byStep.push_back(r.PC);
        }
      }
    }
    EXPECT_EQ(byStep, byHand);
  }
}

}  // namespace
