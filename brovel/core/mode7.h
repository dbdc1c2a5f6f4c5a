// Mode7: the Mode 7 registers of Super Brovel's picture unit ($211A-$2120),
// the signed product read back at $2134-$2136, and the per-line start
// coordinates of the plane. The start of every possible source line is
// worked out once per change of a matrix register or the BG1 scroll
// offsets (two tables of 256), so a line costs a table look-up and the
// shared pixel loop (sfc/sfc_ppu_render.h) two additions a pixel.
//
// Cells in PPU.P1: M7SEL, M7[0..5] (M7A, M7B, M7C, M7D, M7X, M7Y, built
// from two byte writes through Mode7Latch, a latch of their own), M7[6..7]
// (the scroll offsets as BG1HOFS and BG1VOFS last set them), MPYL/MPYM/MPYH.
// Derived, in PPU: M7Matrix (the four matrix registers sign-extended),
// M7StartX/M7StartY with M7Dirty as their stale flag, M7VFlipMask and the
// pixel loop M7Variant (screen over bits 7-6, plus 4 for the horizontal
// flip).
#pragma once

#include <cstdint>

namespace brovel {

struct TMode7State {
  // 32-bit copies of M7X, M7Y and the two scroll offsets (the matrix
  // registers' copies are PPU.M7Matrix).
  int32_t CenterX, CenterY, ScrollX, ScrollY;
  // The product is worked out at the first read after M7A or M7B changed.
  uint8_t M7ProductStale;
};
extern TMode7State Mode7;

// Write handlers $211A-$2120; read handlers $2134-$2136.
void Mode7_WriteM7SEL(uint8_t bank, uint16_t address, uint8_t value);
void Mode7_WriteMatrix(uint8_t bank, uint16_t address, uint8_t value);  // $211B-$2120
uint8_t Mode7_ReadProduct(uint8_t bank, uint16_t address);               // $2134-$2136

// The 24-bit product as a read would give it now (a state holds this),
// without changing anything.
uint32_t Mode7_Product();
// MPYL, MPYM, MPYH := Mode7_Product(), the product no longer stale.
void Mode7_UpdateProduct();

// BG1HOFS (which 0) or BG1VOFS (1) changed: the new offset, sign-extended
// from 16 bits, and the line tables rebuilt before the next Mode 7 line.
void Mode7_SetScroll(int which, uint16_t value);

void Mode7_BuildLineTables();
// The Mode 7 part of a line: the tables when stale, and the source line
// (flip, then BG1's mosaic table) handed to the shared loop as
// PPU.MosaicCounter.
void Mode7_PrepareLine(uint32_t v);

// M7SEL := 0, M7A := M7D := $0100, the others and the product 0, then
// Mode7_Restore; Mode7Latch keeps its value.
void Mode7_Reset();
// Flip mask, loop, every copy (also of the scroll offsets from BG1HOFS and
// BG1VOFS), tables stale, product not stale.
void Mode7_Restore();

}  // namespace brovel
