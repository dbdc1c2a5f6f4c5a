// SMD_APU: the module "SMD-APU", the sound processor's 8 KB RAM as the
// 68000 reaches it on page $A0. The sound processor itself never runs.
//
// The sound processor's 64 KB space has its own two 256-entry tables by
// address bits 15-8: pages $00-$1F are the RAM, $20-$FF read 0 and ignore
// writes. A 68000 write stores the low byte of its value: a word or an even
// byte at the even address, an odd byte at the odd one (so a word write
// stores its low byte at the even address and nothing at the odd one). No
// bus-request check is made.
#pragma once

#include <cstdint>

#include "frame/bus.h"
#include "frame/chip.h"

constexpr uint32_t kSMDSoundRAMSize = 0x2000;
extern uint8_t SMDSoundRAM[kSMDSoundRAMSize];
extern TBusHandler SMDAPUReadTable[256];
extern TBusHandler SMDAPUWriteTable[256];
extern TChipRecord SMDAPUChip;

// Attach: loads "smd/apuram.bin" (an absent file leaves the RAM as it was),
// fills the two tables and installs page $A0.
void SMD_APU_Attach();
void SMD_APU_Read(uint32_t address);
void SMD_APU_Write(uint32_t address);
