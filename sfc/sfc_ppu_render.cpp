#include "sfc/sfc_ppu_render.h"

#include <cstring>
#include <type_traits>

namespace {
// The composing part of SFC_PPU_DrawLine, without the copy into frame rows.
void SFC_PPU_ComposeCurrentLine(TSFCPPUState& s, const uint8_t* brightnessRow);
// OutputLine to rows 2p and 2p + 1 (two rows), or to row 2p + field (modes 5
// and 6, one row of the field).
void SFC_PPU_OutputLine(const TSFCPPUState& s, uint32_t* const* lines, int rowCount, int width);
// Whether the current mode writes one row of the field.
bool SFC_PPU_LineIsHiRes(const TSFCPPUState& s);
void SFC_PPU_FetchMapRow32x32(TSFCPPUState& s, int bg, uint32_t row);
void SFC_PPU_FetchMapRow64x32(TSFCPPUState& s, int bg, uint32_t row);
void SFC_PPU_FetchMapRow32x64(TSFCPPUState& s, int bg, uint32_t row);
void SFC_PPU_FetchMapRow64x64(TSFCPPUState& s, int bg, uint32_t row);
void SFC_PPU_RenderBGHiRes(TSFCPPUState& s, int bg, int bpp);
void SFC_PPU_RenderBGOffset(TSFCPPUState& s, int bg, int bpp, bool mode4);

using S = TSFCPPUState;

constexpr uint32_t kWordMask = 0x7FFF;

inline uint16_t VRAMWord(const S& s, uint32_t w) {
  w &= kWordMask;
  return static_cast<uint16_t>(s.VRAM[w] | (s.VRAM[32768 + w] << 8));
}

// Colour depth and mode-0 palette group of each BG in each mode (0: none).
constexpr uint8_t kBGDepth[8][4] = {
    {2, 2, 2, 2}, {4, 4, 2, 0}, {4, 4, 0, 0}, {8, 4, 0, 0},
    {8, 2, 0, 0}, {4, 2, 0, 0}, {4, 0, 0, 0}, {0, 0, 0, 0},
};

inline int Depth(const S& s, int bg) { return kBGDepth[s.P1.BGMODE & 7][bg]; }

inline uint8_t PaletteBits(const S& s, int bg, int bpp, uint16_t entry) {
  uint8_t pal = (entry >> 10) & 7;
  if (bpp == 8) return 0;
  if (bpp == 4) return static_cast<uint8_t>(pal << 4);
  uint8_t group = (s.P1.BGMODE & 7) == 0 ? static_cast<uint8_t>(bg * 32) : 0;
  return static_cast<uint8_t>((pal << 2) + group);
}

inline uint8_t EntryFlags(uint16_t entry) {
  return static_cast<uint8_t>(((entry >> 13) & 1) | ((entry >> 13) & 2) | ((entry >> 13) & 4));
}

// Word address of map entry (row, column) of a BG, wrapped to its map size.
inline uint32_t MapAddress(const S& s, int bg, uint32_t row, uint32_t col) {
  uint8_t size = s.P1.BGSC[bg] & 3;
  row &= (size & 2) ? 63 : 31;
  col &= (size & 1) ? 63 : 31;
  uint32_t a = s.BGMapBase[bg] * 256u + (row & 31) * 32 + (col & 31);
  if (col & 32) a += 1024;
  if (row & 32) a += (size & 1) ? 2048 : 1024;
  return a & kWordMask;
}

inline TSFCMapEntry DecodeEntry(const S& s, int bg, int bpp, uint16_t e) {
  TSFCMapEntry m;
  uint32_t wordsPerTile = bpp * 4u;
  m.TileStart = static_cast<uint16_t>((s.BGTileBase[bg] * 256u + (e & 0x3FF) * wordsPerTile) & kWordMask);
  m.Palette = PaletteBits(s, bg, bpp, e);
  m.Flags = EntryFlags(e);
  return m;
}

template <int Width, int Height>
void FetchRow(S& s, int bg, uint32_t row) {
  int bpp = Depth(s, bg);
  if (bpp == 0) bpp = 2;
  for (uint32_t col = 0; col < static_cast<uint32_t>(Width); col++) {
    uint32_t r = row & (Height - 1);
    uint32_t a = s.BGMapBase[bg] * 256u + (r & 31) * 32 + (col & 31);
    if (col & 32) a += 1024;
    if (r & 32) a += (Width == 64) ? 2048 : 1024;
    s.MapRow[bg][col] = DecodeEntry(s, bg, bpp, VRAMWord(s, a));
  }
}

// ---- tile cache ----

// Tag bytes of a tile decoded at Bpp (one per 8 words it spans, each Bpp / 2)
// read as one number.
template <int Bpp>
using TTileTags = std::conditional_t<Bpp == 2, uint8_t, std::conditional_t<Bpp == 4, uint16_t, uint32_t>>;
template <int Bpp>
constexpr TTileTags<Bpp> kTileTags = static_cast<TTileTags<Bpp>>(0x01010101u * (Bpp / 2));

template <int Bpp>
inline const uint8_t* TileRow(S& s, uint32_t a) {
  a &= kWordMask;
  constexpr uint32_t wordsPerTile = Bpp * 4;
  uint32_t t = a & ~(wordsPerTile - 1);
  uint8_t* tags = &s.TileCacheTags[t >> 3];
  TTileTags<Bpp> current;
  std::memcpy(&current, tags, sizeof(current));
  if (current != kTileTags<Bpp>) [[unlikely]] {
    std::memcpy(tags, &kTileTags<Bpp>, sizeof(current));
    SFC_PPU_DecodeTile(s, t, Bpp);
  }
  return s.TileCache[a];
}

template <int Bpp>
inline void SFC_PPU_PutTileRow(S& s, int bg, uint32_t a, int n, int step, int x, uint8_t pal, uint8_t flags) {
  uint8_t* __restrict line = s.BGLine[bg];
  uint8_t* __restrict pri = s.BGPriorityLine[bg];
  const uint64_t palBytes = pal * 0x0101010101010101ull;
  const uint64_t flagBytes = flags * 0x0101010101010101ull;
  for (int k = 0; k < n; k++, a += step, x += 8) {
    uint64_t px;
    std::memcpy(&px, TileRow<Bpp>(s, a), 8);
    if (flags & 2) px = __builtin_bswap64(px);
    px |= palBytes;
    if (x >= 0) {
      std::memcpy(line + x, &px, 8);
      std::memcpy(pri + x, &flagBytes, 8);
    } else if (x > -8) {
      // The first tile, partly left of the line: its visible pixels go to
      // the start, the rest of the 8 bytes is overwritten by the next tile.
      px >>= 8 * -x;
      std::memcpy(line, &px, 8);
      std::memcpy(pri, &flagBytes, 8);
    }
  }
}

inline int32_t MosaicLine(const S& s, int bg) {
  return (s.P1.MOSAIC >> bg) & 1 ? s.MosaicCounter : 0;
}

inline void EnsureRow(S& s, int bg, uint32_t row) {
  uint32_t height = (s.P1.BGSC[bg] & 2) ? 64 : 32;
  row &= height - 1;
  if (s.MapRowKey[bg] != row) {
    s.BGRowFetch[bg](s, bg, row);
    s.MapRowKey[bg] = static_cast<uint16_t>(row);
  }
}

template <int Bpp>
void RenderNormal(S& s, int bg) {
  const uint32_t hofs = s.P1.BGOFS[bg * 2], vofs = s.P1.BGOFS[bg * 2 + 1];
  const uint32_t y = vofs + s.P2.VCounter - MosaicLine(s, bg);
  const bool big = s.P1.BGMODE & (0x10 << bg);
  const uint32_t width = (s.P1.BGSC[bg] & 1) ? 64 : 32;
  constexpr int wpt = Bpp * 4;
  uint32_t row, r, col;
  int x;
  if (big) {
    row = y >> 4, r = y & 15, col = hofs >> 4, x = -static_cast<int>(hofs & 15);
  } else {
    row = y >> 3, r = y & 7, col = hofs >> 3, x = -static_cast<int>(hofs & 7);
  }
  EnsureRow(s, bg, row);
  const TSFCMapEntry* entries = s.MapRow[bg];
  if (!big) {
    // The row inside the tile without and with vertical flip.
    const uint32_t rows[2] = {r, 7 - r};
    for (; x < 256; x += 8, col++) {
      const TSFCMapEntry e = entries[col & (width - 1)];
      SFC_PPU_PutTileRow<Bpp>(s, bg, e.TileStart + rows[(e.Flags >> 2) & 1], 1, 0, x, e.Palette, e.Flags);
    }
  } else {
    for (; x < 256; x += 16, col++) {
      const TSFCMapEntry e = entries[col & (width - 1)];
      uint32_t rr = (e.Flags & 4) ? 15 - r : r;
      uint32_t a = e.TileStart + (rr >= 8 ? 16 * wpt : 0) + (rr & 7);
      if (e.Flags & 2)
        SFC_PPU_PutTileRow<Bpp>(s, bg, a + wpt, 2, -wpt, x, e.Palette, e.Flags);
      else
        SFC_PPU_PutTileRow<Bpp>(s, bg, a, 2, wpt, x, e.Palette, e.Flags);
    }
  }
  if ((s.P1.MOSAIC >> bg) & 1) SFC_PPU_MosaicLine(s, s.BGLine[bg]);
}

template <int Bpp>
void RenderHiRes(S& s, int bg) {
  const uint32_t hofs = s.P1.BGOFS[bg * 2], vofs = s.P1.BGOFS[bg * 2 + 1];
  const int32_t v = s.P2.VCounter - MosaicLine(s, bg);
  const uint32_t y = (s.P2.SETINI & 1) ? vofs + 2 * v + (s.P2.STAT78 >> 7) : vofs + v;
  const bool big = s.P1.BGMODE & (0x10 << bg);
  const uint32_t width = (s.P1.BGSC[bg] & 1) ? 64 : 32;
  constexpr int wpt = Bpp * 4;
  uint32_t row = big ? y >> 4 : y >> 3;
  uint32_t r = big ? y & 15 : y & 7;
  uint32_t col = hofs >> 3;
  int x = -2 * static_cast<int>(hofs & 7);
  EnsureRow(s, bg, row);
  const TSFCMapEntry* entries = s.MapRow[bg];
  while (x < 512) {
    const TSFCMapEntry e = entries[col & (width - 1)];
    uint32_t rr = (e.Flags & 4) ? (big ? 15 : 7) - r : r;
    uint32_t a = e.TileStart + (rr >= 8 ? 16 * wpt : 0) + (rr & 7);
    if (e.Flags & 2)
      SFC_PPU_PutTileRow<Bpp>(s, bg, a + wpt, 2, -wpt, x, e.Palette, e.Flags);
    else
      SFC_PPU_PutTileRow<Bpp>(s, bg, a, 2, wpt, x, e.Palette, e.Flags);
    x += 16;
    col++;
  }
  if ((s.P1.MOSAIC >> bg) & 1) SFC_PPU_MosaicLineHiRes(s, s.BGLine[bg]);
}

template <int Bpp>
void RenderOffset(S& s, int bg, bool mode4) {
  const uint32_t hofs = s.P1.BGOFS[bg * 2], vofs = s.P1.BGOFS[bg * 2 + 1];
  const uint32_t l = s.P2.VCounter - MosaicLine(s, bg);
  const uint16_t bit = bg == 0 ? 0x2000 : 0x4000;
  const bool big = s.P1.BGMODE & (0x10 << bg);
  constexpr int wpt = Bpp * 4;
  uint16_t* hc = s.OffsetColumnsH;
  uint16_t* vc = s.OffsetColumnsV;
  hc[0] = static_cast<uint16_t>(hofs);
  vc[0] = static_cast<uint16_t>(vofs + l);
  for (uint32_t c = 0; c < 32; c++) {
    uint32_t h = hofs, v = vofs;
    if (!mode4) {
      uint16_t he = s.OffsetRows[0][c], ve = s.OffsetRows[1][c];
      if (he & bit) h = he;
      if (ve & bit) v = ve;
    } else {
      uint16_t e = s.OffsetRows[0][c];
      if (e & bit) {
        if (e & 0x8000)
          v = e & 0x1FFF;
        else
          h = e & 0x1FFF;
      }
    }
    hc[c + 1] = static_cast<uint16_t>(h + 8 * (c + 1));
    vc[c + 1] = static_cast<uint16_t>(v + l);
  }
  int x = -static_cast<int>(hofs & 7);
  for (int c = 0; c < 33 && x < 256; c++, x += 8) {
    uint32_t h = hc[c], v = vc[c];
    uint32_t mapCol = big ? h >> 4 : h >> 3;
    uint32_t mapRow = big ? v >> 4 : v >> 3;
    uint16_t word = VRAMWord(s, MapAddress(s, bg, mapRow, mapCol));
    uint32_t tile = word & 0x3FF;
    bool hflip = word & 0x4000, vflip = word & 0x8000;
    if (big) {
      if ((hflip ? h ^ 15 : h) & 8) tile += 1;
      if ((vflip ? v ^ 15 : v) & 8) tile += 16;
    }
    uint32_t rowIn = vflip ? 7 - (v & 7) : (v & 7);
    uint32_t start = s.BGTileBase[bg] * 256u + tile * wpt;
    SFC_PPU_PutTileRow<Bpp>(s, bg, start + rowIn, 1, 0, x, PaletteBits(s, bg, Bpp, word), EntryFlags(word));
  }
  if ((s.P1.MOSAIC >> bg) & 1) SFC_PPU_MosaicLine(s, s.BGLine[bg]);
}

// ---- Mode 7 ----

inline int32_t Reduce10(uint16_t d) {
  return (d & 0x1000) ? static_cast<int32_t>(d & 0x3FF) - 0x400 : static_cast<int32_t>(d & 0x3FF);
}

inline int32_t Signed13(uint16_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) << 19) >> 19; }

