/*
 * Emulates a fixed-point math coprocessor working on 16-bit two's-complement words, where 0x7FFF
 * is just under 1 and an angle of 65536 is a full turn. DSP1_Init builds the sine pieces, a
 * 1024-word data ROM and full 65536-entry sine and cosine tables; the primitives and the
 * TabSin/TabCos commands read them, so it must run first. DSP1_CommandLoop waits for a command
 * word, and TakeCode maps codes below 0x40 through a 64-row table to a handler with fixed input
 * and output word counts, also selecting one of three matrices. Handlers read DSP.In and write
 * DSP.Out. Dsp1 keeps the matrices and the view that ViewSetup computes and that ViewProject,
 * ViewUnproject and the streaming raster command later use.
 */
#include "brovel/core/dsp1.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "brovel/core/dsp_if.h"

namespace brovel {

// Built once by DSP1_Init and only read afterwards.
TDsp1Tables Dsp1Tables;
// Matrices, selected matrix and view; DSP1_PowerOn clears them.
TDsp1State Dsp1;

namespace {

// ---- 16-bit helpers ----

constexpr int16_t W(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v))); }
// Bits shifted past bit 15 are lost: Shl(0x4000, 1) gives -32768.
constexpr int16_t Shl(int16_t v, int n) {
  return W(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(v)) << n));
}
// Negating -32768 wraps back to -32768.
constexpr int16_t Neg(int16_t v) { return W(-static_cast<int32_t>(v)); }
// The sum wraps in 16 bits.
constexpr int16_t Add(int32_t a, int32_t b) { return W(a + b); }

// Bits from bit 14 down that equal the sign bit before the first that
// differs (15 for 0 and -1).
int SignRun(int16_t v) {
  // Counts redundant sign bits: 0x0100 gives 6, so a left shift by 6 yields 0x4000.
  const int sign = v < 0 ? 1 : 0;
  int n = 0;
  for (int bit = 14; bit >= 0 && ((v >> bit) & 1) == sign; bit--) n++;
  return n;
}

// Rows wrap to the 1024-word table.
int16_t Rom(uint32_t row) { return Dsp1Tables.DataRom[row & 0x3FF]; }

// ---- tables ----

int16_t Clamp15(double v) { return static_cast<int16_t>(std::min(32767.0, std::round(v))); }

void BuildTables() {
  TDsp1Tables& t = Dsp1Tables;
  const double pi = std::numbers::pi;
  for (int i = 0; i < 128; i++) {
    // One coarse entry per 1/256 turn, scaled by 32768; i = 64 would give 32768 and is clamped to
    // 32767. The second half is the negated first half.
    t.CoarseSine[i] = Clamp15(32768.0 * std::sin(2.0 * pi * i / 256.0));
    t.CoarseSine[i + 128] = Neg(t.CoarseSine[i]);
  }
  // Sines of 0..255 of 65536 parts of a turn, the low byte of an angle.
  for (int i = 0; i < 256; i++) t.FineSine[i] = Clamp15(32768.0 * std::sin(2.0 * pi * i / 65536.0));

  int16_t* rom = t.DataRom;
  for (int row = 0; row < 1024; row++) rom[row] = 0;
  // Rows 0x22-0x30 hold 1 up to 0x4000, and rows 0x32-0x40 hold 0x4000 down to 1.
  for (int row = 0x22; row <= 0x30; row++) rom[row] = W(1 << (row - 0x22));
  rom[0x31] = 0x7FFF;
  for (int row = 0x32; row <= 0x40; row++) rom[row] = W(0x4000 >> (row - 0x32));
  rom[0x3C] = 0x0001;
  rom[0x62] = W(0x8000);
  rom[0x63] = W(0xFFE5);
  rom[0x64] = 0x0100;
  // Reciprocal seeds: 2^29 / (16384 + 128 i), rounded.
  for (int i = 0; i < 128; i++) {
    const uint32_t d = 16384u + 128u * i;
    // i = 0: 2^29 / 16384 = 32768, clamped to 0x7FFF. i = 127: 2^29 / 32640, about 16448.
    // DSP1_Inverse picks the row as (c - 0x4000) >> 7 for c in 0x4001..0x7FFF.
    rom[0x65 + i] = W(static_cast<int32_t>(std::min<uint32_t>(0x7FFF, ((1u << 29) + d / 2) / d)));
  }
  // Square roots of i/64, i = 16 ... 64.
  for (int i = 16; i <= 64; i++)
    rom[0xD5 + i] = W(static_cast<int32_t>(std::floor(32767.0 * std::sqrt(i / 64.0))));
  rom[0xD5 + 63] = 0x7EFE;
  for (int i = 0; i < 128; i++) {
    // Filled so DataDump streams them.
    rom[0x116 + i] = t.CoarseSine[i];
    rom[0x196 + i] = Clamp15(32768.0 * std::cos(pi * i / 128.0));
  }
  // The view's correction constants.
  rom[0x324] = 0x0A26;
  rom[0x325] = 0x277A;
  rom[0x327] = 0x6488;
  rom[0x328] = 0x14AC;
  for (int row = 0x32F; row < 1024; row++) rom[row] = -1;

  // Must follow the coarse and fine tables, which DSP1_Sin and DSP1_Cos read; TabSin and TabCos
  // then look angles up directly.
  for (uint32_t a = 0; a < 65536; a++) {
    t.SinTable[a] = DSP1_Sin(W(static_cast<int32_t>(a)));
    t.CosTable[a] = DSP1_Cos(W(static_cast<int32_t>(a)));
  }
}

