#include "systems/apple2/apple2.h"
#include "cpu/processor.h"
#include "frame/machine.h"

constinit TChipRecord APLMachine = Chip_Record("APL-EMU");
constinit TTraceHook APL_TraceHook = Dbg_NoTrace;

void APL_MapMemory() {}

namespace {

bool LoadAPL() {
  CurrentSystem = sysAPL;
  GamePak_SetPowerOfTwoSpan();
  APL_MapMemory();
  return true;
}

void AttachAPL() { Chip_Attach(APLMachine); }

}  // namespace

// Runs only when the debugger steps it.
constinit const TMachineRecord APLMachineRecord = {
    .System = sysAPL,
    .Name = "Apple II",
    .Names = {{"*.dsk", SELECT_APL}},
    .Load = LoadAPL,
    .Attach = AttachAPL,
    .Processors = {{.Kind = PROCESSOR_6502}},
};
