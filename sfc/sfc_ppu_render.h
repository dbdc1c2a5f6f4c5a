// Drawing of the Super Famicom picture unit, one line at a time: tile cache,
// map-row fetchers, background layers with offset per tile and mosaic, the
// Mode 7 plane, sprite slivers, window masks, the per-mode compositors and
// the copy of a composed line into frame rows. Every routine works on the
// TSFCPPUState it is given and the brightness row it is given (a row of 256
// intensities whose entries 32-63 equal entry 31 and 64-255 entry 0), and on
// no global of the running machine.
#pragma once

#include <cstdint>

#include "sfc/sfc_ppu.h"

// Host colour of a 15-bit palette word: byte 0 red, 1 green, 2 blue.
inline uint32_t SFC_PPU_ConvertColour(uint16_t w) {
  return (w & 31u) | (((w >> 5) & 31u) << 8) | (((w >> 10) & 31u) << 16);
}
extern const uint32_t SFCDirectColourTable[256];

// ---- one whole line ----
// Sprite line, colour window, then the mode's line routine: fills OutputLine
// and copies it into the frame rows. lines/rowCount/width describe the frame:
// rows outside 0..rowCount-1 or with a null pointer are not written, and at
// most width (up to 512) pixels go into a row.
void SFC_PPU_DrawLine(TSFCPPUState& s, const uint8_t* brightnessRow, uint32_t* const* lines,
                      int rowCount, int width);
// Black rows 2p and 2p + 1 for the current line.
void SFC_PPU_OutputBlankLine(const TSFCPPUState& s, uint32_t* const* lines, int rowCount, int width);

// ---- mode line routines (table of 16 by BGMODE and 15) ----
extern const TSFCLineProc SFCModeLineTable[16];

// ---- backgrounds ----
extern const TSFCRowFetch SFCRowFetchTable[4];  // by map size
// Decodes the tile starting at word t (2, 4 or 8 bits per pixel) into the
// cache; the caller sets the tags.
void SFC_PPU_DecodeTile(TSFCPPUState& s, uint32_t t, int bpp);
// The current line of BG bg (0-3) at 2, 4 or 8 bits per pixel: normal form,
// hi-res form (modes 5 and 6) and offset-per-tile form (modes 2 and 4).
void SFC_PPU_RenderBG(TSFCPPUState& s, int bg, int bpp);
void SFC_PPU_FetchOffsetRowsMode2(TSFCPPUState& s);
void SFC_PPU_FetchOffsetRowMode4(TSFCPPUState& s);
void SFC_PPU_MosaicLine(TSFCPPUState& s, uint8_t* line);
void SFC_PPU_MosaicLineHiRes(TSFCPPUState& s, uint8_t* line);

// ---- Mode 7 ----
void SFC_PPU_M7BuildLineTables(TSFCPPUState& s);
void SFC_PPU_M7DecodeSelect(TSFCPPUState& s);
void SFC_PPU_M7Restore(TSFCPPUState& s);
void SFC_PPU_RenderMode7Line(TSFCPPUState& s);

// ---- sprites ----
void SFC_PPU_RenderOBJLine(TSFCPPUState& s);
void SFC_PPU_DrawOBJSliver(TSFCPPUState& s, const TSFCOBJSliver& sliver);

// ---- windows ----
// layer 0-4 (BG1-BG4, OBJ), screen 0 main, 1 sub.
void SFC_PPU_BuildLayerMask(TSFCPPUState& s, int layer, int screen);
void SFC_PPU_BuildColourWindow(TSFCPPUState& s);
void SFC_PPU_InvalidateMasks(TSFCPPUState& s);

// ---- colour math ----
uint32_t SFC_PPU_MathAdd(uint32_t m, uint32_t s);
uint32_t SFC_PPU_MathAddHalf(uint32_t m, uint32_t s);
uint32_t SFC_PPU_MathSub(uint32_t m, uint32_t s);
uint32_t SFC_PPU_MathSubHalf(uint32_t m, uint32_t s);
