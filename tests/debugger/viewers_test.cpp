// The viewers' pictures from small states against golden PNGs in
// tests/fixtures/viewers (MORVANE_UPDATE_GOLDEN=1 writes them afresh, to be
// looked at once), the tools' lists, and that drawing every viewer every
// frame leaves the machines' frames and work RAM as they were.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <zlib.h>

#include "debugger/viewers.h"
#include "debugger/viewers_c64.h"
#include "debugger/viewers_sega.h"
#include "frame/bus.h"
#include "frame/video.h"
#include "loader/gamepak.h"
#include "sfc/sfc_ppu.h"
#include "shell/frameloop.h"
#include "shell/png.h"
#include "sega/smd/smd_vdp.h"
#include "sega/sms/sms_vdp.h"
#include "systems/c64/c64_map.h"
#include "systems/c64/c64_vic.h"
#include "systems/gb/dmg.h"
#include "tests/support/test_support.h"

using namespace testing_support;

namespace {

void ExpectGolden(const char* name, const std::vector<uint32_t>& pixels, int32_t width, int32_t height) {
  const std::string path = SourceFolder() + "/tests/fixtures/viewers/" + name + ".png";
  std::vector<const uint32_t*> rows;
  for (int32_t y = 0; y < height; y++) rows.push_back(pixels.data() + y * width);
  const char* update = std::getenv("MORVANE_UPDATE_GOLDEN");
  if (update && *update == '1') { ASSERT_TRUE(WritePNG(path, TPngBitmap{rows.data(), width, height})); }
  ASSERT_TRUE(FileExists(path)) << path;
  uint32_t w = 0, h = 0;
  const std::vector<uint8_t> data = CheckPng(ReadFile(path), w, h);
  ASSERT_EQ(w, static_cast<uint32_t>(width));
  ASSERT_EQ(h, static_cast<uint32_t>(height));
  int32_t differ = 0, first = -1;
  for (int32_t y = 0; y < height; y++) {
    const uint8_t* row = data.data() + static_cast<size_t>(y) * (1 + 3 * width);
    ASSERT_EQ(row[0], 0) << "filter of row " << y;
    for (int32_t x = 0; x < width; x++) {
      const uint32_t want = (row[1 + 3 * x] << 16) | (row[2 + 3 * x] << 8) | row[3 + 3 * x];
      if ((pixels[static_cast<size_t>(y * width + x)] & 0xFFFFFF) != want) {
        if (first < 0) first = y * width + x;
        differ++;
      }
    }
  }
  EXPECT_EQ(differ, 0) << name << ": first at x " << (first % width) << " y " << (first / width);
}

void RunFrames(int count) {
  for (int i = 0; i < count; i++) Main_RunFrame();
}

TEST(NESViewers, PatternsAndNameTablesOfTheDemo) {
  ASSERT_TRUE(GamePak_Load(SourceFolder() + "/demo/nes/nes-demo.nes"));
  RunFrames(30);
  std::vector<uint32_t> chr(kNESCHRWidth * kNESCHRHeight);
  Viewer_NESPatterns(chr.data());
  ExpectGolden("nes_chr", chr, kNESCHRWidth, kNESCHRHeight);
  std::vector<uint32_t> scr(kNESSCRWidth * kNESSCRHeight);
  Viewer_NESNameTables(scr.data());
  ExpectGolden("nes_scr", scr, kNESSCRWidth, kNESSCRHeight);
}

TEST(SFCViewers, PaletteOfACGRAMRamp) {
  ASSERT_TRUE(GamePak_Load(SourceFolder() + "/demo/sfc/sfc-demo.sfc"));
  for (uint32_t i = 0; i < 256; i++) {
    const uint32_t r = i & 31, g = (i >> 3) & 31, b = 31 - (i & 31);
    SFCPPU.P2.CGRAM[i] = static_cast<uint16_t>(r | (g << 5) | (b << 10));
  }
  uint32_t colours[256];
  Viewer_SFCColours(colours);
  EXPECT_EQ(colours[1], 0x0800F0u);      // red 1, green 0, blue 30
  EXPECT_EQ(colours[255], 0xF8F800u);    // red 31, green 31, blue 0
  std::vector<uint32_t> pal(kSFCPALWidth * kSFCPALHeight);
  Viewer_SFCPalette(pal.data());
  EXPECT_EQ(pal[8 * kSFCPALWidth + 8], colours[33]);  // band 1, swatch 1
  ExpectGolden("sfc_pal", pal, kSFCPALWidth, kSFCPALHeight);
}

// Sprites of sizes 8 and 16 with flips, a negative X, the priority rotation
// starting at sprite 4, 40 small sprites on one line (32 listed) and 20
// large ones on another (34 slivers of 40).
TEST(SFCViewers, SpritesWithSizesFlipsRotationAndLimits) {
  ASSERT_TRUE(GamePak_Load(SourceFolder() + "/demo/sfc/sfc-demo.sfc"));
  TSFCPPUState& s = SFCPPU;
  for (uint32_t w = 0; w < 0x2000; w++) {
    s.VRAM[w] = static_cast<uint8_t>(w * 7 + (w >> 4));
    s.VRAM[32768 + w] = static_cast<uint8_t>((w >> 3) ^ 0x5A);
  }
  for (uint32_t i = 0; i < 128; i++) s.P2.CGRAM[128 + i] = static_cast<uint16_t>((i & 31) | ((i >> 2) << 5) | ((31 - (i & 31)) << 10));
  s.P2.CGRAM[0] = 0x0C63;
  s.P1.OBJSEL = 0x00;  // 8x8 and 16x16, name base 0
  uint8_t* oam = s.P1.OAM;
  for (int i = 0; i < 128; i++) {
    oam[i * 4] = 0;
    oam[i * 4 + 1] = 0xF0;  // below the picture
    oam[i * 4 + 2] = 0;
    oam[i * 4 + 3] = 0;
  }
  std::memset(oam + 512, 0, 32);
  auto put = [&](int n, int x, int y, int tile, int attr, bool large) {
    oam[n * 4] = static_cast<uint8_t>(x);
    oam[n * 4 + 1] = static_cast<uint8_t>(y);
    oam[n * 4 + 2] = static_cast<uint8_t>(tile);
    oam[n * 4 + 3] = static_cast<uint8_t>(attr);
    const int bits = ((x >> 8) & 1) | (large ? 2 : 0);
    oam[512 + n / 4] = static_cast<uint8_t>(oam[512 + n / 4] | (bits << ((n & 3) * 2)));
  };
  put(4, 10, 20, 0x01, 0x00, false);
  put(5, 40, 20, 0x02, 0x40 | 0x02, true);   // flipped left-right
  put(6, 80, 20, 0x02, 0x80 | 0x04, true);   // flipped upside down
  put(7, 0x1FA, 60, 0x04, 0xC0 | 0x06, true);  // X of -6
  for (int i = 0; i < 40; i++) put(8 + i, 6 * i, 100, 0x10 + i, (i & 7) << 1, false);
  for (int i = 0; i < 20; i++) put(48 + i, 12 * i, 150, 0x20 + i, (i & 7) << 1, true);
  s.P1.OAMADDL = 8;  // rotation from sprite 4
  s.P1.OAMADDH = 0x80;
  const uint8_t listed = s.OBJListCount, cut = s.OBJLineCount;
  std::vector<uint32_t> spr(kSFCSPRWidth * kSFCSPRHeight);
  Viewer_SFCSprites(spr.data());
  EXPECT_EQ(s.OBJListCount, listed);  // the machine's own lists are untouched
  EXPECT_EQ(s.OBJLineCount, cut);
  uint32_t colours[256];
  Viewer_SFCColours(colours);
  // Line 100: sprites 8-39 listed, 40-47 dropped.
  bool last = false;
  for (int x = 6 * 31; x < 6 * 31 + 8; x++) last |= spr[100 * 256 + x] != colours[0];
  EXPECT_TRUE(last);
  for (int x = 6 * 31 + 8; x < 256; x++) EXPECT_EQ(spr[100 * 256 + x], colours[0]) << x;
  ExpectGolden("sfc_spr", spr, kSFCSPRWidth, kSFCSPRHeight);
}

TEST(DMGViewers, TilesInTheFourShades) {
  uint32_t shades[4];
  for (int i = 0; i < 4; i++) shades[i] = DMGShadeColors[i];
  const uint32_t fixed[4] = {0xE0F8D0, 0x88C070, 0x346856, 0x081820};
  for (int i = 0; i < 4; i++) DMGShadeColors[i] = fixed[i];
  std::vector<uint8_t> saved(VideoRAM, VideoRAM + 0x1800);
  for (uint32_t i = 0; i < 0x1800; i++) VideoRAM[i] = static_cast<uint8_t>((i * 37) ^ (i >> 4));
  std::vector<uint32_t> chr(kDMGCHRWidth * kDMGCHRHeight);
  Viewer_DMGTiles(chr.data());
  // Tile 0, row 0: plane bytes 0x00 and 0x25: value 2 where bit set in plane 1.
  EXPECT_EQ(chr[2], fixed[2]);
  EXPECT_EQ(chr[0], fixed[0]);
  ExpectGolden("dmg_chr", chr, kDMGCHRWidth, kDMGCHRHeight);
  std::copy(saved.begin(), saved.end(), VideoRAM);
  for (int i = 0; i < 4; i++) DMGShadeColors[i] = shades[i];
}

// A synthetic Mega Drive video memory: 64 colours, tiles with a pattern per
// tile number, plane maps and a sprite link list.
struct TSMDFixture {
  std::vector<uint8_t> vram = std::vector<uint8_t>(0x10000);
  uint32_t colours[64];
  TVDPViewInput in{};
  TSMDFixture() {
    for (uint32_t i = 0; i < 64; i++) colours[i] = ((i & 3) * 0x55u << 16) | (((i >> 2) & 3) * 0x55u << 8) | ((i >> 4) * 0x55u);
    for (uint32_t i = 0; i < 64; i++) in.Palette[i] = static_cast<uint8_t>(i);
    in.Colours = colours;
    in.VideoRAM = vram.data();
    in.VideoRAMSize = static_cast<uint32_t>(vram.size());
    for (uint32_t t = 0; t < 64; t++)  // tile t: a diagonal of colour t % 15 + 1 over colour 1
      for (uint32_t r = 0; r < 8; r++)
        for (uint32_t x = 0; x < 8; x++) {
          const uint8_t v = static_cast<uint8_t>(x == r || x == 0 ? t % 15 + 1 : (r == 7 ? 2 : 0));
          uint8_t& b = vram[t * 32 + r * 4 + x / 2];
          b = static_cast<uint8_t>((x & 1) ? (b & 0xF0) | v : (b & 0x0F) | (v << 4));
        }
  }
  void MapWord(uint32_t at, uint16_t w) {
    vram[at & 0xFFFF] = static_cast<uint8_t>(w >> 8);
    vram[(at + 1) & 0xFFFF] = static_cast<uint8_t>(w);
  }
};

TEST(SMDViewers, PlanesWithFlipsAndMapWidths) {
  TSMDFixture f;
  f.in.Registers[2] = 0x30;  // plane A at $C000
  f.in.Registers[4] = 0x07;  // plane B at $E000
  f.in.Registers[7] = 0x21;  // background: palette 2, colour 1
  f.in.Registers[16] = 0x01;  // 64 tiles
  for (uint32_t row = 0; row < 32; row++)
    for (uint32_t t = 0; t < 64; t++) {
      const uint16_t flips = static_cast<uint16_t>(((t & 1) ? 0x0800 : 0) | ((row & 1) ? 0x1000 : 0));
      f.MapWord(0xC000 + (row * 64 + t) * 2, static_cast<uint16_t>(flips | ((t & 3) << 13) | ((row + t) & 63)));
      f.MapWord(0xE000 + (row * 64 + t) * 2, static_cast<uint16_t>(0x2000 | (t & 63)));
    }
  std::vector<uint32_t> scr(kSMDSCRWidth * kSMDSCRHeight), code2(scr.size());
  Viewer_SMDPlanesOf(f.in, scr.data());
  f.in.Registers[16] = 0x02;  // not a width: drawn as 64 tiles
  Viewer_SMDPlanesOf(f.in, code2.data());
  EXPECT_EQ(scr, code2);
  ExpectGolden("smd_scr", scr, kSMDSCRWidth, kSMDSCRHeight);
}

TEST(SMDViewers, SpritesFollowTheLinkListWithLimits) {
  TSMDFixture f;
  f.in.Registers[5] = 0x78;  // sprite table at $F000
  auto sprite = [&](uint32_t n, int y, uint16_t size, uint32_t link, uint16_t attr, int x) {
    const uint32_t e = 0xF000 + n * 8;
    f.MapWord(e, static_cast<uint16_t>(y + 128));
    f.MapWord(e + 2, static_cast<uint16_t>((size << 8) | link));
    f.MapWord(e + 4, attr);
    f.MapWord(e + 6, static_cast<uint16_t>(x + 128));
  };
  sprite(0, 10, 0x05, 1, 0x0008, 20);          // 2 x 2 cells
  sprite(1, 14, 0x05, 2, 0x2808, 28);          // overlapping, flipped left-right, under sprite 0
  sprite(2, 40, 0x0F, 3, 0x5010, 100);         // 4 x 4 cells, flipped upside down
  for (uint32_t i = 0; i < 22; i++)            // 22 on line 100: 20 drawn
    sprite(3 + i, 100, 0x00, i == 21 ? 0 : 4 + i, static_cast<uint16_t>(i + 1), static_cast<int>(i) * 12);
  std::vector<uint32_t> spr(kSMDSPRWidth * kSMDSPRHeight);
  Viewer_SMDSpritesOf(f.in, spr.data());
  ExpectGolden("smd_spr", spr, kSMDSPRWidth, kSMDSPRHeight);
  // Sprites 3-19 on line 100 (after 0-2, which are not on it) are 20: the
  // 21st and 22nd are dropped.
  EXPECT_NE(spr[100 * kSMDSPRWidth + 19 * 12], 0u);
  EXPECT_EQ(spr[100 * kSMDSPRWidth + 20 * 12], 0u);
  EXPECT_EQ(spr[100 * kSMDSPRWidth + 21 * 12], 0u);

  // A table at $FE00: sprite 64's entry lies past $FFFF and wraps to $0000.
  f.in.Registers[5] = 0x7F;
  f.MapWord(0xFE02, 0x0040);  // sprite 0: 1 x 1 cell, link 64, off the picture
  f.MapWord(0xFE00, 0);
  f.MapWord(0x0000, 128 + 200);
  f.MapWord(0x0002, 0x0000);
  f.MapWord(0x0004, 0x0003);
  f.MapWord(0x0006, 128 + 50);
  Viewer_SMDSpritesOf(f.in, spr.data());
  EXPECT_EQ(spr[200 * kSMDSPRWidth + 50], f.colours[3 % 15 + 1]);
}

// A synthetic VIC-II view: screen at $0400, characters at $2000, bitmap at
// $2000, sprite data at $3000, 16 distinct colours.
uint8_t VICMemory[0x4000];
uint8_t VICRead(uint16_t address) { return VICMemory[address & 0x3FFF]; }
struct TC64Fixture {
  uint8_t colourRAM[1024];
  uint32_t colours[16];
  TVICViewInput in{};
  TC64Fixture() {
    for (uint32_t i = 0; i < 16; i++) colours[i] = (i * 0x10u << 16) | ((15 - i) * 0x11u << 8) | (i * 0x0Bu);
    for (uint32_t i = 0; i < 0x4000; i++) VICMemory[i] = static_cast<uint8_t>(i * 13 + (i >> 7));
    for (uint32_t i = 0; i < 1024; i++) colourRAM[i] = static_cast<uint8_t>(i * 5);
    in.Read = VICRead;
    in.ColourRAM = colourRAM;
    in.Colours = colours;
    in.Registers[0x11] = 0x1B;  // display on, scroll 3
    in.Registers[0x16] = 0x08;
    in.Registers[0x18] = 0x18;  // screen $0400, characters / bitmap $2000
    in.Registers[0x20] = 14;
    for (int i = 0; i < 4; i++) in.Registers[0x21 + i] = static_cast<uint8_t>(6 + i);
  }
};

TEST(C64Viewers, CharactersScreenModesAndSprites) {
  TC64Fixture f;
  std::vector<uint32_t> chr(kC64CHRWidth * kC64CHRHeight), scr(kC64SCRWidth * kC64SCRHeight);
  Viewer_C64CharactersOf(f.in, chr.data());
  ExpectGolden("c64_chr", chr, kC64CHRWidth, kC64CHRHeight);
  // Character 1, row 0 is the byte at $2008.
  EXPECT_EQ(chr[8], f.colours[(VICMemory[0x2008] >> 7) & 1]);

  Viewer_C64ScreenOf(f.in, scr.data());
  ExpectGolden("c64_scr", scr, kC64SCRWidth, kC64SCRHeight);
  auto cellColour = [&](uint32_t cell) { return f.colourRAM[cell] & 15u; };
  auto expectPixel = [&](int x, int y, uint32_t colour, const char* what) {
    EXPECT_EQ(scr[y * kC64SCRWidth + x], f.colours[colour]) << what << " at " << x << "," << y;
  };
  {
    const uint8_t ch = VICMemory[0x0400], bits = VICMemory[0x2000 + ch * 8];
    expectPixel(0, 0, (bits & 0x80) ? cellColour(0) : 6, "standard text");
  }
  f.in.Registers[0x11] = 0x1C;  // scroll 4: the first line shows the background
  f.in.Registers[0x16] = 0x0A;  // horizontal scroll 2
  Viewer_C64ScreenOf(f.in, scr.data());
  expectPixel(100, 0, 6, "scrolled down");
  expectPixel(1, 50, 6, "scrolled right");
  f.in.Registers[0x11] = 0x5B;  // extended background colours
  f.in.Registers[0x16] = 0x08;
  Viewer_C64ScreenOf(f.in, scr.data());
  {
    const uint8_t ch = VICMemory[0x0400], bits = VICMemory[0x2000 + (ch & 63) * 8];
    expectPixel(0, 0, (bits & 0x80) ? cellColour(0) : 6u + (ch >> 6), "extended colour text");
  }
  f.in.Registers[0x11] = 0x3B;  // standard bitmap
  Viewer_C64ScreenOf(f.in, scr.data());
  {
    const uint8_t screen = VICMemory[0x0400], bits = VICMemory[0x2000];
    expectPixel(0, 0, (bits & 0x80) ? screen >> 4 : screen & 15, "bitmap");
  }
  f.in.Registers[0x16] = 0x18;  // multicolour bitmap
  Viewer_C64ScreenOf(f.in, scr.data());
  {
    const uint8_t screen = VICMemory[0x0400], pair = VICMemory[0x2000] >> 6;
    const uint32_t want[4] = {6, static_cast<uint32_t>(screen >> 4), static_cast<uint32_t>(screen & 15), cellColour(0)};
    expectPixel(0, 0, want[pair], "multicolour bitmap");
    expectPixel(1, 0, want[pair], "multicolour bitmap, doubled pixel");
  }
  f.in.Registers[0x11] = 0x0B;  // display off: the border colour
  Viewer_C64ScreenOf(f.in, scr.data());
  expectPixel(160, 100, 14, "display off");

  f.in.Registers[0x11] = 0x1B;
  f.in.Registers[0x15] = 0x07;  // sprites 0-2
  for (int i = 0; i < 3; i++) VICMemory[0x07F8 + i] = static_cast<uint8_t>(0xC0 + i);  // data at $3000
  f.in.Registers[0x00] = 24 + 10;
  f.in.Registers[0x01] = 50 + 10;
  f.in.Registers[0x02] = 24 + 20;
  f.in.Registers[0x03] = 50 + 20;  // overlaps sprite 0: sprite 0 stays on top
  f.in.Registers[0x04] = 10;       // partly left of the image
  f.in.Registers[0x05] = 50 + 120;
  f.in.Registers[0x1D] = 0x02;  // sprite 1 double width
  f.in.Registers[0x17] = 0x04;  // sprite 2 double height
  f.in.Registers[0x1C] = 0x04;  // sprite 2 multicolour
  f.in.Registers[0x25] = 3;
  f.in.Registers[0x26] = 4;
  for (int i = 0; i < 3; i++) f.in.Registers[0x27 + i] = static_cast<uint8_t>(9 + i);
  std::vector<uint32_t> spr(kC64SPRWidth * kC64SPRHeight);
  Viewer_C64SpritesOf(f.in, spr.data());
  ExpectGolden("c64_spr", spr, kC64SPRWidth, kC64SPRHeight);
  f.in.Registers[0x11] = 0x0B;
  Viewer_C64SpritesOf(f.in, spr.data());
  EXPECT_EQ(spr[20 * kC64SPRWidth + 20], f.colours[0]);
}

TEST(SegaViewers, PaletteSwatches) {
  TSMDFixture f;
  std::vector<uint32_t> sms(kSMSPALWidth * kSMSPALHeight), smd(kSMDPALWidth * kSMDPALHeight);
  Viewer_SMSPaletteOf(f.in, sms.data());
  Viewer_SMDPaletteOf(f.in, smd.data());
  EXPECT_EQ(sms[8], f.colours[1]);
  EXPECT_EQ(sms[31 * kSMSPALWidth + 255], f.colours[31]);
  EXPECT_EQ(smd[4], f.colours[1]);
  EXPECT_EQ(smd[255], f.colours[63]);
  f.in.Palette[1] = 0x45;  // and 63
  Viewer_SMDPaletteOf(f.in, smd.data());
  EXPECT_EQ(smd[4], f.colours[5]);
}

// The window's routines draw the running machine: the records are filled
// from the video chips before each picture.
TEST(SegaViewers, RecordsComeFromTheRunningMachine) {
  TempFolders folders;  // the demo keeps a battery file beside the image
  WriteFile(folders.Path("demo.sms"), ReadFile(SourceFolder() + "/demo/sms/sms-demo.sms"));
  ASSERT_TRUE(GamePak_Load(folders.Path("demo.sms")));
  for (int f = 0; f < 30; f++) Main_RunFrame();
  std::vector<uint32_t> sms(kSMSPALWidth * kSMSPALHeight);
  Viewer_SMSPalette(sms.data());
  EXPECT_EQ(0, std::memcmp(SMSViewInput.Registers, SMSVDP.Reg, sizeof(SMSVDP.Reg)));
  EXPECT_EQ(SMSViewInput.VideoRAMSize, 0x4000u);
  bool coloured = false;
  for (uint32_t i = 0; i < 32; i++) {
    EXPECT_EQ(sms[i * 8], ColorTable[SMS_VDP_ReadCRAM(static_cast<uint8_t>(i)) & 63]) << "entry " << i;
    coloured |= sms[i * 8] != 0;
  }
  EXPECT_TRUE(coloured);

  ASSERT_TRUE(GamePak_Load(SourceFolder() + "/demo/smd/smd-demo.md"));
  for (int f = 0; f < 30; f++) Main_RunFrame();
  std::vector<uint32_t> smd(kSMDPALWidth * kSMDPALHeight);
  Viewer_SMDPalette(smd.data());
  EXPECT_EQ(0, std::memcmp(SMDViewInput.Registers, SMDVDP.Reg, sizeof(SMDVDP.Reg)));
  EXPECT_EQ(SMDViewInput.VideoRAMSize, kSMDVRAMSize);
  coloured = false;
  for (uint32_t i = 0; i < 64; i++) {
    EXPECT_EQ(smd[i * 4], SMD_VDP_ColourOf(SMDVDP.CRAM[i])) << "entry " << i;
    coloured |= smd[i * 4] != 0;
  }
  EXPECT_TRUE(coloured);
}

TEST(C64Viewers, RecordComesFromTheRunningMachine) {
  ASSERT_TRUE(GamePak_Load(SourceFolder() + "/demo/c64/c64-demo.crt"));
  for (int f = 0; f < 60; f++) Main_RunFrame();
  std::vector<uint32_t> scr(kC64SCRWidth * kC64SCRHeight);
  Viewer_C64Screen(scr.data());
  for (uint32_t r : {0x11u, 0x16u, 0x18u, 0x20u, 0x21u})
    EXPECT_EQ(C64ViewInput.Registers[r], C64_VIC_PeekRegister(r)) << "register " << r;
  EXPECT_EQ(C64ViewInput.ColourRAM, VideoRAM);
  EXPECT_EQ(C64ViewInput.Colours, ColorTable);
  // The screen's first cell is drawn from the machine's own screen memory.
  const uint16_t screen = C64_VIC_ScreenAddress(0);
  EXPECT_EQ(C64ViewInput.Read(screen), C64_VIC_ReadByte(screen));
  // A background colour written by the processor shows in the next picture.
  DataBus = 5;
  C64_IOWriteTable[0](0xD021);
  Viewer_C64Screen(scr.data());
  EXPECT_EQ(C64ViewInput.Registers[0x21] & 15, 5);
  uint32_t background = 0;
  for (uint32_t p : scr) background += p == ColorTable[5];
  EXPECT_GT(background, 0u);
}

TEST(ViewerTools, MonitorShowsEverySixtiethCall) {
  TMonitor m;
  std::string line;
  uint32_t counter = 0xFFFF0000u;  // the counter wraps
  m.Previous = counter;
  for (int i = 1; i < 60; i++) EXPECT_FALSE(Viewer_MonitorStep(m, counter += 17000, line));
  EXPECT_TRUE(Viewer_MonitorStep(m, counter += 17000, line));
  EXPECT_EQ(line, "SDSP\t1.02MHZ");
  EXPECT_FALSE(Viewer_MonitorStep(m, counter, line));
}

TEST(ViewerTools, ModulesAndCookiesOfTheNESDemo) {
  ASSERT_TRUE(GamePak_Load(SourceFolder() + "/demo/nes/nes-demo.nes"));
  const std::vector<std::string> modules = Viewer_Modules();
  ASSERT_FALSE(modules.empty());
  for (const std::string& m : modules) EXPECT_LE(m.size(), 16u);
  const std::vector<std::string> cookies = Viewer_Cookies();
  bool wram = false;
  for (const std::string& c : cookies) wram |= c == "WRAM\t2048";
  EXPECT_TRUE(wram);
}

// Every viewer drawn after every frame: the frames and work RAM are those of
// a run without them.
TEST(ViewerTools, DrawingChangesNoFrame) {
  using TDraw = void (*)(uint32_t*);
  struct TCase {
    const char* Demo;
    std::vector<TDraw> Viewers;  // the loaded machine's viewers (others are not shown)
  };
  const std::vector<TDraw> nesAndSFC = {Viewer_NESPatterns, Viewer_NESNameTables, Viewer_SFCPalette,
                                        Viewer_SFCSprites, Viewer_DMGTiles};
  const TCase cases[] = {
      {"/demo/nes/nes-demo.nes", nesAndSFC},
      {"/demo/sfc/sfc-demo.sfc", nesAndSFC},
      {"/demo/sms/sms-demo.sms", {Viewer_SMSPalette}},
      {"/demo/smd/smd-demo.md", {Viewer_SMDPalette, Viewer_SMDPlanes, Viewer_SMDSprites}},
      {"/demo/c64/c64-demo.crt", {Viewer_C64Characters, Viewer_C64Screen, Viewer_C64Sprites}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Demo);
    std::vector<uint32_t> crcs[2];
    std::vector<uint8_t> ram[2];
    for (int pass = 0; pass < 2; pass++) {
      // Each pass on a fresh copy: the Master System demo counts its starts
      // in the battery file beside the image.
      TempFolders folders;
      const std::string copy = folders.Path(std::string(c.Demo).substr(std::string(c.Demo).rfind('/') + 1));
      WriteFile(copy, ReadFile(SourceFolder() + c.Demo));
      ASSERT_TRUE(GamePak_Load(copy));
      std::vector<uint32_t> image(kSMDSCRWidth * kSMDSCRHeight);
      for (int f = 0; f < 90; f++) {
        Main_RunFrame();
        uLong crc = crc32(0, nullptr, 0);
        for (int32_t y = 0; y < FrameHeight; y++)
          crc = crc32(crc, reinterpret_cast<const Bytef*>(FrameLines[y]), static_cast<uInt>(FrameWidth * 4));
        crcs[pass].push_back(static_cast<uint32_t>(crc));
        if (pass == 1) {
          for (TDraw draw : c.Viewers) draw(image.data());
          Viewer_Modules();
          Viewer_Cookies();
        }
      }
      ram[pass].assign(WorkRAM, WorkRAM + kWorkRAMSize);
    }
    EXPECT_EQ(crcs[0], crcs[1]);
    EXPECT_EQ(ram[0], ram[1]);
  }
}

}  // namespace
