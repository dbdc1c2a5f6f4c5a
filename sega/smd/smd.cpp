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
  for (int page = 0; page < 0x40; page++) ReadHandlers[page] = SMD_ROMRead;
}
