#include "systems/ibmpc/ibmpc.h"

TChipRecord IBMMachine;

namespace {
struct Init {
  Init() { Chip_Setup(IBMMachine, "IBM-PS2"); }
};
Init init;
}  // namespace

void IBM_MapMemory() {}
