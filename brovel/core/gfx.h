// GFX: Super Brovel's own parts of the picture output: the line entry that
// draws one line with the shared routines, the sprite line with its budget
// of 34 tiles, the frame buffer (doubled, interlaced and blank lines, the
// rows below the last line), and the "SBMP" thumbnail of state files.
//
// The frame buffer is the picture of the main window: 478 rows of 512
// pixels, 3 bytes a pixel in the order blue, green, red (1,536 bytes a
// row), reached through FrameRows. Every emulated line fills two rows
// (modes 5 and 6: one row of the pair, by the field).
#pragma once

#include <cstdint>

namespace brovel {

constexpr int kFrameRowCount = 478;
constexpr int kFrameRowBytes = 1536;

struct TGFXState {
  uint8_t FrameBitmap[kFrameRowCount][kFrameRowBytes];
  uint8_t* FrameRows[kFrameRowCount];
  int32_t FrameRow;  // the next row pair to be written; 0 at every frame start
  int32_t FieldRow;  // 1 when STAT78 bit 7 was set at the frame start
};
extern TGFXState GFX;

// The line entry (the normal line renderer): the sprite line, the flagged
// window masks, the mode's line routine with the brightness row, then the
// line into the frame buffer; sets OamReloadPending.
void PPU_RenderLine();
// The blank line renderer (forced blank, or INIDISP 0): both rows of the
// line at the black level.
void GFX_BlankLine();

// The sprite line of the current line (VCounter) into PPU.OBJLine and
// PPU.OBJPriorityLine (512 entries by 9-bit x; priority $80 = none), from
// the sprites evaluated for it, the first listed drawn last so that it
// covers the others. A column of a sprite costs one tile of 34 a line
// unless it lies wholly in 256..504; the 35th sets STAT77 bit 7 (time
// over) and ends the line.
void OBJ_RenderLine();

// PPU.OutputLine into rows FrameRow and FrameRow + 1 / into row FrameRow +
// FieldRow only; FrameRow += 2 (nothing written past row 477).
void GFX_OutputLine();
void GFX_OutputLineInterlaced();
// Rows FrameRow, FrameRow + 2 ... to the end at the black level; FrameRow
// is kept.
void GFX_FillBlankLines();
void GFX_ClearFrameBuffer();

// The "SBMP" chunk: header (tag, length 46,088), width 128, height 120,
// then 120 rows of 128 pixels, each byte the truncated average of a 4 x 4
// block of the frame buffer (rows limited to 477).
constexpr uint32_t kSBMPChunkBody = 46088;
constexpr uint32_t kSBMPChunkSize = 8 + kSBMPChunkBody;
void GFX_SaveThumbnail(uint8_t* out);

// Rows 0 to count - 1 (at most the bitmap's) cleared to 0.
void GFX_ClearRows(int32_t count);

// The "SROW" chunk: the rows of the frame in progress drawn before the
// save, rows 0 to FrameRow - 1 (at most 478) of 1,536 bytes each, as they
// stand; written only inside a frame that has drawn rows (GFX_RowsBytes
// not 0), after "SRUF". A file without it keeps those rows cleared. Its
// length must be the rows of the frame row "SRUF" holds (GFX_CheckRows,
// with that chunk's body or nullptr).
constexpr uint32_t kSROWChunkLimit = kFrameRowCount * kFrameRowBytes;
uint32_t GFX_RowsBytes();
void GFX_SaveRows(uint8_t* out);
const char* GFX_CheckRows(uint32_t length, const uint8_t* frame);
void GFX_LoadRows(const uint8_t* body, uint32_t length);

// Program start: the row table, the frame cleared.
void GFX_Init();

}  // namespace brovel
