#include "systems/pce/pce.h"
#include "frame/machine.h"

constinit TChipRecord PCEMachine = Chip_Record("PCE-EMU");

void PCE_MapMemory() {}

namespace {

bool LoadPCE() {
  CurrentSystem = sysPCE;
  GamePak_SetPowerOfTwoSpan();
  PCE_MapMemory();
  return true;
}

void AttachPCE() { Chip_Attach(PCEMachine); }

}  // namespace

// Runs only when the debugger steps it.
constinit const TMachineRecord PCEMachineRecord = {
    .System = sysPCE,
    .Name = "PC Engine",
    .Load = LoadPCE,
    .Attach = AttachPCE,
    .TraceSlots = {&PCE_TraceHook, nullptr},
};
