/*
 * Implements the ST010's commands over its 4 KB battery RAM. ST010_Init fills the sine, arctangent
 * and perspective tables. Each ST010_Write stores a byte and, when $0021 bit 7 is set, runs the
 * command numbered in $0020. Commands read signed little-endian words at fixed offsets wrapped to
 * 12 bits and leave results at other fixed offsets. The tables must be built before the first
 * command, since Direction, SteerStep, RotationTables and Rotate read them.
 */
#include "brovel/core/st010.h"

#include <cmath>
#include <numbers>

#include "brovel/core/gamepak.h"
#include "frame/common.h"

namespace brovel {

TSt010Tables St010Tables;

void ST010_Init() {
  TSt010Tables& t = St010Tables;
  const double pi = std::numbers::pi;
  // A full turn is 256 steps, so $40 is a quarter and Sine[64] is 32767.
  for (int i = 0; i < 256; i++) t.Sine[i] = static_cast<int16_t>(std::lround(32767.0 * std::sin(2.0 * pi * i / 256.0)));
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++)
      t.Atan[32 * y + x] =
          y == 0 ? uint8_t{0x80} : static_cast<uint8_t>(128 + std::lround(std::atan2(x, y) * 128.0 / pi));
  // These two cells replace the values the formula gives.
  t.Atan[32 * 8 + 31] = 181;
  t.Atan[32 * 9 + 10] = 160;
  // Distance of screen line i: 7886 / (i + 8.8), rounded.
  for (int i = 0; i < 176; i++) {
    // d is ten times (i + 8.8), and adding d/2 rounds. i = 0 gives 78904 / 88 = 896, and i = 175
    // gives 79779 / 1838 = 43.
    const int d = 10 * i + 88;
    t.Perspective[i] = static_cast<int16_t>((78860 + d / 2) / d);
  }
}

namespace {

uint8_t* Ram() { return BatteryRAM; }
// Offsets wrap to 12 bits, keeping every access inside the 4 KB RAM.
int16_t Get(uint32_t at) { return static_cast<int16_t>(Common_GetLE16(Ram() + (at & 0xFFF))); }
void Put(uint32_t at, int32_t v) { Common_PutLE16(Ram() + (at & 0xFFF), static_cast<uint16_t>(static_cast<uint32_t>(v))); }
void Put32(uint32_t at, uint32_t v) {
  Put(at, static_cast<int32_t>(v & 0xFFFF));
  Put(at + 2, static_cast<int32_t>(v >> 16));
}
uint32_t Get32(uint32_t at) { return static_cast<uint16_t>(Get(at)) | static_cast<uint32_t>(static_cast<uint16_t>(Get(at + 2))) << 16; }
// Keeps the low 16 bits as signed: 40000 becomes -25536.
int16_t W(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v))); }
int16_t Sine(uint32_t i) { return St010Tables.Sine[i & 0xFF]; }
// (a * b) >> 15, arithmetic.
int32_t Q(int32_t a, int32_t b) { return (a * b) >> 15; }

void Direction() {
  // The vector is read from $0000/$0002. The quadrant goes to $0004, y to $0006 and the angle to
  // $0010.
  int16_t x = Get(0x0000), y = Get(0x0002);
  Put(0x0004, 0);
  Put(0x0006, y);
  // Points on an axis get fixed angles without the table.
  if (x == 0 && y > 0) return Put(0x0010, 0x8000);
  if (x == 0 && y < 0) return Put(0x0010, 0x0000);
  if (y == 0 && x > 0) return Put(0x0010, 0xC000);
  if (y == 0 && x < 0) return Put(0x0010, 0x4000);
  uint16_t quadrant;
  // Folds the vector into the first quadrant by quarter turns, keeping the turn in quadrant.
  if (x < 0 && y < 0) {
    quadrant = 0x8000;
    x = W(-x);
    y = W(-y);
  } else if (x < 0) {
    quadrant = 0xC000;
    const int16_t t = x;
    x = y;
    y = W(-t);
  } else if (y < 0) {
    quadrant = 0x4000;
    const int16_t t = x;
    x = W(-y);
    y = t;
  } else {
    quadrant = 0;
  }
  Put(0x0004, quadrant);
  uint16_t ux = static_cast<uint16_t>(x), uy = static_cast<uint16_t>(y);
  // Halves both parts until they fit the 32x32 table, keeping their ratio roughly: (100, 40)
  // becomes (50, 20), then (25, 10).
  while (ux >= 32 || uy >= 32) {
    if (ux > 1) ux >>= 1;
    if (uy > 1) uy >>= 1;
  }
  uint16_t a = static_cast<uint16_t>(quadrant + (uy == 0 ? 0x4000 : 0));
  a ^= static_cast<uint16_t>(St010Tables.Atan[32 * uy + ux] << 8);
  Put(0x0010, a);
}