// The angle's bit pattern is the index.
int16_t TabSin(int16_t a) { return Dsp1Tables.SinTable[static_cast<uint16_t>(a)]; }
int16_t TabCos(int16_t a) { return Dsp1Tables.CosTable[static_cast<uint16_t>(a)]; }

}  // namespace

// ---- primitives ----

int16_t DSP1_Mul(int16_t a, int16_t b) { return W((static_cast<int32_t>(a) * b) >> 15); }

// Negative angles use sin(-a) = -sin(a); -32768 is a half turn and gives 0. The high byte picks
// the coarse angle and the low byte the fine one: sin(h + l) is taken as sin h + sin l x cos h,
// with cos h read a quarter turn further on. 0x4000 gives CoarseSine[64] = 32767.
int16_t DSP1_Sin(int16_t a) {
  if (a < 0) return a == -32768 ? 0 : Neg(DSP1_Sin(Neg(a)));
  const TDsp1Tables& t = Dsp1Tables;
  const int h = a >> 8, l = a & 0xFF;
  const int32_t r = t.CoarseSine[h] + DSP1_Mul(t.FineSine[l], t.CoarseSine[(h + 0x40) & 0xFF]);
  return r > 32767 ? int16_t{0x7FFF} : W(r);
}

// Uses cos(-a) = cos(a); -32768 (a half turn) gives -32768 directly. cos(h + l) is taken as cos h
// - sin l x sin h; results outside 16 bits give 0x8001.
int16_t DSP1_Cos(int16_t a) {
  if (a == -32768) return W(0x8000);
  if (a < 0) a = Neg(a);
  const TDsp1Tables& t = Dsp1Tables;
  const int h = a >> 8, l = a & 0xFF;
  const int32_t r = t.CoarseSine[(h + 0x40) & 0xFF] - DSP1_Mul(t.FineSine[l], t.CoarseSine[h]);
  return r < -32768 || r > 32767 ? W(0x8001) : W(r);
}

// Shifts v left until bit 14 differs from the sign and lowers e, taken in and out, by the shift
// count. 0 stays 0, and -1 becomes -32768.
void DSP1_Normalize(int16_t v, int16_t& c, int16_t& e) {
  const int n = SignRun(v);
  c = Shl(v, n);
  e = W(e - n);
}

// Uses bits 15-30 of v as hi and bits 0-14 as lo; bit 31 is not used. It sets e to the shift count
// rather than adjusting it. Example: v = 0x10000 gives hi 2, n 13, c 0x4000 and e 13.
void DSP1_NormalizeDouble(uint32_t v, int16_t& c, int16_t& e) {
  const int16_t lo = static_cast<int16_t>(v & 0x7FFF);
  const int16_t hi = W(static_cast<int32_t>((v >> 15) & 0xFFFF));
  int n = SignRun(hi);
  if (n == 0) {
    c = hi;
  } else if (n < 15) {
    // The ROM row 0x40 - n is the multiplier that brings lo's top bits in below the shifted hi.
    c = Add(Shl(hi, n), (lo * static_cast<int32_t>(Rom(0x40 - n))) >> 15);
  } else {
    const int want = hi < 0 ? 1 : 0;
    for (int bit = 14; bit >= 0 && ((lo >> bit) & 1) == want; bit--) n++;
    // hi is all sign bits, so the count continues into lo.
    c = n > 15 ? Shl(lo, n - 15) : Add(Shl(hi, 15), lo);
  }
  e = W(n);
}

