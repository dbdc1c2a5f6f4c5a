/*
 * Sets up the AOROM latch board when the program starts; written values keep bits 4 and 2-0.
 */
#include "nes/boards/aorom.h"

#include "nes/boards/discrete.h"
#include "nes/nes_mapper.h"

TChipRecord AOROMChip;

namespace {

uint8_t Decode(uint8_t value) { return value & 0x17; }

void Apply(uint8_t reg) {
  // Bits 2-0 pick one of eight 32 KB banks: reg 0x15 maps PRG offset 0x28000.
  NES_MapPRG((reg & 7) * 0x8000u, 0x80, 0x80);
}

const TLatchBoard kBoard = {false, Decode, Apply, Latch_MirrorAxROM};

void Attach() { Latch_Attach(kBoard); }

struct Init {
  Init() { Chip_Setup(AOROMChip, "AOROM", Attach, nullptr, Latch_Apply); }
};
Init init;

}  // namespace
