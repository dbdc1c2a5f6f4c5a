/*
 * Emulates the SPC7110's register page and the units behind it, all sharing the one state record
 * SPC7. Reads and writes of $4800-$48FF go through ReadRegister and WriteRegister. A $4806 write
 * runs SPC7110_StartStream, which reads a 4-byte directory entry from the data ROM and primes the
 * arithmetic decoder. Each later read of $4800 takes a byte from OutBuf, and a fresh 8-, 16- or
 * 32-byte block is decoded through DecodeBit whenever OutIndex reaches a block boundary. The $4810
 * port walks the data ROM with Pointer, Offset and Step, and the multiply/divide unit computes
 * when the high byte of its second operand is written; battery RAM, the $4831-$4833 bank windows
 * and the save block "SPC7" are handled here too, with the bank map rebuilt after a load.
 */
#include "sfc/chips/spc7110.h"

#include "frame/bus.h"
#include "frame/common.h"
#include "frame/image.h"
#include "frame/log.h"
#include "frame/rom.h"
#include "frame/sram.h"
#include "sfc/chips/rtc4513.h"
#include "sfc/sfc_bus.h"
#include "sfc/sfc_state.h"

constinit TChipRecord SPC7110Chip = Chip_Record("SPC7110", SPC7110_Start, nullptr, SPC7110_ResetChip);
constinit TSPC7110State SPC7{};

