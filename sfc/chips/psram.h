// The Satellaview base cartridge's 512 KB of pseudo-static RAM. The BSC-MCC
// mapper (sfc/chips/bscmcc.h) decides where it appears and hands each
// access over as a device offset.
#pragma once

#include <cstdint>

constexpr uint32_t kPSRAMSize = 0x80000;

// The RAM is the block "PSRM" as it stands.
struct TPSRAMState {
  uint8_t Bytes[kPSRAMSize] = {};
};
extern TPSRAMState PSRAM;

// Clears the RAM and registers its block.
void PSRAM_Attach();
uint8_t PSRAM_Read(uint32_t offset);
void PSRAM_Write(uint32_t offset, uint8_t value);
