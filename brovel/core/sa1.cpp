/*
 * Emulates the SA-1 coprocessor's memory map and registers around one shared state, SA1. Bus
 * handlers gate I-RAM writes per page, guard BW-RAM below a protection limit, offer packed-pixel
 * bitmap views and substitute vectors in bank $00. SA1_Wire and SA1_AfterCopy install these
 * handlers into the SA-1's and the S-CPU's bus tables. Register writes store the raw value and
 * re-derive cached settings such as vectors, ROM slots, windows, limits and conversion geometry;
 * some writes also start DMA, character conversion or arithmetic, or raise interrupt flags.
 * SA1_Apply rebuilds the derived fields from the raw registers, so Reset and LoadState both end
 * with it; the SAS1, SAX1 and SAX2 chunks carry the state.
 */
#include "brovel/core/sa1.h"

#include "brovel/core/bus.h"
#include "brovel/core/coproc.h"
#include "brovel/core/cpu.h"
#include "brovel/core/frameloop.h"
#include "brovel/core/gamepak.h"
#include "frame/common.h"

namespace brovel {

TSA1State SA1{};

namespace {

// ---- memories ----

inline uint8_t& BWRAM(uint32_t offset) { return BatteryRAM[offset & Cart.SramMask & (kBatteryRAMSize - 1)]; }
// Example: bank $41, address $2345 gives $412345; BWRAM then masks the offset down to the battery
// RAM.
inline uint32_t Linear(uint8_t bank, uint16_t address) { return (static_cast<uint32_t>(bank) << 16) | address; }

// I-RAM is 2 KB, and & $7FF mirrors it across the page.
uint8_t IRAMRead(uint8_t, uint16_t address) { return SA1.IRAM[address & 0x7FF]; }

// Page n of I-RAM is writable by a processor only while bit n of its
// protection register (SIWP for the S-CPU, CIWP for the SA-1) is set.
template <int Page, bool SCpu>
void IRAMWrite(uint8_t, uint16_t address, uint8_t value) {
  if ((SCpu ? SA1.SIWP : SA1.CIWP) & (1 << Page)) SA1.IRAM[address & 0x7FF] = value;
}
// Indexed by page, so the wiring loop picks the handler checking bit n; SCpu selects SIWP instead
// of CIWP.
template <bool SCpu>
constexpr TBusWriteHandler kIRAMWrites[8] = {IRAMWrite<0, SCpu>, IRAMWrite<1, SCpu>, IRAMWrite<2, SCpu>,
                                             IRAMWrite<3, SCpu>, IRAMWrite<4, SCpu>, IRAMWrite<5, SCpu>,
                                             IRAMWrite<6, SCpu>, IRAMWrite<7, SCpu>};

// Bitmap views: pixel n of BW-RAM, 4 bits (BBF bit 7 clear) or 2 bits.
uint8_t BitmapPixel(uint32_t n) {
  // 2-bit mode packs four pixels per byte, pixel 0 lowest: n = 6 reads byte 1, bits 4-5. 4-bit
  // mode packs two per byte: n = 5 reads the high nibble of byte 2.
  if (SA1.BBF & 0x80) return (BWRAM(n >> 2) >> (2 * (n & 3))) & 3;
  return (BWRAM(n >> 1) >> (4 * (n & 1))) & 15;
}
// A read-modify-write of one byte; only the low 2 or 4 bits of value are kept, and the
// neighbouring pixels are left as they were.
void SetBitmapPixel(uint32_t n, uint8_t value) {
  if (SA1.BBF & 0x80) {
    const int shift = 2 * (n & 3);
    uint8_t& byte = BWRAM(n >> 2);
    byte = static_cast<uint8_t>((byte & ~(3 << shift)) | ((value & 3) << shift));
  } else {
    const int shift = 4 * (n & 1);
    uint8_t& byte = BWRAM(n >> 1);
    byte = static_cast<uint8_t>((byte & ~(15 << shift)) | ((value & 15) << shift));
  }
}
// The whole bank:address is taken as the pixel number, and BWRAM masks the resulting byte offset.
uint8_t BitmapRead(uint8_t bank, uint16_t address) { return BitmapPixel(Linear(bank, address)); }
void BitmapWrite(uint8_t bank, uint16_t address, uint8_t value) { SetBitmapPixel(Linear(bank, address), value); }

// The $6000-$7FFF windows.
uint8_t WindowReadS(uint8_t, uint16_t address) {
  // The S-CPU's window starts at BMAPS times 8 KB, and the byte read also becomes the open-bus
  // value.
  return Bus.OpenBusValue = BWRAM(SA1.WindowBaseS + (address & 0x1FFF));
}
void WindowWriteS(uint8_t, uint16_t address, uint8_t value) { BWRAM(SA1.WindowBaseS + (address & 0x1FFF)) = value; }
// With BMAP bit 7 set, n counts pixels rather than bytes.
uint8_t WindowRead(uint8_t, uint16_t address) {
  const uint32_t n = SA1.WindowBase + (address & 0x1FFF);
  return (SA1.BMAP & 0x80) ? BitmapPixel(n) : BWRAM(n);
}
void WindowWrite(uint8_t, uint16_t address, uint8_t value) {
  const uint32_t n = SA1.WindowBase + (address & 0x1FFF);
  if (SA1.BMAP & 0x80)
    SetBitmapPixel(n, value);
  else
    BWRAM(n) = value;
}

void NextTile();

// Banks $40-$4F: BW-RAM, or the converted tiles while a type-1 conversion
// runs (whatever the address).
uint8_t BWRAMRead(uint8_t bank, uint16_t address) {
  // While a type-1 conversion runs, every read returns the next byte of the tile buffer at DDA.
  // After TileBytes reads, NextTile converts the next tile into the same buffer: for example, 32
  // reads per 4-bit tile.
  if (!SA1.ConversionActive) return BWRAM(Linear(bank, address));
  const uint8_t value = SA1.IRAM[(SA1.DDA + SA1.ByteIndex) & 0x7FF];
  if (++SA1.ByteIndex >= SA1.TileBytes) NextTile();
  return value;
}
void BWRAMWriteS(uint8_t bank, uint16_t address, uint8_t value) {
  // A limit of 0 (write enable bit 7 set) lets every write through; otherwise only offsets at or
  // above the limit are written.
  if (Linear(bank, address) >= SA1.ProtectLimitS) BWRAM(Linear(bank, address)) = value;
}
void BWRAMWriteC(uint8_t bank, uint16_t address, uint8_t value) {
  if (Linear(bank, address) >= SA1.ProtectLimit) BWRAM(Linear(bank, address)) = value;
}

uint8_t RomRead(uint8_t bank, uint16_t address) { return Coproc_RomRead(bank, address); }

// Bank $00, $8000-$FFFF: the vectors from the registers.
uint8_t VectorReadC(uint8_t bank, uint16_t address) {
  // Offsets $FFEA-$FFEF and $FFFA-$FFFF (low nibble $A or above) come from VectorsC; $FFEA and
  // $FFFA both read CNV's low byte.
  if (address >= 0xFFE0 && (address & 0xF) >= 0xA) return SA1.VectorsC[address & 0xF];
  return Coproc_RomRead(bank, address);
}
uint8_t VectorReadS(uint8_t bank, uint16_t address) {
  // Only bytes that SCNT has switched over are replaced; this path adds the bank's access time and
  // sets open bus itself, and other bytes go to the cartridge ROM read.
  if (address >= 0xFFE0 && SA1.OverrideS[address & 0xF]) {
    LineClock += Bus.BankAccessTime[bank];
    return Bus.OpenBusValue = SA1.VectorsS[address & 0xF];
  }
  return Cart_ReadROM(bank, address);
}

// ---- request lines ----

void UpdateSa1Line() {
  // CFR flags 7-5 count only when CIE enables them; bit 0 of IrqSources marks the request already
  // raised, so it is not raised twice. Flag 4 is handled through NmiPending instead.
  if (SA1.CfrFlags & SA1.CIE & 0xE0) {
    if (!(SA1CPU.IrqSources & 1)) SA1CPU_RaiseTimerIRQ();
  } else {
    SA1CPU.IrqSources &= static_cast<uint8_t>(~1);
  }
}
// An event sets its flag whatever the enables say; the enable decides
// whether the flag reaches the processor's line.
void RaiseSa1Irq(uint8_t flag) {
  SA1.CfrFlags |= flag;
  UpdateSa1Line();
}
void RaiseSCpuIrq(uint8_t flag) {
  SA1.SfrFlags |= flag;
  Coproc_UpdateChipIrq();
}
// Clears the flags of bits (7, 6, 5 and 4) and re-derives both lines.
void ClearSa1Flags(uint8_t bits) {
  // The low nibble of bits is ignored. Writing CIE = $A0 passes ~$A0 = $5F, which clears flags 6
  // and 4 and drops a pending NMI.
  SA1.CfrFlags &= static_cast<uint8_t>(~(bits & 0xF0));
  if (bits & 0x10) SA1CPU.NmiPending = 0;
  UpdateSa1Line();
}

// ---- derived settings ----

void BuildVectors() {
  // The tables are indexed by the vector address's low nibble: $A for NMI, $C for reset (SA-1
  // only), $E for IRQ. The S-CPU's NMI and IRQ bytes override ROM only while SCNT bit 4 or bit 6
  // is set.
  Common_ZeroBytes(SA1.VectorsC, 16);
  Common_ZeroBytes(SA1.VectorsS, 16);
  Common_ZeroBytes(SA1.OverrideS, 16);
  Common_PutLE16(SA1.VectorsC + 0xA, SA1.CNV);
  Common_PutLE16(SA1.VectorsC + 0xC, SA1.CRV);
  Common_PutLE16(SA1.VectorsC + 0xE, SA1.CIV);
  Common_PutLE16(SA1.VectorsS + 0xA, SA1.SNV);
  Common_PutLE16(SA1.VectorsS + 0xE, SA1.SIV);
  if (SA1.SCNT & 0x10) SA1.OverrideS[0xA] = SA1.OverrideS[0xB] = 0xFF;
  if (SA1.SCNT & 0x40) SA1.OverrideS[0xE] = SA1.OverrideS[0xF] = 0xFF;
}

// One 1 MB slot: the 32 low-ROM banks from the slot's own megabyte (or the
// chosen one while bit 7 is set), the 16 high-ROM banks always from the
// chosen one.
void BuildSlot(int slot) {
  // Low ROM banks start at $00, $20, $80 and $A0, 32 KB each; each base is lowered by $8000 so
  // that base + $8000 is the bank's first byte. Example: slot 1 with XB $83 and CartSizeClass 3
  // takes banks $20-$3F and $D0-$DF from the fourth megabyte.
  constexpr uint8_t kLowFirst[4] = {0x00, 0x20, 0x80, 0xA0};
  const uint8_t value = SA1.XB[slot];
  const uintptr_t image = reinterpret_cast<uintptr_t>(RomImage);
  const uintptr_t chosen = image + (value & Cart.CartSizeClass) * 0x100000u;
  const uintptr_t low = (value & 0x80) ? chosen : image + slot * 0x100000u;
  for (uint32_t k = 0; k < 32; k++) Bus.RomBankBase[kLowFirst[slot] + k] = low + k * 0x8000u - 0x8000u;
  for (uint32_t k = 0; k < 16; k++) Bus.RomBankBase[0xC0 + slot * 16 + k] = chosen + k * 0x10000u;
}

void UpdateWindows() {
  // Example: BMAP = $85 is in bitmap mode, so the window starts at pixel 5 × $2000 = $A000; in
  // byte mode only 5 bits count.
  SA1.WindowBaseS = (SA1.BMAPS & 0x1Fu) * 0x2000u;
  SA1.WindowBase = (SA1.BMAP & ((SA1.BMAP & 0x80) ? 0x7Fu : 0x1Fu)) * 0x2000u;
}

void UpdateProtection() {
  // Example: the reset value BWPA = $FF gives $400000 + ($100 << 15) = $C00000, above every
  // $40-$4F address, so nothing is writable. BWPA = 3 protects the first 2 KB ($400800).
  const uint32_t limit = 0x400000u + (0x100u << (SA1.BWPA & 0xF));
  SA1.ProtectLimitS = (SA1.SBWE & 0x80) ? 0 : limit;
  SA1.ProtectLimit = (SA1.CBWE & 0x80) ? 0 : limit;
}

// Bit 1 takes precedence: DCNT = 3 selects I-RAM (2); otherwise bit 0 chooses BW-RAM (1) or the
// bus (0).
void UpdateDmaRoutes() { SA1.DmaSource = (SA1.DCNT & 2) ? 2 : (SA1.DCNT & 1); }

// The tile size and the tiles of a row by CDMA.
constexpr uint8_t kTileBytes[4] = {64, 32, 16, 64};
inline uint8_t TileBytesOf(uint8_t cdma) { return kTileBytes[cdma & 3]; }
inline uint16_t TilesPerLineOf(uint8_t cdma) { return static_cast<uint16_t>(1u << ((cdma >> 2) & 7)); }

void UpdateConversion() {
  // Bit 0 is tested last, so code 3 gives depth 4. Example: CDMA = $09 has code 1 and width 2,
  // giving a 4 << 2 = 16-byte pixel row across 4 tiles.
  if (SA1.CDMA & 0x80) SA1.ConversionActive = 0;
  SA1.Depth = 8;
  if (SA1.CDMA & 2) SA1.Depth = 2;
  if (SA1.CDMA & 1) SA1.Depth = 4;
  constexpr uint8_t kRowBytes[4] = {8, 4, 2, 8};
  const uint32_t code = SA1.CDMA & 3, width = (SA1.CDMA >> 2) & 7;
  SA1.TileBytes = TileBytesOf(SA1.CDMA);
  SA1.LineStride = static_cast<uint16_t>(kRowBytes[code] << width);
  SA1.TilesPerLine = TilesPerLineOf(SA1.CDMA);
  SA1.ByteIndex = 0;
}

// ---- character conversion ----

// Eight pixel values into the row's plane bytes at I-RAM offset at.
void WritePlanes(const uint8_t pixels[8], uint32_t at) {
  // Bit 7-x of plane p is bit p of pixel x. Plane pairs sit at offsets 0/1, $10/$11, $20/$21 and
  // $30/$31, and rows step 2 bytes, so depth 2 fills only 16 bytes.
  static constexpr uint8_t kPlaneOffset[8] = {0x00, 0x01, 0x10, 0x11, 0x20, 0x21, 0x30, 0x31};
  for (int p = 0; p < SA1.Depth; p++) {
    uint8_t plane = 0;
    for (int x = 0; x < 8; x++) plane = static_cast<uint8_t>((plane << 1) | ((pixels[x] >> p) & 1));
    SA1.IRAM[(at + kPlaneOffset[p]) & 0x7FF] = plane;
  }
}

// The packed row of Depth bytes at BW-RAM offset from.
void UnpackRow(uint32_t from, uint8_t pixels[8]) {
  for (int x = 0; x < 8; x++) {
    switch (SA1.Depth) {
      // Pixel 0 comes from the low bits: the 2-bit byte $E4 unpacks to 0, 1, 2, 3.
      case 2: pixels[x] = (BWRAM(from + x / 4) >> (2 * (x & 3))) & 3; break;
      case 4: pixels[x] = (BWRAM(from + x / 2) >> (4 * (x & 1))) & 15; break;
      default: pixels[x] = BWRAM(from + x); break;
    }
  }
}

void NextTile() {
  // A tile's row is Depth bytes wide (8 pixels × Depth bits); for example, 4-bit tile 3 starts at
  // SDA + 12. Each pixel row is LineStride further on.
  uint32_t source = SA1.SDA + SA1.TileIndex * SA1.Depth;
  const uint32_t tile = SA1.DDA & 0x7FF;
  for (uint32_t row = 0; row < 8; row++, source += SA1.LineStride) {
    uint8_t pixels[8];
    UnpackRow(source, pixels);
    WritePlanes(pixels, tile + 2 * row);
  }
  // After the last tile of a row, SDA moves down eight pixel rows and the tile index restarts.
  if (++SA1.TileIndex >= SA1.TilesPerLine) {
    SA1.SDA = (SA1.SDA + SA1.LineStride * 8u) & 0xFFFFFF;
    SA1.TileIndex = 0;
  }
  SA1.ByteIndex = 0;
}

void StartConversion() {
  // The first tile is ready in I-RAM before the S-CPU's flag 5 is raised.
  SA1.ConversionActive = 1;
  SA1.TileIndex = 0;
  NextTile();
  RaiseSCpuIrq(0x20);
}

// Type 2: one row from BRF0-BRF7 or BRF8-BRFF, whichever buffer was
// filled; eight rows make a tile, and the next tile goes to the other of
// two buffers at DDA.
void ConvertBufferRow(bool second) {
  WritePlanes(SA1.BRF + (second ? 8 : 0), SA1.DDA + SA1.ByteIndex);
  // Rows step by 2 and wrap at 16 after eight rows; the XOR then flips DDA's TileBytes bit to
  // alternate between the two buffers.
  SA1.ByteIndex = (SA1.ByteIndex + 2) & 0xF;
  if (SA1.ByteIndex == 0) SA1.DDA ^= SA1.TileBytes;
}

// ---- DMA ----

uint8_t DmaRead(uint32_t at) {
  switch (SA1.DmaSource) {
    // Source 0 goes through the S-CPU bus with the 24-bit address split into bank and offset.
    case 0: return BUS_ReadByte(static_cast<uint8_t>(at >> 16), static_cast<uint16_t>(at));
    case 1: return BWRAM(at);
    default: return SA1.IRAM[at & 0x7FF];
  }
}

void RunDma() {
  const bool toBWRAM = SA1.DCNT & 4;
  // The whole transfer runs at once. Because this is a do-while, DTC = 0 wraps to $FFFF and copies
  // 65,536 bytes. Destination writes into BW-RAM pass through the SA-1's protection check.
  do {
    const uint8_t value = DmaRead(SA1.SDA);
    SA1.SDA = (SA1.SDA + 1) & 0xFFFFFF;
    if (toBWRAM)
      BWRAMWriteC(static_cast<uint8_t>(SA1.DDA >> 16), static_cast<uint16_t>(SA1.DDA), value);
    else
      SA1.IRAM[SA1.DDA & 0x7FF] = value;
    SA1.DDA = (SA1.DDA + 1) & 0xFFFFFF;
    SA1.DTC = static_cast<uint16_t>(SA1.DTC - 1);
  } while (SA1.DTC != 0);
  RaiseSa1Irq(0x20);
}

// ---- arithmetic ----

constexpr uint64_t kMask40 = (uint64_t{1} << 40) - 1;

// Only MCNT exactly 0 multiplies and exactly 1 divides; any other value accumulates. The overflow
// flag is cleared on every run.
void RunMath() {
  SA1.MathOverflow = 0;
  const int32_t a = static_cast<int16_t>(SA1.MA), b = static_cast<int16_t>(SA1.MB);
  const uint64_t top = SA1.MathResult & (uint64_t{0xFF} << 32);
  switch (SA1.MCNT) {
    // Signed 16 × 16 into the low 32 bits, keeping bits 32-39: -2 × 3 leaves $FFFFFFFA.
    case 0: SA1.MathResult = top | static_cast<uint32_t>(a * b); break;
    case 1: {
      // A zero divisor leaves the result unchanged.
      if (b == 0) break;
      // In 32 bits: -32768 / -1 gives 32768, whose low word is $8000.
      const int32_t quotient = a / b, remainder = a % b;
      SA1.MathResult = top | (static_cast<uint32_t>(static_cast<uint16_t>(remainder)) << 16) |
                       static_cast<uint16_t>(quotient);
      break;
    }
    default: {
      // The 40-bit sum is sign-extended by shifting left 24 then arithmetically right 24; bit 7 of
      // the overflow flag marks a total outside the signed 40-bit range.
      const int64_t sum = (static_cast<int64_t>(SA1.MathResult << 24) >> 24) + static_cast<int64_t>(a) * b;
      if (sum >= (int64_t{1} << 39) || sum < -(int64_t{1} << 39)) SA1.MathOverflow = 0x80;
      SA1.MathResult = static_cast<uint64_t>(sum) & kMask40;
      break;
    }
  }
}

// ---- bit reader ----

uint32_t BitWindow() {
  // Reads four ROM bytes little-endian from VDA through its bank's base and shifts by BitPos,
  // which is at most 16, so the low 16 bits are always the next bits of the stream.
  const uintptr_t base = Bus.RomBankBase[(SA1.VDA >> 16) & 0xFF];
  const uint32_t at = SA1.VDA & 0xFFFF;
  uint32_t value = 0;
  for (uint32_t k = 0; k < 4; k++) value |= static_cast<uint32_t>(Coproc_RomByte(base, at + k)) << (8 * k);
  return value >> SA1.BitPos;
}

uint8_t ReadBitsHigh() {
  const uint8_t value = static_cast<uint8_t>(BitWindow() >> 8);
  if (SA1.VBD & 0x80) {
    // The value is taken before advancing; the position moves only when VBD bit 7 is set. Example:
    // BitPos 12 with step 6 reaches 18, so VDA rises by 2 and BitPos becomes 2.
    SA1.BitPos = static_cast<uint8_t>(SA1.BitPos + SA1.BitStep);
    if (SA1.BitPos >= 16) {
      SA1.VDA = (SA1.VDA + 2) & 0xFFFFFF;
      SA1.BitPos = static_cast<uint8_t>(SA1.BitPos - 16);
    }
  }
  return value;
}

// ---- registers ----

inline void SetLow(uint16_t& cell, uint8_t value) { cell = static_cast<uint16_t>((cell & 0xFF00) | value); }
inline void SetHigh(uint16_t& cell, uint8_t value) { cell = static_cast<uint16_t>((cell & 0x00FF) | (value << 8)); }
inline void SetByte(uint32_t& cell, int k, uint8_t value) {
  cell = (cell & ~(0xFFu << (8 * k))) | (static_cast<uint32_t>(value) << (8 * k));
}

void WriteCCNT(uint8_t value) {
  // The old CCNT is stored only at the end, so clearing bit 5 restarts the SA-1 with a reset only
  // when it was previously halted.
  if (value & 0x20) {
    FrameLoop.Sa1Running = 0;
  } else if (SA1.CCNT & 0x20) {
    FrameLoop.Sa1Running = 1;
    SA1CPU_Reset();
  }
  // An NMI is raised only when CIE bit 4 allows it; bit 7 sets flag 7 even when disabled.
  if ((value & 0x10) && (SA1.CIE & 0x10)) {
    SA1.CfrFlags |= 0x10;
    SA1CPU_RaiseNMI();
  }
  if (value & 0x80) RaiseSa1Irq(0x80);
  SA1.CCNT = value;
}

void WriteRegister(uint8_t reg, uint8_t value) {
  switch (reg) {
    case 0x00: WriteCCNT(value); break;
    case 0x01: SA1.SIE = value; Coproc_UpdateChipIrq(); break;
    case 0x02:
      SA1.SIC = value;
      // Writing 1 to SIC bit 7 or bit 5 clears that S-CPU flag.
      SA1.SfrFlags &= static_cast<uint8_t>(~(value & 0xA0));
      Coproc_UpdateChipIrq();
      break;
    case 0x03: SetLow(SA1.CRV, value); BuildVectors(); break;
    case 0x04: SetHigh(SA1.CRV, value); BuildVectors(); break;
    case 0x05: SetLow(SA1.CNV, value); BuildVectors(); break;
    case 0x06: SetHigh(SA1.CNV, value); BuildVectors(); break;
    case 0x07: SetLow(SA1.CIV, value); BuildVectors(); break;
    case 0x08: SetHigh(SA1.CIV, value); BuildVectors(); break;
    case 0x09:
      SA1.SCNT = value;
      BuildVectors();
      if (value & 0x80) RaiseSCpuIrq(0x80);
      break;
    // Disabling a source also clears its flag, since ~value is passed.
    case 0x0A: SA1.CIE = value; ClearSa1Flags(static_cast<uint8_t>(~value)); break;
    case 0x0B: SA1.CIC = value; ClearSa1Flags(value); break;
    case 0x0C: SetLow(SA1.SNV, value); BuildVectors(); break;
    case 0x0D: SetHigh(SA1.SNV, value); BuildVectors(); break;
    case 0x0E: SetLow(SA1.SIV, value); BuildVectors(); break;
    case 0x0F: SetHigh(SA1.SIV, value); BuildVectors(); break;
    case 0x10: SA1.TMC = value; break;
    case 0x11: SA1.CTR = value; break;
    case 0x12: SetLow(SA1.HCNT, value); break;
    case 0x13: SetHigh(SA1.HCNT, value); break;
    case 0x14: SetLow(SA1.VCNT, value); break;
    case 0x15: SetHigh(SA1.VCNT, value); break;
    case 0x20: case 0x21: case 0x22: case 0x23:
      // The slot is rebuilt only when the value changes.
      if (SA1.XB[reg - 0x20] != value) {
        SA1.XB[reg - 0x20] = value;
        BuildSlot(reg - 0x20);
      }
      break;
    case 0x24: SA1.BMAPS = value; UpdateWindows(); break;
    case 0x25: SA1.BMAP = value; UpdateWindows(); break;
    case 0x26: SA1.SBWE = value; UpdateProtection(); break;
    case 0x27: SA1.CBWE = value; UpdateProtection(); break;
    case 0x28: SA1.BWPA = value; UpdateProtection(); break;
    case 0x29: SA1.SIWP = value; break;
    case 0x2A: SA1.CIWP = value; break;
    case 0x30: SA1.DCNT = value; UpdateDmaRoutes(); break;
    case 0x31: SA1.CDMA = value; UpdateConversion(); break;
    case 0x32: case 0x33: case 0x34: SetByte(SA1.SDA, reg - 0x32, value); break;
    case 0x35: SetByte(SA1.DDA, 0, value); break;
    case 0x36:
      SetByte(SA1.DDA, 1, value);
      // With DCNT bit 7 set, the middle byte of DDA starts type-1 conversion (bits 5 and 4) or DMA
      // into I-RAM (bit 2 clear). DMA into BW-RAM waits for the top byte at $37 ($A4 mask equal to
      // $84).
      if (SA1.DCNT & 0x80) {
        if (SA1.DCNT & 0x20) {
          if (SA1.DCNT & 0x10) StartConversion();
        } else if (!(SA1.DCNT & 4)) {
          RunDma();
        }
      }
      break;
    case 0x37:
      SetByte(SA1.DDA, 2, value);
      if ((SA1.DCNT & 0xA4) == 0x84) RunDma();
      break;
    case 0x38: SetLow(SA1.DTC, value); break;
    case 0x39: SetHigh(SA1.DTC, value); break;
    case 0x3F: SA1.BBF = value; break;
    // MCNT bit 1 also zeroes the result before any accumulation.
    case 0x50: SA1.MCNT = value; if (value & 2) SA1.MathResult = 0; break;
    case 0x51: SetLow(SA1.MA, value); break;
    case 0x52: SetHigh(SA1.MA, value); break;
    case 0x53: SetLow(SA1.MB, value); break;
    // Writing MB's high byte runs the operation, so MA and MB's low byte must be written first.
    case 0x54: SetHigh(SA1.MB, value); RunMath(); break;
    case 0x58:
      SA1.VBD = value;
      // A step of 0 means 16. With auto-increment, BitPos is preloaded with the step.
      SA1.BitStep = (value & 0xF) ? (value & 0xF) : 16;
      if (value & 0x80) SA1.BitPos = SA1.BitStep;
      break;
    case 0x59: case 0x5A: case 0x5B:
      SetByte(SA1.VDA, reg - 0x59, value);
      // Any VDA byte restarts the stream at bit 0.
      SA1.BitPos = 0;
      break;
    default:
      if (reg >= 0x40 && reg <= 0x4F) {
        SA1.BRF[reg - 0x40] = value;
        // Type 2 (DCNT bits 7 and 5 set, bit 4 clear) converts a row when $47 or $4F completes a
        // buffer; $4F selects the second buffer.
        if ((reg & 7) == 7 && (SA1.DCNT & 0xB0) == 0xA0) ConvertBufferRow(reg == 0x4F);
      }
      break;
  }
}

uint8_t ReadRegister(uint8_t reg) {
  const bool timerLatch = SA1.TMC & 0x80;
  switch (reg) {
    // The status bytes mix control bits from SCNT or CCNT with the pending flags.
    case 0x00: return static_cast<uint8_t>((SA1.SCNT & 0x5F) | SA1.SfrFlags);
    case 0x01: return static_cast<uint8_t>((SA1.CCNT & 0x0F) | SA1.CfrFlags);
    case 0x02:
      // Reading the low byte latches the counter, and the high-byte register returns the latched
      // value, so the low byte must be read first. TMC bit 7 returns HCNT/VCNT instead.
      SA1.HLatch = static_cast<uint16_t>(Sa1Clock >> 1);
      return static_cast<uint8_t>(timerLatch ? SA1.HCNT : SA1.HLatch);
    case 0x03: return static_cast<uint8_t>((timerLatch ? SA1.HCNT : SA1.HLatch) >> 8);
    case 0x04:
      SA1.VLatch = Bus.VCounter;
      return static_cast<uint8_t>(timerLatch ? SA1.VCNT : SA1.VLatch);
    case 0x05: return static_cast<uint8_t>((timerLatch ? SA1.VCNT : SA1.VLatch) >> 8);
    case 0x06: case 0x07: case 0x08: case 0x09: case 0x0A:
      // Registers $06-$0A are bytes 0-4 of the 40-bit result.
      return static_cast<uint8_t>(SA1.MathResult >> (8 * (reg - 6)));
    case 0x0B: return SA1.MathOverflow;
    // $0C returns the low byte without moving the stream; only $0D advances it.
    case 0x0C: return static_cast<uint8_t>(BitWindow());
    case 0x0D: return ReadBitsHigh();
    case 0x0E: return SA1.Version;
    default: return 0;
  }
}

}  // namespace

uint8_t SA1_ReadRegister(uint8_t, uint16_t address) { return ReadRegister(address & 0xFF); }

// The debugger's read: the counter latches and the bit reader stay.
uint8_t SA1_PeekRegister(uint8_t, uint16_t address) {
  // VDA and BitPos are saved too, because a $0D read can advance them.
  const uint16_t h = SA1.HLatch, v = SA1.VLatch;
  const uint32_t vda = SA1.VDA;
  const uint8_t position = SA1.BitPos;
  const uint8_t value = ReadRegister(address & 0xFF);
  SA1.HLatch = h;
  SA1.VLatch = v;
  SA1.VDA = vda;
  SA1.BitPos = position;
  return value;
}
void SA1_WriteRegister(uint8_t, uint16_t address, uint8_t value) { WriteRegister(address & 0xFF, value); }

// Only S-CPU flags 7 and 5 reach the chip line, each through its SIE bit.
bool SA1_ChipIrqPending() { return SA1.SfrFlags & SA1.SIE & 0xA0; }

void SA1_Wire() {
  // The whole state is zeroed, then the SA-1's tables get I-RAM at pages 0-7 and $30-$37 checked
  // by CIWP, the $60-$7F window, and the register write and read pages.
  SA1 = TSA1State{};
  for (uint32_t page = 0; page < 8; page++) {
    Bus.CartPageWrite[page] = Bus.CartPageWrite[0x30 + page] = kIRAMWrites<false>[page];
    Bus.CartPageRead[page] = Bus.CartPageRead[0x30 + page] = IRAMRead;
  }
  Common_FillPointers(Bus.CartPageRead + 0x60, &WindowRead, 0x20);
  Common_FillPointers(Bus.CartPageWrite + 0x60, &WindowWrite, 0x20);
  Bus.CartPageWrite[0x22] = SA1_WriteRegister;
  Bus.CartPageRead[0x23] = SA1_ReadRegister;
}

void SA1_AfterCopy() {
  // The S-CPU's I-RAM pages $30-$37 check SIWP, and its windows use BMAPS; in both bank halves,
  // $40-$4F and $60-$6F give BW-RAM and bitmap views, with S-CPU writes checked against its own
  // limit.
  for (uint32_t page = 0; page < 8; page++) Bus.SysPageWrite[0x30 + page] = kIRAMWrites<true>[page];
  Common_FillPointers(Bus.SysPageRead + 0x60, &WindowReadS, 0x20);
  Common_FillPointers(Bus.SysPageWrite + 0x60, &WindowWriteS, 0x20);
  // The SA-1's whole banks (its view uses entries 0-255 for both halves).
  Common_FillPointers(Bus.CartBankRead, &RomRead, 256);
  for (uint32_t half : {0u, 256u}) {
    Common_FillPointers(Bus.CartBankRead + half + 0x40, &BWRAMRead, 0x10);
    Common_FillPointers(Bus.CartBankRead + half + 0x60, &BitmapRead, 0x10);
    Common_FillPointers(Bus.CartBankWrite + half + 0x40, &BWRAMWriteC, 0x10);
    Common_FillPointers(Bus.CartBankWrite + half + 0x60, &BitmapWrite, 0x10);
    Common_FillPointers(BankLoRead + half + 0x40, &BWRAMRead, 0x10);
    Common_FillPointers(BankLoWrite + half + 0x40, &BWRAMWriteS, 0x10);
  }
  Bus.CartBankRead[0] = VectorReadC;
  BankLoRead[0] = BankHiRead[0] = VectorReadS;
  Bus.SysPagePeek[0x23] = SA1_PeekRegister;
}

void SA1_Reset() {
  // CCNT bit 5 keeps the SA-1 halted after reset. XB maps slot k to megabyte k, and BWPA $FF
  // protects all of BW-RAM.
  SA1.CCNT = 0x20;
  SA1.SIE = SA1.SIC = SA1.SCNT = SA1.CIE = SA1.CIC = SA1.TMC = 0;
  for (uint8_t k = 0; k < 4; k++) SA1.XB[k] = k;
  SA1.BMAPS = SA1.BMAP = SA1.SBWE = SA1.CBWE = SA1.SIWP = SA1.CIWP = 0;
  SA1.BWPA = 0xFF;
  SA1.DCNT = SA1.CDMA = SA1.BBF = SA1.MCNT = 0;
  SA1.SfrFlags = SA1.CfrFlags = 0;
  SA1.Version = 0x10;
  SA1.ConversionActive = 0;
  SA1.TileIndex = 0;
  SA1.BitPos = 0;
  SA1_Apply();
}

void SA1_Apply() {
  // Re-derives everything cached from the raw registers, then both interrupt lines; a pending NMI
  // survives only with CFR flag 4 set.
  FrameLoop.Sa1Running = (SA1.CCNT & 0x20) ? 0 : 1;
  BuildVectors();
  for (int slot = 0; slot < 4; slot++) BuildSlot(slot);
  UpdateWindows();
  UpdateProtection();
  UpdateDmaRoutes();
  UpdateConversion();
  SA1.BitStep = (SA1.VBD & 0xF) ? (SA1.VBD & 0xF) : 16;
  if (!(SA1.CfrFlags & 0x10)) SA1CPU.NmiPending = 0;
  UpdateSa1Line();
  Coproc_UpdateChipIrq();
}

// ---- state ----

void SA1_SaveState(uint8_t* out) {
  // The body is zeroed after the CPU registers, so unused bytes (2-5, 12-13) are written as 0;
  // SDA, DDA and VDA take 3 bytes each.
  Common_MoveBytes(out, "SAS1", 4);
  Common_PutLE32(out + 4, kSAS1ChunkBody);
  TCPURegs regs{};
  SA1CPU_GetRegisters(regs);
  CPU_PutRegs(regs, out + 8);
  uint8_t* p = out + 8 + kCPURegsSize;
  Common_ZeroBytes(p, kSAS1ChunkBody - kCPURegsSize);
  p[0] = SA1.SfrFlags;
  p[1] = SA1.CfrFlags;
  for (int k = 0; k < 5; k++) p[6 + k] = static_cast<uint8_t>(SA1.MathResult >> (8 * k));
  p[11] = SA1.MathOverflow;
  p[14] = SA1.Version;
  p[15] = SA1.CCNT;
  p[16] = SA1.SIE;
  p[17] = SA1.SIC;
  Common_PutLE16(p + 18, SA1.CRV);
  Common_PutLE16(p + 20, SA1.CNV);
  Common_PutLE16(p + 22, SA1.CIV);
  p[24] = SA1.SCNT;
  p[25] = SA1.CIE;
  p[26] = SA1.CIC;
  Common_PutLE16(p + 27, SA1.SNV);
  Common_PutLE16(p + 29, SA1.SIV);
  p[31] = SA1.TMC;
  p[32] = SA1.CTR;
  Common_PutLE16(p + 33, SA1.HCNT);
  Common_PutLE16(p + 35, SA1.VCNT);
  Common_MoveBytes(p + 37, SA1.XB, 4);
  p[41] = SA1.BMAPS;
  p[42] = SA1.BMAP;
  p[43] = SA1.SBWE;
  p[44] = SA1.CBWE;
  p[45] = SA1.BWPA;
  p[46] = SA1.SIWP;
  p[47] = SA1.CIWP;
  p[48] = SA1.DCNT;
  p[49] = SA1.CDMA;
  for (int k = 0; k < 3; k++) {
    p[50 + k] = static_cast<uint8_t>(SA1.SDA >> (8 * k));
    p[53 + k] = static_cast<uint8_t>(SA1.DDA >> (8 * k));
    p[81 + k] = static_cast<uint8_t>(SA1.VDA >> (8 * k));
  }
  Common_PutLE16(p + 56, SA1.DTC);
  p[58] = SA1.BBF;
  Common_MoveBytes(p + 59, SA1.BRF, 16);
  p[75] = SA1.MCNT;
  Common_PutLE16(p + 76, SA1.MA);
  Common_PutLE16(p + 78, SA1.MB);
  p[80] = SA1.VBD;
  Common_MoveBytes(p + 84, SA1.IRAM, sizeof(SA1.IRAM));
}

const char* SA1_CheckState(const uint8_t* body) {
  if (const char* why = CPU_CheckRegs(CPU_GetRegs(body))) return why;
  const uint8_t* p = body + kCPURegsSize;
  // SFR flags other than 7 and 5, or CFR flags outside 7-4, have no source in this code, so the
  // chunk is refused.
  if ((p[0] & ~0xA0) || (p[1] & ~0xF0)) return "interrupt flag that has no source";
  return nullptr;
}

void SA1_LoadState(const uint8_t* body, uint32_t) {
  SA1CPU_SetRegisters(CPU_GetRegs(body));
  // The run-time cells start cleared; the SAX1 and SAX2 loaders overwrite those they hold.
  SA1CPU.NmiPending = 0;
  SA1CPU.CpuWaiting = 0;
  SA1CPU.IrqSources = 0;
  const uint8_t* p = body + kCPURegsSize;
  SA1.SfrFlags = p[0];
  SA1.CfrFlags = p[1];
  SA1.MathResult = 0;
  for (int k = 0; k < 5; k++) SA1.MathResult |= static_cast<uint64_t>(p[6 + k]) << (8 * k);
  SA1.MathOverflow = p[11];
  SA1.Version = p[14];
  SA1.CCNT = p[15];
  SA1.SIE = p[16];
  SA1.SIC = p[17];
  SA1.CRV = Common_GetLE16(p + 18);
  SA1.CNV = Common_GetLE16(p + 20);
  SA1.CIV = Common_GetLE16(p + 22);
  SA1.SCNT = p[24];
  SA1.CIE = p[25];
  SA1.CIC = p[26];
  SA1.SNV = Common_GetLE16(p + 27);
  SA1.SIV = Common_GetLE16(p + 29);
  SA1.TMC = p[31];
  SA1.CTR = p[32];
  SA1.HCNT = Common_GetLE16(p + 33);
  SA1.VCNT = Common_GetLE16(p + 35);
  Common_MoveBytes(SA1.XB, p + 37, 4);
  SA1.BMAPS = p[41];
  SA1.BMAP = p[42];
  SA1.SBWE = p[43];
  SA1.CBWE = p[44];
  SA1.BWPA = p[45];
  SA1.SIWP = p[46];
  SA1.CIWP = p[47];
  SA1.DCNT = p[48];
  SA1.CDMA = p[49];
  SA1.SDA = p[50] | (p[51] << 8) | (static_cast<uint32_t>(p[52]) << 16);
  SA1.DDA = p[53] | (p[54] << 8) | (static_cast<uint32_t>(p[55]) << 16);
  SA1.DTC = Common_GetLE16(p + 56);
  SA1.BBF = p[58];
  Common_MoveBytes(SA1.BRF, p + 59, 16);
  SA1.MCNT = p[75];
  SA1.MA = Common_GetLE16(p + 76);
  SA1.MB = Common_GetLE16(p + 78);
  SA1.VBD = p[80];
  SA1.VDA = p[81] | (p[82] << 8) | (static_cast<uint32_t>(p[83]) << 16);
  Common_MoveBytes(SA1.IRAM, p + 84, sizeof(SA1.IRAM));
  SA1.ConversionActive = 0;
  SA1.TileIndex = 0;
  SA1.BitPos = 0;
  SA1.HLatch = SA1.VLatch = 0;
  SA1_Apply();
}

void SA1_SaveExtra(uint8_t* out) {
  Common_MoveBytes(out, "SAX1", 4);
  Common_PutLE32(out + 4, kSAX1ChunkBody);
  uint8_t* p = out + 8;
  p[0] = SA1.ConversionActive;
  Common_PutLE16(p + 1, SA1.TileIndex);
  Common_PutLE16(p + 3, SA1.ByteIndex);
  p[5] = SA1.BitPos;
  p[6] = CPU_RunState(SA1CPU);
  p[7] = SA1CPU.NmiPending;
}

namespace {
// A NMI request of the SA-1 processor stands only with its CFR flag; CFR
// comes from the file's "SAS1" body (nullptr: the unit's).
bool NmiRequestWithoutFlag(uint8_t request, const uint8_t* sas1) {
  const uint8_t cfr = sas1 ? sas1[kCPURegsSize + 1] : SA1.CfrFlags;
  return request && !(cfr & 0x10);
}
}  // namespace

const char* SA1_CheckExtra(const uint8_t* p, const uint8_t* sas1) {
  // CDMA is read from the chunk about to load, so the index is checked against the geometry it
  // will have.
  const uint8_t cdma = sas1 ? sas1[kCPURegsSize + 49] : SA1.CDMA;
  // p[6] is the run state, which may be 0-3.
  if (p[0] > 1 || p[6] > 3 || p[7] > 1) return "flag not 0 or 1";
  // A change of CDMA may leave the tile index past the row (the next tile
  // starts a row), never past the widest row.
  if (Common_GetLE16(p + 1) >= TilesPerLineOf(0x1C) || Common_GetLE16(p + 3) >= TileBytesOf(cdma))
    return "conversion index out of range";
  if (p[5] > 16) return "bit position past 16";
  if (NmiRequestWithoutFlag(p[7], sas1)) return "NMI request without its flag";
  return nullptr;
}

void SA1_LoadExtra(const uint8_t* p, uint32_t) {
  // No re-derivation follows; these cells replace what SA1_LoadState cleared.
  SA1.ConversionActive = p[0];
  SA1.TileIndex = Common_GetLE16(p + 1);
  SA1.ByteIndex = Common_GetLE16(p + 3);
  SA1.BitPos = p[5];
  CPU_SetRunState(SA1CPU, p[6]);
  SA1CPU.NmiPending = p[7];
}

void SA1_SaveMore(uint8_t* out) {
  Common_MoveBytes(out, "SAX2", 4);
  Common_PutLE32(out + 4, kSAX2ChunkBody);
  uint8_t* p = out + 8;
  CPU_PutDispatchCells(SA1CPU, p);
  // The dispatch cells take bytes 0-3; the latches follow as little-endian words.
  Common_PutLE16(p + 4, SA1.HLatch);
  Common_PutLE16(p + 6, SA1.VLatch);
}

const char* SA1_CheckMore(const uint8_t* p, const uint8_t* sas1) {
  if (const char* why = CPU_CheckDispatchCells(p)) return why;
  // Byte 2 of the dispatch cells is the NMI request checked against CFR flag 4.
  if (NmiRequestWithoutFlag(p[2], sas1)) return "NMI request without its flag";
  return nullptr;
}

void SA1_LoadMore(const uint8_t* p, uint32_t) {
  CPU_SetDispatchCells(SA1CPU, p);
  SA1.HLatch = Common_GetLE16(p + 4);
  SA1.VLatch = Common_GetLE16(p + 6);
}

}  // namespace brovel
