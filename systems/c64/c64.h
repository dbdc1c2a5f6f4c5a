// The Commodore 64: the whole-machine module "C64-EMU", the loader step
// that reads the machine's data files, and the machine's record.
//
// Units: c64_cpu (the 6510 and its port, module "C64-CPU"), c64_map (ROMs,
// cartridge areas, memory configurations, the I/O area), c64_vic (VIC-II,
// "C64-PPU"), c64_colour_ram, c64_sid (SID, "C64-APU"), c64_cia ("C64-CIA1",
// "C64-CIA2"), c64_keyboard (keyboard matrix, joysticks, host input),
// c64_crt (the ".crt" reader) and c64_cartboards (the bank-switching
// cartridges).
//
// Data files (each from the data folders, "c64/..."): kernal.bin (8 KB),
// basic.bin (8 KB) and character.bin (4 KB), the firmware, which this
// project does not ship; palette.bin (16 colours, 32-bit 0x00RRGGBB, little
// endian) replaces the built-in palette; keyboard.bin (768 bytes, written by
// the build from c64/keyboard/keyboard.txt) maps the keyboard matrix to host
// keys; wram.bin and vram.bin, when present, give work RAM and colour RAM
// their starting bytes. Without the firmware the machine starts through
// whatever vectors the memory holds: only an Ultimax cartridge (which
// brings its own at $E000-$FFFF) runs.
//
// Blocks of the machine itself beside the chips': "WRAM" (64 KB) and
// "C64E" (the ticks until each event's next run, the NMI lines and latch,
// the sound resampler's place), so that a loaded state runs on exactly as
// the saved one did.
#pragma once

#include <cstdint>

#include "frame/chip.h"

extern TChipRecord C64Machine;

// The palette the machine starts with (0x00RRGGBB) when "c64/palette.bin"
// is missing.
extern const uint32_t kC64Palette[16];

// Loader step for ".d64" and ".crt" images: reads the data files and builds
// the memory map of a machine without a cartridge (C64_LoadCRT follows for
// ".crt" images).
void C64_MapMemory();
// Attaches, in this order: "C64-CPU", work RAM, "C64-PPU", the colour RAM,
// "C64-APU", "C64-CIA1", "C64-CIA2".
void C64_AttachMachine();

// The Commodore 64 as the loader and the frame loop see it.
struct TMachineRecord;
extern const TMachineRecord C64MachineRecord;
