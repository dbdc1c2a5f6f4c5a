// EXTRA_RAM: the 2 KB of RAM that a few small images (by CRC-32) and one
// title expect at system-bank addresses where an ordinary cartridge
// answers nothing. The loader puts the handler pair into the pages the
// special-titles table names; each page sees the 256 bytes of the RAM that
// match its own address bits, in every system bank. The RAM is zero at
// program start and never cleared after: it survives loads, and is in no
// state file or real-time save.
#pragma once

#include <cstdint>

namespace brovel {

constexpr uint32_t kExtraRamSize = 2048;

struct TExtraRamState {
  uint8_t ExtraRam[kExtraRamSize];
};
extern TExtraRamState EXTRA_RAM;

// ExtraRam[address and $7FF]; no line units, OpenBusValue left alone.
uint8_t ExtraRam_Read(uint8_t bank, uint16_t address);
void ExtraRam_Write(uint8_t bank, uint16_t address, uint8_t value);

}  // namespace brovel
