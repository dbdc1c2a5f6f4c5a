// A plain per-pixel model of the picture unit, for checking whole frames:
// every pixel is computed from the registers, video memory, palette and
// sprite memory alone (no caches, no line buffers, no decoded slots), with
// the priority orders as lists and colour math on clamped components. A
// second picture unit that chooses otherwise in a few places (the mosaic's
// source line, sprite sizes, sprite tile addresses, the brightness row)
// derives its model and overrides those.
#pragma once

#include <cstdint>
#include <vector>

#include "sfc/sfc_ppu.h"
#include "shell/video.h"

namespace sfc_ppu_test {

// One layer's result at a pixel. Shown is set when the tile's colour bits are nonzero, Value is
// the palette index with the palette bits added, and High is the map entry's priority bit 13.
struct ModelPix {
  bool Shown = false;
  uint8_t Value = 0;
  bool High = false;
};

class PPUModel {
 public:
  // Keeps references into the state and a pointer to its video memory, so registers changed after
  // construction are seen by later calls to Line.
  explicit PPUModel(const TSFCPPUState& s) : a_(s.P1), b_(s.P2), vram_(s.VRAM) {}
  virtual ~PPUModel() = default;

  // Output pixels (512) of line v, which the frame's mosaic counter reaches
  // as (v - 1) mod (size + 1).
  std::vector<uint32_t> Line(int v, int field = 0) {
    v_ = v;
    field_ = field;
    const int size = a_.MOSAIC >> 4;
    mc_ = (v - 1) % (size + 1);
    // Runs before the pixel loop because Sprite only looks through the sprites_ list built here.
    FindSprites();
    std::vector<uint32_t> out(512);
    const int mode = a_.BGMODE & 7;
    const bool hires = mode == 5 || mode == 6;
    // Modes 5 and 6 compute 512 separate pixels; every other mode computes 256 and writes each one
    // twice.
    for (int x = 0; x < (hires ? 512 : 256); x++) {
      uint32_t c = Pixel(x, hires);
      if (hires) {
        out[x] = c;
      } else {
        out[2 * x] = c;
        out[2 * x + 1] = c;
      }
    }
    return out;
  }

  int SliverCount() const { return slivers_; }

 protected:
  const TSFCPPU1Block& a_;
  const TSFCPPU2Block& b_;
  const uint8_t* vram_;
  int v_ = 0, field_ = 0, mc_ = 0, slivers_ = 0;
  std::vector<int> sprites_;

  // Video memory is stored as two planes: low bytes at 0 to 32767 and high bytes 32768 later. The
  // word address is cut to 15 bits.
  uint16_t Word(uint32_t w) const { return vram_[w & 0x7FFF] | (vram_[32768 + (w & 0x7FFF)] << 8); }

  // Bitplanes come in pairs from one word each: planes 0 and 1 are in word start+py, planes 2 and
  // 3 are eight words later, and so on. For a 4-bit tile with py = 3, that means words start+3 and
  // start+11.
  uint8_t TilePixel(uint32_t start, int bpp, int px, int py) const {
    uint8_t v = 0;
    for (int p = 0; p < bpp; p++) {
      uint16_t w = Word(start + py + 8 * (p / 2));
      uint8_t byte = (p & 1) ? w >> 8 : w & 0xFF;
      v |= ((byte >> (7 - px)) & 1) << p;
    }
    return v;
  }

  // BGSC bits 0 and 1 make the map 64 wide or 64 tall. A right-half column adds screen 1, and a
  // lower-half row adds screen 2 on a 64-wide map or screen 1 otherwise. For example, a 64x64 map
  // at row 40, column 5 uses screen 2, at word base + 2048 + 8*32 + 5.
  uint16_t MapEntry(int bg, uint32_t row, uint32_t col) const {
    const uint8_t sc = a_.BGSC[bg];
    const bool w64 = sc & 1, h64 = sc & 2;
    col %= w64 ? 64 : 32;
    row %= h64 ? 64 : 32;
    uint32_t screen = (col >= 32 ? 1 : 0) + (row >= 32 ? (w64 ? 2 : 1) : 0);
    return Word(((sc & 0xFC) << 8) + screen * 1024 + (row % 32) * 32 + col % 32);
  }

