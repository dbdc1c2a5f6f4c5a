// The SA-1's memory: the S-CPU's map of the cartridge and the SA-1's own,
// ROM bank mapping, I-RAM, BW-RAM windows and bitmap views, the normal DMA
// and character conversion types 1 and 2.
//
// Both maps use the shared index rule: bank-half entries 256 + (bank x 2 +
// A15) where bank bit 6 or A15 is set, else page entries by address bits
// 15-8. Handlers exchange their byte through DataBus and get the full
// 24-bit address. The SA-1's handlers set its access class; its BW-RAM
// accesses add to its wait counter.
#include "frame/sram.h"
#include "sfc/chips/sa1.h"
#include "sfc/sfc_bus.h"

TBusHandler SA1ReadHandlers[kHandlerCount];
TBusHandler SA1WriteHandlers[kHandlerCount];

namespace {

TSA1State& S = SA1;

inline uint32_t HalfIndex(uint32_t address) { return (address >> 15) & 0x1FF; }
inline uint8_t RomByte(uint32_t address) { return SFCBankMap[HalfIndex(address)][address & 0x7FFF]; }
inline uint8_t& BWRAM(uint32_t offset) { return SRAMBuffer[offset & SRAMMask]; }

void Nothing(uint32_t) {}

// The ROM banks of both maps: banks $00-$3F and $80-$BF from $8000, banks
// $C0-$FF whole (bank-half indices).
template <class F>
void ForROMHalves(F f) {
  for (uint32_t bank = 0; bank < 0x40; bank++) {
    f(bank * 2 + 1);
    f((bank + 0x80) * 2 + 1);
  }
  for (uint32_t i = 0x180; i < 0x200; i++) f(i);
}

// ---- the S-CPU's side ----

void CpuROMRead(uint32_t address) {
  DataBus = RomByte(address);
  AccessClass = SFC_CLASS_ROM;
  if (S.Class == SA1_CLASS_ROM) S.Wait++;  // the two processors meet on the ROM
}

// $00:FFE0-$FFFF: the NMI and IRQ vectors that SCNT substitutes.
void CpuVectorRead(uint32_t address) {
  CpuROMRead(address);
  if ((address & 0xFFE0) != 0xFFE0) return;
  const uint32_t n = address & 0xF;
  if ((n == 0xA || n == 0xB) && (S.SCNT & 0x10)) DataBus = static_cast<uint8_t>(S.SNV >> (8 * (n & 1)));
  if ((n == 0xE || n == 0xF) && (S.SCNT & 0x40)) DataBus = static_cast<uint8_t>(S.SIV >> (8 * (n & 1)));
}

void CpuRegisterWrite(uint32_t address) { SA1_WriteRegister(static_cast<uint8_t>(address), DataBus, SA1_BY_SCPU); }
void CpuRegisterRead(uint32_t address) {
  uint8_t v;
  if (SA1_ReadRegister(static_cast<uint8_t>(address), SA1_BY_SCPU, v)) DataBus = v;
}

void CpuIRAMRead(uint32_t address) {
  DataBus = S.IRAM[address & 0x7FF];
  AccessClass = SFC_CLASS_PORT;
}
void CpuIRAMWrite(uint32_t address) {
  if (S.SIWP & (1u << ((address >> 8) & 7))) S.IRAM[address & 0x7FF] = DataBus;
}

void CpuWindowRead(uint32_t address) {
  DataBus = BWRAM(S.BMAPS * 0x2000u + (address & 0x1FFF));
  AccessClass = SFC_CLASS_SRAM;
}
void CpuWindowWrite(uint32_t address) {
  BWRAM(S.BMAPS * 0x2000u + (address & 0x1FFF)) = DataBus;
  AccessClass = SFC_CLASS_SRAM;
}

void CpuBankRead(uint32_t address) {
  DataBus = BWRAM(address);
  AccessClass = SFC_CLASS_SRAM;
}
void CpuBankWrite(uint32_t address) {
  BWRAM(address) = DataBus;
  AccessClass = SFC_CLASS_SRAM;
}

// Type 1 under way: every read of banks $40-$4F takes the next byte of the
// converted character.
void ConvertNextCharacter();
void CpuStreamRead(uint32_t) {
  DataBus = S.IRAM[(S.DDA + S.Index) & 0x7FF];
  AccessClass = SFC_CLASS_SRAM;
  if (++S.Index >= S.CharSize) ConvertNextCharacter();
}

// ---- the SA-1's side ----

void ROMRead(uint32_t address) {
  DataBus = RomByte(address);
  S.Class = SA1_CLASS_ROM;
}

// $00:FFE0-$FFFF: the SA-1's vectors come from CRV, CNV and CIV.
void VectorRead(uint32_t address) {
  ROMRead(address);
  if ((address & 0xFFE0) != 0xFFE0) return;
  const uint32_t n = address & 0xF;
  const int shift = 8 * (n & 1);
  if (n == 0xA || n == 0xB) DataBus = static_cast<uint8_t>(S.CNV >> shift);
  else if (n == 0xC || n == 0xD) DataBus = static_cast<uint8_t>(S.CRV >> shift);
  else if (n == 0xE || n == 0xF) DataBus = static_cast<uint8_t>(S.CIV >> shift);
}

void RegisterWrite(uint32_t address) { SA1_WriteRegister(static_cast<uint8_t>(address), DataBus, SA1_BY_SA1); }
void RegisterRead(uint32_t address) {
  uint8_t v;
  if (SA1_ReadRegister(static_cast<uint8_t>(address), SA1_BY_SA1, v)) DataBus = v;
}

void IRAMRead(uint32_t address) {
  DataBus = S.IRAM[address & 0x7FF];
  S.Class = SA1_CLASS_IRAM;
}
void IRAMWrite(uint32_t address) {
  S.Class = SA1_CLASS_IRAM;
  if (S.CIWP & (1u << ((address >> 8) & 7))) S.IRAM[address & 0x7FF] = DataBus;
}

inline uint8_t& BWRAMAccess(uint32_t offset) {
  S.Class = SA1_CLASS_BWRAM;
  S.Wait++;
  return BWRAM(offset);
}

// Bitmap views: pixel p of 4 bits (two a byte, the even one low) or of 2
// bits (four a byte, from bit 0 up).
template <int Bits>
uint8_t PixelRead(uint32_t p) {
  const uint32_t perByte = 8 / Bits;
  const uint32_t shift = (p % perByte) * Bits;
  return static_cast<uint8_t>((BWRAMAccess(p / perByte) >> shift) & ((1 << Bits) - 1));
}
template <int Bits>
void PixelWrite(uint32_t p, uint8_t v) {
  const uint32_t perByte = 8 / Bits;
  const uint32_t shift = (p % perByte) * Bits;
  const uint8_t mask = static_cast<uint8_t>(((1 << Bits) - 1) << shift);
  uint8_t& b = BWRAMAccess(p / perByte);
  b = static_cast<uint8_t>((b & ~mask) | ((v << shift) & mask));
}

inline uint32_t WindowPixel(uint32_t address) { return (S.BMAP & 0x7Fu) * 0x2000u + (address & 0x1FFF); }
inline uint32_t BankPixel(uint32_t address) { return (((address >> 16) - 0x60) << 16) | (address & 0xFFFF); }

void WindowRead(uint32_t address) { DataBus = BWRAMAccess(S.BMAP * 0x2000u + (address & 0x1FFF)); }
void WindowWrite(uint32_t address) { BWRAMAccess(S.BMAP * 0x2000u + (address & 0x1FFF)) = DataBus; }
template <int Bits>
void WindowPixelRead(uint32_t address) {
  DataBus = PixelRead<Bits>(WindowPixel(address));
}
template <int Bits>
void WindowPixelWrite(uint32_t address) {
  PixelWrite<Bits>(WindowPixel(address), DataBus);
}

void BankRead(uint32_t address) { DataBus = BWRAMAccess(address); }
void BankWrite(uint32_t address) { BWRAMAccess(address) = DataBus; }
template <int Bits>
void BankPixelRead(uint32_t address) {
  DataBus = PixelRead<Bits>(BankPixel(address));
}
template <int Bits>
void BankPixelWrite(uint32_t address) {
  PixelWrite<Bits>(BankPixel(address), DataBus);
}

void SetTables(TBusHandler* reads, TBusHandler* writes, uint32_t first, uint32_t last, TBusHandler read,
               TBusHandler write) {
  for (uint32_t i = first; i <= last; i++) {
    if (read) reads[i] = read;
    if (write) writes[i] = write;
  }
}

constexpr uint32_t kHalf = kSFCBankHalfBase;

// ---- character conversion ----

// Packs 8 pixel values as one pixel row at I-RAM position x: plane k is
// bit k of pixels 0-7, pixel 0 in bit 7; planes 2j and 2j + 1 at x + 16j and
// x + 16j + 1.
void PackRow(const uint8_t (&pixels)[8], uint32_t x) {
  for (int plane = 0; plane < S.Depth; plane++) {
    uint8_t b = 0;
    for (int i = 0; i < 8; i++) b = static_cast<uint8_t>((b << 1) | ((pixels[i] >> plane) & 1));
    S.IRAM[(x + 16u * (plane >> 1) + (plane & 1)) & 0x7FF] = b;
  }
}

// One character from the virtual bitmap in BW-RAM at SDA into I-RAM at DDA.
void ConvertNextCharacter() {
  const uint32_t perByte = 8 / S.Depth;
  const uint32_t mask = (1u << S.Depth) - 1;
  for (uint32_t r = 0; r < 8; r++) {
    const uint32_t at = S.SDA + S.CharCounter * S.RowBytes + r * S.Stride;
    uint8_t pixels[8];
    for (uint32_t i = 0; i < 8; i++) {
      const uint8_t b = BWRAM(at + i / perByte);
      pixels[i] = static_cast<uint8_t>((b >> ((i % perByte) * S.Depth)) & mask);
    }
    PackRow(pixels, (S.DDA & 0xFFFF) + 2 * r);
  }
  if (++S.CharCounter >= S.CharsPerLine) {
    S.SDA = (S.SDA & 0xFF0000) | ((S.SDA + S.Stride * 8u) & 0xFFFF);
    S.CharCounter = 0;
  }
  S.Index = 0;
}

}  // namespace

