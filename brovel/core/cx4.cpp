/*
 * Emulates a coprocessor reached through three cartridge page ranges: RAM at pages $60-$6B and
 * $70-$7B, and a 256-byte register file at page $7F. Writing register $47 copies ROM bytes into
 * RAM using the source, bank, count and destination held in the registers. Writing $4F runs the
 * command named by the written byte, and command 0 dispatches further on register $4D. Commands
 * read operands from register $80 upward and write results back there, or work on RAM: building a
 * sprite table, projecting points and line steps, or plotting a wireframe into a bitplane buffer.
 * All state lives in the global Cx4, ROM is read through Bus.RomBankBase, and CX4_Wire installs
 * the handlers.
 */
#include "brovel/core/cx4.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "brovel/core/bus.h"
#include "brovel/core/gamepak.h"
#include "frame/common.h"

namespace brovel {

// Shared by every handler below; R aliases its register file and Ram its RAM.
TCx4State Cx4{};

namespace {

// sin(x) for 0 <= x < pi / 2 by its series; the table's fractions stay
// more than 1/500 away from a whole number, far beyond the series' error.
constexpr double SeriesSine(double x) {
  double term = x, sum = x;
  for (int n = 1; n < 20; n++) {
    // Each term is the previous one times -x²/((2n)(2n+1)), giving the alternating
    // x^(2n+1)/(2n+1)! terms.
    term *= -x * x / ((2 * n) * (2 * n + 1));
    sum += term;
  }
  return sum;
}
constexpr std::array<uint16_t, 128> BuildQuarterSine() {
  std::array<uint16_t, 128> table{};
  // Entry i is 65536·sin(i·π/256), truncated, so 128 entries span a quarter turn; i = 64 gives
  // 46340.95, stored as 46340.
  for (int i = 0; i < 128; i++)
    table[i] = static_cast<uint16_t>(65536.0 * SeriesSine(i * std::numbers::pi / 256.0));
  return table;
}
static_assert(BuildQuarterSine()[1] == 804 && BuildQuarterSine()[2] == 1608 && BuildQuarterSine()[64] == 46340 &&
              BuildQuarterSine()[127] == 65531);

// The mask wraps offsets only if kCx4RamSize is a power of two.
constexpr uint32_t kRamMask = kCx4RamSize - 1;
constexpr uint16_t kIndefinite = 0x8000;  // what an unrepresentable conversion gives

// ---- conversions ----

// Nearest, ties to even, into signed 16 bits.
uint16_t RoundTo16(double v) {
  if (!std::isfinite(v)) return kIndefinite;
  double r = std::floor(v);
  const double fraction = v - r;
  // Ties round up only from an odd floor, so 2.5 gives 2, 3.5 gives 4 and -0.5 gives 0.
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(r, 2.0) != 0.0)) r += 1.0;
  // The range check follows rounding, so 32767.4 gives 32767 but 32767.5 rounds to 32768 and gives
  // kIndefinite.
  if (r < -32768.0 || r > 32767.0) return kIndefinite;
  return static_cast<uint16_t>(static_cast<int32_t>(r));
}
// Toward zero, into signed 16 bits.
uint16_t TruncTo16(double v) {
  if (!std::isfinite(v)) return kIndefinite;
  const double t = std::trunc(v);
  if (t < -32768.0 || t > 32767.0) return kIndefinite;
  return static_cast<uint16_t>(static_cast<int32_t>(t));
}
// Toward zero into 32 bits, of which the low 16 are kept.
uint16_t TruncLow16(double v) {
  if (!std::isfinite(v)) return kIndefinite;
  const double t = std::trunc(v);
  if (t < -2147483648.0 || t > 2147483647.0) return kIndefinite;
  // Any value in 32-bit range passes, and only its low half survives: 70000 gives 4464.
  return static_cast<uint16_t>(static_cast<int32_t>(t));
}

// ---- registers ----

