#include "sega/smd/smd.h"

#include "frame/bus.h"
#include "frame/image.h"
#include "cpu/processor.h"
#include "frame/machine.h"
#include "frame/sched.h"

constinit TChipRecord SMDMachine = Chip_Record("SMD");
constinit TTraceHook SMD_TraceHook = Dbg_NoTrace;

void SMD_ROMRead(uint32_t address) { DataBus = CartImage.Data[address & CartImage.Mask]; }

void SMD_MapMemory() {
  Bus_SetHandlers(0, 0x3F, SMD_ROMRead, nullptr);
}

namespace {

// Processor steps per 1/60 second.
constexpr int32_t kSMDBudget = 127833;

bool LoadSMD() {
  CurrentSystem = sysSMD;
  GamePak_SetPowerOfTwoSpan();
  GamePak_SetBatteryFile(".sav");
  SMD_MapMemory();
  return true;
}

void AttachSMD() { Chip_Attach(SMDMachine); }

// No sound yet: the block stays silent.
int32_t RunSMDFrame(int16_t*, int32_t) {
  CycleBudget = kSMDBudget;
  Sched_Run();
  return 0;
}

}  // namespace

constinit const TMachineRecord SMDMachineRecord = {
    .System = sysSMD,
    .Name = "Mega Drive",
    .Extensions = {{".md", SELECT_SMD}},
    .Load = LoadSMD,
    .Attach = AttachSMD,
    .RunFrame = RunSMDFrame,
    .Format = "SMD",
    .Processors = {{.Kind = PROCESSOR_68000}},
};
