#include "sega/smd/smd.h"

#include "frame/bus.h"
#include "frame/image.h"
#include "cpu/processor.h"
#include "frame/machine.h"
#include "frame/sched.h"
#include "sega/smd/smd_cpu.h"

constinit TChipRecord SMDMachine = Chip_Record("SMD", SMD_AttachMachine);
uint16_t SMDWriteValue = 0;

uint8_t SMD_ReadByte(uint32_t address, uint8_t page) {
  AddressBus = address;
  ReadHandlers[page](address);
  return DataBus;
}

void SMD_WriteByte(uint32_t address, uint8_t page, uint16_t value) {
  AddressBus = address;
  SMDWriteValue = value;
  DataBus = static_cast<uint8_t>(value);
  WriteHandlers[page](address);
}

void SMD_Init() { M68K_BuildTables(); }

void SMD_AttachMachine() { Chip_Attach(SMDCPUChip); }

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

// ---- the processor as the debugger sees it ----

void Registers(TCPURegisters& out) { SMD_CPU_GetRegisters(out.R68000); }

// Called at the end of the step before the instruction's first word; the
// processor's PC is two bytes past the opcode.
uint32_t OpcodeAddress() { return (SMDCPU.PC - 2) & 0xFFFFFF; }

// The event has counted its step already: the scheduler stops after it.
void EndRun() { CycleBudget = 0; }

}  // namespace

constinit const TMachineRecord SMDMachineRecord = {
    .System = sysSMD,
    .Name = "Mega Drive",
    .Init = SMD_Init,
    .Names = {{"*.md", SELECT_SMD}},
    .Load = LoadSMD,
    .Attach = AttachSMD,
    .RunFrame = RunSMDFrame,
    .Format = "SMD",
    .Processors = {{
        .Kind = PROCESSOR_68000,
        .Slot = &SMD_TraceHook,
        .Registers = Registers,
        .OpcodeAddress = OpcodeAddress,
        .EndRun = EndRun,
    }},
};