constexpr uint8_t* R = Cx4.Registers;
// Little-endian and unwrapped; every caller passes a fixed offset no higher than $86.
uint32_t Word(uint32_t at) { return R[at] | (R[at + 1] << 8); }
int32_t SignedWord(uint32_t at) { return static_cast<int16_t>(Word(at)); }
int32_t Signed24(uint32_t at) {
  const uint32_t v = R[at] | (R[at + 1] << 8) | (R[at + 2] << 16);
  // Shifting bit 23 into the sign bit and back sign-extends, so $800000 reads as -8388608.
  return static_cast<int32_t>(v << 8) >> 8;
}
void PutBytes(uint32_t at, uint64_t value, uint32_t count) {
  // Writes wrap inside the 256-byte register file; count is at most 6, for the 48-bit products.
  for (uint32_t i = 0; i < count; i++) R[(at + i) & 0xFF] = static_cast<uint8_t>(value >> (8 * i));
}

// ---- RAM, every offset modulo its size ----

uint8_t& Ram(uint32_t offset) { return Cx4.RAM[offset & kRamMask]; }
// A word at the last offset takes its high byte from offset 0.
uint16_t RamWord(uint32_t offset) { return static_cast<uint16_t>(Ram(offset) | (Ram(offset + 1) << 8)); }
void PutRamWord(uint32_t offset, uint16_t value) {
  Ram(offset) = static_cast<uint8_t>(value);
  Ram(offset + 1) = static_cast<uint8_t>(value >> 8);
}

// ---- ROM: the byte offset bytes past the bank's start, as the S-CPU's ROM
// view places it; $FF outside the image ----

uint8_t RomByte(uint8_t bank, uint32_t offset) {
  const uintptr_t at = Bus.RomBankBase[bank] + offset;
  const uintptr_t start = reinterpret_cast<uintptr_t>(RomImage);
  // Addresses are compared as integers, so any offset landing before or past the image reads $FF
  // instead of faulting.
  if (at < start || at - start >= kRomImageSize) return 0xFF;
  return *reinterpret_cast<const uint8_t*>(at);
}
int16_t RomBigEndian(uint8_t bank, uint32_t offset) {
  // ROM lists are big-endian, unlike registers and RAM.
  return static_cast<int16_t>((RomByte(bank, offset) << 8) | RomByte(bank, offset + 1));
}

// ---- transfer ($7F47) ----

void Transfer() {
  const uint8_t bank = R[0x42];
  const uint32_t source = Word(0x40), count = Word(0x43);
  // The destination is a bus address; subtracting $6000 gives the RAM offset, so $6300 lands at
  // $300.
  const uint32_t destination = Word(0x45) - 0x6000u;
  // A count of 0 copies nothing; longer copies wrap around RAM.
  for (uint32_t i = 0; i < count; i++) Ram(destination + i) = RomByte(bank, source + i);
}

// ---- BuildSprites ----

void EmitSprite(int16_t x, int16_t y, uint8_t tile, uint8_t attributes, bool large) {
  const uint32_t fill = Cx4.OamFill;
  // The table holds 128 four-byte entries at $000-$1FF; a full table or a Y off screen drops the
  // sprite without using a slot.
  if (fill >= 512 || y >= 224 || y <= -16) return;
  Ram(fill) = static_cast<uint8_t>(x);
  Ram(fill + 1) = static_cast<uint8_t>(y);
  Ram(fill + 2) = tile;
  Ram(fill + 3) = attributes;
  uint8_t& high = Ram(0x200 + fill / 16);
  // Two bits per sprite, four sprites per byte from $200: fill 20 (sprite 5) uses byte $201 at
  // shift 2.
  const uint32_t shift = ((fill / 4) & 3) * 2;
  high = static_cast<uint8_t>(high & ~(3u << shift));
  // Bit 0 holds X's ninth bit, bit 1 the large size.
  if (x & 0x100) high = static_cast<uint8_t>(high | (1u << shift));
  if (large) high = static_cast<uint8_t>(high | (2u << shift));
  Cx4.OamFill = fill + 4;
}

