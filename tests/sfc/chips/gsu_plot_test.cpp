// PLOT and RPIX against a bit-plane model of the screen written here from
// the character numbers of each layout: every colour mode, layout, option
// and a spread of positions, on RAM filled with a pattern, then the pixel
// read back. The rows of the table are the cases worth naming.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "frame/sram.h"
#include "sfc/chips/gsu.h"
#include "sfc/sfc_bus.h"

namespace {

struct TScreen {
  uint8_t Mode;    // SCMR bits 0-1
  uint8_t Height;  // 0 128 lines, 1 160, 2 192, 3 OBJ (SCMR bits 2 and 5)
  uint8_t POR;
  uint8_t COLR;
  uint8_t SCBR;
};

// ---- the model ----

int Layout(const TScreen& s) { return (s.POR & 0x10) ? 3 : s.Height; }

uint32_t CharNumber(int layout, uint32_t column, uint32_t row) {
  switch (layout) {
    case 0: return column * 16 + row;
    case 1: return column * 20 + row;
    case 2: return column * 24 + row;
    default: return (column & 15) + (column >> 4) * 256 + (row & 15) * 16 + (row >> 4) * 512;
  }
}

// Bytes per plane pair and character of the addressing a mode uses.
uint32_t PlaneBytes(uint8_t mode, bool plotting) {
  if (mode == 1) return 2;
  if (mode == 3 || (mode == 2 && plotting)) return 4;
  return 1;
}

// The RAM byte of plane p of the pixel's row.
uint32_t PlaneByte(const TScreen& s, uint8_t x, uint8_t y, uint32_t k, int plane, uint32_t mask) {
  const uint32_t row =
      (s.SCBR * 1024u + ((CharNumber(Layout(s), x >> 3, y >> 3) * 16u * k) & 0xFFFF) + (y & 7) * 2u) & mask;
  return row + 16u * (plane / 2) + (plane & 1);
}

void SetPixelBit(std::vector<uint8_t>& ram, uint32_t at, uint8_t x, bool on) {
  const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
  ram[at] = static_cast<uint8_t>(on ? (ram[at] | bit) : (ram[at] & ~bit));
}

void ModelPlot(std::vector<uint8_t>& ram, const TScreen& s, uint8_t x, uint8_t y, uint32_t mask) {
  uint8_t c = s.COLR;
  const bool odd = (x ^ y) & 1;
  const bool opaque = s.POR & 1;
  if (s.Mode <= 1) {
    if ((s.POR & 2) && odd) c = c >> 4;
    const int planes = s.Mode == 0 ? 2 : 4;
    if (!opaque && (c & ((1 << planes) - 1)) == 0) return;
    for (int p = 0; p < planes; p++) SetPixelBit(ram, PlaneByte(s, x, y, PlaneBytes(s.Mode, true), p, mask), x, (c >> p) & 1);
    return;
  }
  if (!opaque && (c == 0 || ((s.POR & 8) && (c & 15) == 0))) return;
  if (s.Mode == 3) {
    for (int p = 0; p < 8; p++) SetPixelBit(ram, PlaneByte(s, x, y, 4, p, mask), x, (c >> p) & 1);
    return;
  }
  for (int p = 4; p < 6; p++) SetPixelBit(ram, PlaneByte(s, x, y, 4, p, mask), x, (c >> p) & 1);
  if ((s.POR & 2) && odd) c = c >> 4;
  for (int p = 0; p < 4; p++) SetPixelBit(ram, PlaneByte(s, x, y, 4, p, mask), x, (c >> p) & 1);
}

uint8_t ModelRead(const std::vector<uint8_t>& ram, const TScreen& s, uint8_t x, uint8_t y, uint32_t mask) {
  const int planes = s.Mode == 1 ? 4 : (s.Mode == 3 ? 8 : 2);
  uint8_t c = 0;
  for (int p = 0; p < planes; p++) {
    const uint32_t at = PlaneByte(s, x, y, PlaneBytes(s.Mode, false), p, mask);
    c = static_cast<uint8_t>(c | (((ram[at] >> (7 - (x & 7))) & 1) << p));
  }
  return c;
}

// ---- the chip ----

std::array<uint8_t, 0x10000> code{};

struct GSUPlot : ::testing::Test {
  uint32_t savedMask = SRAMMask;
  uint32_t mask = 0x7FFF;
  std::vector<uint8_t> pattern;

