#include "systems/vcs/vcs.h"
#include "frame/machine.h"

constinit TChipRecord VCSMachine = Chip_Record("VCS-EMU");

void VCS_MapMemory() {}

namespace {

bool LoadVCS() {
  CurrentSystem = sysVCS;
  GamePak_SetPowerOfTwoSpan();
  VCS_MapMemory();
  return true;
}

void AttachVCS() { Chip_Attach(VCSMachine); }

}  // namespace

// Runs only when the debugger steps it.
constinit const TMachineRecord VCSMachineRecord = {
    .System = sysVCS,
    .Name = "Atari 2600",
    .Load = LoadVCS,
    .Attach = AttachVCS,
    .TraceSlots = {&VCS_TraceHook, nullptr},
};
