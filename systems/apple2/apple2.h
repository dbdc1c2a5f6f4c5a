// The Apple II: the whole-machine module "APL-EMU", its firmware and work
// RAM, the video placeholder "APL-PPU" and the machine's record.
//
// The machine is assembled when a ".dsk" image loads (the disk's contents
// are not read) and advances only when the debugger syncs its processor
// (systems/apple2/apl_cpu.h) to the next instruction; the frame loop runs
// nothing. It models an Apple IIe-style memory: 128 KB of main and
// auxiliary RAM, 16 KB of firmware and the soft switches of page $C0
// (apl_map.h). No video, disk, keyboard, speaker, cassette or paddles
// beyond the switch bytes.
//
// The firmware is the user's: "apple/cd.bin" ($C000-$DFFF) and
// "apple/ef.bin" ($E000-$FFFF, with the reset vector), 8 KB each, loaded
// into PageWindow[$C000-$FFFF]; a missing one is logged "file not found".
// "apple/wram.bin" (128 KB) fills the RAM when present. Both areas are
// cleared first, so nothing of another machine stays in them.
//
// Blocks: "MMU1" (the switches), "CPU1" (the processor), "PPU1" (one
// reserved byte), "WRAM" (the 128 KB of RAM).
#pragma once

#include <cstdint>

#include "frame/chip.h"

constexpr uint32_t kAPLWorkRAMSize = 0x20000;
constexpr uint32_t kAPLFirmwareHalf = 0x2000;

extern TChipRecord APLMachine;
extern TChipRecord APLPPUChip;
extern uint8_t APLPPUBlock[1];

// Attaches "APL-CPU", loads the firmware, attaches "APL-PPU", loads and
// registers the RAM.
void APL_AttachMachine();

// The Apple II as the loader and the frame loop see it.
struct TMachineRecord;
extern const TMachineRecord APLMachineRecord;
