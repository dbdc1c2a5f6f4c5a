// Super Brovel's DSP interface and DSP-1 program, driven through the bus:
// the status and byte-phase sequence, the edge rows of the commands, the
// data dump by its rules, the view commands, and the rotations, sine-cosine
// scaling and reciprocal against double arithmetic.
#include <cmath>
#include <numbers>

#include "brovel/core/tracelog.h"
#include "tests/brovel/dsp_fixture.h"

namespace brovel_cart_test {
namespace {

class BrovelDSP1 : public DspTest {
 protected:
  void SetUp() override {
    DspTest::SetUp();
    LoadDsp("BROVEL DSP ONE");
  }
  // Code byte, input words, output words (kAny: not compared).
  std::vector<uint16_t> Run(uint8_t code, const std::vector<uint16_t>& in, size_t outputs) {
    WriteByte(code);
    for (uint16_t word : in) WriteWord(word);
    return ReadWords(outputs);
  }
};

constexpr int32_t kAny = -1;

TEST_F(BrovelDSP1, StatusAndBytePhase) {
  EXPECT_EQ(Status(), 0x84);
  EXPECT_EQ(ReadByte(), 0x80);  // taken as code $80: ignored
  EXPECT_EQ(Status(), 0x84);
  WriteByte(0x40);  // codes from $40 on are ignored
  EXPECT_EQ(Status(), 0x84);
  WriteByte(0x00);  // Multiply
  EXPECT_EQ(Status(), 0x80);
  WriteByte(0x00);
  EXPECT_EQ(Status(), 0x90);
  WriteByte(0x40);
  EXPECT_EQ(Status(), 0x80);
  WriteByte(0x00);
  EXPECT_EQ(Status(), 0x90);
  // Status writes and reads change nothing.
  BUS_WriteByte(StatusBank, StatusAddress, 0x00);
  EXPECT_EQ(Status(), 0x90);
  WriteByte(0x20);  // the result is there once the second input is complete
  EXPECT_EQ(DSP.DspData, 0x1000);
  EXPECT_EQ(ReadByte(), 0x00);
  EXPECT_EQ(Status(), 0x90);
  EXPECT_EQ(ReadByte(), 0x10);
  EXPECT_EQ(Status(), 0x84);
  EXPECT_EQ(ReadByte(), 0x80);
}

TEST_F(BrovelDSP1, HiRomStatusSelect) {
  LoadDsp("BROVEL DSP HIROM", true);
  EXPECT_EQ(DSP.DspStatusSelect, 0x10);
  EXPECT_EQ(BUS_ReadByte(0x90, 0x7FFF), 0x84);
  WriteByte(0x00);
  EXPECT_EQ(BUS_ReadByte(0x10, 0x7000), 0x80);
  WriteWord(0x4000);
  WriteWord(0x4000);
  EXPECT_EQ(ReadWord(), 0x2000);
}

TEST_F(BrovelDSP1, LoRomSizeWithoutPorts) {
  // ROM size byte 12 has no port window; the command loop still starts.
  DSP_PowerOn();
  THeader h;
  h.RomType = 0x03;
  h.RomSize = 12;
  Load("dsp12.sfc", LoRom(0x100000, h));
  ASSERT_EQ(Cart.CartChipType, kChipDsp);
  EXPECT_EQ(DSP.DspStatus, 0x84);
  EXPECT_EQ(DSP.DspStartRoutine, &DSP1_CommandLoop);
  for (uint32_t address : {0x208000u, 0x308000u, 0x600000u, 0xE00000u})
    EXPECT_NE(ReadHandler(address), &DSP_ReadPort) << std::hex << address;
}

TEST_F(BrovelDSP1, CommandRows) {
  struct TRow {
    const char* Name;
    uint8_t Code;
    std::vector<uint16_t> In;
    std::vector<int32_t> Out;
  };
  const TRow rows[] = {
      {"Multiply $8000 x $8000", 0x00, {0x8000, 0x8000}, {0x8000}},
      {"Multiply rounds down", 0x00, {0xFFFF, 0x0001}, {0xFFFF}},
      {"MultiplyPlusOne of 0", 0x20, {0x0000, 0x1234}, {0x0001}},
      {"Reciprocal of 0", 0x10, {0x0000, 0x0005}, {0x7FFF, 0x002F}},
      {"Reciprocal of $4000", 0x30, {0x4000, 0x0000}, {0x7FFF, 0x0001}},
      {"Reciprocal of $C000", 0x10, {0xC000, 0x0000}, {0xC000, 0x0002}},
      {"Reciprocal of $6000", 0x10, {0x6000, 0x0000}, {0x5556, 0x0001}},
      {"SinCosScale of $8000", 0x04, {0x8000, 0x7FFF}, {0x0000, 0x8001}},
      {"SinCosScale of $4000", 0x24, {0x4000, 0x4000}, {0x3FFF, 0x0000}},
      {"SquareSum", 0x08, {1, 2, 3}, {28, 0}},
      {"SquareSum wraps at 32 bits", 0x08, {0x8000, 0x8000, 0x8000}, {0x0000, 0x8000}},
      {"SquareSumMinus", 0x18, {0x4000, 0, 0, 0}, {0x2000}},
      {"SquareSumMinusPlusOne", 0x38, {100, 0, 0, 100}, {0x0001}},
      {"Length of (0, 0, 0)", 0x28, {0, 0, 0}, {0x0000}},
      {"Rotate2D by 0", 0x0C, {0x0000, 100, 200}, {99, 199}},
      {"SetMatrix A has no output", 0x01, {0x7FFF, 0, 0, 0}, {}},
      {"MatrixApply A", 0x09, {0x4000, 0, 0}, {8190, 0, 0}},
      {"MatrixApplyTransposed A", 0x33, {0, 0x4000, 0}, {0, 8190, 0}},
      {"MatrixRowDot A", 0x0B, {0x4000, 0, 0}, {8190}},
      {"MatrixRowDot $3B is B", 0x3B, {0x4000, 0, 0}, {0}},
      {"MatrixApply B", 0x1D, {0x4000, 0x4000, 0x4000}, {0, 0, 0}},
      {"SelfTest", 0x0F, {0x1234}, {0x0000}},
      {"SizeQuery", 0x27, {0x1234}, {0x0100}},
      {"ViewSetup", 0x02, {0, 0, 0, 256, 256, 0, 0}, {0x0000, 0x8001, 0x0000, 0x0000}},
      {"ViewProject", 0x06, {0, 100, 0}, {0, 100, 256}},
      {"ViewProject on the eye plane", 0x16, {0, 0, 256}, {0x8000, 0x8000, 0x8000}},
      {"ViewUnproject", 0x0E, {0, 0}, {kAny, kAny}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    const std::vector<uint16_t> got = Run(row.Code, row.In, row.Out.size());
    for (size_t k = 0; k < row.Out.size(); k++)
      if (row.Out[k] != kAny) { EXPECT_EQ(got[k], row.Out[k]) << "output " << k; }
    // The transfer that took the last output (or input) restarted the loop.
    EXPECT_EQ(Status(), 0x84);
    EXPECT_EQ(DSP.DspData, 0x0080);
  }
}

TEST_F(BrovelDSP1, Primitives) {
  EXPECT_EQ(DSP1_Sin(static_cast<int16_t>(0x8000)), 0);
  EXPECT_EQ(DSP1_Cos(static_cast<int16_t>(0x8000)), static_cast<int16_t>(0x8000));
  EXPECT_EQ(DSP1_Sin(0x4000), 0x7FFF);
  EXPECT_EQ(DSP1_Cos(0), 0x7FFF);
  // Four leading sign bits take the stored factor 1 of row $3C for the low
  // part, not 16.
  int16_t c = 0, e = 0;
  DSP1_NormalizeDouble((0x0400u << 15) | 0x7FFF, c, e);
  EXPECT_EQ(c, 0x4000);
  EXPECT_EQ(e, 4);
  DSP1_NormalizeDouble(0x3, c, e);  // the run goes on through the low part
  EXPECT_EQ(c, 0x6000);
  EXPECT_EQ(e, 28);
  EXPECT_EQ(DSP1_Shift(5, 1), 0x7FFF);
  EXPECT_EQ(DSP1_Shift(-5, 1), static_cast<int16_t>(0x8001));
  EXPECT_EQ(DSP1_Shift(-5, -16), 0);
  EXPECT_EQ(DSP1_Shift(-0x100, -4), -0x10);
}

TEST_F(BrovelDSP1, DataDumpByItsRules) {
  WriteByte(0x1F);
  WriteWord(0);
  const std::vector<uint16_t> rom = ReadWords(1024);
  EXPECT_EQ(Status(), 0x84);
  EXPECT_EQ(ReadByte(), 0x80);  // a 1025th read
  EXPECT_EQ(Status(), 0x84);

  auto row = [&](uint32_t r) { return rom[r]; };
  for (uint32_t r = 0; r < 0x22; r++) EXPECT_EQ(row(r), 0) << r;
  for (uint32_t r = 0x22; r <= 0x30; r++) EXPECT_EQ(row(r), 1u << (r - 0x22)) << r;
  EXPECT_EQ(row(0x31), 0x7FFF);
  for (uint32_t r = 0x32; r <= 0x40; r++) EXPECT_EQ(row(r), r == 0x3C ? 1u : 0x4000u >> (r - 0x32)) << r;
  EXPECT_EQ(row(0x62), 0x8000);
  EXPECT_EQ(row(0x63), 0xFFE5);
  EXPECT_EQ(row(0x64), 0x0100);
  for (uint32_t i = 0; i < 128; i++) {
    const double seed = std::min(32767.0, std::round(536870912.0 / (16384 + 128 * i)));
    EXPECT_EQ(row(0x65 + i), seed) << i;
  }
  EXPECT_EQ(row(0x65), 0x7FFF);
  EXPECT_EQ(row(0x66), 0x7F02);
  EXPECT_EQ(row(0x67), 0x7E08);
  EXPECT_EQ(row(0x68), 0x7D12);
  EXPECT_EQ(row(0xE4), 0x4040);
  for (uint32_t i = 16; i <= 64; i++)
    EXPECT_EQ(row(0xD5 + i), i == 63 ? 0x7EFE : std::floor(32767.0 * std::sqrt(i / 64.0))) << i;
  EXPECT_EQ(row(0xE5), 0x3FFF);
  EXPECT_EQ(row(0x115), 0x7FFF);
  for (uint32_t i = 0; i < 128; i++) {
    const double sine = 32768.0 * std::sin(2 * std::numbers::pi * i / 256);
    EXPECT_LE(std::abs(static_cast<int16_t>(row(0x116 + i)) - sine), 1.0) << i;
    EXPECT_EQ(static_cast<int16_t>(row(0x116 + i)), Dsp1Tables.CoarseSine[i]);
    EXPECT_EQ(Dsp1Tables.CoarseSine[128 + i], -Dsp1Tables.CoarseSine[i]);
    const double cosine = 32768.0 * std::cos(std::numbers::pi * i / 128);
    EXPECT_LE(std::abs(static_cast<int16_t>(row(0x196 + i)) - cosine), 1.0) << i;
  }
  EXPECT_EQ(row(0x196), 0x7FFF);
  EXPECT_EQ(Dsp1Tables.CoarseSine[64], 0x7FFF);
  for (uint32_t i = 0; i < 256; i++)
    EXPECT_LE(std::abs(Dsp1Tables.FineSine[i] - 32768.0 * std::sin(2 * std::numbers::pi * i / 65536)), 1.0) << i;
  EXPECT_EQ(Dsp1Tables.FineSine[3], 9);
  EXPECT_EQ(Dsp1Tables.FineSine[255], 801);
  EXPECT_EQ(row(0x324), 0x0A26);
  EXPECT_EQ(row(0x325), 0x277A);
  EXPECT_EQ(row(0x327), 0x6488);
  EXPECT_EQ(row(0x328), 0x14AC);
  for (uint32_t r = 0x32F; r < 0x400; r++) EXPECT_EQ(row(r), 0xFFFF) << r;
  EXPECT_EQ(row(0x300), 0);  // a row no command reads
}

TEST_F(BrovelDSP1, ViewSetupClampsTheZenith) {
  // Within its row's limit: no correction.
  Run(0x02, {0, 0, 0, 256, 256, 0, 0x1000}, 4);
  EXPECT_EQ(Dsp1.View.Vof, 0);
  EXPECT_EQ(Dsp1.View.Zenith, 0x1000);
  // $8000 becomes $8001; the clamp and the correction run.
  Run(0x02, {0, 0, 0, 256, 256, 0, 0x8000}, 4);
  EXPECT_EQ(Dsp1.View.Zenith, static_cast<int16_t>(0x8001));
  EXPECT_NE(Dsp1.View.Vof, 0);
  EXPECT_GT(Dsp1.View.SinZenith, -0x7FFF);
}

TEST_F(BrovelDSP1, ViewRasterStreamsUntilTheHostWritesAnotherWord) {
  Run(0x02, {0, 0, 100, 256, 256, 0x1000, 0x2000}, 4);
  const std::vector<uint16_t> first = Run(0x0A, {100}, 4);
  const std::vector<uint16_t> second = ReadWords(4);  // the host only reads: line 101
  EXPECT_NE(first, second);
  EXPECT_EQ(Dsp1.View.RasterLine, 103);  // line 102 is already waiting
  EXPECT_EQ(Status(), 0x80);
  // Line 102: A, B, C read, then a word other than D written: the stream
  // ends, and that word is no command.
  ReadWords(3);
  WriteWord(static_cast<uint16_t>(DSP.DspData ^ 1));
  EXPECT_EQ(Status(), 0x84);
  EXPECT_EQ(DSP.DspData, 0x0080);
  // Writing D itself goes on like a read; a fresh start at line 101 gives
  // the second line again.
  const std::vector<uint16_t> again = Run(0x1A, {101}, 3);
  EXPECT_EQ(again, std::vector<uint16_t>(second.begin(), second.begin() + 3));
  WriteWord(second[3]);
  EXPECT_EQ(Status(), 0x80);
  EXPECT_EQ(Dsp1.View.RasterLine, 103);
}

// The table sine adds a linear step inside each of its 256 coarse steps,
// which leaves up to 10 units of 32768 against the true sine; the bounds
// below allow that, scaled by the operands, and nothing more.
TEST_F(BrovelDSP1, AgainstDoubleArithmetic) {
  const double pi = std::numbers::pi;
  auto angleOf = [&](uint16_t a) { return static_cast<int16_t>(a) * pi / 32768.0; };
  double sinCos = 0, rotate2 = 0, rotate3 = 0;
  auto worst = [](double& max, uint16_t got, double want) {
    max = std::max(max, std::abs(static_cast<int16_t>(got) - want));
  };
  for (uint32_t a = 0; a < 65536; a += 97) {
    const double t = angleOf(static_cast<uint16_t>(a));
    // SinCosScale.
    std::vector<uint16_t> out = Run(0x04, {static_cast<uint16_t>(a), 30000}, 2);
    worst(sinCos, out[0], 30000 * std::sin(t));
    worst(sinCos, out[1], 30000 * std::cos(t));
    // Rotate2D.
    const int16_t x = 12345, y = -23456;
    out = Run(0x2C, {static_cast<uint16_t>(a), static_cast<uint16_t>(x), static_cast<uint16_t>(y)}, 2);
    worst(rotate2, out[0], x * std::cos(t) + y * std::sin(t));
    worst(rotate2, out[1], y * std::cos(t) - x * std::sin(t));
    // Rotate3D: about z by t, about y by 2t, about x by -t.
    const uint16_t ay = static_cast<uint16_t>(2 * a), ax = static_cast<uint16_t>(0x10000 - a);
    const double ty = angleOf(ay), tx = angleOf(ax);
    const double z = 7000;
    out = Run(0x3C, {static_cast<uint16_t>(a), ay, ax, static_cast<uint16_t>(x), static_cast<uint16_t>(y), 7000}, 3);
    const double x1 = x * std::cos(t) + y * std::sin(t), y1 = y * std::cos(t) - x * std::sin(t);
    const double z2 = x1 * std::sin(ty) + z * std::cos(ty), x2 = x1 * std::cos(ty) - z * std::sin(ty);
    const double y3 = z2 * std::sin(tx) + y1 * std::cos(tx), z3 = z2 * std::cos(tx) - y1 * std::sin(tx);
    worst(rotate3, out[0], x2);
    worst(rotate3, out[1], y3);
    worst(rotate3, out[2], z3);
  }
  const double step = 10.0 / 32768;  // the sine's own error
  EXPECT_LE(sinCos, 30000 * step + 1);
  EXPECT_LE(rotate2, (12345 + 23456) * step + 2);
  EXPECT_LE(rotate3, 2 * (12345 + 23456 + 7000) * step + 4);
  // Reciprocal: (C', E') stands for 1 / (C, E).
  for (int32_t c = -32768; c < 32768; c += 61) {
    if (c == 0) continue;
    for (int16_t e : {int16_t{-3}, int16_t{0}, int16_t{5}}) {
      const std::vector<uint16_t> out = Run(0x10, {static_cast<uint16_t>(c), static_cast<uint16_t>(e)}, 2);
      const double value = c / 32768.0 * std::ldexp(1.0, e);
      const double inverse = static_cast<int16_t>(out[0]) / 32768.0 * std::ldexp(1.0, static_cast<int16_t>(out[1]));
      EXPECT_NEAR(inverse * value, 1.0, 2e-3) << c << " " << e;
    }
  }
  // Length: the square root of the sum.
  for (int32_t v = 1; v < 26000; v += 331) {  // lengths that fit a word
    const std::vector<uint16_t> out = Run(0x28, {static_cast<uint16_t>(v), static_cast<uint16_t>(v / 2), 100}, 1);
    const double length = std::sqrt(1.0 * v * v + 1.0 * (v / 2) * (v / 2) + 10000.0);
    EXPECT_NEAR(out[0], length, length * 2e-3 + 1.0) << v;
  }
}

TEST_F(BrovelDSP1, ResetAbandonsTheCommand) {
  WriteByte(0x1C);
  WriteWord(0x1234);
  EXPECT_EQ(Status(), 0x80);
  kChipRows[kChipDsp].Reset();
  EXPECT_EQ(Status(), 0x84);
  EXPECT_EQ(Run(0x00, {0x4000, 0x4000}, 1)[0], 0x2000);
}

}  // namespace
}  // namespace brovel_cart_test