namespace {

// S aliases the global SPC7, so the peeking reads below can copy the whole record and assign it
// back.
TSPC7110State& S = SPC7;

// ROM in the upper halves of banks $00-$3F and $80-$BF and all of $C0-$FF.
const uint8_t kSPC7110Map[24] = {0x2F, 0x2F, 0x2F, 0x2F, 0x00, 0x00, 0x00, 0x00,
                                 0x2F, 0x2F, 0x2F, 0x2F, 0x2F, 0x2F, 0x2F, 0x2F,
                                 0x00, 0x00, 0x00, 0x00, 0x2F, 0x2F, 0x2F, 0x2F};

// Data-ROM addresses are masked to 23 bits and placed 1 MB into the image: address $900000 reads
// image byte $100000 + $100000 = $200000.
constexpr uint32_t kDataROMOffset = 0x100000;
constexpr uint32_t kDataROMMask = 0x7FFFFF;

// ---- the decoder ----

// Probability states: the LPS probability taken off the range, the state
// after an LPS and after an MPS that renormalised, and whether an LPS
// turns the MPS over.
struct TProbability {
  // Every NextLPS and NextMPS in the table is below kStates, so a context whose state starts in
  // 0-52 stays there.
  uint8_t Prob, NextLPS, NextMPS, Flip;
};
constexpr uint8_t kStates = 53;
constexpr TProbability kProbability[kStates] = {
    {90, 1, 1, 1},   {37, 6, 2, 0},   {17, 8, 3, 0},   {8, 10, 4, 0},   {3, 12, 5, 0},
    {1, 15, 5, 0},   {90, 7, 7, 1},   {63, 19, 8, 0},  {44, 21, 9, 0},  {32, 22, 10, 0},
    {23, 23, 11, 0}, {17, 25, 12, 0}, {12, 26, 13, 0}, {9, 28, 14, 0},  {7, 29, 15, 0},
    {5, 31, 16, 0},  {4, 32, 17, 0},  {3, 34, 18, 0},  {2, 35, 5, 0},   {90, 20, 20, 1},
    {72, 39, 21, 0}, {58, 40, 22, 0}, {46, 42, 23, 0}, {38, 44, 24, 0}, {31, 45, 25, 0},
    {25, 46, 26, 0}, {21, 25, 27, 0}, {17, 26, 28, 0}, {14, 26, 29, 0}, {11, 27, 30, 0},
    {9, 28, 31, 0},  {8, 29, 32, 0},  {7, 30, 33, 0},  {5, 31, 34, 0},  {4, 33, 35, 0},
    {4, 33, 36, 0},  {3, 34, 37, 0},  {2, 35, 38, 0},  {2, 36, 5, 0},   {88, 39, 40, 1},
    {77, 47, 41, 0}, {67, 48, 42, 0}, {59, 49, 43, 0}, {52, 50, 44, 0}, {46, 51, 45, 0},
    {41, 44, 46, 0}, {37, 45, 24, 0}, {86, 47, 48, 1}, {79, 47, 49, 0}, {71, 48, 50, 0},
    {65, 49, 51, 0}, {60, 50, 52, 0}, {55, 51, 43, 0},
};

// The data ROM: 8 MB from 1 MB into the image, which lies at most a copier
// header's 512 bytes into the arena, so every address stays inside it.
static_assert(512 + kDataROMOffset + kDataROMMask < kRomArenaSize);
inline uint8_t DataByte(uint32_t address) {
  return CartImage.Data[kDataROMOffset + (address & kDataROMMask)];
}

// Decodes one bit in context k & 31. The LPS probability comes off Range; if Value lies above what
// is left, the bit is the LPS, Value drops by the MPS part and Range becomes Prob - 1. Example
// from Range $FF in state 0 (Prob 90): Range becomes 165, and a Value of 200 is an LPS, leaving
// Value 34 and Range 89. One renormalising doubling turns that Range into 179, and Flip 1 turns
// the context's MPS over.
uint32_t DecodeBit(uint32_t k) {
  TSPC7110Context& ctx = S.Contexts[k & 31];
  const TProbability& p = kProbability[ctx.State];
  S.Range = static_cast<uint8_t>(S.Range - p.Prob);
  uint32_t lps = 0;
  if (S.Value > S.Range) {
    lps = 1;
    S.Value = static_cast<uint8_t>(S.Value - (S.Range + 1));
    S.Range = static_cast<uint8_t>(p.Prob - 1);
  }
  // Shifts counts this bit's renormalising doublings; an MPS moves its context to NextMPS only
  // when there was at least one.
  S.Shifts = 0;
  while (S.Range < 0x7F) {
    S.Range = static_cast<uint8_t>(S.Range * 2 + 1);
    S.Value = static_cast<uint8_t>((S.Value << 1) | (S.Input >> 7));
    S.Input = static_cast<uint8_t>(S.Input << 1);
    S.Shifts++;
    // BitsLeft counts the Input bits still unused: after 8 shifts the next compressed byte is
    // loaded from Source, which wraps at 24 bits.
    if (--S.BitsLeft == 0) {
      S.Input = DataByte(S.Source);
      S.Source = (S.Source + 1) & 0xFFFFFF;
      S.BitsLeft = 8;
    }
  }
  const uint32_t bit = ctx.MPS ^ lps;
  // History keeps the latest decoded bits, newest in bit 0; the modes take their contexts and
  // pixel indices from it.
  S.History = static_cast<uint8_t>((S.History << 1) | bit);
  if (lps) {
    ctx.MPS = static_cast<uint8_t>(ctx.MPS ^ p.Flip);
    ctx.State = p.NextLPS;
  } else if (S.Shifts) {
    ctx.State = p.NextMPS;
  }
  return bit;
}

// A value absent from the list leaves it as it is; otherwise the entries before it move down one
// place: [3,1,2,...] with v 2 becomes [2,3,1,...].
void MoveToFront(uint8_t (&list)[16], uint8_t v) {
  int at = 0;
  while (at < 16 && list[at] != v) at++;
  if (at == 16) return;
  for (; at > 0; at--) list[at] = list[at - 1];
  list[0] = v;
}

// The neighbours' context before each pixel of modes 1 and 2: the lists
// moved and con (0-4) from how A, B and C compare.
uint32_t PixelContext(uint8_t (&temp)[16]) {
  // Only A is moved to the front of the lasting list. C, B and A are then moved in the copy, so
  // temp begins A, B, C (where they differ) and then the rest in S.MTF order, and a decoded index
  // picks from that order.
  MoveToFront(S.MTF, S.A);
  for (int i = 0; i < 16; i++) temp[i] = S.MTF[i];
  MoveToFront(temp, S.C);
  MoveToFront(temp, S.B);
  MoveToFront(temp, S.A);
  // con is 1 for A=B=C, 0 when A=B and C differs, 4 when B=C and A differs, 3 when A=C and B
  // differs, and 2 when all three differ.
  uint32_t con = S.B == S.C ? 1 : 0;
  if (S.A != S.B) {
    con = (con + 1) * 2;
    if (S.A == S.C) con = 3;
  }
  return con;
}

// Mode 0: 8 bytes of single bits, each the decoded bit xor the output bit
// 16 places earlier.
void DecodeMode0() {
  for (int i = 0; i < 8; i++) {
    for (uint32_t j = 0; j < 8; j++) {
      // m is 0, 1, 3, 7 for j & 3, so bit 0 uses context 0, bit 1 contexts 1-2, bit 2 contexts 3-6
      // and bit 3 contexts 7-14, each from the preceding History bits; bits 4-7 repeat the same
      // shapes 15 higher (15-29).
      const uint32_t m = (1u << (j & 3)) - 1;
      DecodeBit((S.History & m) + m + (j >= 4 ? 15 : 0));
      S.ShiftReg = S.ShiftReg * 2 + ((S.History ^ (S.ShiftReg >> 15)) & 1);
    }
    // After 8 shifts ShiftReg's low byte holds this byte, its first decoded bit in bit 7.
    S.OutBuf[i] = static_cast<uint8_t>(S.ShiftReg);
  }
}

// Mode 1: 8 rows of 8 two-bit pixels, two planes of 8 bits per row.
void DecodeMode1() {
  uint8_t temp[16];
  for (int r = 0; r < 8; r++) {
    for (int x = 0; x < 8; x++) {
      // The first bit is decoded in context con (0-4), the second in 5 + 2 x con + first bit
      // (5-14); History's low 2 bits are then the decoded index.
      uint32_t k = PixelContext(temp);
      k = k * 2 + 5 + DecodeBit(k);
      DecodeBit(k);
      // A and B are taken from ShiftReg before the new pixel goes in. The pixel stored is the temp
      // entry the index names, so index 0 gives back A.
      S.C = S.B;
      S.A = static_cast<uint8_t>(S.ShiftReg & 3);
      S.B = static_cast<uint8_t>((S.ShiftReg >> 12) & 3);
      S.ShiftReg = S.ShiftReg * 4 + temp[S.History & 3];
    }
    // After 8 pixels ShiftReg's low 16 bits hold the row, the first pixel in bits 14-15; each
    // pixel's bit 1 goes to the first byte of the pair and bit 0 to the second.
    uint32_t hi = 0, lo = 0;
    for (int x = 0; x < 8; x++) {
      const uint32_t pixel = (S.ShiftReg >> (14 - 2 * x)) & 3;
      hi = (hi << 1) | (pixel >> 1);
      lo = (lo << 1) | (pixel & 1);
    }
    S.OutBuf[2 * r] = static_cast<uint8_t>(hi);
    S.OutBuf[2 * r + 1] = static_cast<uint8_t>(lo);
  }
}

// The context after bit b in context k of a mode-2 pixel.
inline uint32_t NextContext(uint32_t k, uint32_t b, uint32_t con) {
  // Bit 1 is decoded in context 0 and bit 2 in context 1 or 2. Bit 3 uses contexts 3-14 (after
  // context 1, 3 + con for a 0 and 8 + con for a 1), and bit 4 uses 15-30. The 31 returned after
  // bit 4 is never decoded in, since DecodeMode2 takes the pixel from History.
  if (k == 0) return 1 + b;
  if (k == 1) return (b ? 8 : 3) + con;
  if (k == 2) return 13 + b;
  if (k <= 7) return 15 + 2 * (k - 3) + b;
  if (k <= 12) return 25 + b;
  if (k == 13) return 27 + b;
  if (k == 14) return 29 + b;
  return 31;
}

// Mode 2: 8 rows of 8 four-bit pixels, four planes of 8 bits per row.
void DecodeMode2() {
  uint8_t temp[16];
  for (int r = 0; r < 8; r++) {
    for (int x = 0; x < 8; x++) {
      const uint32_t con = PixelContext(temp);
      uint32_t k = 0;
      for (int i = 0; i < 4; i++) k = NextContext(k, DecodeBit(k), con);
      S.C = S.B;
      S.B = static_cast<uint8_t>((S.ShiftReg >> 24) & 15);
      // Unlike mode 1, A here is the new pixel itself, the temp entry named by History's low 4
      // bits, set before it is shifted in; B comes from bits 24-27 as they stood.
      S.A = temp[S.History & 15];
      S.ShiftReg = S.ShiftReg * 16 + S.A;
    }
    // Pixel bits 3-0 become planes 0-3. Planes 0 and 1 interleave in bytes 0-15 and planes 2 and 3
    // in bytes 16-31, so one call fills all 32 bytes.
    uint32_t planes[4] = {};
    for (int x = 0; x < 8; x++) {
      const uint32_t pixel = (S.ShiftReg >> (28 - 4 * x)) & 15;
      for (int b = 0; b < 4; b++) planes[b] = (planes[b] << 1) | ((pixel >> (3 - b)) & 1);
    }
    S.OutBuf[2 * r] = static_cast<uint8_t>(planes[0]);
    S.OutBuf[2 * r + 1] = static_cast<uint8_t>(planes[1]);
    S.OutBuf[16 + 2 * r] = static_cast<uint8_t>(planes[2]);
    S.OutBuf[17 + 2 * r] = static_cast<uint8_t>(planes[3]);
  }
}

// ---- the data-ROM port ----

inline uint32_t Extend(uint16_t v, bool sign) {
  // With sign set, $FFF0 becomes $FFFFFFF0 (-16); otherwise it stays $0000FFF0.
  return sign ? static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(v))) : v;
}

