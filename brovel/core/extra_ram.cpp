/*
 * Reads and writes index the 2 KB array by the address's low 11 bits, and the bank is ignored.
 */
#include "brovel/core/extra_ram.h"

namespace brovel {

TExtraRamState EXTRA_RAM{};

uint8_t ExtraRam_Read(uint8_t, uint16_t address) { return EXTRA_RAM.ExtraRam[address & (kExtraRamSize - 1)]; }
void ExtraRam_Write(uint8_t, uint16_t address, uint8_t value) {
  EXTRA_RAM.ExtraRam[address & (kExtraRamSize - 1)] = value;
}

}  // namespace brovel
