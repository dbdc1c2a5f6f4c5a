// The IBM PC in the tests: our test BIOS installed as the user's
// "ibm/bios.bin" (in the per-user data folder of a temporary tree, never the
// program's), our ".286" memory image loaded through the loader, and ways to
// run the machine event by event.
#pragma once

#include <string>
#include <vector>

#include "frame/chip.h"
#include "frame/sched.h"
#include "loader/gamepak.h"
#include "systems/ibmpc/ibm_cpu.h"
#include "tests/support/test_support.h"

namespace ibmtest {

// Detaches the machine an earlier test left, before a test's own folders
// exist: its clock would write its CMOS file into them.
struct TDetachFirst {
  TDetachFirst() { GamePak_Dismantle(); }
};

inline std::string DemoFile(const char* name) { return testing_support::SourceFolder() + "/demo/ibmpc/" + name; }

// The user's data folder of the temporary tree + relative.
inline std::string UserData(const testing_support::TempFolders& temp, const std::string& relative) {
  return temp.Path("data/morvane/" + relative);
}

// Installs our BIOS (or its stopping variant) as the user's BIOS.
inline void InstallBIOS(const testing_support::TempFolders& temp, bool stopVariant = false) {
  const std::vector<uint8_t> bios =
      testing_support::ReadFile(DemoFile(stopVariant ? "morvane-bios-stop.bin" : "morvane-bios.bin"));
  testing_support::WriteFile(UserData(temp, "ibm/bios.bin"), bios);
}

// Loads our memory image; the machine is then reset at FFFF:0000.
inline bool LoadDemo() { return GamePak_Load(DemoFile("ibmpc-demo.286")); }

// Runs scheduler events until the processor is at a fetch of CS:IP (no
// prefix pending) or limit events have run; true when it got there. Outside
// a frame (a budget of 0 or less) every event is one step.
inline bool RunTo(uint16_t cs, uint16_t ip, int limit = 1000000) {
  if (CycleBudget > 0) CycleBudget = 0;
  for (int i = 0; i < limit; i++) {
    if (IBMCPU.Phase == 1 && IBMCPU.Prefix == 0 && IBMCPU.Seg[1] == cs && IBMCPU.IP == ip) return true;
    Sched_RunNext();
  }
  return false;
}

// Runs events until the processor has counted n more ticks of the budget.
inline void RunTicks(int n) {
  if (CycleBudget > 0) CycleBudget = 0;
  const int32_t end = CycleBudget - n;
  while (CycleBudget != end) Sched_RunNext();
}

}  // namespace ibmtest
