// The Game Boy Advance placeholder machine: the whole-machine module
// "AGB-EMU" with "AGB-CPU" (agb_cpu.h), the picture placeholder "AGB-PPU"
// and the sound placeholder "AGB-APU"; the memory regions a processor would
// read; the machine's record. There is no processor core, no event and no
// output: the loader recognises the image by its logo, prints its header
// and assembles the regions, and the debugger reads them.
//
// Regions, by address bits 24-31, in handler entries 0-3; each read gives
// one byte under the region's mask, so no read passes its buffer:
//
//   0  BIOS: PageWindow[address and $3FFF], from "gba/boot.rom" (16 KB)
//   2  external work RAM: WorkRAM[address and $3FFFF], from "agb/wram.bin"
//      (256 KB); no state block
//   3  internal work RAM: the first 32 KB of "CPU1" (agb_cpu.h)
//
// Writes are ignored. Both buffers are cleared before their files load.
#pragma once

#include <cstdint>

#include "frame/chip.h"

constexpr uint32_t kAGBBIOSSize = 0x4000;
constexpr uint32_t kAGBExternalRAMSize = 0x40000;

extern TChipRecord AGBMachine;
extern TChipRecord AGBPPUChip;
extern TChipRecord AGBAPUChip;

// Attaches "AGB-CPU", loads and installs the external work RAM, attaches
// "AGB-PPU" and "AGB-APU".
void AGB_AttachMachine();
// The loader's step: loads "gba/boot.rom" into PageWindow and installs
// region 0.
void AGB_MapMemory();
// The "AGB-PPU" power-on: the frame is 480 x 320 pixels.
void AGB_PPU_PowerOn();

// Region reads: the byte at the address in DataBus.
void AGB_BIOSRead(uint32_t address);
void AGB_ExternalRAMRead(uint32_t address);
// What a processor would read at a 32-bit address: a byte through the
// region of bits 24-31, a little-endian word as four such bytes (a word at
// the end of a region wraps to its start).
uint8_t AGB_ReadByte(uint32_t address);
uint32_t AGB_ReadWord(uint32_t address);

// The Game Boy Advance as the loader and the frame loop see it.
struct TMachineRecord;
extern const TMachineRecord AGBMachineRecord;