void SortDescending() {
  // The count at $0024 is capped at kSt010SortLimit; zero, one or a negative count leaves the
  // lists as they are.
  const int16_t count = Get(0x0024);
  const int n = count > static_cast<int16_t>(kSt010SortLimit) ? kSt010SortLimit : count;
  // Bubble sort on keys at $0040, largest first; each value at $0080 moves with its key, and equal
  // keys keep their order.
  for (bool swapped = n > 1; swapped;) {
    swapped = false;
    for (int i = 0; i + 1 < n; i++) {
      const int16_t k0 = Get(0x40 + 2 * i), k1 = Get(0x42 + 2 * i);
      if (k0 >= k1) continue;
      const int16_t v0 = Get(0x80 + 2 * i), v1 = Get(0x82 + 2 * i);
      Put(0x40 + 2 * i, k1);
      Put(0x42 + 2 * i, k0);
      Put(0x80 + 2 * i, v1);
      Put(0x82 + 2 * i, v0);
      swapped = true;
    }
  }
}

// Doubled product, truncated to 32 bits: 3 and 4 give 24.
uint32_t Twice(int32_t a, int32_t b) { return 2u * static_cast<uint32_t>(a * b); }

void ScaleTwo() {
  Put32(0x0010, Twice(Get(0x0000), Get(0x0004)));
  Put32(0x0014, Twice(Get(0x0002), Get(0x0004)));
}
// $7AF0/$8000 is about 0.96, and $4000 rounds: 1000 gives 960.
void Scale0960() { Put(0x0010, (Get(0x0002) * 0x7AF0 + 0x4000) >> 15); }
void Multiply() { Put32(0x0010, Twice(Get(0x0000), Get(0x0002))); }

void SteerStep() {
  int16_t dx = W(Get(0x00C0) - Get(0x00C6)), dy = W(Get(0x00C2) - Get(0x00CA));
  Put(0x0000, dx);
  Put(0x0002, dy);
  // Within 8 in x and 128 in y of the target, the next target comes from $00DE/$00E0 and $00DC bit
  // 3 is set.
  if (dx > -8 && dx < 8 && dy > -128 && dy < 128) {
    Put(0x00C0, Get(0x00DE));
    Put(0x00C2, Get(0x00E0) & 0x7FFF);
    Put(0x00DC, Get(0x00DC) | 8);
  }
  Direction();
  uint16_t heading = static_cast<uint16_t>(Get(0x00CC));
  // Turns the heading $280 toward the target angle when they differ by more than 128.
  const int16_t d = W(Get(0x0010) - static_cast<int16_t>(heading));
  if (d <= -128) heading = static_cast<uint16_t>(heading - 0x280);
  if (d > 128) heading = static_cast<uint16_t>(heading + 0x280);
  Put(0x00CC, heading);

  uint32_t speed = static_cast<uint16_t>(Get(0x00D4));
  const uint32_t top = static_cast<uint16_t>(Get(0x00D8));
  // Within $1000 of the heading, speed grows by $00D6 up to $00D8; otherwise it drops by |d|/16,
  // not below 0.
  if (d > -0x1000 && d < 0x1000) {
    speed += static_cast<uint16_t>(Get(0x00D6));
    if (speed > top) speed = top;
  } else {
    const uint32_t drop = static_cast<uint32_t>(d < 0 ? -d : d) >> 4;
    speed = speed > drop ? speed - drop : 0;
  }
  Put(0x00D4, static_cast<int32_t>(speed));

  const int32_t c = static_cast<int32_t>(speed >> 8);
  const uint32_t h = heading >> 8;
  // Moves the 32-bit position along the heading by the speed's high byte times sine/32, doubled,
  // then masks it to 29 bits.
  const uint32_t x = Get32(0x00C4) - 2u * static_cast<uint32_t>(c * (Sine(h) >> 5));
  const uint32_t y = Get32(0x00C8) - 2u * static_cast<uint32_t>(c * (Sine(h + 0x40) >> 5));
  Put32(0x00C4, x & 0x1FFFFFFF);
  Put32(0x00C8, y & 0x1FFFFFFF);
  Put(0x0000, 0);
  Put(0x0002, 0);
}

