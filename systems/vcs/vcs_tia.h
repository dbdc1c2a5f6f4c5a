// VCS_TIA: the Atari 2600's TIA as a register file, module "VCS-TIA". It
// answers in the 128-byte entries 0, 2, ... 30 of the 13-bit bus (address
// bit 7 clear below $1000). Nothing is drawn or sounded: writes are stored,
// reads give the stored collision and input registers, which nothing sets.
//
//   write, by address and $3F: $00-$2C store the write register of that
//          number (VSYNC ... CXCLR; WSYNC does not stall the processor);
//          $2D-$3F ignored
//   read, by address and $0F: $00-$0D the read register of that number
//          (CXM0P ... INPT5); $0E and $0F leave DataBus as it was
//
// State block "TIA1", 59 bytes: the 45 write registers, then the 14 read
// registers.
#pragma once

#include <cstdint>

#include "frame/chip.h"

struct TVCSTIAState {
  uint8_t Write[45];
  uint8_t Read[14];
};
static_assert(sizeof(TVCSTIAState) == 59, "\"TIA1\" is 59 bytes");

extern TVCSTIAState VCSTIA;
extern TChipRecord VCSTIAChip;

// Attach: the registers cleared, the handlers installed, "TIA1" registered.
void VCS_TIA_Init();
void VCS_TIA_Read(uint32_t address);
void VCS_TIA_Write(uint32_t address);
