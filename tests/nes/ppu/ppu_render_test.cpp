// The renderer: whole frames of a synthetic scene against a plain per-pixel
// model, sprite-0 hit, the eight-sprite limit, the left column, the address
// sequence that boards watch, and the bounds of the line output.
#include <vector>

#include "frame/crc32.h"
#include "nes/nes_palette.h"
#include "ppu_harness.h"

namespace ppu_test {
namespace {

constexpr int kRows = 240;

uint32_t FrameCRC() {
  uint32_t crc = 0;
  for (int row = 0; row < kRows; row++)
    crc = CRC32_Update(crc, reinterpret_cast<const uint8_t*>(FrameLines[row]), 256 * 4);
  return crc;
}

class PPURender : public PPUHarness {
 protected:
  // Runs from power-on to vertical blank, where the scene is set up.
  void ToVerticalBlank() { RunTo(245, 0); }

  // Runs the next frame up to its vertical blank: rows 0-238 then hold lines 1-239.
  void RenderFrame() {
    NextFrame();
    RunTo(241, 0);
  }

  void SetPalette(const uint8_t* colours) {
    for (int i = 0; i < 32; i++) NESPaletteRAM[i] = colours[i];
  }

  void SetScroll(uint8_t x, uint8_t y) {
    Read(2);
    Dots(3);
    Write(5, x);
    Dots(3);
    Write(5, y);
    Dots(3);
  }

  uint32_t Colour(uint32_t index) {
    return NESColourTable[((NESPaletteRAM[NESPaletteMirror[index & 31]] & NESPPUGreyMask) |
                           NESPPUEmphasis) & 0x1FF];
  }

  // What row `row` should show, computed pixel by pixel from memory, OAM and
  // the registers (no mid-frame changes). Row r shows line r + 1.
  std::vector<uint32_t> ModelRow(int row) {
    std::vector<uint32_t> out(256);
    int line = row + 1;
    uint16_t t = NESPPUTemp;
    int y = ((t >> 5) & 31) * 8 + ((t >> 12) & 7) + line;
    int ntY = (t >> 11) & 1;
    if (y >= 240) {
      y -= 240;
      ntY ^= 1;
    }
    // Sprites found on the line before, in OAM order, at most eight.
    std::vector<int> found;
    for (int n = 0; n < 64 && found.size() < 8; n++) {
      int r = row - NESOAM[4 * n];
      if (r >= 0 && r < NESPPUSpriteHeight) found.push_back(n);
    }
    for (int x = 0; x < 256; x++) {
      int xx = (t & 31) * 8 + (NESPPUScrollX & 7) + x;
      int ntX = (t >> 10) & 1;
      if (xx >= 256) {
        xx -= 256;
        ntX ^= 1;
      }
      uint32_t base = 0x2000 + ntY * 0x800 + ntX * 0x400;
      uint32_t tile = Memory[base + (y / 8) * 32 + xx / 8];
      uint32_t attr = Memory[base + 0x3C0 + (y / 32) * 8 + xx / 32];
      uint32_t palette = (attr >> (((y / 16) & 1) * 4 + ((xx / 16) & 1) * 2)) & 3;
      uint32_t pattern = NESPPUBGTable + tile * 16 + (y & 7);
      int bit = 7 - (xx & 7);
      uint32_t c = ((Memory[pattern] >> bit) & 1) | (((Memory[pattern + 8] >> bit) & 1) << 1);
      if (!(NESPPUMask & 0x08)) c = 0;
      uint32_t index = c ? palette * 4 + c : 0;

      if ((NESPPUMask & 0x10) && (x >= 8 || (NESPPUMask & 0x04))) {
        for (int n : found) {
          const uint8_t* s = NESOAM + 4 * n;
          int dx = x - s[3];
          if (dx < 0 || dx > 7) continue;
          int r = row - s[0];
          if (s[2] & 0x80) r = NESPPUSpriteHeight - 1 - r;
          uint32_t spriteTile = s[1];
          uint32_t table = NESPPUSpriteTable;
          if (NESPPUSpriteHeight == 16) {
            table = (spriteTile & 1) ? 0x1000 : 0;
            spriteTile = (spriteTile & 0xFE) + (r >> 3);
          }
          uint32_t address = table + spriteTile * 16 + (r & 7);
          int sbit = (s[2] & 0x40) ? dx : 7 - dx;
          uint32_t sc = ((Memory[address] >> sbit) & 1) | (((Memory[address + 8] >> sbit) & 1) << 1);
          if (!sc) continue;
          if (!c || !(s[2] & 0x20)) index = 0x10 + (s[2] & 3) * 4 + sc;
          break;  // the first opaque sprite decides, even when it is behind
        }
      }
      if (!(NESPPUMask & 0x02) && x < 8) index = 0;
      out[x] = Colour(index);
    }
    return out;
  }

