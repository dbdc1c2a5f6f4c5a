#include "nes/boards/uorom.h"

#include "nes/boards/discrete.h"
#include "nes/nes_mapper.h"

TChipRecord UOROMChip;

namespace {

uint8_t Decode(uint8_t value) { return value & 0x0F; }

void Apply(uint8_t reg) {
  NES_MapPRG((reg & 0x0F) * 0x4000u, 0x80, 0x40);
  NES_MapPRG(15 * 0x4000u, 0xC0, 0x40);
}

const TLatchBoard kBoard = {true, Decode, Apply, nullptr};

void Attach() { Latch_Attach(kBoard); }

struct Init {
  Init() { Chip_Setup(UOROMChip, "UOROM", Attach, nullptr, Latch_Apply); }
};
Init init;

}  // namespace
