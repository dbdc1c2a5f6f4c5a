#include "systems/pce/pce.h"

TChipRecord PCEMachine;

namespace {
struct Init {
  Init() { Chip_Setup(PCEMachine, "PCE-EMU"); }
};
Init init;
}  // namespace

void PCE_MapMemory() {}