  // A deterministic scene: 32 tiles of patterns, all four nametables with
  // their attributes, a palette and twelve sprites.
  void BuildScene() {
    uint32_t seed = 12345;
    auto next = [&seed]() {
      seed = seed * 1103515245u + 12345u;
      return static_cast<uint8_t>(seed >> 16);
    };
    for (int i = 0; i < 32 * 16; i++) Memory[i] = next();          // tiles at $0000
    for (int i = 0; i < 32 * 16; i++) Memory[0x1000 + i] = next(); // tiles at $1000
    for (int nt = 0; nt < 4; nt++) {
      for (int i = 0; i < 960; i++) Memory[0x2000 + nt * 0x400 + i] = next() & 31;
      for (int i = 960; i < 1024; i++) Memory[0x2000 + nt * 0x400 + i] = next();
    }
    const uint8_t palette[32] = {0x0F, 0x16, 0x2A, 0x12, 0x00, 0x21, 0x27, 0x38, 0x0F, 0x1C,
                                 0x2B, 0x3C, 0x0F, 0x05, 0x15, 0x25, 0x0F, 0x30, 0x11, 0x24,
                                 0x0F, 0x19, 0x29, 0x39, 0x0F, 0x06, 0x17, 0x28, 0x0F, 0x02,
                                 0x13, 0x23};
    SetPalette(palette);
    const uint8_t sprites[][4] = {
        {20, 3, 0x00, 10},   {24, 5, 0x41, 14},  {30, 7, 0x82, 100}, {30, 9, 0xC3, 104},
        {60, 11, 0x20, 40},  {61, 12, 0x01, 44}, {100, 13, 0x02, 250}, {150, 14, 0x63, 0},
        {150, 15, 0x00, 3},  {200, 16, 0xA0, 128}, {230, 17, 0x01, 200}, {238, 18, 0x02, 60},
    };
    for (int n = 0; n < 12; n++)
      for (int k = 0; k < 4; k++) NESOAM[4 * n + k] = sprites[n][k];
  }

