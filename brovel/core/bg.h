// BG: the background registers $2105-$2114 of Super Brovel's picture unit.
// Each write is decoded at once into what the shared line routines read
// (brovel/core/ppu.h): the mode's line routine, and per background the map
// base, character base, map-size row fetcher and row tag; the mosaic tables
// give the source line of every screen line. A byte register written with
// the value it holds does nothing, so the row caches stay valid.
//
// The cells live in PPU.P1 (BGMODE, MOSAIC, BGSC, BG12NBA, BG34NBA, BGOFS,
// ScrollLatch); the derived state in PPU (ModeLineProc, BGMapBase,
// BGTileBase, BGRowFetch, MapRowKey as the row tag, $8000 = no row held).
#pragma once

#include <array>
#include <cstdint>

namespace brovel {

// Mosaic table s (block width s + 1): entry x is one more than the first
// index of x's block, mod 256; table 0 is the identity.
extern const std::array<std::array<uint8_t, 256>, 16> BgMosaicTables;

struct TBGState {
  // The mosaic table of each background: the identity unless its MOSAIC
  // bit is set and the size is not 0.
  const uint8_t* BgMosaicTable[4];
};
extern TBGState BG;

// Write handlers for $2105-$2114 (B-bus entries).
void BG_WriteBGMODE(uint8_t bank, uint16_t address, uint8_t value);
void BG_WriteMOSAIC(uint8_t bank, uint16_t address, uint8_t value);
void BG_WriteBGSC(uint8_t bank, uint16_t address, uint8_t value);    // $2107-$210A
void BG_WriteBGNBA(uint8_t bank, uint16_t address, uint8_t value);   // $210B-$210C
void BG_WriteScroll(uint8_t bank, uint16_t address, uint8_t value);  // $210D-$2114

// Power-on: the byte registers and scroll words 0, identity mosaic tables,
// then BG_Restore; ScrollLatch keeps its value.
void BG_Reset();
// Every decoder from the cells: BGMODE, MOSAIC, BG1SC-BG4SC, the four
// character bases.
void BG_Restore();

// The source line of screen line v for the backgrounds with mosaic: entry
// v of the mosaic table (every background with its MOSAIC bit set shares
// one table).
uint8_t BG_MosaicSourceLine(uint32_t v);

}  // namespace brovel
