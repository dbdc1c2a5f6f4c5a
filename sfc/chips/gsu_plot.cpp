// Super FX plotting: PLOT and RPIX in the four colour modes, the screen
// layouts, and the colour register.
//
// The screen is bit-plane characters in the RAM, from SCBR x 1024, in the
// picture unit's tile layout: a character of 16, 32 or 64 bytes holds 8
// rows; the word at (row x 2) + 16 x j holds planes 2j (low byte) and
// 2j + 1 (high byte), the pixel's bit $80 shr (x and 7). There is no pixel
// cache: every PLOT changes the RAM at once.
#include "frame/sram.h"
#include "sfc/chips/gsu.h"

namespace {

constexpr TGSUCharTables BuildCharTables() {
  TGSUCharTables t{};
  for (int i = 0; i < 32; i++) {
    // Columns run down the screen in the first three layouts; the OBJ
    // layout is four quarters of 16 x 16 characters.
    t.Column[0][i] = static_cast<uint16_t>(i * 16 * 16);
    t.Column[1][i] = static_cast<uint16_t>(i * 20 * 16);
    t.Column[2][i] = static_cast<uint16_t>(i * 24 * 16);
    t.Column[3][i] = static_cast<uint16_t>(((i & 15) + (i >> 4) * 256) * 16);
    for (int layout = 0; layout < 3; layout++) t.Row[layout][i] = static_cast<uint16_t>(i * 16);
    t.Row[3][i] = static_cast<uint16_t>(((i & 15) * 16 + (i >> 4) * 512) * 16);
  }
  return t;
}

}  // namespace

constexpr TGSUCharTables GSUCharTables = BuildCharTables();

namespace {

TGSUState& G = GSUState;

inline uint8_t X() { return static_cast<uint8_t>(G.R[1]); }
inline uint8_t Y() { return static_cast<uint8_t>(G.R[2]); }

// RAM index of the pixel's row in plane pair 0, for characters of K x 16
// bytes. Characters lie on their own size, and the store is far larger
// than the 64 bytes of one character, so the plane pairs above stay inside
// it.
template <uint32_t K>
inline uint32_t RowIndex(uint8_t x, uint8_t y) {
  const int layout = (G.POR & 0x10) ? 3 : (G.HeightRow >> 5);
  const uint16_t u =
      static_cast<uint16_t>(GSUCharTables.Column[layout][x >> 3] + GSUCharTables.Row[layout][y >> 3]);
  return (G.SCBR * 1024u + u * K + (y & 7) * 2u) & SRAMMask;
}

inline void PutBit(uint32_t index, bool on, uint8_t bit) {
  uint8_t& b = SRAMBuffer[index];
  b = static_cast<uint8_t>(on ? (b | bit) : (b & ~bit));
}

// Planes 2 x first .. 2 x (first + pairs) - 1 from the colour's bits.
inline void PutPlanes(uint32_t row, int first, int pairs, uint8_t c, uint8_t bit) {
  for (int j = first; j < first + pairs; j++) {
    PutBit(row + 16u * j, (c >> (2 * j)) & 1, bit);
    PutBit(row + 16u * j + 1, (c >> (2 * j + 1)) & 1, bit);
  }
}

// The transparency of modes 2 and 3: colour 0, or with POR bit 3 a low
// nibble of 0.
inline bool Transparent8(uint8_t c) {
  if (G.POR & 1) return false;
  return c == 0 || ((G.POR & 8) && !(c & 0xF));
}

// Modes 0 and 1: dither first, then transparency on the planes' bits.
template <int Pairs>
void PlotPlanar() {
  const uint8_t x = X(), y = Y();
  uint8_t c = G.COLR;
  if ((G.POR & 2) && ((x ^ y) & 1)) c = static_cast<uint8_t>(c >> 4);
  const uint8_t mask = Pairs == 1 ? 3 : 15;
  if (!(G.POR & 1) && !(c & mask)) return;
  PutPlanes(RowIndex<Pairs>(x, y), 0, Pairs, c, static_cast<uint8_t>(0x80 >> (x & 7)));
}

// Mode 2: 8-bit character addressing; planes 4-5 take the undithered
// colour, planes 0-3 the dithered one, planes 6-7 stay.
void PlotMode2() {
  const uint8_t x = X(), y = Y();
  uint8_t c = G.COLR;
  if (Transparent8(c)) return;
  const uint32_t row = RowIndex<4>(x, y);
  const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
  PutPlanes(row, 2, 1, c, bit);
  if ((G.POR & 2) && ((x ^ y) & 1)) c = static_cast<uint8_t>(c >> 4);
  PutPlanes(row, 0, 2, c, bit);
}

void Plot8() {
  const uint8_t x = X(), y = Y();
  const uint8_t c = G.COLR;
  if (Transparent8(c)) return;
  PutPlanes(RowIndex<4>(x, y), 0, 4, c, static_cast<uint8_t>(0x80 >> (x & 7)));
}

// The colour at (R1, R2) from Pairs plane pairs of characters of K x 16
// bytes, the highest pair first.
template <int Pairs, uint32_t K>
uint8_t ReadPixel() {
  const uint8_t x = X(), y = Y();
  const uint32_t row = RowIndex<K>(x, y);
  const int shift = 7 - (x & 7);
  uint32_t c = 0;
  for (int j = Pairs - 1; j >= 0; j--) {
    const uint32_t low = (SRAMBuffer[row + 16u * j] >> shift) & 1;
    const uint32_t high = (SRAMBuffer[row + 16u * j + 1] >> shift) & 1;
    c = c * 4 + high * 2 + low;
  }
  return static_cast<uint8_t>(c);
}

constexpr TGSUPlotProc kPlot[4] = {PlotPlanar<1>, PlotPlanar<2>, PlotMode2, Plot8};
constexpr TGSURpixProc kRpix[4] = {ReadPixel<1, 1>, ReadPixel<2, 2>, ReadPixel<1, 1>, ReadPixel<4, 4>};

}  // namespace

void SFC_GSU_SelectPlot() {
  G.HeightRow = static_cast<uint16_t>(32 * ((G.SCMR >> 2) & 1) + 64 * ((G.SCMR >> 5) & 1));
  G.PlotProc = kPlot[G.SCMR & 3];
  G.RpixProc = kRpix[G.SCMR & 3];
}

void SFC_GSU_SetColor(uint8_t value) {
  uint8_t v = value;
  if (G.POR & 4) v = static_cast<uint8_t>((v & 0xF0) | (v >> 4));
  if (G.POR & 8) v = static_cast<uint8_t>((G.COLR & 0xF0) | (v & 0x0F));
  G.COLR = v;
}