// Fill: 0 wrap, 1 character 0 outside, 2 transparent outside.
template <int Fill, bool Flip>
void SFC_PPU_M7Sample(S& s, int32_t sx, int32_t sy) {
  const uint8_t* map = s.VRAM;
  const uint8_t* chars = s.VRAM + 32768;
  const int32_t a = s.M7Matrix[0], c = s.M7Matrix[2];
  uint8_t* bg1 = s.BGLine[0];
  uint8_t* bg2 = s.BGLine[1];
  for (int i = 0; i < 256; i++, sx += a, sy += c) {
    int32_t px = sx >> 8, py = sy >> 8;
    uint8_t v;
    if (Fill == 2 && (static_cast<uint32_t>(sx) >= 0x40000 || static_cast<uint32_t>(sy) >= 0x40000)) {
      v = 0;
    } else if (Fill == 1 && (static_cast<uint32_t>(px) >= 1024 || static_cast<uint32_t>(py) >= 1024)) {
      v = chars[(py & 7) * 8 + (px & 7)];
    } else {
      uint8_t t = map[((py >> 3) & 127) * 128 + ((px >> 3) & 127)];
      v = chars[t * 64 + (py & 7) * 8 + (px & 7)];
    }
    int x = Flip ? 255 - i : i;
    bg1[x] = v;
    bg2[x] = v;
  }
}

using TM7Sampler = void (*)(S&, int32_t, int32_t);
constexpr TM7Sampler kM7Samplers[8] = {
    SFC_PPU_M7Sample<0, false>, SFC_PPU_M7Sample<1, false>, SFC_PPU_M7Sample<2, false>, SFC_PPU_M7Sample<1, false>,
    SFC_PPU_M7Sample<0, true>,  SFC_PPU_M7Sample<1, true>,  SFC_PPU_M7Sample<2, true>,  SFC_PPU_M7Sample<1, true>,
};

