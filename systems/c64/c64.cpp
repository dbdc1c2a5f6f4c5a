#include "systems/c64/c64.h"

TChipRecord C64Machine;

namespace {
struct C64Init {
  C64Init() { Chip_Setup(C64Machine, "C64-EMU"); }
};
C64Init c64Init;
}  // namespace

void C64_MapMemory() {}

void C64_LoadCRT() {}