uint8_t ReadDataPort() {
  // Until a $4818 write enables the port, reads repeat PortByte and nothing advances.
  if (!S.PortEnabled) return S.PortByte;
  uint32_t a = S.Pointer & kDataROMMask;
  const uint8_t m = S.PortMode;
  // With mode bit 1 set, the read is at Pointer + Offset (Offset signed when bit 3 is set), and
  // Offset steps by one while Pointer stays. Otherwise the read is at Pointer and then advances by
  // Step when bit 0 is set (signed by bit 2 when added to Pointer) or by 1; the step goes into
  // Offset when bit 4 is set and into Pointer otherwise. Example: mode $05 with Step $FFFF walks
  // Pointer down one byte per read.
  if (m & 0x02) {
    a += Extend(S.Offset, m & 0x08);
    S.Offset++;
    S.PortByte = DataByte(a);
  } else {
    S.PortByte = DataByte(a);
    const uint32_t step = (m & 0x01) ? S.Step : 1;
    if (m & 0x10) S.Offset = static_cast<uint16_t>(S.Offset + step);
    else S.Pointer += (m & 0x01) ? Extend(S.Step, m & 0x04) : 1;
  }
  return S.PortByte;
}

void OffsetAdd() {
  // (mode & $6F) reaches $60 only when bits 5 and 6 are both set, whatever bits 0-3 hold; bit 4
  // then doubles Offset instead of adding it to Pointer.
  if (!S.PortEnabled || (S.PortMode & 0x6F) < 0x60) return;
  if (S.PortMode & 0x10) S.Offset = static_cast<uint16_t>(S.Offset + S.Offset);
  else S.Pointer += Extend(S.Offset, S.PortMode & 0x08);
}