void BuildSprites() {
  const uint32_t first = Ram(0x626);
  // Entries from index first onward are hidden with Y $E0; earlier ones are left as they are.
  for (uint32_t k = first; k < 128; k++) Ram(4 * k + 1) = 0xE0;
  // With first at 128 or more, fill starts at 512 or beyond and every sprite is dropped.
  Cx4.OamFill = 4 * first;
  const uint32_t objects = Ram(0x620);
  const uint16_t cameraX = RamWord(0x621), cameraY = RamWord(0x623);
  for (uint32_t j = 0; j < objects; j++) {
    // Object records are 16 bytes from $220: X at +0, Y at +2, attributes ORed from +4 and +6,
    // tile base +5, list address +7, bank +9.
    const uint32_t record = 0x220 + 16 * j;
    const int16_t baseX = static_cast<int16_t>(RamWord(record) - cameraX);
    const int16_t baseY = static_cast<int16_t>(RamWord(record + 2) - cameraY);
    const uint8_t tileBase = Ram(record + 5);
    const uint8_t attributes = Ram(record + 4) | Ram(record + 6);
    const uint8_t bank = Ram(record + 9);
    const uint32_t list = RamWord(record + 7);
    // The ROM list is a count byte followed by four-byte pieces: flags, dx, dy, tile.
    const uint8_t count = RomByte(bank, list);
    if (count == 0) {
      EmitSprite(baseX, baseY, tileBase, attributes, false);
      continue;
    }
    // The count runs as a signed byte: 1-129 pieces as counted, 130-255 one.
    const uint32_t pieces = count <= 129 ? count : 1;
    for (uint32_t p = 0; p < pieces; p++) {
      const uint32_t at = list + 1 + 4 * p;
      const uint8_t p0 = RomByte(bank, at);
      const bool large = p0 & 0x20;
      const int32_t extent = 8 + (large ? 8 : 0);
      int32_t dx = static_cast<int8_t>(RomByte(bank, at + 1));
      // Flipping mirrors the offset and subtracts the piece's width: dx 4 on a small piece becomes
      // -12.
      if (attributes & 0x40) dx = -(dx + extent);
      int32_t dy = static_cast<int8_t>(RomByte(bank, at + 2));
      if (attributes & 0x80) dy = -(dy + extent);
      const uint8_t tile = static_cast<uint8_t>(RomByte(bank, at + 3) + tileBase);
      // The piece's top two flag bits toggle the object's matching attribute bits.
      EmitSprite(static_cast<int16_t>(baseX + dx), static_cast<int16_t>(baseY + dy), tile,
                 static_cast<uint8_t>((p0 & 0xC0) ^ attributes), large);
    }
  }
  R[0x80] = 0;
}

// ---- transforms and lines ----

struct TRotation {
  // Sine and cosine of each of the three angles.
  double S[3], C[3];
};
// Byte angles, 128 units a turn, turning the other way round.
TRotation RotationOf(uint8_t a1, uint8_t a2, uint8_t a3) {
  TRotation r{};
  const uint8_t angles[3] = {a1, a2, a3};
  for (int i = 0; i < 3; i++) {
    // A negative half turn per 64 units: angle 32 gives -π/2.
    const double theta = -std::numbers::pi * angles[i] / 64.0;
    r.S[i] = std::sin(theta);
    r.C[i] = std::cos(theta);
  }
  return r;
}

struct TLine {
  uint16_t Length, StepX, StepY;  // steps in 8.8 fixed point
};
// The longer axis steps one pixel ($0100 or $FF00) and the other by its ratio, truncated: (0,0) to
// (10,-5) gives Length 10, StepX $0100, StepY $FF80.
TLine LineSetup(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const int32_t dx = x2 - x1, dy = y2 - y1;
  const int32_t adx = std::abs(dx), ady = std::abs(dy);
  TLine line{};
  if (adx > ady) {
    line.Length = static_cast<uint16_t>(adx);
    line.StepY = TruncTo16(static_cast<double>(dy) / adx * 256.0);
    line.StepX = dx >= 0 ? 0x0100 : 0xFF00;
  } else {
    line.Length = static_cast<uint16_t>(ady);
    // Equal extents take this branch; a zero-length line keeps both steps 0.
    if (ady != 0) {
      line.StepX = TruncTo16(static_cast<double>(dx) / ady * 256.0);
      line.StepY = dy >= 0 ? 0x0100 : 0xFF00;
    }
  }
  return line;
}

