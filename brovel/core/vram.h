// VRAM: the 64 KB of video memory of Super Brovel's picture unit and its
// ports: VMAINC ($2115), VMADDL/VMADDH ($2116/$2117), the data ports
// $2118/$2119 and the read-back ports $2139/$213A.
//
// Memory: PPU.VRAM holds two planes of 32,768 bytes, the low bytes of the
// words first (word a: low byte at a, high byte at 32768 + a), so Mode 7
// reads its map from the first plane and its pixels from the second, and
// the tile decoders read both. PPU.TileCacheTags holds one flag per 8
// words: 0 when the decoded pixels of that group are stale.
//
// Cells: PPU.P1.VMAINC, PPU.P1.VRAMAddress (16 bits stored and stepped,
// bits 0-14 used), PPU.VRAMPrefetch (the read-back latch).
//
// A write of VMAINC installs one of 32 ready-made handler sets (step, the
// port that steps, remapping) into B-bus entries $18, $19 (write) and $39,
// $3A (read), so a data access is one routine with no test on VMAINC.
#pragma once

#include <cstdint>

namespace brovel {

void VRAM_WriteVMAINC(uint8_t bank, uint16_t address, uint8_t value);
void VRAM_WriteVMADDL(uint8_t bank, uint16_t address, uint8_t value);
// Also loads the prefetch from the word at the address (no remapping).
void VRAM_WriteVMADDH(uint8_t bank, uint16_t address, uint8_t value);

// The four handlers of the current VMAINC into the B-bus tables.
void VRAM_InstallPorts();
// The address used for memory under remapping code (VMAINC bits 2-3).
uint16_t VRAM_Remap(uint8_t code, uint16_t address);

// Both planes 0, VMAINC := $80, address 0, then VRAM_Restore; the prefetch
// keeps its value.
void VRAM_Reset();
// Every tile flag stale, the ports installed.
void VRAM_Restore();
// Every tile decoded again on first use (a state load, a real-time save).
void VRAM_InvalidateTiles();

// The "VRAM" chunk: header (tag, length 65,536), the low plane, the high plane.
constexpr uint32_t kVRAMChunkBody = 65536;
constexpr uint32_t kVRAMChunkSize = 8 + kVRAMChunkBody;
void VRAM_SaveState(uint8_t* out);
void VRAM_LoadState(const uint8_t* body);

}  // namespace brovel
