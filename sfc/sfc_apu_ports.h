// The four ports between the S-CPU and the sound unit ($2140-$2143, mirrored
// through $217F). The sound unit provides these routines; until it is linked
// in, sfc_apu_ports_stub.cpp answers with latches that read back what was
// written.
#pragma once

#include <cstdint>

// Port (0-3) read by the S-CPU.
uint8_t SFC_APU_ReadPort(uint8_t port);
// Port (0-3) written by the S-CPU.
void SFC_APU_WritePort(uint8_t port, uint8_t value);