// Applies a power of two: any positive e saturates to 0x7FFF or 0x8001 (0 stays 0), e in -15..-1
// shifts right arithmetically (0x4000 with -2 gives 0x1000), and smaller e gives 0.
int16_t DSP1_Shift(int16_t c, int16_t e) {
  if (e > 0) return c == 0 ? int16_t{0} : c > 0 ? int16_t{0x7FFF} : W(0x8001);
  if (e == 0) return c;
  if (e >= -15) return W(c >> -e);
  return 0;
}

// The value is c x 2^e, and both are replaced by its reciprocal in the same form. Example: c
// 0x4000 (one half) with e 0 gives 0x7FFF with e 1, about 2.
void DSP1_Inverse(int16_t& c, int16_t& e) {
  if (c == 0) {
    c = 0x7FFF;
    e = 0x002F;
    return;
  }
  int sign = 1;
  if (c < 0) {
    // -32768 is moved to 0x8001 so that the negation fits.
    if (c == -32768) c = W(0x8001);
    c = Neg(c);
    sign = -1;
  }
  while (c < 0x4000) {
    c = Shl(c, 1);
    e = W(e - 1);
  }
  if (c == 0x4000) {
    if (sign == 1) {
      c = 0x7FFF;
    } else {
      c = W(0xC000);
      e = W(e - 1);
    }
  } else {
    int16_t x = Rom(0x65 + ((c - 0x4000) >> 7));
    // Two Newton steps, x = 2x - c x^2 in Q15, refine the ROM seed.
    for (int i = 0; i < 2; i++) x = Add(Shl(x, 1), Shl(DSP1_Mul(DSP1_Mul(c, x), Neg(x)), 1));
    c = W(x * sign);
  }
  e = W(1 - e);
}

// NormalizeDouble's count becomes a right shift of half its size; an odd count first halves c so
// the count can be split. The root is interpolated linearly between ROM rows c >> 9 and the next,
// using the 9 bits below. A count of 16 or more gives 0.
uint16_t DSP1_SquareRoot(uint32_t s) {
  if (s == 0) return 0;
  int16_t c, e;
  DSP1_NormalizeDouble(s, c, e);
  if (e & 1) c = W(c >> 1);
  e = W(e >> 1);
  const int16_t i = DSP1_Mul(c, 0x40);
  const int16_t a = Rom(0xD5 + i), b = Rom(0xD6 + i);
  const uint32_t step = static_cast<uint32_t>((b - a) * static_cast<int32_t>(c & 0x1FF)) >> 9;
  const uint16_t r = static_cast<uint16_t>(a + step);
  return e >= 16 ? uint16_t{0} : static_cast<uint16_t>(r >> e);
}