// ---- windows ----

void SFC_PPU_WindowFill(uint8_t* mask, uint8_t bit, uint8_t l, uint8_t r, bool outside) {
  if (!outside) {
    if (l < r) {
      for (int x = l; x <= r; x++) mask[x] ^= bit;
    } else if (l == r && l >= 8 && l <= 247) {
      mask[l] ^= bit;
    }
  } else if (l < r) {
    for (int x = r + 1; x < 256; x++) mask[x] ^= bit;
    for (int x = 0; x < l; x++) mask[x] ^= bit;
  } else {
    for (int x = 0; x < 256; x++) mask[x] ^= bit;
  }
}

constexpr uint8_t kWindowLogic[4][4] = {{0, 1, 1, 1}, {0, 0, 0, 1}, {0, 1, 1, 0}, {1, 0, 0, 1}};

// Window select nibble of layer 0-5 (BG1-BG4, OBJ, colour).
inline uint8_t WindowSelect(const S& s, int layer) {
  switch (layer) {
    case 0: return s.P1.W12SEL & 15;
    case 1: return s.P1.W12SEL >> 4;
    case 2: return s.P1.W34SEL & 15;
    case 3: return s.P1.W34SEL >> 4;
    case 4: return s.P1.WOBJSEL & 15;
    default: return s.P1.WOBJSEL >> 4;
  }
}

void ApplyWindows(const S& s, uint8_t* mask, int layer) {
  uint8_t sel = WindowSelect(s, layer);
  if (sel & 2) SFC_PPU_WindowFill(mask, 1, s.P1.WH0, s.P1.WH1, s.WindowInvert[layer][0]);
  if (sel & 8) {
    SFC_PPU_WindowFill(mask, 2, s.P1.WH2, s.P1.WH3, s.WindowInvert[layer][1]);
    if (sel & 2) {
      const uint8_t* logic = kWindowLogic[s.WindowLogic[layer] & 3];
      for (int x = 0; x < 256; x++) mask[x] = logic[mask[x] & 3];
    }
  }
}

// ---- compositor ----
//
// Each screen is composed layer by layer: a layer pass gives every pixel it
// shows at the layer's rank in the mode's priority order, and a pixel keeps
// the highest rank offered. Ranks follow the order front to back, so the
// result is the front-most visible layer of the order; 0 is "nothing" (the
// backdrop on the main screen, transparent on the sub screen).

struct TRanks {
  uint8_t High[4];  // BG n with its priority bit set (Mode 7: BG1, or the + forms)
  uint8_t Low[4];   // BG n without (Mode 7 EXTBG: the - forms)
  uint8_t OBJ[4];   // sprite priority 0-3
};

enum Kind { K0, K1, K1P, K2, K3, K4, K5, K6, K7, K7XM, K7XS, kKinds };

constexpr TRanks kRanks[kKinds] = {
    {{11, 10, 5, 4}, {8, 7, 2, 1}, {3, 6, 9, 12}},  // mode 0
    {{9, 8, 3, 0}, {6, 5, 1, 0}, {2, 4, 7, 10}},    // mode 1
    {{8, 7, 10, 0}, {5, 4, 1, 0}, {2, 3, 6, 9}},    // mode 1, BG3 priority
    {{7, 5, 0, 0}, {3, 1, 0, 0}, {2, 4, 6, 8}},     // modes 2-5
    {{7, 5, 0, 0}, {3, 1, 0, 0}, {2, 4, 6, 8}},
    {{7, 5, 0, 0}, {3, 1, 0, 0}, {2, 4, 6, 8}},
    {{7, 5, 0, 0}, {3, 1, 0, 0}, {2, 4, 6, 8}},
    {{7, 0, 0, 0}, {3, 0, 0, 0}, {2, 4, 6, 8}},     // mode 6: no BG2
    {{2, 0, 0, 0}, {2, 0, 0, 0}, {1, 3, 4, 5}},     // mode 7
    {{7, 5, 0, 0}, {3, 1, 0, 0}, {2, 4, 6, 8}},     // mode 7 EXTBG, main
    {{5, 1, 0, 0}, {3, 1, 0, 0}, {2, 4, 6, 7}},     // mode 7 EXTBG, sub (BG2 plain)
};
constexpr uint8_t kBG3HighTop = 10;  // BG3H leads the order of mode 1 with BG3 priority

// Layer codes in the screen buffers: 0-3 BG, 4 sprite of palette 0-3, 5
// backdrop, 6 sprite of palette 4-7; plus 8 when the index is a direct
// colour. A pixel holds its layer code and its colour index; the colour is
// looked up once, when the line is finished.
constexpr uint8_t kLayerOBJLow = 4, kLayerBackdrop = 5, kLayerOBJHigh = 6, kLayerDirect = 8;

struct TScreen {
  uint8_t* Rank;
  uint8_t* Layer;
  uint8_t* Index;
};

inline TScreen MainScreen(S& s) { return {s.MainRank, s.MainLayer, s.MainIndex}; }
inline TScreen SubScreen(S& s) { return {s.SubRank, s.SubLayer, s.SubIndex}; }

inline uint32_t ColourOf(const S& s, uint8_t layer, uint8_t index) {
  return (layer & kLayerDirect) ? SFCDirectColourTable[index] : s.Palette[index];
}

// 0 -> $00, 1 -> $FF.
inline uint8_t Ones(uint32_t bit) { return static_cast<uint8_t>(0u - bit); }

// Pixel x takes (r, index, layer code) when r is above the rank it holds.
inline void Offer(uint8_t* rank, uint8_t* layer, uint8_t* index, int x, uint8_t r, uint8_t i, uint8_t code) {
  const uint8_t take = Ones(r > rank[x]);
  rank[x] = static_cast<uint8_t>((r & take) | (rank[x] & ~take));
  index[x] = static_cast<uint8_t>((i & take) | (index[x] & ~take));
  layer[x] = static_cast<uint8_t>((code & take) | (layer[x] & ~take));
}

// The passes are written without branches on pixel data (random pictures
// would mispredict a test per pixel) so that they compile to vector code.
template <int Bpp, bool HiRes>
void BGPass(const S& s, const TScreen& scr, int bg, const uint8_t* mask, uint8_t high, uint8_t low,
            bool direct) {
  constexpr uint8_t bits = Bpp == 2 ? 3 : Bpp == 4 ? 15 : 255;
  const uint8_t* __restrict line = s.BGLine[bg];
  const uint8_t* __restrict pri = s.BGPriorityLine[bg];
  uint8_t* __restrict rank = scr.Rank;
  uint8_t* __restrict layer = scr.Layer;
  uint8_t* __restrict index = scr.Index;
  const uint8_t code = static_cast<uint8_t>(bg | (Bpp == 8 && direct ? kLayerDirect : 0));
  for (int x = 0; x < (HiRes ? 512 : 256); x++) {
    const uint8_t v = line[x];
    const uint8_t shows = Ones(((v & bits) != 0) & (mask[x] == 0));
    const uint8_t highBit = Ones(pri[x] & 1);
    const uint8_t r = static_cast<uint8_t>(((high & highBit) | (low & ~highBit)) & shows);
    Offer(rank, layer, index, x, r, v, code);
  }
}

