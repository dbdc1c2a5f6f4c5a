/*
 * Sets up the AMROM latch board when the program starts; written values keep bits 4 and 1-0.
 */
#include "nes/boards/amrom.h"

#include "nes/boards/discrete.h"
#include "nes/nes_mapper.h"

TChipRecord AMROMChip;

namespace {

uint8_t Decode(uint8_t value) { return value & 0x13; }

void Apply(uint8_t reg) {
  // Bits 1-0 pick a 32 KB bank: reg 0x12 maps PRG offset 0x10000.
  NES_MapPRG((reg & 3) * 0x8000u, 0x80, 0x80);
}

const TLatchBoard kBoard = {true, Decode, Apply, Latch_MirrorAxROM};

void Attach() { Latch_Attach(kBoard); }

struct Init {
  Init() { Chip_Setup(AMROMChip, "AMROM", Attach, nullptr, Latch_Apply); }
};
Init init;

}  // namespace
