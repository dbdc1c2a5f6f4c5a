// DSP1: the DSP-1 command program on the DSP interface (brovel/core/
// dsp_if.h): 16-bit fixed-point multiply, reciprocal, square root,
// sine and cosine, 2D/3D rotation, three 3x3 matrices, an angle step, the
// perspective view commands and the chip's self-test, dump and size
// answers. All 64 codes below $40 have a handler; higher codes are ignored
// while the chip waits for a command.
//
// Number formats: words are two's complement; angles are 16-bit with
// $10000 a full turn; fractions are Q15; a coefficient-exponent pair (C, E)
// stands for C * 2^E in the sense of the primitives below. Every addition
// and shift wraps at 16 bits unless a primitive says otherwise.
//
// The constant tables (the data ROM, the coarse and fine sine, and the
// sine and cosine of all 65536 angles) are built once by DSP1_Init at
// program start, from their formulas: no chip data is copied.
#pragma once

#include <cstdint>

namespace brovel {

struct TDsp1Tables {
  // The chip's constant data: powers of two, reciprocal seeds, square
  // roots, a sine and a cosine half-wave, the view constants; the rows no
  // command reads hold 0 ($FFFF from $32F on).
  int16_t DataRom[1024];
  int16_t CoarseSine[256];  // sin(i * 360/256) * 32768, entry 64 = $7FFF
  int16_t FineSine[256];    // sin(i * 360/65536) * 32768
  int16_t SinTable[65536];  // DSP1_Sin / DSP1_Cos of every angle
  int16_t CosTable[65536];
};
extern TDsp1Tables Dsp1Tables;

// The view (set by ViewSetup, read by the other view commands).
struct TDsp1View {
  int16_t BaseX, BaseY, BaseZ, EyeDistance, ScreenDistance, Azimuth, Zenith;
  int16_t SinAzimuth, CosAzimuth, SinZenithIn, CosZenithIn;
  int16_t CentreX, CentreY;
  int16_t PlaneC, PlaneE;
  int16_t SinZenith, CosZenith;
  int16_t Sec1C, Sec1E, Sec2C, Sec2E;
  int16_t VOffset, Vof, Vva;
  long double FSinAzimuth, FNegCosAzimuth, FCosZenith, FNegSinZenith;
  int16_t RasterLine;
  // ViewRaster's line being delivered.
  uint16_t RasterOut[4];
};

struct TDsp1State {
  int16_t Matrix[3][9];  // A, B, C; element k = row k / 3, column k % 3
  uint8_t Selected;      // the matrix the running command named
  TDsp1View View;
};
extern TDsp1State Dsp1;

// Builds Dsp1Tables (program start, before any cartridge loads).
void DSP1_Init();
// Matrices and view cells := 0 (program start).
void DSP1_PowerOn();

// The command loop: DspData := $0080, status $84, wait for a code.
void DSP1_CommandLoop();

// ---- arithmetic primitives ----
int16_t DSP1_Mul(int16_t a, int16_t b);  // floor(a * b / 32768)
int16_t DSP1_Sin(int16_t angle);
int16_t DSP1_Cos(int16_t angle);
// coefficient := v shifted left past its sign run; exponent -= the run.
void DSP1_Normalize(int16_t v, int16_t& coefficient, int16_t& exponent);
// Of bits 0-30 of v; exponent := the run.
void DSP1_NormalizeDouble(uint32_t v, int16_t& coefficient, int16_t& exponent);
int16_t DSP1_Shift(int16_t coefficient, int16_t exponent);
void DSP1_Inverse(int16_t& coefficient, int16_t& exponent);
uint16_t DSP1_SquareRoot(uint32_t sum);

}  // namespace brovel
