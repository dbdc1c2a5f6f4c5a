/*
 * UNROM as a discrete latch board. The low three bits of the written value pick the 16 KB bank at
 * $8000, and Latch_MapUxROM keeps bank 7 at $C000.
 */
#include "nes/boards/unrom.h"

#include "nes/boards/discrete.h"

TChipRecord UNROMChip;

namespace {

uint8_t Decode(uint8_t value) { return value & 7; }

void Apply(uint8_t reg) { Latch_MapUxROM(reg & 7, 7); }

const TLatchBoard kBoard = {true, Decode, Apply, nullptr};

void Attach() { Latch_Attach(kBoard); }

struct Init {
  Init() { Chip_Setup(UNROMChip, "UNROM", Attach, nullptr, Latch_Apply); }
};
Init init;

}  // namespace