void TransformPoints() {
  // Point records are 16 bytes from RAM 0 with signed X, Y, Z words at +1, +5, +9; angles come
  // from $83, $86, $89, scale from $8C, count from $80.
  const TRotation r = RotationOf(R[0x83], R[0x86], R[0x89]);
  const double scale = R[0x8C];
  const uint32_t points = R[0x80];
  for (uint32_t k = 0; k < points; k++) {
    const uint32_t record = 16 * k;
    const double x = static_cast<int16_t>(RamWord(record + 1));
    const double y = static_cast<int16_t>(RamWord(record + 5));
    // Z is shifted by 149 before rotating and back after, so points turn about (0,0,149).
    const double z = static_cast<int16_t>(RamWord(record + 9)) - 149.0;
    const double t1 = y * r.C[0] - z * r.S[0];
    const double t2 = y * r.S[0] + z * r.C[0];
    const double t3 = t2 * r.S[1] + x * r.C[1];
    const double z2 = t2 * r.C[1] - x * r.S[1];
    const double x2 = t3 * r.C[2] - t1 * r.S[2];
    const double y2 = t3 * r.S[2] + t1 * r.C[2];
    // With angles 0, scale 144 and point (100,0,149): z2 is 0, depth 21456, and X becomes 100 +
    // $80 = $E4.
    const double depth = (z2 + 149.0) * 144.0;
    // The centre offset is added after taking the low 16 bits, so results wrap.
    PutRamWord(record + 1, static_cast<uint16_t>(TruncLow16(scale * x2 / depth * 149.0) + 0x80));
    PutRamWord(record + 5, static_cast<uint16_t>(TruncLow16(scale * y2 / depth * 149.0) + 0x50));
  }
  PutRamWord(0x600, 0x17);
  PutRamWord(0x602, 0x60);
  PutRamWord(0x605, 0x40);
  PutRamWord(0x608, 0x17);
  PutRamWord(0x60A, 0x60);
  PutRamWord(0x60D, 0x40);
  const uint32_t lines = RamWord(0xB00);
  for (uint32_t k = 0; k < lines; k++) {
    // A count word at $B00 precedes byte pairs of point indices; each index times 16 finds its
    // point record.
    const uint32_t p = 16 * Ram(0xB02 + 2 * k), q = 16 * Ram(0xB03 + 2 * k);
    const TLine line = LineSetup(static_cast<int16_t>(RamWord(p + 1)), static_cast<int16_t>(RamWord(p + 5)),
                                 static_cast<int16_t>(RamWord(q + 1)), static_cast<int16_t>(RamWord(q + 5)));
    // Output records are 8 bytes from $600: Length at +0, StepX at +2, StepY at +5.
    const uint32_t record = 0x600 + 8 * k;
    PutRamWord(record, line.Length);
    PutRamWord(record + 2, line.StepX);
    PutRamWord(record + 5, line.StepY);
  }
}

void Plot(uint32_t x, uint32_t y, uint8_t colour) {
  // The buffer at $300 holds 8×8 two-plane tiles of 16 bytes, 12 per 8-line band: (10,3) gives
  // $316 with bit $20.
  const uint32_t offset = 0x300 + (y / 8) * 192 + (y % 8) * 2 + (x / 8) * 16;
  const uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
  uint8_t& plane0 = Ram(offset);
  uint8_t& plane1 = Ram(offset + 1);
  plane0 = static_cast<uint8_t>((plane0 & ~bit) | ((colour & 1) ? bit : 0));
  plane1 = static_cast<uint8_t>((plane1 & ~bit) | ((colour & 2) ? bit : 0));
}

struct TScreenPoint {
  int16_t X, Y;
};
// The point at bank:address rotated and scaled; the list's "no point"
// gives the origin.
TScreenPoint ProjectPoint(uint8_t bank, uint32_t address, bool origin, const TRotation& r, double scale) {
  double x = 0, y = 0, z = 0;
  if (!origin) {
    x = RomBigEndian(bank, address);
    y = RomBigEndian(bank, address + 2);
    z = RomBigEndian(bank, address + 4);
  }
  const double u = (y * r.S[0] + z * r.C[0]) * r.S[1] + x * r.C[1];
  const double v = y * r.C[0] - z * r.S[0];
  return {static_cast<int16_t>(TruncTo16((u * r.C[2] - v * r.S[2]) * scale / 256.0)),
          static_cast<int16_t>(TruncTo16((u * r.S[2] + v * r.C[2]) * scale / 256.0))};
}

