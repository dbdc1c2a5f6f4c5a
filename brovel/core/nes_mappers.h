// NesMappers: the cartridge boards of Super Brovel's NES mode. Banking
// works by copying: $8000-$FFFF is the upper half of the 64 KB program
// window (the first 64 KB of RomImage, read by NES_PRGRead), and pattern
// memory $0000-$1FFF of the picture unit holds the selected character
// banks. A bank switch copies the bank's bytes from the PRG or CHR store
// into place; a character copy is followed by Picture_DecodePatterns.
// Served: mappers 0, 1 (MMC1), 2, 3, 4 (MMC3), 7, 11, 33, 64 (as 0) and
// 66; any other number installs nothing and copies nothing.
//
// Bank n of size S starts at ((n x S) and mask) modulo the store's size,
// and a copy wraps at the store's end, so no copy leaves its store
// whatever the header or the program writes; an empty store copies
// nothing. The masks are size - 1 (PRG: all ones for an empty store; CHR:
// 0).
//
// Every image starts from the same cells: MMC1 registers 0 with counts 5,
// MMC3 selection R0 (PRG to $8000, no inversion), mirroring base 0 and the
// header's mask.
//
// MMC3's scanline interrupt is the machine's vertical-timer IRQ: $C000
// sets VTIME to value - 1, $E000/$E001 clear/set NMITIMEN bit 5 and drop a
// pending timer IRQ.
//
// The unit keeps no state chunk of its own.
#pragma once

#include <cstdint>

namespace brovel {

using TNesBankRoutine = void (*)(uint8_t value);

struct TNesMapperState {
  const uint8_t* PrgStore;
  const uint8_t* ChrStore;
  uint32_t PrgSize, ChrSize;  // bytes: header byte 4 x 16 KB, byte 5 x 8 KB
  uint32_t PrgMask, ChrMask;
  uint8_t Mapper;
  // MMC1: control, CHR 0, CHR 1, PRG; writes left in each (5 when idle).
  uint8_t Mmc1[4];
  uint8_t Mmc1Count[4];
  // MMC3: the bank routine chosen by $8000 (its number 0-7 beside it), the
  // PRG destination ($8000, $A000 or $C000) and the CHR inversion.
  TNesBankRoutine Mmc3Bank;
  uint8_t Mmc3Select;
  uint16_t Mmc3PrgDest;
  uint16_t Mmc3ChrInversion;
};
extern TNesMapperState NesMapper;

// Reads the header copy (NesCart), sets the stores and masks, the cells
// above, the header's mirroring (base 0), clears pattern memory, installs
// the board's register routines in the cartridge view's page write table
// and copies the first banks.
void NES_MapperInit();

// Copies length bytes of bank n (size bankSize) of a store to dest:
// source ((n x bankSize) and mask) modulo size, wrapping at the end;
// nothing when the store is empty.
void NES_CopyBank(uint8_t* dest, const uint8_t* store, uint32_t size, uint32_t mask, uint32_t n, uint32_t bankSize,
                  uint32_t length);

// The mirroring a board selects: moves the second name table's 1 KB
// between $2400 and $2800 when the mask changes to or from $2BFF, then
// mask and base. A four-screen image ($2FFF) keeps its mirroring.
void NES_SetMirroring(uint16_t mask, uint16_t base);

}  // namespace brovel
