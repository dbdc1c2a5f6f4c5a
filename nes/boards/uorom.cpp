/*
 * UOROM as a discrete latch board. The low four bits of the written value pick the 16 KB bank at
 * $8000, and Latch_MapUxROM keeps bank 15 at $C000.
 */
#include "nes/boards/uorom.h"

#include "nes/boards/discrete.h"

TChipRecord UOROMChip;

namespace {

uint8_t Decode(uint8_t value) { return value & 0x0F; }

void Apply(uint8_t reg) { Latch_MapUxROM(reg & 0x0F, 15); }

const TLatchBoard kBoard = {true, Decode, Apply, nullptr};

void Attach() { Latch_Attach(kBoard); }

struct Init {
  Init() { Chip_Setup(UOROMChip, "UOROM", Attach, nullptr, Latch_Apply); }
};
Init init;

}  // namespace
