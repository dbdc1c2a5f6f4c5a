// Satellaview cartridge mapper: the module "BSC-MCC". Sixteen one-bit
// control registers (written to a pending set at $01-$0D:5000, committed
// by a write to $0E:5000) decide where the memory pack, the PSRAM and the
// base cartridge's ROM appear, whether the pack may be written and where
// open-bus holes lie. Every access to the pack or the PSRAM reaches it as
// a device offset: MCCOffsets[bank half] + (address and $7FFF). Banks
// $10-$17 at $5000-$5FFF are the battery RAM.
#pragma once

#include <cstdint>

#include "frame/chip.h"
#include "frame/state.h"

extern TChipRecord BSCMCCChip;

constexpr uint16_t kMCCResetBits = 0x0BEC;

// The block "BMCC" (4 bytes): the bits in force, then the pending bits.
struct TMCCState {
  uint16_t Bits = kMCCResetBits;
  uint16_t Pending = kMCCResetBits;
};
extern TMCCState MCC;
inline uint16_t& MCCBits = MCC.Bits;
inline uint16_t& MCCPending = MCC.Pending;
// Derived from MCCBits by MCC_UpdateMaps: the device offset of each bank
// half's first byte.
extern uint32_t MCCOffsets[512];

void MCC_Attach();
// Both bit sets := $0BEC, maps rebuilt.
void MCC_Reset();
// Rebuilds the bank-half handlers and MCCOffsets from MCCBits.
void MCC_UpdateMaps();
void MCC_PackBlock(TStatePack& p);