void RotationTables() {
  // The angle is the byte at $0001, the high byte of word $0000.
  const uint32_t b = Ram()[0x0001];
  const int32_t s = Sine(b), c = Sine(b + 0x40);
  for (int i = 0; i < 176; i++) {
    const int32_t p = St010Tables.Perspective[i];
    const int16_t t = W(Q(s, p));
    Put(0x0250 + 2 * i, t);
    // ~t is -t - 1, so this stores the negated value one lower; zero stays zero.
    Put(0x03B0 + 2 * i, t ? ~t : 0);
    const int16_t u = W(Q(c, p));
    Put(0x00F0 + 2 * i, u);
    Put(0x0510 + 2 * i, u);
  }
}

void Rotate() {
  // Rotates ($0000, $0002) by the angle byte at $0005 into $0010/$0012.
  const uint32_t b = Ram()[0x0005];
  const int32_t c = Sine(b + 0x40), s = Sine(b), x = Get(0x0000), y = Get(0x0002);
  Put(0x0010, Q(x, c) + Q(y, s));
  Put(0x0012, Q(y, c) - Q(x, s));
}

void RunCommand(uint8_t number) {
  switch (number) {
    case 1: Direction(); break;
    case 2: SortDescending(); break;
    case 3: ScaleTwo(); break;
    case 4: Scale0960(); break;
    case 5: SteerStep(); break;
    case 6: Multiply(); break;
    case 7: RotationTables(); break;
    case 8: Rotate(); break;
    default: break;  // 0 and 9-255 do nothing
  }
}

}  // namespace

uint8_t ST010_Read(uint8_t, uint16_t address) { return BatteryRAM[address & Cart.SramMask]; }

void ST010_Write(uint8_t, uint16_t address, uint8_t value) {
  BatteryRAM[address & Cart.SramMask] = value;
  // The byte is stored first, so a command started by writing $0021 sees its own start bit.
  if (!(Ram()[0x0021] & 0x80)) return;
  RunCommand(Ram()[0x0020]);
  // Clearing both after the command lets the S-CPU see that it has finished.
  Ram()[0x0020] = Ram()[0x0021] = 0;
}

void ST010_Wire() {
  Cart_SetBanks(0x68, 0x6F, true, false, ST010_Read, ST010_Write);
  Cart_SetBanks(0xE8, 0xEF, true, false, ST010_Read, ST010_Write);
}

// $3804 reads $81; every other address reads 0, and writes are ignored.
uint8_t ST018_ReadStub(uint8_t, uint16_t address) { return address == 0x3804 ? 0x81 : 0x00; }
void ST018_WriteStub(uint8_t, uint16_t, uint8_t) {}
void ST018_Wire() { Cart_SetPages(0x38, 0x38, ST018_ReadStub, ST018_WriteStub); }

}  // namespace brovel
