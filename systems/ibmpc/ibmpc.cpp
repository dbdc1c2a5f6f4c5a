#include "systems/ibmpc/ibmpc.h"
#include "cpu/processor.h"
#include "frame/machine.h"
#include "frame/sched.h"

constinit TChipRecord IBMMachine = Chip_Record("IBM-PS2");
constinit TTraceHook IBM_TraceHook = Dbg_NoTrace;

void IBM_MapMemory() {}

namespace {

// Processor steps per 1/60 second.
constexpr int32_t kIBMBudget = 200000;

bool LoadIBM() {
  CurrentSystem = sys286;
  IBM_MapMemory();
  return true;
}

void AttachIBM() { Chip_Attach(IBMMachine); }

// No sound yet: the block stays silent.
int32_t RunIBMFrame(int16_t*, int32_t) {
  CycleBudget = kIBMBudget;
  Sched_Run();
  return 0;
}

}  // namespace

constinit const TMachineRecord IBMMachineRecord = {
    .System = sys286,
    .Name = "IBM PC",
    .Extensions = {{".286", SELECT_IBM}},
    .Load = LoadIBM,
    .Attach = AttachIBM,
    .RunFrame = RunIBMFrame,
    .Format = "286",
    .Processors = {{.Kind = PROCESSOR_X86}},
};
