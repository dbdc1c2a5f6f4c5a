// Whole frames of hand-built scenes against the per-pixel model, the line
// output bounds, save -> load -> the same next frame, and sprite limits.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "loader/gamepak.h"
#include "sfc_ppu_harness.h"
#include "sfc_ppu_model.h"
#include "sfc_ppu_scenes.h"
#include "tests/support/test_support.h"

namespace sfc_ppu_test {
namespace {

class Render : public PPUHarness {
 public:
  void RandomVRAM(Rng& r) {
    for (int i = 0; i < kSFCVRAMSize; i++) SFCVRAM[i] = static_cast<uint8_t>(r.Next());
    std::memset(SFCPPU.TileCacheTags, 0, sizeof(SFCPPU.TileCacheTags));
  }
  void RandomCGRAM(Rng& r) {
    W(0x21, 0);
    for (int i = 0; i < 256; i++) W16(0x22, static_cast<uint16_t>(r.Next() & 0x7FFF));
  }
  // The scenes' writes through this unit's B bus.
  SceneBus Writer{[this](uint8_t low, uint8_t v) { W(low, v); }};
  void Sprites(Rng& r, int n, uint8_t objsel, int maxWidth) { Writer.Sprites(r, n, objsel, maxWidth); }
  void Layers(Rng& r, bool bigScroll) { Writer.Layers(r, bigScroll); }

