// The PC Engine: the whole-machine module "PCE-EMU", its work and video
// memory, the video placeholder "PCE-PPU" and the machine's record.
//
// The machine is assembled when a ".pce" image loads and advances only when
// the debugger syncs its processor (systems/pce/pce_cpu.h) to the next
// instruction; the frame loop runs nothing. There is no video unit beyond
// its state block, no I/O page, timer, sound or pad.
//
// Blocks: "CPU1" (the processor and MPRs), "WRAM" (8 KB of work RAM, the
// start of WorkRAM), "PPU1" (40 reserved bytes of the video placeholder)
// and "VRAM" (64 KB, the start of VideoRAM). Work RAM and video memory are
// cleared, then loaded from "pce/wram.bin" and "pce/vram.bin" when those
// data files exist.
#pragma once

#include <cstdint>

#include "frame/chip.h"

constexpr uint32_t kPCEVideoRAMSize = 0x10000;
constexpr uint32_t kPCEPPUBlockSize = 40;

extern TChipRecord PCEMachine;
extern TChipRecord PCEPPUChip;
extern uint8_t PCEPPUBlock[kPCEPPUBlockSize];

// Attaches "PCE-CPU", loads and registers work RAM, attaches "PCE-PPU",
// loads and registers video memory.
void PCE_AttachMachine();

// The PC Engine as the loader and the frame loop see it.
struct TMachineRecord;
extern const TMachineRecord PCEMachineRecord;