// ---- the arithmetic unit ----

void Multiply() {
  // The multiplicand is the low 16 bits of Dividend. Example: $FFFF x 2 gives $FFFFFFFE signed and
  // $0001FFFE unsigned.
  const uint16_t a = static_cast<uint16_t>(S.Dividend);
  if (S.ArithControl & 1)
    S.Result = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(a)) *
                                     static_cast<int16_t>(S.Multiplier));
  else
    S.Result = static_cast<uint32_t>(a) * S.Multiplier;
}

// Signed division works in 64 bits, so -2147483648 / -1 gives $80000000
// (the quotient cut to 32 bits) and remainder 0 without overflowing.
void Divide() {
  // A zero divisor returns the dividend as the quotient and a remainder of 0.
  if (S.Divisor == 0) {
    S.Result = S.Dividend;
    S.Remainder = 0;
    return;
  }
  // Signed division truncates toward zero, so the remainder takes the dividend's sign: -7 / 2
  // gives Result $FFFFFFFD and Remainder $FFFF.
  if (S.ArithControl & 1) {
    const int64_t n = static_cast<int32_t>(S.Dividend);
    const int64_t d = static_cast<int16_t>(S.Divisor);
    S.Result = static_cast<uint32_t>(n / d);
    S.Remainder = static_cast<uint16_t>(n % d);
  } else {
    S.Result = S.Dividend / S.Divisor;
    S.Remainder = static_cast<uint16_t>(S.Dividend % S.Divisor);
  }
}