// Hi-res lines pass the sprite line and the masks widened to 512 entries.
// Every pointer is restrict-qualified: with plain ones GCC would need more
// run-time overlap checks than it is willing to emit and leaves the loop
// scalar.
template <bool HiRes>
void OBJPass(const TScreen& scr, const uint8_t* __restrict objPri, const uint8_t* __restrict objLine,
             const uint8_t* __restrict mask, const uint8_t* ranks) {
  uint8_t* __restrict rank = scr.Rank;
  uint8_t* __restrict layer = scr.Layer;
  uint8_t* __restrict index = scr.Index;
  const uint8_t r0 = ranks[0], r1 = ranks[1], r2 = ranks[2], r3 = ranks[3];
  for (int x = 0; x < (HiRes ? 512 : 256); x++) {
    const uint8_t p = objPri[x];
    uint8_t r = static_cast<uint8_t>((r0 & Ones(p == 0)) | (r1 & Ones(p == 1)) | (r2 & Ones(p == 2)) |
                                     (r3 & Ones(p == 3)));
    r = static_cast<uint8_t>(r & Ones(mask[x] == 0));
    const uint8_t v = objLine[x];
    const uint8_t code = static_cast<uint8_t>(kLayerOBJLow + ((v >> 5) & 2));  // 4, or 6 for palettes 4-7
    Offer(rank, layer, index, x, r, v, code);
  }
}

// Mode 7 layers: plain (v != 0, colour source) or EXTBG (+ when v > $80,
// - when v and $7F, palette entry v and $7F).
template <bool Ext>
void M7Pass(const S& s, const TScreen& scr, int bg, const uint8_t* mask, uint8_t plus, uint8_t minus,
            bool direct) {
  const uint8_t* __restrict line = s.BGLine[bg];
  uint8_t* __restrict rank = scr.Rank;
  uint8_t* __restrict layer = scr.Layer;
  uint8_t* __restrict index = scr.Index;
  const uint8_t code = static_cast<uint8_t>(bg | (!Ext && direct ? kLayerDirect : 0));
  for (int x = 0; x < 256; x++) {
    const uint8_t v = line[x];
    uint8_t r, i;
    if constexpr (Ext) {
      const uint8_t plusBit = Ones(v > 0x80);
      r = static_cast<uint8_t>(((plus & plusBit) | (minus & ~plusBit)) & Ones((v & 0x7F) != 0));
      i = v & 0x7F;
    } else {
      r = static_cast<uint8_t>(plus & Ones(v != 0));
      i = v;
    }
    r = static_cast<uint8_t>(r & Ones(mask[x] == 0));
    Offer(rank, layer, index, x, r, i, code);
  }
}

inline void ClearScreen(const TScreen& scr, int n, bool main) {
  std::memset(scr.Rank, 0, n);
  if (main) {
    std::memset(scr.Layer, kLayerBackdrop, n);
    std::memset(scr.Index, 0, n);
  }
}

inline const uint8_t* LayerMask(const S& s, int layer, int screen) { return s.WindowMask[screen * 5 + layer]; }

// 256 entries, each twice, for the 512 pixels of a hi-res line.
inline const uint8_t* Widen(uint8_t* out, const uint8_t* in) {
  for (int x = 0; x < 256; x++) out[2 * x] = out[2 * x + 1] = in[x];
  return out;
}

// Fills one screen with the layers of kind K that are designated on it.
template <int K, bool HiRes>
void ComposeScreen(S& s, int screen) {
  const TScreen scr = screen ? SubScreen(s) : MainScreen(s);
  const uint8_t designated = screen ? s.P1.TS : s.P1.TM;
  const TRanks& rk = kRanks[K];
  const bool direct = s.DirectColour;
  uint8_t wideMask[HiRes ? 512 : 1];
  ClearScreen(scr, HiRes ? 512 : 256, screen == 0);
  if constexpr (K >= K7) {
    if (designated & 1) {
      if constexpr (K == K7)
        M7Pass<false>(s, scr, 0, LayerMask(s, 0, screen), rk.High[0], 0, direct);
      else
        M7Pass<true>(s, scr, 0, LayerMask(s, 0, screen), rk.High[0], rk.Low[0], direct);
    }
    if (designated & 2) {
      if constexpr (K == K7XM) {
        if (!direct) M7Pass<true>(s, scr, 1, LayerMask(s, 1, screen), rk.High[1], rk.Low[1], direct);
      } else if constexpr (K == K7XS) {
        M7Pass<false>(s, scr, 1, LayerMask(s, 1, screen), rk.High[1], 0, direct);
      }
    }
  } else {
    for (int bg = 0; bg < 4; bg++) {
      if (!rk.High[bg] || !((designated >> bg) & 1)) continue;
      const uint8_t* mask = HiRes ? Widen(wideMask, LayerMask(s, bg, screen)) : LayerMask(s, bg, screen);
      const int bpp = kBGDepth[K == K1P ? 1 : K == K0 ? 0 : K == K1 ? 1 : K - K2 + 2][bg];
      if (bpp == 2)
        BGPass<2, HiRes>(s, scr, bg, mask, rk.High[bg], rk.Low[bg], false);
      else if (bpp == 4)
        BGPass<4, HiRes>(s, scr, bg, mask, rk.High[bg], rk.Low[bg], false);
      else
        BGPass<8, HiRes>(s, scr, bg, mask, rk.High[bg], rk.Low[bg], direct);
    }
  }
  // Without a sprite pixel on the line the sprite pass would offer nothing.
  if ((designated & 0x10) && s.OBJLineShown) {
    if constexpr (HiRes) {
      uint8_t widePri[512], wideLine[512];
      OBJPass<true>(scr, Widen(widePri, s.OBJPriorityLine), Widen(wideLine, s.OBJLine),
                    Widen(wideMask, LayerMask(s, 4, screen)), rk.OBJ);
    } else {
      OBJPass<false>(scr, s.OBJPriorityLine, s.OBJLine, LayerMask(s, 4, screen), rk.OBJ);
    }
  }
}

inline uint32_t SFC_PPU_PutPixel(const uint8_t* row, uint32_t c) {
  return (static_cast<uint32_t>(row[c & 0xFF]) << 16) | (static_cast<uint32_t>(row[(c >> 8) & 0xFF]) << 8) |
         row[(c >> 16) & 0xFF];
}

inline bool Clipped(uint8_t field, uint8_t cw) {
  switch (field) {
    case 0: return false;
    case 1: return cw == 0;
    case 2: return cw != 0;
    default: return true;
  }
}

inline bool MathAllowed(uint8_t field, uint8_t cw) {
  switch (field) {
    case 0: return true;
    case 1: return cw != 0;
    case 2: return cw == 0;
    default: return false;
  }
}

// Colour math by CGADSUB bits 7-6: 0 add, 1 add-half, 2 subtract, 3
// subtract-half; the routine slots hold the same operations.
template <int Op>
inline uint32_t SFC_PPU_ColourMath(uint32_t m, uint32_t s) {
  if constexpr (Op == 0) return SFC_PPU_MathAdd(m, s);
  if constexpr (Op == 1) return SFC_PPU_MathAddHalf(m, s);
  if constexpr (Op == 2) return SFC_PPU_MathSub(m, s);
  return SFC_PPU_MathSubHalf(m, s);
}

// ---- output through the brightness row ----
//
// A composed colour has components of 0-255 (colour math goes past 31 and
// below 0). The brightness row gives entry 31 for 32-63 and entry 0 for
// 64-255, so each component folds to 0-31 first; the three then make a
// 15-bit colour whose output comes from one table lookup.

// The fold of all three components at once, for the results of Op with or
// without halving. An addition leaves a component at most 62, a halved one
// at most 31; a subtraction may leave anything from 0 to 255.
template <int Op, bool AlwaysHalved>
inline uint32_t FoldComponents(uint32_t c) {
  if constexpr (Op == 1 && AlwaysHalved) return c;
  const uint32_t above63 = Op < 2 ? 0 : ((c >> 6) | (c >> 7)) & 0x010101;
  const uint32_t above31 = (c >> 5) & 0x010101 & ~above63;
  return ((c & 0x1F1F1F) | ((above31 << 5) - above31)) & ~((above63 << 8) - above63);
}

