/*
 * Placeholder modules for the Nintendo DS: the machine module attaches three chip modules, and
 * only the CPU one acts, registering its four bytes as "CPU1".
 */
#include "systems/stubs/nds.h"

#include "frame/state.h"

namespace {

TStateBlock cpuBlock;

void AttachMachine() {
  Chip_Attach(NDSCPUChip);
  Chip_Attach(NDSPPUChip);
  Chip_Attach(NDSAPUChip);
}

void CPUAttach() {
  State_InitBlock(cpuBlock, "CPU1", NDSCPUBlock, sizeof(NDSCPUBlock));
  State_RegisterBlock(cpuBlock);
}

}  // namespace

uint8_t NDSCPUBlock[4];
constinit TChipRecord NDSMachine = Chip_Record("NDS-EMU", AttachMachine);
constinit TChipRecord NDSCPUChip = Chip_Record("NDS-CPU", CPUAttach);
// No attach routine, so these two modules register nothing.
constinit TChipRecord NDSPPUChip = Chip_Record("NDS-PPU");
constinit TChipRecord NDSAPUChip = Chip_Record("NDS-APU");
