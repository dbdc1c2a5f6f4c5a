#include "sega/smd/smd.h"

#include "frame/bus.h"
#include "frame/gamepak.h"

TChipRecord SMDMachine;

namespace {
struct SMDInit {
  SMDInit() { Chip_Setup(SMDMachine, "SMD"); }
};
SMDInit smdInit;
}  // namespace

void SMD_ROMRead(uint32_t address) { DataBus = CartImage.Data[address & CartImage.Mask]; }

void SMD_MapMemory() {
  Bus_SetHandlers(0, 0x3F, SMD_ROMRead, nullptr);
}
