/*
 * UN1ROM as a discrete latch board. Decode keeps bits 4-2 of the written value, and Apply maps
 * that 16 KB bank at $8000 and bank 7 at $C000. For example, writing $0C selects bank 3.
 */
#include "nes/boards/un1rom.h"

#include "nes/boards/discrete.h"
#include "nes/nes_mapper.h"

TChipRecord UN1ROMChip;

namespace {

uint8_t Decode(uint8_t value) { return (value >> 2) & 7; }

void Apply(uint8_t reg) {
  NES_MapPRG((reg & 7) * 0x4000u, 0x80, 0x40);
  NES_MapPRG(7 * 0x4000u, 0xC0, 0x40);
}

const TLatchBoard kBoard = {true, Decode, Apply, nullptr};

void Attach() { Latch_Attach(kBoard); }

struct Init {
  Init() { Chip_Setup(UN1ROMChip, "UN1ROM", Attach, nullptr, Latch_Apply); }
};
Init init;

}  // namespace
