/*
 * Registers the NROM record, whose only attach step sends $6000-$7FFF to battery RAM.
 */
#include "nes/boards/nrom.h"

#include "frame/bus.h"
#include "nes/nes_mapper.h"

TChipRecord NROMChip;

namespace {

void Attach() {
  Bus_SetHandlers(0x60, 0x7F, NES_SRAMRead8K, NES_SRAMWrite8K);
}

struct Init {
  Init() { Chip_Setup(NROMChip, "NROM", Attach); }
};
Init init;

}  // namespace
