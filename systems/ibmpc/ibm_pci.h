// IBM_PCI: the 8251 serial unit, module "IBM-PCI": a 4-byte block "8251",
// cleared at attach and never changed; it has no ports.
#pragma once

#include <cstdint>

#include "frame/chip.h"

struct TIBMSerial {
  uint8_t Bytes[4];
};

extern TIBMSerial IBMSerial;
extern TChipRecord IBMPCIChip;

void IBM_PCI_Init();