void DrawWireframe() {
  // Angles come from $86-$88 and scale from $90, while the record count is read from RAM $295, not
  // a register.
  const TRotation r = RotationOf(R[0x86], R[0x87], R[0x88]);
  const double scale = R[0x90];
  const uint8_t bank = R[0x82];
  const uint32_t list = Word(0x80);
  const uint32_t count = Ram(0x295);
  // The last second point that was an address: $FFFF in a first point
  // stands for it; before any, for the origin.
  bool havePrevious = false;
  uint16_t previous = 0;
  for (uint32_t k = 0; k < count; k++) {
    // Records are 5 bytes: first and second point addresses, then a colour.
    const uint32_t record = list + 5 * k;
    const uint16_t first = static_cast<uint16_t>(RomBigEndian(bank, record));
    const uint16_t second = static_cast<uint16_t>(RomBigEndian(bank, record + 2));
    const uint8_t colour = RomByte(bank, record + 4);
    const bool chained = first == 0xFFFF;
    const TScreenPoint a = ProjectPoint(bank, chained ? previous : first, chained && !havePrevious, r, scale);
    // The second point is always projected as an address; $FFFF there only keeps it out of
    // previous.
    const TScreenPoint b = ProjectPoint(bank, second, false, r, scale);
    if (second != 0xFFFF) {
      previous = second;
      havePrevious = true;
    }
    const TLine line = LineSetup(a.X, a.Y, b.X, b.Y);
    // Starting at 48 in 8.8 fixed point centres (0,0) in the 96×96 area.
    uint16_t x = static_cast<uint16_t>((a.X + 0x30) << 8);
    uint16_t y = static_cast<uint16_t>((a.Y + 0x30) << 8);
    // The loop is inclusive, so Length + 1 pixels are plotted.
    for (uint32_t i = 0; i <= line.Length; i++) {
      // Unsigned compares clip both edges, as negative coordinates wrap above $5F.
      if ((x >> 8) < 0x60 && (y >> 8) < 0x60) Plot(x >> 8, y >> 8, colour);
      x = static_cast<uint16_t>(x + line.StepX);
      y = static_cast<uint16_t>(y + line.StepY);
    }
  }
}

// ---- arithmetic ----

double Length(int32_t x, int32_t y) { return std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y); }

void Divide() {
  // Zero divisors give infinity or NaN, which RoundTo16 turns into kIndefinite.
  const double q = 65536.0 * SignedWord(0x80) / SignedWord(0x83);
  // Only |$80/$83| below 0.5 fits; the high byte is the quotient in 0.8 fixed point: 1/4 gives
  // $40, -1/4 $C0, overflow $80.
  PutBytes(0x80, RoundTo16(q) >> 8, 2);
}

void ScaleVector() {
  const int32_t x = SignedWord(0x80), y = SignedWord(0x83), s = SignedWord(0x86);
  const int32_t r = static_cast<int16_t>(RoundTo16(Length(x, y)));
  uint16_t outX = 0, outY = 0;
  if (r != 0) {
    // The vector is rescaled to length s and doubled: (3,4) with s 10 gives 12 and 16; a rounded
    // length of 0 gives zeros.
    outX = static_cast<uint16_t>(RoundTo16(static_cast<double>(x) * s / r) << 1);
    outY = static_cast<uint16_t>(RoundTo16(static_cast<double>(y) * s / r) << 1);
  }
  PutBytes(0x89, outX, 2);
  PutBytes(0x8C, outY, 2);
}

// 32-bit product of a sine and a radius, bits 8-31.
uint32_t SineProduct(uint32_t angle, int32_t radius) {
  const uint32_t product = static_cast<uint32_t>(static_cast<int64_t>(CX4_Sine(angle)) * radius);
  // The product wraps to 32 bits before the arithmetic shift.
  return static_cast<uint32_t>(static_cast<int32_t>(product) >> 8);
}

void PolarToRect() {
  const uint32_t angle = Word(0x80) & 0x1FF;
  const int32_t radius = Signed24(0x83);
  PutBytes(0x89, SineProduct(angle, radius), 3);
  // A quarter turn is $80, so the sine at angle + $80 gives the cosine, stored at $86.
  PutBytes(0x86, SineProduct(angle + 0x80, radius), 3);
}