  GSUPlot() {
    SRAMMask = mask;
    for (uint32_t i = 0; i < 512; i++) SFCBankMap[i] = code.data() + (i & 1) * 0x8000;
    pattern.resize(0x10000);  // the masks used here keep every pixel inside
    for (size_t i = 0; i < pattern.size(); i++) pattern[i] = static_cast<uint8_t>(i * 37 + (i >> 8));
  }
  ~GSUPlot() override { SRAMMask = savedMask; }

  // One instruction (PLOT, or RPIX under ALT1) at (x, y).
  void Run(const TScreen& s, uint16_t r1, uint16_t r2, bool rpix) {
    TGSUState& g = GSUState;
    g = TGSUState{};
    g.SCMR = static_cast<uint8_t>(s.Mode | ((s.Height & 1) << 2) | ((s.Height & 2) << 4) | 0x10);
    g.POR = s.POR;
    g.COLR = s.COLR;
    g.SCBR = s.SCBR;
    g.CBR = 0x8000;
    g.R[1] = r1;
    g.R[2] = r2;
    g.R[15] = 0x0101;
    code[0x0100] = rpix ? 0x3D : 0x4C;
    code[0x0101] = 0x4C;
    g.Pipe = code[0x0100];
    g.SFR = GSU_SFR_GO;
    SFC_GSU_SelectPlot();
    g.StepBudget = rpix ? 2 : 1;
    SFC_GSU_Execute();
  }