inline uint8_t ByteOf(uint32_t v, uint32_t n) { return static_cast<uint8_t>(v >> (8 * n)); }
inline void SetByte(uint32_t& v, uint32_t n, uint8_t b) {
  v = (v & ~(0xFFu << (8 * n))) | (static_cast<uint32_t>(b) << (8 * n));
}
inline void SetByte(uint16_t& v, uint32_t n, uint8_t b) {
  uint32_t w = v;
  SetByte(w, n, b);
  v = static_cast<uint16_t>(w);
}

// ---- registers ----

uint8_t ReadDecoderPort() {
  // Length wraps from 0 to $FFFF, and nothing stops on it. OutIndex wraps at 256, a multiple of 8,
  // 16 and 32, so block boundaries stay aligned.
  const uint8_t b = SPC7110_ReadByte();
  S.Length--;
  S.OutIndex++;
  return b;
}

// What a read of the register gives. With peek set nothing changes: the
// ports' next bytes come from a copy of the state.
uint8_t ReadRegister(uint32_t r, bool peek) {
  switch (r) {
    // Peeks of $4800 and $4810 run the real read on the live record and then assign the saved copy
    // back, so a block decode or pointer step leaves no trace.
    case 0x00: {
      if (!peek) return ReadDecoderPort();
      const TSPC7110State saved = S;
      const uint8_t b = ReadDecoderPort();
      S = saved;
      return b;
    }
    case 0x01: return S.TableBase[0];
    case 0x02: return S.TableBase[1];
    case 0x03: return S.TableBase[2] & 0x7F;
    case 0x04: return S.TableIndex;
    case 0x05: return S.Reg4805;
    case 0x06: return S.Reg4806;
    case 0x07: return S.Reg4807;
    case 0x09: return ByteOf(S.Length, 0);
    case 0x0A: return ByteOf(S.Length, 1);
    case 0x0B: return S.Reg480B & 3;
    case 0x0C: {
      // Bit 7 shows only while StartFlag is set. The first read after a $4806 write sees it and
      // clears StartFlag; the next read stores and returns the status with bit 7 cleared.
      const uint8_t status = S.StartFlag ? S.Status : static_cast<uint8_t>(S.Status & 0x7F);
      if (!peek) {
        S.Status = status;
        S.StartFlag = 0;
      }
      return status;
    }
    case 0x10: {
      if (!peek) return ReadDataPort();
      const TSPC7110State saved = S;
      const uint8_t b = ReadDataPort();
      S = saved;
      return b;
    }
    case 0x11: return ByteOf(S.Pointer, 0);
    case 0x12: return ByteOf(S.Pointer, 1);
    case 0x13: return ByteOf(S.Pointer, 2) & 0x7F;
    case 0x14: return ByteOf(S.Offset, 0);
    case 0x15: return ByteOf(S.Offset, 1);
    case 0x16: return ByteOf(S.Step, 0);
    case 0x17: return ByteOf(S.Step, 1);
    case 0x18: return S.PortMode;
    case 0x1A:
      // Reading $481A performs the offset add and returns 0.
      if (!peek) OffsetAdd();
      return 0;
    // Multi-byte registers are little-endian, with the lowest address holding bits 0-7.
    case 0x20: case 0x21: case 0x22: case 0x23: return ByteOf(S.Dividend, r - 0x20);
    case 0x24: case 0x25: return ByteOf(S.Multiplier, r - 0x24);
    case 0x26: case 0x27: return ByteOf(S.Divisor, r - 0x26);
    case 0x28: case 0x29: case 0x2A: case 0x2B: return ByteOf(S.Result, r - 0x28);
    case 0x2C: case 0x2D: return ByteOf(S.Remainder, r - 0x2C);
    case 0x2E: return S.ArithControl & 0x81;
    case 0x2F: return 0;
    case 0x30: return S.SRAMControl & 0x87;
    case 0x31: case 0x32: case 0x33: return S.DataBanks[r - 0x31] & 7;
    case 0x34: return S.Reg4834 & 7;
    case 0x40: return RTC4513_ReadZero();
    case 0x41: return peek ? RTC4513_PeekData() : RTC4513_ReadData();
    case 0x42: return RTC4513_ReadStatus();
    default: return DataBus;  // open bus
  }
}

