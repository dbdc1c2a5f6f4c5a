#include "systems/c64/c64.h"
#include "cpu/processor.h"
#include "frame/machine.h"
#include "frame/sched.h"
#include "systems/c64/c64_cia.h"
#include "systems/c64/c64_sid.h"

constinit TChipRecord C64Machine = Chip_Record("C64-EMU");
constinit TTraceHook C64_TraceHook = Dbg_NoTrace;

void C64_MapMemory() {}

void C64_LoadCRT() {}

namespace {

// Processor steps per 1/60 second.
constexpr int32_t kC64Budget = 16421;

bool LoadC64() {
  CurrentSystem = sysC64;
  C64_MapMemory();
  if (ImageSelector == SELECT_CRT) C64_LoadCRT();
  return true;
}

void AttachC64() { Chip_Attach(C64Machine); }

int32_t RunC64Frame(int16_t* samples, int32_t count) {
  C64_UpdateInput();
  CycleBudget = kC64Budget;
  Sched_Run();
  C64_SID_ReadSamples(samples, count);
  return count;
}

}  // namespace

constinit const TMachineRecord C64MachineRecord = {
    .System = sysC64,
    .Name = "Commodore 64",
    .Names = {{"*.crt", SELECT_CRT}, {"*.d64", SELECT_D64}},
    .Load = LoadC64,
    .Attach = AttachC64,
    .RunFrame = RunC64Frame,
    .Pads = PADS_JOYSTICK,
    .Format = "C64",
    .SymbolSection = 4,
    .Processors = {{.Kind = PROCESSOR_6502}},
    .DebugPages = DEBUG_PAGE_CPU | DEBUG_PAGE_BUS,
};
