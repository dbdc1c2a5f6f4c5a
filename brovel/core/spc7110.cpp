/*
 * Emulates the chip's register page $48 as the 256-byte file SPC7110.Regs, with helpers that read
 * and write little-endian fields inside it. SPC7110_ReadReg and SPC7110_WriteReg store or return
 * the byte and act on a few addresses. Reads of $4810 and $481A fetch data-ROM bytes and move the
 * base or offset by the mode in $4818. Writes to $4825 and $4827 run the multiply and divide, and
 * $4840/$4841 drive the command, index and register cells in RTC4513.
 */
#include "brovel/core/spc7110.h"

#include <algorithm>

#include "brovel/core/bus.h"
#include "brovel/core/gamepak.h"
#include "frame/common.h"

namespace brovel {

TSpc7110State SPC7110{};
TRtc4513State RTC4513{};

namespace {

// Alias for the register file; every helper below goes through it, so it must point at
// SPC7110.Regs and not a copy.
constexpr uint8_t* R = SPC7110.Regs;

// Little-endian field of count bytes from register at; with $4811-$4813 = $34, $12, $05, Get(0x11,
// 3) gives $051234.
uint32_t Get(uint32_t at, uint32_t count) {
  uint32_t v = 0;
  for (uint32_t i = 0; i < count; i++) v |= static_cast<uint32_t>(R[at + i]) << (8 * i);
  return v;
}
void Put(uint32_t at, uint32_t value, uint32_t count) {
  for (uint32_t i = 0; i < count; i++) R[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// ---- the data-ROM port ----

uint8_t Mode() { return R[0x18]; }
// Base is the 24-bit field $4811-$4813, offset the 16-bit $4814-$4815 and step the 16-bit
// $4816-$4817.
uint32_t Base() { return Get(0x11, 3); }
// The mask keeps base plus a negative offset inside 24 bits: $000010 + (-$20) wraps to $FFFFFFF0
// and is stored as $FFFFF0.
void SetBase(uint32_t value) { Put(0x11, value & 0xFFFFFF, 3); }
uint16_t Offset() { return static_cast<uint16_t>(Get(0x14, 2)); }
void SetOffset(uint32_t value) { Put(0x14, value, 2); }
uint16_t Step() { return static_cast<uint16_t>(Get(0x16, 2)); }
// A 16-bit value taken as signed when the mode bit says so.
int32_t Extend(uint16_t value, uint8_t signedBit) {
  // With the bit set, $FFFE becomes -2; without it, 65534.
  return (Mode() & signedBit) ? static_cast<int16_t>(value) : static_cast<int32_t>(value);
}

uint8_t DataRom(uint32_t address) {
  // The 24-bit address is taken from the data ROM's start, and the limit is the smaller of the
  // loaded size and the buffer.
  const uint32_t at = kSpc7110DataRom + (address & 0xFFFFFF);
  return at < std::min(Cart.ImageSize, kRomImageSize) ? RomImage[at] : 0xFF;
}

void ReadStepped() {
  const uint8_t mode = Mode();
  const uint32_t base = Base();
  // Mode bit 1 reads at base plus offset and then counts the offset up by 1, leaving the base
  // alone.
  if (mode & 0x02) {
    R[0x10] = DataRom(base + Extend(Offset(), 0x08));
    SetOffset(Offset() + 1u);
    return;
  }
  R[0x10] = DataRom(base);
  // Otherwise the step is $4816 (mode bit 0) or 1. It moves the offset (bit 4) or the base. For
  // example, mode $05 with step $FFFF moves the base back by 1.
  const uint16_t step = (mode & 0x01) ? Step() : 1;
  if (mode & 0x10)
    SetOffset(Offset() + step);
  else
    SetBase(base + ((mode & 0x01) ? Extend(step, 0x04) : 1));
}

void ReadAtOffset() {
  const int32_t offset = Extend(Offset(), 0x08);
  R[0x1A] = DataRom(Base() + offset);
  // With mode bits 5 and 6 both set, the base also moves by the same signed offset.
  if ((Mode() & 0x60) == 0x60) SetBase(Base() + offset);
}

// ---- arithmetic ----

void Multiply() {
  const uint16_t a = static_cast<uint16_t>(Get(0x20, 2)), b = static_cast<uint16_t>(Get(0x24, 2));
  // $482E bit 0 picks signed: $FFFF * $0002 gives $FFFFFFFE signed and $0001FFFE unsigned.
  const uint32_t product = (R[0x2E] & 1) ? static_cast<uint32_t>(static_cast<int16_t>(a) * static_cast<int16_t>(b))
                                         : static_cast<uint32_t>(a) * b;
  Put(0x28, product, 4);
}

void Divide() {
  // The dividend is $4820-$4823 and the divisor $4826-$4827.
  const uint32_t dividend = Get(0x20, 4);
  const uint16_t divisor = static_cast<uint16_t>(Get(0x26, 2));
  if (divisor == 0) {
    // Division by zero fills the quotient and remainder, $4828-$482D, with $FF.
    Common_FillBytes(R + 0x28, 0xFF, 6);
    return;
  }
  uint32_t quotient, remainder;
  if (R[0x2E] & 1) {
    const int64_t n = static_cast<int32_t>(dividend), d = static_cast<int16_t>(divisor);
    // In 64 bits $80000000 / -1 is $80000000 with nothing left over, as
    // the 32-bit result keeps it.
    quotient = static_cast<uint32_t>(n / d);
    // The remainder takes the dividend's sign: -7 / 2 stores quotient $FFFFFFFD and remainder
    // $FFFF.
    remainder = static_cast<uint32_t>(n % d);
  } else {
    quotient = dividend / divisor;
    remainder = dividend % divisor;
  }
  Put(0x28, quotient, 4);
  Put(0x2C, remainder, 2);
}

// ---- the RTC-4513 port ----

uint8_t ReadClock() {
  TRtc4513State& rtc = RTC4513;
  // The clock answers only while $4840 bit 0 is set.
  if (!(R[0x40] & 1)) return 0;
  // Right after a command no register is chosen: 0, then register 0 on.
  const uint8_t value = rtc.RtcIndex <= 0x0F ? rtc.RtcRegs[rtc.RtcIndex] : 0;
  rtc.RtcIndex = rtc.RtcIndex <= 0x0F ? static_cast<uint8_t>((rtc.RtcIndex + 1) & 0x0F) : 0;
  return value;
}

void WriteClock(uint8_t value) {
  TRtc4513State& rtc = RTC4513;
  if (!(R[0x40] & 1)) return;
  // The first $4841 write after a $4840 write is the command byte; the index goes to $FF so the
  // next write picks a register.
  if (rtc.RtcCommandNext) {
    rtc.RtcCommandNext = 0;
    rtc.RtcMode = value;
    rtc.RtcIndex = 0xFF;
    return;
  }
  if (rtc.RtcIndex > 0x0F) {
    rtc.RtcIndex = value & 0x0F;
    return;
  }
  // Data is stored only in command mode 3.
  if (rtc.RtcMode != 3) return;
  uint8_t* regs = rtc.RtcRegs;
  switch (rtc.RtcIndex) {
    case 13:
      // Writing register 13 with bit 3 set clears registers 0 and 1.
      if (value & 0x08) regs[0] = regs[1] = 0;
      // Clearing bit 0 while it is set lands in register 15.
      if (!(value & 0x01) && (regs[13] & 0x01))
        regs[15] = value & 7;
      else
        regs[13] = value;
      break;
    case 15:
      // Only a 0-to-1 change of bit 0 in register 15 clears registers 0 and 1.
      if ((value & 0x01) && !(regs[15] & 0x01)) regs[0] = regs[1] = 0;
      regs[15] = value;
      break;
    default:
      regs[rtc.RtcIndex] = value;
      break;
  }
  rtc.RtcIndex = static_cast<uint8_t>((rtc.RtcIndex + 1) & 0x0F);
}

}  // namespace

uint8_t SPC7110_ReadReg(uint8_t, uint16_t address) {
  const uint32_t n = address & 0xFF;
  switch (n) {
    // Each $4800 read counts the 16-bit length at $4809-$480A down, wrapping $0000 to $FFFF.
    case 0x00: Put(0x09, Get(0x09, 2) - 1u, 2); break;
    case 0x0C:
      // After a $4806 write, bit 7 survives one read of $480C; the following read clears it.
      if (!SPC7110.SpcStatusLatch) R[0x0C] &= 0x7F;
      SPC7110.SpcStatusLatch = 0;
      break;
    case 0x10:
      if (SPC7110.SpcPortOn) ReadStepped();
      break;
    case 0x1A:
      if (SPC7110.SpcPortOn) ReadAtOffset();
      break;
    case 0x2F: R[0x2F] = 0; break;
    case 0x41: R[0x41] = ReadClock(); break;
    case 0x42: R[0x42] = 0x80; break;
    default: break;
  }
  // The returned byte also becomes the open-bus value.
  return Bus.OpenBusValue = R[n];
}

uint8_t SPC7110_PeekReg(uint8_t, uint16_t address) { return R[address & 0xFF]; }

void SPC7110_WriteReg(uint8_t, uint16_t address, uint8_t value) {
  const uint32_t n = address & 0xFF;
  // Stored first, so Mode() and the helpers below see the new byte.
  R[n] = value;
  const uint8_t mode = Mode();
  switch (n) {
    case 0x06:
      R[0x0C] |= 0x80;
      SPC7110.SpcStatusLatch = 1;
      break;
    case 0x14:
      // Mode bits 1 and 5 without 6: the written byte is sign-extended to 16 bits and added to the
      // base, signed only under mode bit 3.
      if ((mode & 0x62) == 0x22) {
        const uint16_t low = static_cast<uint16_t>(static_cast<int8_t>(value));
        SetBase(Base() + Extend(low, 0x08));
      }
      break;
    case 0x15:
      // Mode bits 1 and 6 without 5: writing the offset's high byte moves the base by the whole
      // offset.
      if ((mode & 0x62) == 0x42) SetBase(Base() + Extend(Offset(), 0x08));
      break;
    case 0x18: SPC7110.SpcPortOn = 1; break;
    case 0x25: Multiply(); break;
    case 0x27: Divide(); break;
    // Clears the operands and results, $4820-$482D, keeping $482E itself.
    case 0x2E: Common_ZeroBytes(R + 0x20, 0x0E); break;
    case 0x40: RTC4513.RtcCommandNext = 1; break;
    case 0x41: WriteClock(value); break;
    default: break;
  }
}

uint8_t SPC7110_ReadSram(uint8_t, uint16_t address) {
  // The address is limited by both the cart's SRAM mask and the buffer size.
  return Bus.OpenBusValue = BatteryRAM[address & Cart.SramMask & (kBatteryRAMSize - 1)];
}
void SPC7110_WriteSram(uint8_t, uint16_t address, uint8_t value) {
  // Writes land only while $4830 bit 7 is set; otherwise they are dropped.
  if (R[0x30] & 0x80) BatteryRAM[address & Cart.SramMask & (kBatteryRAMSize - 1)] = value;
}

void SPC7110_Wire() {
  Cart_SetPages(0x60, 0x7F, SPC7110_ReadSram, SPC7110_WriteSram);
  Cart_SetPages(0x48, 0x48, SPC7110_ReadReg, SPC7110_WriteReg);
}

void SPC7110_AfterCopy() { Bus.SysPagePeek[0x48] = SPC7110_PeekReg; }

void SPC7110_Reset() {
  // R aliases this struct's array, so the three bytes below land in the fresh file.
  SPC7110 = TSpc7110State{};
  R[0x31] = 0;
  R[0x32] = 1;
  R[0x33] = 2;
}

}  // namespace brovel
