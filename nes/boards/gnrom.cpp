/*
 * Registers the GNROM board at startup: a static Init fills GNROMChip, and its latch maps one
 * register to both PRG and CHR.
 */
#include "nes/boards/gnrom.h"

#include "nes/boards/discrete.h"
#include "nes/nes_mapper.h"

TChipRecord GNROMChip;

namespace {

// Byte 0x21 becomes 0x01 | 0x08 = 0x09, which selects PRG bank 2 and CHR bank 1.
uint8_t Decode(uint8_t value) { return static_cast<uint8_t>((value & 3) | ((value >> 2) & 0x0C)); }

void Apply(uint8_t reg) {
  NES_MapPRG(((reg >> 2) & 3) * 0x8000u, 0x80, 0x80);
  NES_MapCHR((reg & 3) * 0x2000u, 0, 8);
}

const TLatchBoard kBoard = {false, Decode, Apply, nullptr};

void Attach() { Latch_Attach(kBoard); }

struct Init {
  Init() { Chip_Setup(GNROMChip, "GNROM", Attach, nullptr, Latch_Apply); }
};
Init init;

}  // namespace
