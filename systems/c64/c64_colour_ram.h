// C64_VRAM: the Commodore 64's colour RAM, 1024 bytes at $D800-$DBFF (and
// repeated through the four pages), kept in the first 1 KB of VideoRAM. All
// 8 bits are stored and read back. Save block "VRAM" (1024 bytes).
#pragma once

#include <cstdint>

constexpr uint32_t kC64ColourRAMSize = 1024;

// Part of the machine's attach: the colour RAM cleared, then up to 1024
// bytes of "c64/vram.bin" when the file is there (a missing one is not
// reported), its I/O pages installed and its block registered.
void C64_ColourRAM_Attach();
