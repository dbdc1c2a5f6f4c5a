/*
 * Registers the BNROM board at startup: a static Init fills BNROMChip through Chip_Setup, and its
 * latch keeps written bits 2-0.
 */
#include "nes/boards/bnrom.h"

#include "nes/boards/discrete.h"
#include "nes/nes_mapper.h"

TChipRecord BNROMChip;

namespace {

uint8_t Decode(uint8_t value) { return value & 7; }

void Apply(uint8_t reg) {
  // The register picks one 32 KB PRG bank over pages $80-$FF; register 5 starts at 5 * 0x8000 =
  // 0x28000.
  NES_MapPRG((reg & 7) * 0x8000u, 0x80, 0x80);
}

const TLatchBoard kBoard = {true, Decode, Apply, nullptr};

void Attach() { Latch_Attach(kBoard); }

struct Init {
  Init() { Chip_Setup(BNROMChip, "BNROM", Attach, nullptr, Latch_Apply); }
};
Init init;

}  // namespace
