// The Amiga and Atari ST placeholders: module records that reserve the
// names, state tags and seams of two machines that are not emulated. No
// image loader and no machine attaches them; they have no system code.
//
//   "AMI-EMU" attaches "AMI-CPU", then "AMI-PPU"
//   "STE-EMU" attaches "STE-CPU", then "STE-PPU"
//   "AMI-CPU", "STE-CPU": the processor's trace slot (its own, not one the
//     debugger installs) emptied, "CPU1" (4 reserved bytes) cleared and
//     registered, and the debug read hook: the Amiga's reads through the
//     handler entry of the address's bank (bits 23-16) with the 16-bit
//     address, the Atari ST's gives nothing
//   "AMI-PPU", "STE-PPU": "PPU1", 1 reserved byte
#pragma once

#include <cstdint>

#include "frame/chip.h"
#include "frame/trace.h"

struct TPlaceholderMachine {
  uint8_t CPUBlock[4];
  uint8_t PPUBlock[1];
};

extern TPlaceholderMachine AmigaState;
extern TPlaceholderMachine AtariSTState;
extern TTraceHook AMI_TraceHook;
extern TTraceHook STE_TraceHook;

extern TChipRecord AmigaMachine;
extern TChipRecord AmigaCPUChip;
extern TChipRecord AmigaPPUChip;
extern TChipRecord AtariSTMachine;
extern TChipRecord AtariSTCPUChip;
extern TChipRecord AtariSTPPUChip;

// The two debug reads.
void AMI_DebugRead(uint32_t address);
void STE_DebugRead(uint32_t address);
