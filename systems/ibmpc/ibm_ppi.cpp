/*
 * Installs the interface's ports: writes to $60-$62 are ignored, writes to $63 store the control
 * byte, and the four-byte record is registered as "PPI1".
 */
#include "systems/ibmpc/ibm_ppi.h"

#include "frame/state.h"
#include "systems/ibmpc/ibm_bus.h"

TIBMPPI IBMPPI;
constinit TChipRecord IBMPPIChip = Chip_Record("IBM-PPI", IBM_PPI_Init);

namespace {
TStateBlock block;
void WriteControl(uint16_t, uint8_t value) { IBMPPI.Control = value; }
}  // namespace

void IBM_PPI_Init() {
  IBMPPI = TIBMPPI{};
  for (uint16_t port = 0x60; port < 0x63; port++) IBM_SetPortWrite(port, IBM_PortIgnore);
  IBM_SetPortWrite(0x63, WriteControl);
  State_InitBlock(block, "PPI1", &IBMPPI, sizeof(IBMPPI));
  State_RegisterBlock(block);
}
