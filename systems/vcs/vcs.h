// The Atari 2600: the whole-machine module "VCS-EMU", the cartridge window
// and the machine's record.
//
// The machine is assembled when an ".a26" image loads and advances only
// when the debugger syncs its processor (systems/vcs/vcs_cpu.h) to the next
// instruction; the frame loop runs nothing. The TIA and RIOT are register
// files (vcs_tia.h, vcs_riot.h): no picture, sound, pad or timer.
//
// The processor's address is cut to 13 bits and split into 64 entries of
// 128 bytes (entry = address shr 7): below $1000 the TIA and the RIOT,
// $1000-$1FFF the first 4 KB of the cartridge (no bank switching; an image
// under 4 KB repeats). A cartridge entry copies its 128 bytes of the image
// into PageWindow on its first read and reads them there from then on.
#pragma once

#include <cstdint>

#include "frame/chip.h"

extern TChipRecord VCSMachine;

// Attaches "VCS-CPU", "VCS-TIA" and "VCS-RIOT" in that order.
void VCS_AttachMachine();
// The image loader's step for ".a26" images: entries 32-63 read through
// VCS_ROMPageFill; writes there are ignored.
void VCS_MapMemory();
// The first read of a cartridge entry: installs the entry's direct reader,
// copies its 128 image bytes (image offset (entry - 32) x 128 onward, each
// under the image mask) to PageWindow[entry x 128] and answers the read.
void VCS_ROMPageFill(uint32_t address);

// The Atari 2600 as the loader and the frame loop see it.
struct TMachineRecord;
extern const TMachineRecord VCSMachineRecord;
