#include "systems/apple2/apple2.h"

TChipRecord APLMachine;

namespace {
struct Init {
  Init() { Chip_Setup(APLMachine, "APL-EMU"); }
};
Init init;
}  // namespace

void APL_MapMemory() {}