  void ExpectFrameMatchesModel() {
    int bad = 0;
    for (int row = 0; row < 239 && bad < 5; row++) {
      std::vector<uint32_t> want = ModelRow(row);
      for (int x = 0; x < 256; x++) {
        if (FrameLines[row][x] != want[x]) {
          ADD_FAILURE() << "row " << row << " x " << x << ": got " << std::hex
                        << FrameLines[row][x] << " want " << want[x];
          bad++;
          break;
        }
      }
    }
  }
};

TEST_F(PPURender, FramesMatchThePixelModel) {
  struct Case {
    uint8_t ctrl, mask, scrollX, scrollY;
  };
  const Case cases[] = {
      {0x00, 0x1E, 0x2B, 0x3A},  // both tables at $0000, fine X 3, fine Y 2
      {0x19, 0x1E, 0xFF, 0xEF},  // nametable 1, BG at $1000, sprites at $1000, wraps
      {0x22, 0x18, 0x04, 0x00},  // 8x16 sprites, left column hidden
      {0x10, 0x1C, 0x80, 0x10},  // background hidden in the left column
      {0x08, 0x1A, 0x00, 0x70},  // sprites hidden in the left column
      {0x03, 0xEF, 0x41, 0x91},  // greyscale, all emphasis bits, no sprites
      {0x00, 0x14, 0x00, 0x00},  // sprites only
  };
  for (const Case& c : cases) {
    PowerUp(false);
    ToVerticalBlank();
    BuildScene();
    Write(0, c.ctrl);
    SetScroll(c.scrollX, c.scrollY);
    Write(1, c.mask);
    RenderFrame();
    SCOPED_TRACE(testing::Message() << "ctrl " << int(c.ctrl) << " mask " << int(c.mask));
    ExpectFrameMatchesModel();
  }
}

TEST_F(PPURender, SceneFramePinnedByCRC) {
  ToVerticalBlank();
  BuildScene();
  Write(0, 0x00);
  SetScroll(0x2B, 0x3A);
  Write(1, 0x1E);
  RenderFrame();
  uint32_t first = FrameCRC();
  RenderFrame();
  EXPECT_EQ(FrameCRC(), first);  // a still scene renders the same every frame
  EXPECT_EQ(first, 0x153BD5CBu) << std::hex << first;
}

class SpriteZeroHit : public PPURender {
 protected:
  // Background: solid tile 1 everywhere; sprite 0: solid tile 1 at (x, 100).
  bool HitWithSpriteAt(uint8_t x, uint8_t mask) {
    PowerUp(false);
    ToVerticalBlank();
    for (int i = 0; i < 8; i++) Memory[16 + i] = 0xFF;
    for (int i = 0x2000; i < 0x23C0; i++) Memory[i] = 1;
    NESOAM[0] = 100;
    NESOAM[1] = 1;
    NESOAM[2] = 0;
    NESOAM[3] = x;
    Write(1, mask);
    NextFrame();
    RunTo(100, 300);
    EXPECT_EQ(NESPPUStatus & 0x40, 0) << "hit before the sprite's first line";
    RunTo(102, 0);
    return (NESPPUStatus & 0x40) != 0;
  }
};

TEST_F(SpriteZeroHit, EdgesOfTheLine) {
  struct Case {
    uint8_t x, mask;
    bool hit;
  };
  const Case cases[] = {
      {254, 0x1E, true},  {255, 0x1E, false}, {0, 0x1E, true},  {100, 0x1E, true},
      {0, 0x18, false},   {0, 0x1C, false},   {0, 0x1A, false}, {4, 0x18, true},
      {100, 0x10, false},  // background off: nothing to hit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "x " << int(c.x) << " mask " << int(c.mask));
    EXPECT_EQ(HitWithSpriteAt(c.x, c.mask), c.hit);
  }
}

TEST_F(SpriteZeroHit, ClearedAtThePreRenderLine) {
  ASSERT_TRUE(HitWithSpriteAt(50, 0x1E));
  RunTo(260, 340);
  EXPECT_EQ(NESPPUStatus & 0x40, 0x40);
  Dots(1);
  EXPECT_EQ(NESPPUStatus & 0x40, 0);
}

TEST_F(PPURender, EightSpritesPerLine) {
  for (int count : {8, 9}) {
    PowerUp(false);
    ToVerticalBlank();
    for (int i = 0; i < 8; i++) Memory[16 + i] = 0xFF;  // tile 1: solid colour 1
    NESPaletteRAM[0] = 0x0F;
    NESPaletteRAM[17] = 0x30;
    for (int n = 0; n < count; n++) {
      NESOAM[4 * n] = 50;
      NESOAM[4 * n + 1] = 1;
      NESOAM[4 * n + 2] = 0;
      NESOAM[4 * n + 3] = static_cast<uint8_t>(16 + 20 * n);
    }
    Write(1, 0x1E);
    NextFrame();
    RunTo(49, 300);
    EXPECT_EQ(NESPPUStatus & 0x20, 0);
    RunTo(60, 0);
    SCOPED_TRACE(count);
    EXPECT_EQ((NESPPUStatus & 0x20) != 0, count == 9);
    RunTo(241, 0);
    uint32_t sprite = NESColourTable[0x30];
    uint32_t backdrop = NESColourTable[0x0F];
    for (int n = 0; n < count; n++)
      EXPECT_EQ(FrameLines[52][16 + 20 * n + 3], n < 8 ? sprite : backdrop) << "sprite " << n;
  }
}

TEST_F(PPURender, OverflowSearchReadsWithAGrowingOffset) {
  // Eight sprites on line 50; the ninth entry is out of range by its Y but
  // its tile byte reads as a Y in range once the search is past eight.
  ToVerticalBlank();
  for (int n = 0; n < 8; n++) NESOAM[4 * n] = 50;
  NESOAM[4 * 8] = 200;       // sprite 8: Y out of range (read at offset 0)
  NESOAM[4 * 9 + 1] = 49;    // sprite 9 read at offset 1: "Y" 49 is in range
  Write(1, 0x18);
  NextFrame();
  RunTo(51, 0);
  EXPECT_EQ(NESPPUStatus & 0x20, 0x20);
  // With that byte out of range as well, no overflow.
  PowerUp(false);
  ToVerticalBlank();
  for (int n = 0; n < 8; n++) NESOAM[4 * n] = 50;
  NESOAM[4 * 8] = 200;
  NESOAM[4 * 9 + 1] = 200;
  Write(1, 0x18);
  NextFrame();
  RunTo(51, 0);
  EXPECT_EQ(NESPPUStatus & 0x20, 0);
}

TEST_F(PPURender, RenderingOffShowsThePaletteEntryAtV) {
  ToVerticalBlank();
  NESPaletteRAM[0] = 0x0F;
  NESPaletteRAM[5] = 0x2A;
  SetAddress(0x3F05);
  NextFrame();
  RunTo(241, 0);
  for (int row : {0, 100, 238})
    for (int x : {0, 128, 255}) EXPECT_EQ(FrameLines[row][x], NESColourTable[0x2A]);
  SetAddress(0x2000);
  NextFrame();
  RunTo(241, 0);
  EXPECT_EQ(FrameLines[100][128], NESColourTable[0x0F]);
}

TEST_F(PPURender, SpritePatternFetchesRaiseA12EightTimesPerLine) {
  static std::vector<std::pair<int, uint32_t>> rises;
  static uint32_t previous;
  rises.clear();
  previous = 0;
  NESPPUAddressHook = [] {
    uint32_t a12 = (NESPPUBusAddress >> 12) & 1;
    if (a12 && !previous) rises.emplace_back(NESPPULine, NESPPUDot + 1);
    previous = a12;
  };
  ToVerticalBlank();
  Write(0, 0x08);  // sprites at $1000, background at $0000
  Write(1, 0x18);
  NextFrame();
  rises.clear();
  RunTo(3, 0);
  // Lines 0, 1 and 2: eight rises each, at dots 261, 269, ..., 317.
  ASSERT_EQ(rises.size(), 24u);
  for (size_t i = 0; i < rises.size(); i++) {
    EXPECT_EQ(rises[i].first, static_cast<int>(i / 8));
    EXPECT_EQ(rises[i].second, 261 + 8 * (i % 8));
  }
}

TEST_F(PPURender, LineOutputStaysInsideTheFrame) {
  for (int row = 0; row < kRows; row++)
    for (int x = 0; x < 256; x++) FrameLines[row][x] = 0x123456;
  for (int x = 0; x < 256; x++) NESLineColours[x] = 0xABCDEF;
  for (int row : {-2, -1, 239, 240, 1000}) NES_PPU_OutputLine(row);
  for (int row = 0; row < kRows; row++) ASSERT_EQ(FrameLines[row][0], 0x123456u) << row;
  NES_PPU_OutputLine(0);
  NES_PPU_OutputLine(238);
  EXPECT_EQ(FrameLines[0][255], 0xABCDEFu);
  EXPECT_EQ(FrameLines[238][0], 0xABCDEFu);
  EXPECT_EQ(FrameLines[239][0], 0x123456u);  // never written by the renderer
}

}  // namespace
}  // namespace ppu_test
