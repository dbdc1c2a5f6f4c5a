#include "sfc/chips/seta.h"

#include "sfc/sfc_bus.h"

constinit TChipRecord SETADSPChip = Chip_Record("SETA-DSP", SETA_Attach);
uint8_t SETAFirmwareSelect = 0;

namespace {

// ROM in the upper halves of every bank; the rest reads open bus.
const uint8_t kSETAMap[24] = {'/', '/', '/', '/', '/', '/', '/', '/', '/', '/', '/', '/',
                              '/', '/', '/', '/', 0,   0,   0,   0,   0,   0,   0,   0};
}  // namespace

void SETA_MapMemory() {
  SFC_MapROM32K();
  SFC_ApplyMemoryMap(kSETAMap);
}

void SETA_Attach() { SETA_MapMemory(); }
