#include "systems/pce/pce.h"
#include "cpu/processor.h"
#include "frame/machine.h"

constinit TChipRecord PCEMachine = Chip_Record("PCE-EMU");
constinit TTraceHook PCE_TraceHook = Dbg_NoTrace;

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
    .Names = {{"*.pce", SELECT_PCE}},
    .Load = LoadPCE,
    .Attach = AttachPCE,
    .Processors = {{.Kind = PROCESSOR_HUC6280}},
};