  // Bits per pixel for each mode and layer; 0 means the mode has no such layer.
  static int Depth(int mode, int bg) {
    static const int d[8][4] = {{2, 2, 2, 2}, {4, 4, 2, 0}, {4, 4, 0, 0}, {8, 4, 0, 0},
                                {8, 2, 0, 0}, {4, 2, 0, 0}, {4, 0, 0, 0}, {8, 0, 0, 0}};
    return d[mode][bg];
  }

  // BG1 and BG3 take the low nibble of their register, and BG2 and BG4 the high nibble, in steps
  // of 4096 words.
  uint32_t TileBase(int bg) const {
    uint8_t nba = bg < 2 ? a_.BG12NBA : a_.BG34NBA;
    return ((bg & 1) ? nba >> 4 : nba & 15) * 4096u;
  }

  // In mode 0 each layer also gets its own block of 32 palette entries, so BG3 with palette 2
  // gives 64 + 8 = 72.
  uint8_t PalBits(int mode, int bg, int bpp, uint16_t e) const {
    int pal = (e >> 10) & 7;
    if (bpp == 8) return 0;
    if (bpp == 4) return pal * 16;
    return pal * 4 + (mode == 0 ? bg * 32 : 0);
  }

  int MosaicX(int bg, int x, int block) const {
    if (!((a_.MOSAIC >> bg) & 1) || (a_.MOSAIC >> 4) == 0) return x;
    return x - x % block;
  }
  // The line a mosaicked layer shows on screen line `line`: the first line
  // of its block, counted by the frame's mosaic counter.
  virtual int MosaicSource(int line) const { return line - mc_; }
  int SourceLine(int bg, int line) const { return ((a_.MOSAIC >> bg) & 1) ? MosaicSource(line) : line; }

  ModelPix Finish(int mode, int bg, int bpp, uint16_t e, uint8_t colour) const {
    ModelPix p;
    p.Value = colour | PalBits(mode, bg, bpp, e);
    p.High = e & 0x2000;
    uint8_t bits = bpp == 2 ? 3 : bpp == 4 ? 15 : 255;
    // Only the colour bits decide transparency, not the palette bits added above.
    p.Shown = (colour & bits) != 0;
    return p;
  }

  // The priority comes from the entry drawn at x itself: the horizontal
  // mosaic copies colours only.
  ModelPix BG(int bg, int x) const {
    ModelPix p = BGRaw(bg, x, true);
    if (((a_.MOSAIC >> bg) & 1) && (a_.MOSAIC >> 4)) p.High = BGRaw(bg, x, false).High;
    return p;
  }