// ---- maps ----

void SA1_InstallSCPUMap() {
  ForROMHalves([](uint32_t i) { ReadHandlers[kHalf + i] = CpuROMRead; });
  ReadHandlers[kHalf + 1] = CpuVectorRead;
  WriteHandlers[0x22] = CpuRegisterWrite;
  ReadHandlers[0x23] = CpuRegisterRead;
  Bus_SetHandlers(0x30, 0x37, CpuIRAMRead, CpuIRAMWrite);
}

void SA1_BuildMaps() {
  SetTables(SA1ReadHandlers, SA1WriteHandlers, 0, kHandlerCount - 1, Nothing, Nothing);
  ForROMHalves([](uint32_t i) { SA1ReadHandlers[kHalf + i] = ROMRead; });
  SA1ReadHandlers[kHalf + 1] = VectorRead;
  SetTables(SA1ReadHandlers, SA1WriteHandlers, 0x00, 0x07, IRAMRead, IRAMWrite);
  SetTables(SA1ReadHandlers, SA1WriteHandlers, 0x30, 0x37, IRAMRead, IRAMWrite);
  SA1WriteHandlers[0x22] = RegisterWrite;
  SA1ReadHandlers[0x23] = RegisterRead;
}

void SA1_UpdateMaps() {
  S.BWRAMMapped = 1;
  Bus_SetHandlers(0x60, 0x7F, CpuWindowRead, CpuWindowWrite);
  Bus_SetHandlers(kHalf + 0x40 * 2, kHalf + 0x4F * 2 + 1, CpuBankRead, CpuBankWrite);
  SetTables(SA1ReadHandlers, SA1WriteHandlers, kHalf + 0x40 * 2, kHalf + 0x5F * 2 + 1, BankRead, BankWrite);
  SA1_SelectViews();
}

