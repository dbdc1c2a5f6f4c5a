/*
 * Runs the Super FX's instruction set, its pixel plotting into cartridge RAM and the registers the
 * S-CPU sees. GSU_RunLine executes a budget of instructions per call. Each step takes the byte
 * held in Pipe as the opcode, prefetches the next byte from R15, and dispatches through a
 * 1024-entry table indexed by SFR's two ALT bits and the opcode. All handlers share the global GSU
 * state. While running, the flags live unpacked in the Flag cells and are packed back into SFR's
 * low byte at the end of the call. SFX_Wire maps the registers and the 512-byte cache onto
 * cartridge pages, and the SGSU chunk saves and restores the state.
 */
#include "brovel/core/superfx.h"

#include <array>
#include <utility>

#include "brovel/core/bus.h"
#include "brovel/core/coproc.h"
#include "brovel/core/cpu.h"
#include "brovel/core/gamepak.h"
#include "frame/common.h"

namespace brovel {

TGSUState GSU{};

namespace {

// Wraps every RAM offset inside BatteryRAM; this only works as a wrap while kBatteryRAMSize is a
// power of two.
constexpr uint32_t kRamMask = kBatteryRAMSize - 1;
// SFR bits: ALT1 (8) and ALT2 (9) form the mode that picks a quarter of the opcode table, B (12)
// is set by WITH, and bit 15 is the interrupt request the host clears by reading $3031.
constexpr uint16_t kAlt1 = 0x0100, kAlt2 = 0x0200, kFlagB = 0x1000, kIrq = 0x8000;

// ---- memory ----

inline void FetchPipe() { GSU.Pipe = Coproc_RomByte(GSU.CodeBase, GSU.R[15]); }
// R14 is the ROM pointer, so every write of R14 (Result, SetReg, INC, DEC) refreshes RomBuffer
// here, and GETB and GETC read the refreshed byte.
inline void LoadRomBuffer() { GSU.RomBuffer = Coproc_RomByte(GSU.RomBase, GSU.R[14]); }
inline uint8_t& Ram(uint32_t offset) { return BatteryRAM[offset & kRamMask]; }
// A word: low byte at the address, high byte at the address with bit 0
// inverted.
inline uint16_t ReadWord(uint32_t at) { return static_cast<uint16_t>(Ram(at) | (Ram(at ^ 1) << 8)); }
// Same pairing as ReadWord: at 0x11 the low byte goes to 0x11 and the high byte to 0x10.
inline void WriteWord(uint32_t at, uint16_t value) {
  Ram(at) = static_cast<uint8_t>(value);
  Ram(at ^ 1) = static_cast<uint8_t>(value >> 8);
}
// Keeps the full offset in LastRamAddress for SBK; for example, RamBase 0x10000 plus 0x0200
// records 0x10200.
inline uint32_t RamAt(uint16_t address) { return GSU.LastRamAddress = GSU.RamBase + address; }

// ---- the ends of an instruction ----

inline uint16_t& Src() { return GSU.R[GSU.From]; }
// A prefix (ALT1, ALT2, B, the From and To selections) lasts for one instruction; this returns
// From and To to R0.
inline void ClearPrefix() {
  GSU.SFR &= static_cast<uint16_t>(~(kAlt1 | kAlt2 | kFlagB));
  GSU.From = GSU.To = 0;
}
// An ordinary instruction without a result.
inline void Done() {
  // At dispatch Pipe already holds the byte at R15, so this increment puts R15 one past it again.
  GSU.R[15]++;
  ClearPrefix();
}
// An ordinary instruction storing its result into the destination.
inline void Result(uint16_t value) {
  GSU.R[15]++;
  // R15 moves before the destination is written, so a destination of R15 overrides the increment
  // and acts as a jump.
  GSU.R[GSU.To] = value;
  if (GSU.To == 14) LoadRomBuffer();
  ClearPrefix();
}
// A direct register load (IBT, IWT, LM, LMS, the TO move).
inline void SetReg(int n, uint16_t value) {
  // Leaves R15 and the prefix alone; each caller advances and clears them itself.
  GSU.R[n] = value;
  if (n == 14) LoadRomBuffer();
}
// Z is taken from the whole 16-bit value, S from bit 15.
inline void ZS(uint16_t v) {
  GSU.FlagZ = v == 0;
  GSU.FlagS = v >> 15;
}
// Returns the operand byte that followed the opcode, then refills Pipe from the advanced R15 so
// the invariant holds.
inline uint8_t TakeOperand() {
  const uint8_t value = GSU.Pipe;
  GSU.R[15]++;
  FetchPipe();
  return value;
}
// Sign extension; for example, 0xFE becomes 0xFFFE.
inline uint16_t Sx8(uint8_t v) { return static_cast<uint16_t>(static_cast<int8_t>(v)); }

// ---- pixels ----

// The row address of (R1, R2) as a BatteryRAM offset (wrapped by Ram).
uint32_t PixelRow(uint32_t depthShift) {
  // Height mode 0-3 is HeightMode shifted down by 5 (HeightMode is 0, 32, 64 or 96); POR bit 4
  // forces mode 3.
  const uint32_t h = (GSU.POR & 0x10) ? 3 : (GSU.HeightMode >> 5) & 3;
  // c and r are the 8-pixel tile column and row of (R1, R2), each in 0-31.
  const uint32_t c = (GSU.R[1] >> 3) & 31, r = (GSU.R[2] >> 3) & 31;
  static constexpr uint16_t kColumnStep[3] = {256, 320, 384};
  uint32_t column, row;
  // Mode 3 splits the area into four 16x16-tile quarters; for example, c 17 gives 16 + 4096 = 4112
  // and r 17 gives 256 + 8192 = 8448.
  if (h == 3) {
    column = (c & 15) * 16 + (c >= 16 ? 4096 : 0);
    row = (r & 15) * 256 + (r >= 16 ? 8192 : 0);
  } else {
    // In the other modes tiles are stacked in columns 256, 320 or 384 units apart, with 16 units
    // per tile row.
    column = c * kColumnStep[h];
    row = r * 16;
  }
  // The units are shifted by 0, 1 or 2 (16, 32 or 64 bytes per tile), and R2's low three bits pick
  // a 2-byte row in the tile. For example, height mode 0 with 2 planes, R1 8 and R2 9: 256 + 16 =
  // 272, plus 1 * 2, gives ScreenBase + 274.
  return GSU.ScreenBase + ((column + row) << depthShift) + (GSU.R[2] & 7) * 2;
}

template <int Planes>
void Plot() {
  uint8_t colour = GSU.COLR;
  // With 4 planes and POR bit 1 set, pixels whose R1 and R2 differ in bit 0 take COLR's high
  // nibble.
  if constexpr (Planes == 4)
    if ((GSU.POR & 0x02) && ((GSU.R[1] ^ GSU.R[2]) & 1)) colour >>= 4;
  // Unless POR bit 0 is set, a transparent colour plots nothing. With 8 planes that is colour 0,
  // or a zero low nibble when POR bit 3 is set; with 2 or 4 planes it is a zero low nibble.
  if (!(GSU.POR & 0x01)) {
    if constexpr (Planes == 8) {
      if (((GSU.POR & 0x08) && !(colour & 0x0F)) || colour == 0) return;
    } else if (!(colour & 0x0F)) {
      return;
    }
  }
  const uint32_t at = PixelRow(Planes == 2 ? 0 : Planes == 4 ? 1 : 2);
  // Bit 7 is the leftmost pixel: R1 & 7 of 0 gives 0x80, and 7 gives 0x01.
  const uint8_t bit = static_cast<uint8_t>(0x80 >> (GSU.R[1] & 7));
  for (int p = 0; p < Planes; p++) {
    // Plane bytes come in pairs: planes 0-1 at bytes 0-1 of the row, 2-3 sixteen bytes on, 4-5 at
    // 32 and 6-7 at 48.
    uint8_t& byte = Ram(at + 16 * (p >> 1) + (p & 1));
    byte = static_cast<uint8_t>(((colour >> p) & 1) ? (byte | bit) : (byte & ~bit));
  }
}

template <int Planes>
uint16_t ReadPixel() {
  const uint32_t at = PixelRow(Planes == 2 ? 0 : Planes == 4 ? 1 : 2);
  const int shift = 7 - (GSU.R[1] & 7);
  uint16_t colour = 0;
  // Gathers the same pixel bit from each plane, with plane p giving bit p of the result.
  for (int p = 0; p < Planes; p++) colour |= static_cast<uint16_t>(((Ram(at + 16 * (p >> 1) + (p & 1)) >> shift) & 1) << p);
  return colour;
}

using TPlot = void (*)();
using TReadPixel = uint16_t (*)();
// Indexed by ColourMode & 3; modes 0 and 2 both draw with 2 planes.
constexpr TPlot kPlotTable[4] = {Plot<2>, Plot<4>, Plot<2>, Plot<8>};
constexpr TReadPixel kReadPixelTable[4] = {ReadPixel<2>, ReadPixel<4>, ReadPixel<2>, ReadPixel<8>};

void SetColour(uint8_t v) {
  // POR bit 2 copies the high nibble down (0xA5 becomes 0xAA); POR bit 3 keeps COLR's high nibble
  // and takes only the new low one.
  if (GSU.POR & 0x04) v = static_cast<uint8_t>((v & 0xF0) | (v >> 4));
  if (GSU.POR & 0x08) v = static_cast<uint8_t>((GSU.COLR & 0xF0) | (v & 0x0F));
  GSU.COLR = v;
}

// ---- instructions ----

void Stop() {
  GSU.FlagGO = 0;
  GSU.POR = 0;
  // The IRQ bit and the CPU's chip interrupt are raised only while CFGR bit 7 is clear.
  if (!(GSU.CFGR & 0x80)) {
    GSU.SFR |= kIrq;
    CPU_RaiseChipIRQ();
  }
  // Counter 0 ends GSU_RunLine's loop after this instruction.
  GSU.Counter = 0;
  GSU.CBR = 0;
  Done();
}

void Cache() {
  // Fills all 512 bytes from the code bank starting at CBR; addresses wrap within 16 bits.
  for (uint32_t i = 0; i < 512; i++) GSU.Cache[i] = Coproc_RomByte(GSU.CodeBase, (GSU.CBR + i) & 0xFFFF);
  Done();
}

template <bool Taken>
void Branch() {
  // The byte after the operand is already in Pipe and runs before the target. For example, a
  // branch at 0x100 with offset 0x10 sets R15 to 0x112 and then executes the byte at 0x102.
  if (Taken) {
    const uint16_t offset = Sx8(TakeOperand());
    GSU.R[15] = static_cast<uint16_t>(GSU.R[15] + offset);
  } else {
    TakeOperand();
    GSU.R[15]++;
  }
}

void Add(uint16_t b, uint32_t carry) {
  const uint16_t a = Src();
  const uint32_t r = a + b + carry;
  // CY is bit 16 of the 17-bit sum; OV is set when both operands share a sign the result lacks, so
  // 0x7FFF + 1 gives OV 1, S 1, CY 0.
  GSU.FlagCY = r > 0xFFFF;
  GSU.FlagOV = ((~(a ^ b) & (a ^ r)) >> 15) & 1;
  ZS(static_cast<uint16_t>(r));
  Result(static_cast<uint16_t>(r));
}
uint16_t Subtract(uint16_t b, uint32_t borrow) {
  const uint16_t a = Src();
  const int32_t r = static_cast<int32_t>(a) - b - static_cast<int32_t>(borrow);
  // CY means no borrow, so 0 - 1 gives 0xFFFF with CY 0. The caller stores the result, or drops it
  // for CMP.
  GSU.FlagCY = r >= 0;
  GSU.FlagOV = (((a ^ b) & (a ^ static_cast<uint32_t>(r))) >> 15) & 1;
  ZS(static_cast<uint16_t>(r));
  return static_cast<uint16_t>(r);
}
void Logic(uint16_t r) {
  ZS(r);
  Result(r);
}
void Byte8(uint16_t r) {
  GSU.FlagZ = r == 0;
  // S comes from bit 7 because the result is a byte.
  GSU.FlagS = (r >> 7) & 1;
  Result(r);
}
void Shifted(uint16_t r, uint8_t carry) {
  GSU.FlagCY = carry;
  ZS(r);
  Result(r);
}
void Multiply(int32_t product) {
  const uint16_t high = static_cast<uint16_t>(static_cast<uint32_t>(product) >> 16);
  // Only the high word is kept; CY is bit 15, the top bit of the dropped low word. For example,
  // 0x4000 * 0x4000 = 0x10000000 stores 0x1000 with CY 0.
  GSU.FlagCY = (product >> 15) & 1;
  ZS(high);
  Result(high);
}
void Merge() {
  const uint16_t r = static_cast<uint16_t>((GSU.R[7] & 0xFF00) | (GSU.R[8] >> 8));
  // Each flag tests a pair of bits in both bytes at once.
  GSU.FlagZ = (r & 0xF0F0) != 0;
  GSU.FlagCY = (r & 0xE0E0) != 0;
  GSU.FlagOV = (r & 0xC0C0) != 0;
  GSU.FlagS = (r & 0x8080) != 0;
  Result(r);
}

template <int N, bool Immediate>
inline uint16_t Operand() {
  // In ALT2 forms the register number N itself is the operand, an immediate 0-15.
  return Immediate ? static_cast<uint16_t>(N) : GSU.R[N];
}

template <int Mode, int Op>
void Handler() {
  // One instantiation per (mode, opcode): Mode is SFR's ALT bits (1 ALT1, 2 ALT2, 3 both), and N
  // is the opcode's low nibble.
  constexpr int N = Op & 15;
  constexpr bool Alt1 = Mode & 1, Alt2 = Mode & 2;
  if constexpr (Op == 0x00) {
    Stop();
  } else if constexpr (Op == 0x01) {
    Done();
  } else if constexpr (Op == 0x02) {
    Cache();
  } else if constexpr (Op == 0x03) {
    Shifted(static_cast<uint16_t>(Src() >> 1), Src() & 1);
  } else if constexpr (Op == 0x04) {
    const uint16_t a = Src();
    // The carry enters at bit 0 and bit 15 leaves as the new carry.
    Shifted(static_cast<uint16_t>((a << 1) | GSU.FlagCY), a >> 15);
  } else if constexpr (Op == 0x05) {
    Branch<true>();
  } else if constexpr (Op >= 0x06 && Op <= 0x0F) {
    bool taken = false;
    switch (Op) {
      case 0x06: taken = GSU.FlagOV == GSU.FlagS; break;
      case 0x07: taken = GSU.FlagOV != GSU.FlagS; break;
      case 0x08: taken = !GSU.FlagZ; break;
      case 0x09: taken = GSU.FlagZ; break;
      case 0x0A: taken = !GSU.FlagS; break;
      case 0x0B: taken = GSU.FlagS; break;
      case 0x0C: taken = !GSU.FlagCY; break;
      case 0x0D: taken = GSU.FlagCY; break;
      case 0x0E: taken = !GSU.FlagOV; break;
      default: taken = GSU.FlagOV; break;
    }
    if (taken)
      Branch<true>();
    else
      Branch<false>();
  } else if constexpr (Op >= 0x10 && Op <= 0x1F) {  // TO
    // After WITH, TO copies the source selected by WITH into Rn and completes at once.
    if (GSU.SFR & kFlagB) {
      const uint16_t value = Src();
      GSU.R[15]++;
      SetReg(N, value);
      ClearPrefix();
    } else {
      // Without B, TO only selects the destination; the prefix carries over to the next
      // instruction.
      GSU.To = N;
      GSU.R[15]++;
    }
  } else if constexpr (Op >= 0x20 && Op <= 0x2F) {  // WITH
    // WITH does not clear the prefix, so its From, To and B reach the next opcode.
    GSU.From = GSU.To = N;
    GSU.SFR |= kFlagB;
    GSU.R[15]++;
  } else if constexpr (Op >= 0x30 && Op <= 0x3B) {  // STW, STB
    const uint16_t value = Src();
    const uint32_t at = RamAt(GSU.R[N]);
    GSU.R[15]++;
    // ALT1 selects the byte store; without it the word is stored with the paired-byte layout.
    if (Alt1)
      Ram(at) = static_cast<uint8_t>(value);
    else
      WriteWord(at, value);
    ClearPrefix();
  } else if constexpr (Op == 0x3C) {  // LOOP
    GSU.R[15]++;
    GSU.R[12]--;
    ZS(GSU.R[12]);
    // Jumps to R13 while R12 is not zero; because R15 was already advanced, the jump overrides
    // that increment.
    if (GSU.R[12] != 0) GSU.R[15] = GSU.R[13];
    ClearPrefix();
  } else if constexpr (Op >= 0x3D && Op <= 0x3F) {  // ALT1, ALT2, ALT3
    // Sets SFR bits 8-9 to 1, 2 or 3 and clears B; the next opcode is looked up in that quarter of
    // the table.
    GSU.SFR = static_cast<uint16_t>((GSU.SFR & ~kFlagB) | ((Op - 0x3C) << 8));
    GSU.R[15]++;
  } else if constexpr (Op >= 0x40 && Op <= 0x4B) {  // LDW, LDB
    const uint32_t at = RamAt(GSU.R[N]);
    Result(Alt1 ? Ram(at) : ReadWord(at));
  } else if constexpr (Op == 0x4C) {
    if constexpr (Alt1) {  // RPIX stores before R15 moves
      GSU.R[GSU.To] = kReadPixelTable[GSU.ColourMode & 3]();
      GSU.R[15]++;
      ClearPrefix();
    } else {
      GSU.R[15]++;
      // R1 steps one pixel right after each plot.
      kPlotTable[GSU.ColourMode & 3]();
      GSU.R[1]++;
      ClearPrefix();
    }
  } else if constexpr (Op == 0x4D) {
    Logic(static_cast<uint16_t>((Src() >> 8) | (Src() << 8)));
  } else if constexpr (Op == 0x4E) {
    GSU.R[15]++;
    if (Alt1)
      GSU.POR = static_cast<uint8_t>(Src());
    else
      SetColour(static_cast<uint8_t>(Src()));
    ClearPrefix();
  } else if constexpr (Op == 0x4F) {
    Logic(static_cast<uint16_t>(~Src()));
  } else if constexpr (Op >= 0x50 && Op <= 0x5F) {  // ADD, ADC
    // ALT1 adds the carry, and ALT2 takes N as an immediate.
    Add(Operand<N, Alt2>(), Alt1 ? GSU.FlagCY : 0);
  } else if constexpr (Op >= 0x60 && Op <= 0x6F) {  // SUB, SBC, CMP
    // Mode 3 sets the flags only and drops the result; with ALT1 the inverted carry is subtracted
    // as a borrow.
    if constexpr (Mode == 3) {
      Subtract(GSU.R[N], 0);
      Done();
    } else {
      Result(Subtract(Operand<N, Alt2>(), Alt1 ? 1u - GSU.FlagCY : 0u));
    }
  } else if constexpr (Op == 0x70) {
    Merge();
  } else if constexpr (Op >= 0x71 && Op <= 0x7F) {  // AND, BIC
    const uint16_t b = Operand<N, Alt2>();
    Logic(static_cast<uint16_t>(Src() & (Alt1 ? ~b : b)));
  } else if constexpr (Op >= 0x80 && Op <= 0x8F) {  // MULT, UMULT
    const uint16_t b = Operand<N, Alt2>();
    // Both factors are 8 bits, unsigned low bytes under ALT1 and signed otherwise; for example,
    // signed 0xFF * 0x02 stores 0xFFFE.
    const int32_t product = Alt1 ? static_cast<int32_t>((Src() & 0xFF) * (b & 0xFF))
                                 : static_cast<int8_t>(Src()) * static_cast<int8_t>(b);
    Logic(static_cast<uint16_t>(product));
  } else if constexpr (Op == 0x90) {  // SBK
    // Writes back to the offset of the last RAM access by a load or store.
    WriteWord(GSU.LastRamAddress, Src());
    Done();
  } else if constexpr (Op >= 0x91 && Op <= 0x94) {  // LINK
    // R15 already points past LINK here, so LINK #4 at 0x200 puts 0x205 in R11.
    GSU.R[11] = static_cast<uint16_t>(GSU.R[15] + (Op - 0x90));
    Done();
  } else if constexpr (Op == 0x95) {
    Logic(Sx8(static_cast<uint8_t>(Src())));
  } else if constexpr (Op == 0x96) {  // ASR, DIV2
    const uint16_t a = Src();
    // Under ALT1, -1 yields 0 instead of -1; CY takes bit 0 in both forms.
    const uint16_t r = (Alt1 && a == 0xFFFF) ? 0 : static_cast<uint16_t>(static_cast<int16_t>(a) >> 1);
    Shifted(r, a & 1);
  } else if constexpr (Op == 0x97) {
    const uint16_t a = Src();
    Shifted(static_cast<uint16_t>((a >> 1) | (GSU.FlagCY << 15)), a & 1);
  } else if constexpr (Op >= 0x98 && Op <= 0x9D) {  // JMP, LJMP
    if constexpr (Alt1) {
      // Rn gives the program bank and the source gives R15; Pipe was already fetched from the old
      // bank.
      GSU.PBR = static_cast<uint8_t>(GSU.R[N]);
      GSU.CodeBase = Bus.RomBankBase[GSU.PBR];
      GSU.R[15] = Src();
    } else {
      GSU.R[15] = GSU.R[N];
    }
    ClearPrefix();
  } else if constexpr (Op == 0x9E) {
    Byte8(Src() & 0xFF);
  } else if constexpr (Op == 0x9F) {  // FMULT, LMULT
    // Signed 16x16 product with R6; under ALT1 the low word also goes to R4 before Multiply stores
    // the high word.
    const int32_t product = static_cast<int16_t>(Src()) * static_cast<int16_t>(GSU.R[6]);
    if (Alt1) GSU.R[4] = static_cast<uint16_t>(product);
    Multiply(product);
  } else if constexpr (Op >= 0xA0 && Op <= 0xAF) {
    if constexpr (Mode == 0) {  // IBT
      // The operand is sign-extended; R15 ends one past the byte now in Pipe.
      const uint16_t value = Sx8(TakeOperand());
      GSU.R[15]++;
      SetReg(N, value);
    } else if constexpr (Mode == 2) {  // SMS
      // The operand byte is doubled into a word offset from RamBase; for example, 0x10 addresses
      // offset 0x20.
      WriteWord(RamAt(static_cast<uint16_t>(GSU.Pipe * 2)), GSU.R[N]);
      TakeOperand();
      GSU.R[15]++;
    } else {  // LMS
      const uint16_t word = ReadWord(RamAt(static_cast<uint16_t>(GSU.Pipe * 2)));
      TakeOperand();
      GSU.R[15]++;
      SetReg(N, word);
    }
    ClearPrefix();
  } else if constexpr (Op >= 0xB0 && Op <= 0xBF) {  // FROM
    if (GSU.SFR & kFlagB) {
      // After WITH, FROM copies Rn into the destination, with OV taken from bit 7.
      const uint16_t value = GSU.R[N];
      ZS(value);
      GSU.FlagOV = (value >> 7) & 1;
      Result(value);
    } else {
      GSU.From = N;
      GSU.R[15]++;
    }
  } else if constexpr (Op == 0xC0) {
    Byte8(Src() >> 8);
  } else if constexpr (Op >= 0xC1 && Op <= 0xCF) {  // OR, XOR
    const uint16_t b = Operand<N, Alt2>();
    Logic(static_cast<uint16_t>(Alt1 ? Src() ^ b : Src() | b));
  } else if constexpr (Op >= 0xD0 && Op <= 0xDE) {  // INC
    GSU.R[N]++;
    ZS(GSU.R[N]);
    // INC and DEC on R14 refresh RomBuffer, as other writes of R14 do.
    if (N == 14) LoadRomBuffer();
    Done();
  } else if constexpr (Op == 0xDF) {
    if constexpr (Mode == 2) {  // RAMB
      // RAMB's bit 0 places RamBase at 0 or 0x10000.
      GSU.RAMBR = static_cast<uint8_t>(Src());
      GSU.RamBase = (Src() & 1u) << 16;
    } else if constexpr (Mode == 3) {  // ROMB
      GSU.ROMBR = static_cast<uint8_t>(Src());
      // ROMB uses only the bank's low seven bits to pick the base.
      GSU.RomBase = Bus.RomBankBase[Src() & 0x7F];
    } else {  // GETC
      SetColour(GSU.RomBuffer);
    }
    Done();
  } else if constexpr (Op >= 0xE0 && Op <= 0xEE) {  // DEC
    GSU.R[N]--;
    ZS(GSU.R[N]);
    if (N == 14) LoadRomBuffer();
    Done();
  } else if constexpr (Op == 0xEF) {  // GETB, GETBH, GETBL, GETBS
    // Plain, high-byte merge, low-byte merge or sign-extended forms of the byte at R14.
    const uint8_t b = GSU.RomBuffer;
    if constexpr (Mode == 0) Result(b);
    if constexpr (Mode == 1) Result(static_cast<uint16_t>((Src() & 0x00FF) | (b << 8)));
    if constexpr (Mode == 2) Result(static_cast<uint16_t>((Src() & 0xFF00) | b));
    if constexpr (Mode == 3) Result(Sx8(b));
  } else {  // $F0-$FF
    if constexpr (Mode == 0) {  // IWT
      // Two operand bytes in order, low first.
      const uint8_t low = TakeOperand();
      const uint8_t high = TakeOperand();
      GSU.R[15]++;
      SetReg(N, static_cast<uint16_t>(low | (high << 8)));
    } else if constexpr (Mode == 2) {  // SM
      const uint8_t low = TakeOperand();
      // The high byte is read from Pipe before the second TakeOperand consumes it.
      WriteWord(RamAt(static_cast<uint16_t>(low | (GSU.Pipe << 8))), GSU.R[N]);
      TakeOperand();
      GSU.R[15]++;
    } else {  // LM
      const uint8_t low = TakeOperand();
      const uint8_t high = TakeOperand();
      const uint16_t word = ReadWord(RamAt(static_cast<uint16_t>(low | (high << 8))));
      GSU.R[15]++;
      SetReg(N, word);
    }
    ClearPrefix();
  }
}

template <size_t... I>
constexpr std::array<TGsuHandler, 1024> MakeTable(std::index_sequence<I...>) {
  return {&Handler<static_cast<int>(I / 256), static_cast<int>(I % 256)>...};
}

void UnpackFlags() {
  // SFR bits 1-6 become the Z, CY, S, OV, GO and R cells.
  GSU.FlagZ = (GSU.SFR >> 1) & 1;
  GSU.FlagCY = (GSU.SFR >> 2) & 1;
  GSU.FlagS = (GSU.SFR >> 3) & 1;
  GSU.FlagOV = (GSU.SFR >> 4) & 1;
  GSU.FlagGO = (GSU.SFR >> 5) & 1;
  GSU.FlagR = (GSU.SFR >> 6) & 1;
}

uint8_t PackFlags() {
  // Bits 0 and 7 of the packed byte are always 0.
  return static_cast<uint8_t>(GSU.FlagR << 6 | GSU.FlagGO << 5 | GSU.FlagOV << 4 | GSU.FlagS << 3 | GSU.FlagCY << 2 |
                              GSU.FlagZ << 1);
}

void UpdateBases() {
  GSU.CodeBase = Bus.RomBankBase[GSU.PBR];
  GSU.RomBase = Bus.RomBankBase[GSU.ROMBR & 0x7F];
  // Derived from PBR, ROMBR and RAMBR; any write of these must call this again.
  GSU.RamBase = (GSU.RAMBR & 1u) << 16;
}

}  // namespace

constinit const std::array<TGsuHandler, 1024> GsuOpcodeTable = MakeTable(std::make_index_sequence<1024>());

void GSU_RunLine() {
  UnpackFlags();
  // 300 or 600 steps per call, set by CLSR bit 0; each opcode byte, prefixes included, counts as
  // one step.
  GSU.Counter = static_cast<int16_t>(GSU.Budget);
  while (--GSU.Counter >= 0) {
    const uint8_t opcode = GSU.Pipe;
    // The mode is read before dispatch because the previous instruction's prefix sets it.
    const uint32_t mode = (GSU.SFR >> 8) & 3;
    FetchPipe();
    GsuOpcodeTable[mode * 256 + opcode]();
  }
  // Only the low byte is rebuilt from the flags; ALT, B and IRQ stay as the handlers left them.
  GSU.SFR = static_cast<uint16_t>((GSU.SFR & 0xFF00) | PackFlags());
}

void GSU_Reset() {
  for (int n = 0; n < 16; n++) GSU.R[n] = 0xFFFF;
  GSU.R[1] = GSU.R[2] = GSU.R[15] = 0;
  GSU.SFR = 0;
  GSU.CBR = 0;
  GSU.BRAMR = GSU.PBR = GSU.ROMBR = GSU.CFGR = GSU.SCBR = GSU.CLSR = GSU.SCMR = GSU.RAMBR = GSU.POR = GSU.COLR = 0;
  // The budget matches CLSR 0, which is cleared on the line above.
  GSU.Budget = 300;
  GSU.From = GSU.To = 0;
  UpdateBases();
  GSU.LastRamAddress = 0;
  UnpackFlags();
}

bool GSU_ChipIrqPending() { return GSU.SFR & kIrq; }

// ---- host side ----

uint8_t SFX_ReadRegister(uint8_t, uint16_t address) {
  uint32_t reg = address & 0x3F;
  // Offsets 0x00-0x1F read register bytes, low first; for example, 0x1E is R15's low byte.
  if (reg < 0x20) return static_cast<uint8_t>(GSU.R[reg >> 1] >> (8 * (reg & 1)));
  // Offsets 0x20-0x2F read as 0x30-0x3F; for example, 0x21 behaves as 0x31.
  reg |= 0x10;
  switch (reg) {
    case 0x30: return static_cast<uint8_t>(GSU.SFR);
    case 0x31: {
      const uint8_t high = static_cast<uint8_t>(GSU.SFR >> 8);
      // Reading the high byte of SFR acknowledges the interrupt and updates the chip line.
      GSU.SFR &= static_cast<uint16_t>(~kIrq);
      Coproc_UpdateChipIrq();
      return high;
    }
    case 0x34: return GSU.PBR;
    case 0x3B: return 4;
    case 0x3E: return static_cast<uint8_t>(GSU.CBR);
    case 0x3F: return static_cast<uint8_t>(GSU.CBR >> 8);
    default: return 0;
  }
}

// The debugger's read: SFR's IRQ bit and the chip request stay.
uint8_t SFX_PeekRegister(uint8_t bank, uint16_t address) {
  // Saves SFR and the CPU's IRQ sources around the read so that a peek at 0x31 acknowledges
  // nothing.
  const uint16_t sfr = GSU.SFR;
  const uint8_t sources = SCPU.IrqSources;
  const uint8_t value = SFX_ReadRegister(bank, address);
  GSU.SFR = sfr;
  SCPU.IrqSources = sources;
  return value;
}

void SFX_AfterCopy() {
  // Only pages 0x30, 0x33 and 0x34 are given the peek routine.
  Bus.SysPagePeek[0x30] = Bus.SysPagePeek[0x33] = Bus.SysPagePeek[0x34] = SFX_PeekRegister;
}

void SFX_WriteRegister(uint8_t bank, uint16_t address, uint8_t value) {
  const uint32_t reg = address & 0x3F;
  if (reg < 0x20) {
    // Even offsets only latch the low byte; the odd offset commits the word.
    if (!(reg & 1)) {
      GSU.WriteLatch = value;
      return;
    }
    GSU.R[reg >> 1] = static_cast<uint16_t>(GSU.WriteLatch | (value << 8));
    // Writing R15's high byte starts the chip. Pipe 0x01 makes the first step run opcode 0x01,
    // which only advances while the real first byte is fetched from R15.
    if (reg == 0x1F) {
      GSU.SFR |= 0x20;
      GSU.Pipe = 0x01;
    }
    return;
  }
  switch (reg) {
    case 0x30:
      GSU.SFR = static_cast<uint16_t>((GSU.SFR & 0xFF00) | value);
      // Setting GO through SFR resets CBR to 0.
      if (value & 0x20) GSU.CBR = 0;
      break;
    case 0x31:
      GSU.SFR = static_cast<uint16_t>((GSU.SFR & 0x00FF) | (value << 8));
      Coproc_UpdateChipIrq();
      break;
    case 0x33: GSU.BRAMR = value; break;
    case 0x34: GSU.PBR = value; UpdateBases(); break;
    case 0x36: GSU.ROMBR = value; UpdateBases(); break;
    case 0x37: GSU.CFGR = value; break;
    case 0x38:
      GSU.SCBR = value;
      // SCBR counts 1 KB units; for example, 0x10 gives 0x4000.
      GSU.ScreenBase = value * 1024u;
      break;
    case 0x39:
      GSU.CLSR = value;
      GSU.Budget = (value & 1) ? 600 : 300;
      break;
    case 0x3A:
      GSU.SCMR = value;
      GSU.ColourMode = value & 3;
      // SCMR bits 2 and 5 become 32 and 64, giving PixelRow's height mode after the shift by 5;
      // for example, 0x24 gives 96, which is mode 3.
      GSU.HeightMode = static_cast<uint16_t>(((value & 4) ? 32 : 0) + ((value & 0x20) ? 64 : 0));
      break;
    case 0x3C: GSU.RAMBR = value & 1; UpdateBases(); break;
    // Only the high nibble of the low byte is taken, so CBR stays a multiple of 16.
    case 0x3E: GSU.CBR = static_cast<uint16_t>((GSU.CBR & 0xFF00) | (value & 0xF0)); break;
    case 0x3F: GSU.CBR = static_cast<uint16_t>((GSU.CBR & 0x00FF) | (value << 8)); break;
    default: OpenBusWrite(bank, address, value); break;
  }
}

// Page $31: bytes 0-255, page $32: bytes 256-511.
uint8_t SFX_ReadCache(uint8_t, uint16_t address) { return GSU.Cache[(address - 0x3100) & 0x1FF]; }
void SFX_WriteCache(uint8_t, uint16_t address, uint8_t value) { GSU.Cache[(address - 0x3100) & 0x1FF] = value; }

// A load powers the chip on: every cell 0 (the pipeline byte too, so GO
// set through SFR before any start runs a STOP), then the reset values.
void SFX_Wire() {
  GSU = TGSUState{};
  // Reads on all three register pages reach one reader that looks only at the low six address
  // bits; only page 0x30 takes writes.
  Bus.CartPageRead[0x30] = Bus.CartPageRead[0x33] = Bus.CartPageRead[0x34] = SFX_ReadRegister;
  Bus.CartPageWrite[0x30] = SFX_WriteRegister;
  Bus.CartPageRead[0x31] = Bus.CartPageRead[0x32] = SFX_ReadCache;
  Bus.CartPageWrite[0x31] = Bus.CartPageWrite[0x32] = SFX_WriteCache;
}

void SFX_Reset() {
  GSU_Reset();
  Coproc_UpdateChipIrq();
}

void SFX_LineEnd() {
  // The chip runs only while GO (SFR bit 5) and SCMR bit 4 are both set.
  if ((GSU.SFR & 0x20) && (GSU.SCMR & 0x10)) GSU_RunLine();
}

// ---- state ----

void GSU_SaveState(uint8_t* out) {
  Common_MoveBytes(out, "SGSU", 4);
  Common_PutLE32(out + 4, kSGSUChunkBody);
  uint8_t* p = out + 8;
  // Layout: R0-R15 at 0, SFR at 32, ten bank and config bytes at 34, CBR at 44, pipeline and
  // selection bytes at 46-52, two offsets at 53 and 57, cache at 61.
  for (int n = 0; n < 16; n++) Common_PutLE16(p + 2 * n, GSU.R[n]);
  Common_PutLE16(p + 32, GSU.SFR);
  const uint8_t bytes[10] = {GSU.PBR, GSU.ROMBR, GSU.RAMBR, GSU.CFGR, GSU.SCBR,
                             GSU.CLSR, GSU.SCMR, GSU.BRAMR, GSU.POR, GSU.COLR};
  Common_MoveBytes(p + 34, bytes, 10);
  Common_PutLE16(p + 44, GSU.CBR);
  p[46] = GSU.Pipe;
  p[47] = GSU.RomBuffer;
  p[48] = GSU.WriteLatch;
  p[49] = GSU.From;
  p[50] = GSU.To;
  p[51] = static_cast<uint8_t>(GSU.ColourMode);
  p[52] = static_cast<uint8_t>(GSU.HeightMode);
  Common_PutLE32(p + 53, GSU.ScreenBase);
  Common_PutLE32(p + 57, GSU.LastRamAddress);
  Common_MoveBytes(p + 61, GSU.Cache, 512);
}

const char* GSU_CheckState(const uint8_t* p) {
  const uint8_t height = p[52];
  // From and To index R, so each must be 15 or less; the height must be 0, 32, 64 or 96.
  if (p[49] > 15 || p[50] > 15) return "register number past 15";
  if (p[51] > 3 || (height & 31) || height > 96) return "colour or height mode out of range";
  if (Common_GetLE32(p + 53) >= kBatteryRAMSize || Common_GetLE32(p + 57) >= kBatteryRAMSize)
    return "offset past the cartridge RAM";
  return nullptr;
}

void GSU_LoadState(const uint8_t* p, uint32_t) {
  const uint8_t height = p[52];
  const uint32_t screen = Common_GetLE32(p + 53), last = Common_GetLE32(p + 57);
  for (int n = 0; n < 16; n++) GSU.R[n] = Common_GetLE16(p + 2 * n);
  GSU.SFR = Common_GetLE16(p + 32);
  uint8_t* cells[10] = {&GSU.PBR, &GSU.ROMBR, &GSU.RAMBR, &GSU.CFGR, &GSU.SCBR,
                        &GSU.CLSR, &GSU.SCMR, &GSU.BRAMR, &GSU.POR, &GSU.COLR};
  for (int k = 0; k < 10; k++) *cells[k] = p[34 + k];
  GSU.CBR = Common_GetLE16(p + 44);
  GSU.Pipe = p[46];
  GSU.RomBuffer = p[47];
  GSU.WriteLatch = p[48];
  GSU.From = p[49];
  GSU.To = p[50];
  GSU.ColourMode = p[51];
  GSU.HeightMode = height;
  GSU.ScreenBase = screen;
  GSU.LastRamAddress = last;
  Common_MoveBytes(GSU.Cache, p + 61, 512);
  // The budget, bases and unpacked flags are not stored; they are derived from the loaded
  // registers, and the chip line then follows the loaded SFR.
  GSU.Budget = (GSU.CLSR & 1) ? 600 : 300;
  UpdateBases();
  UnpackFlags();
  Coproc_UpdateChipIrq();
}

}  // namespace brovel