void WriteRegister(uint32_t r, uint8_t v) {
  switch (r) {
    case 0x01: case 0x02: case 0x03: S.TableBase[r - 1] = v; break;
    case 0x04: S.TableIndex = v; break;
    case 0x05: S.Reg4805 = v; break;
    case 0x06:
      S.Reg4806 = v;
      // A $4806 write starts the stream at once and raises status bit 7 for the next status read.
      S.StartFlag = 1;
      S.Status |= 0x80;
      SPC7110_StartStream();
      break;
    case 0x07: S.Reg4807 = v; break;
    case 0x09: case 0x0A:
      // Both copies take the byte; only Length is counted down by decoder reads.
      SetByte(S.Length, r - 0x09, v);
      SetByte(S.LengthWritten, r - 0x09, v);
      break;
    case 0x0B: S.Reg480B = v; break;
    case 0x11: case 0x12: case 0x13: SetByte(S.Pointer, r - 0x11, v); break;
    case 0x14:
      SetByte(S.Offset, 0, v);
      // In these modes, a write of one Offset byte adds the whole 16-bit Offset to Pointer,
      // unsigned: $4814 does so when (mode & $62) is $22, and $4815 when it is $42.
      if ((S.PortMode & 0x62) == 0x22) S.Pointer += S.Offset;
      break;
    case 0x15:
      SetByte(S.Offset, 1, v);
      if ((S.PortMode & 0x62) == 0x42) S.Pointer += S.Offset;
      break;
    case 0x16: case 0x17: SetByte(S.Step, r - 0x16, v); break;
    case 0x18:
      S.PortMode = v;
      S.PortEnabled = 1;
      break;
    case 0x20: case 0x21: case 0x22: case 0x23: SetByte(S.Dividend, r - 0x20, v); break;
    case 0x24: SetByte(S.Multiplier, 0, v); break;
    // The product is formed when $4825 is written and the quotient when $4827 is; operands written
    // after that leave Result alone until the next trigger.
    case 0x25:
      SetByte(S.Multiplier, 1, v);
      Multiply();
      break;
    case 0x26: SetByte(S.Divisor, 0, v); break;
    case 0x27:
      SetByte(S.Divisor, 1, v);
      Divide();
      break;
    case 0x2E: S.ArithControl = v & 1; break;
    case 0x30: S.SRAMControl = v; break;
    case 0x31: case 0x32: case 0x33:
      S.DataBanks[r - 0x31] = v;
      // A new data-ROM block takes effect in the bank map at once.
      SPC7110_MapBanks();
      break;
    case 0x34: S.Reg4834 = v; break;
    case 0x40: RTC4513_WriteEnable(v); break;
    case 0x41: RTC4513_WriteData(v); break;
    default: break;
  }
}

void RegisterRead(uint32_t address) {
  AccessClass = SFC_CLASS_PORT;
  // The low address byte is the register number, so $4800-$48FF give registers $00-$FF.
  DataBus = ReadRegister(address & 0xFF, SFCPeeking);
}
void RegisterWrite(uint32_t address) {
  AccessClass = SFC_CLASS_PORT;
  WriteRegister(address & 0xFF, DataBus);
}
// Banks $50 and $58 read as $4800 and $4810, at any address.
void Bank50Read(uint32_t) { RegisterRead(0x00); }
void Bank58Read(uint32_t) { RegisterRead(0x10); }

// Pages $60-$7F: the 8 KB battery-RAM bank of $4830.
inline uint8_t& SRAMByte(uint32_t address) {
  AccessClass = SFC_CLASS_SRAM;
  // Bits 0-2 of $4830 pick an 8 KB bank: bank 3 and address $6123 give offset $6000 + $0123 =
  // $6123, which is then cut to SRAMMask and to the buffer.
  const uint32_t offset = (((S.SRAMControl & 7u) * 0x2000u) + (address & 0x1FFF)) & SRAMMask;
  return SRAMBuffer[offset & (kSRAMBufferSize - 1)];
}
void SRAMRead(uint32_t address) { DataBus = SRAMByte(address); }
void SRAMWrite(uint32_t address) {
  // Writes land only while $4830 bit 7 is set; reads are never gated.
  if (S.SRAMControl & 0x80) SRAMByte(address) = DataBus;
}

// ---- the block "SPC7" ----

