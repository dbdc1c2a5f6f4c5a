/*
 * Turns each composed picture line into bytes of the frame bitmap, and keeps the frame's rows for
 * thumbnails and state files. PPU_RenderLine drives a line: it draws the sprites, builds the
 * window flags, and runs the mode's line routine. It then writes the result through
 * GFX_OutputLine, which doubles the line into a row pair, or GFX_OutputLineInterlaced, which
 * writes the row picked by FieldRow. FrameRow counts bitmap rows and advances two a line. GFX_Init
 * must set FrameRows before any output.
 */
#include "brovel/core/gfx.h"

#include <array>
#include <bit>
#include <cstring>

#include "brovel/core/bg.h"
#include "brovel/core/bus.h"
#include "brovel/core/display.h"
#include "brovel/core/frameloop.h"
#include "brovel/core/mode7.h"
#include "brovel/core/oam.h"
#include "brovel/core/ppu.h"
#include "brovel/core/window.h"
#include "frame/common.h"
#include "sfc/sfc_ppu_render.h"

namespace brovel {

TGFXState GFX{};

namespace {

// Row r of a sprite: r mod 8 words into a tile of the tile row r div 8
// (16 tiles of 16 words a tile row).
constexpr std::array<uint16_t, 64> kRowOffsets = [] {
  std::array<uint16_t, 64> t{};
  for (int r = 0; r < 64; r++) t[r] = static_cast<uint16_t>((r / 8) * 0x100 + r % 8);
  return t;
}();

// The composed line (0x00RRGGBB) as the bitmap's bytes blue, green, red:
// eight pixels make three 64-bit words (the host is little-endian, as the
// shared routines' 32-bit pixels assume).
void PutLine(uint8_t* row) {
  static_assert(std::endian::native == std::endian::little);
  const uint32_t* in = PPU.OutputLine;
  for (int x = 0; x < 512; x += 8, row += 24) {
    const uint64_t p0 = in[x], p1 = in[x + 1], p2 = in[x + 2], p3 = in[x + 3];
    const uint64_t p4 = in[x + 4], p5 = in[x + 5], p6 = in[x + 6], p7 = in[x + 7];
    // Each pixel contributes its low three bytes. p2 straddles words 0 and 1, and p5 straddles
    // words 1 and 2. The 512 pixels fill 1536 bytes.
    const uint64_t words[3] = {p0 | (p1 << 24) | (p2 << 48), (p2 >> 16) | (p3 << 8) | (p4 << 32) | (p5 << 56),
                               (p5 >> 8) | (p6 << 16) | (p7 << 40)};
    std::memcpy(row, words, 24);
  }
}

inline uint8_t BlackLevel() { return BrightnessLevels[0][0]; }

}  // namespace

void OBJ_RenderLine() {
  Common_FillBytes(PPU.OBJPriorityLine, 0x80, 512);
  PPU.OBJLineShown = 0;
  // The 35th tile sliver sets bit 7 of STAT77 and ends the line, leaving the remaining sprites
  // undrawn.
  int32_t budget = 34;
  const uint32_t line = Bus.VCounter;
  const bool interlace = PPU.P2.SETINI & 2;
  const uint32_t field = PPU.P2.STAT78 >> 7;
  uint8_t* colours = PPU.OBJLine;
  uint8_t* priorities = PPU.OBJPriorityLine;
  // Sprites are drawn from the list's end to its start, so an earlier sprite overwrites a later
  // one.
  for (int i = OAM.LineSpriteCount - 1; i >= 0; i--) {
    const TSpriteRecord& r = OAM.SpriteRecords[OAM.LineSprites[i]];
    uint32_t row = (line - r.Y - 1) & 0xFF;
    if (interlace) row = ((row << 1) | field) & 0xFF;
    if (r.FlipCode & 8) row = r.Size - 1u - row;
    const bool hflip = r.FlipCode & 4;
    const uint32_t columns = r.Size / 8u;
    uint32_t address = r.TileAddress + kRowOffsets[row & 63];
    uint32_t step = 16;
    // The column stride wraps to minus 16 words, walking tiles backwards.
    if (hflip) {
      address += (columns - 1) * 16;
      step = 0u - 16u;
    }
    uint32_t x = static_cast<uint32_t>(r.X) & 511;
    for (uint32_t c = 0; c < columns; c++, address += step, x = (x + 8) & 511) {
      // A column starting at 505-511 still wraps pixels onto 0-6. Skipped columns cost no budget.
      if (x >= 256 && x <= 504) continue;
      const uint32_t a = address & 0x7FFF;
      const uint32_t group = a >> 3, next = (group + 1) & 0xFFF;
      // A 4-bit tile spans two 8-word groups. Tag 2 on both means it was decoded as 4-bit, and any
      // other tag forces a decode.
      if (PPU.TileCacheTags[group] != 2 || PPU.TileCacheTags[next] != 2) {
        PPU.TileCacheTags[group] = PPU.TileCacheTags[next] = 2;
        SFC_PPU_DecodeTile(PPU, a & ~7u, 4);
      }
      if (--budget < 0) {
        PPU.P1.STAT77 |= 0x80;
        return;
      }
      const uint8_t* pixels = PPU.TileCache[a];
      for (uint32_t k = 0; k < 8; k++) {
        // Colour 0 is transparent, so both cells are kept.
        const uint8_t v = pixels[hflip ? 7 - k : k] & 0x0F;
        const uint32_t at = (x + k) & 511;
        if (!v) continue;
        colours[at] = v | r.PaletteBase;
        priorities[at] = r.Priority;
        if (at < 256) PPU.OBJLineShown = 1;
      }
    }
  }
}

void PPU_RenderLine() {
  const uint32_t v = Bus.VCounter;
  PPU.P2.VCounter = static_cast<uint16_t>(v);
  OAM.OamReloadPending = 1;
  OBJ_RenderLine();
  Window_BuildFlagged();
  const uint8_t mode = PPU.P1.BGMODE & 7;
  if (mode == 7) {
    // Only BG1's mosaic bit counts in mode 7.
    const uint8_t mosaic = PPU.P1.MOSAIC;
    Mode7_PrepareLine(v);
    // Bit 1 is cleared only while the line is drawn, then restored.
    PPU.P1.MOSAIC = mosaic & 0xFD;
    PPU.ModeLineProc(PPU, PPUReg.BrightnessRow);
    PPU.P1.MOSAIC = mosaic;
  } else {
    // This is the number of lines since the current mosaic block began.
    PPU.MosaicCounter = static_cast<int16_t>(v - BG_MosaicSourceLine(v));
    PPU.ModeLineProc(PPU, PPUReg.BrightnessRow);
  }
  if (mode == 5 || mode == 6)
    GFX_OutputLineInterlaced();
  else
    GFX_OutputLine();
}

void GFX_OutputLine() {
  if (GFX.FrameRow < kFrameRowCount) {
    PutLine(GFX.FrameRows[GFX.FrameRow]);
    // Past the bitmap's end nothing is written, but FrameRow still advances.
    Common_MoveBytes(GFX.FrameRows[GFX.FrameRow + 1], GFX.FrameRows[GFX.FrameRow], kFrameRowBytes);
  }
  GFX.FrameRow += 2;
}

void GFX_OutputLineInterlaced() {
  const int32_t row = GFX.FrameRow + GFX.FieldRow;
  // The other row of the pair keeps the previous field's line.
  if (row < kFrameRowCount) PutLine(GFX.FrameRows[row]);
  GFX.FrameRow += 2;
}

void GFX_BlankLine() {
  if (GFX.FrameRow < kFrameRowCount) {
    Common_FillBytes(GFX.FrameRows[GFX.FrameRow], BlackLevel(), kFrameRowBytes);
    Common_FillBytes(GFX.FrameRows[GFX.FrameRow + 1], BlackLevel(), kFrameRowBytes);
  }
  GFX.FrameRow += 2;
}

void GFX_FillBlankLines() {
  for (int32_t r = GFX.FrameRow; r < kFrameRowCount; r += 2) {
    Common_FillBytes(GFX.FrameRows[r], BlackLevel(), kFrameRowBytes);
    Common_FillBytes(GFX.FrameRows[r + 1], BlackLevel(), kFrameRowBytes);
  }
}

void GFX_ClearFrameBuffer() { Common_ZeroBytes(GFX.FrameBitmap, sizeof(GFX.FrameBitmap)); }

void GFX_SaveThumbnail(uint8_t* out) {
  // The chunk is laid out as tag, body length, width 128, height 120, then 3 bytes a pixel. Each
  // pixel averages a 4 x 4 block: 4 rows of 12 bytes give 16 values per colour, and >> 4 divides
  // by 16. Rows past the bitmap repeat its last row.
  Common_MoveBytes(out, "SBMP", 4);
  Common_PutLE32(out + 4, kSBMPChunkBody);
  Common_PutLE32(out + 8, 128);
  Common_PutLE32(out + 12, 120);
  uint8_t* p = out + 16;
  for (int row = 0; row < 120; row++) {
    for (int col = 0; col < 128; col++) {
      uint32_t sum[3] = {0, 0, 0};
      for (int k = 0; k < 4; k++) {
        const int fr = 4 * row + k < kFrameRowCount ? 4 * row + k : kFrameRowCount - 1;
        const uint8_t* px = GFX.FrameRows[fr] + 12 * col;
        for (int i = 0; i < 12; i++) sum[i % 3] += px[i];
      }
      for (int c = 0; c < 3; c++) *p++ = static_cast<uint8_t>(sum[c] >> 4);
    }
  }
}

void GFX_ClearRows(int32_t count) {
  for (int32_t r = 0; r < count && r < kFrameRowCount; r++) Common_ZeroBytes(GFX.FrameRows[r], kFrameRowBytes);
}

uint32_t GFX_RowsBytes() {
  // Example: a frame stopped at FrameRow 100 saves 100 rows, capped at the bitmap.
  if (!FrameLoop.InFrame || GFX.FrameRow <= 0) return 0;
  return static_cast<uint32_t>(GFX.FrameRow < kFrameRowCount ? GFX.FrameRow : kFrameRowCount) * kFrameRowBytes;
}

void GFX_SaveRows(uint8_t* out) {
  const uint32_t bytes = GFX_RowsBytes();
  Common_MoveBytes(out, "SROW", 4);
  Common_PutLE32(out + 4, bytes);
  for (uint32_t r = 0; r < bytes / kFrameRowBytes; r++)
    Common_MoveBytes(out + 8 + r * kFrameRowBytes, GFX.FrameRows[r], kFrameRowBytes);
}

// The row count comes from byte 10 of the frame chunk and is capped like GFX_RowsBytes. The length
// must match it exactly. The result is the error text, or nullptr if the length fits.
const char* GFX_CheckRows(uint32_t length, const uint8_t* frame) {
  if (!frame) return "rows without a frame in progress";
  const uint32_t row = Common_GetLE16(frame + 10);
  if (length != (row < kFrameRowCount ? row : kFrameRowCount) * kFrameRowBytes) return "row count not the frame's";
  return nullptr;
}

void GFX_LoadRows(const uint8_t* body, uint32_t length) {
  // Bytes past the last whole row, or past the bitmap, are dropped.
  for (uint32_t r = 0; r < length / kFrameRowBytes && r < kFrameRowCount; r++)
    Common_MoveBytes(GFX.FrameRows[r], body + r * kFrameRowBytes, kFrameRowBytes);
}

void GFX_Init() {
  // The output routines write only through these pointers.
  for (int r = 0; r < kFrameRowCount; r++) GFX.FrameRows[r] = GFX.FrameBitmap[r];
  GFX.FrameRow = 0;
  GFX.FieldRow = 0;
  GFX_ClearFrameBuffer();
}

}  // namespace brovel
