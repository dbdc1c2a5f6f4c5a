// IBM_PPI: the 8255 peripheral interface, module "IBM-PPI", ports
// $60-$63: only the control byte ($63) is kept; writes to the ports A-C
// are dropped and reads give 0. Block "PPI1", 4 bytes.
#pragma once

#include <cstdint>

#include "frame/chip.h"

struct TIBMPPI {
  uint8_t PortA, PortB, PortC;  // never written
  uint8_t Control;
};
static_assert(sizeof(TIBMPPI) == 4, "PPI1 is 4 bytes");

extern TIBMPPI IBMPPI;
extern TChipRecord IBMPPIChip;

void IBM_PPI_Init();