// A colour of 0-31 components as 15 bits, red in bits 0-4.
inline uint32_t Pack15(uint32_t c) { return (c & 0x1F) | ((c >> 3) & 0x3E0) | ((c >> 6) & 0x7C00); }

// The output table of s for the row: kept while the lines come with a row of
// the same entries (a frame, usually many frames), rebuilt otherwise. Entries
// 0-31 decide the whole row.
const uint32_t* BrightnessPixels(S& s, const uint8_t* row) {
  if (!s.BrightnessKeyValid || std::memcmp(s.BrightnessKey, row, sizeof(s.BrightnessKey)) != 0) {
    for (uint32_t w = 0; w < 32768; w++) s.BrightnessPixels[w] = SFC_PPU_PutPixel(row, SFC_PPU_ConvertColour(w));
    std::memcpy(s.BrightnessKey, row, sizeof(s.BrightnessKey));
    s.BrightnessKeyValid = 1;
  }
  return s.BrightnessPixels;
}

// Pixel x of a line into the output: once on a hi-res line, else twice.
template <bool HiRes>
inline void Emit(uint32_t* out, int x, uint32_t px) {
  if constexpr (HiRes) {
    out[x] = px;
  } else {
    out[2 * x] = px;
    out[2 * x + 1] = px;
  }
}

// Colour of each pixel of a screen from its layer code and index. Without
// direct colour no layer code carries kLayerDirect.
template <bool Direct>
inline uint32_t ScreenColour(const uint32_t* const* tables, uint8_t layer, uint8_t index) {
  if constexpr (Direct) return tables[(layer >> 3) & 1][index];
  return tables[0][index];
}

// The colours of the main screen, and unless other is null the other
// operand of the math: the sub screen's colour where it shows, else the
// fixed colour.
template <bool Direct, int N>
void ScreenColours(const S& s, bool useSub, uint32_t* __restrict mainColour, uint32_t* __restrict other) {
  const uint32_t* const tables[2] = {s.Palette, SFCDirectColourTable};
  const uint8_t* __restrict mainLayer = s.MainLayer;
  const uint8_t* __restrict mainIndex = s.MainIndex;
  const uint32_t fixed = s.FixedColour;
  for (int x = 0; x < N; x++) mainColour[x] = ScreenColour<Direct>(tables, mainLayer[x], mainIndex[x]);
  if (!other) return;
  if (useSub) {
    const uint8_t* __restrict subRank = s.SubRank;
    const uint8_t* __restrict subLayer = s.SubLayer;
    const uint8_t* __restrict subIndex = s.SubIndex;
    for (int x = 0; x < N; x++) other[x] = subRank[x] ? ScreenColour<Direct>(tables, subLayer[x], subIndex[x]) : fixed;
  } else {
    for (int x = 0; x < N; x++) other[x] = fixed;
  }
}

// The composed colours as 15 bits: each pixel blanked, given the math with
// its other operand (halved or not) or left alone, as its masks say. The
// masks widen by sign extension.
template <int Op>
void MathPass(const uint32_t* __restrict mainColour, const uint32_t* __restrict other,
              const int8_t* __restrict blankMask, const int8_t* __restrict mathMask,
              const int8_t* __restrict halfMask, uint32_t* __restrict colour15, int n) {
  for (int x = 0; x < n; x++) {
    const uint32_t blank = static_cast<uint32_t>(int32_t{blankMask[x]});
    const uint32_t math = static_cast<uint32_t>(int32_t{mathMask[x]});
    const uint32_t a = mainColour[x] & ~blank, b = other[x];
    uint32_t result = SFC_PPU_ColourMath<Op & 2>(a, b);
    if constexpr (Op & 1) {
      const uint32_t half = static_cast<uint32_t>(int32_t{halfMask[x]});
      result = (SFC_PPU_ColourMath<Op>(a, b) & half) | (result & ~half);
    }
    colour15[x] = Pack15(FoldComponents<Op, false>((a & ~math) | (result & math)));
  }
}

// The main screen as it stands, when there is no colour math and nothing
// is clipped.
template <bool Direct, bool HiRes>
void PlainLine(const S& s, const uint32_t* __restrict bright, uint32_t* __restrict out) {
  const uint32_t* const tables[2] = {s.Palette, SFCDirectColourTable};
  const uint8_t* __restrict mainLayer = s.MainLayer;
  const uint8_t* __restrict mainIndex = s.MainIndex;
  for (int x = 0; x < (HiRes ? 512 : 256); x++)
    Emit<HiRes>(out, x, bright[Pack15(ScreenColour<Direct>(tables, mainLayer[x], mainIndex[x]))]);
}

// What to do with each pixel, as masks of all ones or zero: blank it
// (clipped), apply the math, halve the result. on holds the math bit of each
// main screen pixel's layer, cw the colour window.
template <bool BG3Priority, int Op>
void PixelActions(const S& s, const uint8_t* __restrict on, const uint8_t* __restrict cw, bool useSub,
                  int8_t* __restrict blankMask, int8_t* __restrict mathMask, int8_t* __restrict halfMask, int n) {
  const uint8_t clip = s.ClipField & 3, prevent = s.PreventField & 3;
  const uint8_t* __restrict mainRank = s.MainRank;
  const uint8_t* __restrict subRank = s.SubRank;
  const uint8_t clipOutside = Ones(clip == 1 || clip == 3), clipInside = Ones(clip >= 2);
  const uint8_t mathOutside = Ones(prevent == 0 || prevent == 2), mathInside = Ones(prevent <= 1);
  // The sub screen counts only when it is in use (its buffers are stale
  // otherwise).
  const uint8_t subInUse = Ones(useSub);
  for (int x = 0; x < n; x++) {
    const uint8_t inside = Ones(cw[x] != 0);
    const uint8_t clipped = (clipInside & inside) | (clipOutside & ~inside);
    const uint8_t allowed = (mathInside & inside) | (mathOutside & ~inside);
    const uint8_t subShows = subInUse & Ones(subRank[x] != 0);
    uint8_t bg3Main = 0, bg3Sub = 0;
    if constexpr (BG3Priority) {
      // BG3 with its priority bit in front escapes the clip, and as the sub
      // screen's pixel it takes part in the math even outside the math window.
      bg3Main = Ones(mainRank[x] == kBG3HighTop);
      bg3Sub = subInUse & Ones(subRank[x] == kBG3HighTop);
    }
    const uint8_t blank = clipped & ~bg3Main;
    const uint8_t math = (blank & bg3Sub) | (~blank & on[x] & (allowed | bg3Sub));
    // The fixed colour standing in for a transparent sub screen is never
    // halved, nor is anything on a clipped pixel.
    const uint8_t half = (Op & 1) ? ~blank & (subShows | ~subInUse) : 0;
    blankMask[x] = static_cast<int8_t>(blank);
    mathMask[x] = static_cast<int8_t>(math);
    halfMask[x] = static_cast<int8_t>(half);
  }
}