  ModelPix BGRaw(int bg, int x, bool mosaicX) const {
    const int mode = a_.BGMODE & 7;
    const int bpp = Depth(mode, bg);
    const uint32_t hofs = a_.BGOFS[bg * 2], vofs = a_.BGOFS[bg * 2 + 1];
    const bool big = a_.BGMODE & (0x10 << bg);
    const int block = (a_.MOSAIC >> 4) + 1;
    // Hires modes double the horizontal scroll and always use 16-pixel-wide tiles. With interlace
    // (SETINI bit 0), the vertical position is twice the line plus the field.
    if (mode == 5 || mode == 6) {
      int xs = mosaicX ? MosaicX(bg, x, 2 * block) : x;
      uint32_t X = 2 * hofs + xs;
      int vm = SourceLine(bg, v_);
      uint32_t Y = (b_.SETINI & 1) ? vofs + 2 * vm + field_ : vofs + vm;
      int ts = big ? 16 : 8;
      uint16_t e = MapEntry(bg, Y / ts, X / 16);
      int within = X % 16, py = Y % ts;
      if (e & 0x4000) within = 15 - within;
      if (e & 0x8000) py = ts - 1 - py;
      // Half-tiles past 8 pixels step the tile number by 1 across and by 16 down.
      uint32_t tile = (e & 0x3FF) + within / 8 + 16 * (py / 8);
      return Finish(mode, bg, bpp, e, TilePixel(TileBase(bg) + tile * bpp * 4, bpp, within % 8, py % 8));
    }
    const int xs = mosaicX ? MosaicX(bg, x, block) : x;
    // Offset-per-tile modes: column 0, the partly shown first column, keeps the plain scroll. Each
    // later column reads BG3 map row r3, where bit 13 (BG1) or bit 14 (BG2) says whether an entry
    // applies. Mode 2 has separate entries for H (row r3) and V (row r3+1). In mode 4 a single
    // entry's bit 15 chooses whether it replaces V or H.
    if (mode == 2 || mode == 4) {
      const uint32_t l = SourceLine(bg, v_);
      const int c = (xs + (hofs & 7)) / 8;
      uint32_t H = hofs, V = vofs + l;
      if (c > 0) {
        const uint16_t bit = bg == 0 ? 0x2000 : 0x4000;
        const bool big3 = a_.BGMODE & 0x40;
        const uint32_t r3 = a_.BGOFS[5] >> (big3 ? 4 : 3);
        H = hofs;
        V = vofs;
        if (mode == 2) {
          uint32_t col3 = (a_.BGOFS[4] >> 3) + (c - 1);
          uint16_t he = MapEntry(2, r3, col3), ve = MapEntry(2, r3 + 1, col3);
          if (he & bit) H = he;
          if (ve & bit) V = ve;
        } else {
          uint16_t e3 = MapEntry(2, r3, c - 1);
          if (e3 & bit) (e3 & 0x8000 ? V : H) = e3 & 0x1FFF;
        }
        H = (H + 8 * c) & 0xFFFF;
        V = (V + l) & 0xFFFF;
      }
      const uint32_t ts = big ? 16 : 8;
      uint16_t e = MapEntry(bg, V / ts, H / ts);
      uint32_t tile = e & 0x3FF;
      const bool hf = e & 0x4000, vf = e & 0x8000;
      if (big) {
        // For 16-pixel tiles, the flip picks the other 8-pixel half: XOR with 15 inverts the bit-3
        // test.
        if ((hf ? H ^ 15 : H) & 8) tile += 1;
        if ((vf ? V ^ 15 : V) & 8) tile += 16;
      }
      // The pixel within the tile comes from the screen x plus the fine scroll, not from the
      // replaced H.
      int px = (xs + (hofs & 7)) % 8, py = V & 7;
      if (hf) px = 7 - px;
      if (vf) py = 7 - py;
      return Finish(mode, bg, bpp, e, TilePixel(TileBase(bg) + tile * bpp * 4, bpp, px, py));
    }
    const uint32_t X = hofs + xs, Y = vofs + SourceLine(bg, v_);
    const int ts = big ? 16 : 8;
    uint16_t e = MapEntry(bg, Y / ts, X / ts);
    int px = X % ts, py = Y % ts;
    if (e & 0x4000) px = ts - 1 - px;
    if (e & 0x8000) py = ts - 1 - py;
    uint32_t tile = (e & 0x3FF) + px / 8 + 16 * (py / 8);
    return Finish(mode, bg, bpp, e, TilePixel(TileBase(bg) + tile * bpp * 4, bpp, px % 8, py % 8));
  }