constexpr uint32_t kBlockSize = 179;
uint8_t blockData[kBlockSize];

void Pack24(TStatePack& p, uint32_t& v) {
  uint8_t b[3] = {ByteOf(v, 0), ByteOf(v, 1), ByteOf(v, 2)};
  p.Bytes(b, 3);
  // The value is stored little-endian in 3 bytes; bits 24-31 are not kept and are cleared on
  // unpacking.
  if (p.Unpacking()) v = b[0] | (b[1] << 8) | (static_cast<uint32_t>(b[2]) << 16);
}

void PackState() { State_RunPack(blockData, kBlockSize, false, SPC7110_PackBlock); }

void AfterLoad() {
  // The bank map holds pointers that are not in the block, so it is rebuilt from the restored
  // DataBanks.
  State_RunPack(blockData, kBlockSize, true, SPC7110_PackBlock);
  SPC7110_MapBanks();
}

// A mode past 3, or a decoder state a decompression under way cannot go on
// from (an idle decoder, mode 3, is set up afresh by the next start).
const char* Check(const uint8_t* data, uint32_t size) {
  return SFC_CheckUnpacked(
      data, size, SPC7110_PackBlock,
      [] { return S.Mode == 3 || SPC7110_DecoderValid() ? nullptr : "decompression state out of range"; }, S);
}

constinit TStateBlock spc7Block =
    State_Checked(State_Block("SPC7", blockData, kBlockSize, AfterLoad, PackState), Check);

}  // namespace

void SPC7110_PackBlock(TStatePack& p) {
  // The order here is the byte layout of "SPC7", two padding bytes included, so moving a field
  // shifts every later offset in saved states. StartFlag and PortEnabled are not packed and keep
  // their current values across a load.
  p.Field(S.Mode);
  p.Bytes(S.TableBase, 3);
  p.Zeros(1);
  p.Field(S.TableIndex);
  p.Field(S.Reg4805);
  p.Field(S.Reg4806);
  p.Field(S.Reg4807);
  p.Field(S.Length);
  p.Field(S.LengthWritten);
  p.Field(S.Reg480B);
  p.Field(S.Status);
  Pack24(p, S.Source);
  p.Zeros(1);
  p.Field(S.EntryMode);
  p.Field(S.PortByte);
  p.Field(S.Pointer);
  p.Field(S.Offset);
  p.Field(S.Step);
  p.Field(S.PortMode);
  p.Field(S.ShiftReg);
  p.Bytes(S.MTF, 16);
  for (TSPC7110Context& c : S.Contexts) {
    p.Field(c.State);
    p.Field(c.MPS);
  }
  p.Bytes(S.OutBuf, 32);
  p.Field(S.Input);
  p.Field(S.Value);
  p.Field(S.Range);
  p.Field(S.Shifts);
  p.Field(S.BitsLeft);
  p.Field(S.History);
  p.Field(S.A);
  p.Field(S.B);
  p.Field(S.C);
  p.Field(S.OutIndex);
  p.Field(S.Dividend);
  p.Field(S.Multiplier);
  p.Field(S.Divisor);
  p.Field(S.Result);
  p.Field(S.Remainder);
  p.Field(S.ArithControl);
  p.Field(S.SRAMControl);
  p.Bytes(S.DataBanks, 3);
  p.Field(S.Reg4834);
}

bool SPC7110_DecoderValid() {
  // The state and MPS bounds keep kProbability lookups and the MPS xor in range. BitsLeft 0 would
  // wrap on the next decrement and delay input reloads.
  if (S.Mode > 3 || S.BitsLeft < 1 || S.BitsLeft > 8) return false;
  if (S.A > 15 || S.B > 15 || S.C > 15) return false;
  for (const TSPC7110Context& c : S.Contexts)
    if (c.State >= kStates || c.MPS > 1) return false;
  uint32_t seen = 0;
  for (uint8_t v : S.MTF) {
    if (v > 15) return false;
    seen |= 1u << v;
  }
  // With 16 entries each below 16, a full mask means each of 0-15 appears exactly once.
  return seen == 0xFFFF;
}