namespace {

// ---- commands ----

int16_t In(int k) { return static_cast<int16_t>(DSP.In[k]); }
// Only the low 16 bits are kept.
void Out(int k, int32_t v) { DSP.Out[k] = static_cast<uint16_t>(static_cast<uint32_t>(v)); }

// The matrix TakeCode selected from the code's row.
int16_t* M() { return Dsp1.Matrix[Dsp1.Selected]; }

void Multiply() { Out(0, DSP1_Mul(In(0), In(1))); }
void MultiplyPlusOne() { Out(0, DSP1_Mul(In(0), In(1)) + 1); }

// In(0) and In(1) are a mantissa and exponent; the reciprocal comes back in the same form.
void Reciprocal() {
  int16_t c = In(0), e = In(1);
  DSP1_Inverse(c, e);
  Out(0, c);
  Out(1, e);
}

// In(0) is the angle and In(1) the factor.
void SinCosScale() {
  Out(0, DSP1_Mul(TabSin(In(0)), In(1)));
  Out(1, DSP1_Mul(TabCos(In(0)), In(1)));
}

// 2x^2 + 2y^2 + 2z^2 - 2r^2 in 32 bits.
uint32_t DoubledSquares(int r) {
  // Each square fits int (at most 2^30); doubling and summing happen in uint32 and wrap mod 2^32.
  // With x = y = z = 0x4000 and r 0 the sum is 0x60000000.
  uint32_t sum = 0;
  for (int k = 0; k < 3; k++) sum += 2u * static_cast<uint32_t>(In(k) * In(k));
  return sum - 2u * static_cast<uint32_t>(r * r);
}
void SquareSum() {
  const uint32_t s = DoubledSquares(0);
  Out(0, static_cast<int32_t>(s & 0xFFFF));
  Out(1, static_cast<int32_t>(s >> 16));
}
void SquareSumMinus() { Out(0, static_cast<int32_t>(DoubledSquares(In(3)) >> 16)); }
void SquareSumMinusPlusOne() { Out(0, static_cast<int32_t>(DoubledSquares(In(3)) >> 16) + 1); }

// Three squares total at most 3 x 2^30, which fits uint32 without wrapping.
void Length() {
  uint32_t sum = 0;
  for (int k = 0; k < 3; k++) sum += static_cast<uint32_t>(In(k) * In(k));
  Out(0, DSP1_SquareRoot(sum));
}

// (x, y) turned by the angle: x' = sin*y + cos*x, y' = cos*y - sin*x.
void Turn(int16_t angle, int16_t& x, int16_t& y) {
  // Each product is truncated to Q15 and the sum wraps in 16 bits.
  const int16_t s = TabSin(angle), c = TabCos(angle);
  const int16_t nx = Add(DSP1_Mul(s, y), DSP1_Mul(c, x));
  y = W(DSP1_Mul(c, y) - DSP1_Mul(s, x));
  x = nx;
}

void Rotate2D() {
  int16_t x = In(1), y = In(2);
  Turn(In(0), x, y);
  Out(0, x);
  Out(1, y);
}

void Rotate3D() {
  int16_t x = In(3), y = In(4), z = In(5);
  Turn(In(0), x, y);  // about z
  Turn(In(1), z, x);  // about y: z2 = sin*x1 + cos*z, x2 = cos*x1 - sin*z
  Turn(In(2), y, z);  // about x: y3 = sin*z2 + cos*y1, z3 = cos*z2 - sin*y1
  Out(0, x);
  Out(1, y);
  Out(2, z);
}

// ((a * b) >> 15) in 32 bits, chained left to right.
int32_t P(int32_t a, int32_t b) { return (a * b) >> 15; }
// Halves the scale, then builds each entry from the three angles' sines and cosines, truncating
// after every multiplication. The code's row picks matrix A, B or C; no words are output.
void SetMatrix() {
  const int32_t s = In(0) >> 1;
  const int32_t sz = TabSin(In(1)), cz = TabCos(In(1));
  const int32_t sy = TabSin(In(2)), cy = TabCos(In(2));
  const int32_t sx = TabSin(In(3)), cx = TabCos(In(3));
  int16_t* m = M();
  m[0] = W(P(P(s, cz), cy));
  m[1] = W(-P(P(s, sz), cy));
  m[2] = W(P(s, sy));
  m[3] = W(P(P(s, sz), cx) + P(P(P(s, cz), sx), sy));
  m[4] = W(P(P(s, cz), cx) - P(P(P(s, sz), sx), sy));
  m[5] = W(-P(P(s, sx), cy));
  m[6] = W(P(P(s, sz), sx) - P(P(P(s, cz), cx), sy));
  m[7] = W(P(P(s, cz), sx) + P(P(P(s, sz), cx), sy));
  m[8] = W(P(P(s, cx), cy));
}

// Output row = sum over k of m[row][k] x In(k), each product truncated and the sum wrapped.
void MatrixApply() {
  const int16_t* m = M();
  for (int row = 0; row < 3; row++) {
    int16_t sum = 0;
    for (int k = 0; k < 3; k++) sum = Add(sum, DSP1_Mul(m[3 * row + k], In(k)));
    Out(row, sum);
  }
}

// Uses columns instead of rows, multiplying by the transpose.
void MatrixApplyTransposed() {
  const int16_t* m = M();
  for (int col = 0; col < 3; col++) {
    int16_t sum = 0;
    for (int k = 0; k < 3; k++) sum = Add(sum, DSP1_Mul(m[3 * k + col], In(k)));
    Out(col, sum);
  }
}

// Only the selected matrix's first row is used; the doubled products add in 32 bits and the high
// word is output.
void MatrixRowDot() {
  const int16_t* m = M();
  uint32_t sum = 0;
  for (int k = 0; k < 3; k++) sum += 2u * static_cast<uint32_t>(m[k] * In(k));
  Out(0, static_cast<int32_t>(sum >> 16));
}

void AngleStep() {
  const int16_t az = In(0), ax = In(1), ay = In(2), u = In(3), f = In(4), l = In(5);
  // k and g are 1 / cos(ax) as mantissa and exponent.
  int16_t k = DSP1_Cos(ax), g = 0;
  DSP1_Inverse(k, g);
  const int16_t sy = DSP1_Sin(ay), cy = DSP1_Cos(ay);
  int16_t c, e;

  // The raw 30-bit products go to NormalizeDouble; its shift count, subtracted from g, gives the
  // combined exponent. Out(0) = az + (u cos ay - f sin ay) / cos ax.
  DSP1_NormalizeDouble(static_cast<uint32_t>(u * cy) - static_cast<uint32_t>(f * sy), c, e);
  e = W(g - e);
  DSP1_Normalize(DSP1_Mul(c, k), c, e);
  Out(0, DSP1_Shift(c, e) + az);

  // Out(1) = ax + u sin ay + f cos ay, with Q15 products.
  Out(1, Add(Add(ax, DSP1_Mul(u, sy)), DSP1_Mul(f, cy)));

  DSP1_NormalizeDouble(static_cast<uint32_t>(u * cy) + static_cast<uint32_t>(f * sy), c, e);
  e = W(g - e);
  int16_t s;
  DSP1_Normalize(DSP1_Sin(ax), s, e);
  // Out(2) = ay + l - (u cos ay + f sin ay) x sin ax / cos ax.
  DSP1_Normalize(Neg(DSP1_Mul(c, DSP1_Mul(k, s))), c, e);
  Out(2, DSP1_Shift(c, e) + ay + l);
}

void SelfTest() { Out(0, 0); }
void SizeQuery() { Out(0, 0x0100); }
void DataDump() {
  // The raw ROM words replace the Out words as the stream the host reads; all 1024 are read.
  DSP.Outputs = reinterpret_cast<const uint16_t*>(Dsp1Tables.DataRom);
  DSP.OutCount = 1024;
}

// ---- view commands ----

constexpr int16_t kDsp1ZenithLimit[16] = {0x38B4, 0x38B7, 0x38BA, 0x38BE, 0x38C0, 0x38C4, 0x38C7, 0x38CA,
                                          0x38CE, 0x38D0, 0x38D4, 0x38D7, 0x38DA, 0x38DD, 0x38E0, 0x38E4};

// Stores the seven inputs and then derives the view that later view commands use, so it must run
// before them.
void ViewSetup() {
  TDsp1View& v = Dsp1.View;
  v.BaseX = In(0);
  v.BaseY = In(1);
  v.BaseZ = In(2);
  v.EyeDistance = In(3);
  v.ScreenDistance = In(4);
  v.Azimuth = In(5);
  v.Zenith = In(6);
  v.SinAzimuth = DSP1_Sin(v.Azimuth);
  v.CosAzimuth = DSP1_Cos(v.Azimuth);
  v.SinZenithIn = DSP1_Sin(v.Zenith);
  v.CosZenithIn = DSP1_Cos(v.Zenith);

  // The base moves by the eye distance along the azimuth, scaled by the sine of the raw zenith.
  v.CentreX = Add(v.BaseX, DSP1_Mul(v.EyeDistance, DSP1_Mul(v.SinZenithIn, Neg(v.SinAzimuth))));
  v.CentreY = Add(v.BaseY, DSP1_Mul(v.EyeDistance, DSP1_Mul(v.SinZenithIn, v.CosAzimuth)));

  v.PlaneE = 0;
  // PlaneE starts at 0, so after Normalize the value is PlaneC x 2^PlaneE.
  DSP1_Normalize(Add(v.BaseZ, DSP1_Mul(v.EyeDistance, DSP1_Mul(v.CosZenithIn, 0x7FFF))), v.PlaneC, v.PlaneE);

  // The limit row is the low four bits of -PlaneE; a negative zenith uses the mirrored limit,
  // clamped one step nearer 0.
  int16_t limit = kDsp1ZenithLimit[-v.PlaneE & 15];
  if (v.Zenith < 0) limit = Neg(limit);
  const int16_t z = v.Zenith < 0 ? std::max<int16_t>(v.Zenith, W(limit + 1)) : std::min<int16_t>(v.Zenith, limit);

  v.SinZenith = DSP1_Sin(z);
  v.CosZenith = DSP1_Cos(z);
  v.Sec1C = v.CosZenith;
  v.Sec1E = 0;
  // Sec1 is 1 / cos of the clamped zenith, as mantissa and exponent.
  DSP1_Inverse(v.Sec1C, v.Sec1E);

  int16_t c, e = v.PlaneE;
  DSP1_Normalize(DSP1_Mul(v.PlaneC, v.Sec1C), c, e);
  e = W(e + v.Sec1E);
  c = DSP1_Mul(DSP1_Shift(c, e), v.SinZenith);
  v.CentreX = Add(v.CentreX, DSP1_Mul(c, v.SinAzimuth));
  v.CentreY = W(v.CentreY - DSP1_Mul(c, v.CosAzimuth));

  v.Vof = 0;
  // Taken when the zenith was clamped or sits at the limit: ROM rows 0x324-0x328 feed a correction
  // to Vof and CosZenith.
  if (v.Zenith != z || v.Zenith == limit) {
    // Replaced so the subtraction below starts from a value that can be negated.
    if (v.Zenith == -32768) v.Zenith = W(0x8001);
    int16_t a = W(v.Zenith - limit);
    if (a >= 0) a = W(a - 1);
    int16_t b = W(~Shl(a, 2));
    a = Add(DSP1_Mul(DSP1_Mul(b, Rom(0x328)), b), Rom(0x327));
    v.Vof = W(v.Vof - DSP1_Mul(DSP1_Mul(a, b), v.ScreenDistance));
    a = DSP1_Mul(b, b);
    b = Add(DSP1_Mul(a, Rom(0x324)), Rom(0x325));
    v.CosZenith = Add(v.CosZenith, DSP1_Mul(DSP1_Mul(a, b), v.CosZenith));
  }
  // Taken from the corrected CosZenith.
  v.VOffset = DSP1_Mul(v.ScreenDistance, v.CosZenith);

  int16_t k = v.SinZenith;
  e = 0;
  DSP1_Inverse(k, e);
  DSP1_Normalize(v.VOffset, c, e);
  DSP1_Normalize(DSP1_Mul(c, k), c, e);
  // 0xC000 with one more exponent is the same value, and unlike -32768 it survives Neg.
  if (c == -32768) {
    c = W(0xC000);
    e = W(e + 1);
  }
  v.Vva = DSP1_Shift(Neg(c), e);

  // Sec2 uses the corrected cosine, while Sec1 used the uncorrected one.
  v.Sec2C = v.CosZenith;
  v.Sec2E = 0;
  DSP1_Inverse(v.Sec2C, v.Sec2E);

  // A half turn (32768) maps to pi. These use the raw, unclamped angles, and only ViewProject
  // reads them.
  const long double pi = std::numbers::pi_v<long double>;
  const long double theta = pi * v.Azimuth / 32768.0L, phi = pi * v.Zenith / 32768.0L;
  v.FSinAzimuth = std::sin(theta);
  v.FNegCosAzimuth = -std::cos(theta);
  v.FCosZenith = std::cos(phi);
  v.FNegSinZenith = -std::sin(phi);

  // Four words go out: Vof, Vva and the centre.
  Out(0, v.Vof);
  Out(1, v.Vva);
  Out(2, v.CentreX);
  Out(3, v.CentreY);
}

// Truncated toward zero; out of range, infinite or not a number: $8000.
int16_t ToWord(long double value) {
  // The negated test also catches not-a-number, for which both comparisons are false.
  if (!(value > -32769.0L && value < 32768.0L)) return W(0x8000);
  return W(static_cast<int32_t>(value));
}

// Rotates the point's offset from the base by azimuth and then zenith in floating point, and
// divides by its depth less the eye distance, scaled by ScreenDistance.
void ViewProject() {
  const TDsp1View& v = Dsp1.View;
  const int16_t dx = W(In(0) - v.BaseX), dy = W(In(1) - v.BaseY), dz = W(In(2) - v.BaseZ);
  const double a = static_cast<double>(v.FNegCosAzimuth * dx - v.FSinAzimuth * dy);
  const double b = static_cast<double>(v.FSinAzimuth * dx + v.FNegCosAzimuth * dy);
  const double c = static_cast<double>(v.FCosZenith * b - v.FNegSinZenith * dz);
  const long double denominator = v.FNegSinZenith * b + v.FCosZenith * dz - v.EyeDistance;
  // A point on the eye plane: an infinity (or not a number), never a trap.
  const long double m = denominator != 0.0L   ? v.ScreenDistance / denominator
                        : v.ScreenDistance == 0 ? std::numeric_limits<long double>::quiet_NaN()
                                                : std::numeric_limits<long double>::infinity();
  Out(0, ToWord(m * a));
  Out(1, ToWord(m * c));
  Out(2, ToWord(m * -256.0L));
}

void ViewUnproject() {
  const TDsp1View& v = Dsp1.View;
  const int16_t h = In(0), vv = In(1);
  // The inverse distance for screen line vv comes from the raw zenith's sine and VOffset;
  // multiplied by the plane height, it sets the scale.
  int16_t c = Add(DSP1_Mul(vv, v.SinZenithIn), v.VOffset), e = 0;
  DSP1_Inverse(c, e);
  e = W(e + v.PlaneE - 8);
  const int16_t c1 = DSP1_Mul(c, v.PlaneC);
  int16_t e1 = W(e + v.Sec1E);

  DSP1_Normalize(c1, c, e);
  c = DSP1_Mul(DSP1_Shift(c, e), Shl(h, 8));
  // h moves along the azimuth from the centre, and vv (below) along the depth through Sec1.
  int16_t x = Add(DSP1_Mul(c, v.CosAzimuth), v.CentreX);
  int16_t y = W(v.CentreY - DSP1_Mul(c, v.SinAzimuth));

  DSP1_Normalize(DSP1_Mul(c1, v.Sec1C), c, e1);
  c = DSP1_Mul(DSP1_Shift(c, e1), Shl(vv, 8));
  x = Add(x, DSP1_Mul(c, Neg(v.SinAzimuth)));
  y = Add(y, DSP1_Mul(c, v.CosAzimuth));
  Out(0, x);
  Out(1, y);
}

// ViewRaster: one line's A, B, C, D from RasterLine, which then advances.
void RasterCompute() {
  // Like ViewUnproject, with RasterLine for the line and Sec2 for the depth terms. The words are
  // stored in the order A, B, C, D.
  TDsp1View& v = Dsp1.View;
  int16_t c = Add(DSP1_Mul(v.RasterLine, v.SinZenithIn), v.VOffset), e = 0;
  DSP1_Inverse(c, e);
  e = W(e + v.PlaneE - 7);
  const int16_t c2 = DSP1_Mul(c, v.PlaneC);
  int16_t e2 = W(e + v.Sec2E);

  DSP1_Normalize(c2, c, e);
  c = DSP1_Shift(c, e);
  const int16_t a = DSP1_Mul(c, v.CosAzimuth), cn = DSP1_Mul(c, v.SinAzimuth);

  DSP1_Normalize(DSP1_Mul(c2, v.Sec2C), c, e2);
  c = DSP1_Shift(c, e2);
  const int16_t b = DSP1_Mul(c, Neg(v.SinAzimuth)), d = DSP1_Mul(c, v.CosAzimuth);
  // Advances so the next call gives the following line.
  v.RasterLine = W(v.RasterLine + 1);
  const int16_t line[4] = {a, b, cn, d};
  for (int k = 0; k < 4; k++) v.RasterOut[k] = static_cast<uint16_t>(line[k]);
}

void RasterNext();
// Each word the host reads calls RasterNext, with DSP.Step counting the words sent.
void RasterStartLine() {
  RasterCompute();
  DSP.Step = 0;
  DSP_Output(Dsp1.View.RasterOut[0], RasterNext);
}
// A transfer consumed output Step of the line.
void RasterNext() {
  // Steps 1-3 send B, C and D.
  if (++DSP.Step < 4) {
    DSP_Output(Dsp1.View.RasterOut[DSP.Step], RasterNext);
    return;
  }
  // The host read D (or wrote it back): the next line; anything else ends
  // the command, and the word is not a command code.
  if (DSP.DspData == Dsp1.View.RasterOut[3])
    RasterStartLine();
  else
    DSP_FinishNow();
}
// The word after the code is the first line.
void ViewRaster() {
  Dsp1.View.RasterLine = static_cast<int16_t>(DSP.DspData);
  RasterStartLine();
}

// ---- the code table ----

constexpr TDspFixedCommand kMultiply{2, 1, Multiply};
// The first number is how many words the handler reads from DSP.In, the second how many it writes
// to DSP.Out: kViewSetup reads In(0)-In(6) and sets Out(0)-Out(3).
constexpr TDspFixedCommand kMultiplyPlusOne{2, 1, MultiplyPlusOne};
constexpr TDspFixedCommand kReciprocal{2, 2, Reciprocal};
constexpr TDspFixedCommand kSinCosScale{2, 2, SinCosScale};
constexpr TDspFixedCommand kSquareSum{3, 2, SquareSum};
constexpr TDspFixedCommand kSquareSumMinus{4, 1, SquareSumMinus};
constexpr TDspFixedCommand kSquareSumMinusPlusOne{4, 1, SquareSumMinusPlusOne};
constexpr TDspFixedCommand kLength{3, 1, Length};
constexpr TDspFixedCommand kRotate2D{3, 2, Rotate2D};
constexpr TDspFixedCommand kRotate3D{6, 3, Rotate3D};
constexpr TDspFixedCommand kViewSetup{7, 4, ViewSetup};
constexpr TDspFixedCommand kViewProject{3, 3, ViewProject};
constexpr TDspFixedCommand kViewUnproject{2, 2, ViewUnproject};
constexpr TDspFixedCommand kSetMatrix{4, 0, SetMatrix};
constexpr TDspFixedCommand kMatrixApply{3, 3, MatrixApply};
constexpr TDspFixedCommand kMatrixApplyTransposed{3, 3, MatrixApplyTransposed};
constexpr TDspFixedCommand kMatrixRowDot{3, 1, MatrixRowDot};
constexpr TDspFixedCommand kAngleStep{6, 3, AngleStep};
constexpr TDspFixedCommand kSelfTest{1, 1, SelfTest};
constexpr TDspFixedCommand kDataDump{1, 0, DataDump};
constexpr TDspFixedCommand kSizeQuery{1, 1, SizeQuery};

// One command code's handler and matrix.
struct TCodeRow {
  const TDspFixedCommand* Command;  // nullptr: ViewRaster
  uint8_t Matrix;                   // A 0, B 1, C 2 for the matrix commands
};
constexpr TCodeRow A(const TDspFixedCommand& c) { return {&c, 0}; }
constexpr TCodeRow B(const TDspFixedCommand& c) { return {&c, 1}; }
constexpr TCodeRow C(const TDspFixedCommand& c) { return {&c, 2}; }
// A null Command makes TakeCode start the streaming raster command instead of a fixed one.
constexpr TCodeRow kRaster{nullptr, 0};

// Indexed by code. The four groups of 16 mostly repeat the same handlers, and the matrix commands
// in the first three groups use A, B and C in turn: $01 sets A, $11 B and $21 C, while $31 sets A
// again and $3B uses B.
constexpr TCodeRow kCodes[64] = {
    // $00-$0F
    A(kMultiply), A(kSetMatrix), A(kViewSetup), A(kMatrixApplyTransposed), A(kSinCosScale), A(kSetMatrix),
    A(kViewProject), A(kSelfTest), A(kSquareSum), A(kMatrixApply), kRaster, A(kMatrixRowDot), A(kRotate2D),
    A(kMatrixApply), A(kViewUnproject), A(kSelfTest),
    // $10-$1F
    A(kReciprocal), B(kSetMatrix), A(kViewSetup), B(kMatrixApplyTransposed), A(kAngleStep), B(kSetMatrix),
    A(kViewProject), A(kDataDump), A(kSquareSumMinus), B(kMatrixApply), kRaster, B(kMatrixRowDot), A(kRotate3D),
    B(kMatrixApply), A(kViewUnproject), A(kDataDump),
    // $20-$2F
    A(kMultiplyPlusOne), C(kSetMatrix), A(kViewSetup), C(kMatrixApplyTransposed), A(kSinCosScale), C(kSetMatrix),
    A(kViewProject), A(kSizeQuery), A(kLength), C(kMatrixApply), kRaster, C(kMatrixRowDot), A(kRotate2D),
    C(kMatrixApply), A(kViewUnproject), A(kSizeQuery),
    // $30-$3F
    A(kReciprocal), A(kSetMatrix), A(kViewSetup), A(kMatrixApplyTransposed), A(kAngleStep), A(kSetMatrix),
    A(kViewProject), A(kDataDump), A(kSquareSumMinusPlusOne), A(kMatrixApply), kRaster, B(kMatrixRowDot),
    A(kRotate3D), A(kMatrixApply), A(kViewUnproject), A(kDataDump),
};

// Step 3 of the loop: the code in DspData.
void TakeCode() {
  // Step 3 of the loop; the code sits in DspData.
  const uint16_t code = DSP.DspData;
  if (code >= 0x40) return;  // ignored: still waiting for a command
  DSP.DspStatus = kDspWords;
  const TCodeRow& row = kCodes[code];
  // Set for every code; only the matrix handlers read it.
  Dsp1.Selected = row.Matrix;
  if (row.Command) {
    DSP_BeginFixed(*row.Command, code);
  } else {
    DSP.Code = code;
    // The raster command needs one more word, the start line, before its first output.
    DspWaitWord(ViewRaster);
  }
}

}  // namespace

// DspData starts at 0x0080, which is not a code below 0x40.
void DSP1_CommandLoop() {
  DSP.DspData = 0x0080;
  DSP.DspStatus = kDspWaitCommand;
  DspWaitWord(TakeCode);
}

// Run once at program start; the tables never change afterwards.
void DSP1_Init() { BuildTables(); }

// Clears the matrices, the selection and the view, but keeps the tables.
void DSP1_PowerOn() { Dsp1 = TDsp1State{}; }

}  // namespace brovel
