/*
 * Implements the NES boards by copying banks. The Prg and Chr helpers wrap NES_CopyBank with the
 * PRG or CHR store, copying into RomImage's program window or the picture unit's pattern memory.
 * NES_MapperInit resets all state, installs the matching board's write routines for its pages, and
 * runs its start routine to load the first banks. MMC1 collects five serial bits per register
 * before acting on them. MMC3 chooses a bank routine on an even $8000 write and runs it on an odd
 * one. Mirroring changes go through NES_SetMirroring so that name-table contents follow the new
 * layout.
 */
#include "brovel/core/nes_mappers.h"

#include "brovel/core/bus.h"
#include "brovel/core/cpu.h"
#include "brovel/core/gamepak.h"
#include "brovel/core/io.h"
#include "brovel/core/nes_picture.h"
#include "frame/common.h"

namespace brovel {

TNesMapperState NesMapper{};

namespace {

constinit TNesMapperState& M = NesMapper;

constexpr uint32_t k1K = 0x400, k2K = 0x800, k4K = 0x1000, k8K = 0x2000, k16K = 0x4000, k32K = 0x8000;

// RomImage is addressed directly, so the bytes copied to $8000-$FFFF are the ones NES_PRGRead
// returns.
uint8_t* Window(uint16_t address) { return RomImage + address; }
uint8_t* Patterns(uint16_t address) { return NesPpuRegs.Memory + address; }

// A length larger than bankSize copies adjacent banks in one go, as in MMC1's 32 KB mode with 16
// KB numbering.
void Prg(uint16_t dest, uint32_t n, uint32_t bankSize, uint32_t length) {
  NES_CopyBank(Window(dest), M.PrgStore, M.PrgSize, M.PrgMask, n, bankSize, length);
}
void Prg(uint16_t dest, uint32_t n, uint32_t bankSize) { Prg(dest, n, bankSize, bankSize); }

// A character copy, then the pattern cache; boards without CHR-ROM keep
// what the program wrote through $2007.
void Chr(uint16_t dest, uint32_t n, uint32_t bankSize, uint32_t length) {
  // The return comes before the pattern decode, so the pattern RAM and its cache keep what was
  // written through $2007.
  if (M.ChrSize == 0) return;
  NES_CopyBank(Patterns(dest), M.ChrStore, M.ChrSize, M.ChrMask, n, bankSize, length);
  Picture_DecodePatterns();
}
void Chr(uint16_t dest, uint32_t n, uint32_t bankSize) { Chr(dest, n, bankSize, bankSize); }

// 16 KB bank (count - 1), the last one.
uint32_t LastPrg16() { return M.PrgSize / k16K - 1; }

// ---- MMC1 ----

enum : uint8_t { kControl, kChr0, kChr1, kPrg };

// Mirroring modes 0 and 1 use mask $23FF, with base 0 or $0400. Mode 2 folds $2800 onto $2000.
// Mode 3 folds $2400 onto $2000 and $2C00 onto $2800.
void Mmc1Action(int reg) {
  const uint8_t control = M.Mmc1[kControl];
  switch (reg) {
    case kControl: {
      const uint8_t mode = control & 3;
      const uint16_t mask = mode < 2 ? 0x23FF : mode == 2 ? 0x27FF : 0x2BFF;
      NES_SetMirroring(mask, mode == 1 ? 0x0400 : 0);
      break;
    }
    case kChr0:
      // Control bit 4 selects two 4 KB banks. Otherwise one 8 KB copy starts at Chr0 x 4 KB, so
      // Chr0 = 3 copies from 12 KB.
      if (control & 0x10)
        Chr(0x0000, M.Mmc1[kChr0], k4K);
      else
        Chr(0x0000, M.Mmc1[kChr0], k4K, k8K);
      break;
    case kChr1:
      // CHR 1 only takes effect in 4 KB mode.
      if (control & 0x10) Chr(0x1000, M.Mmc1[kChr1], k4K);
      break;
    default:
      // With bit 3 clear, the low bit is dropped and 32 KB is copied, so a value of 5 copies from
      // 64 KB. With bit 3 set, bit 2 picks whether the 16 KB bank goes to $8000 or $C000, and the
      // other half keeps its bytes.
      if (!(control & 8))
        Prg(0x8000, M.Mmc1[kPrg] & 0x0E, k16K, k32K);
      else
        Prg((control & 4) ? 0x8000 : 0xC000, M.Mmc1[kPrg] & 0x0F, k16K);
      break;
  }
}

void Mmc1Write(int reg, uint8_t value) {
  // This restarts only the written register's count and changes no bank. Control gets bits 2-3
  // set, which takes effect at the next completed PRG write.
  if (value & 0x80) {
    M.Mmc1[kControl] |= 0x0C;
    M.Mmc1Count[reg] = 5;
    return;
  }
  // Each bit enters at bit 4 and moves down, so five writes push the old value out. Writing
  // 1,0,0,0,0 leaves $01.
  M.Mmc1[reg] = static_cast<uint8_t>((M.Mmc1[reg] >> 1) + ((value & 1) << 4));
  if (--M.Mmc1Count[reg] != 0) return;
  M.Mmc1Count[reg] = 5;
  Mmc1Action(reg);
}

void Mmc1Control(uint8_t, uint16_t, uint8_t value) { Mmc1Write(kControl, value); }
void Mmc1Chr0(uint8_t, uint16_t, uint8_t value) { Mmc1Write(kChr0, value); }
void Mmc1Chr1(uint8_t, uint16_t, uint8_t value) { Mmc1Write(kChr1, value); }
void Mmc1Prg(uint8_t, uint16_t, uint8_t value) { Mmc1Write(kPrg, value); }

// ---- MMC3 ----

void Mmc3R0(uint8_t v) { Chr(static_cast<uint16_t>(0x0000 + M.Mmc3ChrInversion), v, k1K, k2K); }
// An inversion of $1000 swaps the 2 KB pair with the four 1 KB banks.
void Mmc3R1(uint8_t v) { Chr(static_cast<uint16_t>(0x0800 + M.Mmc3ChrInversion), v, k1K, k2K); }
void Mmc3R2(uint8_t v) { Chr(static_cast<uint16_t>(0x1000 - M.Mmc3ChrInversion), v, k1K); }
void Mmc3R3(uint8_t v) { Chr(static_cast<uint16_t>(0x1400 - M.Mmc3ChrInversion), v, k1K); }
void Mmc3R4(uint8_t v) { Chr(static_cast<uint16_t>(0x1800 - M.Mmc3ChrInversion), v, k1K); }
void Mmc3R5(uint8_t v) { Chr(static_cast<uint16_t>(0x1C00 - M.Mmc3ChrInversion), v, k1K); }
// Selections 6 and 7 both land here, at the destination Mmc3Select chose.
void Mmc3Prg(uint8_t v) { Prg(M.Mmc3PrgDest, v, k8K); }

// Indexed by the low 3 bits of the $8000 value.
constexpr TNesBankRoutine kMmc3Banks[8] = {Mmc3R0, Mmc3R1, Mmc3R2, Mmc3R3, Mmc3R4, Mmc3R5, Mmc3Prg, Mmc3Prg};

void Mmc3Select(uint8_t value) {
  M.Mmc3Select = value & 7;
  M.Mmc3Bank = kMmc3Banks[value & 7];
  // Selection 7 (odd) goes to $A000. Selection 6 goes to $C000 when bit 6 is set, otherwise to
  // $8000.
  M.Mmc3PrgDest = (value & 1) ? 0xA000 : (value & 0x40) ? 0xC000 : 0x8000;
  M.Mmc3ChrInversion = (value & 0x80) ? 0x1000 : 0;
}

// Odd addresses run the selected routine with the value; even addresses select.
void Mmc3Page80(uint8_t, uint16_t address, uint8_t value) {
  if (address & 1)
    M.Mmc3Bank(value);
  else
    Mmc3Select(value);
}
void Mmc3PageA0(uint8_t, uint16_t address, uint8_t value) {
  // Only even addresses act, choosing between masks $2BFF and $27FF. Odd writes are ignored.
  if (!(address & 1)) NES_SetMirroring((value & 1) ? 0x2BFF : 0x27FF, 0);
}
void Mmc3PageC0(uint8_t, uint16_t address, uint8_t value) {
  // A value of 0 wraps VTIME to $FFFF.
  if (!(address & 1)) IO.VTIME = static_cast<uint16_t>(value - 1);
}
void Mmc3PageE0(uint8_t, uint16_t address, uint8_t) {
  IO.NMITIMEN = static_cast<uint8_t>((address & 1) ? IO.NMITIMEN | 0x20 : IO.NMITIMEN & ~0x20);
  SCPU.IrqSources = 0;
}

// ---- the discrete boards ----

void Mapper2Write(uint8_t, uint16_t, uint8_t value) { Prg(0x8000, value, k16K); }
// The whole 8 KB pattern area is replaced.
void Mapper3Write(uint8_t, uint16_t, uint8_t value) { Chr(0x0000, value, k8K); }
void Mapper7Write(uint8_t, uint16_t, uint8_t value) { Prg(0x8000, value, k32K); }
// The low bits are the 32 KB PRG bank and the high nibble is the 8 KB CHR bank. Mapper 66 below
// uses the reverse layout.
void Mapper11Write(uint8_t, uint16_t, uint8_t value) {
  Prg(0x8000, value, k32K);
  Chr(0x0000, value >> 4, k8K);
}
void Mapper66Write(uint8_t, uint16_t, uint8_t value) {
  Prg(0x8000, value >> 4, k32K);
  Chr(0x0000, value, k8K);
}
// The low two address bits pick the register: two 8 KB PRG slots, then two 2 KB CHR slots.
void Mapper33Page80(uint8_t, uint16_t address, uint8_t value) {
  switch (address & 3) {
    case 0: Prg(0x8000, value, k8K); break;
    case 1: Prg(0xA000, value, k8K); break;
    case 2: Chr(0x0000, value, k2K); break;
    default: Chr(0x0800, value, k2K); break;
  }
}
void Mapper33PageA0(uint8_t, uint16_t address, uint8_t value) {
  // $A000-$A003 load 1 KB banks at $1000, $1400, $1800 and $1C00.
  Chr(static_cast<uint16_t>(0x1000 + (address & 3) * k1K), value, k1K);
}

// ---- the boards: register pages and first banks ----

void StartFirstLast() {
  // With 128 KB of PRG, $C000 gets 16 KB bank 7.
  Prg(0x8000, 0, k16K);
  Prg(0xC000, LastPrg16(), k16K);
}
void StartFirstLastChr() {
  StartFirstLast();
  Chr(0x0000, 0, k8K);
}
void Start32() { Prg(0x8000, 0, k32K); }
void Start32Chr() {
  Start32();
  Chr(0x0000, 0, k8K);
}
void StartMmc1() {
  StartFirstLastChr();
  NesPpuRegs.NameTableMask = 0x23FF;
}
void StartMmc3() {
  // With 128 KB of PRG, $8000 gets bytes 112-120 KB, $A000 gets 8-16 KB, and $C000 gets 112-128
  // KB.
  Prg(0x8000, LastPrg16(), k16K, k8K);
  Prg(0xA000, 1, k8K);
  Prg(0xC000, LastPrg16(), k16K);
  Chr(0x0000, 0, k8K);
}

// A slot with a null Write is skipped by NES_MapperInit.
struct TPages {
  uint8_t First, Last;
  TBusWriteHandler Write;
};
struct TBoard {
  uint8_t Mapper;
  void (*Start)();
  TPages Pages[4];
};
// By mapper: its register routines' pages in the cartridge view's write
// table (the loader copies them into SysPageWrite) and its first banks.
constexpr TBoard kBoards[] = {
    {0, StartFirstLastChr, {}},
    {64, StartFirstLastChr, {}},
    {1, StartMmc1, {{0x80, 0x9F, Mmc1Control}, {0xA0, 0xBF, Mmc1Chr0}, {0xC0, 0xDF, Mmc1Chr1}, {0xE0, 0xFF, Mmc1Prg}}},
    {2, StartFirstLast, {{0x80, 0xFF, Mapper2Write}}},
    {3, StartFirstLastChr, {{0x80, 0xFF, Mapper3Write}}},
    {4, StartMmc3, {{0x80, 0x9F, Mmc3Page80}, {0xA0, 0xBF, Mmc3PageA0}, {0xC0, 0xDF, Mmc3PageC0}, {0xE0, 0xFF, Mmc3PageE0}}},
    {7, Start32, {{0x80, 0xFF, Mapper7Write}}},
    {11, Start32Chr, {{0x80, 0xFF, Mapper11Write}}},
    {33, StartFirstLast, {{0x80, 0x9F, Mapper33Page80}, {0xA0, 0xBF, Mapper33PageA0}}},
    {66, Start32Chr, {{0x60, 0xFF, Mapper66Write}}},
};

}  // namespace

void NES_CopyBank(uint8_t* dest, const uint8_t* store, uint32_t size, uint32_t mask, uint32_t n, uint32_t bankSize,
                  uint32_t length) {
  if (size == 0) return;
  // The modulo keeps a store that is not a power of two in range. For example, size 48 KB, mask
  // $BFFF, n = 3 and 16 KB banks give $C000 & $BFFF = 32 KB.
  uint32_t from = ((n * bankSize) & mask) % size;
  while (length) {
    // After the first part, copying restarts at offset 0. So a 32 KB copy from a 16 KB store gives
    // two copies of it.
    const uint32_t part = length < size - from ? length : size - from;
    Common_MoveBytes(dest, store + from, part);
    dest += part;
    length -= part;
    from = 0;
  }
}

void NES_SetMirroring(uint16_t mask, uint16_t base) {
  TNesPpuRegs& p = NesPpuRegs;
  if (p.NameTableMask == 0x2FFF) return;
  // Under $2BFF the second table lives at $2800, and under the other masks at $2400. Its 1 KB
  // moves before the mask changes so its contents stay visible.
  if (p.NameTableMask == 0x2BFF && mask != 0x2BFF)
    Common_MoveBytes(p.Memory + 0x2400, p.Memory + 0x2800, k1K);
  else if (mask == 0x2BFF && p.NameTableMask != 0x2BFF)
    Common_MoveBytes(p.Memory + 0x2800, p.Memory + 0x2400, k1K);
  p.NameTableMask = mask;
  p.NameTableBase = base;
}

void NES_MapperInit() {
  const uint8_t* h = NesCart.Header;
  M = TNesMapperState{};
  M.PrgStore = NesCart.PrgData;
  M.ChrStore = NesCart.ChrData;
  M.PrgSize = h[4] * k16K;
  M.ChrSize = h[5] * k8K;
  M.PrgMask = M.PrgSize - 1;
  M.ChrMask = M.ChrSize ? M.ChrSize - 1 : 0;
  // The mapper number is header byte 7's high nibble plus byte 6's high nibble. For example, $41
  // and $00 give mapper 4.
  M.Mapper = static_cast<uint8_t>((h[7] & 0xF0) | (h[6] >> 4));
  Common_FillBytes(M.Mmc1Count, 5, 4);
  // The $8000 routine starts as R0, so an odd $8000 write before any selection still has a routine
  // to call.
  Mmc3Select(0);
  NesPpuRegs.NameTableMask = NesCart.NameTableMask;
  NesPpuRegs.NameTableBase = 0;
  // With no CHR-ROM, Picture_RenderLine decodes the patterns again whenever memory was written.
  NesPpuRegs.PatternRam = M.ChrSize == 0 ? 1 : 0;
  Common_ZeroBytes(NesPpuRegs.Memory, k8K);

  // Only the first matching board acts. An unmatched number leaves the pages and the window
  // untouched.
  for (const TBoard& board : kBoards) {
    if (board.Mapper != M.Mapper) continue;
    for (const TPages& pages : board.Pages)
      if (pages.Write) Cart_SetPages(pages.First, pages.Last, nullptr, pages.Write);
    board.Start();
    return;
  }
}

}  // namespace brovel
