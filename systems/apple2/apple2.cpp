#include "systems/apple2/apple2.h"
#include "frame/machine.h"

constinit TChipRecord APLMachine = Chip_Record("APL-EMU");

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
    .Load = LoadAPL,
    .Attach = AttachAPL,
    .TraceSlots = {&APL_TraceHook, nullptr},
};