void SA1_SelectViews() {
  if (!S.BWRAMMapped) return;
  const bool two = (S.BBF & 0x80) != 0;
  if (S.BMAP & 0x80)
    SetTables(SA1ReadHandlers, SA1WriteHandlers, 0x60, 0x7F, two ? WindowPixelRead<2> : WindowPixelRead<4>,
              two ? WindowPixelWrite<2> : WindowPixelWrite<4>);
  else
    SetTables(SA1ReadHandlers, SA1WriteHandlers, 0x60, 0x7F, WindowRead, WindowWrite);
  SetTables(SA1ReadHandlers, SA1WriteHandlers, kHalf + 0x60 * 2, kHalf + 0x6F * 2 + 1,
            two ? BankPixelRead<2> : BankPixelRead<4>, two ? BankPixelWrite<2> : BankPixelWrite<4>);
  SetTables(ReadHandlers, WriteHandlers, kHalf + 0x40 * 2, kHalf + 0x4F * 2 + 1, S.Type1 ? CpuStreamRead : CpuBankRead,
            nullptr);
}

void SA1_MapROMBanks() {
  static const uint8_t kLoROMFirst[4] = {0x00, 0x20, 0x80, 0xA0};
  for (uint32_t r = 0; r < 4; r++) {
    const uint8_t x = S.XB[r];
    const uint32_t low = ((x & 0x80) ? (x & 0x7Fu) : r) * 32;
    for (uint32_t i = 0; i < 32; i++) {
      uint8_t* page = SFC_ROMPage(low + i);
      SFCBankMap[(kLoROMFirst[r] + i) * 2] = page;
      SFCBankMap[(kLoROMFirst[r] + i) * 2 + 1] = page;
    }
    const uint32_t high = (x & 0x7Fu) * 32;
    for (uint32_t i = 0; i < 16; i++) {
      SFCBankMap[(0xC0 + 16 * r + i) * 2] = SFC_ROMPage(high + 2 * i);
      SFCBankMap[(0xC0 + 16 * r + i) * 2 + 1] = SFC_ROMPage(high + 2 * i + 1);
    }
  }
}

