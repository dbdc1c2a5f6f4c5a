// Satellaview memory pack: the 1 MB flash image the base cartridge reads.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t kBSMCSize = 0x100000;
extern uint8_t BSMCFlash[kBSMCSize];

// Erases the whole flash image ($FF).
void BSMC_Clear();
// Copies min(length, 1 MB) bytes into the flash image from offset 0.
void BSMC_Load(const uint8_t* data, size_t length);
