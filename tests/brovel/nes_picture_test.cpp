// Super Brovel's NES-mode picture unit (BrovelNESPicture): its registers
// and ports, sprite DMA, the background with its scrolls, attributes and
// name tables, the sprites with their limits, flips and sprite 0, the
// blank line, pattern memory written by the program, and our NES demo
// running on the machine through the runner.
#include <cstring>
#include <string>
#include <vector>

#include "bench/runner_harness.h"
#include "brovel/core/cpu.h"
#include "brovel/core/dma.h"
#include "brovel/core/io.h"
#include "brovel/core/state_file.h"
#include "tests/brovel/nes_fixture.h"

namespace brovel_nes_test {
namespace {

// 32 palette bytes of 32 different colours.
constexpr uint8_t kPalette[32] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
                                  0x0B, 0x0C, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18,
                                  0x19, 0x1A, 0x1B, 0x1C, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26};

class BrovelNESPicture : public NesTest {
 protected:
  // An image without CHR-ROM (so the patterns are the test's), mirroring
  // from flags6, with the palette above and four tiles: 1, 2, 3 solid in
  // their colour, 4 colour 3 in its leftmost column only, and tiles 2 and
  // 3 of the $1000 table (the two halves of a 16-line sprite) solid in
  // colours 1 and 2.
  void LoadPicture(uint8_t flags6 = 0) {
    Load(NesImage(0, 1, 0, flags6));
    uint8_t* m = NesPpuRegs.Memory;
    for (int r = 0; r < 8; r++) {
      m[0x10 + r] = 0xFF;
      m[0x28 + r] = 0xFF;
      m[0x30 + r] = m[0x38 + r] = 0xFF;
      m[0x40 + r] = m[0x48 + r] = 0x80;
      m[0x1020 + r] = 0xFF;
      m[0x1038 + r] = 0xFF;
    }
    Picture_DecodePatterns();
    for (int i = 0; i < 32; i++) m[0x3F00 + i] = kPalette[i];
    NesPpuRegs.PaletteDirty = 1;
  }
  // Line n drawn into rows 0 and 1 of the frame.
  static void Draw(uint16_t line) {
    GFX.FrameRow = 0;
    Bus.VCounter = line;
    FrameLoop.LineRenderer();
  }
  // The colour-cache entry pixel x of the drawn line shows (32: black),
  // or -1; every pixel stands twice in both rows of its line.
  static int Entry(int x) {
    const uint8_t* p = GFX.FrameRows[0] + 6 * x;
    if (std::memcmp(p, p + 3, 3) != 0 || std::memcmp(GFX.FrameRows[1] + 6 * x, p, 6) != 0) return -1;
    const uint32_t rgb = static_cast<uint32_t>(p[2] << 16 | p[1] << 8 | p[0]);
    if (rgb == 0) return 32;  // no palette byte here is black
    for (int i = 0; i < 32; i++)
      if (kNesColours[kPalette[i]] == rgb) return i;
    return -1;
  }
  static void Sprite(int n, uint8_t y, uint8_t tile, uint8_t attributes, uint8_t x) {
    uint8_t* s = NesPpuRegs.SpriteMemory + 4 * n;
    s[0] = y;
    s[1] = tile;
    s[2] = attributes;
    s[3] = x;
    NesPpuRegs.SpriteDirty = 1;
  }
  static void Scroll(uint8_t x, uint8_t y) {
    BusWrite(0x2005, x);
    BusWrite(0x2005, y);
  }
};

// ---- registers ----

TEST_F(BrovelNESPicture, StatusReadClearsTheToggleAndTheVBlankFlag) {
  LoadPicture();
  IO.RDNMI = 0x82;
  NesPpuRegs.Status = 0x40;
  BusWrite(0x2005, 10);  // first write: the toggle is now set
  EXPECT_EQ(BusRead(0x2002), 0xC0);
  EXPECT_EQ(Bus.OpenBusValue, 0xC0);
  EXPECT_EQ(IO.RDNMI, 1);
  EXPECT_EQ(BusRead(0x2002), 0x40);
  BusWrite(0x2005, 20);  // scroll X again
  EXPECT_EQ(NesPpuRegs.ScrollX, 20);
  EXPECT_EQ(NesPpuRegs.ScrollY, 0);
  BusWrite(0x2005, 0xF8);
  EXPECT_EQ(NesPpuRegs.VScroll, -8);
  // The debugger's read leaves flag and toggle alone.
  IO.RDNMI = 0x80;
  EXPECT_EQ(BUS_PeekByte(0, 0x2002), 0xC0);
  EXPECT_EQ(IO.RDNMI, 0x80);
}

TEST_F(BrovelNESPicture, DataPortReadsAreOneBehindAlsoForThePalette) {
  LoadPicture(1);  // vertical: $2800 is $2000
  NesPpuRegs.Memory[0x2005] = 0x41;
  NesPpuRegs.Memory[0x3F05] = 0x21;
  NesPpuRegs.Memory[0x3F06] = 0x22;
  NesPpuRegs.ReadBuffer = 0x99;
  PutPicture(0x3F05, {});
  EXPECT_EQ(BusRead(0x2007), 0x99);
  EXPECT_EQ(BusRead(0x2007), 0x21);
  EXPECT_EQ(BusRead(0x2007), 0x22);
  PutPicture(0x2805, {});
  BusRead(0x2007);
  EXPECT_EQ(BusRead(0x2007), 0x41);
  EXPECT_EQ(NesPpuRegs.Address, 0x2807);
  // Increment 32 with control bit 2.
  BusWrite(0x2000, 0x04);
  PutPicture(0x2000, {1, 2});
  EXPECT_EQ(Pic(0x2000), 1);
  EXPECT_EQ(Pic(0x2020), 2);
}

TEST_F(BrovelNESPicture, PaletteEntry10IsEntry0) {
  LoadPicture();
  PutPicture(0x3F10, {0x30});
  EXPECT_EQ(Pic(0x3F00), 0x30);
  EXPECT_EQ(Pic(0x3F10), kPalette[16]);
  for (uint16_t at : {0x3F14, 0x3F18, 0x3F1C}) {
    PutPicture(at, {0x3D});
    EXPECT_EQ(Pic(at), 0x3D);
    EXPECT_EQ(Pic(static_cast<uint16_t>(at - 0x10)), kPalette[at - 0x3F10]);
  }
  EXPECT_EQ(Picture_MappedAddress(0x7F10, true), 0x3F00);
  EXPECT_EQ(Picture_MappedAddress(0x3F10, false), 0x3F10);
}

TEST_F(BrovelNESPicture, ControlMaskAndSpriteMemoryPorts) {
  LoadPicture();
  BusWrite(0x2000, 0xBE);
  EXPECT_EQ(BusRead(0x2000), 0xBE);
  EXPECT_EQ(IO.NMITIMEN & 0x80, 0x80);
  EXPECT_EQ(NesPpuRegs.NameTableSelect, 0x28);
  EXPECT_EQ(NesPpuRegs.Increment, 32);
  EXPECT_EQ(NesPpuRegs.SpriteTable, 1);
  EXPECT_EQ(NesPpuRegs.BackgroundTable, 1);
  EXPECT_EQ(NesPpuRegs.SpriteHeight, 16);
  EXPECT_EQ(NesPpuRegs.TileMask, 0xFFEF);
  EXPECT_EQ(NesPpuRegs.RowFlipMask, 15);
  BusWrite(0x2000, 0x00);
  EXPECT_EQ(IO.NMITIMEN & 0x80, 0);

  BusWrite(0x2001, 0x10);
  EXPECT_EQ(FrameLoop.LineRenderer, &Picture_RenderLine);
  EXPECT_EQ(NesPpuRegs.BackgroundClip, 8);
  BusWrite(0x2001, 0x06);
  EXPECT_EQ(FrameLoop.LineRenderer, &Picture_BlankLine);
  EXPECT_EQ(NesPpuRegs.BackgroundClip, 0);
  EXPECT_EQ(NesPpuRegs.SpriteClip, 0);

  BusWrite(0x2003, 0xFE);
  for (uint8_t v : {1, 2, 3}) BusWrite(0x2004, v);
  EXPECT_EQ(NesPpuRegs.SpriteMemory[0xFF], 2);
  EXPECT_EQ(NesPpuRegs.SpriteMemory[0x00], 3);
  BusWrite(0x2003, 0xFE);
  EXPECT_EQ(BusRead(0x2004), 1);
  EXPECT_EQ(BusRead(0x2003), 0xFF);
  EXPECT_EQ(BusRead(0x2006), 0);
}

TEST_F(BrovelNESPicture, Page40StubsAndSpriteDma) {
  LoadPicture();
  BusWrite(0x4000, 0x3F);
  BusWrite(0x4013, 0x13);
  BusWrite(0x4015, 0x0F);
  EXPECT_EQ(NesPpuRegs.Stubs[0], 0x3F);
  EXPECT_EQ(NesPpuRegs.Stubs[19], 0x13);
  EXPECT_EQ(BusRead(0x4015), 0x0F);
  Bus.OpenBusValue = 0x5C;
  EXPECT_EQ(BusRead(0x4001), 0x5C);
  EXPECT_EQ(Bus.SysPageRead[0x40], &Picture_ReadPage40);

  // $4014: 256 steps of the line runner, each one byte of page 2 (work
  // RAM) through $2004, from the sprite address on.
  for (int i = 0; i < 256; i++) BusWrite(static_cast<uint16_t>(0x0200 + i), static_cast<uint8_t>(i ^ 0xA5));
  BusWrite(0x2003, 0x10);
  BusWrite(0x4014, 0x02);
  EXPECT_EQ(IO.MDMAEN, 1);
  for (int i = 0; i < 255; i++) DMA.DmaContinuation();
  EXPECT_EQ(IO.MDMAEN, 1);
  DMA.DmaContinuation();
  EXPECT_EQ(IO.MDMAEN, 0);
  EXPECT_EQ(NesPpuRegs.SpriteMemory[0x10], 0xA5);
  EXPECT_EQ(NesPpuRegs.SpriteMemory[0x0F], 0xFF ^ 0xA5);

  // The line runner runs it in place of instructions: the program waits.
  Common_ZeroBytes(NesPpuRegs.SpriteMemory, 256);
  BusWrite(0x4014, 0x02);
  Bus.VCounter = 100;
  LineClock = 0;
  Main_RunLine();
  EXPECT_EQ(IO.MDMAEN, 0);
  EXPECT_EQ(NesPpuRegs.SpriteMemory[0x10], 0xA5);
}

TEST_F(BrovelNESPicture, ResetKeepsPatternsAndMirroring) {
  LoadPicture(1);
  BusWrite(0x2000, 0x80);
  BusWrite(0x2001, 0x1E);
  PutPicture(0x2001, {7});
  BusWrite(0x2003, 5);
  BusWrite(0x2004, 9);
  BusWrite(0x4015, 1);
  FrameLoop.LastVisibleLine = 239;
  const uint8_t tile = Pic(0x0010);
  IO.MDMAEN = 1;  // as an earlier image's transfer may have left them
  IO.HDMAEN = 0xFF;
  Picture_Reset();
  EXPECT_EQ(IO.MDMAEN, 0);
  EXPECT_EQ(IO.HDMAEN, 0);
  EXPECT_EQ(NesPpuRegs.Control, 0);
  EXPECT_EQ(NesPpuRegs.Mask, 0);
  EXPECT_EQ(NesPpuRegs.SpriteMemory[5], 0);
  EXPECT_EQ(NesPpuRegs.Stubs[20], 0);
  EXPECT_EQ(Pic(0x2001), 0);
  EXPECT_EQ(Pic(0x3F01), 0);
  EXPECT_EQ(Pic(0x0010), tile);
  EXPECT_EQ(NesPpuRegs.NameTableMask, 0x27FF);
  EXPECT_EQ(IO.NMITIMEN, 0);
  EXPECT_EQ(FrameLoop.LastVisibleLine, 224);
  EXPECT_EQ(FrameLoop.LineRenderer, &Picture_BlankLine);
  EXPECT_EQ(NesPpuRegs.Increment, 1);
  EXPECT_EQ(NesPpuRegs.SpriteHeight, 8);
}

// ---- the background ----

TEST_F(BrovelNESPicture, BackgroundTilesAttributesAndHorizontalScroll) {
  LoadPicture(1);  // vertical: tiles 32-63 from $2400
  uint8_t* m = NesPpuRegs.Memory;
  for (int c = 0; c < 32; c++) m[0x2000 + c] = static_cast<uint8_t>(c % 3 + 1);
  m[0x23C0] = 0xE4;  // columns 0-1 palette 0, 2-3 palette 1; rows 2-3: 2 and 3
  m[0x2040] = 1;     // row 2, column 0
  m[0x2400] = 3;
  m[0x27C0] = 0x03;
  BusWrite(0x2001, 0x0A);  // background, no clip
  Draw(1);
  EXPECT_EQ(Entry(0), 1);
  EXPECT_EQ(Entry(8), 2);
  EXPECT_EQ(Entry(16), 4 + 3);
  EXPECT_EQ(Entry(24), 4 + 1);
  Draw(17);
  EXPECT_EQ(Entry(0), 8 + 1);
  // Scroll 3: pixel 0 is column 0's fourth; column 1 starts at 5.
  Scroll(3, 0);
  Draw(1);
  EXPECT_EQ(Entry(4), 1);
  EXPECT_EQ(Entry(5), 2);
  // Scroll 248: columns 31 and 32, the second from the other table.
  Scroll(248, 0);
  Draw(1);
  EXPECT_EQ(Entry(0), 2);
  EXPECT_EQ(Entry(8), 12 + 3);
  // The clip: columns 0-7 show colour 0.
  BusWrite(0x2001, 0x08);
  Draw(1);
  EXPECT_EQ(Entry(7), 0);
  EXPECT_EQ(Entry(8), 12 + 3);
}

TEST_F(BrovelNESPicture, VerticalScrollRowsWrapIntoTheSecondTable) {
  LoadPicture(0);  // horizontal: $2800 is a table of its own
  uint8_t* m = NesPpuRegs.Memory;
  m[0x2B80] = 2;  // row 28 of the table $800 above
  m[0x2BA0] = 3;  // row 29
  m[0x23A0] = 1;  // row 29 of the selected table
  BusWrite(0x2001, 0x0A);
  Scroll(0, 0xF0);  // lines 0-15 from rows 62 and 63
  Draw(1);
  EXPECT_EQ(Entry(0), 2);
  Draw(8);
  EXPECT_EQ(Entry(0), 3);
  Draw(16);
  EXPECT_EQ(Entry(0), 0);  // row 0 of the selected table: tile 0
  Scroll(0, 0xEF);
  Draw(0);
  EXPECT_EQ(Entry(0), 1);
  // $2000 bit 1 selects the table $800 above: row 29 there.
  BusWrite(0x2000, 0x02);
  Draw(0);
  EXPECT_EQ(Entry(0), 3);
}

// ---- sprites ----

TEST_F(BrovelNESPicture, EightSpritesALineInSpriteOrder) {
  LoadPicture();
  BusWrite(0x2001, 0x1E);
  for (int n = 0; n < 64; n++) Sprite(n, 0xF0, 0, 0, 0);
  // Nine sprites cover line 10 (tops at 6): the ninth is not drawn.
  for (int n = 0; n < 9; n++) Sprite(n + 1, 5, 1, static_cast<uint8_t>(n & 3), static_cast<uint8_t>(20 * n));
  Draw(10);
  EXPECT_EQ(Entry(0), 16 + 1);
  EXPECT_EQ(Entry(20 * 7), 16 + 4 * 3 + 1);
  EXPECT_EQ(Entry(20 * 8), 0);
  EXPECT_EQ(NesPpuRegs.Status & 0x20, 0x20);
  // Eight: no overflow.
  LineUnits.NesVBlank();
  EXPECT_EQ(NesPpuRegs.Status & 0x20, 0);
  Sprite(9, 0xF0, 0, 0, 0);
  Draw(10);
  EXPECT_EQ(NesPpuRegs.Status & 0x20, 0);
  // Overlapping: the lower number on top.
  Sprite(2, 5, 3, 2, 0);
  Draw(10);
  EXPECT_EQ(Entry(0), 16 + 1);
  // Lines outside: Y + 1 is the first line, 8 lines.
  Draw(6);
  EXPECT_EQ(Entry(0), 16 + 1);
  Draw(14);
  EXPECT_EQ(Entry(0), 0);
}

TEST_F(BrovelNESPicture, PriorityFlipsClipAndSpriteZeroHit) {
  LoadPicture();
  uint8_t* m = NesPpuRegs.Memory;
  m[0x2000] = 2;  // background colour 2 in column 0
  for (int n = 0; n < 64; n++) Sprite(n, 0xF0, 0, 0, 0);
  BusWrite(0x2001, 0x1E);
  // Behind: hidden by the opaque background, shown over colour 0.
  Sprite(1, 0, 1, 0x20, 4);
  Draw(1);
  EXPECT_EQ(Entry(4), 2);
  EXPECT_EQ(Entry(8), 16 + 1);
  // Tile 4 is opaque in its left column only; flipped, in its right.
  Sprite(1, 20, 4, 0x00, 40);
  Sprite(2, 20, 4, 0x40, 60);
  Draw(21);
  EXPECT_EQ(Entry(40), 16 + 3);
  EXPECT_EQ(Entry(41), 0);
  EXPECT_EQ(Entry(67), 16 + 3);
  EXPECT_EQ(Entry(60), 0);
  // The sprite clip hides columns 0-7.
  Sprite(1, 30, 1, 0, 0);
  BusWrite(0x2001, 0x1A);
  Draw(31);
  EXPECT_EQ(Entry(7), 0);
  EXPECT_EQ(Entry(8), 0);  // the sprite ends at 7
  // Sprite 0 sets bit 6 on any opaque pixel, whatever lies behind; the
  // V-blank clears it.
  EXPECT_EQ(NesPpuRegs.Status & 0x40, 0);
  m[0x20CC] = 3;  // opaque background where sprite 0 lies behind
  Sprite(0, 50, 1, 0x20, 100);
  Draw(51);
  EXPECT_EQ(Entry(100), 3);
  EXPECT_EQ(NesPpuRegs.Status & 0x40, 0x40);
  LineUnits.NesVBlank();
  EXPECT_EQ(NesPpuRegs.Status & 0x40, 0);
  // Background off: the sprite line alone.
  BusWrite(0x2001, 0x14);
  Sprite(0, 0xF0, 0, 0, 0);
  Sprite(1, 0, 1, 0, 8);
  Draw(1);
  EXPECT_EQ(Entry(0), 0);
  EXPECT_EQ(Entry(8), 16 + 1);
}

TEST_F(BrovelNESPicture, SixteenLineSprites) {
  LoadPicture();
  for (int n = 0; n < 64; n++) Sprite(n, 0xF0, 0, 0, 0);
  BusWrite(0x2000, 0x20);
  BusWrite(0x2001, 0x1E);
  // Tile 3: bit 0 picks the $1000 table, tiles 2 and 3 there.
  Sprite(0, 9, 3, 0, 16);
  Draw(10);
  EXPECT_EQ(Entry(16), 16 + 1);
  Draw(18);
  EXPECT_EQ(Entry(16), 16 + 2);
  Draw(26);
  EXPECT_EQ(Entry(16), 0);
  // Flipped: the lower half on top.
  Sprite(0, 9, 3, 0x80, 16);
  Draw(10);
  EXPECT_EQ(Entry(16), 16 + 2);
}

TEST_F(BrovelNESPicture, MaskZeroShowsTheBackdropInTheFirstColumns) {
  LoadPicture();
  BusWrite(0x2001, 0x00);
  Draw(1);
  EXPECT_EQ(Entry(0), 0);
  EXPECT_EQ(Entry(7), 0);
  EXPECT_EQ(Entry(8), 32);
  EXPECT_EQ(Entry(255), 32);
  EXPECT_EQ(GFX.FrameRow, 2);
}

TEST_F(BrovelNESPicture, PatternsWrittenByTheProgramShowOnTheNextLine) {
  LoadPicture();
  NesPpuRegs.Memory[0x2000] = 5;
  BusWrite(0x2001, 0x0A);
  Draw(1);
  EXPECT_EQ(Entry(0), 0);
  PutPicture(0x0050, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  Draw(1);
  EXPECT_EQ(Entry(0), 3);
}

// ---- our demo ----

// A state saved and loaded in NES mode leaves the picture unit's register
// pages and line hook in place: the loaded Super Famicom chunks install
// their own there (and their line hook, the blank line, would leave the
// picture black until the program wrote the mask again).
TEST_F(BrovelNESPicture, StateLoadKeepsTheRegisterPagesAndTheLineHook) {
  LoadPicture();
  BusWrite(0x2001, 0x18);  // background and sprites shown
  ASSERT_EQ(FrameLoop.LineRenderer, Picture_RenderLine);
  ASSERT_TRUE(StateFile_Write(Path("nes.S00")));
  ASSERT_TRUE(StateFile_Read(Path("nes.S00")));
  EXPECT_EQ(FrameLoop.LineRenderer, Picture_RenderLine);
  EXPECT_EQ(Bus.SysPageRead[0x20], Picture_ReadPage20);
  EXPECT_EQ(Bus.SysPageWrite[0x20], Picture_WritePage20);
  EXPECT_EQ(Bus.SysPageRead[0x40], Picture_ReadPage40);
  EXPECT_EQ(Bus.SysPageWrite[0x40], Picture_WritePage40);
  // Sprite DMA from $4014 still fills sprite memory.
  BusWrite(0x0200, 0x5A);
  BusWrite(0x2003, 0x00);
  BusWrite(0x4014, 0x02);
  for (int i = 0; i < 256 && IO.MDMAEN; i++) DMA.DmaContinuation();
  EXPECT_EQ(NesPpuRegs.SpriteMemory[0], 0x5A);
}

// The demo's 300th frame, checked by eye: the starry sky, the waves
// scrolled sideways over both screens, the brick floor, the four balls and
// the ship, 224 lines from row 0, black below.
TEST_F(BrovelNESPicture, OurNESDemoThroughTheRunner) {
  const std::string demo = testing_support::SourceFolder() + "/demo/nes/nes-demo.nes";
  auto run = [&](std::vector<std::string> args, const std::string& image) {
    args.insert(args.begin(), "--brovel");
    args.push_back(image);
    testing::internal::CaptureStdout();
    const int code = Runner_Main(args);
    EXPECT_EQ(code, 0);
    return testing::internal::GetCapturedStdout();
  };
  const std::string out = run({"--frames", "300", "--dump", "000000:1"}, demo);
  EXPECT_NE(out.find("engine: Super Brovel\n"), std::string::npos) << out;
  EXPECT_NE(out.find("frame_crc32: D8326B6F\n"), std::string::npos) << out;
  // One NMI a frame, counted from the end of the start-up (two V-blanks
  // waited for, memory cleared): Morvane's count stands at $26.
  EXPECT_NE(out.find("dump 000000: 27\n"), std::string::npos) << out;
  // The pad steers the ship (its X at $0009).
  const std::string still = run({"--frames", "120", "--dump", "000009:1"}, demo);
  const std::string moved = run({"--frames", "120", "--press", "50:R:40", "--dump", "000009:1"}, demo);
  EXPECT_NE(still.find("dump 000009: 78\n"), std::string::npos) << still;
  EXPECT_EQ(moved.find("dump 000009: 78\n"), std::string::npos) << moved;
  // A state loaded where it was saved, into the machine that ran there
  // (the picture unit, which the state does not keep, is as it was): the
  // frames after it are the straight run's, picture and all.
  const std::string copy = Path("nes-demo.nes");
  testing_support::WriteFile(copy, testing_support::ReadFile(demo));
  run({"--frames", "61", "--save-state", "60"}, copy);
  const auto crc = [](const std::string& report) { return report.substr(report.find("frame_crc32: ")); };
  EXPECT_EQ(crc(run({"--frames", "63", "--load-state", "60"}, copy)), crc(run({"--frames", "63"}, copy)));
}

}  // namespace
}  // namespace brovel_nes_test
