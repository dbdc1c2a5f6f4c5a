// RP2C33: the register side of the disk system's sound chip. The 64-entry
// wave table is readable and writable by the CPU; the other sound registers
// are stored only. No sound is produced. The registers are saved as "2C33",
// a block the disk system registers after its own.
#pragma once

#include <cstdint>

#include "frame/chip.h"
#include "frame/state.h"

struct TRP2C33Regs {
  uint8_t FreqLow, FreqHigh;  // $4082, $4083
  uint8_t VolGain, VolEnv;    // $4080
  uint8_t Wave[64];
  uint8_t ModFreqLow, ModFreqHigh;  // $4086, $4087
  uint8_t ModGain, ModEnv;          // $4084
  uint8_t WaveCtl;                  // $4089: bit 7 opens the wave table
  uint8_t EnvSpeed;                 // $408A
};
static_assert(sizeof(TRP2C33Regs) == 74);
extern TRP2C33Regs RP2C33Regs;
extern TChipRecord RP2C33Chip;  // "RP2C33"
// The registers as they stand; a file without the block finds them as after
// power-on (the disk system's after-load), one with a wave entry or a gain
// of more than six bits is refused.
extern TStateBlock RP2C33Block;