  // PLOT on the pattern, compared with the model; then RPIX there. Returns
  // the colour RPIX gave.
  uint8_t PlotAndRead(const TScreen& s, uint16_t r1, uint16_t r2) {
    std::memcpy(SRAMBuffer, pattern.data(), pattern.size());
    std::vector<uint8_t> want = pattern;
    const uint8_t x = static_cast<uint8_t>(r1), y = static_cast<uint8_t>(r2);
    ModelPlot(want, s, x, y, mask);
    Run(s, r1, r2, false);
    EXPECT_EQ(GSUState.R[1], static_cast<uint16_t>(r1 + 1)) << "PLOT moves R1 on";
    for (size_t i = 0; i < want.size() && std::memcmp(SRAMBuffer, want.data(), want.size()); i++)
      if (SRAMBuffer[i] != want[i]) {
        ADD_FAILURE() << "mode " << int(s.Mode) << " layout " << Layout(s) << " POR " << int(s.POR) << " COLR "
                      << int(s.COLR) << " at (" << int(x) << ", " << int(y) << "): RAM[" << i << "] = "
                      << int(SRAMBuffer[i]) << ", want " << int(want[i]);
        break;
      }
    Run(s, r1, r2, true);
    EXPECT_EQ(GSUState.R[0], ModelRead(want, s, x, y, mask))
        << "RPIX, mode " << int(s.Mode) << " at (" << int(x) << ", " << int(y) << ")";
    EXPECT_EQ(GSUState.R[1], r1) << "RPIX leaves R1";
    return static_cast<uint8_t>(GSUState.R[0]);
  }
};

TEST_F(GSUPlot, EveryModeLayoutAndOptionMatchesTheModel) {
  const uint8_t pors[] = {0x00, 0x01, 0x02, 0x03, 0x08, 0x09, 0x0A, 0x10, 0x13};
  const uint8_t colours[] = {0x00, 0x01, 0x03, 0x10, 0x0F, 0xF0, 0xA5, 0xFF};
  const uint8_t positions[][2] = {{0, 0}, {7, 7}, {8, 0}, {255, 255}, {129, 66}, {37, 191}, {128, 159}};
  for (uint8_t mode = 0; mode < 4; mode++)
    for (uint8_t height = 0; height < 4; height++)
      for (uint8_t por : pors)
        for (uint8_t colr : colours)
          for (const auto& at : positions) PlotAndRead({mode, height, por, colr, 3}, at[0], at[1]);
}

TEST_F(GSUPlot, DitherInMode0TakesTheHighNibbleOnOddPixels) {
  // COLR $10: odd x xor y draws colour 1, even draws 0, which is
  // transparent unless POR bit 0 is set.
  EXPECT_EQ(PlotAndRead({0, 0, 0x02, 0x10, 0}, 1, 0), 1);
  std::memcpy(SRAMBuffer, pattern.data(), pattern.size());
  Run({0, 0, 0x02, 0x10, 0}, 2, 0, false);
  EXPECT_EQ(std::memcmp(SRAMBuffer, pattern.data(), 0x8000), 0) << "transparent: nothing written";
  EXPECT_EQ(PlotAndRead({0, 0, 0x03, 0x10, 0}, 2, 0), 0);
}

TEST_F(GSUPlot, POR4SelectsTheOBJLayoutWhateverSCMRSays) {
  std::memcpy(SRAMBuffer, pattern.data(), pattern.size());
  Run({1, 2, 0x11, 0x0F, 0}, 200, 150, false);
  std::vector<uint8_t> want = pattern;
  ModelPlot(want, {1, 3, 0x01, 0x0F, 0}, 200, 150, mask);
  EXPECT_EQ(std::memcmp(SRAMBuffer, want.data(), 0x8000), 0);
}

TEST_F(GSUPlot, CoordinatesWrapAt256) {
  // R1 = $0100 plots at x = 0; R2 = $0105 on line 5.
  const uint8_t c = PlotAndRead({1, 0, 0x01, 0x09, 0}, 0x0100, 0x0105);
  EXPECT_EQ(c, 9);
  Run({1, 0, 0x00, 0x00, 0}, 0, 5, true);
  EXPECT_EQ(GSUState.R[0], 9);
}

TEST_F(GSUPlot, Mode2WritesEightBitPlanesButReadsTheTwoBitCharacter) {
  std::memset(SRAMBuffer, 0, 0x8000);
  // Colour $37 dithered at an odd pixel: planes 4-5 take 3, planes 0-3 take 3.
  Run({2, 0, 0x02, 0x37, 0}, 1, 0, false);
  EXPECT_EQ(SRAMBuffer[32], 0x40) << "plane 4 from bit 4 of the undithered colour";
  EXPECT_EQ(SRAMBuffer[33], 0x40) << "plane 5";
  EXPECT_EQ(SRAMBuffer[0], 0x40);
  EXPECT_EQ(SRAMBuffer[1], 0x40);
  EXPECT_EQ(SRAMBuffer[16], 0x00);
  EXPECT_EQ(SRAMBuffer[17], 0x00);
  // RPIX reads the 2-bit character at the 2-bit address: bytes 0 and 1.
  Run({2, 0, 0x02, 0x00, 0}, 1, 0, true);
  EXPECT_EQ(GSUState.R[0], 3);
}

TEST_F(GSUPlot, Mode3WithPOR8DecidesTransparencyOnTheLowNibble) {
  std::memcpy(SRAMBuffer, pattern.data(), pattern.size());
  Run({3, 0, 0x08, 0xF0, 0}, 10, 10, false);
  EXPECT_EQ(std::memcmp(SRAMBuffer, pattern.data(), 0x8000), 0) << "$F0 is transparent";
  EXPECT_EQ(PlotAndRead({3, 0, 0x08, 0x0F, 0}, 10, 10), 0x0F);
}

TEST_F(GSUPlot, ScreenBaseBeyondTheRAMWraps) {
  mask = 0x1FFF;
  SRAMMask = mask;
  EXPECT_EQ(PlotAndRead({0, 0, 0x01, 0x02, 0x09}, 0, 0), 2);  // 9 KB into 8 KB
  EXPECT_EQ(SRAMBuffer[0x0400 + 1] & 0x80, 0x80);
}

}  // namespace