void SPC7110_MapBanks() {
  // Each of the three slots shows the 1 MB block DataBanks[n] & 7 as 32 pages of 32 KB in three
  // places of SFCBankMap. Example: a value of 9 selects block 1, data-ROM bytes $100000-$1FFFFF.
  static constexpr uint32_t kBase[3] = {0x20, 0x40, 0x60};
  uint8_t* data = CartImage.Data + kDataROMOffset;
  for (int n = 0; n < 3; n++) {
    for (uint32_t k = 0; k < 32; k++) {
      const uint32_t offset = ((S.DataBanks[n] & 7u) * 0x100000u + k * 0x8000u) & kDataROMMask;
      uint8_t* page = SFC_ArenaPage(data + offset);
      SFCBankMap[kBase[n] + k] = page;
      SFCBankMap[0x100 + kBase[n] + k] = page;
      SFCBankMap[0x180 + kBase[n] + k] = page;
    }
  }
}

void SPC7110_StartStream() {
  // The directory entry is 4 bytes at TableBase + 4 x TableIndex: a mode byte, then the stream's
  // 24-bit address, high byte first. Example: base $010000 and index 2 read the entry at $010008.
  const uint32_t base = S.TableBase[0] | (S.TableBase[1] << 8) | (static_cast<uint32_t>(S.TableBase[2]) << 16);
  const uint32_t entry = base + 4u * S.TableIndex;
  S.EntryMode = DataByte(entry);
  const uint32_t stream = (static_cast<uint32_t>(DataByte(entry + 1)) << 16) |
                          (DataByte(entry + 2) << 8) | DataByte(entry + 3);
  // Every start resets all 32 contexts and the move-to-front list to 0-15, and preloads Value and
  // Input with the first two stream bytes. OutIndex 0 makes the next port read decode a fresh
  // block; Length and OutBuf are left as they are.
  for (TSPC7110Context& c : S.Contexts) c = TSPC7110Context{};
  for (int i = 0; i < 16; i++) S.MTF[i] = static_cast<uint8_t>(i);
  S.Value = DataByte(stream);
  S.Input = DataByte(stream + 1);
  S.Source = (stream + 2) & 0xFFFFFF;
  S.BitsLeft = 8;
  S.Range = 0xFF;
  S.History = S.A = S.B = S.C = S.OutIndex = 0;
  S.ShiftReg = 0;
  // An entry mode of 3 leaves the decoder idle, so the port then reads 0.
  S.Mode = S.EntryMode & 3;
}

uint8_t SPC7110_ReadByte() {
  // A new block is decoded whenever OutIndex reaches a multiple of the mode's block size (8, 16 or
  // 32 bytes); other reads return buffered bytes.
  switch (S.Mode) {
    case 0:
      if ((S.OutIndex & 7) == 0) DecodeMode0();
      return S.OutBuf[S.OutIndex & 7];
    case 1:
      if ((S.OutIndex & 15) == 0) DecodeMode1();
      return S.OutBuf[S.OutIndex & 15];
    case 2:
      if ((S.OutIndex & 31) == 0) DecodeMode2();
      return S.OutBuf[S.OutIndex & 31];
    default:
      return 0;
  }
}

void SPC7110_Start() {
  // Clears the whole record, then installs the ROM map, the register page, the battery-RAM pages
  // and the bank $50/$58 port reads before registering the block.
  S = TSPC7110State{};
  SFC_ApplyMemoryMap(kSPC7110Map);
  Bus_SetHandlers(0x48, 0x48, RegisterRead, RegisterWrite);
  Bus_SetHandlers(0x60, 0x7F, SRAMRead, SRAMWrite);
  SFC_SetBankHalfReads(Bank50Read, 0x50 * 2, 1);
  SFC_SetBankHalfReads(Bank50Read, 0x50 * 2 + 1, 1);
  SFC_SetBankHalfReads(Bank58Read, 0x58 * 2, 1);
  SFC_SetBankHalfReads(Bank58Read, 0x58 * 2 + 1, 1);
  State_RegisterBlock(spc7Block);
}

void SPC7110_ResetChip() {
  // A reset stops decoding, disables battery writes and the $4810 port, and puts the data banks
  // back to 0, 1, 2; the other registers keep their values.
  S.Mode = 3;
  S.SRAMControl = 0;
  S.DataBanks[0] = 0;
  S.DataBanks[1] = 1;
  S.DataBanks[2] = 2;
  S.StartFlag = 0;
  S.PortEnabled = 0;
  SPC7110_MapBanks();
}