// Clip, colour math and output of the composed screens, in passes: the
// colours of the screens (table lookups), what to do with each pixel (byte
// masks, vector code), the math and the fold to 15 bits (vector code), and
// the output table.
template <bool BG3Priority, bool HiRes, int Op>
void SFC_PPU_ComposeLineOp(S& s, const uint8_t* row, bool useSub) {
  constexpr int n = HiRes ? 512 : 256;
  const uint32_t* __restrict bright = BrightnessPixels(s, row);
  const uint8_t clip = s.ClipField & 3, prevent = s.PreventField & 3;
  uint32_t* __restrict out = s.OutputLine;
  uint8_t anyMath = 0;
  for (int i = 0; i < 6; i++) anyMath |= s.LayerMath[i];
  if (clip == 0 && !anyMath) {
    if (s.DirectColour)
      PlainLine<true, HiRes>(s, bright, out);
    else
      PlainLine<false, HiRes>(s, bright, out);
    return;
  }

  // Nothing clipped and the fixed colour as the other operand everywhere:
  // then the math mask alone decides.
  const bool simple = !BG3Priority && !useSub && clip == 0;
  uint32_t mainColour[n], other[n];
  if (s.DirectColour)
    ScreenColours<true, n>(s, useSub, mainColour, simple ? nullptr : other);
  else
    ScreenColours<false, n>(s, useSub, mainColour, simple ? nullptr : other);

  // Whether colour math applies to the main screen's layer: one comparison
  // pass per layer code that has it (a table lookup per pixel would keep the
  // loop scalar).
  bool mathOn[12] = {};
  for (int i = 0; i < 4; i++) mathOn[i] = mathOn[i | kLayerDirect] = s.LayerMath[i] != 0;
  mathOn[kLayerBackdrop] = s.LayerMath[5] != 0;
  mathOn[kLayerOBJHigh] = s.LayerMath[4] != 0;  // sprites of palettes 0-3 never take part
  const uint8_t* __restrict mainLayer = s.MainLayer;
  uint8_t on[n] = {};
  for (uint8_t code = 0; code < 12; code++)
    if (mathOn[code])
      for (int x = 0; x < n; x++) on[x] = static_cast<uint8_t>(on[x] | (mainLayer[x] == code ? 0xFF : 0));

  uint8_t wideWindow[HiRes ? 512 : 1];
  const uint8_t* __restrict cw = HiRes ? Widen(wideWindow, s.ColourWindowMask) : s.ColourWindowMask;
  uint32_t colour15[n];
  if (simple) {
    const uint8_t mathOutside = Ones(prevent == 0 || prevent == 2), mathInside = Ones(prevent <= 1);
    int8_t mathMask[n];
    for (int x = 0; x < n; x++) {
      const uint8_t inside = Ones(cw[x] != 0);
      mathMask[x] = static_cast<int8_t>(on[x] & ((mathInside & inside) | (mathOutside & ~inside)));
    }
    const uint32_t fixed = s.FixedColour;
    for (int x = 0; x < n; x++) {
      const uint32_t math = static_cast<uint32_t>(int32_t{mathMask[x]});
      const uint32_t a = mainColour[x];
      colour15[x] = Pack15(FoldComponents<Op, true>((a & ~math) | (SFC_PPU_ColourMath<Op>(a, fixed) & math)));
    }
  } else {
    int8_t blankMask[n], mathMask[n], halfMask[n];
    PixelActions<BG3Priority, Op>(s, on, cw, useSub, blankMask, mathMask, halfMask, n);
    MathPass<Op>(mainColour, other, blankMask, mathMask, halfMask, colour15, n);
  }
#pragma GCC unroll 4
  for (int x = 0; x < n; x++) Emit<HiRes>(out, x, bright[colour15[x]]);
}

// Kept out of interprocedural analysis: GCC 12.2 (from -O1 on) drops the
// call as if it had no effect (the scenes of the tests show it: the line then
// stays black); the sanitizer builds and clang keep it. No undefined
// behaviour was found here, and a reduced function of four lines of the same
// shape (a loop storing into an array member of its reference parameter a
// value chosen by a test on one member and loaded through an index read from
// another) loses its calls the same way, so we take it for a fault of that
// compiler. The tree dead-code pass removes the call, and only
// when both the pure-const and the mod-ref analyses run (turning off either
// one alone does not help).
#if defined(__GNUC__) && !defined(__clang__)
#define SFC_PPU_NO_IPA __attribute__((noipa))
#else
#define SFC_PPU_NO_IPA __attribute__((noinline))
#endif
SFC_PPU_NO_IPA void SFC_PPU_ComposePseudoHiRes(S& s, const uint8_t* row) {
  const uint8_t clip = s.ClipField & 3, prevent = s.PreventField & 3;
  const uint32_t backdrop = s.Palette[0];
  uint32_t* out = s.OutputLine;
  for (int x = 0; x < 256; x++) {
    const uint8_t cw = s.ColourWindowMask[x];
    uint32_t m = Clipped(clip, cw) ? 0 : ColourOf(s, s.MainLayer[x], s.MainIndex[x]);
    if (MathAllowed(prevent, cw))
      m = SFC_PPU_MathAddHalf(m, s.SubRank[x] ? ColourOf(s, s.SubLayer[x], s.SubIndex[x]) : backdrop);
    const uint32_t px = SFC_PPU_PutPixel(row, m);
    out[2 * x] = px;
    out[2 * x + 1] = px;
  }
}

template <bool BG3Priority, bool HiRes>
void SFC_PPU_ComposeLine(S& s, const uint8_t* row, bool useSub, bool pseudo) {
  if (pseudo) return SFC_PPU_ComposePseudoHiRes(s, row);
  const TSFCColourMath m = s.MathProc;
  if (m == SFC_PPU_MathAdd)
    SFC_PPU_ComposeLineOp<BG3Priority, HiRes, 0>(s, row, useSub);
  else if (m == SFC_PPU_MathAddHalf)
    SFC_PPU_ComposeLineOp<BG3Priority, HiRes, 1>(s, row, useSub);
  else if (m == SFC_PPU_MathSub)
    SFC_PPU_ComposeLineOp<BG3Priority, HiRes, 2>(s, row, useSub);
  else
    SFC_PPU_ComposeLineOp<BG3Priority, HiRes, 3>(s, row, useSub);
}

// ---- mode line routines ----

inline void DrawBG(S& s, int mode, int bg) {
  switch (mode) {
    case 0: SFC_PPU_RenderBG(s, bg, 2); break;
    case 1: SFC_PPU_RenderBG(s, bg, bg == 2 ? 2 : 4); break;
    case 2: SFC_PPU_RenderBGOffset(s, bg, 4, false); break;
    case 3: SFC_PPU_RenderBG(s, bg, bg == 0 ? 8 : 4); break;
    case 4: SFC_PPU_RenderBGOffset(s, bg, bg == 0 ? 8 : 2, true); break;
    case 5:
    case 6: SFC_PPU_RenderBGHiRes(s, bg, bg == 0 ? 4 : 2); break;
    default: break;
  }
}

inline void RebuildMasks(S& s, int layers, int screen) {
  for (int l = 0; l < layers; l++)
    if (s.MaskDirty[screen * 5 + l]) SFC_PPU_BuildLayerMask(s, l, screen);
  if (s.MaskDirty[screen * 5 + 4]) SFC_PPU_BuildLayerMask(s, 4, screen);
}

// Mode is 0-6, or 9 for mode 1 with BG3 priority.
template <int Mode>
void SFC_PPU_LineMode(S& s, const uint8_t* row) {
  constexpr int m = Mode == 9 ? 1 : Mode;
  constexpr int layers = m == 0 ? 4 : m == 1 ? 3 : m == 6 ? 1 : 2;
  constexpr int kind = Mode == 0 ? K0 : Mode == 9 ? K1P : Mode == 1 ? K1 : K2 + (Mode - 2);
  constexpr bool hiRes = m == 5 || m == 6;
  if constexpr (m == 2) SFC_PPU_FetchOffsetRowsMode2(s);
  if constexpr (m == 4) SFC_PPU_FetchOffsetRowMode4(s);
  const uint8_t tm = s.P1.TM, ts = s.P1.TS;
  // Pseudo hi-res (modes 0 and 1): every layer of either screen, both
  // screens averaged; CGWSEL bit 1 and CGADSUB take no part.
  const bool pseudo = m <= 1 && (s.P2.SETINI & 8);
  const bool useSub = pseudo || (s.P2.CGWSEL & 2);
  for (int bg = 0; bg < layers; bg++)
    if ((pseudo ? tm | ts : tm) & (1 << bg)) DrawBG(s, m, bg);
  RebuildMasks(s, layers, 0);
  if (useSub) {
    if (!pseudo)
      for (int bg = 0; bg < layers; bg++)
        if ((ts & (1 << bg)) && !(tm & (1 << bg))) DrawBG(s, m, bg);
    RebuildMasks(s, layers, 1);
  }
  ComposeScreen<kind, hiRes>(s, 0);
  if (useSub) ComposeScreen<kind, hiRes>(s, 1);
  SFC_PPU_ComposeLine<Mode == 9, hiRes>(s, row, useSub, pseudo);
}

