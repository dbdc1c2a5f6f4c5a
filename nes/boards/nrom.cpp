#include "nes/boards/nrom.h"

#include "frame/bus.h"
#include "nes/nes_mapper.h"

TChipRecord NROMChip;

namespace {

void Attach() {
  for (uint32_t page = 0x60; page <= 0x7F; page++) {
    ReadHandlers[page] = NES_SRAMRead8K;
    WriteHandlers[page] = NES_SRAMWrite8K;
  }
}

struct Init {
  Init() { Chip_Setup(NROMChip, "NROM", Attach); }
};
Init init;

}  // namespace
