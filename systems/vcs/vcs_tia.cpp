/*
 * Keeps the TIA's write and read registers in one "TIA1" state block and points the even bus
 * entries 0 to 30 at its handlers, so Init must run before any access reaches them.
 */
#include "systems/vcs/vcs_tia.h"

#include "frame/bus.h"
#include "frame/state.h"

TVCSTIAState VCSTIA;
constinit TChipRecord VCSTIAChip = Chip_Record("VCS-TIA", VCS_TIA_Init);

namespace {

TStateBlock stateBlock;

}  // namespace

void VCS_TIA_Init() {
  VCSTIA = TVCSTIAState{};
  for (uint32_t entry = 0; entry < 32; entry += 2) {
    ReadHandlers[entry] = VCS_TIA_Read;
    WriteHandlers[entry] = VCS_TIA_Write;
  }
  State_InitBlock(stateBlock, "TIA1", &VCSTIA, sizeof(VCSTIA));
  State_RegisterBlock(stateBlock);
}

void VCS_TIA_Read(uint32_t address) {
  const uint32_t reg = address & 0x0F;
  // Only $0E and $0F fail this bound; they leave DataBus untouched and set AccessClass to 0.
  if (reg < sizeof(VCSTIA.Read))
    DataBus = VCSTIA.Read[reg];
  else
    AccessClass = 0;
}

void VCS_TIA_Write(uint32_t address) {
  const uint32_t reg = address & 0x3F;
  // Writes to $2D-$3F fail the bound and are dropped.
  if (reg < sizeof(VCSTIA.Write)) VCSTIA.Write[reg] = DataBus;
}