constexpr uint8_t kTestPattern[48] = {
    0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00,
    0xFF, 0xFF, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F, 0x00, 0x80, 0x00, 0xFF, 0x7F, 0x00, 0xFF, 0x7F,
    0xFF, 0x7F, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0xFE, 0x00, 0x01, 0x00, 0xFF, 0xFE, 0x00,
};

void SubCommand() {
  switch (R[0x4D]) {
    case 0: BuildSprites(); break;
    // Command 0 with sub-commands other than 0, 3, 5 and 8 does nothing.
    case 3: Common_ZeroBytes(Cx4.RAM, 0x800); break;
    case 5: TransformPoints(); break;
    case 8: DrawWireframe(); break;
    default: break;
  }
}

void RunCommand(uint8_t command) {
  switch (command) {
    case 0x00: SubCommand(); break;
    case 0x01:
      // Clears from $300 before drawing so only this list's lines appear.
      Common_ZeroBytes(Cx4.RAM + 0x300, 0x900);
      DrawWireframe();
      break;
    case 0x05: Divide(); break;
    case 0x0D: ScaleVector(); break;
    case 0x13: PolarToRect(); break;
    case 0x15: PutBytes(0x80, RoundTo16(Length(SignedWord(0x80), SignedWord(0x83))), 2); break;
    // The 48-bit signed product fills $80-$85.
    case 0x25: PutBytes(0x80, static_cast<uint64_t>(static_cast<int64_t>(Signed24(0x80)) * Signed24(0x83)), 6); break;
    case 0x40: {
      uint32_t sum = 0;
      // Only the low 24 bits of the sum are stored.
      for (uint32_t i = 0; i < 0x800; i++) sum += Cx4.RAM[i];
      PutBytes(0x80, sum, 3);
      break;
    }
    case 0x54: {
      const int64_t v = Signed24(0x80);
      // The 48-bit square goes to $83-$88, leaving the operand in place.
      PutBytes(0x83, static_cast<uint64_t>(v * v), 6);
      break;
    }
    case 0x5C:
      Common_MoveBytes(Cx4.RAM, kTestPattern, sizeof(kTestPattern));
      PutBytes(0x80, 0x000030, 3);
      break;
    case 0x89: PutBytes(0x80, 0x054336, 3); break;
    default: break;
  }
}

}  // namespace

constinit const std::array<uint16_t, 128> Cx4QuarterSine = BuildQuarterSine();

int32_t CX4_Sine(uint32_t angle) {
  angle &= 0x1FF;
  uint32_t i = angle & 0x7F;
  // Bit 7 mirrors the index within the quarter, so angle $80 reads entry 127, 65531.
  if (angle & 0x80) i = 0x7F - i;
  int32_t v = Cx4QuarterSine[i];
  // Bit 8 negates as one's complement, except for zero: angle $101 gives -805 and angle $100 stays
  // 0.
  if ((angle & 0x100) && v != 0) v = -v - 1;
  return v;
}

// RAM reads also set the bus's open-bus value.
uint8_t CX4_ReadRAM(uint8_t, uint16_t address) { return Bus.OpenBusValue = Cx4.RAM[address & kRamMask]; }
void CX4_WriteRAM(uint8_t, uint16_t address, uint8_t value) { Cx4.RAM[address & kRamMask] = value; }
uint8_t CX4_ReadRegister(uint8_t, uint16_t address) { return Bus.OpenBusValue = Cx4.Registers[address & 0xFF]; }
void CX4_WriteRegister(uint8_t, uint16_t address, uint8_t value) {
  Cx4.Registers[address & 0xFF] = value;
  // The byte is stored first so Transfer and RunCommand see it.
  if ((address & 0xFF) == 0x47) Transfer();
  if ((address & 0xFF) == 0x4F) RunCommand(value);
}

// Until this runs, none of the handlers above are reachable from the bus.
void CX4_Wire() {
  Cart_SetPages(0x60, 0x6B, CX4_ReadRAM, CX4_WriteRAM);
  Cart_SetPages(0x70, 0x7B, CX4_ReadRAM, CX4_WriteRAM);
  Cart_SetPages(0x7F, 0x7F, CX4_ReadRegister, CX4_WriteRegister);
}

}  // namespace brovel
