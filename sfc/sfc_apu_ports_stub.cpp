// Stand-in for the sound unit's ports: four latches.
#include "sfc/sfc_apu_ports.h"

namespace {
uint8_t Ports[4];
}

uint8_t SFC_APU_ReadPort(uint8_t port) { return Ports[port & 3]; }
void SFC_APU_WritePort(uint8_t port, uint8_t value) { Ports[port & 3] = value; }
