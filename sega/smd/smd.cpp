#include "sega/smd/smd.h"

#include "frame/bus.h"
#include "frame/image.h"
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

}  // namespace

constinit const TMachineRecord SMDMachineRecord = {
    .System = sysSMD,
    .Name = "Mega Drive",
    .Init = SMD_Init,
    .Load = LoadSMD,
    .Attach = AttachSMD,
    .RunFrame = RunSMDFrame,
    .TraceSlots = {&SMD_TraceHook, nullptr},
};
