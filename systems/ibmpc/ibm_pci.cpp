/*
 * Attach clears the four-byte serial record and registers it as "8251", installing no ports.
 */
#include "systems/ibmpc/ibm_pci.h"

#include "frame/state.h"

TIBMSerial IBMSerial;
constinit TChipRecord IBMPCIChip = Chip_Record("IBM-PCI", IBM_PCI_Init);

namespace {
TStateBlock block;
}  // namespace

void IBM_PCI_Init() {
  IBMSerial = TIBMSerial{};
  State_InitBlock(block, "8251", &IBMSerial, sizeof(IBMSerial));
  State_RegisterBlock(block);
}
