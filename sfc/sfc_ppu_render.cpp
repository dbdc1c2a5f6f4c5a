#include "sfc/sfc_ppu_render.h"

#include <cstring>

namespace {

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

template <int Bpp>
inline const uint8_t* TileRow(S& s, uint32_t a) {
  a &= kWordMask;
  constexpr uint32_t wordsPerTile = Bpp * 4;
  constexpr uint8_t tag = Bpp / 2;
  uint32_t t = a & ~(wordsPerTile - 1);
  uint8_t* tags = &s.TileCacheTags[t >> 3];
  bool current = true;
  for (int g = 0; g < tag; g++) current &= tags[g] == tag;
  if (!current) {
    for (int g = 0; g < tag; g++) tags[g] = tag;
    SFC_PPU_DecodeTile(s, t, Bpp);
  }
  return s.TileCache[a];
}

template <int Bpp>
inline void PutTileRow(S& s, int bg, uint32_t a, int n, int step, int x, uint8_t pal, uint8_t flags) {
  uint8_t* line = s.BGLine[bg];
  uint8_t* pri = s.BGPriorityLine[bg];
  for (int k = 0; k < n; k++, a += step, x += 8) {
    const uint8_t* px = TileRow<Bpp>(s, a);
    if (flags & 2) {
      for (int i = 0; i < 8; i++) {
        line[(x + i) & 1023] = px[7 - i] | pal;
        pri[(x + i) & 1023] = flags;
      }
    } else {
      for (int i = 0; i < 8; i++) {
        line[(x + i) & 1023] = px[i] | pal;
        pri[(x + i) & 1023] = flags;
      }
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
  while (x < 256) {
    const TSFCMapEntry& e = entries[col & (width - 1)];
    if (!big) {
      uint32_t rr = (e.Flags & 4) ? 7 - r : r;
      PutTileRow<Bpp>(s, bg, e.TileStart + rr, 1, 0, x, e.Palette, e.Flags);
      x += 8;
    } else {
      uint32_t rr = (e.Flags & 4) ? 15 - r : r;
      uint32_t a = e.TileStart + (rr >= 8 ? 16 * wpt : 0) + (rr & 7);
      if (e.Flags & 2)
        PutTileRow<Bpp>(s, bg, a + wpt, 2, -wpt, x, e.Palette, e.Flags);
      else
        PutTileRow<Bpp>(s, bg, a, 2, wpt, x, e.Palette, e.Flags);
      x += 16;
    }
    col++;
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
    const TSFCMapEntry& e = entries[col & (width - 1)];
    uint32_t rr = (e.Flags & 4) ? (big ? 15 : 7) - r : r;
    uint32_t a = e.TileStart + (rr >= 8 ? 16 * wpt : 0) + (rr & 7);
    if (e.Flags & 2)
      PutTileRow<Bpp>(s, bg, a + wpt, 2, -wpt, x, e.Palette, e.Flags);
    else
      PutTileRow<Bpp>(s, bg, a, 2, wpt, x, e.Palette, e.Flags);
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
    PutTileRow<Bpp>(s, bg, start + rowIn, 1, 0, x, PaletteBits(s, bg, Bpp, word), EntryFlags(word));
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
void M7Sample(S& s, int32_t sx, int32_t sy) {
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
    M7Sample<0, false>, M7Sample<1, false>, M7Sample<2, false>, M7Sample<1, false>,
    M7Sample<0, true>,  M7Sample<1, true>,  M7Sample<2, true>,  M7Sample<1, true>,
};

// ---- windows ----

void FillWindow(uint8_t* mask, uint8_t bit, uint8_t l, uint8_t r, bool outside) {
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
  if (sel & 2) FillWindow(mask, 1, s.P1.WH0, s.P1.WH1, s.WindowInvert[layer][0]);
  if (sel & 8) {
    FillWindow(mask, 2, s.P1.WH2, s.P1.WH3, s.WindowInvert[layer][1]);
    if (sel & 2) {
      const uint8_t* logic = kWindowLogic[s.WindowLogic[layer] & 3];
      for (int x = 0; x < 256; x++) mask[x] = logic[mask[x] & 3];
    }
  }
}

// ---- compositor ----

struct Hit {
  uint32_t Colour;
  uint8_t Layer;    // 0-3 BG1-BG4, 4 OBJ, 5 backdrop
  uint8_t OBJHigh;  // sprite palette 4-7
};

enum Kind { K0, K1, K1P, K2, K3, K4, K5, K6, K7, K7XM, K7XS };

struct Ctx {
  const S& s;
  const uint32_t* src;  // colour source of 8-bit layers
  int so;               // 0 main, 5 sub
};

inline bool Obj(const Ctx& c, int mx, uint8_t n, Hit& h) {
  if (c.s.OBJPriorityLine[mx] != n || c.s.WindowMask[c.so + 4][mx]) return false;
  uint8_t v = c.s.OBJLine[mx];
  h = {c.s.Palette[v], 4, static_cast<uint8_t>(v & 0x40)};
  return true;
}

// Pri: 1 only high-priority pixels, 0 any.
template <int Bpp, int Pri>
inline bool Bg(const Ctx& c, int bg, int x, int mx, Hit& h) {
  uint8_t v = c.s.BGLine[bg][x];
  if constexpr (Bpp == 2) {
    if (!(v & 3)) return false;
  } else if constexpr (Bpp == 4) {
    if (!(v & 15)) return false;
  } else {
    if (!v) return false;
  }
  if constexpr (Pri == 1) {
    if (!(c.s.BGPriorityLine[bg][x] & 1)) return false;
  }
  if (c.s.WindowMask[c.so + bg][mx]) return false;
  h = {Bpp == 8 ? c.src[v] : c.s.Palette[v], static_cast<uint8_t>(bg), 0};
  return true;
}

// EXTBG forms: Plus shows v > $80, Minus shows v and $7F, Plain v != 0.
enum ExtForm { Plus, Minus, Plain };
template <ExtForm F>
inline bool Ext(const Ctx& c, int bg, int x, Hit& h) {
  uint8_t v = c.s.BGLine[bg][x];
  if (F == Plus && v <= 0x80) return false;
  if (F == Minus && !(v & 0x7F)) return false;
  if (F == Plain && !v) return false;
  if (c.s.WindowMask[c.so + bg][x]) return false;
  uint32_t colour = F == Plain ? c.src[v] : c.s.Palette[v & 0x7F];
  h = {colour, static_cast<uint8_t>(bg), 0};
  return true;
}

template <int K>
inline bool Find(const Ctx& c, int x, int mx, Hit& h) {
  if constexpr (K == K0) {
    return Obj(c, mx, 3, h) || Bg<2, 1>(c, 0, x, mx, h) || Bg<2, 1>(c, 1, x, mx, h) || Obj(c, mx, 2, h) ||
           Bg<2, 0>(c, 0, x, mx, h) || Bg<2, 0>(c, 1, x, mx, h) || Obj(c, mx, 1, h) ||
           Bg<2, 1>(c, 2, x, mx, h) || Bg<2, 1>(c, 3, x, mx, h) || Obj(c, mx, 0, h) ||
           Bg<2, 0>(c, 2, x, mx, h) || Bg<2, 0>(c, 3, x, mx, h);
  } else if constexpr (K == K1) {
    return Obj(c, mx, 3, h) || Bg<4, 1>(c, 0, x, mx, h) || Bg<4, 1>(c, 1, x, mx, h) || Obj(c, mx, 2, h) ||
           Bg<4, 0>(c, 0, x, mx, h) || Bg<4, 0>(c, 1, x, mx, h) || Obj(c, mx, 1, h) ||
           Bg<2, 1>(c, 2, x, mx, h) || Obj(c, mx, 0, h) || Bg<2, 0>(c, 2, x, mx, h);
  } else if constexpr (K == K1P) {
    return Bg<2, 1>(c, 2, x, mx, h) || Obj(c, mx, 3, h) || Bg<4, 1>(c, 0, x, mx, h) ||
           Bg<4, 1>(c, 1, x, mx, h) || Obj(c, mx, 2, h) || Bg<4, 0>(c, 0, x, mx, h) ||
           Bg<4, 0>(c, 1, x, mx, h) || Obj(c, mx, 1, h) || Obj(c, mx, 0, h) || Bg<2, 0>(c, 2, x, mx, h);
  } else if constexpr (K >= K2 && K <= K5) {
    constexpr int b1 = K == K2 ? 4 : K == K3 ? 8 : K == K4 ? 8 : 4;
    constexpr int b2 = K == K2 ? 4 : K == K3 ? 4 : 2;
    return Obj(c, mx, 3, h) || Bg<b1, 1>(c, 0, x, mx, h) || Obj(c, mx, 2, h) || Bg<b2, 1>(c, 1, x, mx, h) ||
           Obj(c, mx, 1, h) || Bg<b1, 0>(c, 0, x, mx, h) || Obj(c, mx, 0, h) || Bg<b2, 0>(c, 1, x, mx, h);
  } else if constexpr (K == K6) {
    return Obj(c, mx, 3, h) || Bg<4, 1>(c, 0, x, mx, h) || Obj(c, mx, 2, h) || Obj(c, mx, 1, h) ||
           Bg<4, 0>(c, 0, x, mx, h) || Obj(c, mx, 0, h);
  } else if constexpr (K == K7) {
    return Obj(c, mx, 3, h) || Obj(c, mx, 2, h) || Obj(c, mx, 1, h) || Bg<8, 0>(c, 0, x, mx, h) ||
           Obj(c, mx, 0, h);
  } else if constexpr (K == K7XM) {
    const bool bg2 = c.src == c.s.Palette;  // BG2 is skipped under direct colour
    return Obj(c, mx, 3, h) || Ext<Plus>(c, 0, x, h) || Obj(c, mx, 2, h) || (bg2 && Ext<Plus>(c, 1, x, h)) ||
           Obj(c, mx, 1, h) || Ext<Minus>(c, 0, x, h) || Obj(c, mx, 0, h) || (bg2 && Ext<Minus>(c, 1, x, h));
  } else {
    return Obj(c, mx, 3, h) || Obj(c, mx, 2, h) || Ext<Plus>(c, 0, x, h) || Obj(c, mx, 1, h) ||
           Ext<Minus>(c, 0, x, h) || Obj(c, mx, 0, h) || Ext<Plain>(c, 1, x, h);
  }
}

inline uint32_t Host(const uint8_t* row, uint32_t c) {
  return (static_cast<uint32_t>(row[c & 0xFF]) << 16) | (static_cast<uint32_t>(row[(c >> 8) & 0xFF]) << 8) |
         row[(c >> 16) & 0xFF];
}

template <int Field>
inline bool Clipped(uint8_t cw) {
  if constexpr (Field == 0) return false;
  if constexpr (Field == 1) return cw == 0;
  if constexpr (Field == 2) return cw != 0;
  return true;
}

inline bool MathAllowed(uint8_t field, uint8_t cw) {
  switch (field) {
    case 0: return true;
    case 1: return cw != 0;
    case 2: return cw == 0;
    default: return false;
  }
}

template <int KM, int KS, int Clip>
inline uint32_t Pixel(const S& s, const Ctx& main, const Ctx& sub, int x, int mx, bool useSub) {
  const uint8_t cw = s.ColourWindowMask[mx];
  Hit h;
  if (Clipped<Clip>(cw)) {
    if constexpr (KM == K1P) {
      if (!Bg<2, 1>(main, 2, x, mx, h)) {
        Hit hs;
        if (useSub && Bg<2, 1>(sub, 2, x, mx, hs)) return s.MathBackdropProc(0, hs.Colour);
        return 0;
      }
    } else {
      return 0;
    }
  } else if (!Find<KM>(main, x, mx, h)) {
    h = {s.Palette[0], 5, 0};
  }
  if ((h.Layer == 4 && !h.OBJHigh) || !s.LayerMath[h.Layer]) return h.Colour;
  if (!MathAllowed(s.PreventField, cw)) {
    if constexpr (KM == K1P) {
      Hit hs;
      if (useSub && Bg<2, 1>(sub, 2, x, mx, hs)) return s.MathProc(h.Colour, hs.Colour);
    }
    return h.Colour;
  }
  if (!useSub) return s.MathProc(h.Colour, s.FixedColour);
  Hit hs;
  if (Find<KS>(sub, x, mx, hs)) return s.MathProc(h.Colour, hs.Colour);
  return s.MathBackdropProc(h.Colour, s.FixedColour);
}

template <int KM, int KS, int Clip, bool HiRes>
void ComposeLoop(S& s, const uint8_t* row, bool useSub) {
  const uint32_t* src = s.DirectColour ? SFCDirectColourTable : s.Palette;
  const Ctx main{s, src, 0}, sub{s, src, 5};
  uint32_t* out = s.OutputLine;
  if constexpr (HiRes) {
    for (int x = 0; x < 512; x++) out[x] = Host(row, Pixel<KM, KS, Clip>(s, main, sub, x, x >> 1, useSub));
  } else {
    for (int x = 0; x < 256; x++) {
      uint32_t px = Host(row, Pixel<KM, KS, Clip>(s, main, sub, x, x, useSub));
      out[2 * x] = px;
      out[2 * x + 1] = px;
    }
  }
}

template <int KM, int KS, bool HiRes = false>
void Compose(S& s, const uint8_t* row, bool useSub) {
  switch (s.ClipField & 3) {
    case 0: ComposeLoop<KM, KS, 0, HiRes>(s, row, useSub); break;
    case 1: ComposeLoop<KM, KS, 1, HiRes>(s, row, useSub); break;
    case 2: ComposeLoop<KM, KS, 2, HiRes>(s, row, useSub); break;
    default: ComposeLoop<KM, KS, 3, HiRes>(s, row, useSub); break;
  }
}

template <int K>
void ComposePseudoHiRes(S& s, const uint8_t* row) {
  const uint32_t* src = s.DirectColour ? SFCDirectColourTable : s.Palette;
  const Ctx main{s, src, 0}, sub{s, src, 5};
  uint32_t* out = s.OutputLine;
  for (int x = 0; x < 256; x++) {
    const uint8_t cw = s.ColourWindowMask[x];
    uint32_t m = 0;
    Hit h;
    bool clipped;
    switch (s.ClipField & 3) {
      case 0: clipped = false; break;
      case 1: clipped = cw == 0; break;
      case 2: clipped = cw != 0; break;
      default: clipped = true; break;
    }
    if (!clipped) m = Find<K>(main, x, x, h) ? h.Colour : s.Palette[0];
    if (MathAllowed(s.PreventField, cw)) {
      uint32_t sc = Find<K>(sub, x, x, h) ? h.Colour : s.Palette[0];
      m = SFC_PPU_MathAddHalf(m, sc);
    }
    uint32_t px = Host(row, m);
    out[2 * x] = px;
    out[2 * x + 1] = px;
  }
}

// ---- mode line routines ----

inline void DrawBG(S& s, int mode, int bg) {
  switch (mode) {
    case 0: SFC_PPU_RenderBG(s, bg, 2, 0); break;
    case 1: SFC_PPU_RenderBG(s, bg, bg == 2 ? 2 : 4, 0); break;
    case 2: SFC_PPU_RenderBGOffset(s, bg, 4, false); break;
    case 3: SFC_PPU_RenderBG(s, bg, bg == 0 ? 8 : 4, 0); break;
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
void LineMode(S& s, const uint8_t* row) {
  constexpr int m = Mode == 9 ? 1 : Mode;
  constexpr int layers = m == 0 ? 4 : m == 1 ? 3 : m == 6 ? 1 : 2;
  constexpr int kind = Mode == 0 ? K0 : Mode == 9 ? K1P : Mode == 1 ? K1 : K2 + (Mode - 2);
  if constexpr (m == 2) SFC_PPU_FetchOffsetRowsMode2(s);
  if constexpr (m == 4) SFC_PPU_FetchOffsetRowMode4(s);
  const uint8_t tm = s.P1.TM, ts = s.P1.TS;
  if constexpr (m <= 1) {
    if (s.P2.SETINI & 8) {
      for (int bg = 0; bg < layers; bg++)
        if ((tm | ts) & (1 << bg)) DrawBG(s, m, bg);
      RebuildMasks(s, layers, 0);
      RebuildMasks(s, layers, 1);
      ComposePseudoHiRes<kind>(s, row);
      return;
    }
  }
  for (int bg = 0; bg < layers; bg++)
    if (tm & (1 << bg)) DrawBG(s, m, bg);
  RebuildMasks(s, layers, 0);
  bool useSub = false;
  if (s.P2.CGWSEL & 2) {
    for (int bg = 0; bg < layers; bg++)
      if ((ts & (1 << bg)) && !(tm & (1 << bg))) DrawBG(s, m, bg);
    RebuildMasks(s, layers, 1);
    useSub = true;
  }
  Compose<kind, kind, (m == 5 || m == 6)>(s, row, useSub);
}

void LineMode7(S& s, const uint8_t* row) {
  const uint8_t tm = s.P1.TM, ts = s.P1.TS;
  if ((tm | ts) & 3) SFC_PPU_RenderMode7Line(s);
  RebuildMasks(s, 2, 0);
  bool useSub = false;
  if (s.P2.CGWSEL & 2) {
    RebuildMasks(s, 2, 1);
    useSub = true;
  }
  const bool ext = s.ExtBGSelect;
  const bool extMain = ext && (tm & 2), extSub = ext && (ts & 2);
  if (extMain)
    extSub ? Compose<K7XM, K7XS>(s, row, useSub) : Compose<K7XM, K7>(s, row, useSub);
  else
    extSub ? Compose<K7, K7XS>(s, row, useSub) : Compose<K7, K7>(s, row, useSub);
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
    LineMode<0>, LineMode<1>, LineMode<2>, LineMode<3>, LineMode<4>, LineMode<5>, LineMode<6>, LineMode7,
    LineMode<0>, LineMode<9>, LineMode<2>, LineMode<3>, LineMode<4>, LineMode<5>, LineMode<6>, LineMode7,
};

const TSFCRowFetch SFCRowFetchTable[4] = {
    SFC_PPU_FetchMapRow32x32, SFC_PPU_FetchMapRow64x32, SFC_PPU_FetchMapRow32x64, SFC_PPU_FetchMapRow64x64};

void SFC_PPU_FetchMapRow32x32(TSFCPPUState& s, int bg, uint32_t row) { FetchRow<32, 32>(s, bg, row); }
void SFC_PPU_FetchMapRow64x32(TSFCPPUState& s, int bg, uint32_t row) { FetchRow<64, 32>(s, bg, row); }
void SFC_PPU_FetchMapRow32x64(TSFCPPUState& s, int bg, uint32_t row) { FetchRow<32, 64>(s, bg, row); }
void SFC_PPU_FetchMapRow64x64(TSFCPPUState& s, int bg, uint32_t row) { FetchRow<64, 64>(s, bg, row); }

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

void SFC_PPU_RenderBG(TSFCPPUState& s, int bg, int bpp, uint8_t) {
  if (bpp == 2)
    RenderNormal<2>(s, bg);
  else if (bpp == 4)
    RenderNormal<4>(s, bg);
  else
    RenderNormal<8>(s, bg);
}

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

bool SFC_PPU_LineIsHiRes(const TSFCPPUState& s) {
  uint8_t mode = s.P1.BGMODE & 7;
  return mode == 5 || mode == 6;
}

void SFC_PPU_ComposeCurrentLine(TSFCPPUState& s, const uint8_t* brightnessRow) {
  SFC_PPU_RenderOBJLine(s);
  if (s.MaskDirty[10]) SFC_PPU_BuildColourWindow(s);
  s.ModeLineProc(s, brightnessRow);
}

namespace {
// Row pair of the current line, or -1 when it lies outside the picture.
int RowPair(const TSFCPPUState& s) {
  int32_t p = s.OutputLineOffset / 8;
  return (p < 0 || p > 238) ? -1 : static_cast<int>(p);
}

void CopyRow(uint32_t* const* lines, int rowCount, int row, const uint32_t* src, int width) {
  if (row < 0 || row >= rowCount || lines[row] == nullptr || width <= 0) return;
  if (width > 512) width = 512;
  std::memcpy(lines[row], src, static_cast<size_t>(width) * 4);
}
}  // namespace

void SFC_PPU_OutputBlankLine(const TSFCPPUState& s, uint32_t* const* lines, int rowCount, int width) {
  static const uint32_t black[512] = {};
  int p = RowPair(s);
  if (p < 0) return;
  CopyRow(lines, rowCount, 2 * p, black, width);
  CopyRow(lines, rowCount, 2 * p + 1, black, width);
}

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

void SFC_PPU_DrawLine(TSFCPPUState& s, const uint8_t* brightnessRow, uint32_t* const* lines, int rowCount,
                      int width) {
  SFC_PPU_ComposeCurrentLine(s, brightnessRow);
  SFC_PPU_OutputLine(s, lines, rowCount, width);
}