void SFC_PPU_LineMode7(S& s, const uint8_t* row) {
  const uint8_t tm = s.P1.TM, ts = s.P1.TS;
  if ((tm | ts) & 3) SFC_PPU_RenderMode7Line(s);
  RebuildMasks(s, 2, 0);
  bool useSub = false;
  if (s.P2.CGWSEL & 2) {
    RebuildMasks(s, 2, 1);
    useSub = true;
  }
  const bool ext = s.ExtBGSelect;
  if (ext && (tm & 2))
    ComposeScreen<K7XM, false>(s, 0);
  else
    ComposeScreen<K7, false>(s, 0);
  if (useSub) {
    if (ext && (ts & 2))
      ComposeScreen<K7XS, false>(s, 1);
    else
      ComposeScreen<K7, false>(s, 1);
  }
  SFC_PPU_ComposeLine<false, false>(s, row, useSub, false);
}
}  // namespace

// Direct colour: bits 7-6 blue, 5-3 green, 2-0 red.
constexpr auto kDirect = [] {
  struct T {
    uint32_t v[256];
  } t{};
  for (uint32_t p = 0; p < 256; p++) t.v[p] = (p & 7) * 4 | (((p >> 3) & 7) * 4) << 8 | ((p >> 6) * 8) << 16;
  return t;
}();
const uint32_t SFCDirectColourTable[256] = {
#define D(i) kDirect.v[i]
#define D8(i) D(i), D(i + 1), D(i + 2), D(i + 3), D(i + 4), D(i + 5), D(i + 6), D(i + 7)
#define D64(i) D8(i), D8(i + 8), D8(i + 16), D8(i + 24), D8(i + 32), D8(i + 40), D8(i + 48), D8(i + 56)
    D64(0), D64(64), D64(128), D64(192)
#undef D64
#undef D8
#undef D
};

const TSFCLineProc SFCModeLineTable[16] = {
    SFC_PPU_LineMode<0>, SFC_PPU_LineMode<1>, SFC_PPU_LineMode<2>, SFC_PPU_LineMode<3>, SFC_PPU_LineMode<4>, SFC_PPU_LineMode<5>, SFC_PPU_LineMode<6>, SFC_PPU_LineMode7,
    SFC_PPU_LineMode<0>, SFC_PPU_LineMode<9>, SFC_PPU_LineMode<2>, SFC_PPU_LineMode<3>, SFC_PPU_LineMode<4>, SFC_PPU_LineMode<5>, SFC_PPU_LineMode<6>, SFC_PPU_LineMode7,
};

const TSFCRowFetch SFCRowFetchTable[4] = {
    SFC_PPU_FetchMapRow32x32, SFC_PPU_FetchMapRow64x32, SFC_PPU_FetchMapRow32x64, SFC_PPU_FetchMapRow64x64};

namespace {
void SFC_PPU_FetchMapRow32x32(TSFCPPUState& s, int bg, uint32_t row) { FetchRow<32, 32>(s, bg, row); }
void SFC_PPU_FetchMapRow64x32(TSFCPPUState& s, int bg, uint32_t row) { FetchRow<64, 32>(s, bg, row); }
void SFC_PPU_FetchMapRow32x64(TSFCPPUState& s, int bg, uint32_t row) { FetchRow<32, 64>(s, bg, row); }
void SFC_PPU_FetchMapRow64x64(TSFCPPUState& s, int bg, uint32_t row) { FetchRow<64, 64>(s, bg, row); }
}  // namespace

void SFC_PPU_DecodeTile(TSFCPPUState& s, uint32_t t, int bpp) {
  t &= kWordMask;
  for (uint32_t r = 0; r < 8; r++) {
    uint8_t* out = s.TileCache[(t + r) & kWordMask];
    std::memset(out, 0, 8);
    for (int pair = 0; pair < bpp / 2; pair++) {
      uint32_t w = (t + 8 * pair + r) & kWordMask;
      uint8_t lo = s.VRAM[w], hi = s.VRAM[32768 + w];
      for (int i = 0; i < 8; i++) {
        out[i] |= static_cast<uint8_t>((((lo >> (7 - i)) & 1) << (2 * pair)) |
                                       (((hi >> (7 - i)) & 1) << (2 * pair + 1)));
      }
    }
  }
}

void SFC_PPU_RenderBG(TSFCPPUState& s, int bg, int bpp) {
  if (bpp == 2)
    RenderNormal<2>(s, bg);
  else if (bpp == 4)
    RenderNormal<4>(s, bg);
  else
    RenderNormal<8>(s, bg);
}

namespace {
void SFC_PPU_RenderBGHiRes(TSFCPPUState& s, int bg, int bpp) {
  if (bpp == 2)
    RenderHiRes<2>(s, bg);
  else
    RenderHiRes<4>(s, bg);
}

void SFC_PPU_RenderBGOffset(TSFCPPUState& s, int bg, int bpp, bool mode4) {
  if (bpp == 2)
    RenderOffset<2>(s, bg, mode4);
  else if (bpp == 4)
    RenderOffset<4>(s, bg, mode4);
  else
    RenderOffset<8>(s, bg, mode4);
}
}  // namespace

void SFC_PPU_FetchOffsetRowsMode2(TSFCPPUState& s) {
  const bool big = s.P1.BGMODE & 0x40;
  const uint32_t r = s.P1.BGOFS[5] >> (big ? 4 : 3);
  const uint32_t first = s.P1.BGOFS[4] >> 3;
  for (int k = 0; k < 2; k++)
    for (uint32_t c = 0; c < 33; c++) s.OffsetRows[k][c] = VRAMWord(s, MapAddress(s, 2, r + k, first + c));
}

void SFC_PPU_FetchOffsetRowMode4(TSFCPPUState& s) {
  const bool big = s.P1.BGMODE & 0x40;
  const uint32_t r = s.P1.BGOFS[5] >> (big ? 4 : 3);
  for (uint32_t c = 0; c < 33; c++) s.OffsetRows[0][c] = VRAMWord(s, MapAddress(s, 2, r, c));
}

void SFC_PPU_MosaicLine(TSFCPPUState& s, uint8_t* line) {
  const int size = s.P1.MOSAIC >> 4;
  if (size == 0) return;
  const int block = size + 1;
  for (int x = 0; x < 256; x += block)
    for (int i = 1; i < block; i++) line[x + i] = line[x];
}

void SFC_PPU_MosaicLineHiRes(TSFCPPUState& s, uint8_t* line) {
  const int size = s.P1.MOSAIC >> 4;
  if (size == 0) return;
  const int block = 2 * (size + 1);
  for (int x = 0; x < 512; x += block)
    for (int i = 1; i < block; i++) line[x + i] = line[x];
}

void SFC_PPU_M7BuildLineTables(TSFCPPUState& s) {
  const uint16_t* m = s.P1.M7;
  const int32_t a = s.M7Matrix[0], b = s.M7Matrix[1], c = s.M7Matrix[2], d = s.M7Matrix[3];
  const int32_t dx = Reduce10(static_cast<uint16_t>(m[6] - m[4]));
  const int32_t dy = Reduce10(static_cast<uint16_t>(m[7] - m[5]));
  uint32_t x0 = static_cast<uint32_t>(Signed13(m[4]) * 256 + a * dx + b * dy);
  uint32_t y0 = static_cast<uint32_t>(Signed13(m[5]) * 256 + c * dx + d * dy);
  for (int y = 0; y < 256; y++) {
    s.M7StartX[y] = static_cast<int32_t>(x0);
    s.M7StartY[y] = static_cast<int32_t>(y0);
    x0 += static_cast<uint32_t>(b);
    y0 += static_cast<uint32_t>(d);
  }
  s.M7Dirty = 0;
}

