#include "systems/vcs/vcs.h"

TChipRecord VCSMachine;

namespace {
struct Init {
  Init() { Chip_Setup(VCSMachine, "VCS-EMU"); }
};
Init init;
}  // namespace

void VCS_MapMemory() {}
