#include "systems/vcs/vcs.h"
#include "cpu/processor.h"
#include "frame/machine.h"

constinit TChipRecord VCSMachine = Chip_Record("VCS-EMU");
constinit TTraceHook VCS_TraceHook = Dbg_NoTrace;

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
    .Names = {{"*.a26", SELECT_VCS}},
    .Load = LoadVCS,
    .Attach = AttachVCS,
    .Processors = {{.Kind = PROCESSOR_6502}},
};