  // Runs two frames and compares the second with the model, line by line.
  void CheckFrame(const std::string& name, int lines = 224) {
    RunFrame();
    const int field = (STAT78 >> 7) & 1;
    RunFrame();
    PPUModel model(SFCPPU);
    const bool hires = (SFCPPU1Block.BGMODE & 7) == 5 || (SFCPPU1Block.BGMODE & 7) == 6;
    int bad = 0;
    const bool overscan = SETINI & 4;  // line 2 lands on row 0
    for (int v = overscan ? 2 : 1; v <= lines && bad < 3; v++) {
      std::vector<uint32_t> want = model.Line(v, field);
      ASSERT_LE(model.SliverCount(), 34) << name << " line " << v;
      for (int k = 0; k < (hires ? 1 : 2); k++) {
        int row = (overscan ? 2 * (v - 2) : RowOfLine(v)) + (hires ? field : k);
        for (int x = 0; x < 512; x++) {
          if (FrameLines[row][x] != want[x]) {
            ADD_FAILURE() << name << ": line " << v << " x " << x << " got " << std::hex << FrameLines[row][x]
                          << " want " << want[x];
            bad++;
            break;
          }
        }
      }
    }
  }
};

TEST_F(Render, ScenesMatchTheModel) {
  uint32_t seed = 1;
  for (const Scene& scene : kScenes) {
    SCOPED_TRACE(scene.name);
    SetUp();
    Rng r{seed++ * 7919};
    RandomVRAM(r);
    RandomCGRAM(r);
    Sprites(r, 0, 0, 8);
    scene.setup(Writer, r);
    W(0x00, std::string(scene.name).find("brightness") != std::string::npos ? 0x09 : 0x0F);
    CheckFrame(scene.name, scene.lines);
  }
}

TEST_F(Render, BlankLinesAreBlackWhateverTheBrightness) {
  Rng r{5};
  RandomVRAM(r);
  RandomCGRAM(r);
  BuildColourTable(0, 100);  // level 0 of this table is not 0
  Mode(Writer, 0x01, 0x17);
  W(0x00, 0x0F);
  RunFrame();
  RunFrame();
  for (int x = 0; x < 512; x++) ASSERT_EQ(FrameLines[RowOfLine(0)][x], 0u);
  for (int x = 0; x < 512; x++) ASSERT_NE(FrameLines[RowOfLine(5)][x], 0u) << x;
  W(0x00, 0x8F);
  RunFrame();
  for (int row = RowOfLine(1); row < RowOfLine(225); row++) ASSERT_EQ(FrameLines[row][100], 0u) << row;
}

TEST_F(Render, LineOutputStaysInsideTheFrame) {
  // A frame smaller than the picture and offsets far outside it: nothing is
  // written past the rows that exist.
  Video_SetFrameSize(256, 100);
  const int guardRow = 100;
  FrameBitmap[256 * guardRow] = 0xDEADBEEF;
  Rng r{9};
  RandomVRAM(r);
  RandomCGRAM(r);
  Mode(Writer, 0x05, 0x13);
  W(0x00, 0x0F);
  const int32_t offsets[] = {-8, 0, 8 * 49, 8 * 50, 8 * 238, 8 * 239, 8 * 100000, -8 * 100000};
  SFCPPUFieldOffset = 4;
  SFCVCounter = 10;
  for (int32_t offset : offsets) {
    SFCPPUOutputLineOffset = offset;
    SFC_PPU_RenderLine();
  }
  EXPECT_EQ(FrameBitmap[256 * guardRow], 0xDEADBEEFu);
  // Row 99 (pair 49, field 1) was written, only 256 pixels wide.
  EXPECT_NE(FrameLines[99][0] | FrameLines[99][1] | FrameLines[99][2], 0u);
  for (int32_t offset : offsets) {
    SFCPPUOutputLineOffset = offset;
    SFC_PPU_BlankLine();
  }
  EXPECT_EQ(FrameBitmap[256 * guardRow], 0xDEADBEEFu);
  EXPECT_EQ(FrameLines[99][0], 0u);
  Video_SetFrameSize(512, 480);
}

TEST_F(Render, HiResWritesOnlyItsField) {
  Rng r{11};
  RandomVRAM(r);
  RandomCGRAM(r);
  Mode(Writer, 0x05, 0x13);
  W(0x33, 0x01);
  W(0x00, 0x0F);
  RunFrame();  // field 0
  for (int row = 0; row < 480; row++) Video_FillLine(0x123456, row, 512);
  RunFrame();  // field 1
  EXPECT_EQ(FrameLines[RowOfLine(20)][7], 0x123456u);
  EXPECT_NE(FrameLines[RowOfLine(20) + 1][7], 0x123456u);
}

TEST_F(Render, TileWritesShowOnTheNextLineMapWritesOnTheNextRow) {
  // One 2bpp tile everywhere on BG1 of mode 0: map at word 0, tiles at $1000.
  W(0x05, 0x00);
  W(0x07, 0x00);
  W(0x0B, 0x01);
  W(0x2C, 0x01);
  SetColour(0, 0);
  SetColour(1, 0x001F);
  SetColour(2, 0x03E0);
  for (int w = 0; w < 1024; w++) SetVRAMWord(w, 0);
  SetVRAMWord(0x1000 + 3, 0x00FF);  // tile 0 row 3: colour 1
  W(0x00, 0x0F);
  RunFrame();
  RunFrame();
  const uint32_t red = FrameLines[RowOfLine(3)][0];
  EXPECT_NE(red, 0u);
  EXPECT_EQ(FrameLines[RowOfLine(4)][0], 0u);
  // Change the tile and the map between lines 8 and 9 (same map row 1 for
  // lines 8-15): the tile shows at once, the map entry not yet.
  SFCVCounter = 0;
  SFCMosaicCounter = -1;
  while (SFCVCounter < 9) RunLine();
  SetVRAMWord(0x1000 + 3, 0xFF00);  // colour 2 now
  SetVRAMWord(32 * 1 + 0, 0x0001);  // row 1, column 0 -> tile 1
  SetVRAMWord(0x1008 + 3, 0xFFFF);
  // (written directly: the tags are cleared as the data port would)
  SFCPPU.TileCacheTags[0x1000 >> 3] = 0;
  SFCPPU.TileCacheTags[0x1008 >> 3] = 0;
  while (SFCVCounter < 262) RunLine();
  EXPECT_EQ(red, 0xF80000u);
  // Line 11 is row 3 of map row 1, still held from line 8: tile 0, whose
  // pixels changed to colour 2 (tile 1 would give colour 3).
  EXPECT_EQ(FrameLines[RowOfLine(11)][0], 0x00F800u);
}

TEST_F(Render, RenderersWorkOnACopyOfTheirOwn) {
  // The routines take the state and the brightness row they are given: a
  // copy drawn with a row of half the intensities gives half the picture of
  // the unit, and the unit itself is left as it was.
  Rng r{31};
  RandomVRAM(r);
  RandomCGRAM(r);
  Sprites(r, 0, 0, 8);
  Layers(r, false);
  Mode(Writer, 0x01, 0x13, 0x04);
  W(0x30, 0x02);
  W(0x31, 0x41);
  W(0x00, 0x0F);
  RunFrame();
  RunFrame();
  std::vector<uint32_t> frame(FrameBitmap, FrameBitmap + 512 * 480);
  std::vector<uint8_t> unitLine(SFCPPU.BGLine[0], SFCPPU.BGLine[0] + 1024);
  auto copy = std::make_unique<TSFCPPUState>(SFCPPU);
  uint8_t half[256] = {};
  for (int c = 0; c < 64; c++) half[c] = static_cast<uint8_t>(4 * (c < 32 ? c : 31));
  std::vector<uint32_t> own(512 * 480, 0);
  std::vector<uint32_t*> rows(480);
  for (int i = 0; i < 480; i++) rows[i] = &own[i * 512];
  for (int v = 1; v <= 224; v++) {
    copy->P2.VCounter = static_cast<uint16_t>(v);
    copy->OutputLineOffset = 8 * (v + 7);
    SFC_PPU_DrawLine(*copy, half, rows.data(), 480, 512);
  }
  for (int v = 1; v <= 224; v++)
    for (int x = 0; x < 512; x += 37)
      ASSERT_EQ(own[RowOfLine(v) * 512 + x], (frame[RowOfLine(v) * 512 + x] >> 1) & 0x7F7F7F) << v << " " << x;
  EXPECT_TRUE(std::equal(frame.begin(), frame.end(), FrameBitmap));
  EXPECT_TRUE(std::equal(unitLine.begin(), unitLine.end(), SFCPPU.BGLine[0]));
}

// ---- sprite limits ----

class Sprites : public PPUHarness {
 protected:
  void Place(int n, uint8_t x, uint8_t y, uint8_t attr = 0x30, bool xHigh = false, bool big = false) {
    SFCPPU1Block.OAM[n * 4] = x;
    SFCPPU1Block.OAM[n * 4 + 1] = y;
    SFCPPU1Block.OAM[n * 4 + 2] = 0;
    SFCPPU1Block.OAM[n * 4 + 3] = attr;
    uint8_t& h = SFCPPU1Block.OAM[512 + n / 4];
    h = static_cast<uint8_t>((h & ~(3 << ((n % 4) * 2))) | ((xHigh ? 1 : 0) | (big ? 2 : 0)) << ((n % 4) * 2));
    SFCPPU.OBJSizesDirty = 1;
  }
  void HideAll() {
    for (int n = 0; n < 128; n++) Place(n, 0x80, 0, 0, true);
  }
  // Runs evaluation and fetch of line v.
  void EvaluateLine(int v) {
    SFCVCounter = static_cast<uint16_t>(v);
    SFCHCounter = 0;
    SFC_PPU_LineStart();
    SFC_PPU_BeginOBJEvaluation();
    SFCOBJLineCount = 0;
    SFC_PPU_EnableOBJEvaluation();
    while (SFCHCounter < 548) SFC_PPU_Tick();
    SFC_PPU_FetchOBJTiles();
    while (SFCHCounter < 682) SFC_PPU_Tick();
  }
  void SetUp() override {
    PPUHarness::SetUp();
    W(0x00, 0x0F);
    HideAll();
  }
};

TEST_F(Sprites, ThirtyThreeOnALineSetRangeOver) {
  for (int n = 0; n < 33; n++) Place(n, static_cast<uint8_t>(n * 7), 10);
  STAT77 &= 0x0F;
  EvaluateLine(12);
  EXPECT_EQ(SFCPPU.OBJListCount, 32);
  EXPECT_EQ(STAT77 & 0xC0, 0x40);
  EXPECT_EQ(SFCOBJLineCount, 32);
  // Evaluation starts at the rotation sprite: OAMADDH $80, OAMADDL $0A.
  W(0x02, 0x0A);
  W(0x03, 0x80);
  HideAll();
  for (int n = 0; n < 128; n++) Place(n, 0, 50);
  EvaluateLine(52);
  EXPECT_EQ(SFCPPU.OBJList[0], 5);
  EXPECT_EQ(SFCPPU.OBJList[31], 36);
  EXPECT_EQ(SFCPPU1Block.OAMAddress[0] | SFCPPU1Block.OAMAddress[1] << 8, 0x200 + (5 >> 2));
}

TEST_F(Sprites, ThirtyFiveSliversSetTimeOverAndDropTheFirstSpritesRightEnd) {
  W(0x01, 0x60);  // 16x16 / 32x32
  for (int n = 0; n < 9; n++) Place(n, static_cast<uint8_t>(n * 12), 20, 0x30, false, true);
  STAT77 &= 0x0F;
  EvaluateLine(25);
  EXPECT_EQ(SFCOBJLineCount, 34);
  // The last two slivers listed belong to sprite 0 (listed last): its
  // right-hand slivers at x = 16 and 24 are the ones missing.
  EXPECT_EQ(SFCPPU.OBJLineList[32].X, 0);
  EXPECT_EQ(SFCPPU.OBJLineList[33].X, 8);
  EXPECT_EQ(STAT77 & 0x80, 0);  // reaches STAT77 during the next line
  EvaluateLine(26);
  EXPECT_EQ(STAT77 & 0x80, 0x80);
}

// Evaluation looks at sprite n at H = 4n. It runs behind the H counter, but
// a write to sprite memory or a read of STAT77 meets it where the counter
// stands: sprites already looked at keep what they were, later ones take
// the new bytes.
TEST_F(Sprites, WritesMidLineMeetEvaluationWhereTheCounterStands) {
  W(0x01, 0x00);
  for (int n = 0; n < 34; n++) Place(n, static_cast<uint8_t>(n * 7), 30);
  STAT77 &= 0x0F;
  SFCVCounter = 31;
  SFCHCounter = 0;
  SFC_PPU_LineStart();
  SFC_PPU_BeginOBJEvaluation();
  SFC_PPU_EnableOBJEvaluation();
  while (SFCHCounter < 100) SFC_PPU_Tick();  // sprites 0-24 looked at
  // Y of sprites 10 and 30 moves off the line through the data port.
  for (uint8_t n : {10, 30}) {
    W(0x02, static_cast<uint8_t>(2 * n));
    W(0x03, 0x00);
    W(0x04, static_cast<uint8_t>(n * 7));
    W(0x04, 0xC0);
  }
  EXPECT_EQ(SFC_BBusRead(0x3E, 0) & 0x40, 0);  // 32 not yet passed
  while (SFCHCounter < 548) SFC_PPU_Tick();
  SFC_PPU_FetchOBJTiles();
  EXPECT_EQ(SFCPPU.OBJListCount, 32);
  EXPECT_EQ(SFCPPU.OBJList[10], 10);  // listed before the write
  EXPECT_EQ(std::count(SFCPPU.OBJList, SFCPPU.OBJList + 32, 30), 0);
  EXPECT_EQ(SFC_BBusRead(0x3E, 0) & 0x40, 0x40);  // 33 sprites on the line
}

TEST_F(Sprites, NegativePositions) {
  W(0x01, 0x00);  // 8x8 / 16x16
  struct Case {
    uint8_t xLow;
    bool big;
    bool found;
  };
  const Case cases[] = {{0x00, false, true}, {0xF6, true, true}, {0xF0, true, false}, {0xF9, false, true},
                        {0xF8, false, false}};
  for (const Case& c : cases) {
    HideAll();
    Place(3, c.xLow, 40, 0x30, true, c.big);
    EvaluateLine(41);
    EXPECT_EQ(SFCPPU.OBJListCount, c.found ? 1 : 0) << int(c.xLow);
  }
  // A 16-line sprite at Y = 250 is found on line 0..9 through the wrap.
  HideAll();
  Place(1, 10, 250, 0x30, false, true);
  EvaluateLine(5);
  EXPECT_EQ(SFCPPU.OBJListCount, 1);
  EvaluateLine(10);
  EXPECT_EQ(SFCPPU.OBJListCount, 0);
  // Nothing is evaluated in forced blank.
  W(0x00, 0x80);
  EvaluateLine(5);
  EXPECT_EQ(SFCPPU.OBJListCount, 0);
}

TEST_F(Sprites, InterlaceHalvesTheRowsAndTakesTheFieldLine) {
  W(0x01, 0x00);
  W(0x33, 0x02);
  for (int w = 0; w < 16; w++) SetVRAMWord(w, static_cast<uint16_t>(0x0101 * (w + 1)));
  Place(0, 40, 10, 0x30);
  for (int field = 0; field < 2; field++) {
    STAT78 = static_cast<uint8_t>((STAT78 & 0x7F) | (field << 7));
    EvaluateLine(12);
    ASSERT_EQ(SFCOBJLineCount, 1);
    // Line 2 of the sprite shows its tile row 2 x 2 + field.
    EXPECT_EQ(SFCPPU.OBJLineList[0].Pixels[0], VRAMWord(4 + field)) << field;
  }
  EvaluateLine(13);
  EXPECT_EQ(SFCOBJLineCount, 1);
  EvaluateLine(14);  // an 8-line sprite covers 4 lines of each field
  EXPECT_EQ(SFCOBJLineCount, 0);
}

TEST_F(Sprites, LaterSliversCoverEarlierOnesAndWrapAt512) {
  TSFCOBJSliver a{10, 0x0380 | 0x0000, {0x00FF, 0x0000}};  // colour 1, priority 3
  TSFCOBJSliver b{12, 0x0090, {0x000F, 0x0000}};           // colour 1 right half, palette 1, priority 0
  TSFCOBJSliver c{508, 0x01A0, {0xFF00, 0x0000}};          // colour 2 at 508-511, 0-3
  SFCPPU.OBJLineList[0] = a;
  SFCPPU.OBJLineList[1] = b;
  SFCPPU.OBJLineList[2] = c;
  SFCOBJLineCount = 3;
  SFC_PPU_RenderOBJLine(SFCPPU);
  EXPECT_EQ(SFCOBJLineCount, 0);
  EXPECT_EQ(SFCPPU.OBJPriorityLine[12], 3);  // b is transparent at 12-15
  EXPECT_EQ(SFCPPU.OBJPriorityLine[16], 0);
  EXPECT_EQ(SFCPPU.OBJLine[16], 0x91);
  EXPECT_EQ(SFCPPU.OBJLine[3], 0xA2);
  EXPECT_EQ(SFCPPU.OBJPriorityLine[4], 0x80);
}

// ---- save states ----

TEST_F(Render, SaveLoadGivesTheSameNextFrame) {
  testing_support::TempFolders temp;
  ImageName = temp.Path("scene.sfc");
  Rng r{21};
  RandomVRAM(r);
  RandomCGRAM(r);
  Layers(r, false);
  Mode(Writer, 0x01, 0x17, 0x02);
  W(0x30, 0x02);
  W(0x31, 0x43);
  W(0x25, 0x20);
  W(0x26, 40);
  W(0x27, 80);
  W(0x00, 0x0F);
  RunFrame();
  VMADD(0x1234);
  ASSERT_TRUE(State_SaveFile(ImageName));
  RunFrame();
  std::vector<uint32_t> first(FrameBitmap, FrameBitmap + 512 * 480);
  // Change everything, then load.
  W(0x05, 0x03);
  W(0x31, 0x00);
  W(0x32, 0xFF);
  VMADD(0x0000);
  for (int i = 0; i < 256; i++) SFCVRAM[i] ^= 0xFF;
  ASSERT_TRUE(State_LoadFile(ImageName));
  EXPECT_EQ(SFCVRAMPrefetch, VRAMWord(0x1234));
  RunFrame();
  std::vector<uint32_t> second(FrameBitmap, FrameBitmap + 512 * 480);
  for (size_t i = 0; i < first.size(); i++)
    if (first[i] != second[i]) {
      ADD_FAILURE() << "row " << i / 512 << " x " << i % 512 << std::hex << " " << first[i] << " " << second[i];
      break;
    }
}

TEST_F(Render, OlderStateWithoutThePrefetchStillLoads) {
  testing_support::TempFolders temp;
  ImageName = temp.Path("old.sfc");
  SetVRAMWord(0x40, 0xABCD);
  VMADD(0x40);
  // Without the latch block, as older files were written.
  State_ClearBlocks();
  State_RegisterBlock(SFCVRAMStateBlock);
  State_RegisterBlock(SFCPPU1StateBlock);
  State_RegisterBlock(SFCPPU2StateBlock);
  ASSERT_TRUE(State_SaveFile(ImageName));
  State_RegisterBlock(SFCPrefetchStateBlock);
  SFCVRAMPrefetch = 0x5555;
  ASSERT_TRUE(State_LoadFile(ImageName));
  EXPECT_EQ(SFCVRAMPrefetch, 0) << "the power-on value, not the one before the load";
  EXPECT_EQ(SFCPPU1Block.VRAMAddress, 0x40);
}

TEST_F(Render, AnyRegisterBytesInAStateDrawSafely) {
  // Every byte of both register blocks at random, as a damaged state file
  // would bring them: the restores rebuild what is derived, and whole frames
  // in every mode stay inside their buffers (the sanitizer build checks it).
  for (uint32_t seed = 1; seed <= 24; seed++) {
    Rng r{seed * 104729};
    auto* p1 = reinterpret_cast<uint8_t*>(&SFCPPU1Block);
    auto* p2 = reinterpret_cast<uint8_t*>(&SFCPPU2Block);
    for (uint32_t i = 0; i < kSFCPPU1BlockSize; i++) p1[i] = static_cast<uint8_t>(r.Next());
    for (uint32_t i = 0; i < kSFCPPU2BlockSize; i++) p2[i] = static_cast<uint8_t>(r.Next());
    for (uint8_t& b : SFCVRAM) b = static_cast<uint8_t>(r.Next());
    SFCPPU1Block.BGMODE = static_cast<uint8_t>(seed);  // every table entry
    SFCPPU2Block.INIDISP &= 0x7F;
    SFCPPU2Block.HCounter = static_cast<uint16_t>(r.Below(683));  // counters the restore accepts
    SFCPPU2Block.VCounter = static_cast<uint16_t>(r.Below(263));
    SFCPPU1StateBlock.AfterLoad();
    SFCPPU2StateBlock.AfterLoad();
    ASSERT_EQ(SFCPPURenderLineProc, SFC_PPU_RenderLine);
    RunFrame();
    RunFrame();
    EXPECT_LE(SFCVCounter, SFCLinesPerFrame);
  }
}

// Counters outside the frame, which the line routine would wait for in
// vain, refuse the record; those inside it are taken.
TEST_F(Render, CountersOutsideTheFrameRefuseTheRecord) {
  struct Case {
    uint16_t H, V;
    const char* reason;
  } cases[] = {
      {682, 262, nullptr},
      {683, 0, "H or V counter outside the frame"},
      {0, 263, "H or V counter outside the frame"},
  };
  for (const Case& c : cases) {
    TSFCPPU2Block record = SFCPPU2Block;
    record.HCounter = c.H;
    record.VCounter = c.V;
    const char* got = SFCPPU2StateBlock.Check(reinterpret_cast<const uint8_t*>(&record), kSFCPPU2BlockSize);
    EXPECT_STREQ(got, c.reason) << c.H << ", " << c.V;
  }
}

TEST_F(Render, LoadDerivesWhatIsCached) {
  // A good state re-derives what is cached: palette and mode routine.
  SFCPPU2Block.CGRAM[9] = 0x7FFF;
  SFCPPU1Block.BGMODE = 0x07;
  SFCPPU1StateBlock.AfterLoad();
  SFCPPU2StateBlock.AfterLoad();
  EXPECT_EQ(SFCPalette[9], 0x1F1F1Fu);
  EXPECT_EQ(SFCPPU.ModeLineProc, SFCModeLineTable[7]);
}

}  // namespace
}  // namespace sfc_ppu_test
