/*
 * Sets up the AN1ROM latch board when the program starts; written values keep bits 4 and 0.
 */
#include "nes/boards/an1rom.h"

#include "nes/boards/discrete.h"
#include "nes/nes_mapper.h"

TChipRecord AN1ROMChip;

namespace {

uint8_t Decode(uint8_t value) { return value & 0x11; }

void Apply(uint8_t reg) {
  // Bit 0 picks one of two 32 KB banks: reg 0x11 maps PRG offset 0x8000.
  NES_MapPRG((reg & 1) * 0x8000u, 0x80, 0x80);
}

const TLatchBoard kBoard = {false, Decode, Apply, Latch_MirrorAxROM};

void Attach() { Latch_Attach(kBoard); }

struct Init {
  Init() { Chip_Setup(AN1ROMChip, "AN1ROM", Attach, nullptr, Latch_Apply); }
};
Init init;

}  // namespace