  // Mode 7 value at screen x (BG1 mosaicked, BG2 not).
  uint8_t Mode7(int x, bool mosaic) const {
    auto s16 = [](uint16_t v) { return static_cast<int32_t>(static_cast<int16_t>(v)); };
    // s13 sign-extends a 13-bit value. reduce keeps 10 bits plus the sign in bit 12: for example,
    // 0x1005 gives 5 - 1024 = -1019.
    auto s13 = [](uint16_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) << 19) >> 19; };
    auto reduce = [](uint16_t d) { return (d & 0x1000) ? int32_t(d & 0x3FF) - 1024 : int32_t(d & 0x3FF); };
    const int32_t A = s16(a_.M7[0]), B = s16(a_.M7[1]), C = s16(a_.M7[2]), D = s16(a_.M7[3]);
    const int32_t dx = reduce(static_cast<uint16_t>(a_.M7[6] - a_.M7[4]));
    const int32_t dy = reduce(static_cast<uint16_t>(a_.M7[7] - a_.M7[5]));
    // M7SEL bit 1 flips the screen vertically, so the line number is mirrored within 0 to 255.
    int y = (v_ & 255) ^ ((a_.M7SEL & 2) ? 255 : 0);
    const bool mos = a_.MOSAIC & 3;
    if (mos) y = MosaicSource(y) & 255;
    int xs = x;
    if (mosaic && mos && (a_.MOSAIC >> 4)) xs = x - x % ((a_.MOSAIC >> 4) + 1);
    const int i = (a_.M7SEL & 1) ? 255 - xs : xs;
    // Fixed point with 8 fraction bits. The sums are done in unsigned arithmetic so that overflow
    // wraps instead of being undefined.
    const uint32_t sx = static_cast<uint32_t>(s13(a_.M7[4]) * 256 + A * dx + B * dy) + uint32_t(B) * y + uint32_t(A) * i;
    const uint32_t sy = static_cast<uint32_t>(s13(a_.M7[5]) * 256 + C * dx + D * dy) + uint32_t(D) * y + uint32_t(C) * i;
    const int32_t X = static_cast<int32_t>(sx) >> 8, Y = static_cast<int32_t>(sy) >> 8;
    // The fill mode comes from M7SEL bits 6-7. Mode 2 leaves pixels outside the 1024-pixel plane
    // transparent, mode 3 uses tile 0 there, and the other modes wrap around.
    const int fill = a_.M7SEL >> 6;
    const bool outside = X < 0 || X > 1023 || Y < 0 || Y > 1023;
    if (fill == 2 && outside) return 0;
    // The map is 128 by 128 tile numbers in the low plane. Tile pixels are in the high plane, 64
    // bytes to a tile.
    uint8_t t = (fill & 1) && outside ? 0 : vram_[((Y >> 3) & 127) * 128 + ((X >> 3) & 127)];
    return vram_[32768 + t * 64 + (Y & 7) * 8 + (X & 7)];
  }

  // ---- sprites ----
  int SpriteX(int n) const {
    // The x position has 9 bits: the OAM byte plus one bit from the high table. Values 256 to 511
    // stand for -256 to -1.
    int x = a_.OAM[n * 4] + 256 * ((a_.OAM[512 + n / 4] >> ((n % 4) * 2)) & 1);
    return x >= 256 ? x - 512 : x;
  }
  virtual void SpriteSize(int n, int& w, int& h) const {
    static const int sizes[8][2] = {{8, 16}, {8, 32}, {8, 64}, {16, 32}, {16, 64}, {32, 64}, {16, 32}, {16, 32}};
    // (widths; selections 6 and 7 are 16 wide small, 32 wide large)
    static const int heights[8][2] = {{8, 16}, {8, 32}, {8, 64}, {16, 32}, {16, 64}, {32, 64}, {32, 64}, {32, 32}};
    // The high table gives each sprite two bits; the second bit chooses the large size of the pair
    // selected by OBJSEL bits 5-7.
    int big = (a_.OAM[512 + n / 4] >> ((n % 4) * 2 + 1)) & 1;
    int sel = a_.OBJSEL >> 5;
    w = sizes[sel][big];
    h = heights[sel][big];
  }

  void FindSprites() {
    sprites_.clear();
    slivers_ = 0;
    const int l = (v_ - 1) & 255;
    // With OAMADDH bit 7 set, the search starts at sprite OAMADDL / 2 and wraps around through all
    // 128 sprites.
    int first = (a_.OAMADDH & 0x80) ? a_.OAMADDL >> 1 : 0;
    for (int k = 0; k < 128 && sprites_.size() < 32; k++) {
      int n = (first + k) & 127;
      int w, h;
      SpriteSize(n, w, h);
      int line = (l - a_.OAM[n * 4 + 1]) & 255;
      if (line >= h) continue;
      int x = SpriteX(n);
      // A sprite lying wholly left of the screen is skipped, except one at x = -256.
      if (x + w <= 0 && x != -256) continue;
      sprites_.push_back(n);
      slivers_ += w / 8;  // an upper bound of the slivers fetched
    }
  }

  // Word address of the tile in row `row` and column `col` of sprite n: the
  // tile number steps within its row of 16 and its table of 256.
  virtual uint32_t SpriteTile(int n, int row, int col) const {
    const uint8_t* e = &a_.OAM[n * 4];
    // Row and column steps wrap within 16. For example, with a name of 0x1E, row 1 and column 3,
    // the result is tile ((1+1)&15)<<4 | (14+3)&15 = 0x21.
    int tile = ((((e[2] >> 4) + row) & 15) << 4) | ((e[2] + col) & 15);
    // OBJSEL bits 0-2 set the base in steps of 8192 words. When the attribute's bit 0 is set, the
    // second table lies (OBJSEL bits 3-4, plus 1) * 4096 words further on.
    uint32_t base = (a_.OBJSEL & 7) * 8192 + ((e[3] & 1) ? ((a_.OBJSEL >> 3 & 3) + 1) * 4096 : 0);
    return base + tile * 16;
  }

  // Returns the first sprite in search order that has a nonzero pixel at x. The caller compares
  // its priority afterwards, so a sprite behind it with another priority stays hidden. The value
  // indexes CGRAM 128-255: 0x80 + palette * 16 + colour.
  bool Sprite(int x, uint8_t& value, int& pri) const {
    const int l = (v_ - 1) & 255;
    for (int n : sprites_) {
      int w, h;
      SpriteSize(n, w, h);
      int X = SpriteX(n);
      if (x < X || x >= X + w) continue;
      const uint8_t* e = &a_.OAM[n * 4];
      int px = x - X, line = (l - e[1]) & 255;
      if (e[3] & 0x40) px = w - 1 - px;
      if (e[3] & 0x80) line = h - 1 - line;
      uint8_t colour = TilePixel(SpriteTile(n, line / 8, px / 8), 4, px % 8, line % 8);
      if (!colour) continue;
      value = 0x80 + ((e[3] >> 1) & 7) * 16 + colour;
      pri = (e[3] >> 4) & 3;
      return true;
    }
    return false;
  }

  // ---- windows ----
  static bool InWindow(int l, int r, int x, bool invert) {
    // With l < r the window is l to r inclusive, and with l > r it is empty. With l == r it covers
    // one pixel, and only when l is between 8 and 247. Inverting covers everything outside an
    // ordinary range, or the whole line otherwise.
    if (!invert) return l < r ? (x >= l && x <= r) : (l == r && l >= 8 && l <= 247 && x == l);
    return l < r ? !(x >= l && x <= r) : true;
  }
  bool WindowHit(uint8_t sel, int logic, int x) const {
    // Bit 1 enables window 1 and bit 0 inverts it; bits 3 and 2 do the same for window 2. The
    // logic is used only when both windows are enabled.
    bool e1 = sel & 2, e2 = sel & 8;
    bool w1 = e1 && InWindow(a_.WH0, a_.WH1, x, sel & 1);
    bool w2 = e2 && InWindow(a_.WH2, a_.WH3, x, sel & 4);
    if (e1 && e2) {
      switch (logic) {
        case 0: return w1 || w2;
        case 1: return w1 && w2;
        case 2: return w1 != w2;
        default: return w1 == w2;
      }
    }
    return w1 || w2;
  }
  uint8_t Select(int layer) const {
    switch (layer) {
      case 0: return a_.W12SEL & 15;
      case 1: return a_.W12SEL >> 4;
      case 2: return a_.W34SEL & 15;
      case 3: return a_.W34SEL >> 4;
      case 4: return a_.WOBJSEL & 15;
      default: return a_.WOBJSEL >> 4;
    }
  }
  int Logic(int layer) const {
    if (layer < 4) return (a_.WBGLOG >> (2 * layer)) & 3;
    return layer == 4 ? a_.WOBJLOG & 3 : (a_.WOBJLOG >> 2) & 3;
  }
  bool Visible(int layer, bool sub, int x) const {
    uint8_t d = sub ? a_.TS : a_.TM, w = sub ? a_.TSW : a_.TMW;
    if (!((d >> layer) & 1)) return false;
    // The window masks the layer only when its TMW or TSW bit is set, and only at x values where
    // the window hits.
    if (!((w >> layer) & 1)) return true;
    return !WindowHit(Select(layer), Logic(layer), x);
  }
  // The colour window uses selection 5 (WOBJSEL high nibble) and WOBJLOG bits 2-3.
  bool ColourWindow(int x) const { return WindowHit(Select(5), Logic(5), x); }

  // ---- composition ----
  struct Col {
    int r, g, b;
  };
  static Col FromWord(uint16_t w) { return {w & 31, (w >> 5) & 31, (w >> 10) & 31}; }
  // Direct colour: bits 0-2 give red times 4, bits 3-5 give green times 4, and bits 6-7 give blue
  // times 8.
  Col Direct(uint8_t v) const { return {(v & 7) * 4, ((v >> 3) & 7) * 4, (v >> 6) * 8}; }

  // Layer codes: 0-3 OBJ priority n; 10 + bg*2 + (high?0:1); 20.. mode 7 forms.
  enum { kBG1H = 10, kBG1L = 11, kBG2H = 12, kBG2L = 13, kBG3H = 14, kBG3L = 15, kBG4H = 16, kBG4L = 17,
         kM7 = 20, kX1P = 21, kX2P = 22, kX1M = 23, kX2M = 24, kX2 = 25, kEnd = -1 };

  // Layers are listed front to back. In mode 1, BGMODE bit 3 moves BG3's high tiles to the very
  // front. Mode 7 with EXTBG (SETINI bit 6, and BG2 enabled on the screen being drawn) splits BG2
  // by bit 7 of its value.
  std::vector<int> Order(int mode, bool sub) const {
    const bool ext = (b_.SETINI & 0x40) && ((sub ? a_.TS : a_.TM) & 2);
    switch (mode) {
      case 0: return {3, kBG1H, kBG2H, 2, kBG1L, kBG2L, 1, kBG3H, kBG4H, 0, kBG3L, kBG4L};
      case 1:
        if (a_.BGMODE & 8) return {kBG3H, 3, kBG1H, kBG2H, 2, kBG1L, kBG2L, 1, 0, kBG3L};
        return {3, kBG1H, kBG2H, 2, kBG1L, kBG2L, 1, kBG3H, 0, kBG3L};
      case 6: return {3, kBG1H, 2, 1, kBG1L, 0};
      case 7:
        if (ext && !sub) return {3, kX1P, 2, kX2P, 1, kX1M, 0, kX2M};
        if (ext && sub) return {3, 2, kX1P, 1, kX1M, 0, kX2};
        return {3, 2, 1, kM7, 0};
      default: return {3, kBG1H, 2, kBG2H, 1, kBG1L, 0, kBG2L};
    }
  }

  // Finds the front layer: colour, layer index (0-3 BG, 4 OBJ), OBJ palette 4-7.
  bool Front(int x, bool hires, bool sub, Col& c, int& layer, bool& objHigh) const {
    const int mode = a_.BGMODE & 7;
    const int mx = hires ? x / 2 : x;
    const bool direct = b_.CGWSEL & 1;
    for (int code : Order(mode, sub)) {
      if (code < 4) {
        uint8_t v;
        int pri;
        // A sprite shows only at its own priority slot; when a sprite at another priority is the
        // one found first, this slot stays empty.
        if (Sprite(mx, v, pri) && pri == code && Visible(4, sub, mx)) {
          c = FromWord(b_.CGRAM[v]);
          layer = 4;
          // Palettes 4-7 (CGRAM 0xC0 and up) are the only sprite colours that take colour math.
          objHigh = v & 0x40;
          return true;
        }
        continue;
      }
      if (code >= kM7) {
        int bg = (code == kX2P || code == kX2M || code == kX2) ? 1 : 0;
        uint8_t v = Mode7(mx, bg == 0);
        if (!Visible(bg, sub, mx)) continue;
        bool shows;
        Col col;
        if (code == kM7 || code == kX2) {
          shows = v != 0;
          col = direct ? Direct(v) : FromWord(b_.CGRAM[v]);
        } else {
          if ((code == kX2P || code == kX2M) && direct) continue;
          // Plus forms show when bit 7 is set and some lower bit is nonzero (v > 0x80). Minus
          // forms need only the low 7 bits to be nonzero.
          shows = (code == kX1P || code == kX2P) ? v > 0x80 : (v & 0x7F) != 0;
          col = FromWord(b_.CGRAM[v & 0x7F]);
        }
        if (!shows) continue;
        c = col;
        layer = bg;
        objHigh = false;
        return true;
      }
      int bg = (code - 10) / 2;
      bool needHigh = ((code - 10) & 1) == 0;
      ModelPix p = BG(bg, x);
      if (!p.Shown || (needHigh && !p.High) || !Visible(bg, sub, mx)) continue;
      c = (Depth(mode, bg) == 8 && direct) ? Direct(p.Value) : FromWord(b_.CGRAM[p.Value]);
      layer = bg;
      objHigh = false;
      return true;
    }
    return false;
  }

  static bool FieldTest(int field, bool inside, bool clipSense) {
    // clipSense: true for the clip test (1 = outside), false for prevent (1 = inside allowed).
    switch (field) {
      // Field 0 is never or always, 1 is inside the colour window, 2 is outside it, and 3 is
      // always or never, depending on which test is asked for.
      case 0: return clipSense ? false : true;
      case 1: return clipSense ? !inside : inside;
      case 2: return clipSense ? inside : !inside;
      default: return clipSense ? true : false;
    }
  }

  virtual const uint8_t* BrightnessRow() const { return BrightnessTable[b_.INIDISP & 15]; }

  uint32_t Out(Col c) const {
    const uint8_t* row = BrightnessRow();
    // Components are clamped to 0-31 because colour math can push them outside that range.
    auto k = [](int v) { return v < 0 ? 0 : v > 31 ? 31 : v; };
    return (row[k(c.r)] << 16) | (row[k(c.g)] << 8) | row[k(c.b)];
  }

  Col Math(Col m, Col s, bool half) const {
    bool subtract = b_.CGADSUB & 0x80;
    Col r = subtract ? Col{m.r - s.r, m.g - s.g, m.b - s.b} : Col{m.r + s.r, m.g + s.g, m.b + s.b};
    if (half) {
      // Halving keeps negative sums at -1, so the clamp in Out turns them into 0.
      auto h = [](int v) { return v < 0 ? -1 : v / 2; };
      r = {h(r.r), h(r.g), h(r.b)};
    }
    return r;
  }

  uint32_t Pixel(int x, bool hires) const {
    const int mx = hires ? x / 2 : x;
    const bool inside = ColourWindow(mx);
    const int clip = b_.CGWSEL >> 6, prevent = (b_.CGWSEL >> 4) & 3;
    const Col backdrop = FromWord(b_.CGRAM[0]);
    const Col fixed = FromWord(b_.FixedColourWord);
    Col m;
    int layer;
    bool objHigh;
    const int mode = a_.BGMODE & 7;
    // Pseudo-hires (SETINI bit 3) in modes 0 and 1 averages the main and sub screens, and no add
    // or subtract is done here.
    if ((b_.SETINI & 8) && mode <= 1) {
      Col main{0, 0, 0};
      if (!FieldTest(clip, inside, true) && !Front(x, false, false, main, layer, objHigh)) main = backdrop;
      if (FieldTest(prevent, inside, false)) {
        Col s;
        if (!Front(x, false, true, s, layer, objHigh)) s = backdrop;
        main = {(main.r + s.r) / 2, (main.g + s.g) / 2, (main.b + s.b) / 2};
      }
      return Out(main);
    }
    if (FieldTest(clip, inside, true)) return Out({0, 0, 0});
    if (!Front(x, hires, false, m, layer, objHigh)) {
      m = backdrop;
      layer = 5;
      objHigh = false;
    }
    // Sprites with palettes 0-3 never take colour math. The backdrop uses CGADSUB bit 5, because
    // layer is set to 5 above.
    if ((layer == 4 && !objHigh) || !((b_.CGADSUB >> layer) & 1)) return Out(m);
    if (!FieldTest(prevent, inside, false)) return Out(m);
    const bool half = b_.CGADSUB & 0x40;
    // With CGWSEL bit 1 clear, the fixed colour is the math source.
    if (!(b_.CGWSEL & 2)) return Out(Math(m, fixed, half));
    Col s;
    int sl;
    bool sh;
    if (Front(x, hires, true, s, sl, sh)) return Out(Math(m, s, half));
    // When the sub screen is transparent here, the fixed colour is used without halving.
    return Out(Math(m, fixed, false));
  }
};

}  // namespace sfc_ppu_test