void SFC_PPU_M7DecodeSelect(TSFCPPUState& s) {
  const uint8_t sel = s.P1.M7SEL;
  s.M7Variant = static_cast<uint8_t>(((sel >> 6) & 1) | (((sel >> 7) & 1) << 1) | ((sel & 1) << 2));
  s.M7VFlipMask = (sel & 2) ? 0xFF : 0;
}

void SFC_PPU_M7Restore(TSFCPPUState& s) {
  for (int i = 0; i < 4; i++) s.M7Matrix[i] = static_cast<int16_t>(s.P1.M7[i]);
  SFC_PPU_M7DecodeSelect(s);
  s.M7Dirty = 1;
}

void SFC_PPU_RenderMode7Line(TSFCPPUState& s) {
  if (s.M7Dirty) SFC_PPU_M7BuildLineTables(s);
  int y = (s.P2.VCounter & 255) ^ s.M7VFlipMask;
  const bool mosaic = s.P1.MOSAIC & 3;
  if (mosaic) y = (y - s.MosaicCounter) & 255;
  kM7Samplers[s.M7Variant & 7](s, s.M7StartX[y], s.M7StartY[y]);
  if (mosaic) SFC_PPU_MosaicLine(s, s.BGLine[0]);
}

void SFC_PPU_DrawOBJSliver(TSFCPPUState& s, const TSFCOBJSliver& sl) {
  const uint8_t low = sl.Colour & 0xFF, pri = static_cast<uint8_t>(sl.Colour >> 8);
  const uint8_t p0 = sl.Pixels[0] & 0xFF, p1 = sl.Pixels[0] >> 8;
  const uint8_t p2 = sl.Pixels[1] & 0xFF, p3 = sl.Pixels[1] >> 8;
  // Some pixel of the sliver may land in 0-255 (X of 505 and above wraps).
  if ((sl.Pixels[0] | sl.Pixels[1]) && (sl.X < 256 || sl.X >= 505)) s.OBJLineShown = 1;
  for (int i = 0; i < 8; i++) {
    int b = 7 - i;
    uint8_t colour = static_cast<uint8_t>(((p0 >> b) & 1) | (((p1 >> b) & 1) << 1) | (((p2 >> b) & 1) << 2) |
                                          (((p3 >> b) & 1) << 3));
    if (colour) {
      uint32_t pos = (sl.X + i) & 511;
      s.OBJLine[pos] = colour | low;
      s.OBJPriorityLine[pos] = pri;
    }
  }
}

void SFC_PPU_RenderOBJLine(TSFCPPUState& s) {
  std::memset(s.OBJPriorityLine, 0x80, 256);
  s.OBJLineShown = 0;
  uint8_t n = s.OBJLineCount > 34 ? 34 : s.OBJLineCount;
  for (uint8_t i = 0; i < n; i++) SFC_PPU_DrawOBJSliver(s, s.OBJLineList[i]);
  s.OBJLineCount = 0;
}

void SFC_PPU_BuildLayerMask(TSFCPPUState& s, int layer, int screen) {
  uint8_t* mask = s.WindowMask[screen * 5 + layer];
  const uint8_t desig = screen ? s.P1.TS : s.P1.TM;
  const uint8_t win = screen ? s.P1.TSW : s.P1.TMW;
  s.MaskDirty[screen * 5 + layer] = 0;
  if (!((desig >> layer) & 1)) {
    std::memset(mask, 1, 256);
    return;
  }
  std::memset(mask, 0, 256);
  if ((win >> layer) & 1) ApplyWindows(s, mask, layer);
}

void SFC_PPU_BuildColourWindow(TSFCPPUState& s) {
  std::memset(s.ColourWindowMask, 0, 256);
  ApplyWindows(s, s.ColourWindowMask, 5);
  s.MaskDirty[10] = 0;
}

void SFC_PPU_InvalidateMasks(TSFCPPUState& s) { std::memset(s.MaskDirty, 1, sizeof(s.MaskDirty)); }

uint32_t SFC_PPU_MathAdd(uint32_t m, uint32_t s) { return (m + s) & 0xFFFFFF; }
uint32_t SFC_PPU_MathAddHalf(uint32_t m, uint32_t s) { return ((m + s) >> 1) & 0x7F7F7F; }
// Per byte modulo 256: inputs are 0-31, so setting bit 7 of each byte of m
// keeps the borrows inside the byte.
uint32_t SFC_PPU_MathSub(uint32_t m, uint32_t s) { return (((m | 0x808080) - s) ^ 0x808080) & 0xFFFFFF; }
uint32_t SFC_PPU_MathSubHalf(uint32_t m, uint32_t s) {
  uint32_t d = SFC_PPU_MathSub(m, s);
  return ((d >> 1) & 0x7F7F7F) | (d & 0x808080);
}

namespace {
bool SFC_PPU_LineIsHiRes(const TSFCPPUState& s) {
  uint8_t mode = s.P1.BGMODE & 7;
  return mode == 5 || mode == 6;
}

void SFC_PPU_ComposeCurrentLine(TSFCPPUState& s, const uint8_t* brightnessRow) {
  SFC_PPU_RenderOBJLine(s);
  if (s.MaskDirty[10]) SFC_PPU_BuildColourWindow(s);
  s.ModeLineProc(s, brightnessRow);
}

// Row pair of the current line, or -1 when it lies outside the picture.
int RowPair(const TSFCPPUState& s) {
  int32_t p = s.OutputLineOffset / 8;
  return (p < 0 || p > 238) ? -1 : static_cast<int>(p);
}

// The row's first width pixels (at most 512), or none when the row is not
// in the bitmap.
uint32_t* RowStart(uint32_t* const* lines, int rowCount, int row, int& width) {
  if (row < 0 || row >= rowCount || lines[row] == nullptr || width <= 0) return nullptr;
  if (width > 512) width = 512;
  return lines[row];
}
void CopyRow(uint32_t* const* lines, int rowCount, int row, const uint32_t* src, int width) {
  if (uint32_t* to = RowStart(lines, rowCount, row, width)) std::memcpy(to, src, static_cast<size_t>(width) * 4);
}
}  // namespace

void SFC_PPU_OutputBlankLine(const TSFCPPUState& s, uint32_t* const* lines, int rowCount, int width) {
  int p = RowPair(s);
  if (p < 0) return;
  for (int row = 2 * p; row <= 2 * p + 1; row++) {
    int w = width;
    if (uint32_t* to = RowStart(lines, rowCount, row, w)) std::memset(to, 0, static_cast<size_t>(w) * 4);  // black
  }
}

namespace {
void SFC_PPU_OutputLine(const TSFCPPUState& s, uint32_t* const* lines, int rowCount, int width) {
  int p = RowPair(s);
  if (p < 0) return;
  if (SFC_PPU_LineIsHiRes(s)) {
    CopyRow(lines, rowCount, 2 * p + ((s.FieldOffset >> 2) & 1), s.OutputLine, width);
  } else {
    CopyRow(lines, rowCount, 2 * p, s.OutputLine, width);
    CopyRow(lines, rowCount, 2 * p + 1, s.OutputLine, width);
  }
}
}  // namespace

void SFC_PPU_DrawLine(TSFCPPUState& s, const uint8_t* brightnessRow, uint32_t* const* lines, int rowCount,
                      int width) {
  SFC_PPU_ComposeCurrentLine(s, brightnessRow);
  SFC_PPU_OutputLine(s, lines, rowCount, width);
}