// ---- the SA-1's bus ----

// The ROM and I-RAM of the SA-1's map never move, so their reads are taken
// here without the tables (below $FFE0, where no bank holds a vector).
uint8_t SA1_BusRead(uint8_t bank, uint16_t address, uint8_t data) {
  const uint32_t full = (static_cast<uint32_t>(bank) << 16) | address;
  const uint32_t i = HalfIndex(full);
  if (i & 0x81) {
    if ((i >= 0x180 || (i & 0x81) == 1) && address < 0xFFE0) {
      S.Class = SA1_CLASS_ROM;
      return SFCBankMap[i][address & 0x7FFF];
    }
    DataBus = data;
    SA1ReadHandlers[kHalf + i](full);
    return DataBus;
  }
  const uint32_t page = address >> 8;
  if ((page & 0xF8) == 0 || (page & 0xF8) == 0x30) {
    S.Class = SA1_CLASS_IRAM;
    return S.IRAM[address & 0x7FF];
  }
  DataBus = data;
  SA1ReadHandlers[page](full);
  return DataBus;
}

void SA1_BusWrite(uint8_t bank, uint16_t address, uint8_t data) {
  const uint32_t full = (static_cast<uint32_t>(bank) << 16) | address;
  const uint32_t i = HalfIndex(full);
  DataBus = data;
  if (i & 0x81) SA1WriteHandlers[kHalf + i](full);
  else SA1WriteHandlers[address >> 8](full);
}

// ---- DMA and conversion ----

void SA1_StartDMA(bool /*toBWRAM*/) {
  // The source is whatever the SA-1's map shows at SDA; the whole transfer
  // runs inside the register write, and its own writes start nothing.
  S.DMARunning = 1;
  uint32_t count = S.DTC ? S.DTC : 0x10000;
  uint8_t v = SA1CPU.Latch;
  while (count--) {
    S.Class = SA1_CLASS_NONE;
    v = SA1_BusRead(static_cast<uint8_t>(S.SDA >> 16), static_cast<uint16_t>(S.SDA), v);
    S.SDA = (S.SDA & 0xFF0000) | ((S.SDA + 1) & 0xFFFF);
    S.Wait++;
    S.Class = SA1_CLASS_NONE;
    SA1_BusWrite(static_cast<uint8_t>(S.DDA >> 16), static_cast<uint16_t>(S.DDA), v);
    S.DDA = (S.DDA & 0xFF0000) | ((S.DDA + 1) & 0xFFFF);
    S.DTC--;
  }
  S.DMARunning = 0;
  S.CFlags |= 0x20;
  S.IRQLine = S.CFlags & S.CIE & 0xE0;
}

void SA1_DeriveCDMA() {
  static const uint8_t kDepth[4] = {8, 4, 2, 4};
  static const uint8_t kStrideBase[4] = {8, 4, 2, 8};
  const uint8_t value = S.CDMA;
  if (value & 0x80) {
    S.Type1 = 0;
    SA1_SelectViews();
  }
  S.Depth = kDepth[value & 3];
  S.CharSize = static_cast<uint8_t>(8 * S.Depth);
  S.RowBytes = S.Depth;
  const uint32_t w = (value >> 2) & 7;
  S.CharsPerLine = static_cast<uint8_t>(1u << w);
  S.Stride = static_cast<uint16_t>(kStrideBase[value & 3] << w);
}

void SA1_ApplyCDMA(uint8_t value) {
  S.CDMA = value;
  SA1_DeriveCDMA();
  // The counter too, so that it stays below a line that became shorter.
  S.Index = 0;
  S.CharCounter = 0;
}

void SA1_Type1Start() {
  S.Type1 = 1;
  S.CharCounter = 0;
  ConvertNextCharacter();
  S.SFlags |= 0x20;
  SA1_UpdateSCPUIRQ();
  SA1_SelectViews();
}

void SA1_Type2Row() {
  PackRow(S.BRF, (S.DDA & 0xFFFF) + S.Index);
  S.Index = (S.Index + 2) & 15;
  if (S.Index == 0) S.DDA = (S.DDA & 0xFF0000) | ((S.DDA ^ S.CharSize) & 0xFFFF);
}
